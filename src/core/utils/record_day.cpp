/*
 * Reduces date text to its day through IsoDateTime.
 */
#include "record_day.h"

#include "iso_date_time.h"

std::optional<QDate> recordDay(const QString &dateText) {
    // Trimming a view copies no text.
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(QStringView(dateText).trimmed());
    if (!parsed)
        return std::nullopt;
    return parsed->date;
}
