#pragma once

// The check of a workspace data file's "data" before an overwrite writes anything: the import
// of a file and the restore of an automatic backup, into a local or a server workspace alike.
// A file the books could not hold is refused whole, with the first fault named by table, row
// and field ("第 12 条销售记录的数量不是数字"), so that nothing is replaced by rows that would
// make the workspace unreadable afterwards.
//
// What each row must be:
// - "id" and the party references ("supplierId", "customerId", "employeeId"): absent, null or
//   an integer; ids are unique within a table; a reference other than 0 names a row of the
//   file's own table of that party.
// - names ("name" of parties and products, "productName" of purchases, sales and returns): a
//   text with more than blanks; party and product names are unique within their table, and a
//   record's product name names a product of the file.
// - numbers (stock, quantity, totals, amount, discount): a finite JSON number within the
//   books' bound (kLargestTypedNumber); quantity and amount are required, the others may be
//   absent or null.
// - record days: in the books' form (isBookDayText); "incomeDate" and "remittanceDate" are
//   required, the stock records' dates may be absent or null.
// - texts (notes, description, unit, payment method): absent, null or a text.

#include "models/api_error.h"
#include "utils/json_utils.h"

namespace WorkspaceDataCheck {

// Throws ApiError with code "VALIDATION_ERROR" at the first fault; its message names the
// table, the row (counted from 1) and the field. `data` is the file's "data" object; a table
// that is absent or null counts as empty.
void check(const Json &data);

} // namespace WorkspaceDataCheck
