// The arithmetic of the backup timer (the next time, the timer's wait, the countdown) and the
// name of a backup file.

#include "backup/backup_file_rules.h"
#include "backup/backup_schedule.h"

#include <QDateTime>
#include <QtTest>

using namespace std::chrono;
using namespace std::chrono_literals;
using BackupSchedule::TimePoint;

namespace {
// The fixed "now" that the schedule tests pass in, so no result depends on when they run. It is
// built without a time zone and so is local time; timeTextReadsBack expects the same 09:00:00 back
// from timeText on any machine.
const QDateTime kNow(QDate(2025, 3, 1), QTime(9, 0, 0));
// Goes through milliseconds since the epoch, so rows can be written as calendar times and still
// compare exactly as TimePoint values.
TimePoint at(const QDateTime &when) { return TimePoint(milliseconds(when.toMSecsSinceEpoch())); }
} // namespace

// addColumn and QFETCH find a column's type through Qt's meta-type system, so the optional types
// are declared here, before the first table uses them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<TimePoint>)

class TstBackupSchedule : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot first, then nextTimeOnStart once for each row. The rows rank the
    // sources: a stored time counts while it is ahead by at most one interval, then the last
    // backup plus the interval, and failing both, a full interval from now.
    void nextTimeOnStart_data() {
        QTest::addColumn<std::optional<QString>>("last");
        QTest::addColumn<std::optional<TimePoint>>("stored");
        QTest::addColumn<int>("intervalMinutes");
        QTest::addColumn<qint64>("expectedSecondsFromNow");
        // True only where the result is the stored time itself; a newly worked out time gives
        // false, even if it falls at the same distance.
        QTest::addColumn<bool>("keptStored");
        const std::optional<QString> none;
        const std::optional<TimePoint> noStored;
        // Writes the last backup through timeText, so these rows follow the program's own format;
        // rows about foreign or unreadable text spell it out instead.
        const auto text = [](const QDateTime &t) { return std::optional<QString>(BackupSchedule::timeText(at(t))); };
        QTest::newRow("nothing stored, no backup yet") << none << noStored << 15 << qint64(900) << false;
        // The backup fell due 3600 - 900 = 2700 s ago. An overdue backup is expected 10 s after
        // the start, not at once and not a whole interval later.
        QTest::newRow("last backup older than the interval") << text(kNow.addSecs(-3600)) << noStored << 15 << qint64(10) << false;
        // 900 s interval less the 300 s already gone leaves 600 s.
        QTest::newRow("last backup 5 min ago") << text(kNow.addSecs(-300)) << noStored << 15 << qint64(600) << false;
        // The last backup alone would give 600 s, so the 720 s shows that the stored time goes
        // first.
        QTest::newRow("stored next time still ahead")
            << text(kNow.addSecs(-300)) << std::optional<TimePoint>(at(kNow.addSecs(720))) << 15 << qint64(720) << true;
        // With no last backup to count from, a passed stored time gives the full 900 s and not the
        // 10 s of an overdue backup.
        QTest::newRow("stored next time passed") << none << std::optional<TimePoint>(at(kNow.addSecs(-1))) << 15 << qint64(900) << false;
        // A time no run of this program stores (written by hand, or by a clock that ran ahead)
        // is held to one interval from now and stored again, so timed backups go on.
        QTest::newRow("stored next time in 2199")
            << none << std::optional<TimePoint>(at(QDateTime(QDate(2199, 12, 31), QTime(23, 59, 59)))) << 15 << qint64(900) << false;
        // 901 s against a limit of 900 s: together with the next row this fixes the limit as
        // inclusive.
        QTest::newRow("stored next time a second past one interval")
            << none << std::optional<TimePoint>(at(kNow.addSecs(901))) << 15 << qint64(900) << false;
        QTest::newRow("stored next time exactly one interval ahead")
            << none << std::optional<TimePoint>(at(kNow.addSecs(900))) << 15 << qint64(900) << true;
        // Counting from this backup would put off the next one by 30 days and 15 minutes, so a
        // last backup in the future is ignored.
        QTest::newRow("last backup ahead of the clock") << text(kNow.addDays(30)) << noStored << 15 << qint64(900) << false;
        // A stored time must lie strictly after now to be kept; equal counts as passed.
        QTest::newRow("stored next time exactly now") << none << std::optional<TimePoint>(at(kNow)) << 15 << qint64(900) << false;
        QTest::newRow("last backup unreadable") << std::optional<QString>(QStringLiteral("gestern")) << noStored << 15 << qint64(900) << false;
        QTest::newRow("last backup empty") << std::optional<QString>(QString()) << noStored << 15 << qint64(900) << false;
        // The backup was 60 s ago less the fraction, so about 240.123 s of the 300 s remain, which
        // the test cuts to 240.
        QTest::newRow("six-digit fractions of another client")
            << std::optional<QString>(kNow.addSecs(-60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral(".123456"))
            << noStored << 5 << qint64(240) << false;
    }
    void nextTimeOnStart() {
        QFETCH(std::optional<QString>, last);
        QFETCH(std::optional<TimePoint>, stored);
        QFETCH(int, intervalMinutes);
        QFETCH(qint64, expectedSecondsFromNow);
        QFETCH(bool, keptStored);
        const auto next = BackupSchedule::nextOnStart(at(kNow), last, stored, minutes(intervalMinutes));
        // The cast drops fractions of a second, so a row can differ from its expected figure by
        // less than one second and still pass.
        QCOMPARE(duration_cast<seconds>(next.when - at(kNow)).count(), expectedSecondsFromNow);
        QCOMPARE(next.stored, keptStored);
    }

    // The wait: exactly the time left; exactly 1 s when its whole seconds are 0 or fewer.
    void timerDelay_data() {
        QTest::addColumn<qint64>("aheadMs");
        QTest::addColumn<qint64>("delayMs");
        QTest::newRow("10 min") << qint64(600000) << qint64(600000);
        QTest::newRow("1.5 s") << qint64(1500) << qint64(1500);
        // 400 ms holds no whole second, so the wait is raised to 1000 ms, while the 1500 ms above
        // stays unrounded.
        QTest::newRow("0.4 s") << qint64(400) << qint64(1000);
        QTest::newRow("passed") << qint64(-5000) << qint64(1000);
    }
    void timerDelay() {
        QFETCH(qint64, aheadMs);
        QFETCH(qint64, delayMs);
        QCOMPARE(BackupSchedule::timerDelay(at(kNow), at(kNow) + milliseconds(aheadMs)).count(), delayMs);
    }

    void countdown_data() {
        QTest::addColumn<std::optional<qint64>>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("3725") << std::optional<qint64>(3725) << QStringLiteral("1 小时 2 分钟 5 秒");
        // Once hours are shown, minutes and seconds follow even at zero; the next rows show that
        // leading units of zero are left out.
        QTest::newRow("3600") << std::optional<qint64>(3600) << QStringLiteral("1 小时 0 分钟 0 秒");
        QTest::newRow("125") << std::optional<qint64>(125) << QStringLiteral("2 分钟 5 秒");
        QTest::newRow("59") << std::optional<qint64>(59) << QStringLiteral("59 秒");
        QTest::newRow("0") << std::optional<qint64>(0) << QStringLiteral("即将备份...");
        // An empty optional means no timer is running, which has a text of its own, apart from
        // zero seconds left.
        QTest::newRow("no timer") << std::optional<qint64>() << QStringLiteral("未启动");
    }
    void countdown() {
        QFETCH(std::optional<qint64>, seconds);
        QFETCH(QString, text);
        QCOMPARE(BackupSchedule::countdownText(seconds), text);
    }

    void secondsUntilIsCutTowardZero() {
        QCOMPARE(BackupSchedule::secondsUntil(at(kNow), at(kNow) + 1999ms), qint64(1));
        // Cutting -1.999 s alone would give -1; the expected 0 means a passed moment counts as no
        // time left.
        QCOMPARE(BackupSchedule::secondsUntil(at(kNow), at(kNow) - 1999ms), qint64(0));
    }

    // The text carries three digits of milliseconds, so a time in whole milliseconds must come
    // back equal, not just close.
    void timeTextReadsBack() {
        const TimePoint t = at(kNow) + 120ms;
        QCOMPARE(BackupSchedule::timeText(t), QStringLiteral("2025-03-01T09:00:00.120"));
        QCOMPARE(BackupSchedule::parseTime(BackupSchedule::timeText(t)), std::optional<TimePoint>(t));
        // The form is right but February has no 30th, so parsing must return nothing and not roll
        // over into March.
        QVERIFY(!BackupSchedule::parseTime(QStringLiteral("2025-02-30T09:00:00")));
    }

    void backupFileNames_data() {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("门市") << QStringLiteral("门市") << QStringLiteral("auto_backup_门市_local_3_20250301_090502.json");
        // CON is a device name reserved by Windows, so the name part gets "_file"; the next row
        // shows that the check ignores case.
        QTest::newRow("CON") << QStringLiteral("CON") << QStringLiteral("auto_backup_CON_file_local_3_20250301_090502.json");
        QTest::newRow("com1") << QStringLiteral("com1") << QStringLiteral("auto_backup_com1_file_local_3_20250301_090502.json");
        // The slash and the colon each become an underscore, while the trailing dot and space are
        // dropped.
        QTest::newRow("a/b:c. ") << QStringLiteral("a/b:c. ") << QStringLiteral("auto_backup_a_b_c_local_3_20250301_090502.json");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("auto_backup_workspace_local_3_20250301_090502.json");
        // The question mark becomes an underscore and the separator adds its own, hence two in a
        // row.
        QTest::newRow("报表?") << QStringLiteral("报表?") << QStringLiteral("auto_backup_报表__local_3_20250301_090502.json");
        QTest::newRow("control character") << QStringLiteral("a\tb") << QStringLiteral("auto_backup_a_b_local_3_20250301_090502.json");
    }
    void backupFileNames() {
        QFETCH(QString, workspace);
        QFETCH(QString, fileName);
        // Hour, minute and second have one digit each, so the expected 090502 also checks the
        // padding with zeros.
        const QDateTime when(QDate(2025, 3, 1), QTime(9, 5, 2));
        QCOMPARE(BackupFileRules::backupFileName(workspace, WorkspaceKey::local(3), when), fileName);
        // Same name, same second, another workspace: another file.
        const QString server = BackupFileRules::backupFileName(workspace, WorkspaceKey::server(3, QStringLiteral("http://127.0.0.1:9")), when);
        QVERIFY(server != fileName);
        QVERIFY(server.contains(QStringLiteral("_server_")));
    }
};

QTEST_GUILESS_MAIN(TstBackupSchedule)
#include "tst_backup_schedule.moc"
