#include "format_quantity.h"

#include "json_utils.h"

#include <charconv>
#include <cmath>

QString formatQuantity(double value) {
    if (!std::isfinite(value))
        return JsonUtils::realText(value);
    // Round to 15 significant digits through their decimal text (to_chars and from_chars
    // ignore the locale), then write the shortest fixed text of the rounded value: it has
    // those digits at most, and never an exponent.
    char buffer[32];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    double rounded = 0;
    std::from_chars(buffer, end, rounded);
    if (rounded == 0)
        return QStringLiteral("0"); // -0.0 as well
    QString text = JsonUtils::realText(rounded);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}
