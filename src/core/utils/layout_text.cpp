/*
 * Shortens text for display and gives a line-breaking layout places to wrap it. boundedMarkdown
 * first cuts by lines and table rows, then hands the result to bounded, which cuts by code points
 * and puts zero-width spaces into unbreakable runs longer than maxRunUnits.
 */
#include "utils/layout_text.h"

#include "utils/code_point_text.h"

#include <QTextBoundaryFinder>

namespace LayoutText {

namespace {

constexpr QChar zeroWidthSpace(0x200B);

// Copies `run` into `out`, a zero-width space after every `maxRunUnits` units.
void appendBroken(QString &out, QStringView run) {
    qsizetype since = 0;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run.at(i);
        // A due break waits while the next unit is a low surrogate, which would split a pair, or a
        // space.
        if (since >= maxRunUnits && !c.isLowSurrogate() && !c.isSpace()) {
            out += zeroWidthSpace;
            since = 0;
        }
        out += c;
        ++since;
    }
}

} // namespace

QString bounded(const QString &text, qsizetype maxChars) {
    QString shown = codePointCount(text) > maxChars ? codePointPrefix(text, maxChars) + QStringLiteral("…") : text;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    qsizetype start = 0;
    // The first pass only looks for a long run, so ordinary text is returned without being
    // rebuilt.
    bool longRun = false;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - start > maxRunUnits) {
            longRun = true;
            break;
        }
        start = at;
    }
    if (!longRun)
        return shown;
    QString out;
    out.reserve(shown.size() + shown.size() / maxRunUnits + 1);
    breaks.toStart();
    start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        const QStringView run = QStringView(shown).sliced(start, at - start);
        if (run.size() > maxRunUnits)
            appendBroken(out, run);
        else
            out += run;
        start = at;
    }
    // Adds whatever follows the last boundary; this is empty when that boundary was the end of the
    // text.
    out += QStringView(shown).sliced(start);
    return out;
}

QString boundedMarkdown(const QString &text, qsizetype maxChars, qsizetype maxLines, qsizetype maxTableRows) {
    qsizetype lineStart = 0;
    qsizetype tableRows = 0;
    for (qsizetype line = 0; lineStart < text.size(); ++line) {
        qsizetype first = lineStart;
        while (first < text.size() && (text.at(first) == QLatin1Char(' ') || text.at(first) == QLatin1Char('\t')))
            ++first;
        const bool tableRow = first < text.size() && text.at(first) == QLatin1Char('|');
        // Both limits cut before the current line. With maxLines 2, "a\nb\nc" is cut at lineStart
        // 4, while "a\nb\n" ends the loop there and stays whole.
        if (line >= maxLines || (tableRow && ++tableRows > maxTableRows)) {
            // What follows `lineStart` is left out; the line break before it stays.
            return bounded(text.left(lineStart) + QStringLiteral("\n…"), maxChars);
        }
        const qsizetype end = text.indexOf(QLatin1Char('\n'), lineStart);
        if (end < 0)
            break;
        lineStart = end + 1;
    }
    return bounded(text, maxChars);
}

} // namespace LayoutText
