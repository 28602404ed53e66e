#pragma once

// The CSV text of a party's statement, written by CsvWriter: the title with the user, the
// export time, the party, the date filter of the load, an empty line, the header, the rows in
// display order, an empty line, "汇总信息" with the figures, an empty line and the formula.
// The customer's and the supplier's statements differ in their names, their figures and the
// discount column, which only the customer's has.

#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace StatementCsv {

struct Input {
    QString title;       // "客户对账单"
    QString partyLine;   // "客户: 王五"
    std::optional<QString> username; // none: "未知用户"
    std::optional<DayRange> range;   // the range the rows were loaded with
    QList<Json> rows;
    bool withDiscount = false;
    QList<QStringList> figures; // the lines after "汇总信息"
    QString formula;            // the last line
};

// "导出时间" is the clock's local time to the second.
QString build(const Input &input, const Clock &clock);

// "日期筛选: 所有日期" or "日期筛选: 日期范围 (first 至 last)".
QString dateFilterLine(const std::optional<DayRange> &range);

// A figure line: the label, then the sign and the value with two decimals.
QStringList figure(const QString &label, const QString &sign, double value);

} // namespace StatementCsv
