#pragma once

#include <QList>
#include <QString>

#include <optional>

// The outline of the help manual and the rules of its in-page links, as plain functions.
namespace HelpToc {

// The most sections of the manual that are shown: each is read as Markdown on its own, and the
// outline lists every one.
constexpr int maxSections = 50;

struct TocItem {
    QString title;
    QString anchor;
    int level = 1;      // 1 to 4
    int lineIndex = 0;  // the heading's line in the manual split at "\n"
    int index = 0;      // position in the outline

    bool operator==(const TocItem &) const = default;
};

// The manual as it is shown: bounded as any outside Markdown (`maxChars` characters, `maxLines`
// lines), then cut before the heading that would open section `maxSections + 1`, with "…" on a
// line of its own in place of what is left out.
QString boundedManual(const QString &markdown, qsizetype maxChars, qsizetype maxLines);

// Lower case, spaces to "-", and only ASCII letters and digits, "_", "-" and the CJK ideographs
// U+4E00 to U+9FA5 kept.
QString normalizeAnchor(const QString &text);

// Every line that is a heading of level 1 to 4 ("# " to "#### " after trimming), in document
// order. Titles lose Markdown links (text included) and "**"; a repeated anchor gets "-1",
// "-2", ... The test is line by line: a "# " line inside a code fence counts too.
QList<TocItem> parseToc(const QString &markdown);

// The outline entry an in-page link (its target without "#", already decoded) leads to: the
// entries whose anchor or normalised title equals the normalised target, or whose title equals
// the target; of several the one of smallest level, then the earliest. None when no entry fits.
std::optional<int> findSection(const QList<TocItem> &items, const QString &target);

// Strict percent-decoding of a link target: none when a "%" is not followed by two hex digits
// or the bytes are not valid UTF-8.
std::optional<QString> percentDecode(const QString &text);

// The section being read: the last entry whose block top (window coordinates; none when the
// block is not laid out) is at most `line`; 0 when none is.
int currentSection(const QList<std::optional<int>> &blockTops, int line = 100);

// The outline list's offset that puts entry `index` (rows `rowHeight` high) in the middle of a
// view `visibleHeight` high, clamped to 0 .. `maxOffset`.
int centredOffset(int index, int rowHeight, int visibleHeight, int maxOffset);

} // namespace HelpToc
