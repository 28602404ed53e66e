#pragma once

#include "utils/text/layout_text.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <QCoroTask>

#include <memory>
#include <optional>

class QTextEdit;
class QTextCursor;

// Gives every fragment of the heading `block` the size `pixels`, the weight and (when valid)
// the colour, keeping links and emphasis inside it. The Markdown reader sizes headings
// relatively (FontSizeAdjustment), which wins over any size set beside it, so that is removed.
void setHeadingLook(QTextCursor &cursor, const QTextBlock &block, double pixels, QFont::Weight weight,
                    const QColor &colour = {});

// Sets `browser` up as a read-only Markdown text: no frame, links that never navigate by
// themselves, a transparent ground, no document margin, and the body size `bodyPixels` (pixels at
// 96 dpi, kept as points). With `fitHeight` it has no scroll bars and grows with its text.
void prepareMarkdownBrowser(QTextBrowser *browser, double bodyPixels, bool fitHeight);

// The height `document` takes when laid out `width` wide (the document itself is not changed).
int documentHeightAt(const QTextDocument *document, int width);
// The height of `document` at the width it is laid out at, laid out and measured only as far as
// it takes to pass `limit`: `limit` + 1 once past it.
int documentHeightUpTo(QTextDocument *document, int limit);

// What the frame, border and padding of a text view take around its viewport, across and down.
QSize textViewChrome(const QTextEdit *view);
// The height a text view `width` wide needs to show all of its document: the document laid out
// at the viewport's width, and the chrome around it (its own layout when it is laid out at that
// width already, else a copy's).
int textViewHeightForWidth(const QTextEdit *view, int width);
// The fixed height a view of its present width needs for its whole document (its document
// laid out at the viewport's width). A view that sets it from its own resizeEvent lays its
// viewport out again afterwards (setViewportMargins): QAbstractScrollArea ignores a resize
// that arrives while it handles one, and would keep the viewport at the old height.
int fittedTextViewHeight(QTextEdit *view);

// How a Markdown text is shown: body size and line height, heading sizes of levels 1 to 4 (in
// pixels at 96 dpi) and optional heading colours.
struct MarkdownLook {
    double body = 14;
    double lineHeight = 1.6;
    double headings[4] = {24, 20, 18, 16};
    QColor headingColours[4] = {};
    // The space around the text, scrolling with it. Part of the read: set on a document a view
    // shows already, it would lay the whole text out once more.
    double margin = 0;
};

// A Markdown text of one or more parts read into the document a MarkdownView shows (each part
// bounded and read on its own, the look set), and the number of each part's first block.
struct MarkdownRead {
    std::unique_ptr<QTextDocument> document;
    QList<int> partBlocks;
};

// The font of a MarkdownView's body text.
QFont markdownBodyFont(double bodyPixels);
// Reads `parts` into a new document with `font` for its body text; touches no widget, so it may
// run on any thread.
MarkdownRead readMarkdown(const QStringList &parts, const MarkdownLook &look, const QFont &font);
// `readMarkdown` on a worker thread, the document handed to the calling (window's) thread: a long
// outside text (a manual, release notes) is read without holding the window.
QCoro::Task<MarkdownRead> readMarkdownInBackground(QStringList parts, MarkdownLook look);

// A read-only Markdown text in that look. Links in it never navigate by themselves; a caller
// that wants to follow some listens to `anchorClicked`. With `fitHeight` it is as tall as its
// text at its width, without a scroll bar (for stacking in a scrolling column).
class MarkdownView : public QTextBrowser {
    Q_OBJECT
public:
    // The most of a text that is laid out (release notes, help and policy pages come from
    // outside), in characters and in lines; the rest is left out behind "…".
    static constexpr qsizetype maxShownChars = 50000;
    static constexpr qsizetype maxShownLines = LayoutText::maxMarkdownLines;

    MarkdownView(const QString &markdown, const MarkdownLook &look, bool fitHeight, QWidget *parent = nullptr);
    // A text of several parts in one document, one after another, each read as Markdown on its
    // own (a list or a code fence never runs from one part into the next). Each part is bounded
    // as above; the caller bounds how many parts there are and their sum.
    MarkdownView(const QStringList &parts, const MarkdownLook &look, bool fitHeight, QWidget *parent = nullptr);
    // A text read already (`readMarkdownInBackground`); the view takes its document.
    MarkdownView(MarkdownRead read, const MarkdownLook &look, bool fitHeight, QWidget *parent = nullptr);

    // The text it shows. Until the view is first shown the text waits beside it, and `document()`
    // is an empty one: a view lays its text out whenever its width is set, and before it is shown
    // that width is a made-up one, so a long table would be laid out whole for nothing (tens of
    // milliseconds of the window's time each time).
    QTextDocument *markdownDocument() const { return _waiting ? _waiting.get() : document(); }
    // Whether its text is in the view (it has been shown).
    bool showsText() const { return !_waiting; }

    // The block that part `index` begins with (invalid when there is no such part).
    QTextBlock partBlock(int index) const;
    // The top of part `index` in the document laid out at the viewport's width, in pixels from
    // the document's top; none when there is no such part or the text is not in the view yet.
    std::optional<int> partTop(int index) const;

    bool hasHeightForWidth() const override { return _fitHeight; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QVariant loadResource(int type, const QUrl &name) override;

signals:
    // The text was put in the view (at its first showing): what is measured on it can be now.
    void textShown();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _showText();

    bool _fitHeight;
    std::unique_ptr<QTextDocument> _waiting;
    // The number of each part's first block.
    QList<int> _partBlocks;
    // The last height measured and its width: a page of many views asks each one again and
    // again while it is laid out, and each answer lays a copy of the whole text out.
    mutable std::pair<int, int> _heightAtWidth{-1, 0};
};
