/*
 * Turns one customer's sales and returns into a single list of rows, with totals, display texts
 * and a CSV export. The PartyRecords helpers know only a "first" type and everything else;
 * CustomerRecords supplies sales as the first type. buildRows filters and sorts the rows,
 * calculateSummary adds them up, and exportText writes out the rows and summary it is given.
 */
#include "utils/party_records.h"

#include "export/csv_writer.h"
#include "export/customer_statement_csv.h"
#include "utils/customer_statement.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/json_utils.h"

#include <algorithm>
#include <cmath>

namespace PartyRecords {

bool matchesProduct(const QString &name, const QString &selected) { return selected == allProducts || name == selected; }

// A product name missing from the map falls back to 公斤, as in totalUnit, so rows and totals agree
// on the default.
QString unitOf(const QHash<QString, QString> &units, const QString &productName) {
    return units.value(productName, QStringLiteral("公斤"));
}

// A total over all products has no single unit, so its text is empty. For one product, the first
// entry with that name decides.
QString totalUnit(const QList<Product> &products, const QString &selected) {
    if (selected == allProducts)
        return QString();
    for (const Product &product : products)
        if (product.name == selected)
            return product.unit.displayText();
    return QStringLiteral("公斤");
}

// Dates compare as plain text, so the order is chronological only for texts such as "2024-03-09",
// and an empty date comes first when ascending. On equal dates tieFirst leads in both directions;
// the stable sort leaves the remaining ties in the order they were added.
void sortRows(QList<RecordRow> &rows, bool descending, const QString &tieFirst) {
    std::stable_sort(rows.begin(), rows.end(), [&](const RecordRow &a, const RecordRow &b) {
        const int byDate = QString::compare(a.date, b.date, Qt::CaseSensitive);
        if (byDate != 0)
            return descending ? byDate > 0 : byDate < 0;
        return a.type == tieFirst && b.type != tieFirst;
    });
}

// Any type other than firstType counts as the second. Amounts are rounded after each addition so
// binary residue cannot build up: 0.1 + 0.2 gives 0.30000000000000004, which is brought back to
// 0.3. Quantities are summed unrounded.
Summary calculateSummary(const QList<RecordRow> &rows, const QString &firstType) {
    Summary s;
    for (const RecordRow &row : rows) {
        if (row.type == firstType) {
            ++s.firstCount;
            s.firstQuantity += row.quantity;
            s.firstAmount = MoneyUtils::roundToMoney(s.firstAmount + row.totalPrice);
        } else {
            ++s.secondCount;
            s.secondQuantity += row.quantity;
            s.secondAmount = MoneyUtils::roundToMoney(s.secondAmount + row.totalPrice);
        }
    }
    s.totalCount = int(rows.size());
    s.netQuantity = s.firstQuantity - s.secondQuantity;
    s.netAmount = MoneyUtils::roundToMoney(s.firstAmount - s.secondAmount);
    return s;
}

// Zero gets a "+" too; for a negative value no sign is added here.
QString netQuantityText(double netQuantity) {
    return (netQuantity >= 0 ? QStringLiteral("+") : QString()) + formatQuantity(netQuantity);
}

} // namespace PartyRecords

namespace CustomerRecords {

using PartyRecords::RecordRow;

namespace {

template <typename Record>
bool keep(const Record &record, const std::optional<QString> &date, const Filter &filter) {
    // The customer id is tested before it is dereferenced, so a record without one is dropped. A
    // record without a date passes when no range is set; otherwise the range judges it as empty
    // text.
    return record.customerId && *record.customerId == filter.customerId &&
           PartyRecords::matchesProduct(record.productName, filter.product) &&
           (!filter.range || filter.range->containsDateText(date.value_or(QString())));
}

// Missing optional values become an empty date, a total of 0 and an empty note, so later steps
// need no null checks.
template <typename Record>
RecordRow row(const Record &record, const std::optional<QString> &date, const std::optional<double> &total,
        const QString &type, const QHash<QString, QString> &units) {
    return {date.value_or(QString()), type, record.productName, PartyRecords::unitOf(units, record.productName),
            record.quantity, total.value_or(0), record.note.value_or(QString())};
}

} // namespace

// Sales are appended before returns, but the sort decides the final order: salesFirst only picks
// which type leads within one date.
QList<RecordRow> buildRows(const Sources &sources, const Filter &filter) {
    const QHash<QString, QString> units = CustomerStatement::unitsByProductName(sources.products);
    QList<RecordRow> rows;
    for (const Sale &sale : sources.sales)
        if (keep(sale, sale.saleDate, filter))
            rows.append(row(sale, sale.saleDate, sale.totalSalePrice, saleType, units));
    for (const Return &ret : sources.returns)
        if (keep(ret, ret.returnDate, filter))
            rows.append(row(ret, ret.returnDate, ret.totalReturnPrice, returnType, units));
    PartyRecords::sortRows(rows, filter.descending, filter.salesFirst ? saleType : returnType);
    return rows;
}

PartyRecords::Summary calculateSummary(const QList<RecordRow> &rows) { return PartyRecords::calculateSummary(rows, saleType); }

QString quantityText(const RecordRow &row) {
    // The minus marks the direction for display only; the row keeps its stored quantity, which
    // calculateSummary subtracts for returns.
    return (row.type == returnType ? QStringLiteral("-") : QString()) + formatQuantity(row.quantity);
}

QString amountText(const RecordRow &row) {
    return (row.type == returnType ? QStringLiteral("-") : QString()) + MoneyUtils::formatMoneyValue(row.totalPrice);
}

// The summary is not recomputed from the rows, so the caller must pass one that was calculated
// from the same rows.
QString exportText(const ExportInput &input, const Clock &clock) {
    const PartyRecords::Summary &s = input.summary;
    QList<QStringList> lines;
    lines.append({QStringLiteral("客户销售记录 - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))});
    lines.append({QStringLiteral("导出时间: ") + TimeText::audit(clock())});
    lines.append({QStringLiteral("客户: ") + input.customerName});
    lines.append({QStringLiteral("产品筛选: ") + input.product});
    lines.append({CustomerStatementCsv::dateFilterLine(input.range)});
    lines.append(QStringList());
    lines.append({QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("产品"), QStringLiteral("数量"),
                  QStringLiteral("单位"), QStringLiteral("金额"), QStringLiteral("备注")});
    for (const RecordRow &row : input.rows)
        lines.append({row.date, row.type, row.productName, quantityText(row), row.unit, amountText(row), row.note});
    // The seven cells line up with the header row above: the net quantity, unit and net amount
    // fall under their own columns.
    lines.append({QString(), QStringLiteral("总计"), QString(), formatQuantity(s.netQuantity), input.totalUnit,
                  MoneyUtils::formatMoneyValue(s.netAmount), QString()});
    lines.append(QStringList());
    lines.append({QStringLiteral("汇总信息")});
    lines.append({QStringLiteral("总记录数"), QString::number(s.totalCount)});
    lines.append({QStringLiteral("购买记录数"), QString::number(s.firstCount)});
    lines.append({QStringLiteral("退货记录数"), QString::number(s.secondCount)});
    lines.append({QStringLiteral("购买总量"), formatQuantity(s.firstQuantity)});
    lines.append({QStringLiteral("退货总量"), formatQuantity(s.secondQuantity)});
    lines.append({QStringLiteral("净数量"), formatQuantity(s.netQuantity)});
    lines.append({QStringLiteral("购买总额"), MoneyUtils::formatMoneyValue(s.firstAmount)});
    lines.append({QStringLiteral("退货总额"), MoneyUtils::formatMoneyValue(s.secondAmount)});
    lines.append({QStringLiteral("净销售额"), MoneyUtils::formatMoneyValue(s.netAmount)});
    return CsvWriter::write(lines);
}

// The product becomes part of the name only when a single one is selected.
QString exportBaseName(const QString &customerName, const QString &product) {
    if (product == PartyRecords::allProducts)
        return customerName + QStringLiteral("_销售记录");
    return customerName + u'_' + product + QStringLiteral("_销售记录");
}

} // namespace CustomerRecords
