#include "format_quantity.h"

#include "json_utils.h"

#include <charconv>
#include <algorithm>
#include <cmath>

double roundQuantity(double value) {
    if (!std::isfinite(value))
        return value;
    // Through the decimal text of 15 significant digits (to_chars and from_chars ignore the
    // locale).
    char buffer[32];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    double rounded = 0;
    std::from_chars(buffer, end, rounded);
    return rounded;
}

QuantitySum &QuantitySum::operator+=(double quantity) {
    _sum += quantity;
    _scale = std::max(_scale, std::abs(quantity));
    return *this;
}

QuantitySum &QuantitySum::operator-=(double quantity) { return *this += -quantity; }

QuantitySum &QuantitySum::operator+=(const QuantitySum &other) {
    _sum += other._sum;
    _scale = std::max(_scale, other._scale);
    return *this;
}

QuantitySum &QuantitySum::operator-=(const QuantitySum &other) {
    _sum -= other._sum;
    _scale = std::max(_scale, other._scale);
    return *this;
}

double QuantitySum::value() const {
    if (!std::isfinite(_sum) || !std::isfinite(_scale) || _scale == 0)
        return roundQuantity(_sum) + 0.0;
    // The last of the 15 digits of the largest term sits at this decimal place; a term of
    // 1e15 or more has no fraction digits to keep.
    const int decimals = 14 - int(std::floor(std::log10(_scale)));
    double rounded = _sum;
    if (decimals > 0) {
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, _sum, std::chars_format::fixed,
                                          std::min(decimals, 340));
        if (result.ec == std::errc())
            std::from_chars(buffer, result.ptr, rounded);
    }
    rounded = roundQuantity(rounded);
    return rounded == 0 ? 0.0 : rounded;
}

QString formatQuantity(double value) {
    if (!std::isfinite(value))
        return JsonUtils::realText(value);
    // The shortest fixed text of the rounded value has those 15 digits at most, and never an
    // exponent.
    const double rounded = roundQuantity(value);
    if (rounded == 0)
        return QStringLiteral("0"); // -0.0 as well
    QString text = JsonUtils::realText(rounded);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}
