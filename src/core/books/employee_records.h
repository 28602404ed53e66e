#pragma once

// The business one employee handled (经办) as the employee's records screen lists it: incomes
// ("进账", money from a customer) and remittances ("汇款", money to a supplier) whose employee is
// this employee, with the customer's or supplier's name, kept by type and by day, ordered by
// date text with a tie between the two types (the party records' order), summed to the cent,
// and written as CSV. Amounts are signed: a negative income is a refund paid back, a negative
// remittance a refund received; money in shows green, money out red.

#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/remittance.h"
#include "utils/dates/day_range.h"

#include <QList>
#include <QString>

#include <optional>

namespace EmployeeRecords {

inline const QString allTypes = QStringLiteral("所有类型");
inline const QString incomeType = QStringLiteral("进账");
inline const QString remittanceType = QStringLiteral("汇款");
inline const QString noCustomer = QStringLiteral("未指定客户");
inline const QString noSupplier = QStringLiteral("未指定供应商");

// One line of the table.
struct RecordRow {
    QString date; // as stored
    QString type; // incomeType or remittanceType
    QString relatedName;
    double amount = 0; // signed, as stored
    double discount = 0;
    QString paymentMethod; // display text
    QString note;
    qint64 id = 0;

    bool operator==(const RecordRow &) const = default;
};

// What one load works on, copied when it starts.
struct Filter {
    qint64 employeeId = 0;
    QString type = allTypes;
    std::optional<DayRange> range;
    bool descending = true;
    bool incomeFirst = true;
};

struct Sources {
    QList<Customer> customers;
    QList<Supplier> suppliers;
    QList<Income> incomes;
    QList<Remittance> remittances;
};

// The employee's rows in display order: the kept incomes, then the kept remittances, then
// ordered by date with the tie. Records without an employee never match; with a range only
// records whose day lies in it (both ends included; unreadable dates are left out). Names come
// from the first customer or supplier of the id, else "未指定客户" / "未指定供应商".
QList<RecordRow> buildRows(const Sources &sources, const Filter &filter);

// The six figures, each running sum rounded to the cent after every addition.
struct Summary {
    double totalIncome = 0;
    double totalRemittance = 0;
    double totalDiscount = 0;
    double netIncome = 0;
    int incomeCount = 0;
    int remittanceCount = 0;

    bool operator==(const Summary &) const = default;
};
Summary calculateSummary(const QList<RecordRow> &rows);

// Where a money text stands; each place has its own sign rule.
enum class MoneyPlace {
    incomeRow,        // a row's amount: "-" for a refund, else "+"; no "¥"
    remittanceRow,    // "+" for a refund, else "-"
    incomeFigure,     // 进账总额, 平均进账, 净收入: "-¥" when negative, else "+¥"
    remittanceFigure, // 汇款总额, 平均汇款: "-¥" when positive, else "+¥"
};
struct MoneyText {
    QString text;
    bool moneyIn = true; // green; false: red
};
MoneyText moneyText(MoneyPlace place, double value);
// A row's amount as the table shows it.
MoneyText rowAmount(const RecordRow &row);
// The averages: "¥0.00" in green (income) or red (remittance) when the count is 0.
MoneyText averageIncome(const Summary &s);
MoneyText averageRemittance(const Summary &s);
// "¥" and the discount when it is above 0, else "".
QString discountText(double discount);

struct ExportInput {
    QList<RecordRow> rows;
    Summary summary;
    QString employeeName;
    QString type = allTypes; // the filter the rows were loaded with
    std::optional<DayRange> range;
    std::optional<QString> username; // none: "未知用户"
};
// The CSV text (CsvWriter: CR LF between lines, quoted only where needed).
QString exportText(const ExportInput &input, const Clock &clock);
// "<employee>_业务记录", or "<employee>_<type>_业务记录" under a type filter.
QString exportBaseName(const QString &employeeName, const QString &type);

} // namespace EmployeeRecords
