// An answer streamed in pieces is shown exactly as the whole answer would be: after every piece,
// the stream's pieces are those of bounding and cutting the whole text so far, whatever the
// pieces are (a unit at a time, a character split between two pieces, uneven lengths), and the
// pieces it reports unchanged are.
#include "assistant/answer_markdown_stream.h"

#include <QTest>

namespace {

// The stream under test and whole() must get the same four bounds, or their pieces could not be
// compared.
constexpr qsizetype kMaxChars = 1500;
constexpr qsizetype kPieceChars = 60;
constexpr qsizetype kMaxLines = 60;
constexpr qsizetype kMaxRows = 8;

// The reference result: it bounds the whole text first and then cuts it, keeping nothing from
// earlier calls.
QList<MarkdownSegment> whole(const QString &text) {
    return splitMarkdownForDisplay(LayoutText::boundedMarkdown(text, kMaxChars, kMaxLines, kMaxRows), kPieceChars);
}

// Used for the failure message: a table piece prints as T[...], any other as t[...].
QString describe(const QList<MarkdownSegment> &pieces) {
    QStringList out;
    for (const MarkdownSegment &piece : pieces)
        out << QStringLiteral("%1[%2]").arg(piece.type == MarkdownSegment::Type::table ? "T" : "t", piece.content);
    return out.join(QLatin1Char(' '));
}

// Joins `count` copies of `unit`, with every %1 replaced by the copy's number from 0, so "| %1 | x
// |" gives "| 0 | x |", then "| 1 | x |".
QString repeated(const QString &unit, int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += unit.arg(i);
    return out;
}

} // namespace

class TstAnswerMarkdownStream : public QObject {
    Q_OBJECT

private slots:
    // Each row is one complete answer; streamedAsWhole() cuts it up in several ways, so a row
    // needs to describe only the text.
    void streamedAsWhole_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("one long line of words") << repeated(QStringLiteral("字%1 "), 300);
        QTest::newRow("paragraphs") << repeated(QStringLiteral("第%1句，说明文字 some words here.\n\n"), 40);
        QTest::newRow("a table between paragraphs")
            << QStringLiteral("前言说明 %1\n\n").arg(repeated(QStringLiteral("词%1 "), 30)) +
                   QStringLiteral("| 名称 | 数量 |\n|---|---|\n") + repeated(QStringLiteral("| 尿素%1 | %1 |\n"), 5) +
                   QStringLiteral("\n后记 ") + repeated(QStringLiteral("句%1 "), 40);
        // Twelve data rows against kMaxRows of 8, so the bound is passed while the table is still
        // arriving.
        QTest::newRow("a table past the row bound, its rows indented")
            << QStringLiteral("表：\n| a | b |\n|---|---|\n") + repeated(QStringLiteral("   | %1 | x |\n"), 12) + QStringLiteral("尾");
        // The 80 spaces are longer than a piece of 60 characters, and only the bar that follows
        // them tells that the line goes on as a table row.
        QTest::newRow("spaces, then a row past the bound")
            << QStringLiteral("| a |\n") + repeated(QStringLiteral("| %1 |\n"), 8) + QString(80, QLatin1Char(' ')) +
                   QStringLiteral("| 9 |\n后");
        QTest::newRow("code fences, with blank lines and bars inside")
            << repeated(QStringLiteral("说明%1\n```cpp\nint a%1 = 0;\n\n| not a row |\n```\n"), 12) +
                   QStringLiteral("  ``` open\n") + repeated(QStringLiteral("代码%1 "), 40);
        QTest::newRow("a long word, a long address, numbers")
            << QString(700, QLatin1Char('x')) + QStringLiteral(" https://example.com/") + QString(300, QLatin1Char('a')) +
                   QStringLiteral(" ") + repeated(QStringLiteral("%1"), 200);
        QTest::newRow("brackets and marks with spaces, a run without a break")
            << repeated(QStringLiteral("( %1 ) ! "), 60) + repeated(QStringLiteral("\"%1\" -- "), 40);
        // The two characters in each copy take two UTF-16 units each, so appending one unit at a
        // time leaves half a character at the end of the text so far.
        QTest::newRow("characters outside the basic plane")
            << repeated(QStringLiteral("\U0001F600%1\U00020000 "), 200) + QString(250, QChar(0x5B57));
        QTest::newRow("combining marks and line feeds with returns")
            << repeated(QStringLiteral("e\u0301%1\r\n"), 100) + QStringLiteral("a\u0301").repeated(150);
        // Eighty lines against kMaxLines of 60.
        QTest::newRow("past the line bound") << repeated(QStringLiteral("- 条目%1\n"), 80);
        // The copies come to 3890 units (10 of 3, 90 of 4, 700 of 5), well past kMaxChars of 1500.
        QTest::newRow("past the character bound") << repeated(QStringLiteral("答%1 "), 800);
        // Six rows stay below kMaxRows, so here the nine cells in each row have to make the
        // difference.
        QTest::newRow("a wide table past the bound by its cells")
            << QStringLiteral("宽表：\n") + repeated(QStringLiteral("| %1 | b | c | d | e | f | g | h | i |\n"), 6) + QStringLiteral("尾");
        QTest::newRow("one row wider than the whole bound")
            << QStringLiteral("前\n|") + repeated(QStringLiteral(" %1 |"), 40) + QStringLiteral("\n后");
        QTest::newRow("blank lines after a table") << QStringLiteral("| a |\n|---|\n| 1 |\n   \n\n后 ") + QString(90, QLatin1Char('y'));
    }

    // Feeds the answer to a new stream for each list of lengths and, after every append, compares
    // the stream with whole() of the text sent so far. Checking each step makes a failure name the
    // first point at which the two part.
    void streamedAsWhole() {
        QFETCH(QString, answer);
        // Pieces of one unit (surrogate pairs split), of uneven lengths, of many units, and batches
        // longer than all that is shown (a fast stream's), the whole answer among them.
        for (const QList<int> &lengths : {QList<int>{1}, QList<int>{3, 1, 7, 2, 13, 5}, QList<int>{97}, QList<int>{1400, 2900},
                                          QList<int>{1 << 20}}) {
            AnswerMarkdownStream stream(kMaxChars, kPieceChars, kMaxLines, kMaxRows);
            QString sent;
            QList<MarkdownSegment> before = stream.pieces();
            // A stream that has received nothing must already agree with the reference for an
            // empty text.
            QCOMPARE(before, whole(QString()));
            for (qsizetype at = 0, n = 0; at < answer.size(); ++n) {
                // The lengths are used in turn and start over: with {3, 1, 7, 2, 13, 5} the
                // seventh piece has 3 units again. The last piece is cut to what is left.
                const qsizetype length = std::min<qsizetype>(lengths[n % lengths.size()], answer.size() - at);
                stream.append(QStringView(answer).sliced(at, length));
                sent += answer.sliced(at, length);
                at += length;
                const QList<MarkdownSegment> expected = whole(sent);
                if (stream.pieces() != expected)
                    QFAIL(qPrintable(QStringLiteral("pieces of %1 after %2 units:\n%3\nexpected:\n%4")
                                         .arg(lengths.first())
                                         .arg(at)
                                         .arg(describe(stream.pieces()), describe(expected))));
                // unchangedPieces() counts from the front. Each piece below the count must equal
                // the one at the same place before this append, and a count beyond the earlier
                // list fails too. A count lower than it could be passes.
                for (qsizetype i = 0; i < stream.unchangedPieces(); ++i)
                    QVERIFY2(i < before.size() && stream.pieces()[i] == before[i], qPrintable(QString::number(at)));
                before = stream.pieces();
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstAnswerMarkdownStream)
#include "tst_answer_markdown_stream.moc"
