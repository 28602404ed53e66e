#pragma once

// A range of whole calendar days in local time, both ends included, either end possibly open.
// A record lies in it when its day (recordDay) lies from the first day to the last; a custom
// end day therefore runs to the end of that day. The presets take "today" from an injected
// clock, so tests fix the day.

#include "utils/json_utils.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class DayRange {
public:
    enum class Preset {
        all,        // no bound
        today,      // today
        thisWeek,   // Monday of this week to today
        last7Days,  // today minus 7 days to today
        last30Days, // today minus 30 days to today (the date pickers' preselection)
        thisMonth,  // the 1st to the last day of this month
    };

    // No bound: holds every record, those without a readable date included.
    DayRange() = default;
    // A chosen range; either end may be open. A first day after the last holds nothing.
    static DayRange custom(std::optional<QDate> first, std::optional<QDate> last);
    static DayRange preset(Preset preset, const Clock &clock = systemClock());

    // The local calendar day of the clock's now.
    static QDate today(const Clock &clock = systemClock());

    std::optional<QDate> first() const { return _first; }
    std::optional<QDate> last() const { return _last; }
    bool isBounded() const { return _first || _last; }

    bool contains(QDate day) const;
    // Whether the record with this date text lies in the range: always when there is no bound;
    // never, under a bound, when the text has no readable date.
    bool containsDateText(const QString &dateText) const;

    // 00:00:00.000 of the first day and 23:59:59.999 of the last, local time; invalid for an
    // open end. For the "start_date"/"end_date" of a server query.
    QDateTime startTime() const;
    QDateTime endTime() const;

    bool operator==(const DayRange &) const = default;

private:
    DayRange(std::optional<QDate> first, std::optional<QDate> last) : _first(first), _last(last) {}

    std::optional<QDate> _first;
    std::optional<QDate> _last;
};
