/*
 * Checks the helpers behind the lists' order: the pinyin key of a name, the letter it is filed
 * under, and the reading and comparing of date texts. Each _data() slot fills a table, and Qt Test
 * runs the slot of the same name once per row. The slots share no state, so they can run in any
 * order. The key, letter and comparison are checked against fixed results, while traditional and
 * simplified names are checked against each other.
 */
#include "books/entity_sort.h"

#include <QtTest>

#include <thread>

using namespace EntitySort;

class TstEntitySort : public QObject {
    Q_OBJECT
private slots:
    void sortKey_data();
    void sortKey();
    void traditionalEqualsSimplified_data();
    void traditionalEqualsSimplified();
    void indexLetter_data();
    void indexLetter();
    void keyIsSameOnAnotherThread();
    void compareDates_data();
    void compareDates();
    void tryParseDate();
};

void TstEntitySort::sortKey_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("han") << "张三" << "zhangsan";
    // Blanks stay in the key and no separator is added between syllables.
    QTest::newRow("latin and blank kept") << "A 店" << "a dian";
    QTest::newRow("ascii lowered") << "Apple" << "apple";
    QTest::newRow("digit and han") << "3号" << "3hao";
    // The ü is written as v, which keeps 绿 apart from syllables spelled "lu".
    QTest::newRow("u-umlaut lv") << "绿" << "lv";
    QTest::newRow("u-umlaut nv") << "女" << "nv";
    QTest::newRow("u-umlaut before e") << "略" << "lve";
    QTest::newRow("ideographic zero") << "〇" << "ling";
    QTest::newRow("full-width parens kept") << "（甲）" << "（jia）";
    // Lowered within its full-width form, not turned into an ASCII "a". This is why
    // indexLetter_data() expects "#" for the same name.
    QTest::newRow("full-width letter lowered") << "Ａ店" << "ａdian";
    // This character takes two UTF-16 units, and both must come through unchanged.
    QTest::newRow("outside the range kept") << QString::fromUcs4(U"\U00020000") << QString::fromUcs4(U"\U00020000");
    QTest::newRow("lone surrogate kept") << QString(QChar(0xD800)) + "a" << QString(QChar(0xD800)) + "a";
    QTest::newRow("mixed") << "Li李4号店" << "lili4haodian";
}

void TstEntitySort::sortKey() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(buildPinyinSortKey(name), key);
}

void TstEntitySort::traditionalEqualsSimplified_data() {
    QTest::addColumn<QString>("traditional");
    QTest::addColumn<QString>("simplified");
    QTest::newRow("张") << "張三" << "张三";
    QTest::newRow("绿") << "綠" << "绿";
    QTest::newRow("龙") << "龍" << "龙";
    QTest::newRow("说") << "說話" << "说话";
}

void TstEntitySort::traditionalEqualsSimplified() {
    QFETCH(QString, traditional);
    QFETCH(QString, simplified);
    QCOMPARE(buildPinyinSortKey(traditional), buildPinyinSortKey(simplified));
}

void TstEntitySort::indexLetter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::newRow("han") << "张三" << "Z";
    QTest::newRow("traditional") << "張三" << "Z";
    // The first character alone decides: the key "3hao" has letters, but the name is still filed
    // under "#".
    QTest::newRow("digit first") << "3号" << "#";
    QTest::newRow("ascii") << "apple" << "A";
    QTest::newRow("full-width paren") << "（甲）" << "#";
    QTest::newRow("blank") << "   " << "#";
    QTest::newRow("empty") << "" << "#";
    // The letter ignores leading blanks, although the sort key keeps blanks.
    QTest::newRow("leading blank trimmed") << "  绿叶" << "L";
    QTest::newRow("full-width letter") << "Ａ店" << "#";
    QTest::newRow("no reading") << QString::fromUcs4(U"\U00020000") << "#";
}

void TstEntitySort::indexLetter() {
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QCOMPARE(getEntityIndexLetter(name), letter);
}

void TstEntitySort::keyIsSameOnAnotherThread() {
    QString fromThread;
    std::thread worker([&] { fromThread = buildPinyinSortKey(QStringLiteral("張三绿")); });
    // Joining first makes the worker's result complete and readable here without a lock.
    worker.join();
    QCOMPARE(fromThread, QStringLiteral("zhangsanlv"));
    QCOMPARE(buildPinyinSortKey(QStringLiteral("張三绿")), fromThread);
}

void TstEntitySort::compareDates_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("ascendingSign");
    QTest::newRow("earlier") << "2024-01-02" << "2024-01-10" << -1;
    QTest::newRow("later") << "2024-01-10" << "2024-01-02" << 1;
    QTest::newRow("equal forms") << "2024-01-02" << "20240102" << 0;
    QTest::newRow("T and blank") << "2024-01-02T08:00:00" << "2024-01-02 08:00:00" << 0;
    // The texts differ by one microsecond, finer than the milliseconds a QDateTime holds, so the
    // comparison cannot rest on that type alone.
    QTest::newRow("microseconds count") << "2024-01-02T08:00:00.120001" << "2024-01-02T08:00:00.120002" << -1;
    // 08:00 at +08:00 is 00:00 UTC, an hour before 01:00Z, although its text shows the later hour.
    QTest::newRow("zones compared as instants") << "2024-01-02T08:00:00+08:00" << "2024-01-02T01:00:00Z" << -1;
    QTest::newRow("empty is epoch") << "" << "1970-01-02" << -1;
    QTest::newRow("null is epoch") << QString() << "2024-01-01" << -1;
    QTest::newRow("garbage is epoch") << "garbage" << "2000-01-01" << -1;
    QTest::newRow("garbage equals empty") << "garbage" << "" << 0;
    // 30 February counts as unreadable and is not rolled over into March.
    QTest::newRow("impossible date is epoch") << "2024-02-30" << "2000-01-01" << -1;
}

void TstEntitySort::compareDates() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, ascendingSign);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(sign(compareDateString(a, b, true)), ascendingSign);
    // Descending negates the sign, and equal dates stay 0 in both directions.
    QCOMPARE(sign(compareDateString(a, b, false)), -ascendingSign);
}

void TstEntitySort::tryParseDate() {
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QCOMPARE(_tryParseDate(QString()), epoch);
    QCOMPARE(_tryParseDate(QStringLiteral("")), epoch);
    QCOMPARE(_tryParseDate(QStringLiteral("garbage")), epoch);
    // A text without a zone is read as local time; the epoch for unreadable texts is in UTC.
    QCOMPARE(_tryParseDate(QStringLiteral("2024-03-05")), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime));
    QCOMPARE(_tryParseDate(QStringLiteral("2024-03-05 14:07:09.123")),
             QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime));
    // Compared as milliseconds, so just the instant counts: 14:07:09 at +08:00 is 06:07:09 UTC.
    QCOMPARE(_tryParseDate(QStringLiteral("2024-03-05T14:07:09+08:00")).toMSecsSinceEpoch(),
             QDateTime(QDate(2024, 3, 5), QTime(6, 7, 9), Qt::UTC).toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TstEntitySort)
#include "tst_entity_sort.moc"
