#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QRegularExpression>
#include <QString>
#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QVBoxLayout;

// Renders the Markdown of a system notification with the system's own additions: blocks
// marked [center]…[/center] or [right]…[/right] are aligned line by line, runs of blank lines
// become gaps as high as their number of lines, and images are widgets of their own
// (`_NotificationMarkdownImage`). The Markdown itself is laid out by QTextDocument.
//
// Links open in the system's browser or mail program (NotificationLinks), never inside.
//
// A text of up to `sliceChars` is made at once. A longer one is made from its first showing, a
// piece at a time, in the layout turns of the event loop (`LayoutTurns`, a few milliseconds
// each), each piece laid out at its width and shown in its turn; a run longer than
// `sliceChars` without a blank line is cut into bodies of about that size. A text at its bound
// (hundreds of paragraphs or image links) never holds the window for the whole of it.
// `completed` says when the last piece is in.
class NotificationMarkdownContent : public QWidget {
    Q_OBJECT
public:
    // The most of a notification's text that is laid out; the rest is left out behind "…".
    static constexpr qsizetype maxShownChars = 20000;
    // The same for a notification's title, shown above its text.
    static constexpr qsizetype maxTitleChars = 500;
    // Images loaded and shown in one notification; the ones after them show as links to their
    // addresses. A notice carries a picture or a few: six keep the downloads of a text at the
    // bound (hundreds of image lines) to 60 MiB at most.
    static constexpr int maxImages = 6;
    // The most Markdown that one body lays out: a longer run of text is cut into bodies of about
    // this size.
    static constexpr qsizetype sliceChars = 2000;

    enum class _MarkdownAlignment { normal, center, right };
    struct _MarkdownSegment {
        QString text;
        _MarkdownAlignment alignment = _MarkdownAlignment::normal;
        bool operator==(const _MarkdownSegment &) const = default;
    };
    struct _MarkdownChunk {
        QString text;
        double blankLines = 0;
        bool isGap = false;
        static _MarkdownChunk textChunk(const QString &text) { return {text, 0, false}; }
        static _MarkdownChunk gap(double blankLines) { return {QString(), blankLines, true}; }
        bool operator==(const _MarkdownChunk &) const = default;
    };

    NotificationMarkdownContent(const QString &content, double fontSize, double lineHeight,
                                std::optional<QMargins> insets = std::nullopt, QWidget *parent = nullptr);

    // The content cut at the aligned blocks, in order; empty pieces left out.
    static QList<_MarkdownSegment> splitSegments(const QString &content);
    // A normal segment cut at runs of blank lines: text chunks and gaps of n lines.
    static QList<_MarkdownChunk> splitMarkdownChunks(const QString &text);

    // One unit of the gaps: the height of a line of body text.
    double gapUnit() const { return _fontSize * _lineHeight; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The height at `width`, measured only as far as it takes to pass `limit` (a pop-up as high as
    // it may be asks no more of a long text): `limit` + 1 once past it.
    int heightForWidthUpTo(int width, int limit) const;

    // Whether every piece has been made.
    bool isComplete() const { return _next >= _pieces.size(); }

signals:
    void completed();
    // An image ended its load (shown, or failed): its height changed.
    void imageEnded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One widget still to be made.
    struct _Piece {
        std::function<QWidget *()> make;
    };
    // Makes the next piece at the width it is shown, and shows it; false once none is left.
    bool _makeNextPiece();
    void _finish();
    void _buildMarkdownBlock(const QString &text);
    void _buildAlignedMarkdownBlock(const QString &text, _MarkdownAlignment alignment);
    // The body of one piece of Markdown; images become widgets of their own between bodies.
    void _addMarkdown(const QString &markdown, _MarkdownAlignment alignment);
    void _addSpace(double height, const char *name);
    // An image past the first `maxImages` as a Markdown link.
    static QString _imageLink(const QString &image, const QString &address);

    double _fontSize;
    double _lineHeight;
    QVBoxLayout *_layout;
    int _images = 0;
    QList<_Piece> _pieces;
    qsizetype _next = 0;
};

// One read-only piece of Markdown at its content's height. It loads nothing: images are not
// part of its text, and any other resource stays empty.
class NotificationMarkdownBody : public QTextBrowser {
    Q_OBJECT
public:
    NotificationMarkdownBody(const QString &markdown, double fontSize, double lineHeight, Qt::Alignment alignment,
                             double paragraphMargin, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The heights asked for since the text's look last changed, by width: the layouts ask again
    // and again while a pop-up settles (with its scroll bar and without), and each answer at a
    // width other than the one its text is laid out at lays a copy of the text out anew.
    mutable QHash<int, int> _heightAtWidth;
};
