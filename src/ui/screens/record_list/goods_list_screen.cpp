/*
 * Shows stock records as a searchable list, where each record has a product, a signed quantity and
 * a party that is a supplier or a customer depending on the kind. Loading happens in two steps:
 * fetchLists reads everything without touching the screen, and the function it returns then stores
 * the lists in the members. Rows, filters, dialogs and messages all read those members, so they
 * show the state of the last load. Adding and editing turn the dialog's JSON into a body and pass
 * it to the kind's own functions.
 */
#include "screens/record_list/goods_list_screen.h"

#include "app/page_guard.h"
#include "repositories/customer_repository.h"
#include "repositories/product_repository.h"
#include "repositories/supplier_repository.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/record_day.h"
#include "utils/when_all.h"
#include "widgets/painted_icons.h"

#include <cmath>

namespace {

// Goes both into each page request and into readAllPages, so the two agree on how long a full page
// is.
constexpr int kPageSize = 1000;
const QString kUnknownCustomer = QStringLiteral("未知客户");
const QString kUnknownSupplier = QStringLiteral("未知供应商");

// The type of a purchase by its quantity's sign, as the sheet's type criterion compares it.
QString purchaseType(double quantity) { return quantity < 0 ? QStringLiteral("return") : QStringLiteral("purchase"); }

// A task rather than a plain list, so that both branches in fetchLists have one type and whenAll
// still gets four tasks.
QCoro::Task<QList<Customer>> noCustomers() { co_return QList<Customer>(); }

// Keeps a note of several lines on one line of the row: "a\nb" becomes "备注: a b".
QString noteLine(const QString &note) {
    QString line = note;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("备注: ") + line;
}

} // namespace

// A missing product name becomes an empty text and a missing quantity 0, while the other fields
// keep whatever the optional readers return. The names of the party, date and total fields come
// from `keys`, since they differ between kinds; the remaining names are fixed.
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

// The base class is initialised before the members, so it has read the texts and the look by the
// time `kind` is moved into _kind. Until the first load the name tables hold only their fallback
// name.
GoodsListScreen::GoodsListScreen(GoodsListKind kind, GoodsDialogOpener dialog, ListScreenOpener opener, Clock clock,
                                 QWidget *parent)
    : RecordListScreen(kind.texts, kind.look, std::move(opener), std::move(clock), parent), _kind(std::move(kind)),
      _dialog(std::move(dialog)), _productRepo(std::make_shared<ProductRepository>()),
      _customerRepo(std::make_shared<CustomerRepository>()), _supplierRepo(std::make_shared<SupplierRepository>()),
      _customerNames(kUnknownCustomer), _supplierNames(kUnknownSupplier) {}

// Starts the reads, waits for them together and hands back a function that puts the results on the
// screen. No member is written before that function runs.
QCoro::Task<std::function<void()>> GoodsListScreen::fetchLists() {
    // Everything the requests use is copied first: the screen may be gone when they answer.
    const std::shared_ptr<ProductRepository> productRepo = _productRepo;
    const std::shared_ptr<CustomerRepository> customerRepo = _customerRepo;
    const std::shared_ptr<SupplierRepository> supplierRepo = _supplierRepo;
    const auto listRecords = _kind.list;
    // The page readers hold their own copies of the repository and of the list function, so later
    // pages can still be asked for after the screen is gone.
    auto productPage = [productRepo](int page) { return productRepo->getProducts(page, kPageSize); };
    auto recordPage = [listRecords](int page) { return listRecords(page, kPageSize); };
    auto products = readAllPages(productPage, kPageSize);
    // Purchases name suppliers only: no customer is asked for.
    auto customers = _kind.supplierParty ? noCustomers() : customerRepo->getAllCustomers();
    auto suppliers = supplierRepo->getAllSuppliers();
    auto records = readAllPages(recordPage, kPageSize);
    auto [productList, customerList, supplierList, recordList] =
        co_await whenAll(std::move(products), std::move(customers), std::move(suppliers), std::move(records));
    // The function writes through `this`, so it may run only while the screen exists. It owns the
    // lists it captured, and because it is not mutable the assignments below copy them, which is
    // cheap for implicitly shared lists.
    co_return [this, productList = std::move(productList.items), customerList = std::move(customerList),
               supplierList = std::move(supplierList), recordList = std::move(recordList.items)]() {
        _products = productList;
        _customers = customerList;
        _suppliers = supplierList;
        _records = recordList;
        // The name tables are built from the lists just stored, so they have to follow the
        // assignments above.
        _customerNames = PartyNames::of(_customers, kUnknownCustomer);
        _supplierNames = PartyNames::of(_suppliers, kUnknownSupplier);
        // Cleared so that units of products no longer listed do not linger. When two products
        // share a name, the first one's unit counts.
        _units.clear();
        for (const Product &product : _products)
            if (!_units.contains(product.name))
                _units.insert(product.name, product.unit.displayText());
    };
}

// A record can name a product that is not in the loaded list; its quantity is then shown in
// kilograms.
QString GoodsListScreen::_unitOf(const QString &productName) const {
    return _units.value(productName, ProductUnit(ProductUnit::kilogram).displayText());
}

// The sign is written apart from the magnitude, so -2.5 is shown as "-" followed by the formatted
// 2.5. Zero gets no sign.
QString GoodsListScreen::_quantityLine(const StockRecord &r) const {
    const QString sign = r.quantity < 0 ? QStringLiteral("-") : QString();
    return QStringLiteral("数量: ") + sign + formatQuantity(std::abs(r.quantity)) + QLatin1Char(' ') + _unitOf(r.productName);
}

// Builds for each record both what is drawn and what is searched. Icons and badges are made once
// before the loop and shared by the rows.
QList<RecordRow> GoodsListScreen::buildRows() const {
    const QColor grey = MaterialColors::grey.shade(600);
    const bool suppliers = _kind.supplierParty;
    const QIcon person = suppliers ? PaintedIcons::business(MaterialColors::blue.shade(700), 16) : PaintedIcons::person(grey, 16);
    const QString partyLabel = suppliers ? QStringLiteral("供应商: ") : QStringLiteral("客户: ");
    const QIcon greyBox = PaintedIcons::inventory(grey, 16);
    const QIcon inBox = PaintedIcons::inventory(MaterialColors::green.shade(700), 16);
    const QIcon outBox = PaintedIcons::inventory(MaterialColors::red.shade(700), 16);
    const RecordBadge inBadge{QStringLiteral("采购"), MaterialColors::green.shade(800), MaterialColors::green.shade(100)};
    const RecordBadge outBadge{QStringLiteral("退货"), MaterialColors::red.shade(800), MaterialColors::red.shade(100)};
    const PartyNames &names = _partyNames();
    const QIcon money = PaintedIcons::money(_kind.amountIconColour, 16);
    const QIcon note = PaintedIcons::note(grey, 16);
    QList<RecordRow> rows;
    rows.reserve(_records.size());
    for (const StockRecord &r : _records) {
        RecordRow row;
        row.id = r.id;
        row.createdAt = r.createdAt;
        row.title = r.productName;
        const QString date = r.date.value_or(QString());
        row.dateText = date.isEmpty() ? QStringLiteral("未知日期") : date;
        const QString customer = names.nameOf(r.partyId);
        // Customer records have a grey box. For suppliers a quantity of -5 gives the red box and
        // the return badge, while 0 and above count as a purchase.
        const QIcon &box = !suppliers ? greyBox : r.quantity < 0 ? outBox : inBox;
        if (suppliers)
            row.badge = r.quantity < 0 ? outBadge : inBadge;
        row.lines = {{person, partyLabel + customer},
                     {box, _quantityLine(r)},
                     {money, _kind.amountLabel + MoneyUtils::formatMoneyValue(r.total)}};
        if (r.note && !r.note->isEmpty())
            row.lines.append({note, noteLine(*r.note)});
        // The search texts are in lower case, so what is compared with them must be too. They hold
        // the raw values: a record without a date is not found by "未知日期", and a missing total is
        // searched as 0.
        row.search.id = r.id;
        row.search.texts = {r.productName.toLower(),
                            customer.toLower(),
                            date.toLower(),
                            r.note.value_or(QString()).toLower(),
                            JsonUtils::realText(r.quantity),
                            JsonUtils::realText(r.total.value_or(0))};
        // The facets stand in the same order as the criteria of filterCriteria: product, party,
        // type for suppliers only, then creator. Adding or moving one here needs the same change
        // there.
        row.search.facets = {r.productName, r.partyId ? QString::number(*r.partyId) : QString()};
        if (suppliers)
            row.search.facets.append(purchaseType(r.quantity));
        row.search.facets.append(QString::number(r.userId));
        row.search.day = recordDay(date);
        rows.append(std::move(row));
    }
    return rows;
}

// The last text of each option is the value that corresponds to a row's facet: the name for a
// product, the id for a party, "purchase" or "return" for the type.
QList<FilterCriterion> GoodsListScreen::filterCriteria() const {
    FilterCriterion product{QStringLiteral("按产品筛选:"), QStringLiteral("选择产品"), QStringLiteral("全部产品"),
                            QStringLiteral("产品: "), false, {}};
    for (const Product &p : _products)
        product.options.append({p.name, p.name, p.name});
    const bool suppliers = _kind.supplierParty;
    FilterCriterion party = suppliers ? FilterCriterion{QStringLiteral("按供应商筛选:"), QStringLiteral("选择供应商"),
                                                        QStringLiteral("全部供应商"), QStringLiteral("供应商: "), true, {}}
                                      : FilterCriterion{QStringLiteral("按客户筛选:"), QStringLiteral("选择客户"),
                                                        QStringLiteral("全部客户"), QStringLiteral("客户: "), true, {}};
    for (const Party &c : suppliers ? _suppliers : _customers) {
        // The first party of a name stands for it.
        const std::optional<qint64> id = _partyNames().firstIdNamed(c.name);
        // If the parties named A have the ids 3 and 8, both options carry "3". The party's own id
        // is used only when the name table knows no id for the name.
        party.options.append({c.name, c.name, QString::number(id.value_or(c.id))});
    }
    // One entry per record, so a user who made several records appears several times.
    QList<qint64> creators;
    creators.reserve(_records.size());
    for (const StockRecord &r : _records)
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

// Returns a copy, so a caller that waits for a dialog keeps its record even if a reload replaces
// _records meanwhile.
std::optional<StockRecord> GoodsListScreen::_record(qint64 id) const {
    for (const StockRecord &r : _records)
        if (r.id == id)
            return r;
    return std::nullopt;
}

// Gives false when the dialog was cancelled or the screen went away, and true once the record has
// been created. What is needed after the dialog is copied before the first wait.
QCoro::Task<bool> GoodsListScreen::addRecord() {
    const PageGuard self(this);
    const auto create = _kind.create;
    const StockRecordKeys *keys = _kind.keys;
    const std::optional<Json> result = co_await _dialog(this, _products, _customers, _suppliers, std::nullopt);
    if (!self || !result)
        co_return false;
    // The body is built before this wait begins and `create` is a local copy, so nothing from here
    // on needs the screen.
    co_await create(goodsBodyFromResult(*result, *keys));
    co_return true;
}

// An id that is not in the loaded records gives false without opening the dialog. Otherwise it
// runs like addRecord, with the dialog given the record to start from.
QCoro::Task<bool> GoodsListScreen::editRecord(qint64 id) {
    const PageGuard self(this);
    const std::optional<StockRecord> record = _record(id);
    if (!record)
        co_return false;
    const auto update = _kind.update;
    const StockRecordKeys *keys = _kind.keys;
    const std::optional<Json> result = co_await _dialog(this, _products, _customers, _suppliers, record);
    if (!self || !result)
        co_return false;
    co_await update(id, goodsBodyFromResult(*result, *keys));
    co_return true;
}

// The function is copied into the coroutine, so it outlives the screen during the wait. A failure
// is not caught here and reaches the caller.
QCoro::Task<> GoodsListScreen::deleteRecord(qint64 id) {
    const auto remove = _kind.remove;
    co_await remove(id);
}

// Describes the record by its loaded values, or gives nothing when the id is not among them.
std::optional<QString> GoodsListScreen::deleteConfirmation(qint64 id) const {
    const std::optional<StockRecord> r = _record(id);
    if (!r)
        return std::nullopt;
    const QString date = r->date.value_or(QString());
    return QStringLiteral("您确定要删除以下") + _kind.texts.noun + QStringLiteral("吗？\n\n产品名称: ") + r->productName +
           QLatin1Char('\n') + _quantityLine(*r) +
           (_kind.supplierParty ? QStringLiteral("\n供应商: ") : QStringLiteral("\n客户: ")) + _partyNames().nameOf(r->partyId) +
           QStringLiteral("\n日期: ") +
           (date.isEmpty() ? QStringLiteral("未知") : date);
}

// The record is written with the kind's own field names, the same ones goodsBodyFromResult reads.
std::optional<RecordDetailRequest> GoodsListScreen::detailRequest(qint64 id) const {
    const std::optional<StockRecord> r = _record(id);
    if (!r)
        return std::nullopt;
    return RecordDetailRequest{_kind.texts.entityType, _kind.typeLabel, r->id, r->productName, r->toJson(*_kind.keys),
                               _kind.detailColour};
}
