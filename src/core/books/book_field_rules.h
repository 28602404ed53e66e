#pragma once

// The typed rule of each numeric field of the books: what a figure the user typed or changed
// may be, checked by the repository writes (local and server alike, before anything is sent)
// on the fields a write changes, never on a figure the write carries as the books hold it.
// What the books hold is read by the held rule (utils/book_number.h): every reader, the
// untouched fields of a form, exports, backups and the whole-file check of an import or restore.
//
// A typed figure is finite, and zero or between kSmallestBookNumber and kLargestBookNumber in
// magnitude. The sign rules are those the dialogs and the business server both hold: a sale's
// or a customer return's quantity is above 0, a purchase's is not 0 (a negative one sends goods
// back to the supplier), a product's stock is not negative. Totals, amounts and discounts may
// carry either sign (a negative income is a refund).

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace BookFieldRules {

enum class Sign {
    any,
    positive,    // above 0
    nonZero,     // either sign, never 0
    nonNegative, // 0 or above
};

struct NumberRule {
    const char *table; // the data file's table key ("sales", "products", ...)
    const char *key;   // the field's key in bodies and files ("quantity", "stock", ...)
    const char *label; // the field as the user reads it ("数量")
    Sign sign;
};

// Every numeric field of every table, in the order of the data file's tables.
const QList<NumberRule> &numberRules();

// The rule of `key` in `table`; nullptr for a field that is no figure of the books.
const NumberRule *numberRule(std::string_view table, std::string_view key);

// Why `value` cannot be typed into the field, after the field's label: "超出范围（…）",
// "必须大于0", "不能为0", "不能为负数"; none when it can.
std::optional<QString> numberProblem(const NumberRule &rule, double value);

// Throws ApiError "VALIDATION_ERROR" (400) "<label><problem>" ("数量必须大于0") when `value`
// cannot be typed into `key` of `table`. A field without a rule passes.
void requireNumber(std::string_view table, std::string_view key, double value);
void requireNumber(std::string_view table, std::string_view key, const std::optional<double> &value);
// As requireNumber, unless `value` is `held`, the figure the edited record already holds: an
// edit carries what it did not change as stored, and only what the user typed is judged.
void requireChangedNumber(std::string_view table, std::string_view key, const std::optional<double> &value,
                          const std::optional<double> &held);

// A name (of a party or a product, a record's product name) holds more than blanks; the
// same text is the name everywhere (names are compared as stored, blanks included).
bool isBookName(const QString &name);
// Throws ApiError "VALIDATION_ERROR" (400) "<label>不能为空" for a name that is not one.
void requireName(const QString &label, const QString &name);

// "超出范围（非零数值的绝对值须在0.000000000001到1000000000000之间）": the magnitude part of
// the typed rule.
QString outOfRangeProblem();

// "的数值超出范围": what the whole-file check says, after the field, of a figure the books
// cannot hold (not finite, or beyond kLargestHeldNumber), in the readers' words.
QString outOfHeldRangeProblem();

} // namespace BookFieldRules
