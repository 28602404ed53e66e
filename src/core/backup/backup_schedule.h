#pragma once

// The arithmetic of the backup timer, kept apart from the timer so that it can be checked
// without waiting: when the next timed backup falls, how long the timer waits for it, and the
// countdown the settings screen shows.

#include <QString>

#include <chrono>
#include <optional>

namespace BackupSchedule {

using TimePoint = std::chrono::system_clock::time_point;

// The next backup time chosen when the timed backup starts.
struct NextTime {
    TimePoint when;
    // True when it is the stored next time taken as it stands (it is then not stored again).
    bool stored = false;
};

// A stored next time still ahead, and no more than one interval ahead, wins; otherwise one
// interval after the last backup, or 10 s from now when that has passed already; one interval
// from now when there was no backup yet or its time text does not read. Whatever is chosen is
// never more than one interval from now (a stored time or a last backup ahead of the clock).
NextTime nextOnStart(TimePoint now, const std::optional<QString> &lastBackupText, std::optional<TimePoint> storedNext,
                     std::chrono::minutes interval);

// How long the timer waits for `next`: the time left, but exactly one second when its whole
// seconds are 0 or fewer.
std::chrono::milliseconds timerDelay(TimePoint now, TimePoint next);

// The whole seconds (cut toward zero) from now until `next`, 0 once it has passed.
qint64 secondsUntil(TimePoint now, TimePoint next);

// "1 小时 2 分钟 5 秒", "2 分钟 5 秒", "59 秒", "即将备份..." at 0, "未启动" for none.
QString countdownText(std::optional<qint64> seconds);

// The local date-time text the backup preferences hold, and its reading (none when it does
// not read).
QString timeText(TimePoint when);
std::optional<TimePoint> parseTime(const QString &text);

} // namespace BackupSchedule
