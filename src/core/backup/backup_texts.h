#pragma once

// The texts the backup screens show of times, sizes and intervals, as plain functions of the
// values and of "now" (local time), so that they can be checked without a clock or a screen.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace BackupTexts {

// The age groups of the backup list, in display order.
const QStringList &timeCategories();

// The group of a backup modified at `time`, seen at `now`, both in local time, by calendar
// days: "今天" the same date (or a time ahead of now), "昨天" the day before, "本周" under 7
// days, "本月" under 30, "更早" otherwise.
QString timeCategory(const QDateTime &time, const QDateTime &now);

// How long ago `time` was: "刚刚" under a minute (and for a time ahead), "n 分钟前", "n 小时前",
// then the date and time to the minute ("2025-03-01 09:05").
QString relativeTime(const QDateTime &time, const QDateTime &now);
// The full time to the second: "2025-03-01 09:05:07".
QString fullTime(const QDateTime &time);
// "1023 B", "1.5 KB", "1.0 MB".
QString fileSize(qint64 bytes);

// The "上次备份" text of the stored time text: "从未备份" without one, "未知" when it does not
// read, else "刚刚", "n 分钟前", "n 小时前" or "n 天前".
QString lastBackupTime(const std::optional<QString> &stored, const QDateTime &now);

// The note on a backup of an earlier version that may be another workspace's of the user.
QString undecidedOwner();
// The note on a backup whose header names no workspace id.
QString undecidedOwnerWithoutId();
// The words of a manual backup that found the books as the newest backup holds them, with
// that backup's time: no new file was written.
QString unchangedBackup(const QDateTime &newestBackupTime);

// "15 分钟", "1 小时", "6 小时", "1 天": whole units, the remainder dropped.
QString interval(int minutes);

// The intervals the settings offer, in minutes.
const QList<int> &intervalOptions();
// The wheel's rows for the current interval: the options, and the current one in its place by
// size when it is not one of them, so that the wheel can always open on it.
QList<int> intervalWheel(int current);

} // namespace BackupTexts
