#pragma once

#include "models/api_response.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/stock_record.h"
#include "screens/goods_records/goods_dialog.h"
#include "views/records/record_list_screen.h"

#include <QHash>

#include <memory>

class CustomerRepository;
class ProductRepository;
class SupplierRepository;

// The goods dialog of a goods list (sale, return, purchase): shown with the loaded products,
// customers and suppliers and, for an edit, the record; gives the entered fields keyed by the
// record's JSON names, or none when cancelled. The dialog runs `save` on "保存" and stays open
// until it went through (RecordFormSave); `entries` are the user's entries of a save that another
// member's change refused, put back over the reloaded record; `readLists`, given when the screen
// could not read the lists (or has not yet), reads them for the form (GoodsDialog::readListsFirst).
// Screens take one in their constructor, the real dialog by default; tests hand in "this result".
using GoodsDialogOpener = std::function<QCoro::Task<std::optional<Json>>(
    QWidget *context, QList<Product> products, QList<Customer> customers, QList<Supplier> suppliers,
    std::optional<StockRecord> record, RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead readLists)>;

// The goods lists the application has (routes "/sales", "/returns", "/purchases"); their kind
// tables are in goods_record_kinds.
enum class GoodsList { sales, returns, purchases };

// What sets one goods list apart: its texts and colours, its record keys, the lines its cards
// name, and its repository's calls. The calls keep their repository alive themselves (a
// running call may outlive the screen).
struct GoodsListKind {
    QString screenName;     // "salesScreen": the screen's objectName
    RecordListScreen::Texts texts;
    RecordListScreen::Look look;
    const StockRecordKeys *keys = nullptr;
    QString amountLabel;    // "总售价: "
    QColor amountIconColour;
    QString typeLabel;      // "销售", for the record detail dialog
    MaterialSwatch detailColour;
    // Purchases: the party is the supplier (no customers are loaded) and the quantity's sign
    // tells a purchase (0 or more) from a return, shown on a badge and chosen in the sheet.
    bool supplierParty = false;
    std::function<QCoro::Task<PaginatedResponse<StockRecord>>(int page, int pageSize)> list;
    int pageSize = 0; // of the record pages `list` is asked for; 0: shownPageSize()
    std::function<QCoro::Task<>(StockRecordBody body)> create;
    // `opened`: the record as the edit form was opened with it; `listIndex`: where the loaded
    // list holds it (the repository looks for it there).
    using Update = std::function<QCoro::Task<>(StockRecord opened, StockRecordBody body, std::optional<qint64> listIndex)>;
    Update update;
    // `shown`: the record as the list showed it, at `listIndex` (as for `update`).
    using Remove = std::function<QCoro::Task<>(StockRecord shown, std::optional<qint64> listIndex)>;
    Remove remove;
    // The record the list showed as `seen`, at `listIndex` (as for `update`), as stored now;
    // none when it is gone.
    using ReadNow = std::function<QCoro::Task<std::optional<StockRecord>>(StockRecord seen, std::optional<qint64> listIndex)>;
    ReadNow readNow;
};

// A record list of goods records (sales, returns, purchases): the loading reads every product,
// customer (not for purchases), supplier and record (every page: shownPageSize(), and from a
// server a small first page before them, shownFirstPageSize()); the cards show
// the product, the party, the quantity with its unit, the amount and the note; the sheet filters
// by product, party and creator, and purchases also by type (purchase or return).
//
// One screen serves every goods kind: sales (the customer's, recorded through SalesDialog and
// SaleRepository, in blue in the record detail dialog), returns (ReturnsDialog and
// ReturnRepository, which moves the stock; orange) and purchases (the supplier's, a negative
// quantity being a return; PurchaseDialog and PurchaseRepository, which moves the stock; green).
class GoodsListScreen final : public RecordListScreen {
    Q_OBJECT
public:
    // The list of `kind` with the kind's real dialog, unless tests hand in `dialog`.
    explicit GoodsListScreen(GoodsList kind, ListScreenOpener opener = ListScreenOpener::standard(),
                             GoodsDialogOpener dialog = {}, Clock clock = systemClock(), QWidget *parent = nullptr);
    // A list set apart by `kind` itself (tests script its calls).
    GoodsListScreen(GoodsListKind kind, GoodsDialogOpener dialog, ListScreenOpener opener = ListScreenOpener::standard(),
                    Clock clock = systemClock(), QWidget *parent = nullptr);

    const QList<StockRecord> &loadedRecords() const { return _records; }
    const QList<Product> &loadedProducts() const { return _products; }

protected:

    QCoro::Task<LoadedLists> fetchLists(PartReport report) override;
    QList<FilterCriterion> filterCriteria() const override;
    QCoro::Task<bool> addRecord() override;
    QCoro::Task<bool> editRecord(qint64 id) override;
    std::function<QCoro::Task<>()> deleteRecord(qint64 id) override;
    std::optional<QString> deleteConfirmation(qint64 id) const override;
    std::optional<RecordDetailRequest> detailRequest(qint64 id) const override;

private:
    // What the rows of some records are built from, copied, so that they can be built on any
    // thread: the records, the names and units they show, and the icons (made on the UI thread).
    struct RowInput;
    RowInput _rowInput(QList<StockRecord> records, PartyNames names, QHash<QString, QString> units) const;
    static QList<RecordRow> _buildRows(const RowInput &input);
    // The sheet's criteria from copies of the lists, so that they can be gathered on any thread.
    struct CriteriaInput {
        QList<Product> products;
        QList<Party> parties; // the customers, or for purchases the suppliers
        PartyNames names;
        QList<StockRecord> records;
        bool suppliers = false;
    };
    static QList<FilterCriterion> _criteriaOf(const CriteriaInput &input);

    // The unit text of the first loaded product of this name, else "公斤".
    QString _unitOf(const QString &productName) const;
    // "数量: 3 袋", "-3" for a purchase return.
    QString _quantityLine(const StockRecord &r) const;
    const PartyNames &_partyNames() const { return _kind.supplierParty ? _supplierNames : _customerNames; }
    // The read of the lists the form picks from, while no loading has brought them whole.
    GoodsListsRead _unreadLists() const;

    const GoodsListKind _kind;
    const GoodsDialogOpener _dialog;
    std::shared_ptr<ProductRepository> _productRepo;
    std::shared_ptr<CustomerRepository> _customerRepo;
    std::shared_ptr<SupplierRepository> _supplierRepo;

    QList<StockRecord> _records;
    QList<Product> _products;
    QList<Customer> _customers;
    QList<Supplier> _suppliers;
    bool _listsRead = false; // the products, customers and suppliers above came from a whole read
    // Built once per loading.
    PartyNames _customerNames;
    PartyNames _supplierNames;
    QHash<QString, QString> _units;
};

// The create or update body from a goods dialog's result, read under `keys`.
StockRecordBody goodsBodyFromResult(const Json &result, const StockRecordKeys &keys);

namespace detail {
// The repository calls of a goods kind as free coroutines holding their repository, so a call
// still running when its screen closes keeps what it uses.
// The records come in the shared shape, made on the database worker or with the server's
// answer: no page is converted on the UI thread.
template <typename Repo>
QCoro::Task<PaginatedResponse<StockRecord>> goodsPage(std::shared_ptr<Repo> repo, int page, int pageSize) {
    co_return co_await repo->getRecords(page, pageSize);
}
template <typename Body, typename Repo, typename Create>
QCoro::Task<> goodsCreate(std::shared_ptr<Repo> repo, Create create, StockRecordBody body) {
    co_await (repo.get()->*create)(typedStockRecordBody<Body>(body));
}
template <typename Record, typename Body, typename Repo, typename Update>
QCoro::Task<> goodsUpdate(std::shared_ptr<Repo> repo, Update update, StockRecord opened, StockRecordBody body,
                          std::optional<qint64> listIndex) {
    co_await (repo.get()->*update)(Record::fromRecord(opened), typedStockRecordBody<Body>(body), listIndex);
}
template <typename Record, typename Repo, typename Remove>
QCoro::Task<> goodsRemove(std::shared_ptr<Repo> repo, Remove remove, StockRecord shown, std::optional<qint64> listIndex) {
    co_await (repo.get()->*remove)(Record::fromRecord(shown), listIndex);
}
template <typename Repo>
QCoro::Task<std::optional<StockRecord>> goodsReadNow(std::shared_ptr<Repo> repo, StockRecord seen,
                                                     std::optional<qint64> listIndex) {
    co_return co_await repo->getStoredRecord(std::move(seen), listIndex);
}
} // namespace detail

// Binds the four calls of `kind` to a repository of its own (`SaleRepository::createSale` ...);
// the list reads the repository's records in their shared shape (`getRecords`).
template <typename Record, typename Create, typename Update, typename Repo>
void bindGoodsCalls(GoodsListKind &kind, QCoro::Task<Record> (Repo::*create)(Create),
                    QCoro::Task<Record> (Repo::*update)(const Record &, Update, std::optional<qint64>),
                    QCoro::Task<> (Repo::*remove)(const Record &, std::optional<qint64>)) {
    const auto repo = std::make_shared<Repo>();
    kind.list = [repo](int page, int pageSize) { return detail::goodsPage(repo, page, pageSize); };
    kind.create = [repo, create](StockRecordBody body) { return detail::goodsCreate<Create>(repo, create, std::move(body)); };
    kind.update = [repo, update](StockRecord opened, StockRecordBody body, std::optional<qint64> listIndex) {
        return detail::goodsUpdate<Record, Update>(repo, update, std::move(opened), std::move(body), listIndex);
    };
    kind.remove = [repo, remove](StockRecord shown, std::optional<qint64> listIndex) {
        return detail::goodsRemove<Record>(repo, remove, std::move(shown), listIndex);
    };
    kind.readNow = [repo](StockRecord seen, std::optional<qint64> listIndex) {
        return detail::goodsReadNow(repo, std::move(seen), listIndex);
    };
}
