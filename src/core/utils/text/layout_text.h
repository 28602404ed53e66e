#pragma once

// Outside text (a server's notification, release notes, a model's answer, values other people
// typed) made safe to lay out. Qt lays a run without a line-break opportunity out in time that
// grows with the square of its length (64 KiB of letters without a space took 20 s), and lays
// out all of a text however long: what is shown is bounded, and a long unbroken run gets break
// opportunities so that it wraps anywhere.

#include <QString>
#include <QStringView>

namespace LayoutText {

// The longest run without a line-break opportunity that is left as it is, in UTF-16 units.
constexpr qsizetype maxRunUnits = 200;

// `text` cut after `maxChars` code points ("…" in place of the rest), with a zero-width space
// after every `maxRunUnits` units of a run that has no line-break opportunity (a surrogate pair
// is never split). Text without such runs comes back unchanged when it is short enough.
QString bounded(const QString &text, qsizetype maxChars);

// The zero-width spaces of `bounded` without its cut: `text` with one after every `maxRunUnits`
// units of a run without a line-break opportunity.
QString breakLongRuns(QStringView text);

// `breakLongRuns` of a text that grows at its end, worked out for what is new only. What went
// before a place where the line breaking starts afresh (a line start, or a break after a space
// before a letter or an ideograph) is kept; the rest is broken again at each `update`.
class RunBreaker {
public:
    // `text` is the whole text so far; its first `stableUpTo` units stay as they are however it
    // grows. Returns the broken text.
    const QString &update(const QString &text, qsizetype stableUpTo);
    const QString &broken() const { return _broken; }
    // How much of the broken text stays as it is however the text grows.
    qsizetype stableLength() const { return _brokenFrom; }

private:
    QString _broken;
    qsizetype _from = 0;        // where breaking starts again in the text
    qsizetype _brokenFrom = 0;  // and in the broken text
};

// The most lines of an outside Markdown text that are laid out. Each line can open a block (a
// heading, a paragraph, a list item, a table row), and the time Qt takes to lay a document out,
// and the widgets a page makes of it, grow with its blocks as much as with its characters:
// 2,000 lines of a few characters each would pass any character bound.
constexpr qsizetype maxMarkdownLines = 2000;
// Of those, the most table rows (lines that start with "|"): Qt's time to lay a table out grows
// far faster than its rows (2,000 rows of three cells took seconds).
constexpr qsizetype maxMarkdownTableRows = 200;
// What a table row counts for against that bound: its cells (the bars in the line, less one) in
// fours, and at least one. A table's time grows with its cells, not only with its rows: 200 rows
// of 125 cells took most of a second where 200 of 12 took 46 ms.
constexpr qsizetype markdownTableRowWeight(qsizetype bars) {
    const qsizetype cells = bars - 1;
    return cells <= 4 ? 1 : (cells + 3) / 4;
}

// An outside Markdown text bounded on all counts: cut after `maxLines` lines, or before the
// table row that takes the rows past `maxTableRows` (each as `markdownTableRowWeight`), with "…" on a line of its own in place of the rest; then as
// `bounded` with `maxChars`.
QString boundedMarkdown(const QString &text, qsizetype maxChars, qsizetype maxLines = maxMarkdownLines,
                        qsizetype maxTableRows = maxMarkdownTableRows);

} // namespace LayoutText
