/*
 * Merges sales and returns into one dated list, filters and totals it, and shows it as cards with
 * a summary. _read fetches everything and returns a function that stores the results in the
 * screen; _filterLoaded or _showAll then derives the visible records, their totals and the cards
 * from _combinedRecords, which they leave unchanged. The summary and the table page use that same
 * derived state, so they agree with the cards. Records stay JSON throughout, and the card model
 * turns them into text role by role.
 */
#include "screens/reports/total_sales_report_screen.h"

#include "app/navigator.h"
#include "books/statements/statement_rows.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/products/product_repository.h"
#include "screens/reports/report_table_screen.h"
#include "styling/material_colors.h"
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

// A missing key and a null both give an empty string. A value that is no string, such as a number,
// is shown in its text form instead of being dropped.
QString recordText(const Json &record, const char *key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? JsonUtils::toQString(it->get<std::string>()) : JsonUtils::textForm(*it);
}

} // namespace

// --- cards ------------------------------------------------------------------------------------

TotalSalesCardModel::TotalSalesCardModel(QObject *parent) : QAbstractListModel(parent) {}

// Records and both lookups change within one reset, because a card combines all three: the record
// names its customer by id and its product by name.
void TotalSalesCardModel::setRecords(QList<Json> records, const QList<Customer> &customers,
                                     const QList<Product> &products) {
    beginResetModel();
    _records = std::move(records);
    _customerNames.clear();
    // The first customer with an id wins; later ones with the same id are ignored.
    for (const Customer &c : customers)
        if (!_customerNames.contains(c.id))
            _customerNames.insert(c.id, c.name);
    _units.clear();
    // Keyed by name, since that is what data() takes from the record to find the unit. Of two
    // products with one name, the first gives the unit.
    for (const Product &p : products)
        if (!_units.contains(p.name))
            _units.insert(p.name, p.unit.displayText());
    endResetModel();
}

int TotalSalesCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_records.size()); }

// Signs follow the goods: a sale of 5 gets a minus, a return of 3 does not, and a return stored as
// -3 does.
QString TotalSalesCardModel::signedQuantity(const Json &record) {
    const double q = StatementRows::numberValue(record.value("quantity", Json()));
    const bool minus = TotalSalesReport::isSale(record) || q < 0;
    return formatSignedQuantity(q, minus);
}

QVariant TotalSalesCardModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _records.size())
        return {};
    const Json &r = _records.at(index.row());
    const bool sale = TotalSalesReport::isSale(r);
    switch (role) {
    case Qt::DisplayRole:
    case ProductRole: return recordText(r, "productName");
    case DateRole: {
        const std::optional<QString> date = TotalSalesReport::dateText(r);
        // A date that is missing and one that recordDay cannot read both end up as the
        // unknown-date text.
        return date && recordDay(*date) ? recordDayText(*date) : QStringLiteral("未知日期");
    }
    case KindRole: return sale ? QStringLiteral("销售") : QStringLiteral("退货");
    case SaleRole: return sale;
    case AmountRole: {
        // The prefix comes from the kind of record, not from the number: a sale brings money in
        // and gets a plus, a return a minus. That is the reverse of the quantity's sign. A missing
        // or null total shows as a default amount.
        const Json &total = r.value("totalPrice", Json());
        const MoneyUtils::Amount amount = total.is_null() ? MoneyUtils::Amount() : StatementRows::numberValue(total);
        return MoneyUtils::formatWithPrefix(sale ? QStringLiteral("+¥") : QStringLiteral("-¥"), amount);
    }
    case QuantityRole: {
        // A record whose product name is not among the loaded products falls back to kilograms as
        // its unit.
        const auto unit = _units.constFind(recordText(r, "productName"));
        return signedQuantity(r) + QLatin1Char(' ') + (unit == _units.constEnd() ? QStringLiteral("公斤") : *unit);
    }
    case CustomerRole: {
        // An id that is missing or no integer takes the same way out as one that belongs to no
        // loaded customer: the unknown-customer text.
        const std::optional<qint64> id = JsonUtils::integerValue<qint64>(r.value("customerId", Json()));
        const auto name = id ? _customerNames.constFind(*id) : _customerNames.constEnd();
        return name == _customerNames.constEnd() ? QStringLiteral("未知客户") : *name;
    }
    case NoteRole: return recordText(r, "note");
    }
    return {};
}

// Works downwards from the top of the inner area: the first line takes 28 pixels and the product
// 26, so quantity and customer start at 54 and the note at 80. Changing a step here also calls for
// a look at the height that sizeHint asks for.
void TotalSalesCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const ReportCardPainter card(painter, option.rect, option.font);
    const QRect &inner = card.inner();
    const bool sale = index.data(TotalSalesCardModel::SaleRole).toBool();
    const MaterialSwatch tone = sale ? MaterialColors::green : MaterialColors::red;
    int y = inner.top();

    // Date, kind badge and amount.
    painter->setFont(card.base());
    painter->setPen(QColor(0x75, 0x75, 0x75));
    const QString date = index.data(TotalSalesCardModel::DateRole).toString();
    // Measured because the badge follows directly after the date, and so moves with the length of
    // its text.
    const int dateWidth = QFontMetrics(card.base()).horizontalAdvance(date);
    painter->drawText(QRect(inner.left(), y, dateWidth + 2, 22), Qt::AlignVCenter, date);
    const QString kind = index.data(TotalSalesCardModel::KindRole).toString();
    painter->setFont(card.small());
    // The badge is 14 wider than its text, 7 on each side, and 20 high, so the corner radius of 10
    // makes its ends half circles.
    const QRectF badge(inner.left() + dateWidth + 10, y + 1, QFontMetrics(card.small()).horizontalAdvance(kind) + 14, 20);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 10, 10);
    painter->fillPath(badgePath, tone.shade(50));
    painter->setPen(tone.shade(500));
    painter->drawPath(badgePath);
    painter->setPen(tone.shade(700));
    painter->drawText(badge, Qt::AlignCenter, kind);
    painter->setFont(card.bold());
    painter->setPen(tone.shade(700));
    // Uses the whole width and aligns right, sharing the line with the date and the badge instead
    // of reserving a column.
    painter->drawText(QRect(inner.left(), y, inner.width(), 22), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(TotalSalesCardModel::AmountRole).toString());
    y += 28;

    // Product.
    painter->setPen(QColor(0x21, 0x21, 0x21));
    // The painter still has the bold font set for the amount. The eliding measures with that same
    // font, so another font set in between would let the text be cut at the wrong place.
    painter->drawText(QRect(inner.left(), y, inner.width(), 22), Qt::AlignVCenter,
                      QFontMetrics(card.bold()).elidedText(index.data(TotalSalesCardModel::ProductRole).toString(),
                                                           Qt::ElideRight, inner.width()));
    y += 26;

    card.quantityAndParty(y, index.data(TotalSalesCardModel::QuantityRole).toString(), tone.shade(800), QString(),
                          QStringLiteral("客户: ") + index.data(TotalSalesCardModel::CustomerRole).toString());
    card.note(y + 26, index.data(TotalSalesCardModel::NoteRole).toString(), MaterialColors::purple.shade(500));
}

// Only the note changes the height. The test reads the same role that paint() hands to the note
// line, so room is asked for just when there is text.
QSize TotalSalesCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    return {option.rect.width(), ReportCardPainter::height(!index.data(TotalSalesCardModel::NoteRole).toString().isEmpty())};
}

// --- screen -----------------------------------------------------------------------------------

struct TotalSalesReportScreen::Repositories {
    SaleRepository sales;
    ReturnRepository returns;
    CustomerRepository customers;
    ProductRepository products;
};

namespace {

// Filled by position, and most entries are strings: two swapped texts would still compile, so keep
// to the field order of ReportLook.
ReportLook totalSalesLook() {
    return ReportLook{QStringLiteral("totalSalesReportScreen"),
                      QStringLiteral("销售汇总"),
                      QStringLiteral("销售与退货综合记录"),
                      QString::fromLatin1(TotalSalesReportScreen::kSortPreference),
                      MaterialColors::purple,
                      MaterialColors::purple,
                      QStringLiteral("暂无交易记录"),
                      QStringLiteral("添加销售或退货记录后会显示在这里"),
                      QStringLiteral("客户"),
                      QStringLiteral("按客户筛选"),
                      QStringLiteral("选择客户"),
                      QStringLiteral("所有客户"),
                      "assessment",
                      "more_vert"};
}

} // namespace

TotalSalesReportScreen::TotalSalesReportScreen(QWidget *parent)
    : TotalSalesReportScreen(ListScreenOpener::standard(), systemClock(), parent) {}

TotalSalesReportScreen::TotalSalesReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent)
    : ReportScreen(totalSalesLook(), std::move(opener), std::move(clock), parent), _repos(std::make_shared<Repositories>()) {
    // The model is kept in _cards as well as passed to _start, because the filter steps fill it
    // directly. The repositories are already set by the initialiser above, before _start runs.
    _cards = new TotalSalesCardModel(this);
    _start(_cards, new TotalSalesCardDelegate(this));
}

TotalSalesReportScreen::~TotalSalesReportScreen() = default;

// --- loading ----------------------------------------------------------------------------------

QCoro::Task<std::function<void()>> TotalSalesReportScreen::_read(bool descending) {
    // The reads keep their repositories alive themselves: the screen may close meanwhile.
    const std::shared_ptr<Repositories> repos = _repos;
    auto salesPage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnsPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto productsPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    // The four reads wait together and their results come back in the order of the arguments. If
    // one throws, no storing function is returned and the screen keeps its earlier records.
    auto [sales, returns, customers, products] =
        co_await whenAll(readAllPages(salesPage, fullReadPageSize()), readAllPages(returnsPage, fullReadPageSize()),
                         repos->customers.getAllCustomers(), readAllPages(productsPage, fullReadPageSize()));
    // Merged first and sorted afterwards, so sales and returns mix by date instead of standing in
    // two blocks.
    QList<Json> combined = TotalSalesReport::combine(sales.items, returns.items);
    TotalSalesReport::sortByDate(combined, descending);
    // Nothing of the screen is changed until the caller runs this function, so records, customers
    // and products switch together. It captures `this`, so it may be run only while the screen
    // exists.
    co_return [this, combined = std::move(combined), customers = std::move(customers), products = std::move(products.items)] {
        _combinedRecords = combined;
        _parties = customers;
        _products = products;
    };
}

// --- filters and totals -----------------------------------------------------------------------

void TotalSalesReportScreen::_filterLoaded() {
    // Starts from the complete list each time, so loosening a filter brings records back without
    // another read. The totals cover only what passed the filter.
    QList<Json> filtered = TotalSalesReport::apply(_combinedRecords, _filters);
    calculateTotals(filtered);
    _filteredRecords = std::move(filtered);
    _cards->setRecords(_filteredRecords, _parties, _products);
}

// The same steps without a filter: every loaded record is shown and counted.
void TotalSalesReportScreen::_showAll() {
    _filteredRecords = _combinedRecords;
    calculateTotals(_filteredRecords);
    _cards->setRecords(_filteredRecords, _parties, _products);
}

// Keeps the results in members, since the summary and the table page read them later. Call it
// whenever _filteredRecords changes, or the two would show totals of other records.
void TotalSalesReportScreen::calculateTotals(const QList<Json> &records) {
    const TotalSalesReport::Totals totals = TotalSalesReport::totals(records);
    _netQuantity = totals.netQuantity;
    _netAmount = totals.netAmount;
}

void TotalSalesReportScreen::_fillSummary(const ReportSummaryCard &card) {
    const QString unit = _unitOfSelected();
    card.count->setText(QStringLiteral("总记录数: ") + QString::number(_filteredRecords.size()));
    // Zero and positive quantities get a plus here; a negative one gets no added prefix.
    card.quantity->setText(QStringLiteral("净销量: ") + (_netQuantity >= 0 ? QStringLiteral("+") : QString()) +
                           formatQuantity(_netQuantity) + QLatin1Char(' ') + unit);
    card.amount->setText(QStringLiteral("净销售额: ") + StatementRows::signedMoney(_netAmount, true));
    // A price per unit makes sense only for one chosen product, as otherwise different units would
    // be mixed. The test for a zero quantity also prevents a division by zero.
    const bool average = _filters.product && _netQuantity != 0 && _netAmount != 0;
    card.average->setVisible(average);
    // The absolute value drops the sign of the quotient: an amount of 300 over a quantity of -20
    // gives 15 per unit.
    card.average->setText(average ? QStringLiteral("平均单价: ¥") +
                                        MoneyUtils::formatMoneyValue(std::abs(_netAmount / _netQuantity)) +
                                        QLatin1Char('/') + unit
                                  : QString());
}

// Hands the table what the cards show now: the filtered records with their totals and the filters
// behind them. Customers and products go along in full, not narrowed by the filter.
void TotalSalesReportScreen::navigateToTableView() {
    CustomerReportTableValues values;
    values.records = _filteredRecords;
    // Customers are passed twice, as JSON here and as models in customerModels below; both come
    // from _parties and so have the same order.
    for (const Customer &c : _parties)
        values.customers.append(c.toJson());
    for (const Product &p : _products)
        values.products.append(p.toJson());
    values.totalQuantity = _netQuantity;
    values.totalAmount = _netAmount;
    values.selectedProduct = _filters.product;
    values.selectedCustomerId = _filters.partyId;
    values.startDate = _filters.startDate;
    values.endDate = _filters.endDate;
    values.customerModels = _parties;
    // The page is created without a parent. A navigator receives it through push; where none is
    // found it is deleted here, as nothing else would own it.
    auto *page = new TotalSalesTableScreen(std::move(values), _clock);
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(page);
    else
        delete page;
}
