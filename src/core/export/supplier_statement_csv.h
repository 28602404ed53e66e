#pragma once

// The CSV text of a supplier statement: four head lines, the rows in display order, the
// summary and the formula, written by CsvWriter. Fields are quoted only where CSV needs it:
// amounts keep their leading sign, since the same text is the PDF table's source.

#include "books/statements/supplier_statement.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

namespace SupplierStatementCsv {

struct Input {
    QList<Json> rows;
    SupplierStatement::Summary summary;
    std::optional<DayRange> range; // the range the rows were loaded with
    QString supplierName;
    std::optional<QString> username; // none: "未知用户"
};

// "导出时间" is the clock's local time to the second.
QString build(const Input &input, const Clock &clock);

} // namespace SupplierStatementCsv
