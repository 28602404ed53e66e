#include "backup/backup_schedule.h"

#include "utils/dates/iso_date_time.h"
#include "utils/json_utils.h"

#include <algorithm>

namespace BackupSchedule {

using namespace std::chrono;

NextTime nextOnStart(TimePoint now, const std::optional<QString> &lastBackupText, std::optional<TimePoint> storedNext,
                     minutes interval) {
    // No time this program chooses lies more than one interval ahead; one that does was written
    // by a clock that ran ahead, or by hand, and would stop the timed backups without a word.
    const TimePoint latest = now + interval;
    if (storedNext && *storedNext > now && *storedNext <= latest)
        return {*storedNext, true};
    if (!lastBackupText)
        return {latest, false};
    const std::optional<TimePoint> last = parseTime(*lastBackupText);
    if (!last)
        return {latest, false};
    if (*last + interval > now)
        return {std::min(*last + interval, latest), false};
    return {now + seconds(10), false};
}

milliseconds timerDelay(TimePoint now, TimePoint next) {
    const auto left = duration_cast<milliseconds>(next - now);
    if (duration_cast<seconds>(left).count() <= 0)
        return seconds(1);
    return left;
}

qint64 secondsUntil(TimePoint now, TimePoint next) {
    const qint64 s = duration_cast<seconds>(next - now).count();
    return s > 0 ? s : 0;
}

QString countdownText(std::optional<qint64> seconds) {
    if (!seconds)
        return QStringLiteral("未启动");
    const qint64 s = *seconds;
    if (s <= 0)
        return QStringLiteral("即将备份...");
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 r = s % 60;
    if (h >= 1)
        return QStringLiteral("%1 小时 %2 分钟 %3 秒").arg(h).arg(m).arg(r);
    if (m >= 1)
        return QStringLiteral("%1 分钟 %2 秒").arg(m).arg(r);
    return QStringLiteral("%1 秒").arg(r);
}

QString timeText(TimePoint when) { return TimeText::localIso(when); }

std::optional<TimePoint> parseTime(const QString &text) {
    const auto parsed = IsoDateTime::parse(text);
    // The clock counts nanoseconds in 64 bits (about 1677 to 2262): a damaged text beyond the
    // years a backup can have is none, never a time past what the clock holds.
    if (!parsed || parsed->date.year() < 1900 || parsed->date.year() >= 2200)
        return std::nullopt;
    return TimePoint(duration_cast<system_clock::duration>(microseconds(parsed->toMicrosecondsSinceEpoch())));
}

} // namespace BackupSchedule
