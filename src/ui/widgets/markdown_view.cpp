#include "widgets/markdown_view.h"

#include "utils/layout_text.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <cmath>
#include <memory>

void setHeadingLook(QTextCursor &cursor, const QTextBlock &block, double pixels, QFont::Weight weight, const QColor &colour) {
    QList<std::pair<int, int>> ranges;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        ranges.append({it.fragment().position(), it.fragment().length()});
    for (const auto &[position, length] : ranges) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextCharFormat chars = cursor.charFormat();
        chars.clearProperty(QTextFormat::FontSizeAdjustment);
        chars.setFontPointSize(pixels * 72.0 / 96.0);
        chars.setFontWeight(weight);
        if (colour.isValid() && !chars.isAnchor())
            chars.setForeground(colour);
        cursor.setCharFormat(chars);
    }
}

MarkdownView::MarkdownView(const QString &markdown, const MarkdownLook &look, bool fitHeight, QWidget *parent)
    : MarkdownView(QStringList{markdown}, look, fitHeight, parent) {}

MarkdownView::MarkdownView(const QStringList &parts, const MarkdownLook &look, bool fitHeight, QWidget *parent)
    : QTextBrowser(parent), _fitHeight(fitHeight) {
    setObjectName(QStringLiteral("markdownView"));
    prepareMarkdownBrowser(this, look.body, fitHeight);
    for (const QString &part : parts) {
        const QString bounded = LayoutText::boundedMarkdown(part, maxShownChars, maxShownLines);
        if (_partBlocks.isEmpty()) {
            document()->setMarkdown(bounded, QTextDocument::MarkdownDialectGitHub);
            _partBlocks.append(0);
            continue;
        }
        // Read on its own, then put in a block of its own at the end. The first block of what is
        // put in merges into that block and would lose its format (a heading its level): it is
        // given it again.
        QTextDocument read;
        read.setMarkdown(bounded, QTextDocument::MarkdownDialectGitHub);
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertBlock(QTextBlockFormat(), QTextCharFormat());
        const int first = end.blockNumber();
        end.insertFragment(QTextDocumentFragment(&read));
        QTextCursor(document()->findBlockByNumber(first)).setBlockFormat(read.begin().blockFormat());
        _partBlocks.append(first);
    }
    _style(look);
    // At the start: the view brings its cursor into view when it shows.
    setTextCursor(QTextCursor(document()));
    // A change of the text or of its font (a new style) is measured afresh.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { _heightAtWidth = {-1, 0}; });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        _heightAtWidth = {-1, 0};
        if (_fitHeight)
            updateGeometry();
    });
}

void MarkdownView::_style(const MarkdownLook &look) {
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        format.setLineHeight(look.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        if (level >= 1 && level <= 4)
            setHeadingLook(cursor, block, look.headings[level - 1], QFont::Bold, look.headingColours[level - 1]);
        // Inline code on a light grey ground.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().fontFixedPitch())
                continue;
            QTextCursor code(document());
            code.setPosition(fragment.position());
            code.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat chars;
            chars.setBackground(QColor(0xEE, 0xEE, 0xEE));
            code.mergeCharFormat(chars);
        }
    }
}

QTextBlock MarkdownView::partBlock(int index) const {
    return index >= 0 && index < _partBlocks.size() ? document()->findBlockByNumber(_partBlocks[index]) : QTextBlock();
}

std::optional<int> MarkdownView::partTop(int index) const {
    const QTextBlock block = partBlock(index);
    if (!block.isValid())
        return std::nullopt;
    // Asking for a block's place lays the document out down to it (and no further).
    return int(document()->documentLayout()->blockBoundingRect(block).top());
}

// Pictures are not fetched: a Markdown text here brings no outside content.
QVariant MarkdownView::loadResource(int, const QUrl &) { return {}; }

void prepareMarkdownBrowser(QTextBrowser *browser, double bodyPixels, bool fitHeight) {
    browser->setFrameShape(QFrame::NoFrame);
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    if (fitHeight) {
        browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        browser->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    browser->viewport()->setAutoFillBackground(false);
    browser->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    browser->document()->setDocumentMargin(0);
    // Through the widget: QTextEdit hands its own font to the document on every font change.
    QFont font = browser->font();
    font.setPointSizeF(bodyPixels * 72.0 / 96.0);
    browser->setFont(font);
    browser->document()->setDefaultFont(font);
}

int documentHeightAt(const QTextDocument *document, int width) {
    std::unique_ptr<QTextDocument> doc(document->clone());
    doc->setTextWidth(width);
    return int(std::ceil(doc->size().height()));
}

QSize textViewChrome(const QTextEdit *view) {
    // From the frame and margins, not from the viewport, which keeps a size of its own until
    // the view is laid out.
    const QRect inside = view->contentsRect();
    return QSize(qMax(0, view->width() - inside.width()), qMax(0, view->height() - inside.height()));
}

int textViewHeightForWidth(const QTextEdit *view, int width) {
    const QSize chrome = textViewChrome(view);
    return documentHeightAt(view->document(), qMax(1, width - chrome.width())) + chrome.height();
}

int fittedTextViewHeight(QTextEdit *view) {
    view->document()->setTextWidth(view->viewport()->width());
    return int(std::ceil(view->document()->size().height())) + textViewChrome(view).height();
}

int MarkdownView::heightForWidth(int width) const {
    if (_heightAtWidth.first != width)
        _heightAtWidth = {width, textViewHeightForWidth(this, width)};
    return _heightAtWidth.second;
}

QSize MarkdownView::sizeHint() const {
    if (!_fitHeight)
        return QTextBrowser::sizeHint();
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

void MarkdownView::resizeEvent(QResizeEvent *event) {
    QTextBrowser::resizeEvent(event);
    if (_fitHeight)
        updateGeometry();
}
