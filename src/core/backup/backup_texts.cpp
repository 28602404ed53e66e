/*
 * Turns times, sizes and intervals into the Chinese texts of the backup screens. The functions
 * keep no changing state and take "now" as an argument, so the same input gives the same text.
 * Ages are cut down to whole units by integer division, and absolute times are converted to local
 * time before the shared date helpers format them. Only the stored last backup time has to be
 * parsed first, through BackupSchedule.
 */
#include "backup/backup_texts.h"

#include "backup/backup_schedule.h"

#include <algorithm>

namespace BackupTexts {

namespace {
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Prints the fields of `time` as they stand, so callers convert to local time first.
QString dateAndMinutes(const QDateTime &time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day()) +
           QLatin1Char(' ') + twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}
} // namespace

// timeCategory picks its names by position here, so a change of order must be made in both.
const QStringList &timeCategories() {
    static const QStringList categories = {QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("本周"),
                                           QStringLiteral("本月"), QStringLiteral("更早")};
    return categories;
}

QString timeCategory(const QDateTime &time, const QDateTime &now) {
    // Calendar dates, not elapsed 24-hour periods: 23:50 seen at 00:30 was yesterday.
    const qint64 days = time.toLocalTime().date().daysTo(now.toLocalTime().date());
    const QStringList &names = timeCategories();
    if (days <= 0)
        return names.at(0);
    if (days == 1)
        return names.at(1);
    // A rolling span, not the calendar week: on a Monday, the Saturday before is 2 days back and
    // still falls here.
    if (days < 7)
        return names.at(2);
    if (days < 30)
        return names.at(3);
    return names.at(4);
}

QString relativeTime(const QDateTime &time, const QDateTime &now) {
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("刚刚");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" 分钟前");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral(" 小时前");
    return dateAndMinutes(time.toLocalTime());
}

QString fullTime(const QDateTime &time) {
    const QDateTime local = time.toLocalTime();
    return dateAndMinutes(local) + QLatin1Char(':') + twoDigits(local.time().second());
}

QString fileSize(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString lastBackupTime(const std::optional<QString> &stored, const QDateTime &now) {
    if (!stored)
        return QStringLiteral("从未备份");
    // Text that does not parse, or whose year lies outside 1900 to 2199, gives none.
    const std::optional<BackupSchedule::TimePoint> parsed = BackupSchedule::parseTime(*stored);
    if (!parsed)
        return QStringLiteral("未知");
    const qint64 thenMs = std::chrono::duration_cast<std::chrono::milliseconds>(parsed->time_since_epoch()).count();
    // A time ahead of now (a clock set back) reads as just now.
    const qint64 seconds = qMax<qint64>(0, now.toMSecsSinceEpoch() - thenMs) / 1000;
    if (seconds < 60)
        return QStringLiteral("刚刚");
    // The largest unit is tested first, so the last line is left with 60 to 3599 seconds. 90000
    // seconds give 1 天前.
    if (seconds >= 86400)
        return QString::number(seconds / 86400) + QStringLiteral(" 天前");
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + QStringLiteral(" 小时前");
    return QString::number(seconds / 60) + QStringLiteral(" 分钟前");
}

QString undecidedOwner() { return QStringLiteral("旧版本备份，所属 Workspace 待确认"); }

QString undecidedOwnerWithoutId() { return QStringLiteral("备份未记录 Workspace 编号，所属 Workspace 待确认"); }

QString unchangedBackup(const QDateTime &newestBackupTime) {
    return QStringLiteral("数据与最近一次备份相同，未另存新文件（最近一次备份：%1）").arg(fullTime(newestBackupTime));
}

QString interval(int minutes) {
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" 分钟");
    if (minutes < 1440)
        return QString::number(minutes / 60) + QStringLiteral(" 小时");
    return QString::number(minutes / 1440) + QStringLiteral(" 天");
}

// Keep these ascending: intervalWheel finds the place of another value by binary search.
const QList<int> &intervalOptions() {
    static const QList<int> options = {1, 5, 10, 20, 30, 60, 120, 360};
    return options;
}

QList<int> intervalWheel(int current) {
    // A copy, so the shared options stay unchanged. A current value of 15 goes in between 10 and
    // 20; one already listed is not added twice.
    QList<int> rows = intervalOptions();
    if (!rows.contains(current))
        rows.insert(std::lower_bound(rows.begin(), rows.end(), current), current);
    return rows;
}

} // namespace BackupTexts
