#include "utils/text/markdown_tables.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isLeadingSpace(char16_t c) {
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isFenceLine(QStringView line) {
    qsizetype start = 0;
    while (start < line.size() && isLeadingSpace(line.at(start).unicode()))
        ++start;
    return line.sliced(start).startsWith(QLatin1String("```"));
}

// Where the first piece of `text[start, to)` (more than `maxChars` long) ends, and where the
// next one starts. `inCode` is whether `start` lies inside a code fence; it is brought to the
// next piece's start. What is read lies within `start` .. `start + maxChars`.
std::pair<qsizetype, qsizetype> textCut(const QString &text, qsizetype start, qsizetype to, qsizetype maxChars,
                                        bool &inCode) {
    const qsizetype limit = start + maxChars;
    qsizetype blankLine = -1;
    qsizetype lineBreak = -1;
    bool blankLineCode = false;
    bool lineBreakCode = false;
    bool code = inCode;
    for (qsizetype lineStart = start; lineStart <= limit;) {
        // Looked for within the bound only: a long answer is cut at every frame while it streams.
        const qsizetype within = QStringView(text).sliced(lineStart, std::min(limit + 1, to) - lineStart).indexOf(QLatin1Char('\n'));
        if (within < 0)
            break;
        const qsizetype end = lineStart + within;
        if (isFenceLine(QStringView(text).sliced(lineStart, end - lineStart)))
            code = !code;
        if (!code && end > start) {
            lineBreak = end;
            lineBreakCode = code;
            if (end + 1 < to && text.at(end + 1) == QLatin1Char('\n') && end + 1 <= limit) {
                blankLine = end;
                blankLineCode = code;
            }
        }
        lineStart = end + 1;
    }
    if (blankLine >= 0) {
        inCode = blankLineCode;
        return {blankLine, blankLine + 2};
    }
    if (lineBreak >= 0) {
        inCode = lineBreakCode;
        return {lineBreak, lineBreak + 1};
    }
    // One line longer than the bound (inside a fence or not): its fence state stays as it is.
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '), limit - 1);
    if (space > start)
        return {space, space + 1};
    qsizetype at = limit;
    if (text.at(at).isLowSurrogate())
        --at;
    return {at, at};
}

QList<MarkdownSegment> cutTable(const QString &table, qsizetype maxChars) {
    const QStringList lines = table.split(QLatin1Char('\n'));
    // The header and delimiter rows open every piece; a table without a delimiter row is cut
    // without them.
    const bool delimited = lines.size() >= 2 && trimMarkdownLineStart(lines[1]).startsWith(QLatin1Char('|')) &&
                           lines[1].contains(QLatin1Char('-'));
    const QString head = delimited ? lines[0] + QLatin1Char('\n') + lines[1] : QString();
    QList<MarkdownSegment> pieces;
    QString piece = delimited ? head : QString();
    qsizetype rows = 0;
    for (qsizetype i = delimited ? 2 : 0; i < lines.size(); ++i) {
        if (rows > 0 && piece.size() + 1 + lines[i].size() > maxChars) {
            pieces.append({MarkdownSegment::Type::table, piece});
            piece = head;
            rows = 0;
        }
        if (!piece.isEmpty())
            piece += QLatin1Char('\n');
        piece += lines[i];
        ++rows;
    }
    if (rows > 0 || pieces.isEmpty())
        pieces.append({MarkdownSegment::Type::table, piece});
    return pieces;
}

} // namespace

QString trimMarkdownLineStart(const QString &line) {
    qsizetype start = 0;
    while (start < line.size() && isLeadingSpace(line.at(start).unicode()))
        ++start;
    return line.mid(start);
}

QList<MarkdownSegment> _splitMarkdownByTables(const QString &text) {
    QList<MarkdownSegment> segments;
    QStringList buffer;
    bool inCode = false;
    bool inTable = false;
    const auto close = [&](MarkdownSegment::Type type) {
        if (buffer.isEmpty())
            return;
        segments.append({type, buffer.join(QLatin1Char('\n'))});
        buffer.clear();
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = trimMarkdownLineStart(line);
        if (trimmed.startsWith(QLatin1String("```")))
            inCode = !inCode;
        const bool tableLine = !inCode && trimmed.startsWith(QLatin1Char('|'));
        if (tableLine && !inTable) {
            close(MarkdownSegment::Type::text);
            inTable = true;
        } else if (!tableLine && inTable) {
            close(MarkdownSegment::Type::table);
            inTable = false;
        }
        buffer.append(line);
    }
    close(inTable ? MarkdownSegment::Type::table : MarkdownSegment::Type::text);
    return segments;
}

namespace {

struct SplitSegmentRange {
    MarkdownSegment::Type type;
    qsizetype begin;  // its first line's start
    qsizetype end;    // the end of its last line (the line break after it belongs to neither)
    bool continued;   // a text segment that began before the point the split started at
};

// A line's start and the fence state before and after it, as the segmenter reads it.
struct SplitLineFence {
    qsizetype start;
    bool before;
    bool after;
};

// Whether the classing of the line from `lineStart` (table line, fence line or text) can no
// longer change as the line grows: its first character that is not leading space is there, and
// when it is a backtick, the first three.
bool splitLineDecided(const QString &text, qsizetype lineStart) {
    qsizetype first = lineStart;
    while (first < text.size() && isLeadingSpace(text.at(first).unicode()))
        ++first;
    if (first >= text.size())
        return false;
    if (text.at(first) != QLatin1Char('`'))
        return true;
    return text.size() - first >= 3;
}

} // namespace

QList<MarkdownSegment> splitMarkdownForDisplay(const QString &text, qsizetype maxChars) {
    return splitMarkdownForDisplayFrom(text, maxChars, MarkdownSplitPoint{}, 0).pieces;
}

MarkdownSplit splitMarkdownForDisplayFrom(const QString &text, qsizetype maxChars, const MarkdownSplitPoint &from,
                                          qsizetype stableUpTo) {
    // The segments from `from` on, as `_splitMarkdownByTables` makes them.
    QList<SplitSegmentRange> segments;
    QList<SplitLineFence> lines;
    bool inCode = from.fenceOpen;
    qsizetype lineStart = from.at;
    std::optional<SplitSegmentRange> open;
    if (from.inText) {
        open = SplitSegmentRange{MarkdownSegment::Type::text, from.at, -1, true};
        if (from.midLine) {
            // The rest of a line already read as text.
            lines.append({from.at, inCode, inCode});
            const qsizetype end = text.indexOf(QLatin1Char('\n'), from.at);
            lineStart = end < 0 ? -1 : end + 1;
        }
    }
    qsizetype lastLine = -1;
    while (lineStart >= 0) {
        lastLine = lineStart;
        const qsizetype end = text.indexOf(QLatin1Char('\n'), lineStart);
        const qsizetype lineEnd = end < 0 ? text.size() : end;
        qsizetype first = lineStart;
        while (first < lineEnd && isLeadingSpace(text.at(first).unicode()))
            ++first;
        const QStringView trimmed = QStringView(text).sliced(first, lineEnd - first);
        const bool before = inCode;
        if (trimmed.startsWith(QLatin1String("```")))
            inCode = !inCode;
        lines.append({lineStart, before, inCode});
        const auto type = !inCode && trimmed.startsWith(QLatin1Char('|')) ? MarkdownSegment::Type::table
                                                                          : MarkdownSegment::Type::text;
        if (!open) {
            open = SplitSegmentRange{type, lineStart, -1, false};
        } else if (open->type != type) {
            open->end = lineStart - 1;
            segments.append(*open);
            open = SplitSegmentRange{type, lineStart, -1, false};
        }
        lineStart = end < 0 ? -1 : end + 1;
    }
    open->end = text.size();
    segments.append(*open);

    // What a longer text keeps: the stable part, less a last line whose classing may change
    // (the rest of a line the split started inside of is classed already).
    const qsizetype decided =
        std::min(stableUpTo, lastLine < 0 || splitLineDecided(text, lastLine) ? text.size() : lastLine);
    const auto fenceAt = [&lines](qsizetype at, bool midLine) {
        const auto line = std::upper_bound(lines.cbegin(), lines.cend(), at,
                                           [](qsizetype a, const SplitLineFence &l) { return a < l.start; }) - 1;
        return midLine ? line->after : line->before;
    };

    MarkdownSplit split;
    const auto restartAt = [&split](const MarkdownSplitPoint &point) {
        split.restart = point;
        split.piecesBeforeRestart = split.pieces.size();
    };
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const SplitSegmentRange &segment = segments[i];
        if (segment.type == MarkdownSegment::Type::table) {
            // A table once its first line is decided: what comes before it is settled.
            if (i > 0 && segment.begin < decided)
                restartAt({segment.begin, false, false, false, false});
            const QString content = text.mid(segment.begin, segment.end - segment.begin);
            split.pieces.append(content.size() <= maxChars ? QList<MarkdownSegment>{{MarkdownSegment::Type::table, content}}
                                                           : cutTable(content, maxChars));
            continue;
        }
        // Text before a table is cut as it was while the table's first line had not come yet:
        // with the line break before it, so that no piece before it changes when it comes.
        const bool beforeTable = i + 1 < segments.size();
        const qsizetype to = beforeTable ? segment.end + 1 : segment.end;
        // A last line after a table that is still blank shows nothing, and may yet become the
        // table's next row: the table stays the last piece until it is decided.
        if (i > 0 && !segment.continued && !beforeTable) {
            const QStringView content = QStringView(text).sliced(segment.begin, to - segment.begin);
            if (!content.contains(QLatin1Char('\n')) && trimMarkdownLineStart(content.toString()).isEmpty())
                continue;
        }
        qsizetype start = segment.continued ? from.at : segment.begin;
        bool cutInCode = segment.continued && from.cutInCode;
        while (to - start > maxChars) {
            const auto [end, next] = textCut(text, start, to, maxChars, cutInCode);
            split.pieces.append({MarkdownSegment::Type::text, text.mid(start, end - start)});
            // A cut that read only what stays: the split can start again after it.
            if (start + maxChars + 1 < decided && next + 1 < to) {
                const bool midLine = text.at(next - 1) != QLatin1Char('\n');
                restartAt({next, fenceAt(next, midLine), midLine, true, cutInCode});
            }
            start = next;
        }
        split.pieces.append({MarkdownSegment::Type::text, text.mid(start, to - start)});
        if (beforeTable)
            split.pieces.last().content.chop(1);
    }
    return split;
}
