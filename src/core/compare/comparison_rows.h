#pragma once

// The first normalisation of the rows a comparison reads from a workspace: each table's row
// (from the local database or a server page, lowerCamelCase or snake_case keys) becomes a row
// with the fixed keys of the workspace data file, so a workspace snapshot has the file's shape.
//
// It keeps ids, owner ids, times and the product's version (which the difference engine
// ignores), keeps texts untrimmed and numbers unrounded, and fills defaults where a value is
// missing: 0 for stock, quantities, amounts and discounts, "公斤" for a unit, "现金" for a
// payment method, the empty text for a name, product name, income or remittance date. A data
// file's rows do not pass through here: they go to the engine as they are.

#include "utils/json_utils.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace ComparisonRows {

// The value under the first of `keys` that the row holds, even a null one (so
// {"supplierId": null, "supplier_id": 3} gives null); null when it holds none of them.
Json pick(const Json &row, std::initializer_list<const char *> keys);

// Readers that never fail: null stays null, and what they cannot read gives null.
// An integer unchanged, another number truncated toward zero, anything else read from its text
// form ("12" -> 12, "x" -> null).
Json toInt(const Json &value);
// A number as a real number; anything else read from its text form, blanks at the ends ignored.
Json toDouble(const Json &value);
// Anything but null in its text form.
Json toStringOrNull(const Json &value);

// The nine table names of a snapshot, in its order: "products", "suppliers", "customers",
// "employees", "purchases", "sales", "returns", "income", "remittance".
const QStringList &tableNames();

// The normalised row of a table of `tableNames` (an unknown table gives the row unchanged).
Json normalize(const QString &table, const Json &row);

} // namespace ComparisonRows
