// Cutting an answer's Markdown into text and table segments.
#include "utils/text/markdown_tables.h"

#include <QTest>

using Segments = QList<MarkdownSegment>;
// A data column travels through QVariant, so this list type has to be known to Qt's meta-type
// system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Segments)

namespace {
MarkdownSegment text(const QString &s) { return {MarkdownSegment::Type::text, s}; }
MarkdownSegment table(const QString &s) { return {MarkdownSegment::Type::table, s}; }
} // namespace

class TstMarkdownTables : public QObject {
    Q_OBJECT

private slots:
    // Contents are compared exactly. The line break between two segments belongs to neither of
    // them: "前\n| a | b |" gives "前" and the table, and joining the expected contents with "\n"
    // gives the input back.
    void split_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Segments>("expected");
        QTest::newRow("no table") << "# 标题\n正文 a | b" << Segments{text("# 标题\n正文 a | b")};
        QTest::newRow("text, table, text")
            << "前\n| a | b |\n|---|---|\n| 1 | 2 |\n后"
            << Segments{text("前"), table("| a | b |\n|---|---|\n| 1 | 2 |"), text("后")};
        QTest::newRow("indented table line keeps its indentation")
            << "  | a |\n\t| b |" << Segments{table("  | a |\n\t| b |")};
        QTest::newRow("inside a fence")
            << "```\n| a |\n```\n| b |" << Segments{text("```\n| a |\n```"), table("| b |")};
        QTest::newRow("unclosed fence makes the rest code") << "```md\n| a |" << Segments{text("```md\n| a |")};
        // The blank line is a line of its own between the tables, so it comes out as a text
        // segment with empty content and keeps the two tables apart.
        QTest::newRow("blank line between two tables")
            << "| a |\n\n| b |" << Segments{table("| a |"), text(""), table("| b |")};
        QTest::newRow("bar in the middle") << "a | b" << Segments{text("a | b")};
        QTest::newRow("empty") << "" << Segments{text("")};
        QTest::newRow("byte order mark and ideographic space")
            << QStringLiteral("\uFEFF| a |\n\u3000| b |") << Segments{table(QStringLiteral("\uFEFF| a |\n\u3000| b |"))};
        QTest::newRow("zero-width space is no whitespace") << QStringLiteral("\u200B| a |")
                                                          << Segments{text(QStringLiteral("\u200B| a |"))};
    }
    void split() {
        QFETCH(QString, input);
        QFETCH(Segments, expected);
        const Segments actual = _splitMarkdownByTables(input);
        // The sizes are compared first because a failing QCOMPARE leaves the function, so the loop
        // below can index expected without running past its end.
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QCOMPARE(int(actual[i].type), int(expected[i].type));
            QCOMPARE(actual[i].content, expected[i].content);
        }
    }

    // Long segments are cut into pieces of at most 10 characters here: at a blank line outside
    // a fence, else a line break outside a fence, else a space, else the bound; tables between
    // rows with their header again.
    void cutForDisplay_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Segments>("expected");
        QTest::newRow("short enough") << "一二三\n\n四五六" << Segments{text("一二三\n\n四五六")};
        // The first ten characters reach "ef", and the last blank line among them follows "cd".
        // The cut falls there and its two line breaks go to neither piece; the remaining
        // "efgh\nijkl" has 9 characters and fits.
        QTest::newRow("at the last blank line") << "ab\n\ncd\n\nefgh\nijkl" << Segments{text("ab\n\ncd"), text("efgh\nijkl")};
        QTest::newRow("at a line break") << "abcd\nefgh\nijkl" << Segments{text("abcd\nefgh"), text("ijkl")};
        // The blank line after "b" also lies within the first ten characters but is inside the
        // fence, so the cut goes back to the one after "x". The whole fence is then exactly 10
        // characters long.
        QTest::newRow("not inside a fence") << "x\n\n```\nb\n\n```\nyy"
                                            << Segments{text("x"), text("```\nb\n\n```"), text("yy")};
        QTest::newRow("at a space") << "abc def ghi jkl" << Segments{text("abc def"), text("ghi jkl")};
        QTest::newRow("at the bound") << "abcdefghijklmnopqrstu" << Segments{text("abcdefghij"), text("klmnopqrst"), text("u")};
        // The emoji takes two UTF-16 units, at positions 9 and 10. A cut at 10 would part them, so
        // the first piece stops at 9 units.
        QTest::newRow("a surrogate pair stays whole")
            << QStringLiteral("abcdefghi\U0001F600xyz") << Segments{text("abcdefghi"), text(QStringLiteral("\U0001F600xyz"))};
        // The header and one row already make 13 characters. The bound gives way here: a piece
        // keeps its header and one row even when that is longer than 10.
        QTest::newRow("table rows with the header again")
            << "|a|\n|-|\n|111|\n|222|\n|333|"
            << Segments{table("|a|\n|-|\n|111|"), table("|a|\n|-|\n|222|"), table("|a|\n|-|\n|333|")};
        QTest::newRow("table without a delimiter row") << "|1111|\n|2222|\n|3333|"
                                                       << Segments{table("|1111|"), table("|2222|"), table("|3333|")};
        QTest::newRow("text, then a long table")
            << "ab\n|a|\n|-|\n|1|\n|2|\n|3|"
            << Segments{text("ab"), table("|a|\n|-|\n|1|"), table("|a|\n|-|\n|2|"), table("|a|\n|-|\n|3|")};
    }
    void cutForDisplay() {
        QFETCH(QString, input);
        QFETCH(Segments, expected);
        const Segments actual = splitMarkdownForDisplay(input, 10);
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QCOMPARE(int(actual[i].type), int(expected[i].type));
            QCOMPARE(actual[i].content, expected[i].content);
        }
    }

    // As an answer grows a character at a time, every piece but the last is the piece it will
    // be at the end: a view once made for it is never made again.
    void piecesOfAGrowingAnswerStay() {
        QString answer;
        // Blank lines, lines starting with a bar and plain words alternate, so that the cuts fall
        // at different kinds of places. The 120 letters added at the end hold no break and have to
        // be cut at the bound.
        for (int i = 0; i < 60; ++i)
            answer += i % 7 == 6 ? QStringLiteral("\n\n") : i % 5 == 4 ? QStringLiteral("\n| x%1 | y |").arg(i)
                                                                        : QStringLiteral("字%1 ").arg(i);
        answer += QStringLiteral("\n```\ncode\n\nmore code\n```\n") + QString(120, QLatin1Char('z'));
        const Segments whole = splitMarkdownForDisplay(answer, 40);
        // Guards the loop below, which would prove little if the answer gave just a few pieces.
        QVERIFY(whole.size() > 8);
        for (qsizetype length = 0; length <= answer.size(); ++length) {
            const Segments part = splitMarkdownForDisplay(answer.left(length), 40);
            // The last piece is left out, since later characters may still lengthen or recut it.
            for (qsizetype i = 0; i + 1 < part.size(); ++i)
                QVERIFY2(part[i] == whole[i], qPrintable(QStringLiteral("piece %1 at length %2").arg(i).arg(length)));
        }
    }
};

QTEST_GUILESS_MAIN(TstMarkdownTables)
#include "tst_markdown_tables.moc"
