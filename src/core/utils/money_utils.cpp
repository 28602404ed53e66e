#include "utils/money_utils.h"

#include "utils/book_number.h"
#include "utils/format_quantity.h"
#include "utils/json_utils.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Room for the 309 integer digits of the largest double, sign, point and fraction digits.
constexpr int kTextBuffer = 400;

std::string toFixedChars(double value, int decimals) {
    char buf[kTextBuffer];
    // Correctly rounded from the exact binary value (exact ties are handled by the caller).
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

// Adds one unit in the last place to the magnitude of a decimal text: "-0.12" -> "-0.13",
// "9.99" -> "10.00".
void incrementMagnitude(std::string &text) {
    for (auto i = text.size(); i-- > 0;) {
        char &c = text[i];
        if (c == '.')
            continue;
        if (c == '-')
            break;
        if (c != '9') {
            ++c;
            return;
        }
        c = '0';
    }
    text.insert(text.front() == '-' ? 1 : 0, 1, '1');
}

double readBack(const std::string &text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

QString MoneyUtils::_fixedText(double value, int decimals) {
    // The exact value lies halfway between two texts of `decimals` digits only when
    // value * 2^(decimals+1) is an odd integer; then its text with one more digit is exact and
    // ends in 5, and the tie goes away from zero.
    const double scaled = std::ldexp(value, decimals + 1);
    const bool tie = std::isfinite(scaled) && std::trunc(scaled) == scaled && std::fmod(scaled, 2.0) != 0.0;
    if (!tie)
        return QString::fromStdString(toFixedChars(value, decimals));
    std::string text = toFixedChars(value, decimals + 1);
    text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    incrementMagnitude(text);
    return QString::fromStdString(text);
}

double MoneyUtils::_roundTo(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    const double rounded = readBack(_fixedText(value, decimals).toStdString());
    return rounded == 0 ? 0.0 : rounded;
}

double MoneyUtils::roundToMoney(Amount amount) {
    return amount ? _roundTo(*amount, 2) : 0.0;
}

double MoneyUtils::roundTypedMoney(double amount) {
    return isTypedBookNumber(amount) ? roundToMoney(amount) : amount;
}

QString MoneyUtils::formatMoneyValue(Amount amount) {
    const double rounded = roundToMoney(amount);
    if (!std::isfinite(rounded))
        return JsonUtils::realText(rounded);
    return _fixedText(rounded, 2);
}

QString MoneyUtils::formatMoneyWithSymbol(Amount amount) {
    return QStringLiteral("¥ ") + formatMoneyValue(amount);
}

QString MoneyUtils::formatSignedMoney(Amount amount) {
    if (isNegative(amount))
        return QStringLiteral("-¥") + formatMoneyValue(-roundToMoney(amount));
    return QStringLiteral("¥") + formatMoneyValue(amount);
}

QString MoneyUtils::formatWithPrefix(QString prefix, Amount amount) {
    if (roundToMoney(amount) == 0)
        prefix.remove(QLatin1Char('-'));
    return prefix + formatMoneyValue(amount);
}

bool MoneyUtils::isNegative(Amount amount) {
    return roundToMoney(amount) < 0;
}

bool MoneyUtils::isPositive(Amount amount) {
    return roundToMoney(amount) > 0;
}

QString MoneyUtils::formatEditableNumber(double value) {
    const double rounded = _roundTo(value, 6);
    if (!std::isfinite(rounded))
        return JsonUtils::realText(rounded);
    if (std::trunc(rounded) == rounded)
        return QString::fromStdString(toFixedChars(rounded, 0));
    QString text = _fixedText(rounded, 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Six decimals of a large figure write its binary tail (999999999999.99 held as
    // 999999999999.98999...): past 15 significant digits the field shows the figure as the
    // lists do, which also keeps an untouched prefill within what a user may type.
    qsizetype digits = 0;
    bool leading = true;
    for (const QChar c : std::as_const(text)) {
        if (!c.isDigit() || (leading && c == QLatin1Char('0')))
            continue;
        leading = false;
        ++digits;
    }
    if (digits > 15 && text.contains(QLatin1Char('.')))
        return formatQuantity(rounded);
    return text;
}
