#pragma once

// The CSV text of a customer statement: four head lines, the rows in display order, the
// summary and the formula, written by CsvWriter.

#include "books/statements/statement_rows.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

namespace CustomerStatementCsv {

struct Input {
    QList<Json> rows;
    StatementRows::Summary summary;
    std::optional<DayRange> range; // the range the rows were loaded with
    QString customerName;
    std::optional<QString> username; // none: "未知用户"
};

// "导出时间" is the clock's local time to the second.
QString build(const Input &input, const Clock &clock);

} // namespace CustomerStatementCsv
