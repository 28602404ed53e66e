#include "utils/text/layout_text.h"

#include "utils/text/code_point_text.h"

#include <QTextBoundaryFinder>

namespace LayoutText {

namespace {

constexpr QChar zeroWidthSpace(0x200B);

// Copies `run` into `out`, a zero-width space after every `maxRunUnits` units.
void appendBroken(QString &out, QStringView run) {
    qsizetype since = 0;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run.at(i);
        if (since >= maxRunUnits && !c.isLowSurrogate() && !c.isSpace()) {
            out += zeroWidthSpace;
            since = 0;
        }
        out += c;
        ++since;
    }
}

} // namespace

// Breaks the long runs of `text` into `out`. With `stableUpTo` >= 0, `restart` receives the last
// place before it where line breaking starts afresh, and `restartOut` the length of `out` there
// (both untouched when there is none).
void appendBrokenRuns(QString &out, QStringView text, qsizetype stableUpTo = -1, qsizetype *restart = nullptr,
                      qsizetype *restartOut = nullptr) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        const QStringView run = text.sliced(start, at - start);
        if (run.size() > maxRunUnits)
            appendBroken(out, run);
        else
            out += run;
        start = at;
        // A place where the breaking can start again and find the same breaks after it: after a
        // line break (where the breaking starts from nothing, as at the text's start), or after a
        // space before a plain letter or an ideograph (which leave nothing of what came before
        // to the rules for what follows). Its character is there and stays.
        if (restart && at < stableUpTo && at < text.size()) {
            const char16_t before = text.at(at - 1).unicode();
            const char16_t c = text.at(at).unicode();
            const bool fresh = before == u'\n' ||
                               (before == u' ' && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                                  (c >= 0x4E00 && c <= 0x9FA5)));
            if (fresh) {
                *restart = at;
                *restartOut = out.size();
            }
        }
    }
    out += text.sliced(start);
}

QString breakLongRuns(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / maxRunUnits + 1);
    appendBrokenRuns(out, text);
    return out;
}

QString bounded(const QString &text, qsizetype maxChars) {
    QString shown = codePointCount(text) > maxChars ? codePointPrefix(text, maxChars) + QStringLiteral("…") : text;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    qsizetype start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - start > maxRunUnits)
            return breakLongRuns(shown);
        start = at;
    }
    return shown;
}

const QString &RunBreaker::update(const QString &text, qsizetype stableUpTo) {
    _broken.truncate(_brokenFrom);
    qsizetype restart = -1;
    qsizetype restartOut = -1;
    appendBrokenRuns(_broken, QStringView(text).sliced(_from), stableUpTo - _from, &restart, &restartOut);
    if (restart > 0) {
        _from += restart;
        _brokenFrom = restartOut;
    }
    return _broken;
}

QString boundedMarkdown(const QString &text, qsizetype maxChars, qsizetype maxLines, qsizetype maxTableRows) {
    qsizetype lineStart = 0;
    qsizetype tableRows = 0;
    for (qsizetype line = 0; lineStart < text.size(); ++line) {
        qsizetype first = lineStart;
        while (first < text.size() && (text.at(first) == QLatin1Char(' ') || text.at(first) == QLatin1Char('\t')))
            ++first;
        const bool tableRow = first < text.size() && text.at(first) == QLatin1Char('|');
        const qsizetype end = text.indexOf(QLatin1Char('\n'), lineStart);
        if (tableRow)
            tableRows += markdownTableRowWeight(QStringView(text).sliced(first, (end < 0 ? text.size() : end) - first).count(QLatin1Char('|')));
        if (line >= maxLines || (tableRow && tableRows > maxTableRows)) {
            // What follows `lineStart` is left out; the line break before it stays.
            return bounded(text.left(lineStart) + QStringLiteral("\n…"), maxChars);
        }
        if (end < 0)
            break;
        lineStart = end + 1;
    }
    return bounded(text, maxChars);
}

} // namespace LayoutText
