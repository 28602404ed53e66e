#include "assistant/markdown_tables.h"

#include <QStringList>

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
