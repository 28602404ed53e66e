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
    out += QStringView(shown).sliced(start);
    return out;
}

QString boundedMarkdown(const QString &text, qsizetype maxChars, qsizetype maxLines) {
    qsizetype at = -1;
    for (qsizetype line = 0; line < maxLines; ++line) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            return bounded(text, maxChars);
    }
    // `at` ends the last line that is kept; only what follows, if anything, is left out.
    if (at + 1 >= text.size())
        return bounded(text, maxChars);
    return bounded(text.left(at) + QStringLiteral("\n\n…"), maxChars);
}

} // namespace LayoutText
