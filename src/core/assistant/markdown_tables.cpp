#include "assistant/markdown_tables.h"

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

// Where the first piece of `text` (from `start`, more than `maxChars` long) ends, and where the
// next one starts. `inCode` is whether `start` lies inside a code fence; it is brought to the
// next piece's start.
std::pair<qsizetype, qsizetype> textCut(const QString &text, qsizetype start, qsizetype maxChars, bool &inCode) {
    const qsizetype limit = start + maxChars;
    qsizetype blankLine = -1;
    qsizetype lineBreak = -1;
    bool blankLineCode = false;
    bool lineBreakCode = false;
    bool code = inCode;
    for (qsizetype lineStart = start; lineStart <= limit;) {
        // Looked for within the bound only: a long answer is cut at every frame while it streams.
        const qsizetype within = QStringView(text).sliced(lineStart, std::min(limit + 1, text.size()) - lineStart).indexOf(QLatin1Char('\n'));
        if (within < 0)
            break;
        const qsizetype end = lineStart + within;
        if (isFenceLine(QStringView(text).sliced(lineStart, end - lineStart)))
            code = !code;
        if (!code && end > start) {
            lineBreak = end;
            lineBreakCode = code;
            if (end + 1 < text.size() && text.at(end + 1) == QLatin1Char('\n') && end + 1 <= limit) {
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

QList<MarkdownSegment> cutText(const QString &text, qsizetype maxChars) {
    QList<MarkdownSegment> pieces;
    qsizetype start = 0;
    bool inCode = false;
    while (text.size() - start > maxChars) {
        const auto [end, next] = textCut(text, start, maxChars, inCode);
        pieces.append({MarkdownSegment::Type::text, text.mid(start, end - start)});
        start = next;
    }
    pieces.append({MarkdownSegment::Type::text, text.mid(start)});
    return pieces;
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

QList<MarkdownSegment> splitMarkdownForDisplay(const QString &text, qsizetype maxChars) {
    QList<MarkdownSegment> pieces;
    const QList<MarkdownSegment> segments = _splitMarkdownByTables(text);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const MarkdownSegment &segment = segments[i];
        if (segment.type == MarkdownSegment::Type::table) {
            pieces.append(segment.content.size() <= maxChars ? QList<MarkdownSegment>{segment}
                                                              : cutTable(segment.content, maxChars));
            continue;
        }
        // Text before a table is cut as it was while the table's first line had not come yet:
        // with the line break before it, so that no piece before it changes when it comes.
        const bool beforeTable = i + 1 < segments.size();
        const QString content = beforeTable ? segment.content + QLatin1Char('\n') : segment.content;
        QList<MarkdownSegment> cut =
            content.size() <= maxChars ? QList<MarkdownSegment>{{MarkdownSegment::Type::text, content}} : cutText(content, maxChars);
        if (beforeTable)
            cut.last().content.chop(1);
        // A last line after a table that is still blank shows nothing, and may yet become the
        // table's next row: the table stays the last piece until it is decided.
        if (i > 0 && !beforeTable && !content.contains(QLatin1Char('\n')) && trimMarkdownLineStart(content).isEmpty())
            continue;
        pieces.append(cut);
    }
    return pieces;
}
