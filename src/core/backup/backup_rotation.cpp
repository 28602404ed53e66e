#include "backup/backup_rotation.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

namespace BackupRotation {

namespace {

// Keeps the first copy of each period (newest period first) not kept yet, until `places` more
// are kept. `order` is newest first, so a period's first copy is its last index there.
void keepFirstOfPeriods(const QList<Copy> &order, std::vector<bool> &kept, qint64 places,
                        const std::function<qint64(const QDateTime &)> &periodOf) {
    qint64 used = 0;
    qsizetype i = 0;
    while (i < order.size() && used < places) {
        const qint64 period = periodOf(order.at(i).time);
        qsizetype first = i;
        while (first + 1 < order.size() && periodOf(order.at(first + 1).time) == period)
            ++first;
        if (!kept[size_t(first)]) {
            kept[size_t(first)] = true;
            ++used;
        }
        i = first + 1;
    }
}

qint64 dayOf(const QDateTime &time) { return time.toLocalTime().date().toJulianDay(); }

qint64 weekOf(const QDateTime &time) {
    // The Monday of the week: weeks counted the same way across a year's end.
    const QDate date = time.toLocalTime().date();
    return date.addDays(1 - date.dayOfWeek()).toJulianDay();
}

} // namespace

QStringList toDelete(const QList<Copy> &copies, qint64 keep) {
    QList<Copy> order = copies;
    std::stable_sort(order.begin(), order.end(), [](const Copy &a, const Copy &b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    std::vector<bool> kept(size_t(order.size()), false);
    if (keep > 0 && order.size() > keep) {
        const qint64 recent = std::max<qint64>(1, keep / 4);
        const qint64 days = (keep - recent) / 2;
        const qint64 weeks = keep - recent - days;
        for (qsizetype i = 0; i < order.size() && i < recent; ++i)
            kept[size_t(i)] = true;
        keepFirstOfPeriods(order, kept, days, &dayOf);
        keepFirstOfPeriods(order, kept, weeks, &weekOf);
        qint64 count = std::count(kept.begin(), kept.end(), true);
        for (qsizetype i = 0; i < order.size() && count < keep; ++i)
            if (!kept[size_t(i)]) {
                kept[size_t(i)] = true;
                ++count;
            }
    } else if (keep > 0) {
        std::fill(kept.begin(), kept.end(), true);
    }
    QStringList gone;
    for (qsizetype i = order.size() - 1; i >= 0; --i)
        if (!kept[size_t(i)])
            gone << order.at(i).path;
    return gone;
}

} // namespace BackupRotation
