// Outside text bounded for laying out: cut at its most, long unbroken runs given break points,
// everything else left as it is.
#include "utils/layout_text.h"

#include <QtTest>

namespace {
const QChar kBreak(0x200B);
} // namespace

class TstLayoutText : public QObject {
    Q_OBJECT

private slots:
    void ordinaryTextIsLeftAsItIs_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("sentence") << QStringLiteral("尿素 50 kg, delivered on Monday. 备注：老客户");
        // Every ideograph is a break opportunity of its own.
        QTest::newRow("long Chinese text") << QString(5000, QChar(0x4E2D));
        QTest::newRow("run at the limit") << QString(LayoutText::maxRunUnits, QLatin1Char('a'));
        QTest::newRow("empty") << QString();
    }
    void ordinaryTextIsLeftAsItIs() {
        QFETCH(QString, text);
        QCOMPARE(LayoutText::bounded(text, 100000), text);
    }

    void longRunsGetBreakPoints() {
        const QString run(1000, QLatin1Char('a'));
        const QString shown = LayoutText::bounded(QStringLiteral("开始 ") + run + QStringLiteral(" 结束"), 100000);
        QCOMPARE(shown.count(kBreak), 4);
        QCOMPARE(QString(shown).remove(kBreak), QStringLiteral("开始 ") + run + QStringLiteral(" 结束"));
        // No piece between break points is longer than the limit.
        for (const QString &piece : QString(shown).replace(QLatin1Char(' '), kBreak).split(kBreak))
            QVERIFY(piece.size() <= LayoutText::maxRunUnits);
    }

    // A character outside the Basic Multilingual Plane is never split by a break point.
    void surrogatePairsStayWhole() {
        QString run;
        for (int i = 0; i < 301; ++i)
            run += QString::fromUcs4(U"😀");
        const QString shown = LayoutText::bounded(QLatin1Char('x') + run, 100000);
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown.at(i) == kBreak)
                QVERIFY(i + 1 < shown.size() && !shown.at(i + 1).isLowSurrogate());
        QCOMPARE(QString(shown).remove(kBreak), QLatin1Char('x') + run);
    }

    void textPastItsMostIsCut() {
        QCOMPARE(LayoutText::bounded(QStringLiteral("一二三四五"), 3), QStringLiteral("一二三…"));
        QCOMPARE(LayoutText::bounded(QStringLiteral("一二三"), 3), QStringLiteral("一二三"));
        QCOMPARE(LayoutText::bounded(QString(1024 * 1024, QLatin1Char('a')), 50000).remove(kBreak),
                 QString(50000, QLatin1Char('a')) + QStringLiteral("…"));
    }
};

QTEST_GUILESS_MAIN(TstLayoutText)
#include "tst_layout_text.moc"
