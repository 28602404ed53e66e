#include "widgets/markdown_view.h"

#include "utils/background_work.h"
#include "utils/text/layout_text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QThread>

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

namespace {

// The look set on a document read from Markdown: line height, heading sizes and colours, and
// inline code on a light grey ground (QTextDocument's style sheet does not reach Markdown).
void styleDocument(QTextDocument *document, const MarkdownLook &look) {
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        format.setLineHeight(look.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        if (level >= 1 && level <= 4)
            setHeadingLook(cursor, block, look.headings[level - 1], QFont::Bold, look.headingColours[level - 1]);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().fontFixedPitch())
                continue;
            QTextCursor code(document);
            code.setPosition(fragment.position());
            code.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat chars;
            chars.setBackground(QColor(0xEE, 0xEE, 0xEE));
            code.mergeCharFormat(chars);
        }
    }
}

struct MarkdownSource {
    QStringList parts;
    MarkdownLook look;
    QFont font;
};

} // namespace

QFont markdownBodyFont(double bodyPixels) {
    QFont font = QApplication::font("QTextBrowser");
    font.setPointSizeF(bodyPixels * 72.0 / 96.0);
    return font;
}

MarkdownRead readMarkdown(const QStringList &parts, const MarkdownLook &look, const QFont &font) {
    MarkdownRead read;
    read.document = std::make_unique<QTextDocument>();
    QTextDocument *document = read.document.get();
    document->setDocumentMargin(look.margin);
    document->setDefaultFont(font);
    for (const QString &part : parts) {
        const QString bounded = LayoutText::boundedMarkdown(part, MarkdownView::maxShownChars, MarkdownView::maxShownLines);
        if (read.partBlocks.isEmpty()) {
            document->setMarkdown(bounded, QTextDocument::MarkdownDialectGitHub);
            read.partBlocks.append(0);
            continue;
        }
        // Read on its own, then put in a block of its own at the end. The first block of what is
        // put in merges into that block and would lose its format (a heading its level): it is
        // given it again.
        QTextDocument own;
        own.setDefaultFont(font);
        own.setMarkdown(bounded, QTextDocument::MarkdownDialectGitHub);
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertBlock(QTextBlockFormat(), QTextCharFormat());
        const int first = end.blockNumber();
        end.insertFragment(QTextDocumentFragment(&own));
        QTextCursor(document->findBlockByNumber(first)).setBlockFormat(own.begin().blockFormat());
        read.partBlocks.append(first);
    }
    styleDocument(document, look);
    return read;
}

QCoro::Task<MarkdownRead> readMarkdownInBackground(QStringList parts, MarkdownLook look) {
    QThread *window = QThread::currentThread();
    // The font is the window thread's to make; the text drawing pool's threads keep no font cache
    // once their work is done.
    return runInBackground(
        MarkdownSource{std::move(parts), look, markdownBodyFont(look.body)},
        [window](const MarkdownSource &source) {
            MarkdownRead read = readMarkdown(source.parts, source.look, source.font);
            read.document->moveToThread(window);
            return read;
        },
        textDrawingThreadPool());
}

MarkdownView::MarkdownView(const QString &markdown, const MarkdownLook &look, bool fitHeight, QWidget *parent)
    : MarkdownView(QStringList{markdown}, look, fitHeight, parent) {}

MarkdownView::MarkdownView(const QStringList &parts, const MarkdownLook &look, bool fitHeight, QWidget *parent)
    : MarkdownView(readMarkdown(parts, look, markdownBodyFont(look.body)), look, fitHeight, parent) {}

MarkdownView::MarkdownView(MarkdownRead read, const MarkdownLook &look, bool fitHeight, QWidget *parent)
    : QTextBrowser(parent), _fitHeight(fitHeight), _waiting(std::move(read.document)), _partBlocks(std::move(read.partBlocks)) {
    setObjectName(QStringLiteral("markdownView"));
    prepareMarkdownBrowser(this, look.body, fitHeight);
    if (isVisible())
        _showText();
}

void MarkdownView::showEvent(QShowEvent *event) {
    // By now a layout has given the view its place: the text is laid out once, at the width it
    // is shown at.
    if (_waiting)
        _showText();
    QTextBrowser::showEvent(event);
}

void MarkdownView::_showText() {
    QTextDocument *document = _waiting.release();
    document->setParent(this);
    // A view whose text is taller than it shows a scroll bar: laid out without one first, the text
    // would be laid out again as soon as the bar takes its width. A short text loses the bar
    // below, and is laid out again at the whole width, which costs little for a short text.
    const bool barAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    if (barAsNeeded)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setDocument(document);
    // The font the view has by now (from its class, or a style), where it is not the one read with.
    if (document->defaultFont() != font())
        document->setDefaultFont(font());
    // At the start: the view brings its cursor into view when it shows.
    setTextCursor(QTextCursor(document));
    if (barAsNeeded)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A change of the text or of its font (a new style) is measured afresh.
    connect(document, &QTextDocument::contentsChanged, this, [this] { _heightAtWidth = {-1, 0}; });
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        _heightAtWidth = {-1, 0};
        if (_fitHeight)
            updateGeometry();
    });
    _heightAtWidth = {-1, 0};
    if (_fitHeight)
        updateGeometry();
    emit textShown();
}

QTextBlock MarkdownView::partBlock(int index) const {
    return index >= 0 && index < _partBlocks.size() ? markdownDocument()->findBlockByNumber(_partBlocks[index]) : QTextBlock();
}

std::optional<int> MarkdownView::partTop(int index) const {
    const QTextBlock block = partBlock(index);
    if (!block.isValid() || _waiting)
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
    // Transparent by its palette, not by a style sheet of its own: a widget's own sheet is parsed
    // and matched for each one made, and a long notification makes hundreds. (The application's
    // sheet gives every QTextBrowser a transparent ground as well.)
    browser->viewport()->setAutoFillBackground(false);
    QPalette palette = browser->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    browser->setPalette(palette);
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

int documentHeightUpTo(QTextDocument *document, int limit) {
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    int bottom = 0;
    for (QTextBlock block = document->begin(); block.isValid() && bottom <= limit; block = block.next())
        bottom = int(std::ceil(layout->blockBoundingRect(block).bottom()));
    return std::min(limit + 1, bottom + int(std::ceil(document->documentMargin())));
}

QSize textViewChrome(const QTextEdit *view) {
    // From the frame and margins, not from the viewport, which keeps a size of its own until
    // the view is laid out.
    const QRect inside = view->contentsRect();
    return QSize(qMax(0, view->width() - inside.width()), qMax(0, view->height() - inside.height()));
}

int textViewHeightForWidth(const QTextEdit *view, int width) {
    const QSize chrome = textViewChrome(view);
    const int textWidth = qMax(1, width - chrome.width());
    // At the width its document is laid out at, the document's own layout answers; any other
    // width is measured on a copy.
    if (view->document()->textWidth() == textWidth)
        return int(std::ceil(view->document()->size().height())) + chrome.height();
    return documentHeightAt(view->document(), textWidth) + chrome.height();
}

int fittedTextViewHeight(QTextEdit *view) {
    // Set only when it differs: setting it lays the whole document out again, even at the width
    // it has (the view has just laid it out at its viewport's width when it was resized).
    if (view->document()->textWidth() != view->viewport()->width())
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
