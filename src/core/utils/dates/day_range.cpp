/*
 * Builds day ranges from picked dates or presets and tests days and record texts against them. An
 * unset end is open, and a range with both ends unset accepts everything before any date is looked
 * at.
 */
#include "utils/dates/day_range.h"

#include "utils/dates/record_day.h"

#include <chrono>

DayRange DayRange::custom(std::optional<QDate> first, std::optional<QDate> last) {
    // An invalid QDate stands for "not picked", like none.
    if (first && !first->isValid())
        first.reset();
    if (last && !last->isValid())
        last.reset();
    return DayRange(first, last);
}

QDate DayRange::today(const Clock &clock) {
    const auto sinceEpoch = clock().time_since_epoch();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

DayRange DayRange::preset(Preset preset, const Clock &clock) {
    // Returns before the clock is called, since no bound needs today's date.
    if (preset == Preset::all)
        return DayRange();
    const QDate now = today(clock);
    switch (preset) {
    case Preset::all:
        break;
    case Preset::today:
        return DayRange(now, now);
    case Preset::thisWeek:
        // `dayOfWeek` runs from 1 for Monday to 7 for Sunday: on a Wednesday 1 - 3 = -2 leads back
        // to Monday, and on a Monday the shift is 0.
        return DayRange(now.addDays(1 - now.dayOfWeek()), now);
    case Preset::last7Days:
        return DayRange(now.addDays(-7), now);
    case Preset::last30Days:
        return DayRange(now.addDays(-30), now);
    case Preset::thisMonth:
        // Ends on the month's last day, which may lie after today.
        return DayRange(QDate(now.year(), now.month(), 1), QDate(now.year(), now.month(), now.daysInMonth()));
    }
    return DayRange();
}

bool DayRange::contains(QDate day) const {
    if (!isBounded())
        return true;
    // Needed because an invalid date could otherwise pass a range with only a last day.
    if (!day.isValid())
        return false;
    return (!_first || day >= *_first) && (!_last || day <= *_last);
}

bool DayRange::containsDateText(const QString &dateText) const {
    if (!isBounded())
        return true;
    const std::optional<QDate> day = recordDay(dateText);
    return day && contains(*day);
}

QDateTime DayRange::startTime() const {
    if (!_first)
        return QDateTime();
    return _first->startOfDay();
}

QDateTime DayRange::endTime() const {
    if (!_last)
        return QDateTime();
    return _last->endOfDay();
}
