#include "utils/read_typed_number.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QString asciiNumberText(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) // ０ … ９
            c = QChar(char16_t(u'0' + (u - 0xFF10)));
        else if (u == 0xFF0E || u == 0x3002) // ． 。
            c = QLatin1Char('.');
        else if (u == 0xFF0D || u == 0x2212) // － and the minus sign
            c = QLatin1Char('-');
        else if (u == 0xFF0B) // ＋
            c = QLatin1Char('+');
        else if (u == 0xFF0C) // ，: a group separator, refused as "," is
            c = QLatin1Char(',');
        else if (u == 0xFF45 || u == 0xFF25) // ｅ Ｅ
            c = QLatin1Char(u == 0xFF45 ? 'e' : 'E');
    }
    return out;
}

std::optional<double> readTypedNumber(const QString &text) {
    const QString trimmed = asciiNumberText(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QLocale c = QLocale::c();
    // Otherwise "1,5" would read as 15.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

QString largestText() { return QString::number(qint64(kLargestTypedNumber)); }

// Significant digits of the mantissa: from the first nonzero digit to the last nonzero digit,
// and through the last digit of the integer part (a typed "1200" holds four).
int significantDigits(const QString &text) {
    QString digits;
    qsizetype integerDigits = -1;
    for (QChar c : asciiNumberText(text).trimmed()) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (c == QLatin1Char('.'))
            integerDigits = digits.size();
        else if (c.isDigit())
            digits.append(c);
    }
    if (integerDigits < 0)
        integerDigits = digits.size();
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    qsizetype last = digits.size();
    // Zeros after the point only end a text; zeros before it hold places.
    while (last > std::max(first, integerDigits) && digits.at(last - 1) == QLatin1Char('0'))
        --last;
    return int(last - first);
}

} // namespace

std::optional<QString> typedNumberLimitError(const QString &text) {
    const std::optional<double> value = readTypedNumber(text);
    if (!value)
        return std::nullopt;
    if (std::fabs(*value) > kLargestTypedNumber)
        return QStringLiteral("数值不能超过") + largestText();
    if (*value != 0 && std::fabs(*value) < kSmallestBookNumber)
        return QStringLiteral("数值不能小于%1（0 除外）").arg(QString::number(kSmallestBookNumber, 'f', 12));
    if (significantDigits(text) > kMostTypedDigits)
        return QStringLiteral("有效数字不能超过15位");
    return std::nullopt;
}

std::optional<QString> computedAmountLimitError(double amount) {
    if (!std::isfinite(amount) || std::fabs(amount) > kLargestTypedNumber)
        return QStringLiteral("金额不能超过") + largestText();
    return std::nullopt;
}
