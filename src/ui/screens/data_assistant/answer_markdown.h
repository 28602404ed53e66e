#pragma once

// The rendering of the data assistant's answers: Markdown without HTML, read-only and
// selectable, where links are not followed and nothing is loaded (no image or other resource
// reaches the network: the model's text can be steered by what other members wrote). Tables are
// shown at their own width in a strip that scrolls sideways.

#include "assistant/answer_markdown_stream.h"
#include "utils/text/markdown_tables.h"

#include <QHash>
#include <QScrollArea>
#include <QTextBrowser>

// One Markdown body at its content's height.
class AnswerMarkdownBody : public QTextBrowser {
    Q_OBJECT
public:
    // The most of an answer that is laid out; the rest is left out behind "…".
    static constexpr qsizetype maxShownChars = 100000;

    struct Style {
        double fontSize = 16;  // pixels
        QColor colour = QColor(0x21, 0x21, 0x21);
        bool headings = true;  // 24, 20 and 18 for the first three levels, bold
    };

    // `wrap` false: lines keep their length (a table at its ideal width).
    AnswerMarkdownBody(const QString &markdown, const Style &style, bool wrap, QWidget *parent = nullptr);

    void setMarkdownText(const QString &markdown);
    const QString &markdownText() const { return _markdown; }

    QVariant loadResource(int type, const QUrl &name) override;
    bool hasHeightForWidth() const override { return _wrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _styleBlocks();
    Style _style;
    bool _wrap;
    QString _markdown;
    // The heights measured since the text last changed, by width: each answer's bubble asks for
    // its pieces' heights whenever its row is measured, at the few widths its layouts try, and
    // each answer lays a copy of the whole text out.
    mutable QHash<int, int> _heightAtWidth;
    int _widthBeforeShown = -1; // its column's, while it has no width of its own
};

// A table's Markdown at its ideal width in a horizontal scroll area whose scroll bar is always
// shown; it scrolls by itself.
class ScrollableMarkdownTable : public QScrollArea {
    Q_OBJECT
public:
    ScrollableMarkdownTable(const QString &content, const AnswerMarkdownBody::Style &style, QWidget *parent = nullptr);
    AnswerMarkdownBody *body() const { return _body; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    AnswerMarkdownBody *_body;
};

// An answer as a column of views, one per piece of `splitMarkdownForDisplay`: text bodies, and
// tables in strips that scroll sideways. A new text keeps the views of the pieces it shares with
// the text before and gives its new text to a body that is still a body, so an answer that grows
// as it streams in lays out its last piece again, never the whole answer; what it appends is
// bounded and cut on its own (`AnswerMarkdownStream`), not with the whole answer again. Views are
// made and laid out a piece at a time in the event loop's turns (`LayoutTurns`): a piece takes
// tens of milliseconds and a long answer has dozens. Until it has caught up, the column shows the
// answer from its start as far as it has laid it out.
class AnswerMarkdownColumn : public QWidget {
    Q_OBJECT
public:
    // The longest piece of an answer that one view shows.
    static constexpr qsizetype maxPieceChars = 2000;

    explicit AnswerMarkdownColumn(const AnswerMarkdownBody::Style &style, QWidget *parent = nullptr);
    // Shows `markdown`, bounded as any outside Markdown (the answer's most characters and lines).
    void setMarkdown(const QString &markdown);
    // Shows the text shown so far followed by `more`; false when what it shows stays as it was
    // (past the most it shows, nothing that comes changes it).
    bool appendMarkdown(QStringView more);
    const QList<QWidget *> &views() const { return _views; }
    // The height its views take at `width`, as the column lays them out.
    int contentHeight(int width) const;
    // Its views show all of the text it was given.
    bool isLaidOut() const { return _laidOut; }

signals:
    // Views were made, changed or removed at a later turn: the column's height may have changed.
    void viewsChanged();

private:
    void _layOutLater();
    // Lays out the first piece that its view does not show yet; false once all are shown.
    bool _layOutNextPiece();
    void _showPiece(qsizetype i, const MarkdownSegment &piece);
    void _removeViewsFrom(qsizetype count);

    AnswerMarkdownBody::Style _style;
    AnswerMarkdownStream _stream;
    QList<MarkdownSegment> _pieces; // what the views show, one each
    QList<QWidget *> _views;
    qsizetype _shownPieces = 0; // the first pieces known to show the stream's pieces
    bool _laidOut = true;
};
