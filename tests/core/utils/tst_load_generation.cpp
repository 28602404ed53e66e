// Overlapping loads of one screen: only the load started last applies its result.
#include "utils/load_generation.h"

#include <QtTest>

class TstLoadGeneration : public QObject {
    Q_OBJECT
private slots:
    // Loads start in the order given; each row names the loads that end, in the order they
    // end, and which of them may still apply.
    void newestLoadWins_data() {
        QTest::addColumn<int>("started");
        QTest::addColumn<QList<int>>("ending");
        QTest::addColumn<QList<bool>>("applied");
        QTest::newRow("one load") << 1 << QList<int>{0} << QList<bool>{true};
        QTest::newRow("older ends first") << 2 << QList<int>{0, 1} << QList<bool>{false, true};
        QTest::newRow("older ends late") << 2 << QList<int>{1, 0} << QList<bool>{true, false};
        QTest::newRow("three, middle last") << 3 << QList<int>{2, 0, 1} << QList<bool>{true, false, false};
    }
    void newestLoadWins() {
        QFETCH(int, started);
        QFETCH(QList<int>, ending);
        QFETCH(QList<bool>, applied);
        LoadGeneration loads;
        QList<quint64> numbers;
        for (int i = 0; i < started; ++i)
            numbers.append(loads.start());
        QList<bool> result;
        for (int i : ending)
            result.append(loads.isCurrent(numbers[i]));
        QCOMPARE(result, applied);
    }

    void separateScreensDoNotInterfere() {
        LoadGeneration a, b;
        const quint64 first = a.start();
        b.start();
        b.start();
        QVERIFY(a.isCurrent(first));
        QVERIFY(!a.isCurrent(0)); // a number never handed out
    }
};

QTEST_GUILESS_MAIN(TstLoadGeneration)
#include "tst_load_generation.moc"
