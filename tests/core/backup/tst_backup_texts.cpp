// The backup screens' texts: the age groups by calendar day around midnight and a month end,
// the relative and full times, the sizes, the last-backup text and the intervals with the
// wheel's extra row.

#include "backup/backup_texts.h"

#include <QtTest>

// Needed by the lastBackupTime table, whose column holds an optional text: empty means no backup
// was ever stored.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
QDateTime at(int y, int m, int d, int h, int min, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }
} // namespace

// The functions that depend on the present moment take it as an argument, so each row sets both
// ends of the span and nothing here reads the real clock.
class TstBackupTexts : public QObject {
    Q_OBJECT

private slots:
    // The group follows the difference in calendar dates, not hours: 0 days or a time ahead is 今天,
    // 1 is 昨天, 2 to 6 本周, 7 to 29 本月, and from 30 on 更早.
    void timeCategory_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("category");
        // Wednesday 2025-03-05.
        QTest::newRow("two hours ago") << at(2025, 3, 5, 12, 0) << at(2025, 3, 5, 14, 0) << "今天";
        QTest::newRow("a moment ahead") << at(2025, 3, 5, 14, 5) << at(2025, 3, 5, 14, 0) << "今天";
        // Only 40 minutes apart, but midnight lies between them, so this is already yesterday.
        QTest::newRow("23:50 seen at 00:30") << at(2025, 3, 4, 23, 50) << at(2025, 3, 5, 0, 30) << "昨天";
        QTest::newRow("across a month end") << at(2025, 1, 31, 23, 50) << at(2025, 2, 1, 0, 30) << "昨天";
        // Nearly 48 hours apart and still yesterday, whereas the next row, at 26 hours, spans two
        // dates and falls into 本周.
        QTest::newRow("00:10 the day before, seen at 23:50") << at(2025, 3, 4, 0, 10) << at(2025, 3, 5, 23, 50) << "昨天";
        QTest::newRow("Monday 23:00 seen Wednesday 01:00") << at(2025, 3, 3, 23, 0) << at(2025, 3, 5, 1, 0) << "本周";
        // February 27 lies in the calendar week before March 5, so 本周 means the last six days and
        // not the week since Monday.
        QTest::newRow("6 calendar days") << at(2025, 2, 27, 23, 59) << at(2025, 3, 5, 0, 1) << "本周";
        QTest::newRow("7 calendar days") << at(2025, 2, 26, 12, 0) << at(2025, 3, 5, 12, 0) << "本月";
        QTest::newRow("29 days") << at(2025, 2, 4, 12, 0) << at(2025, 3, 5, 12, 0) << "本月";
        QTest::newRow("30 days") << at(2025, 2, 3, 12, 0) << at(2025, 3, 5, 12, 0) << "更早";
        QTest::newRow("a year") << at(2024, 3, 5, 12, 0) << at(2025, 3, 5, 12, 0) << "更早";
    }
    void timeCategory() {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, category);
        QCOMPARE(BackupTexts::timeCategory(time, now), category);
    }

    void relativeAndFullTimes_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << "刚刚";
        QTest::newRow("61 s") << qint64(61) << "1 分钟前";
        // 3599 / 60 is 59.98; units are cut, not rounded, so the text never reaches "60 分钟前".
        QTest::newRow("59 min 59 s") << qint64(3599) << "59 分钟前";
        QTest::newRow("3 h") << qint64(3 * 3600) << "3 小时前";
        QTest::newRow("23 h 59 min") << qint64(86399) << "23 小时前";
        // Older times turn into a date and time without seconds: 14:07:09 less two days reads
        // 14:07.
        QTest::newRow("2 days") << qint64(2 * 86400) << "2025-03-03 14:07";
        // Negative seconds ago put the time ten minutes after now; it reads as just now, not as a
        // negative count.
        QTest::newRow("ahead") << qint64(-600) << "刚刚";
    }
    void relativeAndFullTimes() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = at(2025, 3, 5, 14, 7, 9);
        QCOMPARE(BackupTexts::relativeTime(now.addSecs(-secondsAgo), now), text);
        // Does not depend on the row. The hour 4 checks the padding with a zero.
        QCOMPARE(BackupTexts::fullTime(at(2025, 3, 5, 4, 7, 9)), QStringLiteral("2025-03-05 04:07:09"));
    }

    void fileSizes() {
        // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
        // megabyte, so it stays in KB and rounds up to 1024.0.
        const QList<std::pair<qint64, QString>> cases = {{0, "0 B"},          {1023, "1023 B"},      {1024, "1.0 KB"},
                                                         {1536, "1.5 KB"},    {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
                                                         {5767168, "5.5 MB"}};
        for (const auto &[bytes, text] : cases)
            QCOMPARE(BackupTexts::fileSize(bytes), text);
    }

    void lastBackupTime_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("never") << std::optional<QString>() << "从未备份";
        QTest::newRow("59 s") << std::optional<QString>("2025-03-05T13:59:10") << "刚刚";
        QTest::newRow("ahead") << std::optional<QString>("2025-03-05T15:00:00") << "刚刚";
        QTest::newRow("5 min") << std::optional<QString>("2025-03-05T13:55:09") << "5 分钟前";
        QTest::newRow("90 min") << std::optional<QString>("2025-03-05T12:30:09") << "1 小时前";
        // Unlike relativeTime, which changes to a date for older times, this text goes on counting
        // in days: 25 h is one whole day.
        QTest::newRow("25 h") << std::optional<QString>("2025-03-04T13:00:09") << "1 天前";
        // A stored text that cannot be read is told apart from no backup at all, which reads 从未备份.
        QTest::newRow("unparsable") << std::optional<QString>("昨天下午") << "未知";
    }
    void lastBackupTime() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, text);
        QCOMPARE(BackupTexts::lastBackupTime(stored, at(2025, 3, 5, 14, 0, 9)), text);
    }

    void intervalsAndTheWheel() {
        // Only the largest whole unit is shown and the rest is dropped: 90 minutes read as 1 hour,
        // and 1439, a minute short of a day, as 23 hours.
        const QList<std::pair<int, QString>> cases = {{1, "1 分钟"},   {15, "15 分钟"}, {59, "59 分钟"}, {60, "1 小时"},
                                                      {90, "1 小时"},  {360, "6 小时"}, {1439, "23 小时"}, {1440, "1 天"},
                                                      {2880, "2 天"}};
        for (const auto &[minutes, text] : cases)
            QCOMPARE(BackupTexts::interval(minutes), text);
        // The parentheses around the list keep the macro from taking its commas as argument
        // separators.
        QCOMPARE(BackupTexts::intervalOptions(), (QList<int>{1, 5, 10, 20, 30, 60, 120, 360}));
        // The current interval is always a row: the default 15 between 10 and 20.
        QCOMPARE(BackupTexts::intervalWheel(15), (QList<int>{1, 5, 10, 15, 20, 30, 60, 120, 360}));
        // 30 is already an option, so the wheel must not show it twice.
        QCOMPARE(BackupTexts::intervalWheel(30), BackupTexts::intervalOptions());
        // An interval above the largest option goes to the end, so the rows stay in ascending
        // order.
        QCOMPARE(BackupTexts::intervalWheel(720), (QList<int>{1, 5, 10, 20, 30, 60, 120, 360, 720}));
    }
};

QTEST_GUILESS_MAIN(TstBackupTexts)
#include "tst_backup_texts.moc"
