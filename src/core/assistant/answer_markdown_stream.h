#pragma once

// An answer's Markdown as it streams in, kept in the form it is shown in: bounded as any outside
// Markdown (`LayoutText::boundedMarkdown`) and cut into pieces (`splitMarkdownForDisplay`), the
// same as the whole text would give, but worked out for what arrived only. A long answer comes
// in tens of thousands of pieces; working the whole text out again at every frame made each frame
// take time that grew with the answer.

#include "utils/text/layout_text.h"
#include "utils/text/markdown_tables.h"

#include <QList>
#include <QString>

class AnswerMarkdownStream {
public:
    AnswerMarkdownStream(qsizetype maxChars, qsizetype maxPieceChars, qsizetype maxLines = LayoutText::maxMarkdownLines,
                         qsizetype maxTableRows = LayoutText::maxMarkdownTableRows);

    // The answer so far followed by `more`.
    void append(QStringView more);
    // splitMarkdownForDisplay(LayoutText::boundedMarkdown(answer, maxChars, maxLines, maxTableRows),
    // maxPieceChars) of the answer so far.
    const QList<MarkdownSegment> &pieces() const { return _pieces; }
    // How many of the first pieces stayed as they were at the last `append`.
    qsizetype unchangedPieces() const { return _unchangedPieces; }

private:
    void _append(QStringView more);
    void _scanLines(qsizetype from);
    void _cutLines(qsizetype lineStart);
    void _update();

    qsizetype _maxChars;
    qsizetype _maxPieceChars;
    qsizetype _maxLines;
    qsizetype _maxTableRows;

    // The answer with what the line and table-row bounds leave out cut off ("\n…" in its place),
    // then, once past the most characters, cut there ("…" in place of the rest).
    QString _text;
    bool _final = false;  // nothing that comes after changes it
    qsizetype _codePoints = 0;
    // The line being read: its number, its start, whether it has a character (it counts as a
    // line) and whether its first character other than a space or tab is there (it is a table
    // row or not).
    qsizetype _line = 0;
    qsizetype _lineStart = 0;
    bool _lineSeen = false;
    bool _lineDecided = false;
    // Whether it is a table row, and the bars in it so far.
    bool _lineIsRow = false;
    qsizetype _lineBars = 0;
    // The table rows of the lines before it, each as LayoutText::markdownTableRowWeight.
    qsizetype _tableRows = 0;

    LayoutText::RunBreaker _runs;
    QList<MarkdownSegment> _pieces;
    qsizetype _settledPieces = 0;  // the pieces before `_restart`, which never change again
    MarkdownSplitPoint _restart;
    qsizetype _unchangedPieces = 0;
};
