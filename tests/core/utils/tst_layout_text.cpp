// Outside text bounded for laying out: cut at its most, long unbroken runs given break points,
// everything else left as it is.
#include "utils/text/layout_text.h"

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

    // Markdown is bounded by its lines as well as its characters: what either bound leaves out
    // is replaced by "…", and a text within both comes back as it is.
    void markdownIsBoundedByLinesAndCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("within both") << QStringLiteral("# 标题\n\n正文\n") << QStringLiteral("# 标题\n\n正文\n");
        QTest::newRow("three lines, the third without a line break") << QStringLiteral("a\nb\nc") << QStringLiteral("a\nb\nc");
        QTest::newRow("three lines and a line break") << QStringLiteral("a\nb\nc\n") << QStringLiteral("a\nb\nc\n");
        QTest::newRow("a fourth line") << QStringLiteral("a\nb\nc\nd") << QStringLiteral("a\nb\nc\n\n…");
        QTest::newRow("many headings") << QStringLiteral("#\n").repeated(1000) << QStringLiteral("#\n#\n#\n\n…");
        QTest::newRow("characters first") << QStringLiteral("一二三四五六七八九十十一") << QStringLiteral("一二三四五六七八九十…");
        QTest::newRow("lines, then characters") << QStringLiteral("一二三\n四五六\n七八九\n十十一") << QStringLiteral("一二三\n四五六\n七八…");
        QTest::newRow("table rows") << QStringLiteral("|a\n|b\n c") << QStringLiteral("|a\n|b\n c");
        QTest::newRow("a third table row") << QStringLiteral("|a\n |b\n|c") << QStringLiteral("|a\n |b\n\n…");
        // A row counts for its cells in fours: five cells count as two rows.
        QTest::newRow("a row of four cells, then one") << QStringLiteral("|||||\n|x") << QStringLiteral("|||||\n|x");
        QTest::newRow("a row of five cells, then one") << QStringLiteral("||||||\n|x") << QStringLiteral("||||||\n\n…");
        QTest::newRow("one row of nine cells") << QStringLiteral("||||||||||") << QStringLiteral("\n…");
    }
    void markdownIsBoundedByLinesAndCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(LayoutText::boundedMarkdown(text, 10, 3, 2), shown);
    }
};

QTEST_GUILESS_MAIN(TstLayoutText)
#include "tst_layout_text.moc"
