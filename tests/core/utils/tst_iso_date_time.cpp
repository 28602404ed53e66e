/*
 * Checks how a date text is taken apart into date, time, microseconds and zone offset, and how a
 * stored text is rewritten for display. Each check is a pair of slots: the one ending in _data
 * fills a table, and QtTest runs its partner once per row, where QFETCH reads the columns by name.
 * Both tables include unreadable texts: parsing yields no value for them, while formatting hands
 * the text back. The slots share no state, so a row can be run alone.
 */
#include "utils/dates/iso_date_time.h"

#include <QtTest>

class TstIsoDateTime : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void formattedTime_data();
    void formattedTime();
};

void TstIsoDateTime::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("microsecond");
    QTest::addColumn<int>("offset"); // -1: no zone
    const QDate d(2024, 3, 5);
    QTest::newRow("date") << "2024-03-05" << true << d << QTime(0, 0) << 0 << -1;
    QTest::newRow("compact date") << "20240305" << true << d << QTime(0, 0) << 0 << -1;
    QTest::newRow("T") << "2024-03-05T14:07:09" << true << d << QTime(14, 7, 9) << 0 << -1;
    QTest::newRow("blank") << "2024-03-05 14:07:09" << true << d << QTime(14, 7, 9) << 0 << -1;
    QTest::newRow("hour and minute") << "2024-03-05T14:07" << true << d << QTime(14, 7) << 0 << -1;
    QTest::newRow("compact time") << "20240305T140709" << true << d << QTime(14, 7, 9) << 0 << -1;
    // The fraction is scaled to six digits: .120 becomes 120000 and, further down, ,5 becomes
    // 500000. Reading the digits as a plain number would give 120 and 5.
    QTest::newRow("milliseconds") << "2024-03-05T14:07:09.120" << true << d << QTime(14, 7, 9) << 120000 << -1;
    QTest::newRow("microseconds") << "2024-03-05T14:07:09.120457" << true << d << QTime(14, 7, 9) << 120457 << -1;
    // The seventh digit is dropped, not rounded: .1204579 gives 120457, where rounding would give
    // 120458.
    QTest::newRow("nanoseconds cut") << "2024-03-05T14:07:09.1204579" << true << d << QTime(14, 7, 9) << 120457 << -1;
    QTest::newRow("comma fraction") << "2024-03-05T14:07:09,5" << true << d << QTime(14, 7, 9) << 500000 << -1;
    QTest::newRow("Z") << "2024-03-05T14:07:09Z" << true << d << QTime(14, 7, 9) << 0 << 0;
    // The offset is reported beside the time and not applied to it: the hour stays 14, and 8 ×
    // 3600 gives 28800.
    QTest::newRow("+08:00") << "2024-03-05T14:07:09+08:00" << true << d << QTime(14, 7, 9) << 0 << 28800;
    // The sign covers the minutes too: -(5 × 3600 + 30 × 60) is -19800.
    QTest::newRow("-0530") << "2024-03-05T14:07:09-0530" << true << d << QTime(14, 7, 9) << 0 << -19800;
    QTest::newRow("+08") << "2024-03-05T14:07:09.5+08" << true << d << QTime(14, 7, 9) << 500000 << 28800;
    QTest::newRow("blank before zone") << "2024-03-05 14:07:09 Z" << true << d << QTime(14, 7, 9) << 0 << 0;
    QTest::newRow("empty") << "" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("words") << "abc" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("month 13") << "2024-13-01" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("30 February") << "2024-02-30" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("hour 25") << "2024-03-05T25:00" << false << QDate() << QTime() << 0 << -1;
    // Hyphens come both or not at all; a mix of the two date forms is refused.
    QTest::newRow("half hyphenated") << "2024-0305" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("dangling T") << "2024-03-05T" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("dangling point") << "2024-03-05T14:07:09." << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("zone on a date") << "2024-03-05Z" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("trailing text") << "2024-03-05T14:07:09x" << false << QDate() << QTime() << 0 << -1;
    QTest::newRow("slashes") << "2024/03/05" << false << QDate() << QTime() << 0 << -1;
}

void TstIsoDateTime::parse() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = IsoDateTime::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    // Without a value there is nothing to compare, and reading through the empty optional below
    // would be undefined.
    if (!valid)
        return;
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(int, microsecond);
    QFETCH(int, offset);
    QCOMPARE(parsed->date, date);
    QCOMPARE(QTime(parsed->hour, parsed->minute, parsed->second), time);
    QCOMPARE(parsed->microsecond, microsecond);
    // Z gives an offset of 0 and a text without a zone gives none, so value_or(-1) keeps the two
    // apart.
    QCOMPARE(parsed->offsetSeconds.value_or(-1), offset);
}

void TstIsoDateTime::formattedTime_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("audit form unchanged") << "2024-03-05 14:07:09" << "2024-03-05 14:07:09";
    // Blanks around a readable text are removed, but the unparsable " abc " further down keeps its
    // own.
    QTest::newRow("audit form trimmed") << " 2024-03-05 14:07:09 " << "2024-03-05 14:07:09";
    QTest::newRow("19 chars with blank not a date") << "abcdefghi jklmnopqr" << "abcdefghi jklmnopqr";
    QTest::newRow("T and milliseconds") << "2024-03-05T14:07:09.123" << "2024-03-05 14:07:09";
    QTest::newRow("date alone") << "2024-03-05" << "2024-03-05 00:00:00";
    QTest::newRow("Z shown in UTC") << "2024-03-05T06:07:09Z" << "2024-03-05 06:07:09";
    // Display moves a zoned time to UTC, which can change the day: 06:07:09 minus eight hours is
    // 22:07:09 on 4 March. Texts without a zone keep their time as written.
    QTest::newRow("offset shown in UTC") << "2024-03-05T06:07:09+08:00" << "2024-03-04 22:07:09";
    QTest::newRow("not a date") << "abc" << "abc";
    QTest::newRow("unparsable kept untrimmed") << " abc " << " abc ";
    QTest::newRow("empty") << "" << "";
}

void TstIsoDateTime::formattedTime() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(IsoDateTime::formattedTime(stored), shown);
}

QTEST_GUILESS_MAIN(TstIsoDateTime)
#include "tst_iso_date_time.moc"
