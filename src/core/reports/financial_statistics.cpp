/*
 * Turns sale, return and purchase records into sums per day and per month, and those sums into
 * card texts and CSV lines. The aggregation flattens the three record lists into one list of
 * entries, drops those of other products or without a readable day, and adds each remaining entry
 * to its day's row and its month's row. Keys are zero-padded texts, so sorting them as text sorts
 * them by time. The functions keep no state between calls.
 */
#include "reports/financial_statistics.h"

#include "export/csv_writer.h"
#include "utils/dates/record_day.h"
#include "utils/money_utils.h"

#include <QDebug>
#include <QHash>

#include <algorithm>

namespace FinancialStatistics {

namespace {

// Sums keyed by day or month, in the order the keys were first met.
class Accumulator {
public:
    // Finds the key's row or appends one with zero sums. The reference holds only until the next
    // new key, as appending may move the rows.
    PeriodRow &at(const QString &key) {
        const auto found = _index.constFind(key);
        if (found != _index.constEnd())
            return _rows[*found];
        _index.insert(key, int(_rows.size()));
        _rows.append(PeriodRow{key, 0, 0});
        return _rows.last();
    }
    // Moves the rows out while the index keeps its positions, so this must be the last call on the
    // object.
    QList<PeriodRow> take() { return std::move(_rows); }

private:
    QHash<QString, int> _index;
    QList<PeriodRow> _rows;
};

enum class Side { Sale, Return, Purchase };

// Points into the caller's records instead of copying their texts, so an entry must not outlive
// the lists it was built from.
struct Entry {
    const QString *productName;
    const std::optional<QString> *date;
    std::optional<double> total;
    Side side;
};

// A missing total counts as 0. A return lowers the sales and leaves the purchases alone: sales of
// 100 and a return of 30 give 70. Rounding after each step keeps binary remainders from building
// up over many records.
void add(PeriodRow &row, Side side, std::optional<double> total) {
    const double amount = total.value_or(0.0);
    switch (side) {
    case Side::Sale:
        row.totalSales = MoneyUtils::roundToMoney(row.totalSales + amount);
        break;
    case Side::Return:
        row.totalSales = MoneyUtils::roundToMoney(row.totalSales - amount);
        break;
    case Side::Purchase:
        row.totalPurchases = MoneyUtils::roundToMoney(row.totalPurchases + amount);
        break;
    }
}

const char *sideName(Side side) {
    switch (side) {
    case Side::Sale:
        return "sale";
    case Side::Return:
        return "return";
    case Side::Purchase:
        return "purchase";
    }
    return "";
}

} // namespace

QString allProductsText() { return QStringLiteral("所有产品"); }

std::optional<QString> dayKey(const std::optional<QString> &dateText) {
    if (!dateText)
        return std::nullopt;
    const auto day = recordDay(*dateText);
    if (!day)
        return std::nullopt;
    return dayKeyOf(*day);
}

// Relies on a four-digit year, which `dayKeyOf` does not pad; the first seven characters are then
// the year, the dash and the month.
QString monthKey(const QString &dayKey) { return dayKey.left(7); }

// Month and day are padded to two digits so that text order is date order: unpadded, "2024-10"
// would sort before "2024-9".
QString dayKeyOf(const QDate &date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

Result aggregate(const QList<Sale> &sales, const QList<Return> &returns, const QList<Purchase> &purchases,
                 const QString &productName, bool descending) {
    const bool filtered = !productName.isEmpty() && productName != allProductsText();
    QList<Entry> entries;
    entries.reserve(sales.size() + returns.size() + purchases.size());
    for (const Sale &s : sales)
        entries.append({&s.productName, &s.saleDate, s.totalSalePrice, Side::Sale});
    for (const Return &r : returns)
        entries.append({&r.productName, &r.returnDate, r.totalReturnPrice, Side::Return});
    for (const Purchase &p : purchases)
        entries.append({&p.productName, &p.purchaseDate, p.totalPurchasePrice, Side::Purchase});

    Result result;
    Accumulator days;
    Accumulator months;
    for (const Entry &e : entries) {
        // Tested before the date, so the undated count and the available dates and months cover
        // the chosen product only.
        if (filtered && *e.productName != productName)
            continue;
        if (!e.date->has_value())
            continue; // no date at all: not a dated record of any period
        const auto day = dayKey(*e.date);
        if (!day) {
            // Counts dates that are present but unreadable; a record with no date at all was
            // passed over above without being counted.
            ++result.undated;
            qInfo().noquote() << "财务统计: 日期无法识别的" << sideName(e.side) << "记录未计入:" << **e.date;
            continue;
        }
        // Taken from the day key, so both lists sum exactly the same records.
        const QString month = monthKey(*day);
        result.availableDates.insert(*day);
        result.availableMonths.insert(month);
        add(days.at(*day), e.side, e.total);
        add(months.at(month), e.side, e.total);
    }
    result.daily = days.take();
    result.monthly = months.take();
    sortRows(result.daily, descending);
    sortRows(result.monthly, descending);
    return result;
}

void sortRows(QList<PeriodRow> &rows, bool descending) {
    // In the lists from `aggregate` each key occurs once, so an unstable sort still gives one
    // definite order.
    std::sort(rows.begin(), rows.end(), [descending](const PeriodRow &a, const PeriodRow &b) {
        return descending ? b.key < a.key : a.key < b.key;
    });
}

QString amountText(double amount) {
    if (MoneyUtils::isNegative(amount))
        return QStringLiteral("-¥ ") + MoneyUtils::formatMoneyValue(-amount);
    return QStringLiteral("¥ ") + MoneyUtils::formatMoneyValue(amount);
}

// Sales of 200 against purchases of 150 give a profit of 50, a bar of 0.25 and a rate of 25.0%.
// Sales of 100 against 250 give a loss of 150, an empty bar and a rate of 150.0%: the bar is
// clamped, the rate is not.
CardValues cardValues(const PeriodRow &row) {
    const double s = row.totalSales;
    const double d = s - row.totalPurchases;
    CardValues v;
    v.loss = MoneyUtils::isNegative(d);
    v.badge = (v.loss ? QStringLiteral("亏损: ¥ ") : QStringLiteral("利润: ¥ "))
        + MoneyUtils::formatMoneyValue(v.loss ? -d : d);
    v.salesText = amountText(s);
    v.purchasesText = amountText(row.totalPurchases);
    // Without sales above 0 there is nothing to divide by, so the bar is 0 and the rate below
    // reads "0".
    v.barFraction = s > 0 ? std::clamp(d / s, 0.0, 1.0) : 0.0;
    // The rate is a magnitude (the label says which way): a difference that rounds to no money
    // never shows as "-0.0".
    const QString rate = s > 0 ? QString::number(std::max(0.0, (v.loss ? -d : d) / s * 100.0), 'f', 1) : QStringLiteral("0");
    v.rateText = (v.loss ? QStringLiteral("亏损率: ") : QStringLiteral("利润率: ")) + rate + QStringLiteral("%");
    return v;
}

// A linear search, so it works for either sort direction; with duplicate keys the first row is
// found.
int indexOfKey(const QList<PeriodRow> &rows, const QString &key) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].key == key)
            return i;
    return -1;
}

QStringList exportHeader() {
    return {QStringLiteral("日期/月份"), QStringLiteral("总销售额"), QStringLiteral("总采购额"),
            QStringLiteral("利润/亏损")};
}

QString exportCsv(const QList<PeriodRow> &rows, const QString &userName, const QDateTime &now, const QString &productFilter) {
    QList<QStringList> lines;
    // The five extra lines are the three headings, the empty line and the column header.
    lines.reserve(rows.size() + 5);
    lines.append({QStringLiteral("财务统计报告 - 用户: ") + userName});
    lines.append({QStringLiteral("导出时间: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    lines.append({QStringLiteral("产品筛选: ") + (productFilter.isEmpty() ? allProductsText() : productFilter)});
    lines.append(QStringList{});
    lines.append(exportHeader());
    for (const PeriodRow &row : rows) {
        const double d = row.totalSales - row.totalPurchases;
        // Rounded before the comparison, so a remainder far below a cent does not turn an even row
        // into a loss. The label carries the direction and the amount follows without a sign.
        const bool profit = MoneyUtils::roundToMoney(d) >= 0;
        lines.append({row.key, MoneyUtils::formatMoneyValue(row.totalSales),
                      MoneyUtils::formatMoneyValue(row.totalPurchases),
                      (profit ? QStringLiteral("利润: ") : QStringLiteral("亏损: "))
                          + MoneyUtils::formatMoneyValue(profit ? d : -d)});
    }
    return CsvWriter::write(lines);
}

} // namespace FinancialStatistics
