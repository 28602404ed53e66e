#pragma once

// The daily analyses of one side of the business against its money: what was sold to each
// customer (less returns) against what the customer paid and was granted, and what was bought
// from each supplier against what was remitted. Both group their records by (day, party) into
// rows of money columns, sort them by a column, sum them and export them the same way; a
// `Definition` holds what differs between the two.

#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/purchase.h"
#include "models/records/remittance.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <variant>

namespace PartyDayAnalysis {

// The most sums one (day, party) group keeps: sales, returns, payment and discount.
inline constexpr int kMaxSums = 4;
using Sums = std::array<double, kMaxSums>;

// One record as the grouping sees it: its date text (none: a goods record without a date, left
// out), the party it names (none: no party) and the amounts it adds to the group's sums (an
// untouched sum stays none).
struct Entry {
    std::optional<QString> date;
    std::optional<qint64> partyId;
    std::array<std::optional<double>, kMaxSums> amounts;
};

// A column of the table and of the export.
struct Column {
    QString key;     // the row key it sorts by ("date", "customerName", "totalSales" ...)
    QString heading; // "日期"
};

// What one analysis is made of. Columns 0 and 1 are always the day and the party name; the
// money columns follow.
struct Definition {
    QString placeholderName;  // the name of rows without a known party: "未指定客户"
    QString allPartiesText;   // the drop-down's first item: "所有客户"
    QString csvTitle;         // "总销售与进账分析"
    QString filterLabel;      // "客户筛选"
    QString baseName;         // "销售与进账统计"
    QString partyIdKey;       // "customerId"
    QString consoleLabel;     // the start of the console line of a failed load
    // Whether a failed load shows an ApiError by its message alone ("加载数据失败: " + message)
    // and prints nothing; otherwise every failure shows by its text form.
    bool apiErrorByMessage = false;
    QList<Column> columns;
    // The money columns of a row from its group's sums (each already rounded to cents).
    std::function<QList<double>(const Sums &sums)> values;
    // The money columns summed by the summary, by index into the money columns.
    QList<int> summaryColumns;
    // The money cells of the totals row, by money column: a value or an empty cell, from the
    // summary totals.
    std::function<QList<std::optional<double>>(const QList<double> &totals)> totalsRow;

    int moneyColumnCount() const { return int(columns.size()) - 2; }
};

// Customers' sales, returns and incomes.
const Definition &salesIncome();
// Suppliers' purchases and remittances.
const Definition &purchaseRemittance();

// Sales, then returns, then incomes, each in the order given.
QList<Entry> salesIncomeEntries(const QList<Sale> &sales, const QList<Return> &returns, const QList<Income> &incomes);
// Purchases, then remittances.
QList<Entry> purchaseRemittanceEntries(const QList<Purchase> &purchases, const QList<Remittance> &remittances);

// One (day, party) row.
struct AnalysisRow {
    QString day;
    QString partyName;
    qint64 partyId = -1;    // -1: the records name no party
    QList<double> money;    // by money column
};

struct Filters {
    std::optional<DayRange> range; // none: every date
    std::optional<QString> party;  // a party's name; none or the "all" item: every party
};

// The day a record's row is listed under: its day as "yyyy-MM-dd", or, for a text without a
// readable day, the text up to its first "T".
QString rowDay(const QString &dateText);

// Filters the entries (a record lies in the range when its day does; the party filter applies
// when the name names a loaded party, its first of that name), then groups them by (day, party
// id) in the order their groups first appear, every sum rounded to cents at every step. A row's
// party name is that of the first party of the id, else the placeholder.
QList<AnalysisRow> analyse(const Definition &definition, const QList<Entry> &entries, const QList<Party> &parties,
                   const Filters &filters);

// A cell's value for sorting: missing, a text or a number.
using SortValue = std::variant<std::monostate, QString, double>;
SortValue sortValue(const Definition &definition, const AnalysisRow &row, const QString &key);
// Missing first; texts by UTF-16 code units; numbers numerically; any other pair by the text
// forms of the two values. Negative, 0 or positive.
int compareSortValues(const SortValue &a, const SortValue &b);
// Sorts by the column `key`, reversed when `descending` (missing values then come last). Rows
// equal under the key keep their order.
void sortRows(const Definition &definition, QList<AnalysisRow> &rows, const QString &key, bool descending);
// The column the key names; 0 for any other key.
int sortColumnIndex(const Definition &definition, const QString &key);

// The summary totals, by `summaryColumns`: running sums in row order, rounded at every step.
QList<double> summarize(const Definition &definition, const QList<AnalysisRow> &rows);

// "¥1234.50", "-¥20.00": rounded to cents, no grouping, no blank after the sign.
QString formatMoney(double amount);

// "2024-05-01 至 2024-05-31".
QString rangeText(const DayRange &range);

// Whether a party is chosen: a name other than the "all" item.
bool isPartyChosen(const Definition &definition, const std::optional<QString> &party);

// What an export holds: the rows, the totals and the filters of one load.
struct ExportInput {
    QList<AnalysisRow> rows;
    QList<double> totals; // summarize() of the rows
    Filters filters;
    std::optional<QString> username; // none: "未知用户"
};
// The CSV text: title, time, the two filter lines, an empty line, the header, the rows, an empty
// line and the totals line, written by CsvWriter. The time is the clock's local time.
QString csvText(const Definition &definition, const ExportInput &input, const Clock &clock);
// How a failed load shows: the snack bar's text and the console line (none: nothing printed).
struct LoadFailure {
    QString snackBar;
    std::optional<QString> console;
};
LoadFailure loadFailure(const Definition &definition, const std::exception &failure);

// The export's base name: "<party>_<base>" while a party is chosen, else the base.
QString exportBaseName(const Definition &definition, const std::optional<QString> &party);

} // namespace PartyDayAnalysis
