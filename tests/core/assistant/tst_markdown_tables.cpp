// Cutting an answer's Markdown into text and table segments.
#include "assistant/markdown_tables.h"

#include <QTest>

using Segments = QList<MarkdownSegment>;
// Lets a whole segment list sit in a QTest data column, which keeps its cells as QVariant.
Q_DECLARE_METATYPE(Segments)

namespace {
MarkdownSegment text(const QString &s) { return {MarkdownSegment::Type::text, s}; }
MarkdownSegment table(const QString &s) { return {MarkdownSegment::Type::table, s}; }
} // namespace

// Rows pair an input with the exact segments expected, so line breaks dropped at a cut are checked
// too: "前\n| a | b |…" yields "前" without its newline.
class TstMarkdownTables : public QObject {
    Q_OBJECT

private slots:
    void split_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Segments>("expected");
        QTest::newRow("no table") << "# 标题\n正文 a | b" << Segments{text("# 标题\n正文 a | b")};
        QTest::newRow("text, table, text")
            << "前\n| a | b |\n|---|---|\n| 1 | 2 |\n后"
            << Segments{text("前"), table("| a | b |\n|---|---|\n| 1 | 2 |"), text("后")};
        QTest::newRow("indented table line keeps its indentation")
            << "  | a |\n\t| b |" << Segments{table("  | a |\n\t| b |")};
        // The bar line between the fences stays text together with both fence lines, and table
        // detection resumes after the closing one.
        QTest::newRow("inside a fence")
            << "```\n| a |\n```\n| b |" << Segments{text("```\n| a |\n```"), table("| b |")};
        QTest::newRow("unclosed fence makes the rest code") << "```md\n| a |" << Segments{text("```md\n| a |")};
        // The blank line becomes a text segment with empty content, so two tables parted by it
        // stay two and the result has three segments.
        QTest::newRow("blank line between two tables")
            << "| a |\n\n| b |" << Segments{table("| a |"), text(""), table("| b |")};
        QTest::newRow("bar in the middle") << "a | b" << Segments{text("a | b")};
        QTest::newRow("empty") << "" << Segments{text("")};
        // Both characters count as leading whitespace, so the bars still open their lines, and
        // both stay in the content.
        QTest::newRow("byte order mark and ideographic space")
            << QStringLiteral("\uFEFF| a |\n\u3000| b |") << Segments{table(QStringLiteral("\uFEFF| a |\n\u3000| b |"))};
        QTest::newRow("zero-width space is no whitespace") << QStringLiteral("\u200B| a |")
                                                          << Segments{text(QStringLiteral("\u200B| a |"))};
    }
    void split() {
        QFETCH(QString, input);
        QFETCH(Segments, expected);
        const Segments actual = _splitMarkdownByTables(input);
        // The sizes must match before the loop, which indexes expected by actual's length; a
        // failed QCOMPARE returns from the test here.
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QCOMPARE(int(actual[i].type), int(expected[i].type));
            QCOMPARE(actual[i].content, expected[i].content);
        }
    }
};

QTEST_GUILESS_MAIN(TstMarkdownTables)
#include "tst_markdown_tables.moc"
