/*
 * Runs the sales, returns and purchase reports through one screen class, with a static variant
 * object settling what differs. `_read` loads records, parties and products and hands back a
 * closure that installs them; `_filterLoaded` or `_showAll` then derives the shown rows and their
 * totals and passes the rows to the card model, from which the delegate paints. The summary and
 * the table view reuse those same rows and totals, so the two must be changed together.
 */
#include "screens/reports/record_report_screen.h"

#include "app/navigator.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "screens/reports/report_table_screen.h"
#include "styling/material_icons.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "widgets/lists/report_card_painter.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Builds the page texts around two words, the noun and the party. With "采购" and `suppliers` true
// the title becomes "采购统计" and the filter entry "按供应商筛选". The values are given by position, so
// their order has to follow that of `ReportLook`.
ReportLook recordLook(const QString &objectName, const QString &noun, const QString &sortPreference, const MaterialSwatch &accent,
                const MaterialSwatch &band, bool suppliers, MaterialIcons::Glyph icon) {
    const QString party = suppliers ? QStringLiteral("供应商") : QStringLiteral("客户");
    return ReportLook{objectName,
                      noun + QStringLiteral("统计"),
                      noun + QStringLiteral("记录"),
                      sortPreference,
                      accent,
                      band,
                      QStringLiteral("暂无") + noun + QStringLiteral("记录"),
                      QStringLiteral("添加") + noun + QStringLiteral("记录后会显示在这里"),
                      party,
                      QStringLiteral("按") + party + QStringLiteral("筛选"),
                      QStringLiteral("选择") + party,
                      QStringLiteral("所有") + party,
                      std::move(icon),
                      "more_vert"};
}

} // namespace

// --- variants ---------------------------------------------------------------------------------

const RecordReportVariant &RecordReportVariant::sales() {
    // A function-local static is built on first use and lives until the program ends. The screen
    // and the card model keep only a reference to it, so a variant must not be a temporary.
    static const RecordReportVariant v{Kind::sales,
                                       recordLook(QStringLiteral("salesReportScreen"), QStringLiteral("销售"),
                                            QStringLiteral("sales_sort_descending"), MaterialColors::blue,
                                            MaterialColors::blue, false, "receipt_long"),
                                       QStringLiteral("未知客户"), QStringLiteral("总售价: ¥"), &Sale::keys()};
    return v;
}

const RecordReportVariant &RecordReportVariant::returns() {
    static const RecordReportVariant v{Kind::returns,
                                       recordLook(QStringLiteral("returnsReportScreen"), QStringLiteral("退货"),
                                            QStringLiteral("returns_sort_descending"), MaterialColors::red,
                                            MaterialColors::red, false, "restore"),
                                       QStringLiteral("未知客户"), QStringLiteral("总退款: ¥"), &Return::keys()};
    return v;
}

const RecordReportVariant &RecordReportVariant::purchases() {
    // The amount label stays empty because `_fillSummary` writes its own label for purchases and
    // reads this one only for sales and returns.
    static const RecordReportVariant v{Kind::purchases,
                                       recordLook(QStringLiteral("purchaseReportScreen"), QStringLiteral("采购"),
                                            QStringLiteral("purchases_sort_descending"), MaterialColors::green,
                                            MaterialColors::blue, true, "shopping_cart"),
                                       QStringLiteral("未知供应商"), QString(), &Purchase::keys()};
    return v;
}

// --- cards ------------------------------------------------------------------------------------

RecordReportCardModel::RecordReportCardModel(const RecordReportVariant &variant, QObject *parent)
    : QAbstractListModel(parent), _variant(variant), _lookups(std::make_shared<RecordReport::Lookups>()) {}

// Rows and lookups are swapped inside one reset, so a view never draws new rows with the names and
// units of the previous load.
void RecordReportCardModel::setRecords(QList<StockRecord> records, std::shared_ptr<const RecordReport::Lookups> lookups) {
    beginResetModel();
    _records = std::move(records);
    _lookups = std::move(lookups);
    endResetModel();
}

// The list is flat: a valid parent is itself a row, and rows have no children.
int RecordReportCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_records.size()); }

QVariant RecordReportCardModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _records.size())
        return {};
    const StockRecord &r = _records.at(index.row());
    const bool purchases = _variant.isPurchases();
    // Goes by the quantity alone, and is used only for purchases, for the tag and the quantity;
    // the amount's colour is decided separately from the total.
    const MaterialSwatch kindTone = RecordReport::isSupplierReturn(r.quantity) ? MaterialColors::red : MaterialColors::green;
    switch (role) {
    case Qt::DisplayRole:
    case ProductRole: return r.productName;
    // A missing date and one that `recordDay` cannot read both end as "未知日期", so the text is made
    // only from a date that has passed the check.
    case DateRole: return r.date && recordDay(*r.date) ? recordDayText(*r.date) : QStringLiteral("未知日期");
    case AmountRole:
        // Purchases mix buying and returning in one list, so their amounts carry a sign for the
        // direction of the money; sales and returns show the plain sum.
        return purchases ? RecordReport::cashAmount(r.total).text : MoneyUtils::formatMoneyWithSymbol(r.total);
    case AmountColourRole:
        if (!purchases)
            return _variant.look.accent.shade(700);
        // Green marks a purchase total that `cashAmount` reports as paid out, red the rest.
        return RecordReport::cashAmount(r.total).paidOut ? MaterialColors::green.shade(700) : MaterialColors::red.shade(700);
    case KindRole: return purchases ? RecordReport::purchaseKind(r.quantity) : QString();
    case KindColourRole: return purchases ? kindTone.shade(700) : _variant.look.accent.shade(700);
    case QuantityRole: return purchases ? RecordReport::signedQuantity(r.quantity) : formatQuantity(r.quantity);
    case UnitRole: return _lookups->unitOf(r.productName);
    case PartyRole:
        // The lookup may find no name for the id, and the variant's text then stands in, such as
        // "供应商: 未知供应商".
        return _variant.look.partyLabel + QStringLiteral(": ") + _lookups->partyName(r.partyId).value_or(_variant.unknownParty);
    case NoteRole: return r.note.value_or(QString());
    }
    return {};
}

// Lays the card out downwards from `inner.top()`: date and amount at 0, tag and product at 28,
// quantity and party at 54, the note at 80. `sizeHint` takes the row height from
// `ReportCardPainter::height`, so moving a line here means checking that height as well.
void RecordReportCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const ReportCardPainter card(painter, option.rect, option.font);
    const QRect &inner = card.inner();
    const QColor kindColour = index.data(RecordReportCardModel::KindColourRole).value<QColor>();
    int y = inner.top();

    // Date and amount.
    painter->setFont(card.base());
    painter->setPen(QColor(0x75, 0x75, 0x75));
    painter->drawText(QRect(inner.left(), y, inner.width() / 2, 22), Qt::AlignVCenter,
                      index.data(RecordReportCardModel::DateRole).toString());
    painter->setFont(card.bold());
    painter->setPen(index.data(RecordReportCardModel::AmountColourRole).value<QColor>());
    painter->drawText(QRect(inner.left(), y, inner.width(), 22), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(RecordReportCardModel::AmountRole).toString());
    y += 28;

    // The kind tag of a purchase, then the product.
    int x = inner.left();
    const QString kind = index.data(RecordReportCardModel::KindRole).toString();
    if (!kind.isEmpty()) {
        painter->setFont(card.small());
        // The 14 added pixels leave 7 on either side of the centred text, and the radius of 10 is
        // half the height of 20, which rounds the ends fully. A text 26 wide gives a tag 40 wide
        // and starts the product 48 to the right.
        const QRectF tag(x, y + 1, QFontMetrics(card.small()).horizontalAdvance(kind) + 14, 20);
        QPainterPath tagPath;
        tagPath.addRoundedRect(tag, 10, 10);
        QColor fill = kindColour;
        // An alpha of 28 out of 255 is about 11 percent, a pale wash of the same colour that
        // leaves the text on it readable.
        fill.setAlpha(28);
        painter->fillPath(tagPath, fill);
        painter->setPen(kindColour);
        painter->drawPath(tagPath);
        painter->drawText(tag, Qt::AlignCenter, kind);
        x += int(tag.width()) + 8;
    }
    painter->setFont(card.bold());
    painter->setPen(QColor(0x21, 0x21, 0x21));
    // A wide tag on a narrow card could push `x` past the right edge; the floor of 0 keeps the
    // width from going negative.
    const int productWidth = qMax(0, inner.right() - x);
    painter->drawText(QRect(x, y, productWidth, 22), Qt::AlignVCenter,
                      QFontMetrics(card.bold()).elidedText(index.data(RecordReportCardModel::ProductRole).toString(),
                                                           Qt::ElideRight, productWidth));
    y += 26;

    card.quantityAndParty(y, index.data(RecordReportCardModel::QuantityRole).toString(), kindColour,
                          QLatin1Char(' ') + index.data(RecordReportCardModel::UnitRole).toString(),
                          index.data(RecordReportCardModel::PartyRole).toString());
    card.note(y + 26, index.data(RecordReportCardModel::NoteRole).toString(), QColor(0x75, 0x75, 0x75));
}

QSize RecordReportCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // Only the presence of a note changes the height, so the test has to agree with what `paint`
    // passes to `card.note`.
    return {option.rect.width(), ReportCardPainter::height(!index.data(RecordReportCardModel::NoteRole).toString().isEmpty())};
}

// --- screen -----------------------------------------------------------------------------------

struct RecordReportScreen::Repositories {
    // Any one variant uses three of these six: the repository of its records, the one of its
    // parties, and the products.
    SaleRepository sales;
    ReturnRepository returns;
    PurchaseRepository purchases;
    CustomerRepository customers;
    SupplierRepository suppliers;
    ProductRepository products;
};

// `_start` is called here and not in the base constructor because it draws and loads through
// virtual methods. While the base is being constructed, calls to them would not reach the
// overrides of this class. `_cards` has to exist first, since the first load ends by filling it.
RecordReportScreen::RecordReportScreen(const RecordReportVariant &variant, ListScreenOpener opener, Clock clock,
                                       QWidget *parent)
    : ReportScreen(variant.look, std::move(opener), std::move(clock), parent), _variant(variant),
      _repos(std::make_shared<Repositories>()), _lookups(std::make_shared<RecordReport::Lookups>()) {
    _cards = new RecordReportCardModel(_variant, this);
    _start(_cards, new RecordReportCardDelegate(this));
}

RecordReportScreen::~RecordReportScreen() = default;

namespace {

// Reads all pages of one kind of record and converts each to the common `StockRecord`, so that
// sorting, filters and totals need not know the kind. `readPage` is taken by value to live in the
// coroutine frame as long as pages are still being asked for. The record type must offer
// `toRecord()`.
template <typename Reader>
QCoro::Task<QList<StockRecord>> readStockRecords(Reader readPage) {
    const auto all = co_await readAllPages(readPage, fullReadPageSize());
    QList<StockRecord> out;
    out.reserve(all.items.size());
    for (const auto &record : all.items)
        out.append(record.toRecord());
    co_return out;
}

} // namespace

// Assigns no member itself. The assignments sit in the returned closure, which `_load` runs only
// if the screen still exists and no later load has begun, so a dropped load leaves the old lists
// untouched.
QCoro::Task<std::function<void()>> RecordReportScreen::_read(bool descending) {
    // Copied before the wait, because the screen may be gone when the reads return and the sort
    // below still needs the noun.
    const QString noun = _variant.look.title;
    const RecordReportVariant::Kind kind = _variant.kind;
    // The reads keep their repositories alive themselves: the screen may close meanwhile.
    const std::shared_ptr<Repositories> repos = _repos;
    // Making a page reader sends no request. Only the record reader picked below is ever called,
    // so the other two kinds are not read.
    auto salesPage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnsPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto purchasesPage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto productsPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    // The three reads run together.
    QCoro::Task<QList<StockRecord>> recordsRead = kind == RecordReportVariant::Kind::sales     ? readStockRecords(salesPage)
                                                  : kind == RecordReportVariant::Kind::returns ? readStockRecords(returnsPage)
                                                                                               : readStockRecords(purchasesPage);
    // Purchases refer to suppliers, sales and returns to customers; ids from the wrong list would
    // put wrong names on the cards.
    QCoro::Task<QList<Party>> partiesRead =
        kind == RecordReportVariant::Kind::purchases ? repos->suppliers.getAllSuppliers() : repos->customers.getAllCustomers();
    auto [records, parties, products] =
        co_await whenAll(std::move(recordsRead), std::move(partiesRead), readAllPages(productsPage, fullReadPageSize()));
    // The order is fixed here, on the whole list, and nowhere later in this class. Changing it
    // therefore takes a new read, which is what `toggleSortOrder` starts.
    RecordReport::sortByDate(records, descending, noun);
    co_return [this, records = std::move(records), parties = std::move(parties), products = std::move(products.items)] {
        _allRecords = records;
        _parties = parties;
        _products = products;
        // Built last, from the members just assigned. It is a new object and not a change to the
        // old one, which the card model still shares until the next `setRecords`.
        _lookups = std::make_shared<const RecordReport::Lookups>(_products, _parties);
    };
}

// Starts from `_allRecords` each time and not from the rows shown, so loosening a filter brings
// its rows back. The records are in load order already, and the totals are taken from the same
// list that is then shown.
void RecordReportScreen::_filterLoaded() {
    QList<StockRecord> filtered = RecordReport::apply(_allRecords, _filters);
    calculateTotals(filtered);
    _filteredRecords = std::move(filtered);
    _cards->setRecords(_filteredRecords, _lookups);
}

// Skips the filters entirely, so the caller must have emptied `_filters` first, as `resetFilters`
// does; otherwise the chips would name filters that the rows ignore.
void RecordReportScreen::_showAll() {
    _filteredRecords = _allRecords;
    calculateTotals(_filteredRecords);
    _cards->setRecords(_filteredRecords, _lookups);
}

void RecordReportScreen::calculateTotals(const QList<StockRecord> &records) {
    const RecordReport::Totals totals = RecordReport::totals(records);
    _totalQuantity = totals.quantity;
    _totalAmount = totals.amount;
}

// `_refresh` calls this only while a filter is set and rows are left. The average price needs a
// chosen product, because a quantity summed over several products has no single unit to divide by.
void RecordReportScreen::_fillSummary(const ReportSummaryCard &card) {
    const QString unit = _unitOfSelected();
    card.count->setText(QStringLiteral("总记录数: ") + QString::number(_filteredRecords.size()));
    bool average = false;
    if (_variant.isPurchases()) {
        card.quantity->setText(QStringLiteral("净数量: ") + RecordReport::netQuantity(_totalQuantity) + QLatin1Char(' ') + unit);
        card.amount->setText(QStringLiteral("总采购额: ") + RecordReport::cashAmount(_totalAmount).text);
        // Returns can outweigh purchases, so a negative net quantity still gives an average and
        // only 0, which cannot be divided by, hides it. An amount of 100 over 5 gives 20, and -40
        // over -2 gives 20 as well; `std::abs` covers the case of opposite signs.
        average = _filters.product && _totalQuantity != 0;
    } else {
        card.quantity->setText(QStringLiteral("总数量: ") + formatQuantity(_totalQuantity) + QLatin1Char(' ') + unit);
        card.amount->setText(_variant.amountLabel + MoneyUtils::formatMoneyValue(_totalAmount));
        // Unlike purchases, this total must be above 0 for an average to be shown.
        average = _filters.product && _totalQuantity > 0;
    }
    card.average->setVisible(average);
    card.average->setText(average ? QStringLiteral("平均单价: ¥") +
                                        MoneyUtils::formatMoneyValue(std::abs(_totalAmount / _totalQuantity)) +
                                        QLatin1Char('/') + unit
                                  : QString());
}

// Hands the table a snapshot: the filtered rows with their totals and filters, but the full lists
// of parties and products. Later loads or filter changes on this screen do not reach a table
// already open.
void RecordReportScreen::navigateToTableView() {
    QList<Json> records;
    records.reserve(_filteredRecords.size());
    // The variant's keys decide the field names of the JSON, so the table receives each record
    // under the names of its own kind.
    for (const StockRecord &r : _filteredRecords)
        records.append(r.toJson(*_variant.keys));
    QList<Json> parties;
    for (const Party &p : _parties)
        parties.append(p.toJson());
    QList<Json> products;
    for (const Product &p : _products)
        products.append(p.toJson());
    QWidget *page = nullptr;
    if (_variant.isPurchases()) {
        page = new PurchaseTableScreen(SupplierReportTableValues{records, parties, products, _totalQuantity, _totalAmount,
                                                                 _filters.product, _filters.partyId, _filters.startDate,
                                                                 _filters.endDate, _parties},
                                       _clock);
    } else {
        CustomerReportTableValues values{records, parties, products, _totalQuantity, _totalAmount, _filters.product,
                                         _filters.partyId, _filters.startDate, _filters.endDate, _parties};
        if (_variant.kind == RecordReportVariant::Kind::sales)
            page = new SalesTableScreen(std::move(values), _clock);
        else
            page = new ReturnsTableScreen(std::move(values), _clock);
    }
    // The page was made without a parent. Without a navigator to push it to, nothing would own it,
    // so it is deleted here.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(page);
    else
        delete page;
}

// --- the three reports ------------------------------------------------------------------------

SalesReportScreen::SalesReportScreen(QWidget *parent) : SalesReportScreen(ListScreenOpener::standard(), systemClock(), parent) {}
// The three report classes differ only in the variant they pass on. The short constructors fill in
// the standard pickers and the system clock; this form takes others, for instance a fixed clock.
SalesReportScreen::SalesReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent)
    : RecordReportScreen(RecordReportVariant::sales(), std::move(opener), std::move(clock), parent) {}

ReturnsReportScreen::ReturnsReportScreen(QWidget *parent)
    : ReturnsReportScreen(ListScreenOpener::standard(), systemClock(), parent) {}
ReturnsReportScreen::ReturnsReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent)
    : RecordReportScreen(RecordReportVariant::returns(), std::move(opener), std::move(clock), parent) {}

PurchaseReportScreen::PurchaseReportScreen(QWidget *parent)
    : PurchaseReportScreen(ListScreenOpener::standard(), systemClock(), parent) {}
// This variant makes the base read suppliers in place of customers, show signed amounts and
// quantities, and open `PurchaseTableScreen`.
PurchaseReportScreen::PurchaseReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent)
    : RecordReportScreen(RecordReportVariant::purchases(), std::move(opener), std::move(clock), parent) {}
