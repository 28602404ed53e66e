#pragma once

#include "books/record_search.h"
#include "models/api_response.h"
#include "models/records/money_record_fields.h"
#include "models/records/party.h"
#include "screens/money_records/money_dialog.h"
#include "views/records/record_list_screen.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <utility>

class EmployeeRepository;

// The money dialog of a money list (income, remittance): shown with the loaded parties and
// employees and, for an edit, the record; gives the entered fields keyed by the record's JSON
// names, or none when cancelled. The dialog runs `save` on "保存" and stays open until it went
// through (RecordFormSave); `readLists`, given when the screen could not read the parties or the
// employees (or has not yet), reads them for the form (MoneyDialog::readListsFirst). Screens take
// one in their constructor, the real dialog by default; tests hand in "this result".
using MoneyDialogOpener = std::function<QCoro::Task<std::optional<Json>>(
    QWidget *context, QList<Party> parties, QList<Employee> employees, std::optional<MoneyRecordFields> record,
    RecordSave save, std::optional<MoneyEntries> entries, MoneyListsRead readLists)>;

// The money lists the application has (routes "/income", "/remittance"); their kind tables are
// in money_record_kinds.
enum class MoneyList { income, remittance };

// What sets one money list apart: its texts and colours, its party, its kinds of record by the
// amount's sign, and its repository's calls. The calls keep their repository alive themselves
// (a running call may outlive the screen).
struct MoneyListKind {
    QString screenName;       // "incomeScreen": the screen's objectName
    RecordListScreen::Texts texts;
    RecordListScreen::Look look;
    const MoneyRecordKeys *keys = nullptr;
    QString partyNoun;        // "客户": "客户: ", "按客户筛选:", "选择客户", "全部客户"
    QString paymentNoun;      // "付款方式": "付款方式: ", "按付款方式筛选:" ...
    QString positiveType;     // "收款": 0 or more
    QString negativeType;     // "退款"
    MaterialSwatch positiveColour; // the amount, the badge and the sheet's dot of each kind
    MaterialSwatch negativeColour;
    MaterialSwatch paymentColour;  // the payment badge
    QString deleteText;       // "您确定要删除这条进账记录吗？"
    QString typeLabel;        // "进账", for the record detail dialog
    MaterialSwatch detailColour;
    QString unknownPartyTitle; // "未知客户": the detail dialog's title without a party
    std::function<QCoro::Task<QList<Party>>()> parties;
    std::function<QCoro::Task<PaginatedResponse<MoneyRecordFields>>(int page, int pageSize)> list;
    // The save calls, given the dialog's result (and for an edit the record as loaded).
    std::function<QCoro::Task<>(Json result)> create;
    // `opened`: the record as the edit form was opened with it.
    // `listIndex`: where the loaded list holds `opened` (the repository looks for it there).
    using Update = std::function<QCoro::Task<>(Json result, MoneyRecordFields opened, std::optional<qint64> listIndex)>;
    Update update;
    // `shown`: the record as the list showed it, at `listIndex` (as for `update`).
    using Remove = std::function<QCoro::Task<>(MoneyRecordFields shown, std::optional<qint64> listIndex)>;
    Remove remove;
    // The record the list showed as `seen`, at `listIndex` (as for `update`), as stored now;
    // none when it is gone.
    using ReadNow = std::function<QCoro::Task<std::optional<MoneyRecordFields>>(MoneyRecordFields seen,
                                                                                std::optional<qint64> listIndex)>;
    ReadNow readNow;
};

// A record list of money records (income, remittances) in the separate-load style: the
// parties, the employees and every record (every page: shownPageSize(), and from a server a
// small first page before them, shownFirstPageSize()) load separately, each
// stored when its own request returns. The cards show the date and the kind by the amount's
// sign, the party and the handler ("未指定" for none, 0, an id not loaded or an empty name),
// the signed amount, for a discounted receipt its price before the discount and the discount,
// the payment method and the note; the sheet filters by party, handler, payment method, kind
// and creator.
//
// One screen serves both money kinds: income (money received from customers and paid back to
// them, a negative amount being a refund "退款" and any other a receipt "收款", through
// IncomeDialog and IncomeRepository, teal in the record detail dialog) and remittances (money
// paid to suppliers and paid back by them, a refund "退款" in green and a remittance "汇款" in
// red, through RemittanceDialog and RemittanceRepository, indigo in the record detail dialog).
class MoneyListScreen final : public RecordListScreen {
    Q_OBJECT
public:
    // The list of `kind` with the kind's real dialog, unless tests hand in `dialog`.
    explicit MoneyListScreen(MoneyList kind, ListScreenOpener opener = ListScreenOpener::standard(),
                             MoneyDialogOpener dialog = {}, Clock clock = systemClock(), QWidget *parent = nullptr);
    // A list set apart by `kind` itself (tests script its calls).
    MoneyListScreen(MoneyListKind kind, MoneyDialogOpener dialog, ListScreenOpener opener = ListScreenOpener::standard(),
                    Clock clock = systemClock(), QWidget *parent = nullptr);

    const QList<MoneyRecordFields> &loadedRecords() const { return _records; }
    const QList<Party> &loadedParties() const { return _parties; }
    const QList<Employee> &loadedEmployees() const { return _employees; }

protected:

    QCoro::Task<LoadedLists> fetchLists(PartReport report) override;
    QCoro::Task<std::optional<ApiError>> fetchSeparately(PartReport report) override;
    LoadedLists storedLists() const override;
    QList<FilterCriterion> filterCriteria() const override;
    QCoro::Task<bool> addRecord() override;
    QCoro::Task<bool> editRecord(qint64 id) override;
    std::function<QCoro::Task<>()> deleteRecord(qint64 id) override;
    std::optional<QString> deleteConfirmation(qint64 id) const override;
    std::optional<RecordDetailRequest> detailRequest(qint64 id) const override;

private:
    // How one load of one list ended: whether it stored its list, and its failure when it was
    // still the newest load of that list.
    struct LoadEnd {
        bool stored = false;
        std::optional<ApiError> failure;
    };
    template <typename T>
    QCoro::Task<LoadEnd> _loadList(LoadGeneration &generation, QCoro::Task<T> request, std::function<void(T)> store);
    QCoro::Task<LoadEnd> _fetchParties();
    QCoro::Task<LoadEnd> _fetchEmployees();
    // The parties and employees loads together; `done` finishes once both have ended.
    QCoro::Task<std::pair<LoadEnd, LoadEnd>> _fetchNames(std::shared_ptr<QPromise<void>> done);
    // Every record, reporting each part of them as it comes in once `namesIn` has
    // finished (the rows show the names the loading stored).
    QCoro::Task<LoadEnd> _fetchRecords(PartReport report, QFuture<void> namesIn);
    // The read of the lists the form picks from, while a load has not stored both.
    MoneyListsRead _unreadLists() const;

    // What the rows of some records are built from, copied, so that they can be built on any
    // thread: the records, the names they show, and the look (icons made on the UI thread).
    struct RowInput;
    RowInput _rowInput(QList<MoneyRecordFields> records) const;
    static QList<RecordRow> _buildRows(const RowInput &input);
    // The sheet's criteria from copies of the lists, likewise.
    struct CriteriaInput;
    CriteriaInput _criteriaInput() const;
    static QList<FilterCriterion> _criteriaOf(const CriteriaInput &input);

    const MoneyListKind _kind;
    const MoneyDialogOpener _dialog;
    std::shared_ptr<EmployeeRepository> _employeeRepo;

    LoadGeneration _partyLoads;
    LoadGeneration _employeeLoads;
    LoadGeneration _recordLoads;
    QList<MoneyRecordFields> _records;
    QList<Party> _parties;
    QList<Employee> _employees;
    bool _partiesRead = false; // stored by a load that read them whole
    bool _employeesRead = false;
    PartyNames _partyNames;
    PartyNames _employeeNames;
};

// An add's note: the result's note; none when it is absent or empty.
std::optional<QString> addedNote(const Json &result);

// An edit's note by the clearing rule: the trimmed note; "" when the user emptied a note the
// record had (it is then cleared); none when it was empty (or blanks only) and stays empty.
std::optional<QString> editedNote(const Json &result, const std::optional<QString> &storedNote);

namespace detail {
// The repository calls of a money kind as free coroutines holding their repository, so a call
// still running when its screen closes keeps what it uses.
// The records come in the shared shape, made on the database worker or with the server's
// answer: no page is converted on the UI thread.
template <typename Repo>
QCoro::Task<PaginatedResponse<MoneyRecordFields>> moneyPage(std::shared_ptr<Repo> repo, int page, int pageSize) {
    co_return co_await repo->getRecordFields(page, pageSize);
}
template <typename PartyRepo>
QCoro::Task<QList<Party>> moneyParties(std::shared_ptr<PartyRepo> repo, QCoro::Task<QList<Party>> (PartyRepo::*all)()) {
    co_return co_await (repo.get()->*all)();
}
template <typename Repo, typename Call>
QCoro::Task<> moneyCall(std::shared_ptr<Repo> repo, Call call) {
    co_await call(*repo);
}
template <typename Repo>
QCoro::Task<std::optional<MoneyRecordFields>> moneyReadNow(std::shared_ptr<Repo> repo, MoneyRecordFields seen,
                                                           std::optional<qint64> listIndex) {
    co_return co_await repo->getStoredRecord(std::move(seen), listIndex);
}
} // namespace detail

// Binds the calls of `kind` to repositories of their own: the parties through `all`
// (`CustomerRepository::getAllCustomers`), the records through `list` (a callable of the
// repository, page and page size), and the saves through the repository's create, update and
// delete with the bodies made from the dialog's result by `createBody` and `updateBody`.
template <typename PartyRepo, typename Repo, typename Record, typename Create, typename Update>
void bindMoneyCalls(MoneyListKind &kind, QCoro::Task<QList<Party>> (PartyRepo::*all)(),
                    QCoro::Task<Record> (Repo::*create)(Create),
                    QCoro::Task<Record> (Repo::*update)(const Record &, Update, std::optional<qint64>),
                    QCoro::Task<> (Repo::*remove)(const Record &, std::optional<qint64>), Create (*createBody)(const Json &),
                    Update (*updateBody)(const Json &, const std::optional<QString> &)) {
    const auto parties = std::make_shared<PartyRepo>();
    const auto repo = std::make_shared<Repo>();
    kind.parties = [parties, all] { return detail::moneyParties(parties, all); };
    kind.list = [repo](int page, int pageSize) { return detail::moneyPage(repo, page, pageSize); };
    kind.create = [repo, create, createBody](Json result) {
        return detail::moneyCall(repo, [create, createBody, result](Repo &r) -> QCoro::Task<> {
            co_await (r.*create)(createBody(result));
        });
    };
    kind.update = [repo, update, updateBody](Json result, MoneyRecordFields opened, std::optional<qint64> listIndex) {
        return detail::moneyCall(repo, [update, updateBody, result, opened, listIndex](Repo &r) -> QCoro::Task<> {
            co_await (r.*update)(Record::fromFields(opened), updateBody(result, opened.note), listIndex);
        });
    };
    kind.remove = [repo, remove](MoneyRecordFields shown, std::optional<qint64> listIndex) {
        return detail::moneyCall(repo, [remove, shown, listIndex](Repo &r) -> QCoro::Task<> {
            co_await (r.*remove)(Record::fromFields(shown), listIndex);
        });
    };
    kind.readNow = [repo](MoneyRecordFields seen, std::optional<qint64> listIndex) {
        return detail::moneyReadNow(repo, std::move(seen), listIndex);
    };
}
