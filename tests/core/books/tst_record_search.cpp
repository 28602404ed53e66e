// The search of the record lists: tokens, the record-ID reading, the party names, and the
// filter over prepared entries (tokens, choices, record ID and the date range together).
#include "books/record_search.h"
#include "models/records/party.h"
#include "utils/dates/record_day.h"

#include <QtTest>

namespace {

// The date goes through recordDay once, here, so the filter compares prepared days rather than
// texts. The default empty text gives an entry without a day.
RecordSearchEntry entry(qint64 id, QStringList texts, QStringList facets = {}, const QString &date = {}) {
    return {id, texts, facets, recordDay(date)};
}

// Sets nothing but the range, so acceptance depends on the date alone.
RecordFilter rangeFilter(QDate first, QDate last) {
    RecordSearchCriteria c;
    c.range = DayRange::custom(first, last);
    return RecordFilter(c);
}

} // namespace

// The tests follow the parts of a search: reading the typed text into tokens or an id, looking up
// party names, then RecordFilter applied to a single entry with one kind of criterion at a time.
class TstRecordSearch : public QObject {
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void recordIds_data();
    void recordIds();
    void partyNamesKeepTheFirstOfEachIdAndName();
    void dateRange_data();
    void dateRange();
    void oneDayRangeKeepsThatDayOnly();
    void tokensMustEachMatchSomeText();
    void choicesRecordIdAndInForce();
    void longSearchTextIsJustNoMatch();
};

// Only the ordinary space separates tokens, and they come out in lower case. Runs of spaces
// produce no empty tokens, while a tab or the full-width space U+3000 remains part of its token.
void TstRecordSearch::tokens_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("spaces around and doubled") << "  Abc  de " << QStringList{"abc", "de"};
    QTest::newRow("full-width space joins") << QString::fromUtf8("a\u3000b") << QStringList{QString::fromUtf8("a\u3000b")};
    QTest::newRow("tab stays inside") << "a\tb c" << QStringList{"a\tb", "c"};
    QTest::newRow("empty") << "   " << QStringList{};
    QTest::newRow("chinese") << QString::fromUtf8("尿素 张三") << QStringList{QString::fromUtf8("尿素"), QString::fromUtf8("张三")};
}

void TstRecordSearch::tokens() {
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QCOMPARE(searchTokens(text), tokens);
}

// An empty Id() means the text is not a whole number that fits into 64 bits. Nothing is read in
// part: "7x" is not 7 and "4.0" is not 4.
void TstRecordSearch::recordIds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("id");
    using Id = std::optional<qint64>;
    QTest::newRow("plain") << "42" << Id(42);
    QTest::newRow("framed by spaces") << " 42 " << Id(42);
    QTest::newRow("plus") << "+42" << Id(42);
    QTest::newRow("minus") << "-5" << Id(-5);
    QTest::newRow("hex") << "0x2A" << Id(42);
    QTest::newRow("hex upper X") << "0X2a" << Id(42);
    // The sign stands before the prefix: -0x10 is -(1 × 16 + 0) = -16.
    QTest::newRow("negative hex") << "-0x10" << Id(-16);
    // A leading zero does not switch to octal, in which "010" would be 8.
    QTest::newRow("leading zero is decimal") << "010" << Id(10);
    QTest::newRow("largest") << "9223372036854775807" << Id(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest") << "-9223372036854775808" << Id(std::numeric_limits<qint64>::min());
    QTest::newRow("letters") << "abc" << Id();
    QTest::newRow("trailing letter") << "7x" << Id();
    QTest::newRow("inner space") << "12 34" << Id();
    QTest::newRow("empty") << "" << Id();
    QTest::newRow("sign only") << "-" << Id();
    QTest::newRow("hex prefix only") << "0x" << Id();
    // One above the largest 64-bit value has to be refused, neither wrapped round nor clamped.
    QTest::newRow("out of range") << "9223372036854775808" << Id();
    QTest::newRow("far out of range") << "99999999999999999999999" << Id();
    QTest::newRow("decimal point") << "4.0" << Id();
    // These are digits to Unicode, but only ASCII digits are read as an id.
    QTest::newRow("full-width digits") << QString::fromUtf8("４２") << Id();
}

void TstRecordSearch::recordIds() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, id);
    QCOMPARE(readRecordId(text), id);
}

void TstRecordSearch::partyNamesKeepTheFirstOfEachIdAndName() {
    // Id 7 occurs under two names and the name 张三 under two ids, so both directions of the lookup
    // have a duplicate to settle.
    const QList<Customer> customers{{7, 1, QStringLiteral("张三")}, {7, 1, QStringLiteral("李四")},
                                    {9, 1, QStringLiteral("张三")}};
    const PartyNames names = PartyNames::of(customers, QStringLiteral("未知客户"));
    QCOMPARE(names.nameOf(7), QStringLiteral("张三"));
    QCOMPARE(names.nameOf(9), QStringLiteral("张三"));
    // An id of 0 and an absent id both give the fallback text passed to of().
    QCOMPARE(names.nameOf(0), QStringLiteral("未知客户"));
    QCOMPARE(names.nameOf(std::nullopt), QStringLiteral("未知客户"));
    // Both 7 and 9 bear this name; the one that comes first in the list wins.
    QCOMPARE(names.firstIdNamed(QStringLiteral("张三")), std::optional<qint64>(7));
    QCOMPARE(names.firstIdNamed(QStringLiteral("王五")), std::nullopt);
}

// Both ends count as whole days: a time on the last day is still inside, and a time on the day
// before the first does not spill over. Entries without a readable day are dropped by a range.
void TstRecordSearch::dateRange_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("kept");
    QTest::newRow("day before") << "2024-02-29" << false;
    QTest::newRow("first day") << "2024-03-01" << true;
    QTest::newRow("last day") << "2024-03-31" << true;
    QTest::newRow("day after") << "2024-04-01" << false;
    QTest::newRow("no date") << "" << false;
    QTest::newRow("garbage") << "garbage" << false;
    QTest::newRow("evening of the day before") << "2024-02-29T14:07:00" << false;
    QTest::newRow("end of the last day") << "2024-03-31T23:59:59" << true;
}

void TstRecordSearch::dateRange() {
    QFETCH(QString, date);
    QFETCH(bool, kept);
    const RecordFilter filter = rangeFilter(QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(filter.accepts(entry(1, {}, {}, date)), kept);
    // Whether the criteria are in force depends on the range being set, not on whether this entry
    // passed.
    QVERIFY(filter.criteria().inForce());
}

void TstRecordSearch::oneDayRangeKeepsThatDayOnly() {
    const RecordFilter filter = rangeFilter(QDate(2024, 3, 5), QDate(2024, 3, 5));
    QVERIFY(filter.accepts(entry(1, {}, {}, "2024-03-05")));
    QVERIFY(!filter.accepts(entry(1, {}, {}, "2024-03-04")));
    QVERIFY(!filter.accepts(entry(1, {}, {}, "2024-03-06")));
}

void TstRecordSearch::tokensMustEachMatchSomeText() {
    // The texts of a sale of quantity 3 and total 12.5, in their search forms.
    const RecordSearchEntry sale = entry(1, {"尿素", "未知客户", "2024-03-05", "", "3.0", "12.5"});
    const auto passes = [&](const QString &text) {
        RecordSearchCriteria c;
        c.tokens = searchTokens(text);
        return RecordFilter(c).accepts(sale);
    };
    QVERIFY(passes("3.0"));
    QVERIFY(passes("12.5"));
    // "12.5" does not contain "12.50", though the numbers are equal.
    QVERIFY(!passes("12.50"));
    QVERIFY(passes(QString::fromUtf8("未知客户 尿素")));
    // The two tokens are found in different texts of the entry, and each needs to be only a part
    // of its text.
    QVERIFY(passes(QString::fromUtf8("  尿   2024-03 ")));
    QVERIFY(!passes(QString::fromUtf8("尿素 磷肥")));
    // An empty text yields no tokens, so there is nothing left that could fail.
    QVERIFY(passes(""));
}

void TstRecordSearch::choicesRecordIdAndInForce() {
    const RecordSearchEntry sale = entry(42, {"x"}, {"尿素", "7", "3"});
    RecordSearchCriteria c;
    // Three unset choices are the same as no choice: not in force, and the entry passes.
    c.facets = {std::nullopt, std::nullopt, std::nullopt};
    QVERIFY(!c.inForce());
    QVERIFY(RecordFilter(c).accepts(sale));

    // Choices are matched by position: the first against 尿素, the second against 7. The unset third
    // ignores the entry's 3.
    c.facets = {QStringLiteral("尿素"), QStringLiteral("7"), std::nullopt};
    QVERIFY(c.inForce());
    QVERIFY(RecordFilter(c).accepts(sale));
    // The first choice still matches, so the refusal shows that one failing choice is enough.
    c.facets[1] = QStringLiteral("-1"); // a chosen customer no loaded customer bears
    QVERIFY(!RecordFilter(c).accepts(sale));

    RecordSearchCriteria byId;
    // The id text is compared by its number, so "0x2a" finds 42. Unreadable text such as "abc"
    // still counts as a search in force and keeps nothing, instead of being ignored.
    for (const auto &[text, kept] : {std::pair{"42", true}, {"0x2a", true}, {"43", false}, {"abc", false}}) {
        byId.recordIdText = QString::fromLatin1(text);
        QVERIFY(byId.inForce());
        QCOMPARE(RecordFilter(byId).accepts(sale), kept);
    }
}

void TstRecordSearch::longSearchTextIsJustNoMatch() {
    RecordSearchCriteria c;
    c.tokens = searchTokens(QString(10000, QChar(u'x')));
    QVERIFY(!RecordFilter(c).accepts(entry(1, {"xx"})));
    // Clears the tokens, so the refusal below comes from the id text alone: 10,000 nines are far
    // beyond 64 bits and read as no id.
    c = {};
    c.recordIdText = QString(10000, QChar(u'9'));
    QVERIFY(!RecordFilter(c).accepts(entry(1, {"xx"})));
}

// Core classes are enough for these tests, so no GUI application is started.
QTEST_GUILESS_MAIN(TstRecordSearch)
#include "tst_record_search.moc"
