/*
 * Builds a flat outline from the headings of a Markdown text and answers questions about it: which
 * entry a link leads to, which section is being read, how far to scroll the list. Heading titles
 * and link targets pass through the same `normalizeAnchor`, which is what makes them comparable.
 * An entry's line number and position hold only for the text and the list they were made with.
 */
#include "help/help_toc.h"

#include "utils/text/layout_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace HelpToc {

// "1.2 Sales" becomes "12-sales": the dot is dropped, not replaced, so different titles can share
// one anchor.
QString normalizeAnchor(const QString &text) {
    const QString lower = text.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    QString out;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
                          (u >= 0x4E00 && u <= 0x9FA5);
        if (keep)
            out.append(c);
    }
    return out;
}

QString boundedManual(const QString &markdown, qsizetype maxChars, qsizetype maxLines) {
    const QString text = LayoutText::boundedMarkdown(markdown, maxChars, maxLines);
    // Parsed from the bounded text, not from `markdown`, because the cut below counts lines in
    // `text`.
    const QList<TocItem> items = parseToc(text);
    if (items.size() <= maxSections)
        return text;
    // The line of the first heading left out, found as `parseToc` counts lines.
    const int cutLine = items[maxSections].lineIndex;
    qsizetype at = 0;
    // Each step passes one newline, so `at` ends on the first character of the heading's line:
    // three steps for line index 3.
    for (int line = 0; line < cutLine; ++line)
        at = text.indexOf(QLatin1Char('\n'), at) + 1;
    return text.left(at) + QStringLiteral("\n…");
}

QList<TocItem> parseToc(const QString &markdown) {
    static const QRegularExpression link(QStringLiteral(R"(\[.*?\]\(.*?\))"));
    // The space in each prefix ties it to one level: "## x" does not start with "# ", and five "#"
    // match nothing.
    static const struct {
        QLatin1StringView prefix;
        int level;
    } prefixes[] = {{QLatin1StringView("#### "), 4}, {QLatin1StringView("### "), 3}, {QLatin1StringView("## "), 2},
                    {QLatin1StringView("# "), 1}};
    QList<TocItem> items;
    QHash<QString, int> repeats;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        int level = 0;
        QString text;
        for (const auto &p : prefixes) {
            if (line.startsWith(p.prefix)) {
                level = p.level;
                text = line.mid(p.prefix.size()).trimmed();
                break;
            }
        }
        if (level == 0 || text.isEmpty())
            continue;
        QString title = text;
        title.remove(link);
        title.remove(QStringLiteral("**"));
        title = title.trimmed();
        const QString base = normalizeAnchor(title);
        QString anchor = base;
        // The stored number is the last suffix given for this base: three headings "FAQ" get
        // "faq", "faq-1" and "faq-2".
        const auto seen = repeats.find(base);
        if (seen == repeats.end()) {
            repeats.insert(base, 0);
        } else {
            ++*seen;
            anchor = base + QLatin1Char('-') + QString::number(*seen);
        }
        items.append({title, anchor, level, i, int(items.size())});
    }
    return items;
}

std::optional<int> findSection(const QList<TocItem> &items, const QString &target) {
    const QString normalized = normalizeAnchor(target);
    std::optional<int> best;
    for (const TocItem &item : items) {
        const bool fits = item.anchor == normalized || normalizeAnchor(item.title) == normalized || item.title == target;
        // The strict comparison keeps the earlier of two entries of equal level. `best` is an
        // entry's `index` used as a position in `items`, so the list must be whole and in the
        // order `parseToc` gave it.
        if (fits && (!best || item.level < items[*best].level))
            best = item.index;
    }
    return best;
}

std::optional<QString> percentDecode(const QString &text) {
    const auto hex = [](char16_t c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hex(char16_t(uchar(utf8[i + 1])));
        const int low = hex(char16_t(uchar(utf8[i + 2])));
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%E4" gives 14 * 16 + 4 = 228. Bytes are gathered first and decoded together, since one
        // character may span several escapes, as in "%E4%BD%A0".
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless, so a character cut short at the end counts as an error instead of being held for
    // a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

int currentSection(const QList<std::optional<int>> &blockTops, int line) {
    int current = 0;
    // No early exit: a later block that fits replaces an earlier one, and blocks without a top are
    // skipped.
    for (int i = 0; i < blockTops.size(); ++i)
        if (blockTops[i] && *blockTops[i] <= line)
            current = i;
    return current;
}

int centredOffset(int index, int rowHeight, int visibleHeight, int maxOffset) {
    // Row 10 of height 30 in a view of 300 gives 300 - 150 + 15 = 165. The inner `max` keeps the
    // upper bound from falling below 0, which `std::clamp` does not allow.
    return std::clamp(index * rowHeight - visibleHeight / 2 + rowHeight / 2, 0, std::max(0, maxOffset));
}

} // namespace HelpToc
