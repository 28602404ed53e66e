#pragma once

#include <QList>
#include <QString>

#include <optional>

// Markdown (an assistant's answer, a notification) cut into runs of plain text and runs of table
// lines, so that each table can be shown at its own width and scroll sideways on its own.
struct MarkdownSegment {
    enum class Type { text, table };
    Type type = Type::text;
    QString content;
    bool operator==(const MarkdownSegment &) const = default;
};

// Lines whose left-trimmed form starts with "|" (outside a fence of three backticks) are table
// lines; consecutive ones form one table segment, the lines between them text segments. Lines
// keep their indentation; the line break between two segments belongs to neither. An empty text
// gives one empty text segment.
QList<MarkdownSegment> _splitMarkdownByTables(const QString &text);

// Markdown cut for showing as it streams in: as `_splitMarkdownByTables`, and every
// segment longer than `maxChars` cut further into pieces of at most `maxChars` (each shown by a
// view of its own, laid out once: only the last piece changes while the answer grows). A text
// is cut at its last blank line outside a code fence within the bound, failing that at its last
// line break outside a fence, then at its last space, then at the bound itself (never inside a
// surrogate pair); the line break or space at a cut belongs to neither piece. A table is cut
// between rows, and every piece after its first starts again with the table's header and
// delimiter rows. A blank last line after a table is left out. A piece, once the text has grown
// past it, never changes again.
QList<MarkdownSegment> splitMarkdownForDisplay(const QString &text, qsizetype maxChars);

// A place where `splitMarkdownForDisplay` can start again on a text that grew, without going
// over what comes before it: a piece's start, and what the split knew there.
struct MarkdownSplitPoint {
    qsizetype at = 0;        // where the piece starts in the text
    bool fenceOpen = false;  // lines are inside a code fence: before the line at `at`, or, when
                             // `midLine`, after the line that holds `at` (its own fence counted)
    bool midLine = false;    // `at` lies inside a line: the piece before was cut at a space or at
                             // the bound
    bool inText = false;     // `at` lies inside a text segment that began before it
    bool cutInCode = false;  // the text cutter's fence state at `at`
    bool operator==(const MarkdownSplitPoint &) const = default;
};

struct MarkdownSplit {
    // The pieces from the point the split started at.
    QList<MarkdownSegment> pieces;
    // The last place among them where the split can start again on any longer text that keeps
    // the text's first `stableUpTo` units, and how many of `pieces` come before it.
    std::optional<MarkdownSplitPoint> restart;
    qsizetype piecesBeforeRestart = 0;
};

// `splitMarkdownForDisplay` of `text` from `from` on (a point an earlier split of a text that
// `text` begins with gave): the pieces that the whole split gives after it. `stableUpTo`: the
// first units of `text` that stay as they are however it grows.
MarkdownSplit splitMarkdownForDisplayFrom(const QString &text, qsizetype maxChars, const MarkdownSplitPoint &from,
                                          qsizetype stableUpTo);

// Drops the leading whitespace the split tests for: tab, line feed, vertical tab, form feed,
// carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000 and U+FEFF.
QString trimMarkdownLineStart(const QString &line);
