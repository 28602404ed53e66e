// Which automatic backups a rotation deletes: the copies kept spread over time (the newest
// few, the first of each recent day, the first of each recent week) within the number kept, so
// that a copy from before an accident outlives days of changing books.

#include "backup/backup_rotation.h"

#include <QDateTime>
#include <QtTest>

#include <algorithm>

namespace {
// A Monday: the weeks of the cases start on their first day.
const QDateTime kMonday(QDate(2025, 3, 3), QTime(8, 0, 0));

QString pathAt(const QDateTime &when) { return when.toString(QStringLiteral("yyyyMMdd_HHmmss")); }

// Copies every `minutes` from `start`, `count` of them, each a rotation after it as a run does;
// the copies left, oldest first.
QList<BackupRotation::Copy> rotateEvery(const QDateTime &start, int minutes, int count, int keep) {
    QList<BackupRotation::Copy> left;
    for (int i = 0; i < count; ++i) {
        const QDateTime when = start.addSecs(qint64(i) * minutes * 60);
        left.append({pathAt(when), when});
        const QStringList gone = BackupRotation::toDelete(left, keep);
        if (left.size() > keep && left.size() - gone.size() != keep)
            qFatal("the rotation left %d copies", int(left.size() - gone.size()));
        left.removeIf([&gone](const BackupRotation::Copy &c) { return gone.contains(c.path); });
    }
    return left;
}
} // namespace

class TstBackupRotation : public QObject {
    Q_OBJECT
private slots:
    // Within the number nothing goes; nothing kept deletes all, oldest first; over it the
    // newest quarter, the first copy of each day and then of each week stay.
    void theCopiesKeptAreSpreadOverTime() {
        QList<BackupRotation::Copy> few;
        for (int i = 0; i < 3; ++i)
            few.append({QString::number(i), kMonday.addSecs(i * 60)});
        QVERIFY(BackupRotation::toDelete(few, 3).isEmpty());
        QCOMPARE(BackupRotation::toDelete(few, 0), (QStringList{"0", "1", "2"}));

        // One copy a day for 30 days, 8 kept: the 2 newest, 3 days, 3 weeks.
        QList<BackupRotation::Copy> daily;
        for (int d = 0; d < 30; ++d)
            daily.append({pathAt(kMonday.addDays(d)), kMonday.addDays(d)});
        const QStringList gone = BackupRotation::toDelete(daily, 8);
        QCOMPARE(gone.size(), qsizetype(22));
        QStringList kept;
        for (const auto &c : daily)
            if (!gone.contains(c.path))
                kept << c.path;
        // Days 29 and 28 (newest), 27, 26, 25 (days), then the Mondays of the weeks before:
        // day 21 (Monday of day 25's week), 14, 7.
        QStringList expected;
        for (int d : {7, 14, 21, 25, 26, 27, 28, 29})
            expected << pathAt(kMonday.addDays(d));
        QCOMPARE(kept, expected);
        // Deleted oldest first.
        QCOMPARE(gone.first(), pathAt(kMonday));
    }

    // The measured case: a copy every 15 minutes, 20 kept, an accident at 12:00 on the first
    // day, then changing books for 7 days. The newest-20 rotation lost the last copy from
    // before it after 5 hours; the spread keeps one, and a copy of every one of the last 7 days.
    void aCopyFromBeforeAnAccidentOutlivesAWeek_data() {
        QTest::addColumn<int>("hours");
        QTest::newRow("5 hours") << 5;
        QTest::newRow("1 day") << 24;
        QTest::newRow("7 days") << 7 * 24;
        QTest::newRow("20 days") << 20 * 24;
    }
    void aCopyFromBeforeAnAccidentOutlivesAWeek() {
        QFETCH(int, hours);
        const QDateTime accident = kMonday.addSecs(4 * 3600);
        const int runs = hours * 4 + 4 * 4; // from 08:00, the accident at 12:00
        const QList<BackupRotation::Copy> left = rotateEvery(kMonday, 15, runs, 20);
        QCOMPARE(left.size(), qsizetype(20));
        QVERIFY2(std::any_of(left.begin(), left.end(), [&](const auto &c) { return c.time < accident; }),
                 "no copy from before the accident");
        // The newest copies are there too.
        const QDateTime last = kMonday.addSecs(qint64(runs - 1) * 15 * 60);
        QVERIFY(std::any_of(left.begin(), left.end(), [&](const auto &c) { return c.time == last; }));
        if (hours >= 7 * 24) {
            QSet<QDate> days;
            for (const auto &c : left)
                days.insert(c.time.date());
            for (int d = 0; d < 7; ++d)
                QVERIFY2(days.contains(last.date().addDays(-d)), qPrintable(last.date().addDays(-d).toString()));
        }
    }

    // A copy kept as the first of its day stays while its day is among the days kept: later
    // copies of the same day never push it out.
    void theFirstCopyOfADayStays() {
        const QList<BackupRotation::Copy> left = rotateEvery(kMonday, 60, 24 * 3 + 1, 10);
        const QDateTime firstOfDay2 = kMonday.addDays(1).addSecs(-8 * 3600); // 00:00 of the second day
        QVERIFY(std::any_of(left.begin(), left.end(), [&](const auto &c) { return c.time == firstOfDay2; }));
        QVERIFY(std::any_of(left.begin(), left.end(), [&](const auto &c) { return c.time == kMonday; }));
    }
};

QTEST_GUILESS_MAIN(TstBackupRotation)
#include "tst_backup_rotation.moc"
