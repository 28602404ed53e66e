/*
 * Checks the quantities, prices, supplier and product choice of a goods entry and works out its
 * amounts from the typed texts. The checks return the message to show, or nothing when the input
 * passes, and they stop at the first problem. Calculations read an unreadable number as 0, so they
 * give a result while the user is still typing; the field checks are what report such a text.
 */
#include "books/goods_entry_rules.h"

#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/read_typed_number.h"

#include <cmath>

namespace GoodsEntryRules {

std::optional<QString> positiveQuantityError(const QString &text, std::optional<double> availableStock) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("请输入数量");
    const std::optional<double> quantity = readTypedNumber(text);
    if (!quantity)
        return QStringLiteral("请输入有效数字");
    if (*quantity <= 0)
        return QStringLiteral("数量必须大于0");
    // The limit check comes after the sign check, so a negative number gets the message about its
    // sign.
    if (std::optional<QString> limit = typedNumberLimitError(text))
        return limit;
    // Both sides are rounded alike, so a tiny floating-point remainder does not refuse an entry
    // that uses up the stock exactly. Without a stock figure this check is skipped.
    if (availableStock && roundQuantity(*quantity) > roundQuantity(*availableStock))
        return QStringLiteral("库存不足");
    return std::nullopt;
}

// Unlike positiveQuantityError, this lets a negative quantity such as -3 through and knows no
// stock.
std::optional<QString> nonZeroQuantityError(const QString &text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("请输入数量");
    const std::optional<double> quantity = readTypedNumber(text);
    if (!quantity)
        return QStringLiteral("请输入有效数字");
    if (*quantity == 0)
        return QStringLiteral("数量不能为0");
    if (std::optional<QString> limit = typedNumberLimitError(text))
        return limit;
    return std::nullopt;
}

std::optional<QString> supplierMismatchText(const Product *product, qint64 supplierId) {
    if (!product)
        return QStringLiteral("所选产品不存在，请刷新页面后重试。");
    // A missing supplier and the id 0 mean the same here, so a `supplierId` of 0 never counts as a
    // match.
    if (!product->supplierId || *product->supplierId == 0)
        return QStringLiteral("该产品未分配供应商，请先为产品分配供应商，或选择其他产品。");
    if (*product->supplierId != supplierId)
        return QStringLiteral("所选产品与供应商不匹配，请重新选择正确的供应商或产品。");
    return std::nullopt;
}

std::optional<QString> unitPriceError(const QString &text, const QString &emptyText, const QString &negativeText) {
    if (text.trimmed().isEmpty())
        return emptyText;
    const std::optional<double> price = readTypedNumber(text);
    if (!price)
        return QStringLiteral("请输入有效数字");
    // A price of 0 is accepted; only negative ones are refused.
    if (*price < 0)
        return negativeText;
    return typedNumberLimitError(text);
}

std::optional<QString> totalPriceError(const QString &unitPriceText, const QString &quantityText) {
    // A number past its own limit is refused at its own field; one message is enough.
    if (typedNumberLimitError(unitPriceText) || typedNumberLimitError(quantityText))
        return std::nullopt;
    // Tests the product before rounding, whereas totalPrice rounds it. A blank or unreadable text
    // makes the product 0.
    return computedAmountLimitError(numberOrZero(unitPriceText) * numberOrZero(quantityText));
}

double numberOrZero(const QString &text) { return readTypedNumber(text).value_or(0); }

double totalPrice(const QString &unitPriceText, const QString &quantityText) {
    return MoneyUtils::roundToMoney(numberOrZero(unitPriceText) * numberOrZero(quantityText));
}

bool isUsableQuantity(const QString &quantityText) {
    const std::optional<double> quantity = readTypedNumber(quantityText);
    return quantity && *quantity != 0;
}

// Works backwards from the total: quantity -4 and total 100 give 25, since signs are dropped. A
// zero on either side gives no price, which also rules out dividing by zero.
std::optional<QString> calculatorUnitPrice(const QString &quantityText, const QString &totalText) {
    const std::optional<double> quantity = readTypedNumber(quantityText);
    const std::optional<double> total = readTypedNumber(totalText);
    if (!quantity || !total || *quantity == 0 || *total == 0)
        return std::nullopt;
    return MoneyUtils::formatEditableNumber(std::fabs(*total) / std::fabs(*quantity));
}

// There is nothing to report when no party was chosen or the chosen one is still listed. The id 0
// identifies no record, so its message leaves the number out.
std::optional<QString> missingPartyText(const QString &kind, std::optional<qint64> id, bool listed) {
    if (!id || listed)
        return std::nullopt;
    if (*id == 0)
        return QStringLiteral("原%1已被删除").arg(kind);
    return QStringLiteral("原%1(ID: %2)已被删除").arg(kind).arg(*id);
}

QString missingProductText(const QString &productName) {
    return QStringLiteral("原产品\"") + productName + QStringLiteral("\"已不存在，请重新选择产品");
}

// With stock, a product "A" with 5 in stock reads as "A (5 unit)", the last word being its own
// unit's text.
QString productEntryLabel(const Product &product, bool withStock) {
    if (!withStock)
        return product.name;
    return product.name + QStringLiteral(" (") + formatQuantity(product.stock) + QLatin1Char(' ') +
           product.unit.displayText() + QLatin1Char(')');
}

} // namespace GoodsEntryRules
