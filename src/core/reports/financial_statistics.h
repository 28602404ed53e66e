#pragma once

// The financial statistics: for every day and every month that has records, sales less
// returns against purchases, with the profit or loss and its rate, and the export of one list.
// Plain functions over the records one load has read; the screen only shows what they give.

#include "models/records/purchase.h"
#include "models/records/return.h"
#include "models/records/sale.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace FinancialStatistics {

// The drop-down's first item, and the filter that keeps every record.
QString allProductsText();

// One day's or one month's sums, each rounded to cents after every record.
struct PeriodRow {
    QString key;               // "2024-05-03" in the daily list, "2024-05" in the monthly one
    double totalSales = 0;     // sales less returns
    double totalPurchases = 0; // purchases; a negative purchase total lowers it
};

struct Result {
    QList<PeriodRow> daily;
    QList<PeriodRow> monthly;
    QSet<QString> availableDates;
    QSet<QString> availableMonths;
    int undated = 0; // records left out for want of a readable day
};

// The day key of a record's date text ("2024-05-03" of "2024-05-03T10:00:00" and of
// "2024-05-03 10:00"); none when the text holds no readable day.
std::optional<QString> dayKey(const std::optional<QString> &dateText);
// The month key of a day key: "2024-05" of "2024-05-03".
QString monthKey(const QString &dayKey);
// The day key of a date, as the date jump seeks it.
QString dayKeyOf(const QDate &date);

// Keeps the records of `productName` only, unless it is empty or "所有产品"; sums them by day
// and by month; sorts both lists by their key texts, newest first when `descending`. A record
// without a readable day counts nowhere and is named on the console.
Result aggregate(const QList<Sale> &sales, const QList<Return> &returns, const QList<Purchase> &purchases,
                 const QString &productName, bool descending);

// Sorted by comparing the key texts, descending or ascending.
void sortRows(QList<PeriodRow> &rows, bool descending);

// What a card shows of a row.
struct CardValues {
    bool loss = false;
    QString badge;        // "利润: ¥ 50.00" / "亏损: ¥ 150.00"
    QString salesText;    // "¥ 200.00" / "-¥ 30.00"
    QString purchasesText;
    double barFraction = 0; // profit ÷ sales within 0..1 while sales are above 0, else 0
    QString rateText;       // "利润率: 25.0%" / "亏损率: 0%"
};
CardValues cardValues(const PeriodRow &row);

// "¥ " and the amount, or "-¥ " and its absolute value when it is negative.
QString amountText(double amount);

// The row index of `key` in `rows`, or -1.
int indexOfKey(const QList<PeriodRow> &rows, const QString &key);

// The export text of one list: the three heading lines (user, time as "yyyy-MM-dd HH:mm:ss",
// product filter), an empty line, the column header and one line per row in the given order.
QString exportCsv(const QList<PeriodRow> &rows, const QString &userName, const QDateTime &now, const QString &productFilter);

// The export's column header, also the PDF table's header.
QStringList exportHeader();

} // namespace FinancialStatistics
