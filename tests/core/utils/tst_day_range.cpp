// The day of a record's date text, and ranges of whole local days: presets from a fixed
// clock, both ends included, open ends, and texts without a readable date.
#include "utils/dates/day_range.h"
#include "utils/dates/record_day.h"

#include <QtTest>

#include <optional>

using OptDate = std::optional<QDate>;
// The test tables below hold these two types as columns, and addColumn and QFETCH find a column's
// type through Qt's meta-type system.
Q_DECLARE_METATYPE(OptDate)
Q_DECLARE_METATYPE(DayRange::Preset)

namespace {

// The instant is copied into the lambda as milliseconds, so the clock outlives `local` and gives
// the same time on every call. Milliseconds are fine enough to keep 23:59:59.999 on its own day.
// The rows build their times without a zone, so they are local times and name the same local day
// on any machine.
Clock clockAt(const QDateTime &local) {
    return [ms = local.toMSecsSinceEpoch()] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)); };
}

} // namespace

class TstDayRange : public QObject {
    Q_OBJECT
private slots:
    // An empty optional stands for a text without a readable day. The rows with a time expect the
    // same day as the bare date, so neither the time nor the zone may change the result.
    void recordDayOfTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptDate>("day");
        QTest::newRow("day") << "2024-03-05" << OptDate(QDate(2024, 3, 5));
        QTest::newRow("date-time") << "2024-03-05T14:07:09.120" << OptDate(QDate(2024, 3, 5));
        QTest::newRow("blank separator") << "2024-03-05 23:59:59" << OptDate(QDate(2024, 3, 5));
        // The date as written, not moved into local time.
        QTest::newRow("zoned late evening") << "2024-03-05T23:30:00Z" << OptDate(QDate(2024, 3, 5));
        QTest::newRow("compact") << "20240305" << OptDate(QDate(2024, 3, 5));
        QTest::newRow("blanks around") << "  2024-03-05 " << OptDate(QDate(2024, 3, 5));
        QTest::newRow("empty") << "" << OptDate();
        QTest::newRow("null") << QString() << OptDate();
        QTest::newRow("words") << "昨天" << OptDate();
        // The shape is right but the day does not exist, so matching digits and hyphens alone
        // would not be enough.
        QTest::newRow("30 February") << "2024-02-30" << OptDate();
        QTest::newRow("slashes") << "2024/03/05" << OptDate();
    }
    void recordDayOfTexts() {
        QFETCH(QString, text);
        QFETCH(OptDate, day);
        QCOMPARE(recordDay(text), day);
    }

    // What a write takes as a record day, and how a date is shown, for the texts a server or a
    // hand-edited file may hold.
    void bookFormAndDisplay_data() {
        // The two results are independent: the compact date and the one with blanks around it are
        // shown as a day, yet are refused as book form. A text may be readable for display and
        // still not be accepted for writing.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bookForm");
        QTest::addColumn<QString>("shown");
        QTest::newRow("day") << "2024-03-05" << true << "2024-03-05";
        QTest::newRow("last second") << "2024-03-31 23:59:59" << true << "2024-03-31";
        QTest::newRow("T") << "2024-03-31T23:59:59" << true << "2024-03-31";
        QTest::newRow("zone") << "2024-03-31T16:00:00Z" << true << "2024-03-31";
        QTest::newRow("minutes") << "2024-03-31 18:00" << true << "2024-03-31";
        QTest::newRow("fractions") << "2024-03-05T23:30:00.120" << true << "2024-03-05";
        QTest::newRow("short month") << "2024-3-15" << false << "日期无法识别";
        QTest::newRow("slashes") << "2024/03/20" << false << "日期无法识别";
        QTest::newRow("compact") << "20240325" << false << "2024-03-25";
        QTest::newRow("no such month") << "2024-13-45" << false << "日期无法识别";
        QTest::newRow("day first") << "05/03/2024" << false << "日期无法识别";
        // A seconds field of one digit makes the whole text unreadable; the good date in front of
        // it is not salvaged.
        QTest::newRow("time cut off") << "2024-03-05T23:30:0" << false << "日期无法识别";
        QTest::newRow("blanks around") << " 2024-03-05 " << false << "2024-03-05";
        // Empty text is shown as empty, not as the unrecognised-date message that other unreadable
        // texts get.
        QTest::newRow("empty") << "" << false << "";
    }
    void bookFormAndDisplay() {
        QFETCH(QString, text);
        QFETCH(bool, bookForm);
        QFETCH(QString, shown);
        QCOMPARE(isBookDayText(text), bookForm);
        QCOMPARE(recordDayText(text), shown);
    }

    void presets_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<DayRange::Preset>("preset");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // 5 March 2024 is a Tuesday. One second past midnight, an error of a few seconds or a
        // conversion to another zone could land on the day before.
        const QDateTime tuesday(QDate(2024, 3, 5), QTime(0, 0, 1));
        QTest::newRow("today just after midnight") << tuesday << DayRange::Preset::today << QDate(2024, 3, 5) << QDate(2024, 3, 5);
        QTest::newRow("today just before midnight")
            << QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)) << DayRange::Preset::today << QDate(2024, 3, 5) << QDate(2024, 3, 5);
        // The week begins on Monday and ends today, not on the coming Sunday: from Tuesday 5 March
        // it is 4 to 5 March.
        QTest::newRow("week on a Tuesday") << tuesday << DayRange::Preset::thisWeek << QDate(2024, 3, 4) << QDate(2024, 3, 5);
        QTest::newRow("week on a Monday")
            << QDateTime(QDate(2024, 3, 4), QTime(8, 0)) << DayRange::Preset::thisWeek << QDate(2024, 3, 4) << QDate(2024, 3, 4);
        // Sunday closes the week begun six days earlier. Counting weeks from Sunday would give 10
        // March as the first day here.
        QTest::newRow("week on a Sunday")
            << QDateTime(QDate(2024, 3, 10), QTime(8, 0)) << DayRange::Preset::thisWeek << QDate(2024, 3, 4) << QDate(2024, 3, 10);
        // The first day is today minus seven, and today is included: 3 March back seven days over
        // the leap day is 25 February, so the range covers eight dates.
        QTest::newRow("last 7 days over a month end")
            << QDateTime(QDate(2024, 3, 3), QTime(8, 0)) << DayRange::Preset::last7Days << QDate(2024, 2, 25) << QDate(2024, 3, 3);
        // Counted the same way: 5 March minus 30 days is 4 February, 31 dates with both ends.
        QTest::newRow("last 30 days") << tuesday << DayRange::Preset::last30Days << QDate(2024, 2, 4) << QDate(2024, 3, 5);
        // Unlike the week, the month runs to its last day even when that is still to come: on 10
        // February the range already ends on the 29th.
        QTest::newRow("month, leap February")
            << QDateTime(QDate(2024, 2, 10), QTime(8, 0)) << DayRange::Preset::thisMonth << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("month, December")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 0)) << DayRange::Preset::thisMonth << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    }
    void presets() {
        QFETCH(QDateTime, now);
        QFETCH(DayRange::Preset, preset);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const DayRange range = DayRange::preset(preset, clockAt(now));
        QCOMPARE(range.first(), OptDate(first));
        QCOMPARE(range.last(), OptDate(last));
        // The time bounds follow from the days: midnight of the first and the last millisecond of
        // the last, so a record late on the final evening is still inside.
        QCOMPARE(range.startTime(), QDateTime(first, QTime(0, 0)));
        QCOMPARE(range.endTime(), QDateTime(last, QTime(23, 59, 59, 999)));
    }

    void holdsRecords_data() {
        QTest::addColumn<OptDate>("first");
        QTest::addColumn<OptDate>("last");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("held");
        const OptDate mar1(QDate(2024, 3, 1)), mar5(QDate(2024, 3, 5));
        QTest::newRow("first day") << mar1 << mar5 << "2024-03-01" << true;
        QTest::newRow("last day, late evening") << mar1 << mar5 << "2024-03-05T23:59:59.999" << true;
        QTest::newRow("day after") << mar1 << mar5 << "2024-03-06T00:00:00" << false;
        QTest::newRow("day before, late") << mar1 << mar5 << "2024-02-29 23:59:59" << false;
        QTest::newRow("one-day range") << mar5 << mar5 << "2024-03-05T12:00:00" << true;
        // Reversed ends are not swapped: no day is both on or after 5 March and on or before 1
        // March, so even 3 March is left out.
        QTest::newRow("first after last") << mar5 << mar1 << "2024-03-03" << false;
        QTest::newRow("only a first day, later") << mar1 << OptDate() << "2030-01-01" << true;
        QTest::newRow("only a first day, earlier") << mar1 << OptDate() << "2024-02-29" << false;
        QTest::newRow("only a last day, earlier") << OptDate() << mar5 << "1999-01-01" << true;
        QTest::newRow("only a last day, later") << OptDate() << mar5 << "2024-03-06" << false;
        // One bound is enough to exclude a text without a readable day, since it cannot be placed;
        // with both ends open the same text is held.
        QTest::newRow("unreadable under a bound") << mar1 << mar5 << "无日期" << false;
        QTest::newRow("empty under a bound") << OptDate() << mar5 << "" << false;
        QTest::newRow("unreadable without bound") << OptDate() << OptDate() << "无日期" << true;
        // These optionals do hold a value, but an invalid QDate. It counts as an open end,
        // otherwise the empty text would be refused.
        QTest::newRow("invalid dates are no bound") << OptDate(QDate()) << OptDate(QDate()) << "" << true;
    }
    void holdsRecords() {
        QFETCH(OptDate, first);
        QFETCH(OptDate, last);
        QFETCH(QString, text);
        QFETCH(bool, held);
        QCOMPARE(DayRange::custom(first, last).containsDateText(text), held);
    }

    // No clock is passed, as this preset does not depend on today. Open ends give invalid start
    // and end times, so callers have to check isBounded or isValid before using them as limits.
    void allHoldsEverything() {
        const DayRange all = DayRange::preset(DayRange::Preset::all);
        QVERIFY(!all.isBounded());
        QVERIFY(all.containsDateText(QString()));
        QVERIFY(!all.startTime().isValid());
        QVERIFY(!all.endTime().isValid());
        QCOMPARE(all, DayRange());
    }
};

QTEST_GUILESS_MAIN(TstDayRange)
#include "tst_day_range.moc"
