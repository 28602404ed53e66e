#include "screens/data_assistant/answer_markdown.h"

#include "utils/text/layout_text.h"
#include "utils/text/markdown_tables.h"
#include "widgets/layout_turns.h"
#include "widgets/markdown_view.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The sizes are pixels at 96 dpi, kept as points.
double points(double pixels) { return pixels * 72.0 / 96.0; }

} // namespace

AnswerMarkdownBody::AnswerMarkdownBody(const QString &markdown, const Style &style, bool wrap, QWidget *parent)
    : QTextBrowser(parent), _style(style), _wrap(wrap) {
    setObjectName(QStringLiteral("answerMarkdown"));
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
    QFont font = this->font();
    font.setPointSizeF(points(style.fontSize));
    setFont(font);
    document()->setDefaultFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Text, style.colour);
    setPalette(p);
    // A view made for a column that is laid out already takes the column's width: its text is laid
    // out once, at the width it will have, not first at a default width and then again.
    if (wrap && parent && parent->width() > 0)
        _widthBeforeShown = parent->width() - textViewChrome(this).width();
    // A change of the text or of its font is measured afresh.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { _heightAtWidth.clear(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { _heightAtWidth.clear(); });
    setMarkdownText(markdown);
}

void AnswerMarkdownBody::setMarkdownText(const QString &markdown) {
    if (markdown == _markdown && !document()->isEmpty())
        return;
    _markdown = markdown;
    _heightAtWidth.clear();
    document()->setMarkdown(LayoutText::bounded(markdown, maxShownChars),
                            QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                      QTextDocument::MarkdownNoHTML));
    _styleBlocks();
    if (_wrap) {
        const int at = isVisible() || _widthBeforeShown <= 0 ? viewport()->width() : _widthBeforeShown;
        document()->setTextWidth(at > 0 ? at : -1);
        setFixedHeight(heightForWidth(width()));
    }
    updateGeometry();
}

// The style sheet does not reach Markdown: headings, quotes and inline code are set on the
// document after each rendering.
void AnswerMarkdownBody::_styleBlocks() {
    QTextCursor cursor(document());
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        const bool quote = block.blockFormat().hasProperty(QTextFormat::BlockQuoteLevel);
        if (_style.headings && level >= 1 && level <= 3) {
            cursor.setPosition(block.position());
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setFontPointSize(points(level == 1 ? 24 : level == 2 ? 20 : 18));
            f.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(f);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat f;
            if (fragment.charFormat().fontFixedPitch()) {
                f.setFontFamilies({mono.family()});
                f.setFontPointSize(points(14));
                f.setBackground(QColor(0xEE, 0xEE, 0xEE));
            } else if (quote) {
                f.setForeground(QColor(0x75, 0x75, 0x75));
                f.setFontItalic(true);
            } else {
                continue;
            }
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(f);
        }
    }
}

QVariant AnswerMarkdownBody::loadResource(int, const QUrl &) { return {}; }

int AnswerMarkdownBody::heightForWidth(int width) const {
    if (!_wrap)
        return int(std::ceil(document()->size().height())) + textViewChrome(this).height();
    if (const auto known = _heightAtWidth.constFind(width); known != _heightAtWidth.constEnd())
        return *known;
    // At the width the text is laid out at already, its own layout answers; any other width is
    // measured on a copy.
    const QSize chrome = textViewChrome(this);
    const int height = document()->textWidth() == qMax(1, width - chrome.width())
                           ? int(std::ceil(document()->size().height())) + chrome.height()
                           : textViewHeightForWidth(this, width);
    _heightAtWidth.insert(width, height);
    return height;
}

QSize AnswerMarkdownBody::sizeHint() const {
    if (!_wrap)
        return QSize(int(std::ceil(document()->idealWidth())) + 2, int(std::ceil(document()->size().height())));
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize AnswerMarkdownBody::minimumSizeHint() const { return _wrap ? QSize(0, 0) : sizeHint(); }

void AnswerMarkdownBody::resizeEvent(QResizeEvent *event) {
    QTextBrowser::resizeEvent(event);
    if (!_wrap)
        return;
    const int h = fittedTextViewHeight(this);
    if (height() != h) {
        setFixedHeight(h);
        setViewportMargins(viewportMargins());
    }
}

ScrollableMarkdownTable::ScrollableMarkdownTable(const QString &content, const AnswerMarkdownBody::Style &style,
                                                 QWidget *parent)
    : QScrollArea(parent), _body(new AnswerMarkdownBody(content, style, false)) {
    setObjectName(QStringLiteral("scrollableTable"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    _body->setFixedSize(_body->sizeHint());
    setWidget(_body);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(_body->height() + horizontalScrollBar()->sizeHint().height() + 2);
}

QSize ScrollableMarkdownTable::sizeHint() const { return QSize(std::min(_body->width(), 400), height()); }

QSize ScrollableMarkdownTable::minimumSizeHint() const { return QSize(0, height()); }

AnswerMarkdownColumn::AnswerMarkdownColumn(const AnswerMarkdownBody::Style &style, QWidget *parent)
    : QWidget(parent), _style(style), _stream(AnswerMarkdownBody::maxShownChars, maxPieceChars) {
    setObjectName(QStringLiteral("answerSegments"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
}

void AnswerMarkdownColumn::setMarkdown(const QString &markdown) {
    _stream = AnswerMarkdownStream(AnswerMarkdownBody::maxShownChars, maxPieceChars);
    _stream.append(markdown);
    // The views from the first piece that differs show another text: they go at once rather
    // than stand until their turn comes.
    const QList<MarkdownSegment> &pieces = _stream.pieces();
    qsizetype same = 0;
    while (same < pieces.size() && same < _pieces.size() && pieces[same] == _pieces[same])
        ++same;
    _removeViewsFrom(same);
    _shownPieces = same;
    _layOutLater();
}

bool AnswerMarkdownColumn::appendMarkdown(QStringView more) {
    _stream.append(more);
    // A stream that shows all it will show lays nothing out again, and its bubble is neither
    // measured nor drawn again: an endless answer would do both for every batch after its cut.
    if (_laidOut && _stream.unchangedPieces() == _stream.pieces().size() && _shownPieces >= _stream.pieces().size())
        return false;
    // A piece it changed still shows the start of its new text until it is laid out again.
    _shownPieces = std::min(_shownPieces, _stream.unchangedPieces());
    _layOutLater();
    return true;
}

void AnswerMarkdownColumn::_layOutLater() {
    _laidOut = false;
    LayoutTurns::instance().request(this, [this] { return _layOutNextPiece(); });
}

bool AnswerMarkdownColumn::_layOutNextPiece() {
    const QList<MarkdownSegment> &pieces = _stream.pieces();
    qsizetype i = std::min(_shownPieces, _pieces.size());
    while (i < pieces.size() && i < _pieces.size() && pieces[i] == _pieces[i])
        ++i;
    if (i < pieces.size()) {
        _showPiece(i, pieces[i]);
        ++i;
    }
    _shownPieces = i;
    const bool done = i >= pieces.size();
    if (done) {
        _removeViewsFrom(pieces.size());
        _laidOut = true;
    }
    emit viewsChanged();
    return !done;
}

void AnswerMarkdownColumn::_showPiece(qsizetype i, const MarkdownSegment &piece) {
    const bool table = piece.type == MarkdownSegment::Type::table;
    if (i < _views.size() && !table && _pieces[i].type == MarkdownSegment::Type::text) {
        static_cast<AnswerMarkdownBody *>(_views[i])->setMarkdownText(piece.content);
        _pieces[i] = piece;
        return;
    }
    QWidget *view = table ? static_cast<QWidget *>(new ScrollableMarkdownTable(piece.content, _style, this))
                          : new AnswerMarkdownBody(piece.content, _style, true, this);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (i < _views.size()) {
        delete layout->replaceWidget(_views[i], view); // the old view's layout item is ours
        _views[i]->hide();
        _views[i]->deleteLater();
        _views[i] = view;
        _pieces[i] = piece;
    } else {
        layout->addWidget(view);
        _views.append(view);
        _pieces.append(piece);
    }
    // Shown now, in this turn, rather than by the layout at the next pass of the event loop, where
    // the showing of every view made in a turn would add up outside the turn's time.
    if (isVisible())
        view->show();
}

void AnswerMarkdownColumn::_removeViewsFrom(qsizetype count) {
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    while (_views.size() > count) {
        QWidget *gone = _views.takeLast();
        layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    _pieces.resize(std::min(_pieces.size(), count));
}

int AnswerMarkdownColumn::contentHeight(int width) const {
    int height = 0;
    for (QWidget *view : _views) {
        if (auto *body = qobject_cast<AnswerMarkdownBody *>(view))
            height += body->heightForWidth(width);
        else
            height += view->height(); // a table's strip has a fixed height
    }
    return height + std::max(0, int(_views.size()) - 1) * layout()->spacing();
}
