/*
 * Maps payment methods to their texts and back through one table.
 */
#include "models/records/payment_method.h"

#include <array>

namespace {
struct MethodText {
    const char *name;
    const char *display;
};
// Indexed by the enum's value, so the rows must keep the order of `Value`: `wechat` is 1 and finds
// the second row. A new method needs a row at its own position.
constexpr std::array<MethodText, 3> kMethods{{
    {"cash", "现金"},
    {"wechat", "微信转账"},
    {"bankCard", "银行卡"},
}};
} // namespace

QString PaymentMethod::displayText() const { return QString::fromUtf8(kMethods[_v].display); }

PaymentMethod PaymentMethod::fromString(const QString &text) {
    for (std::size_t i = 0; i < kMethods.size(); ++i)
        if (text == QString::fromUtf8(kMethods[i].display))
            return PaymentMethod(Value(i));
    return cash;
}

QString PaymentMethod::toString() const {
    return QStringLiteral("PaymentMethod.") + QString::fromLatin1(kMethods[_v].name);
}
