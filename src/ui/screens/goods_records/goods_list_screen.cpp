/*
 * Runs a list screen of goods records, where a kind object supplies the texts, requests and JSON
 * keys, and one flag switches between customer and supplier records. A load reads the records page
 * by page beside the products and parties; each part of rows waits until the names and units are
 * in. Rows and filter criteria are built by static functions from copied input, and the screen's
 * members change only when the load's install step runs. Adding, editing, deleting and the detail
 * view then work on those installed lists, with dialog results turned into a request body before
 * they are sent.
 */
#include "screens/goods_records/goods_list_screen.h"
#include "screens/goods_records/goods_record_kinds.h"
#include "utils/text/shared_texts.h"

#include "app/page_guard.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "styling/material_icons.h"
#include "utils/background_work.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/records/shown_page_size.h"

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <cmath>

namespace {

// Given to PartyNames as the text for a party that its list does not hold.
const QString kUnknownCustomer = QStringLiteral("未知客户");
const QString kUnknownSupplier = QStringLiteral("未知供应商");

// The type of a purchase by its quantity's sign, as the sheet's type criterion compares it.
QString purchaseFacet(double quantity) { return quantity < 0 ? QStringLiteral("return") : QStringLiteral("purchase"); }

// Stands in for the customer request of a purchase list, so that whenAll still gets three tasks
// and its result unpacks the same way for both kinds.
QCoro::Task<QList<Customer>> noCustomers() { co_return QList<Customer>(); }

// Puts a note on one line of a row: each line feed becomes a space, so "a\nb" reads "备注: a b". The
// stored note is untouched, as the parameter is copied first.
QString noteLine(const QString &note) {
    QString line = note;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("备注: ") + line;
}

} // namespace

// Reads the party, date and total under the names the record kind uses, the other fields under
// fixed names. A missing product name becomes an empty text and a missing quantity 0; the
// remaining fields are handed on as read, with no default put in.
StockRecordBody goodsBodyFromResult(const Json &result, const StockRecordKeys &keys) {
    StockRecordBody body;
    body.productName = JsonUtils::optString(result, {"productName"}).value_or(QString());
    body.quantity = JsonUtils::optDouble(result, {"quantity"}).value_or(0);
    body.partyId = JsonUtils::optInt(result, {keys.party});
    body.date = JsonUtils::optString(result, {keys.date});
    body.total = JsonUtils::optDouble(result, {keys.total});
    body.note = JsonUtils::optString(result, {"note"});
    return body;
}

// An empty `dialog` falls back on the kind's own dialog. The constructor delegated to takes the
// dialog before the opener, the reverse of the order here.
GoodsListScreen::GoodsListScreen(GoodsList kind, ListScreenOpener opener, GoodsDialogOpener dialog, Clock clock,
                                 QWidget *parent)
    : GoodsListScreen(goodsListKind(kind), dialog ? std::move(dialog) : goodsDialogOf(kind), std::move(opener),
                      std::move(clock), parent) {}

// The base class is initialised before the members, so it reads `kind.texts` and `kind.look`
// before `kind` is moved into `_kind`. Moving it any earlier would leave the base with emptied
// texts.
GoodsListScreen::GoodsListScreen(GoodsListKind kind, GoodsDialogOpener dialog, ListScreenOpener opener, Clock clock,
                                 QWidget *parent)
    : RecordListScreen(kind.texts, kind.look, std::move(opener), std::move(clock), parent), _kind(std::move(kind)),
      _dialog(std::move(dialog)), _productRepo(std::make_shared<ProductRepository>()),
      _customerRepo(std::make_shared<CustomerRepository>()), _supplierRepo(std::make_shared<SupplierRepository>()),
      _customerNames(kUnknownCustomer), _supplierNames(kUnknownSupplier) {
    if (!_kind.screenName.isEmpty())
        setObjectName(_kind.screenName);
    // Comes last because fetchLists reads the kind and the repositories, which must be set by
    // then.
    start();
}

// Everything _buildRows needs, held by value, so that rows can be built without touching the
// screen. The icons and badges are made once and shared by the rows.
struct GoodsListScreen::RowInput {
    QList<StockRecord> records;
    PartyNames names;
    QHash<QString, QString> units;
    bool suppliers = false;
    QString partyLabel;
    QString amountLabel;
    QIcon person, greyBox, inBox, outBox, money, note;
    std::shared_ptr<const RecordBadge> inBadge, outBadge;
};

namespace {

// A product that is not in the table, such as one since removed, is shown in kilograms.
QString unitIn(const QHash<QString, QString> &units, const QString &productName) {
    return units.value(productName, ProductUnit(ProductUnit::kilogram).displayText());
}

// The unit text of the first product of each name.
QHash<QString, QString> unitsOf(const QList<Product> &products) {
    // QHash::insert replaces an existing value, so without the check for a known name the last
    // product of that name would decide the unit.
    QHash<QString, QString> units;
    for (const Product &product : products)
        if (!units.contains(product.name))
            units.insert(product.name, product.unit.displayText());
    return units;
}

// The side lists a goods loading reads beside its records, and what the rows take from them.
struct GoodsSideLists {
    QList<Product> products;
    QList<Customer> customers;
    QList<Supplier> suppliers;
    PartyNames customerNames;
    PartyNames supplierNames;
    QHash<QString, QString> units;
    // Set on the finished copy, so it turns true in the same assignment that brings the name and
    // unit tables. It stays false when the reading failed.
    bool ready = false;
};

// The side lists of one loading as they come in: `done` finishes once they are in (`ready`)
// or have failed, so that the records' parts can wait for the names they show.
struct GoodsSide {
    GoodsSideLists lists;
    QPromise<void> done;
    QFuture<void> doneFuture;
    // The promise is started and its future taken before any reading begins, so a part of records
    // can wait on it at whatever moment it arrives.
    GoodsSide() {
        done.start();
        doneFuture = done.future();
    }
};

// The lists a goods form picks from, read as the loading reads them: every product, the
// customers (none for purchases, which name suppliers only) and the suppliers.
QCoro::Task<GoodsPickLists> readGoodsPickLists(std::shared_ptr<ProductRepository> productRepo,
                                               std::shared_ptr<CustomerRepository> customerRepo,
                                               std::shared_ptr<SupplierRepository> supplierRepo, bool supplierParty) {
    // Read once, so that every product page is asked for with the same size; a size that changed
    // between pages would make them overlap or leave gaps.
    const int pageSize = shownPageSize();
    // Holds its own reference to the repository, which keeps it alive for the later pages even if
    // the screen is gone.
    auto productPage = [productRepo, pageSize](int page) { return productRepo->getProducts(page, pageSize); };
    auto [products, customers, suppliers] =
        co_await whenAll(readAllPages(productPage, pageSize), supplierParty ? noCustomers() : customerRepo->getAllCustomers(),
                         supplierRepo->getAllSuppliers());
    co_return GoodsPickLists{std::move(products.items), std::move(customers), std::move(suppliers)};
}

// Awaits the pick lists, builds the lookup tables from them and signals `done`. A failure is held
// back until after the signal and then rethrown, so the load still fails but no part of records is
// left waiting.
QCoro::Task<> readSideLists(std::shared_ptr<GoodsSide> side, QCoro::Task<GoodsPickLists> pickLists) {
    std::exception_ptr failure;
    try {
        GoodsPickLists read = co_await std::move(pickLists);
        GoodsSideLists lists;
        lists.products = std::move(read.products);
        lists.customers = std::move(read.customers);
        lists.suppliers = std::move(read.suppliers);
        // The name and unit tables of long lists are built off the UI thread too.
        side->lists = co_await runInBackground(std::move(lists), [](const GoodsSideLists &in) {
            GoodsSideLists out = in;
            out.customerNames = PartyNames::of(in.customers, kUnknownCustomer);
            out.supplierNames = PartyNames::of(in.suppliers, kUnknownSupplier);
            out.units = unitsOf(in.products);
            out.ready = true;
            return out;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // Must follow the assignment to `side->lists`, since a waiting part looks at `ready` as soon
    // as it wakes, and must be reached on failure too.
    side->done.finish();
    if (failure)
        std::rethrow_exception(failure);
}

// "数量: 3 袋", "-3" for a purchase return.
QString quantityLine(const StockRecord &r, const QHash<QString, QString> &units) {
    return QStringLiteral("数量: ") + formatSignedQuantity(r.quantity, r.quantity < 0, QString()) + QLatin1Char(' ') +
           unitIn(units, r.productName);
}

} // namespace

// Starts the side lists and the record pages together, reports rows part by part, and returns
// closures that build the complete rows and criteria and install the data. Of the closures
// returned, only `install` uses the screen itself.
QCoro::Task<RecordListScreen::LoadedLists> GoodsListScreen::fetchLists(PartReport report) {
    // Everything the requests use is copied first: the screen may be gone when they answer.
    const std::shared_ptr<ProductRepository> productRepo = _productRepo;
    const std::shared_ptr<CustomerRepository> customerRepo = _customerRepo;
    const std::shared_ptr<SupplierRepository> supplierRepo = _supplierRepo;
    const auto listRecords = _kind.list;
    const bool supplierParty = _kind.supplierParty;
    // The rows' look, taken while the screen is there; the records, names and units are filled
    // in per part.
    const RowInput look = _rowInput({}, PartyNames(), {});
    // A positive page size of the kind wins; 0 or less means the size that suits the shown list.
    // The first page has its own size, so that the first rows can appear sooner.
    const int recordPageSize = _kind.pageSize > 0 ? _kind.pageSize : shownPageSize();
    const int firstPageSize = shownFirstPageSize();
    auto recordPage = [listRecords](int page, int size) { return listRecords(page, size); };
    auto side = std::make_shared<GoodsSide>();
    auto sideRead = readSideLists(side, readGoodsPickLists(productRepo, customerRepo, supplierRepo, supplierParty));
    // The rows of the records in since the last part, once the names and units are in (the
    // pages in flight go on meanwhile); none when the side lists failed.
    qsizetype reported = 0;
    // Reports the rows not yet reported. With 20 records reported and 70 now loaded, the part
    // holds the 50 new ones. Returns false when the side lists failed, otherwise what `report`
    // answers.
    auto onPage = [&reported, side, look, supplierParty, report](const AllRecords<StockRecord> &soFar) -> QCoro::Task<bool> {
        QList<StockRecord> fresh = recordsSince(soFar, reported);
        const qsizetype loaded = soFar.items.size();
        // A stated total can lag behind what has arrived: with a total of 40 and 45 loaded, 45 is
        // reported, so the progress never passes its end.
        const qsizetype total = std::max<qsizetype>(soFar.total, loaded);
        // Moved on before the wait below, so that these records are counted as taken while the
        // part waits for its names.
        reported = loaded;
        if (!side->lists.ready) {
            // The future finishes on failure as well as on success, which is why `ready` is tested
            // again after the wait.
            const QFuture<void> sideIn = side->doneFuture;
            co_await sideIn;
            if (!side->lists.ready)
                co_return false;
        }
        RowInput input = look;
        input.records = std::move(fresh);
        input.names = supplierParty ? side->lists.supplierNames : side->lists.customerNames;
        input.units = side->lists.units;
        co_return co_await report(LoadedPart{[input] { return _buildRows(input); }, loaded, total});
    };
    auto records = readAllPagesShowingFirst(recordPage, firstPageSize, recordPageSize, onPage);
    // Both tasks are awaited before `side->lists` is read below, so the final rows and criteria
    // are built from complete tables.
    auto [sideDone, recordList] = co_await whenAll(std::move(sideRead), std::move(records));
    Q_UNUSED(sideDone);
    const GoodsSideLists &sideLists = side->lists;
    // Unlike the parts, this covers all the records from the first one on.
    RowInput all = look;
    all.records = recordList.items;
    all.names = supplierParty ? sideLists.supplierNames : sideLists.customerNames;
    all.units = sideLists.units;
    LoadedLists lists;
    lists.rowCount = all.records.size();
    lists.buildRows = [all] { return _buildRows(all); };
    // One field carries either party list, and `all.names` is already the table that belongs to
    // it, so names and ids are looked up among the same parties.
    const CriteriaInput criteria{sideLists.products, supplierParty ? sideLists.suppliers : sideLists.customers, all.names,
                                 recordList.items, supplierParty};
    lists.buildCriteria = [criteria] { return _criteriaOf(criteria); };
    // Moves the records out of `recordList`, so it has to come after the row and criteria inputs
    // have taken their copies. Records, lists and names are replaced together, so that they belong
    // to the same load.
    lists.install = [this, sideLists, recordList = std::move(recordList.items)]() {
        _products = sideLists.products;
        _customers = sideLists.customers;
        _suppliers = sideLists.suppliers;
        // From here on _unreadLists returns an empty function, and the dialogs take the screen's
        // lists as whole.
        _listsRead = true;
        _records = recordList;
        _customerNames = sideLists.customerNames;
        _supplierNames = sideLists.supplierNames;
        _units = sideLists.units;
    };
    co_return lists;
}

QString GoodsListScreen::_unitOf(const QString &productName) const { return unitIn(_units, productName); }

QString GoodsListScreen::_quantityLine(const StockRecord &r) const { return quantityLine(r, _units); }

// Gathers the look of the rows from the kind. fetchLists calls it with empty lists before its
// first wait and fills in the records, names and units later on copies.
GoodsListScreen::RowInput GoodsListScreen::_rowInput(QList<StockRecord> records, PartyNames names,
                                                     QHash<QString, QString> units) const {
    const QColor grey = MaterialColors::grey.shade(600);
    RowInput in;
    in.records = std::move(records);
    in.names = std::move(names);
    in.units = std::move(units);
    in.suppliers = _kind.supplierParty;
    in.person = in.suppliers ? MaterialIcons::icon("business", MaterialColors::blue.shade(700), 16) : MaterialIcons::icon("person", grey, 16);
    in.partyLabel = in.suppliers ? QStringLiteral("供应商: ") : QStringLiteral("客户: ");
    in.amountLabel = _kind.amountLabel;
    in.greyBox = MaterialIcons::icon("inventory_2", grey, 16);
    in.inBox = MaterialIcons::icon("inventory_2", MaterialColors::green.shade(700), 16);
    in.outBox = MaterialIcons::icon("inventory_2", MaterialColors::red.shade(700), 16);
    in.inBadge = std::make_shared<const RecordBadge>(
        RecordBadge{QStringLiteral("采购"), MaterialColors::green.shade(800), MaterialColors::green.shade(100)});
    in.outBadge = std::make_shared<const RecordBadge>(
        RecordBadge{QStringLiteral("退货"), MaterialColors::red.shade(800), MaterialColors::red.shade(100)});
    in.money = MaterialIcons::icon("currency_yen", _kind.amountIconColour, 16);
    in.note = MaterialIcons::icon("note", grey, 16);
    return in;
}

// Turns records into rows in the order given, each with its shown lines and the texts and values
// by which it is searched and filtered. It is handed all its data, so it also serves parts of a
// load.
QList<RecordRow> GoodsListScreen::_buildRows(const RowInput &in) {
    const bool suppliers = in.suppliers;
    QList<RecordRow> rows;
    rows.reserve(in.records.size());
    SharedTexts shared; // the texts rows repeat are held once
    for (const StockRecord &r : in.records) {
        RecordRow row;
        row.id = r.id;
        row.createdAt = r.createdAt;
        row.title = shared(r.productName);
        // A missing date and an empty one are treated alike: both show "未知日期" and leave the search
        // text empty.
        const QString date = r.date.value_or(QString());
        row.dateText = date.isEmpty() ? QStringLiteral("未知日期") : shared(recordDayText(date));
        const QString customer = in.names.nameOf(r.partyId);
        // Sales and customer returns have the grey box whatever the quantity. For a purchase the
        // sign decides: -3 gives the red box and the "退货" badge, while 3 and also 0 give the green
        // box and "采购", in step with purchaseFacet.
        const QIcon &box = !suppliers ? in.greyBox : r.quantity < 0 ? in.outBox : in.inBox;
        if (suppliers)
            row.badge = r.quantity < 0 ? in.outBadge : in.inBadge;
        row.lines = {{in.person, shared(in.partyLabel + customer)},
                     {box, shared(quantityLine(r, in.units))},
                     {in.money, shared(in.amountLabel + MoneyUtils::formatMoneyValue(r.total))}};
        if (r.note && !r.note->isEmpty())
            row.lines.append({in.note, shared(noteLine(*r.note))});
        row.search.id = r.id;
        // Names, date and note are lowercased, so the text they are compared with has to be
        // lowercase too. The figures go in as plain numbers without unit or currency sign, and a
        // missing total counts as 0.
        row.search.texts = shared({r.productName.toLower(),
                            customer.toLower(),
                            date.toLower(),
                            r.note.value_or(QString()).toLower(),
                            JsonUtils::realText(r.quantity),
                            JsonUtils::realText(r.total.value_or(0))});
        // The facets go in the order product, party, type (purchases only), creator, the order in
        // which _criteriaOf returns its criteria. A facet added or moved here needs the same
        // change there. A record without a party gets an empty text, which keeps the later facets
        // in their places.
        row.search.facets = {r.productName, r.partyId ? QString::number(*r.partyId) : QString()};
        if (suppliers)
            row.search.facets.append(purchaseFacet(r.quantity));
        row.search.facets.append(QString::number(r.userId));
        row.search.facets = shared(std::move(row.search.facets));
        row.search.day = recordDay(date);
        rows.append(std::move(row));
    }
    return rows;
}

// Builds the criteria from the installed lists with the same function a load uses, so both give
// the same options for the same data.
QList<FilterCriterion> GoodsListScreen::filterCriteria() const {
    return _criteriaOf({_products, _kind.supplierParty ? _suppliers : _customers, _partyNames(), _records, _kind.supplierParty});
}

// Offers products by name and parties by id as text, matching the facets _buildRows writes. The
// type criterion exists for purchases only, and its values "purchase" and "return" are those of
// purchaseFacet.
QList<FilterCriterion> GoodsListScreen::_criteriaOf(const CriteriaInput &in) {
    FilterCriterion product{QStringLiteral("按产品筛选:"), QStringLiteral("选择产品"), QStringLiteral("全部产品"),
                            QStringLiteral("产品: "), false, {}};
    for (const Product &p : in.products)
        product.options.append({p.name, p.name, p.name});
    const bool suppliers = in.suppliers;
    FilterCriterion party = suppliers ? FilterCriterion{QStringLiteral("按供应商筛选:"), QStringLiteral("选择供应商"),
                                                        QStringLiteral("全部供应商"), QStringLiteral("供应商: "), true, {}}
                                      : FilterCriterion{QStringLiteral("按客户筛选:"), QStringLiteral("选择客户"),
                                                        QStringLiteral("全部客户"), QStringLiteral("客户: "), true, {}};
    for (const Party &c : in.parties) {
        // The first party of a name stands for it.
        const std::optional<qint64> id = in.names.firstIdNamed(c.name);
        // A party whose name is not in the table is offered under its own id.
        party.options.append({c.name, c.name, QString::number(id.value_or(c.id))});
    }
    // Takes one id per record, repeats included.
    QList<qint64> creators;
    creators.reserve(in.records.size());
    for (const StockRecord &r : in.records)
        creators.append(r.userId);
    if (!suppliers)
        return {product, party, creatorCriterion(creators)};
    // The chip names the type as the sheet does ("类型: 采购退货").
    const FilterCriterion type{QStringLiteral("按类型筛选:"), QStringLiteral("选择类型"), QStringLiteral("全部类型"),
                               QStringLiteral("类型: "), true,
                               {{QStringLiteral("采购进货"), QStringLiteral("采购进货"), QStringLiteral("purchase")},
                                {QStringLiteral("采购退货"), QStringLiteral("采购退货"), QStringLiteral("return")}}};
    return {product, party, type, creatorCriterion(creators)};
}

// Empty once a load has installed its lists, which tells the dialog to use what it was given.
// Before that it returns a read that holds the repositories rather than the screen, so it can
// outlast the screen.
GoodsListsRead GoodsListScreen::_unreadLists() const {
    if (_listsRead)
        return {};
    return [productRepo = _productRepo, customerRepo = _customerRepo, supplierRepo = _supplierRepo,
            supplierParty = _kind.supplierParty] {
        return readGoodsPickLists(productRepo, customerRepo, supplierRepo, supplierParty);
    };
}

// Opens the dialog with no record and no entries to restore. The dialog runs `save` itself, and
// the answer is true only if it closed with a result.
QCoro::Task<bool> GoodsListScreen::addRecord() {
    // The save closure gets its own copy of the request function and so does not reach into the
    // screen. `keys` is a plain pointer, so the key table it points to must outlive the save.
    const auto create = _kind.create;
    const StockRecordKeys *keys = _kind.keys;
    const RecordSave save =
        flowSave(Flow::add, [create, keys](Json result) { return create(goodsBodyFromResult(result, *keys)); });
    const std::optional<Json> result =
        co_await _dialog(this, _products, _customers, _suppliers, std::nullopt, save, std::nullopt, _unreadLists());
    co_return result.has_value();
}

// Hands the shared edit flow four functions: find the record, find its place in the list, send the
// change, and show the dialog. The lookups read `_records` when they are called, so after a reload
// they find the reloaded record.
QCoro::Task<bool> GoodsListScreen::editRecord(qint64 id) {
    const auto update = _kind.update;
    const StockRecordKeys *keys = _kind.keys;
    return editKeepingRefused<GoodsEntries>(
        id, [this](qint64 key) { return recordIn(_records, key); }, [this](qint64 key) { return listIndexIn(_records, key); },
        [update, keys](const StockRecord &opened, const Json &result, std::optional<qint64> listIndex) {
            return update(opened, goodsBodyFromResult(result, *keys), listIndex);
        },
        [this](std::optional<StockRecord> record, RecordSave save, std::optional<GoodsEntries> entries) {
            return _dialog(this, _products, _customers, _suppliers, std::move(record), std::move(save), std::move(entries),
                           _unreadLists());
        });
}

std::function<QCoro::Task<>()> GoodsListScreen::deleteRecord(qint64 id) { return deleteShown(_records, id, _kind.remove); }

// Returns no text when the id is not in the installed list. The date is shown as stored, not
// reformatted as in the rows, and "未知" stands for a missing or empty one.
std::optional<QString> GoodsListScreen::deleteConfirmation(qint64 id) const {
    const std::optional<StockRecord> r = recordIn(_records, id);
    if (!r)
        return std::nullopt;
    const QString date = r->date.value_or(QString());
    return QStringLiteral("您确定要删除以下") + _kind.texts.noun + QStringLiteral("吗？\n\n产品名称: ") + r->productName +
           QLatin1Char('\n') + _quantityLine(*r) +
           (_kind.supplierParty ? QStringLiteral("\n供应商: ") : QStringLiteral("\n客户: ")) + _partyNames().nameOf(r->partyId) +
           QStringLiteral("\n日期: ") +
           (date.isEmpty() ? QStringLiteral("未知") : date);
}

namespace {
// The detail of a goods record as stored now: titled by its product, as the list titles it.
QCoro::Task<std::optional<DetailRecord>> goodsDetailNow(GoodsListKind::ReadNow readNow, StockRecord seen,
                                                        std::optional<qint64> listIndex, const StockRecordKeys *keys) {
    // Yields nothing when the read finds no record; otherwise both title and fields come from the
    // fresh record, so a renamed product shows its new name.
    const std::optional<StockRecord> now = co_await readNow(std::move(seen), listIndex);
    if (!now)
        co_return std::nullopt;
    co_return DetailRecord{now->productName, now->toJson(*keys)};
}
} // namespace

std::optional<RecordDetailRequest> GoodsListScreen::detailRequest(qint64 id) const {
    // The fresh read looks for the record where the list shows it, as an edit's does.
    const std::optional<qint64> listIndex = listIndexIn(_records, id);
    if (!listIndex)
        return std::nullopt;
    // The reference points into `_records`, which the next load replaces, so the request and the
    // closure below each take copies of what they need.
    const StockRecord &r = _records.at(*listIndex);
    RecordDetailRequest request{_kind.texts.entityType, _kind.typeLabel, r.id, r.productName, r.toJson(*_kind.keys),
                                _kind.detailColour};
    // Set only when the kind has a fresh read; without one the request carries just the record as
    // listed. The closure keeps a copy of that record and its list position for the lookup.
    if (const GoodsListKind::ReadNow readNow = _kind.readNow)
        request.readNow = [readNow, seen = r, listIndex, keys = _kind.keys] {
            return goodsDetailNow(readNow, seen, listIndex, keys);
        };
    return request;
}
