/*
 * Turns the stored sales, returns and purchases of one party into table rows, figures and a CSV
 * text. Each buildRows filters its sources, makes one row per kept record and sorts the result;
 * calculateSummary then works on those rows, and exportText writes rows and summary together. The
 * shared functions take a RecordKinds, which tells them how the two kinds are named and whether
 * the second is stored negative. The customer and supplier parts mostly pass their own kinds() on
 * to them.
 */
#include "books/party_records.h"

#include "books/statements/statement_rows.h"
#include "export/csv_writer.h"
#include "export/statement_csv.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/json_utils.h"
#include "utils/money_utils.h"

#include <algorithm>
#include <cmath>

namespace PartyRecords {

bool matchesProduct(const QString &name, const QString &selected) { return selected == allProducts || name == selected; }

QString unitOf(const QHash<QString, QString> &units, const QString &productName) {
    return units.value(productName, QStringLiteral("公斤"));
}

QString totalUnit(const QList<Product> &products, const QString &selected) {
    if (selected == allProducts)
        return QString();
    // The first product of that name decides, which matches how the units by name are built for
    // the rows.
    for (const Product &product : products)
        if (product.name == selected)
            return product.unit.displayText();
    // A filtered product that is not in the list gets the same fallback unit as its rows do in
    // unitOf.
    return QStringLiteral("公斤");
}

void sortRows(QList<RecordRow> &rows, bool descending, const QString &tieFirst) {
    sortByDateAndKind(rows, descending, tieFirst);
}

namespace {

// A second-kind value as the figures and texts count it.
double counted(double value, const RecordKinds &kinds) { return kinds.secondStoredNegative ? std::abs(value) : value; }

} // namespace

// A row whose type is not the first kind counts as the second, so the rows must hold just these
// two kinds. For a supplier with quantities 10 and -3, the first quantity is 10, the second 3 and
// the net 7; without counted() the subtraction would turn the return into an addition and give 13.
Summary calculateSummary(const QList<RecordRow> &rows, const RecordKinds &kinds) {
    Summary s;
    QuantitySum first, second;
    for (const RecordRow &row : rows) {
        if (row.type == kinds.first) {
            ++s.firstCount;
            first += row.quantity;
            // Rounding after each addition keeps binary fractions from building up over many rows.
            s.firstAmount = MoneyUtils::roundToMoney(s.firstAmount + row.totalPrice);
        } else {
            ++s.secondCount;
            second += counted(row.quantity, kinds);
            s.secondAmount = MoneyUtils::roundToMoney(s.secondAmount + counted(row.totalPrice, kinds));
        }
    }
    s.totalCount = int(rows.size());
    s.firstQuantity = first.value();
    s.secondQuantity = second.value();
    // The sum of the first kind is reused for the net from here on, so firstQuantity has to be
    // read before this line.
    first -= second;
    s.netQuantity = first.value();
    s.netAmount = MoneyUtils::roundToMoney(s.firstAmount - s.secondAmount);
    return s;
}

// A supplier's return stored as -3 and a customer's return stored as 3 both come out as "-3",
// because counted() removes a stored minus before the sign is put in front.
QString quantityText(const RecordRow &row, const RecordKinds &kinds) {
    if (row.type != kinds.second)
        return formatQuantity(row.quantity);
    return formatSignedQuantity(counted(row.quantity, kinds), true);
}

QString amountText(const RecordRow &row, const RecordKinds &kinds) {
    if (row.type != kinds.second)
        return MoneyUtils::formatMoneyValue(row.totalPrice);
    // The prefix supplies the minus, so the value has to arrive as a magnitude; a supplier's
    // stored -30 is passed on as 30.
    return MoneyUtils::formatWithPrefix(QStringLiteral("-"), counted(row.totalPrice, kinds));
}

// The figures come from input.summary and are not worked out again from input.rows, so the caller
// must pass the summary of the same rows.
QString exportText(const ExportInput &input, const RecordKinds &kinds, const Clock &clock) {
    const Summary &s = input.summary;
    QList<QStringList> lines;
    // The lines above the table hold one cell each, label and value joined, so a comma in a name
    // does not start a new column.
    lines.append({kinds.exportTitle + QStringLiteral(" - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))});
    lines.append({QStringLiteral("导出时间: ") + TimeText::audit(clock())});
    lines.append({kinds.partyLabel + QStringLiteral(": ") + input.partyName});
    lines.append({QStringLiteral("产品筛选: ") + input.product});
    lines.append({StatementCsv::dateFilterLine(input.range)});
    lines.append(QStringList());
    lines.append({QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("产品"), QStringLiteral("数量"),
                  QStringLiteral("单位"), QStringLiteral("金额"), QStringLiteral("备注")});
    for (const RecordRow &row : input.rows)
        lines.append({recordDayText(row.date), row.type, row.productName, quantityText(row, kinds), row.unit, amountText(row, kinds),
                      row.note});
    // The seven cells line up with the column headings: the label stands under the type, while
    // date, product and note stay empty. A net quantity of 7 reads "+7" for a supplier and "7" for
    // a customer.
    lines.append({QString(), QStringLiteral("总计"), QString(),
                  kinds.signedExportNetQuantity ? netQuantityText(s.netQuantity) : formatQuantity(s.netQuantity),
                  input.totalUnit, MoneyUtils::formatMoneyValue(s.netAmount), QString()});
    lines.append(QStringList());
    lines.append({QStringLiteral("汇总信息")});
    lines.append({QStringLiteral("总记录数"), QString::number(s.totalCount)});
    lines.append({kinds.first + QStringLiteral("记录数"), QString::number(s.firstCount)});
    lines.append({kinds.second + QStringLiteral("记录数"), QString::number(s.secondCount)});
    lines.append({kinds.first + QStringLiteral("总量"), formatQuantity(s.firstQuantity)});
    lines.append({kinds.second + QStringLiteral("总量"), formatQuantity(s.secondQuantity)});
    lines.append({QStringLiteral("净数量"), formatQuantity(s.netQuantity)});
    lines.append({kinds.first + QStringLiteral("总额"), MoneyUtils::formatMoneyValue(s.firstAmount)});
    lines.append({kinds.second + QStringLiteral("总额"), MoneyUtils::formatMoneyValue(s.secondAmount)});
    lines.append({kinds.netAmountLabel, MoneyUtils::formatMoneyValue(s.netAmount)});
    return CsvWriter::write(lines);
}

QString exportBaseName(const QString &partyName, const QString &product, const RecordKinds &kinds) {
    if (product == allProducts)
        return partyName + u'_' + kinds.baseNameSuffix;
    return partyName + u'_' + product + u'_' + kinds.baseNameSuffix;
}

// A negative net brings its own minus from formatQuantity, so nothing is put before it; 0 becomes
// "+0".
QString netQuantityText(double netQuantity) {
    return (netQuantity >= 0 ? QStringLiteral("+") : QString()) + formatQuantity(netQuantity);
}

} // namespace PartyRecords

namespace {

using PartyRecords::RecordRow;

// Whether a record of this party, product and date passes a load's filters.
bool keep(const std::optional<qint64> &partyId, qint64 party, const QString &productName,
          const std::optional<QString> &date, const QString &product, const std::optional<DayRange> &range) {
    // A record without a party id fails at once. A missing date is tested as an empty text, which
    // lies in no range, but without a range an undated record is kept.
    return partyId && *partyId == party && PartyRecords::matchesProduct(productName, product) &&
           (!range || range->containsDateText(date.value_or(QString())));
}

// Serves sales, returns and purchases alike, as all have a product name, a quantity and a note.
// Date and total are passed in separately because each record type has its own field names for
// them.
template <typename Record>
RecordRow row(const Record &record, const std::optional<QString> &date, const std::optional<double> &total,
        const QString &type, const QHash<QString, QString> &units) {
    return {date.value_or(QString()), type, record.productName, PartyRecords::unitOf(units, record.productName),
            record.quantity, total.value_or(0), record.note.value_or(QString())};
}

} // namespace

namespace CustomerRecords {

using PartyRecords::RecordRow;

namespace {

template <typename Record>
bool keep(const Record &record, const std::optional<QString> &date, const Filter &filter) {
    // The leading :: is needed: inside this namespace the plain name finds this template first and
    // hides the shared function.
    return ::keep(record.customerId, filter.customerId, record.productName, date, filter.product, filter.range);
}

} // namespace

QList<RecordRow> buildRows(const Sources &sources, const Filter &filter) {
    const QHash<QString, QString> units = StatementRows::unitsByProductName(sources.products);
    QList<RecordRow> rows;
    for (const Sale &sale : sources.sales)
        if (keep(sale, sale.saleDate, filter))
            rows.append(row(sale, sale.saleDate, sale.totalSalePrice, saleType, units));
    for (const Return &ret : sources.returns)
        if (keep(ret, ret.returnDate, filter))
            rows.append(row(ret, ret.returnDate, ret.totalReturnPrice, returnType, units));
    // The order of appending matters just for rows equal in both date and kind, which the stable
    // sort leaves as the sources had them.
    PartyRecords::sortRows(rows, filter.descending, filter.salesFirst ? saleType : returnType);
    return rows;
}

const PartyRecords::RecordKinds &kinds() {
    // The values are matched to the fields of RecordKinds by position, so a field added or moved
    // there has to be followed here and in the supplier's kinds(). The object is built on the
    // first call and shared by reference afterwards.
    static const PartyRecords::RecordKinds k{saleType, returnType, false, QStringLiteral("客户销售记录"),
                                             QStringLiteral("客户"), QStringLiteral("净销售额"),
                                             QStringLiteral("销售记录"), false};
    return k;
}

PartyRecords::Summary calculateSummary(const QList<RecordRow> &rows) { return PartyRecords::calculateSummary(rows, kinds()); }

QString quantityText(const RecordRow &row) { return PartyRecords::quantityText(row, kinds()); }

QString amountText(const RecordRow &row) { return PartyRecords::amountText(row, kinds()); }

QString exportText(const ExportInput &input, const Clock &clock) { return PartyRecords::exportText(input, kinds(), clock); }

QString exportBaseName(const QString &customerName, const QString &product) {
    return PartyRecords::exportBaseName(customerName, product, kinds());
}

} // namespace CustomerRecords

namespace SupplierRecords {

using PartyRecords::RecordRow;

const PartyRecords::RecordKinds &kinds() {
    // The first true makes figures and texts use the magnitudes of returns; the last one gives the
    // net quantity in the CSV its plus sign.
    static const PartyRecords::RecordKinds k{purchaseType, returnType, true, QStringLiteral("供应商采购记录"),
                                             QStringLiteral("供应商"), QStringLiteral("净采购额"),
                                             QStringLiteral("采购记录"), true};
    return k;
}

// Both kinds come from the one purchase list, told apart by the sign of the quantity. A purchase
// of -3 for -30 becomes a "退货" row that still holds -3 and -30; the minus is dropped later, in
// calculateSummary and the text functions.
QList<RecordRow> buildRows(const Sources &sources, const Filter &filter) {
    const QHash<QString, QString> units = StatementRows::unitsByProductName(sources.products);
    QList<RecordRow> rows;
    for (const Purchase &purchase : sources.purchases)
        if (keep(purchase.supplierId, filter.supplierId, purchase.productName, purchase.purchaseDate, filter.product,
                 filter.range))
            rows.append(row(purchase, purchase.purchaseDate, purchase.totalPurchasePrice,
                            purchase.quantity >= 0 ? purchaseType : returnType, units));
    PartyRecords::sortRows(rows, filter.descending, filter.purchaseFirst ? purchaseType : returnType);
    return rows;
}

PartyRecords::Summary calculateSummary(const QList<RecordRow> &rows) { return PartyRecords::calculateSummary(rows, kinds()); }

} // namespace SupplierRecords
