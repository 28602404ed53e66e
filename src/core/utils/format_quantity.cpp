#include "utils/format_quantity.h"

#include "utils/json_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Whole numbers are kept within ±kMaxUnits, so that negating one never overflows.
constexpr std::int64_t kMaxUnits = std::numeric_limits<std::int64_t>::max();

// Multiplies by 10^places; false when the result would leave the range.
bool scaleUp(std::int64_t &units, int places) {
    for (; units != 0 && places > 0; --places) {
        if (units > kMaxUnits / 10 || units < -(kMaxUnits / 10))
            return false;
        units *= 10;
    }
    return true;
}

bool addTo(std::int64_t &sum, std::int64_t term) {
    if ((term > 0 && sum > kMaxUnits - term) || (term < 0 && sum < -kMaxUnits - term))
        return false;
    sum += term;
    return true;
}

// A finite double's shortest decimal text as whole units of its last decimal place:
// 0.25 -> 25 at 2 places, 1500 -> 1500 at 0 places, 1e-7 -> 1 at 7 places.
struct DecimalTerm {
    std::int64_t units = 0;
    int places = 0;
    bool fits = true;
};

DecimalTerm decimalTerm(double value) {
    // The shortest round-trip text in the form "-d.ddde+xx": at most 17 digits, which always fit.
    char buffer[40];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char *p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    DecimalTerm term;
    int digits = 0;
    for (; p != end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        term.units = term.units * 10 + (*p - '0');
        ++digits;
    }
    if (p != end)
        ++p; // the 'e'
    if (p != end && *p == '+')
        ++p; // from_chars takes no plus sign
    int exponent = 0;
    std::from_chars(p, end, exponent);
    term.places = digits - 1 - exponent;
    if (term.places < 0) {
        term.fits = scaleUp(term.units, -term.places);
        term.places = 0;
    }
    if (negative)
        term.units = -term.units;
    return term;
}

} // namespace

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
    QuantitySum term;
    term._sum = quantity;
    term._scale = std::abs(quantity);
    if (std::isfinite(quantity)) {
        const DecimalTerm decimal = decimalTerm(quantity);
        term._units = decimal.units;
        term._places = decimal.places;
        term._exact = decimal.fits;
    } else {
        term._exact = false;
    }
    _add(term, 1);
    return *this;
}

QuantitySum &QuantitySum::operator-=(double quantity) { return *this += -quantity; }

QuantitySum &QuantitySum::operator+=(const QuantitySum &other) {
    _add(other, 1);
    return *this;
}

QuantitySum &QuantitySum::operator-=(const QuantitySum &other) {
    _add(other, -1);
    return *this;
}

void QuantitySum::_add(const QuantitySum &other, int sign) {
    _sum += sign * other._sum;
    _scale = std::max(_scale, other._scale);
    const int places = std::max(_places, other._places);
    if (_exact && other._exact) {
        std::int64_t mine = _units;
        std::int64_t theirs = other._units;
        _exact = scaleUp(mine, places - _places) && scaleUp(theirs, places - other._places) &&
                 addTo(mine, sign * theirs);
        if (_exact)
            _units = mine;
    } else {
        _exact = false;
    }
    _places = places;
}

double QuantitySum::value() const {
    if (_exact) {
        if (_units == 0)
            return 0.0;
        // "units e-places", read back as the nearest double.
        char buffer[48];
        char *end = std::to_chars(buffer, buffer + 24, _units).ptr;
        *end++ = 'e';
        *end++ = '-';
        end = std::to_chars(end, buffer + sizeof buffer, _places).ptr;
        double nearest = 0;
        std::from_chars(buffer, end, nearest);
        return nearest;
    }
    if (!std::isfinite(_sum))
        return _sum;
    // Past the exact range: the binary sum without the residue below the terms' finest decimal
    // place, or below the 15th digit of the largest term when that is coarser.
    double rounded = _sum;
    if (_scale > 0) {
        const int decimals = std::min(_places, 14 - int(std::floor(std::log10(_scale))));
        if (decimals >= 0) {
            char buffer[400];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, _sum, std::chars_format::fixed,
                                              std::min(decimals, 340));
            if (result.ec == std::errc())
                std::from_chars(buffer, result.ptr, rounded);
        }
    }
    rounded = roundQuantity(rounded);
    return rounded == 0 ? 0.0 : rounded;
}

double QuantitySum::of(std::initializer_list<double> terms) {
    QuantitySum sum;
    for (double term : terms)
        sum += term;
    return sum.value();
}

double shownQuantity(double value) {
    if (!std::isfinite(value))
        return value;
    double rounded = roundQuantity(value);
    // The shown unit is the smallest figure anybody types (10^-12): what lies below it is what
    // binary sums leave (0.100000000000001 - 0.1), alone or inside a sum of held figures.
    if (std::abs(rounded) < 1e3) {
        // Fifteen significant digits of a figure below 1000 can reach past the twelfth decimal.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 12);
        if (result.ec == std::errc())
            std::from_chars(buffer, result.ptr, rounded);
    }
    return rounded == 0 ? 0.0 : rounded;
}

QString formatQuantity(double value) {
    if (!std::isfinite(value))
        return JsonUtils::realText(value);
    // The shortest fixed text of the shown value has 15 significant digits at most, and never
    // an exponent.
    const double rounded = shownQuantity(value);
    if (rounded == 0)
        return QStringLiteral("0"); // -0.0 as well
    QString text = JsonUtils::realText(rounded);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

QString formatSignedQuantity(double magnitude, bool negative, const QString &plus) {
    const QString text = formatQuantity(std::abs(magnitude));
    if (text == QLatin1String("0"))
        return plus + text;
    return (negative ? QStringLiteral("-") : plus) + text;
}
