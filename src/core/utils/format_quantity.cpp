#include "format_quantity.h"

#include "json_utils.h"

#include <charconv>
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
