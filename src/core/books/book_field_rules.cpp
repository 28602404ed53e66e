/*
 * Checks figures and names against a fixed list of rules. The list gives each numeric field of
 * each table a label and a sign rule; the lookup finds the entry, the judging step turns entry and
 * value into a problem text or none, and the throwing functions join label and problem into one
 * ApiError. No state changes between calls.
 */
#include "books/book_field_rules.h"

#include "models/api_error.h"
#include "utils/book_number.h"

namespace BookFieldRules {

const QList<NumberRule> &numberRules() {
    // Built on the first call and kept, so the pointers numberRule hands out stay usable
    // afterwards.
    static const QList<NumberRule> rules{
        {"products", "stock", "库存", Sign::nonNegative},
        {"purchases", "quantity", "数量", Sign::nonZero},
        {"purchases", "totalPurchasePrice", "总价", Sign::any},
        {"sales", "quantity", "数量", Sign::positive},
        {"sales", "totalSalePrice", "总价", Sign::any},
        {"returns", "quantity", "数量", Sign::positive},
        {"returns", "totalReturnPrice", "总价", Sign::any},
        {"income", "amount", "金额", Sign::any},
        {"income", "discount", "优惠", Sign::any},
        {"remittance", "amount", "金额", Sign::any},
    };
    return rules;
}

const NumberRule *numberRule(std::string_view table, std::string_view key) {
    for (const NumberRule &rule : numberRules())
        if (table == rule.table && key == rule.key)
            return &rule;
    return nullptr;
}

QString outOfRangeProblem() {
    // Fixed notation with 12 decimals and the integer cast keep both limits free of exponents such
    // as 1e-12 and 1e+12.
    return QStringLiteral("超出范围（非零数值的绝对值须在%1到%2之间）")
        .arg(QString::number(kSmallestBookNumber, 'f', 12), QString::number(qint64(kLargestBookNumber)));
}

QString outOfHeldRangeProblem() { return QStringLiteral("的数值超出范围"); }

std::optional<QString> numberProblem(const NumberRule &rule, double value) {
    // Magnitude comes before sign: a NaN compares false with 0 and would pass the positive and
    // nonNegative cases below.
    if (!isTypedBookNumber(value))
        return outOfRangeProblem();
    switch (rule.sign) {
    case Sign::positive:
        if (value <= 0)
            return QStringLiteral("必须大于0");
        break;
    case Sign::nonZero:
        if (value == 0)
            return QStringLiteral("不能为0");
        break;
    case Sign::nonNegative:
        if (value < 0)
            return QStringLiteral("不能为负数");
        break;
    case Sign::any:
        break;
    }
    return std::nullopt;
}

void requireNumber(std::string_view table, std::string_view key, double value) {
    const NumberRule *rule = numberRule(table, key);
    if (!rule)
        return;
    if (const std::optional<QString> problem = numberProblem(*rule, value))
        throw ApiError(QString::fromUtf8(rule->label) + *problem, QStringLiteral("VALIDATION_ERROR"), 400);
}

void requireNumber(std::string_view table, std::string_view key, const std::optional<double> &value) {
    if (value)
        requireNumber(table, key, *value);
}

void requireChangedNumber(std::string_view table, std::string_view key, const std::optional<double> &value,
                          const std::optional<double> &held) {
    // The comparison is exact. A held stock of -3 sent again as -3 passes, while changing it to -2
    // is refused as negative. With no held figure the value is judged like a new one.
    if (value && !(held && *value == *held))
        requireNumber(table, key, *value);
}

bool isBookName(const QString &name) { return !name.trimmed().isEmpty(); }

void requireName(const QString &label, const QString &name) {
    if (!isBookName(name))
        throw ApiError(label + QStringLiteral("不能为空"), QStringLiteral("VALIDATION_ERROR"), 400);
}

} // namespace BookFieldRules
