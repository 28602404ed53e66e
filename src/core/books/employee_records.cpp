/*
 * Turns the incomes and remittances of one employee into table rows, totals, signed and coloured
 * money texts, and a CSV file. The rows from buildRows feed calculateSummary, and exportText takes
 * rows and summary together without recomputing either, so both must come from the same load.
 * Signs follow the direction of the money, so a stored negative flips the sign its type normally
 * shows. Nothing is kept between calls.
 */
#include "books/employee_records.h"

#include "books/party_records.h"
#include "books/statements/statement_rows.h"
#include "export/csv_writer.h"
#include "export/statement_csv.h"
#include "utils/dates/record_day.h"
#include "utils/money_utils.h"

#include <cmath>

namespace EmployeeRecords {

namespace {

// Without a range the date is not looked at, so a record with an unreadable date is still listed.
bool inRange(const QString &date, const std::optional<DayRange> &range) {
    return !range || range->containsDateText(date);
}

// An id that is not in the map gives the same text as no id at all.
QString nameOf(const QHash<qint64, QString> &names, const std::optional<qint64> &id, const QString &none) {
    return id ? names.value(*id, none) : none;
}

bool shows(const QString &selected, const QString &type) { return selected == allTypes || selected == type; }

// Cents, with a negative zero written as 0.
double cents(double value) { return MoneyUtils::roundToMoney(value) + 0.0; }

} // namespace

QList<RecordRow> buildRows(const Sources &sources, const Filter &filter) {
    // The maps are built once per load, so naming a row is a hash lookup and not a search through
    // the parties.
    const QHash<qint64, QString> customers = StatementRows::partyNamesById(sources.customers);
    const QHash<qint64, QString> suppliers = StatementRows::partyNamesById(sources.suppliers);
    QList<RecordRow> rows;
    // Each type is tested before its loop, so a list the filter excludes is not walked.
    if (shows(filter.type, incomeType))
        for (const Income &income : sources.incomes)
            if (income.employeeId == filter.employeeId && inRange(income.incomeDate, filter.range))
                rows.append({income.incomeDate, incomeType, nameOf(customers, income.customerId, noCustomer),
                             income.amount, income.discount, income.paymentMethod.displayText(),
                             income.note.value_or(QString()), income.id});
    // Remittance rows carry a discount of 0, which leaves their discount cell in the file empty.
    if (shows(filter.type, remittanceType))
        for (const Remittance &remittance : sources.remittances)
            if (remittance.employeeId == filter.employeeId && inRange(remittance.remittanceDate, filter.range))
                rows.append({remittance.remittanceDate, remittanceType,
                             nameOf(suppliers, remittance.supplierId, noSupplier), remittance.amount, 0,
                             remittance.paymentMethod.displayText(), remittance.note.value_or(QString()),
                             remittance.id});
    // Rows arrive here grouped by type; this sort sets the display order, and the last argument
    // names the type that goes first on equal dates.
    PartyRecords::sortByDateAndKind(rows, filter.descending, filter.incomeFirst ? incomeType : remittanceType);
    return rows;
}

Summary calculateSummary(const QList<RecordRow> &rows) {
    Summary s;
    for (const RecordRow &row : rows) {
        // Any type text other than incomeType is summed as a remittance.
        if (row.type == incomeType) {
            // Rounding after each addition keeps binary remainders from building up: 0.1 + 0.2
            // gives 0.30000000000000004, which becomes 0.3 before the next row is added.
            s.totalIncome = cents(s.totalIncome + row.amount);
            s.totalDiscount = cents(s.totalDiscount + row.discount);
            ++s.incomeCount;
        } else {
            s.totalRemittance = cents(s.totalRemittance + row.amount);
            ++s.remittanceCount;
        }
    }
    // Discounts stay out of the net: income 100 with discount 5 and remittance 30 give 70.
    s.netIncome = cents(s.totalIncome - s.totalRemittance);
    return s;
}

MoneyText moneyText(MoneyPlace place, double value) {
    // The magnitude has no sign of its own, so each case can put its sign in front without
    // doubling it: an income row of -12.5 becomes "-" and the text of 12.5, in red.
    const QString magnitude = MoneyUtils::formatMoneyValue(std::abs(value));
    switch (place) {
    case MoneyPlace::incomeRow:
        if (MoneyUtils::isNegative(value))
            return {u'-' + magnitude, false};
        return {u'+' + MoneyUtils::formatMoneyValue(value), true};
    case MoneyPlace::remittanceRow:
        if (MoneyUtils::isNegative(value))
            return {u'+' + magnitude, true};
        return {MoneyUtils::formatWithPrefix(QStringLiteral("-"), value), false};
    case MoneyPlace::incomeFigure:
        if (MoneyUtils::isNegative(value))
            return {QStringLiteral("-¥") + magnitude, false};
        return {QStringLiteral("+¥") + magnitude, true};
    // Zero falls on the other side than in a remittance row: a total of 0 is "+¥" in green, a row
    // of 0 is red.
    case MoneyPlace::remittanceFigure:
        if (MoneyUtils::isPositive(value))
            return {QStringLiteral("-¥") + magnitude, false};
        return {QStringLiteral("+¥") + magnitude, true};
    }
    return {};
}

MoneyText rowAmount(const RecordRow &row) {
    return moneyText(row.type == incomeType ? MoneyPlace::incomeRow : MoneyPlace::remittanceRow, row.amount);
}

MoneyText averageIncome(const Summary &s) {
    // Without this return, 0.0 / 0 would give NaN as the average.
    if (s.incomeCount == 0)
        return {QStringLiteral("¥0.00"), true};
    // The quotient is passed on unrounded, so 100 over 3 incomes reaches the formatter as
    // 33.333...
    return moneyText(MoneyPlace::incomeFigure, s.totalIncome / s.incomeCount);
}

MoneyText averageRemittance(const Summary &s) {
    if (s.remittanceCount == 0)
        return {QStringLiteral("¥0.00"), false};
    return moneyText(MoneyPlace::remittanceFigure, s.totalRemittance / s.remittanceCount);
}

QString discountText(double discount) {
    return MoneyUtils::isPositive(discount) ? u'¥' + MoneyUtils::formatMoneyValue(discount) : QString();
}

namespace {

// A row's amount in the file: the sign by money direction, no "¥".
QString exportAmount(const RecordRow &row) {
    // The sign is chosen after rounding, so an income of -0.001 counts as 0 and takes the "+"
    // branch. An income of -20 gets "-", a remittance of -20 gets "+".
    const double r = cents(row.amount);
    const bool income = row.type == incomeType;
    if (r >= 0)
        return MoneyUtils::formatWithPrefix(income ? QStringLiteral("+") : QStringLiteral("-"), r);
    return (income ? u'-' : u'+') + MoneyUtils::formatMoneyValue(cents(std::abs(row.amount)));
}

QString exportDiscount(double discount) {
    // Compared after rounding: a discount of 0.004 becomes 0 and leaves the cell empty.
    const double d = cents(discount);
    return d > 0 ? MoneyUtils::formatMoneyValue(d) : QString();
}

} // namespace

QString exportText(const ExportInput &input, const Clock &clock) {
    const Summary &s = input.summary;
    QList<QStringList> lines;
    lines.append({QStringLiteral("员工业务记录 - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))});
    lines.append({QStringLiteral("导出时间: ") + TimeText::audit(clock())});
    lines.append({QStringLiteral("员工: ") + input.employeeName});
    lines.append({QStringLiteral("类型筛选: ") + input.type});
    lines.append({StatementCsv::dateFilterLine(input.range)});
    lines.append(QStringList());
    // Seven columns; the record lines and the total line below must fill the same seven in this
    // order.
    lines.append({QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("客户/供应商"), QStringLiteral("金额"),
                  QStringLiteral("优惠"), QStringLiteral("付款方式"), QStringLiteral("备注")});
    for (const RecordRow &row : input.rows)
        lines.append({recordDayText(row.date), row.type, row.relatedName, exportAmount(row), exportDiscount(row.discount),
                      row.paymentMethod, row.note});
    lines.append(QStringList());
    // Only the plus is added here; a negative net goes to formatMoneyValue with its sign. The
    // amounts above are signed by direction, so this figure is their sum: +100 and -30 give +70.
    const QString net = (MoneyUtils::isNegative(s.netIncome) ? QString() : QStringLiteral("+")) +
                        MoneyUtils::formatMoneyValue(s.netIncome);
    const QString discount = s.totalDiscount > 0 ? MoneyUtils::formatMoneyValue(s.totalDiscount) : QString();
    lines.append({QStringLiteral("总计"), QString(), QString(), net, discount, QString(), QString()});
    return CsvWriter::write(lines);
}

QString exportBaseName(const QString &employeeName, const QString &type) {
    // An empty type is treated as no filter, which avoids a doubled underscore in the name.
    if (type == allTypes || type.isEmpty())
        return employeeName + QStringLiteral("_业务记录");
    return employeeName + u'_' + type + QStringLiteral("_业务记录");
}

} // namespace EmployeeRecords
