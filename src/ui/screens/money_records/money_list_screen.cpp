/*
 * Loads the parties, handlers and records of one money list, turns them into rows and filter
 * choices, and runs its add, edit, delete and detail actions. The three reads run side by side,
 * each guarded by its own generation counter so that an overtaken answer is dropped. Record pages
 * are reported as they come, but each waits until both name reads have ended, because rows carry
 * names and not ids. Rows and criteria are built from value snapshots, so building them needs no
 * access to the screen. What differs between kinds of money list (texts, colours, requests) comes
 * from `_kind`.
 */
#include "screens/money_records/money_list_screen.h"
#include "screens/money_records/money_record_kinds.h"

#include "utils/text/shared_texts.h"

#include "app/page_guard.h"
#include "repositories/parties/employee_repository.h"
#include "styling/material_icons.h"
#include "utils/dates/record_day.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/records/shown_page_size.h"

#include <QCoroFuture>

#include <algorithm>

namespace {

// Shown for a party or handler whose id is missing or 0, or whose name comes out empty. It goes
// into the search texts and facets of the row as well.
const QString kUnspecified = QStringLiteral("未指定");

// Line breaks become blanks so the note stays on one line of the card: "a\nb" gives "备注: a b". The
// stored note is not touched, as the replacing is done on a copy.
QString moneyNoteLine(const QString &note) {
    QString line = note;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("备注: ") + line;
}

// Dark text (shade 700) on a pale ground (shade 50) of the same swatch.
RecordBadge badgeOf(const QString &text, const MaterialSwatch &colour) {
    return RecordBadge{text, colour.shade(700), colour.shade(50)};
}

} // namespace

// The note to send with a new record: none when the field is missing or empty, so an empty text is
// never returned. It does not trim, unlike editedNote.
std::optional<QString> addedNote(const Json &result) {
    const std::optional<QString> note = JsonUtils::optString(result, {"note"});
    return note && !note->isEmpty() ? note : std::nullopt;
}

// Three answers that callers must keep apart: a text replaces the note, an empty text clears it,
// and none leaves it alone. With "abc" stored, an emptied field gives the empty text; with nothing
// stored, it gives none.
std::optional<QString> editedNote(const Json &result, const std::optional<QString> &storedNote) {
    const QString note = JsonUtils::optString(result, {"note"}).value_or(QString()).trimmed();
    if (!note.isEmpty())
        return note;
    // The dialog shows a stored note of blanks as it is and hands it back trimmed, as empty:
    // such a note was empty to the user and stays so, and is left alone.
    if (storedNote && !storedNote->trimmed().isEmpty())
        return QString();
    return std::nullopt;
}

// Looks up the kind's table and, when no dialog opener is given, takes the kind's own. The
// delegated constructor takes `dialog` before `opener`, the reverse of this one.
MoneyListScreen::MoneyListScreen(MoneyList kind, ListScreenOpener opener, MoneyDialogOpener dialog, Clock clock,
                                 QWidget *parent)
    : MoneyListScreen(moneyListKind(kind), dialog ? std::move(dialog) : moneyDialogOf(kind), std::move(opener),
                      std::move(clock), parent) {}

// The base is initialised first and reads `kind.texts` and `kind.look`; only afterwards is `kind`
// moved into `_kind`. Both name lookups start out with no list behind them, just the fallback
// text.
MoneyListScreen::MoneyListScreen(MoneyListKind kind, MoneyDialogOpener dialog, ListScreenOpener opener, Clock clock,
                                 QWidget *parent)
    : RecordListScreen(kind.texts, kind.look, std::move(opener), std::move(clock), parent), _kind(std::move(kind)),
      _dialog(std::move(dialog)), _employeeRepo(std::make_shared<EmployeeRepository>()), _partyNames(kUnspecified),
      _employeeNames(kUnspecified) {
    if (!_kind.screenName.isEmpty())
        setObjectName(_kind.screenName);
    // Called from the body, where the members are set and virtual calls reach this class's
    // overrides; in the base constructor neither would hold yet.
    useSeparateLoads();
    start();
}

// Carries no data: nothing to store, no rows, a count of 0. The lists are read by fetchSeparately
// instead.
QCoro::Task<RecordListScreen::LoadedLists> MoneyListScreen::fetchLists(PartReport) {
    co_return LoadedLists{[] {}, [] { return QList<RecordRow>(); }, 0};
}

// Awaits one read and passes its value to `store` only if the screen still exists and no newer
// load of that list has begun. `store` may therefore capture a bare `this`. Failures come back in
// the LoadEnd and are not thrown.
template <typename T>
QCoro::Task<MoneyListScreen::LoadEnd> MoneyListScreen::_loadList(LoadGeneration &generation, QCoro::Task<T> request,
                                                                 std::function<void(T)> store) {
    const PageGuard self(this);
    const quint64 load = generation.start();
    // Kept until after the check below, so that the failure of an overtaken load is dropped just
    // as its value would be.
    std::optional<ApiError> failure;
    std::optional<T> value;
    try {
        value = co_await std::move(request);
    } catch (const ApiError &e) {
        failure = e;
    } catch (const std::exception &e) {
        // Other standard exceptions are wrapped, so callers deal with one failure type. The
        // ApiError handler stands first and keeps that error as thrown.
        failure = ApiError(QString::fromUtf8(e.what()));
    }
    // Gone, or overtaken by a newer load of the same list: nothing stored, nothing reported.
    if (!self || !generation.isCurrent(load))
        co_return LoadEnd{};
    // `store` is skipped, so a failed reload leaves the earlier list, its names and its read flag
    // in place.
    if (failure)
        co_return LoadEnd{false, failure};
    store(std::move(*value));
    co_return LoadEnd{true, std::nullopt};
}

// The list, its flag and its name lookup change together, and only on success. `_unreadLists`
// relies on the flag to tell an empty list from one that was never read.
QCoro::Task<MoneyListScreen::LoadEnd> MoneyListScreen::_fetchParties() {
    return _loadList<QList<Party>>(_partyLoads, _kind.parties(), [this](QList<Party> parties) {
        _parties = std::move(parties);
        _partiesRead = true;
        _partyNames = PartyNames::of(_parties, kUnspecified);
    });
}

namespace {
// The read holds its repository: the screen (and its pointer to the repository) may go first.
QCoro::Task<QList<Employee>> allEmployees(std::shared_ptr<EmployeeRepository> repo) {
    co_return co_await repo->getAllEmployees();
}
} // namespace

// Works as `_fetchParties` does, but with its own counter: starting a new handler read does not
// discard a party read under way.
QCoro::Task<MoneyListScreen::LoadEnd> MoneyListScreen::_fetchEmployees() {
    return _loadList<QList<Employee>>(_employeeLoads, allEmployees(_employeeRepo), [this](QList<Employee> employees) {
        _employees = std::move(employees);
        _employeesRead = true;
        _employeeNames = PartyNames::of(_employees, kUnspecified);
    });
}

namespace {

// An id of 0 counts as no id, and an empty name is replaced as well, so the result is never empty.
QString nameIn(const PartyNames &names, std::optional<qint64> id) {
    const QString name = id && *id != 0 ? names.nameOf(id) : kUnspecified;
    return name.isEmpty() ? kUnspecified : name;
}

} // namespace

// All that `_buildRows` needs, held by value, so the rows can be built later without the screen
// and are not affected by a reload in between. The two badges are shared pointers: rows of the
// same sign point to one badge.
struct MoneyListScreen::RowInput {
    QList<MoneyRecordFields> records;
    PartyNames partyNames;
    PartyNames employeeNames;
    bool hasDiscount = false;
    QIcon person, handler;
    QString partyLabel;
    QString positiveType, negativeType;
    std::shared_ptr<const RecordBadge> positive, negative;
    QColor positiveAmount, negativeAmount;
    QColor paymentForeground, paymentBackground;
};

// The same kind of snapshot for the filter choices. The records serve only to supply the ids of
// their creators.
struct MoneyListScreen::CriteriaInput {
    QList<Party> parties;
    QList<Employee> employees;
    QList<MoneyRecordFields> records;
    QString partyNoun, paymentNoun, positiveType, negativeType;
    QColor positiveDot, negativeDot;
};

QCoro::Task<std::pair<MoneyListScreen::LoadEnd, MoneyListScreen::LoadEnd>>
MoneyListScreen::_fetchNames(std::shared_ptr<QPromise<void>> done) {
    // Both reads are begun before either is awaited, so they overlap.
    auto parties = _fetchParties();
    auto employees = _fetchEmployees();
    auto [partyEnd, employeeEnd] = co_await whenAll(std::move(parties), std::move(employees));
    // Finished whether the name reads succeeded or failed, since `_loadList` returns failures as
    // values. Without this the record pages would wait for ever. It must follow the await, when
    // the names have been stored.
    done->finish();
    co_return std::pair(partyEnd, employeeEnd);
}

// Reports rows page by page, while `_records` is replaced only once the whole read has succeeded.
// Until then, edits and details still look records up in the previous list.
QCoro::Task<MoneyListScreen::LoadEnd> MoneyListScreen::_fetchRecords(PartReport report, QFuture<void> namesIn) {
    const auto list = _kind.list;
    const int pageSize = shownPageSize();
    const int firstPageSize = shownFirstPageSize();
    auto page = [list](int p, int size) { return list(p, size); };
    const auto store = [this](AllRecords<MoneyRecordFields> all) { _records = std::move(all.items); };
    // Called from the read's own coroutine, which outlives a closed screen.
    const QPointer<MoneyListScreen> screen(this);
    // How many records earlier calls have handed over. If the first page brought 20 and the next
    // call has 70 in all, only the last 50 are turned into rows. `onPage` refers to it by
    // reference, which holds because this coroutine awaits the whole read.
    qsizetype reported = 0;
    auto onPage = [&reported, screen, report, namesIn](const AllRecords<MoneyRecordFields> &soFar) -> QCoro::Task<bool> {
        QList<MoneyRecordFields> fresh = recordsSince(soFar, reported);
        const qsizetype loaded = soFar.items.size();
        // The total is never below what has been loaded: a reported total of 90 with 100 records
        // at hand counts as 100.
        const qsizetype total = std::max<qsizetype>(soFar.total, loaded);
        reported = loaded;
        const QFuture<void> names = namesIn;
        // Rows built before this point would show "未指定" for names still on their way. Once the
        // names are in, later pages pass straight through.
        co_await names;
        // The screen may have been closed during the wait, and `_rowInput` reads its members.
        if (!screen)
            co_return false;
        const RowInput input = screen->_rowInput(std::move(fresh));
        co_return co_await report(LoadedPart{[input] { return _buildRows(input); }, loaded, total});
    };
    co_return co_await _loadList<AllRecords<MoneyRecordFields>>(
        _recordLoads, readAllPagesShowingFirst(page, firstPageSize, pageSize, onPage), store);
}

// Waits for all three reads even if one fails early, then returns a single failure, looking at
// parties first, then handlers, then records. The promise tells the record read that the name
// reads have ended.
QCoro::Task<std::optional<ApiError>> MoneyListScreen::fetchSeparately(PartReport report) {
    auto namesDone = std::make_shared<QPromise<void>>();
    namesDone->start();
    auto names = _fetchNames(namesDone);
    auto records = _fetchRecords(std::move(report), namesDone->future());
    const auto [nameEnds, recordEnd] = co_await whenAll(std::move(names), std::move(records));
    for (const LoadEnd &end : {nameEnds.first, nameEnds.second, recordEnd})
        if (end.failure)
            co_return std::optional<ApiError>(end.failure);
    // Means that no failure was reported, not that everything was stored: an overtaken load also
    // ends without one.
    co_return std::nullopt;
}

// Used for freshly read pages and for the stored list alike, so both give the same rows. Icons,
// badges and colours are made once per call and not per record.
MoneyListScreen::RowInput MoneyListScreen::_rowInput(QList<MoneyRecordFields> records) const {
    const QColor grey = MaterialColors::grey.shade(700);
    RowInput in;
    in.records = std::move(records);
    in.partyNames = _partyNames;
    in.employeeNames = _employeeNames;
    in.hasDiscount = _kind.keys->hasDiscount;
    in.person = in.hasDiscount ? MaterialIcons::icon("person", grey, 16) : MaterialIcons::icon("business", grey, 16);
    in.handler = MaterialIcons::icon("person", grey, 16);
    in.partyLabel = _kind.partyNoun + QStringLiteral(": ");
    in.positiveType = _kind.positiveType;
    in.negativeType = _kind.negativeType;
    in.positive = std::make_shared<const RecordBadge>(badgeOf(_kind.positiveType, _kind.positiveColour));
    in.negative = std::make_shared<const RecordBadge>(badgeOf(_kind.negativeType, _kind.negativeColour));
    in.positiveAmount = _kind.positiveColour.shade(600);
    in.negativeAmount = _kind.negativeColour.shade(600);
    in.paymentForeground = _kind.paymentColour.shade(700);
    in.paymentBackground = _kind.paymentColour.shade(50);
    return in;
}

QList<RecordRow> MoneyListScreen::_buildRows(const RowInput &in) {
    QList<RecordRow> rows;
    rows.reserve(in.records.size());
    SharedTexts shared; // the texts rows repeat are held once
    for (const MoneyRecordFields &r : in.records) {
        // The sign of the amount alone decides the badge, the amount's colour and the type facet,
        // so these agree.
        const bool refund = MoneyUtils::isNegative(r.amount);
        const QString party = nameIn(in.partyNames, r.partyId);
        const QString employee = nameIn(in.employeeNames, r.employeeId);
        const QString payment = r.paymentMethod.displayText();
        const double discount = r.discount.value_or(0);
        RecordRow row;
        row.id = r.id;
        row.createdAt = r.createdAt;
        // The day, or that it cannot be read; never a server's own form as it came.
        const std::optional<QDate> day = recordDay(r.date);
        row.dateText = shared(recordDayText(r.date));
        row.badge = refund ? in.negative : in.positive;
        row.lines = {{in.person, shared(in.partyLabel + party)}, {in.handler, shared(QStringLiteral("经办人: ") + employee)}};
        MoneyCardParts money;
        money.amountText = shared(MoneyUtils::formatSignedMoney(r.amount));
        money.amountColour = refund ? in.negativeAmount : in.positiveAmount;
        // The stored amount is what remains after the discount: 90 with a discount of 10 shows an
        // original price of 100. Refunds show neither line.
        if (in.hasDiscount && !refund && MoneyUtils::isPositive(discount)) {
            money.originalPrice = QStringLiteral("原价: ¥") + MoneyUtils::formatMoneyValue(r.amount + discount);
            money.discount = QStringLiteral("优惠: ¥") + MoneyUtils::formatMoneyValue(discount);
        }
        money.payment = RecordBadge{shared(payment), in.paymentForeground, in.paymentBackground};
        if (r.note && !r.note->isEmpty())
            money.note = moneyNoteLine(*r.note);
        row.money = std::make_shared<const MoneyCardParts>(std::move(money));
        row.search.id = r.id;
        // Search texts are in lower case and hold the date as stored and the plain amount, not the
        // formatted forms shown on the card.
        row.search.texts = {party.toLower(), employee.toLower(), r.date.toLower(), r.note.value_or(QString()).toLower(),
                            JsonUtils::realText(r.amount)};
        if (in.hasDiscount)
            row.search.texts << JsonUtils::realText(discount);
        row.search.texts << payment.toLower();
        // In the order of the criteria returned by `_criteriaOf`: party, handler, payment, type,
        // creator. The values keep their case, because the filter options are made from the same
        // names and type texts. A change to one list needs the same change in the other.
        row.search.facets = {party, employee, payment, refund ? in.negativeType : in.positiveType,
                             QString::number(r.userId)};
        row.search.texts = shared(std::move(row.search.texts));
        row.search.facets = shared(std::move(row.search.facets));
        row.search.day = day;
        rows.append(std::move(row));
    }
    return rows;
}

MoneyListScreen::CriteriaInput MoneyListScreen::_criteriaInput() const {
    // Filled by position, so the order must follow the fields of CriteriaInput; two swapped texts
    // would still compile.
    return {_parties, _employees, _records, _kind.partyNoun, _kind.paymentNoun, _kind.positiveType, _kind.negativeType,
            _kind.positiveColour.primary(), _kind.negativeColour.primary()};
}

// Describes the lists already held, without a new read. The captures copy the data now, so both
// builders work on the same state even if they run after a reload.
RecordListScreen::LoadedLists MoneyListScreen::storedLists() const {
    LoadedLists lists;
    lists.rowCount = _records.size();
    lists.buildRows = [rows = _rowInput(_records)] { return _buildRows(rows); };
    lists.buildCriteria = [criteria = _criteriaInput()] { return _criteriaOf(criteria); };
    return lists;
}

QList<FilterCriterion> MoneyListScreen::filterCriteria() const { return _criteriaOf(_criteriaInput()); }

QList<FilterCriterion> MoneyListScreen::_criteriaOf(const CriteriaInput &in) {
    // Makes a criterion's texts with no options yet. For "员工" they are "按员工筛选:", "选择员工", "全部员工"
    // and "员工: ".
    const auto named = [](const QString &noun, const QString &chooseNoun) {
        return FilterCriterion{QStringLiteral("按") + noun + QStringLiteral("筛选:"), QStringLiteral("选择") + chooseNoun,
                               QStringLiteral("全部") + chooseNoun, noun + QStringLiteral(": "), false, {}};
    };
    FilterCriterion party = named(in.partyNoun, in.partyNoun);
    for (const Party &p : in.parties)
        party.options.append({p.name, p.name, p.name});
    FilterCriterion employee = named(QStringLiteral("员工"), QStringLiteral("员工"));
    for (const Employee &e : in.employees)
        employee.options.append({e.name, e.name, e.name});
    FilterCriterion payment = named(in.paymentNoun, in.paymentNoun);
    // A fixed choice, offered whether or not a record uses the method.
    for (const PaymentMethod method : {PaymentMethod::cash, PaymentMethod::wechat, PaymentMethod::bankCard})
        payment.options.append({method.displayText(), method.displayText(), method.displayText()});
    FilterCriterion type = named(QStringLiteral("类型"), QStringLiteral("类型"));
    type.options = {{in.positiveType, in.positiveType, in.positiveType, in.positiveDot},
                    {in.negativeType, in.negativeType, in.negativeType, in.negativeDot}};
    // One id per record, repeats included.
    QList<qint64> creators;
    creators.reserve(in.records.size());
    for (const MoneyRecordFields &r : in.records)
        creators.append(r.userId);
    return {party, employee, payment, type, creatorCriterion(creators)};
}

namespace {
// The lists a money form picks from, read for it.
QCoro::Task<MoneyPickLists> readMoneyPickLists(std::function<QCoro::Task<QList<Party>>()> parties,
                                               std::shared_ptr<EmployeeRepository> employeeRepo) {
    // Both lists are read together and go to the form alone; the screen's own lists and flags stay
    // as they are. A failure is thrown to whoever awaits this.
    auto [partyList, employees] = co_await whenAll(parties(), allEmployees(employeeRepo));
    co_return MoneyPickLists{std::move(partyList), std::move(employees)};
}
} // namespace

// Empty once both lists have been read successfully at least once; a later failed reload does not
// change that. If either is missing, the returned function reads both again. It captures copies,
// so it does not depend on the screen.
MoneyListsRead MoneyListScreen::_unreadLists() const {
    if (_partiesRead && _employeesRead)
        return {};
    return [parties = _kind.parties, employeeRepo = _employeeRepo] { return readMoneyPickLists(parties, employeeRepo); };
}

QCoro::Task<bool> MoneyListScreen::addRecord() {
    const auto create = _kind.create;
    // The save holds its own copy of the create function and not the screen's `_kind`.
    const RecordSave save = flowSave(Flow::add, [create](Json result) { return create(std::move(result)); });
    // The two empty options say that there is no record to edit and no refused entries to put
    // back.
    const std::optional<Json> result =
        co_await _dialog(this, _parties, _employees, std::nullopt, save, std::nullopt, _unreadLists());
    co_return result.has_value();
}

// The lookups go by id at the time they are called, so they see the list as it is then. The last
// function opens the form, and takes the entries of a refused save when there are any.
QCoro::Task<bool> MoneyListScreen::editRecord(qint64 id) {
    const auto update = _kind.update;
    return editKeepingRefused<MoneyEntries>(
        id, [this](qint64 key) { return recordIn(_records, key); }, [this](qint64 key) { return listIndexIn(_records, key); },
        [update](const MoneyRecordFields &opened, const Json &result, std::optional<qint64> listIndex) {
            // The record as opened and its place in the list go along with the entered values, so
            // `update` can tell what the user started from.
            return update(result, opened, listIndex);
        },
        [this](std::optional<MoneyRecordFields> record, RecordSave save, std::optional<MoneyEntries> entries) {
            return _dialog(this, _parties, _employees, std::move(record), std::move(save), std::move(entries),
                           _unreadLists());
        });
}

std::function<QCoro::Task<>()> MoneyListScreen::deleteRecord(qint64 id) { return deleteShown(_records, id, _kind.remove); }

// None when the record is no longer in the list; otherwise the kind's fixed text, the same for
// each record.
std::optional<QString> MoneyListScreen::deleteConfirmation(qint64 id) const {
    if (!recordIn(_records, id))
        return std::nullopt;
    return _kind.deleteText;
}

namespace {

// The detail dialog's title of a money record: its party's name among `parties`, else `unknown`.
QString moneyDetailTitle(const MoneyRecordFields &r, const QList<Party> &parties, const QString &unknown) {
    // A record without a party id and one whose party is not in the list both end up with
    // `unknown`.
    for (const Party &p : parties)
        if (r.partyId && p.id == *r.partyId)
            return p.name;
    return unknown;
}

// The detail of a money record as stored now, titled as the list titles it.
QCoro::Task<std::optional<DetailRecord>> moneyDetailNow(MoneyListKind::ReadNow readNow, MoneyRecordFields seen,
                                                        std::optional<qint64> listIndex, const MoneyRecordKeys *keys,
                                                        QList<Party> parties, QString unknown) {
    // The parameters are taken by value because they must last through this wait; `keys` is a bare
    // pointer and has to outlive it. None is passed on when the read finds no record. The title
    // follows the party of the fresh record, looked up among the parties known when the request
    // was made.
    const std::optional<MoneyRecordFields> now = co_await readNow(std::move(seen), listIndex);
    if (!now)
        co_return std::nullopt;
    co_return DetailRecord{moneyDetailTitle(*now, parties, unknown), MoneyRecordIo::toJson(*now, *keys)};
}

} // namespace

std::optional<RecordDetailRequest> MoneyListScreen::detailRequest(qint64 id) const {
    // The fresh read looks for the record where the list shows it, as an edit's does.
    const std::optional<qint64> listIndex = listIndexIn(_records, id);
    if (!listIndex)
        return std::nullopt;
    // A reference into `_records`, good only within this call; the function set below keeps a copy
    // in `seen`.
    const MoneyRecordFields &r = _records.at(*listIndex);
    RecordDetailRequest request{_kind.texts.entityType, _kind.typeLabel, r.id,
                                moneyDetailTitle(r, _parties, _kind.unknownPartyTitle), MoneyRecordIo::toJson(r, *_kind.keys),
                                _kind.detailColour};
    // A kind without such a read leaves `readNow` unset, and the request then carries just the
    // values from the list.
    if (const MoneyListKind::ReadNow readNow = _kind.readNow)
        request.readNow = [readNow, seen = r, listIndex, keys = _kind.keys, parties = _parties,
                           unknown = _kind.unknownPartyTitle] {
            return moneyDetailNow(readNow, seen, listIndex, keys, parties, unknown);
        };
    return request;
}
