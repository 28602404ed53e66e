/*
 * Collects the purchases, sales and returns of one product into a common row type, then sorts,
 * sums and exports them. buildRows leaves the rows grouped by type; sortRows orders them by date
 * and by a TypeOrder the user can change through choosePosition. Rows keep the stored signs, and
 * the summary and text functions apply the direction of goods and money, which differs by type.
 * Some helpers read single fields from a product held as JSON and fall back when a field is
 * missing or of the wrong type.
 */
#include "books/product_records.h"

#include "books/statements/statement_rows.h"
#include "export/csv_writer.h"
#include "export/statement_csv.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"

#include <algorithm>
#include <cmath>

namespace ProductRecords {

namespace {

const QString unknownSupplier = QStringLiteral("未知供应商");
const QString unknownCustomer = QStringLiteral("未知客户");

// A record without a party and one whose party is no longer listed get the same text.
QString partner(const std::optional<qint64> &id, const QHash<qint64, QString> &names, const QString &unknown) {
    if (!id)
        return unknown;
    const auto it = names.constFind(*id);
    return it == names.constEnd() ? unknown : *it;
}

double addMoney(double sum, double value) { return MoneyUtils::roundToMoney(sum + value); }

} // namespace

TypeOrder defaultTypeOrder() { return {{purchaseType, 1}, {saleType, 2}, {returnType, 3}}; }

// A type missing from the order gets 99 and so sorts behind the usual positions 1 to 3.
int positionOf(const TypeOrder &order, const QString &type) { return order.value(type, 99); }

QList<QString> types() { return {purchaseType, saleType, returnType}; }

// Swaps positions so that no two types share one. From the default order, moving returns to 1
// gives purchases the old 3 and leaves sales at 2. The order is taken by value, so the caller's
// copy changes just when the result is assigned.
TypeOrder choosePosition(TypeOrder order, const QString &type, int position) {
    // Must be read before the insert below overwrites it.
    const int old = positionOf(order, type);
    for (auto it = order.begin(); it != order.end(); ++it)
        if (it.key() != type && it.value() == position)
            it.value() = old;
    order.insert(type, position);
    return order;
}

QList<TransactionRow> buildRows(const Sources &sources, const QString &productName, const std::optional<DayRange> &range) {
    const QHash<qint64, QString> suppliers = StatementRows::partyNamesById(sources.suppliers);
    const QHash<qint64, QString> customers = StatementRows::partyNamesById(sources.customers);
    // Calendar days, both ends included; a record without a readable date passes no range.
    const auto keep = [&](const QString &name, const std::optional<QString> &date) {
        // The name has to match exactly; there is no choice for all products here.
        return name == productName && (!range || range->containsDateText(date.value_or(QString())));
    };
    QList<TransactionRow> rows;
    for (const Purchase &p : sources.purchases)
        if (keep(p.productName, p.purchaseDate))
            rows.append({purchaseType, p.purchaseDate.value_or(QString()), p.productName, p.quantity,
                         partner(p.supplierId, suppliers, unknownSupplier), p.totalPurchasePrice.value_or(0),
                         p.note.value_or(QString())});
    for (const Sale &s : sources.sales)
        if (keep(s.productName, s.saleDate))
            rows.append({saleType, s.saleDate.value_or(QString()), s.productName, s.quantity,
                         partner(s.customerId, customers, unknownCustomer), s.totalSalePrice.value_or(0),
                         s.note.value_or(QString())});
    for (const Return &r : sources.returns)
        if (keep(r.productName, r.returnDate))
            rows.append({returnType, r.returnDate.value_or(QString()), r.productName, r.quantity,
                         partner(r.customerId, customers, unknownCustomer), r.totalReturnPrice.value_or(0),
                         r.note.value_or(QString())});
    return rows;
}

void sortRows(QList<TransactionRow> &rows, bool descending, const TypeOrder &order) {
    // Rows with the same date and type position keep the order buildRows gave them, as the sort is
    // stable.
    std::stable_sort(rows.begin(), rows.end(), [&](const TransactionRow &a, const TransactionRow &b) {
        const int byDate = QString::compare(a.date, b.date, Qt::CaseSensitive);
        if (byDate != 0)
            return descending ? byDate > 0 : byDate < 0;
        return positionOf(order, a.recordType) < positionOf(order, b.recordType);
    });
}

// Purchases count as money going out, so their amount is negative in the summary. With purchases
// of 10 for 100, sales of 4 for 80 and returns of 1 for 20, the purchase amount is -100, the
// quantity change 10 - 4 + 1 = 7 and the net profit 80 - 100 - 20 = -40.
Summary calculateSummary(const QList<TransactionRow> &rows) {
    Summary s;
    double purchaseSum = 0;
    QuantitySum purchases, sales, returns;
    for (const TransactionRow &row : rows) {
        if (row.recordType == purchaseType) {
            purchases += row.quantity;
            purchaseSum = addMoney(purchaseSum, row.totalPrice);
        } else if (row.recordType == saleType) {
            sales += row.quantity;
            s.saleAmount = addMoney(s.saleAmount, row.totalPrice);
        } else if (row.recordType == returnType) {
            returns += row.quantity;
            s.returnAmount = addMoney(s.returnAmount, row.totalPrice);
        }
    }
    // The sign is turned once, after summing; goods sent back to a supplier are stored negative
    // and have already lowered the sum.
    s.purchaseAmount = MoneyUtils::roundToMoney(-purchaseSum);
    s.purchaseQuantity = purchases.value();
    s.saleQuantity = sales.value();
    s.returnQuantity = returns.value();
    // Follows the stock: purchases and customer returns add to it, sales take from it.
    QuantitySum change = purchases;
    change -= sales;
    change += returns;
    s.quantityChange = change.value();
    // The purchase amount is added because it already carries its minus.
    s.netProfit = MoneyUtils::roundToMoney(s.saleAmount + s.purchaseAmount - s.returnAmount);
    return s;
}

std::optional<QString> supplierName(const Json &product, const QList<Supplier> &suppliers) {
    const auto it = product.find("supplierId");
    if (it == product.end() || !it->is_number())
        return std::nullopt;
    // An id stored as a decimal number is cut to its whole part, so 7.0 finds supplier 7. The test
    // for 0 comes after this step and therefore covers both number forms.
    const qint64 id = it->is_number_integer() ? it->get<qint64>() : qint64(it->get<double>());
    if (id == 0)
        return std::nullopt;
    return partner(id, StatementRows::partyNamesById(suppliers), unknownSupplier);
}

QString productText(const Json &product, const char *key) {
    const auto it = product.find(key);
    // A missing key and a value that is not a string both give an empty text.
    return it != product.end() && it->is_string() ? JsonUtils::toQString(it->get<std::string>()) : QString();
}

double productStock(const Json &product) {
    const auto it = product.find("stock");
    if (it == product.end() || !it->is_number())
        return 0;
    const double stock = it->get<double>();
    // An infinite or undefined number would spoil the stock display, so it counts as 0.
    return std::isfinite(stock) ? stock : 0;
}

// The sign shows the effect on stock: a sale of 3 reads "-3", a return of 1 "+1" and a purchase of
// 5 "+5".
QString signedQuantity(const TransactionRow &row) {
    const QString text = formatQuantity(row.quantity);
    if (row.recordType == saleType)
        return formatSignedQuantity(row.quantity, true);
    // Goods sent back to the supplier already have a minus in their text, and a plus before it
    // would give "+-2".
    if (row.recordType == purchaseType && row.quantity < 0)
        return text;
    return u'+' + text;
}

// The sign shows the flow of money, so it runs opposite to signedQuantity: a purchase is negated,
// a sale gets a plus and a return a minus.
QString signedAmount(const TransactionRow &row) {
    if (row.recordType == purchaseType)
        return StatementRows::signedMoney(-row.totalPrice);
    if (row.recordType == saleType)
        return QStringLiteral("+¥") + MoneyUtils::formatMoneyValue(row.totalPrice);
    return MoneyUtils::formatWithPrefix(QStringLiteral("-¥"), std::abs(row.totalPrice));
}

// Purchases and returns are negated, without a currency sign: a purchase of 100 exports as -100,
// and one sent back, stored as -30, as 30.
QString exportAmount(const TransactionRow &row) {
    return MoneyUtils::formatMoneyValue(row.recordType == saleType ? row.totalPrice : -row.totalPrice);
}

// Builds the text by hand, ending each line with a single LF. Lines with a name or unit in them go
// through CsvWriter's quoting, while the fixed labels hold no character that needs it beyond their
// own separating commas. The summary passed in must belong to the same rows.
QString exportText(const ExportInput &input, const Clock &clock) {
    const Summary &s = input.summary;
    // Quoted once here because the summary lines join it in directly; the table rows give
    // writeLine the raw unit instead.
    const QString unit = CsvWriter::quoteField(input.unit);
    QString text;
    const auto line = [&text](const QString &content) { text += content + u'\n'; };
    const auto field = [](const QString &value) { return CsvWriter::quoteField(value); };
    line(field(QStringLiteral("产品详情报告 - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))));
    line(QStringLiteral("导出时间: ") + TimeText::audit(clock()));
    line(field(QStringLiteral("产品名称: ") + input.productName));
    if (input.supplierName)
        line(field(QStringLiteral("关联供应商: ") + *input.supplierName));
    line(StatementCsv::dateFilterLine(input.range));
    line(QString());
    line(QStringLiteral("日期,类型,产品,数量,单位,交易方,金额,备注"));
    for (const TransactionRow &row : input.rows)
        line(CsvWriter::writeLine({recordDayText(row.date), row.recordType, row.productName, signedQuantity(row), input.unit,
                                   row.partnerName, exportAmount(row), row.note}));
    line(QString());
    line(QStringLiteral("汇总信息"));
    line(QStringLiteral("当前库存,") + formatQuantity(input.stock) + u',' + unit);
    line(QStringLiteral("总记录数,") + QString::number(input.rows.size()));
    line(QStringLiteral("采购总量,") + formatQuantity(s.purchaseQuantity) + u',' + unit);
    line(QStringLiteral("销售总量,") + formatQuantity(s.saleQuantity) + u',' + unit);
    line(QStringLiteral("退货总量,") + formatQuantity(s.returnQuantity) + u',' + unit);
    line(QStringLiteral("总量变化,") + formatQuantity(s.quantityChange) + u',' + unit);
    line(QStringLiteral("采购总额,") + MoneyUtils::formatMoneyValue(s.purchaseAmount));
    line(QStringLiteral("销售总额,") + MoneyUtils::formatMoneyValue(s.saleAmount));
    // Returns are totalled as a positive amount here although their rows above are negated,
    // whereas purchases are negative in both places.
    line(QStringLiteral("退货总额,") + MoneyUtils::formatMoneyValue(s.returnAmount));
    line(QStringLiteral("净利润,") + MoneyUtils::formatMoneyValue(s.netProfit));
    return text;
}

} // namespace ProductRecords
