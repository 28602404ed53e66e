#pragma once

// The CSV text of a party's statement, written by CsvWriter: the title with the user, the
// export time, the party, the date filter of the load, an empty line, the header, the rows in
// display order, an empty line, "汇总信息" with the figures, an empty line and the formula.
// The customer's and the supplier's statements differ in their names, their figures and the
// discount column, which only the customer's has. Fields are quoted only where CSV needs it:
// amounts keep their leading sign, since the same text is the PDF table's source.

#include "books/statements/statement_rows.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

namespace StatementCsv {

struct Input {
    StatementRows::Counterparty party = StatementRows::Counterparty::customer;
    QList<Json> rows;
    // StatementRows::calculateSummary of the rows for the same party.
    StatementRows::Summary summary;
    std::optional<DayRange> range; // the range the rows were loaded with
    QString partyName;
    std::optional<QString> username; // none: "未知用户"
};

// "导出时间" is the clock's local time to the second.
QString build(const Input &input, const Clock &clock);

// "日期筛选: 所有日期" or "日期筛选: 日期范围 (first 至 last)".
QString dateFilterLine(const std::optional<DayRange> &range);

} // namespace StatementCsv
