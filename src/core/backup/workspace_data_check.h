#pragma once

// The check of a workspace data file's "data" before an overwrite writes anything: the import
// of a file and the restore of an automatic backup, into a local or a server workspace alike.
// A file the books could not hold, or would read back differently, is refused whole, with the
// first fault named by table, row and field ("第 12 条销售记录的数量不是数字"), so that nothing
// is replaced by rows that would make the workspace unreadable afterwards. What the books can
// already hold is never refused: a backup this program wrote restores into its workspace.
//
// What each row must be:
// - "id" and the party references ("supplierId", "customerId", "employeeId"): absent, null or
//   an integer; ids are unique within a table. A reference other than 0 that names no row of
//   the file's table of that party (the party was deleted after the record named it) becomes
//   what a party delete leaves: 0, and none for a product's supplier; a note says so.
// - names ("name" of parties and products, "productName" of purchases, sales and returns): a
//   text with more than blanks; party and product names are unique within their table, and a
//   record's product name names a product of the file.
// - numbers (stock, quantity, totals, amount, discount): a JSON number under its field's rule
//   (BookFieldRules: the books' bounds on both sides, and the field's sign); quantity and
//   amount are required, the others may be absent or null.
// - dates: a text, kept as it stands (the lists read any text, by its day when it has one); a
//   text not in the books' day form is noted. "incomeDate" and "remittanceDate" are required,
//   the stock records' dates may be absent or null.
// - texts (notes, description, unit, payment method): absent, null or a text. A unit outside
//   "斤", "公斤", "袋", "件", "瓶" becomes "公斤" and a payment method outside "现金", "微信转账",
//   "银行卡" becomes "现金", in `data` itself, and a note names the row.
// A note or refusal quotes a value by its first 50 code points at most.

#include "models/api_error.h"
#include "utils/json_utils.h"

#include <QStringList>

namespace WorkspaceDataCheck {

// Throws ApiError with code "VALIDATION_ERROR" at the first fault; its message names the
// table, the row (counted from 1) and the field. `data` is the file's "data" object; a table
// that is absent or null counts as empty. Otherwise maps the references to missing parties in
// `data` and returns what was kept or mapped, one note a row and field ("第 1 条销售记录的客户
// （编号 1）在文件中找不到，已记为已删除"), in the order of the file.
QStringList checkAndMap(Json &data);

} // namespace WorkspaceDataCheck
