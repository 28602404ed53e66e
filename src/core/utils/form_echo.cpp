/*
 * Compares sent and stored values at a form's precision: day, cent or trimmed text.
 */
#include "utils/form_echo.h"

#include "utils/dates/record_day.h"

#include <QtGlobal>

#include <cmath>

namespace FormEcho {

bool sameDate(const std::optional<QString> &sent, const std::optional<QString> &stored) {
    if (sent == stored)
        return true;
    // Only a bare day matches loosely; a sent text with a time must equal the stored one exactly.
    if (!sent || !stored || sent->size() != 10 || !isBookDayText(*sent))
        return false;
    const std::optional<QDate> day = recordDay(*stored);
    return day && day == recordDay(*sent);
}

bool sameMoney(std::optional<double> sent, std::optional<double> stored) {
    if (!sent || !stored)
        return sent.has_value() == stored.has_value();
    // NaN and infinity have no cents to round, so they count as changed.
    if (!std::isfinite(*sent) || !std::isfinite(*stored))
        return false;
    // 33.33 and 33.333 both give 3333.
    return qRound64(*sent * 100) == qRound64(*stored * 100);
}

bool sameTrimmedText(const std::optional<QString> &sent, const std::optional<QString> &stored) {
    const QString a = sent.value_or(QString()).trimmed();
    const QString b = stored.value_or(QString()).trimmed();
    return a == b;
}

} // namespace FormEcho
