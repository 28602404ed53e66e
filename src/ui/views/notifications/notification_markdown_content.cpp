/*
 * Turns a notification's Markdown into a column of widgets. The text is cut into aligned and
 * normal segments, these into chunks or lines, and those into text bodies, images and spaces,
 * which are first only queued in `_pieces` as functions that make them. A short text has its queue
 * emptied in the constructor, a long one piece by piece after it is shown; both ways end in
 * `_finish`. Order matters throughout, because a piece's place in the queue is its place in the
 * layout.
 */
#include "views/notifications/notification_markdown_content.h"

#include "utils/text/layout_text.h"
#include "utils/text/markdown_tables.h"
#include "widgets/layout_turns.h"
#include "widgets/markdown_view.h"

#include "services/api_service.h"
#include "views/notifications/notification_links.h"
#include "views/notifications/notification_markdown_image.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace {
// An opening [center] or [right], the shortest run up to the closing marker of the same word.
const QRegularExpression &alignBlockPattern() {
    // `[\s\S]` also matches line breaks, which a dot would not, and the lazy `*?` stops at the
    // first closing marker, so two blocks do not merge into one. "[center]a[/center]" captures
    // "center" and "a".
    static const QRegularExpression pattern(QStringLiteral(R"(\[(center|right)\]([\s\S]*?)\[/\1\])"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// An image in Markdown: ![alt](address "title").
const QRegularExpression &imagePattern() {
    // Captures the address alone: `![a](x.png "t")` gives "x.png". Angle brackets around it and
    // the title are matched but left out.
    static const QRegularExpression pattern(QStringLiteral(R"(!\[[^\]]*\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\))"));
    return pattern;
}

bool isBlank(const QString &line) { return line.trimmed().isEmpty(); }

// Leading space stays, because indentation has a meaning in Markdown.
QString trimEnd(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// A single line break inside a paragraph stays a line break: every line but the last ends in
// a hard break.
QString withHardBreaks(const QString &markdown) {
    // Two spaces at a line's end are Markdown's hard break: "a\nb" becomes "a  \nb". A line next
    // to a blank one is left alone, as the paragraph ends there anyway.
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!isBlank(lines[i]) && !isBlank(lines[i + 1]))
            lines[i] = trimEnd(lines[i]) + QStringLiteral("  ");
    return lines.join(QLatin1Char('\n'));
}
} // namespace

NotificationMarkdownContent::NotificationMarkdownContent(const QString &content, double fontSize, double lineHeight,
                                                         std::optional<QMargins> insets, QWidget *parent)
    : QWidget(parent), _fontSize(fontSize), _lineHeight(lineHeight), _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("notificationMarkdown"));
    _layout->setContentsMargins(insets.value_or(QMargins()));
    _layout->setSpacing(0);
    // Bounded before it is split, so the limit holds for the whole notification and not for single
    // segments.
    const QString shown = LayoutText::boundedMarkdown(content, maxShownChars);
    // This only fills the queue; no widget is made until a `make` function is called.
    for (const _MarkdownSegment &segment : splitSegments(shown)) {
        if (segment.alignment == _MarkdownAlignment::normal)
            _buildMarkdownBlock(segment.text);
        else
            _buildAlignedMarkdownBlock(segment.text, segment.alignment);
    }
    // A short text (most notices) is all made at once: its pop-up opens at its height.
    if (shown.size() > sliceChars)
        return;
    while (!isComplete())
        _layout->addWidget(_pieces[_next++].make());
    // For a short text `completed` is thus emitted inside the constructor, before a caller can
    // connect to this object.
    _finish();
}

void NotificationMarkdownContent::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A long text is made once it shows, when its pieces can be laid out at the width they have.
    if (!isComplete())
        LayoutTurns::instance().request(this, [this] { return _makeNextPiece(); });
}

// Makes one piece per call and returns whether more are left.
bool NotificationMarkdownContent::_makeNextPiece() {
    if (isComplete())
        return false;
    QWidget *piece = _pieces[_next].make();
    ++_next;
    // Laid out at the width it will have and shown now, in this turn, rather than with every
    // other piece of the turn at the next layout pass, where their time would add up outside
    // the turn's.
    const int width = _layout->contentsRect().width();
    // Without a width there is nothing sensible to measure against, and the layout sizes the piece
    // later.
    if (width > 0)
        piece->resize(width, piece->hasHeightForWidth() ? piece->heightForWidth(width) : piece->sizeHint().height());
    _layout->addWidget(piece);
    if (isVisible())
        piece->show();
    if (!isComplete())
        return true;
    _finish();
    return false;
}

// Clearing the queue frees the texts its functions captured; the index goes back to 0 with the
// list it points into.
void NotificationMarkdownContent::_finish() {
    _pieces.clear();
    _next = 0;
    emit completed();
}

// "a[center]b[/center]c" gives "a" normal, "b" centred and "c" normal. A marker that is not closed
// does not match and stays in the normal text.
QList<NotificationMarkdownContent::_MarkdownSegment> NotificationMarkdownContent::splitSegments(const QString &content) {
    QList<_MarkdownSegment> segments;
    qsizetype last = 0;
    auto it = alignBlockPattern().globalMatch(content);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString before = content.mid(last, m.capturedStart() - last);
        if (!before.isEmpty())
            segments.append({before, _MarkdownAlignment::normal});
        // A block with nothing but space inside adds no segment, yet `last` still moves past it,
        // so its markers are not shown.
        const QString inner = m.captured(2).trimmed();
        // The pattern ignores case, so the captured word has to be lowered before it is compared:
        // "[RIGHT]" is valid too.
        if (!inner.isEmpty())
            segments.append({inner, m.captured(1).toLower() == QLatin1String("right") ? _MarkdownAlignment::right
                                                                                    : _MarkdownAlignment::center});
        last = m.capturedEnd();
    }
    const QString rest = content.mid(last);
    if (!rest.isEmpty())
        segments.append({rest, _MarkdownAlignment::normal});
    return segments;
}

// Separates text from runs of blank lines, so that the height of a gap can follow the number of
// lines: "a\nb\n\n\nc" gives the text "a\nb", a gap of 2 and the text "c". Text and gaps
// alternate.
QList<NotificationMarkdownContent::_MarkdownChunk> NotificationMarkdownContent::splitMarkdownChunks(const QString &text) {
    QList<_MarkdownChunk> chunks;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList group;
    // The loop header does not advance `i`; the text branch and the inner loop over blanks do.
    for (qsizetype i = 0; i < lines.size();) {
        if (!isBlank(lines[i])) {
            group.append(lines[i]);
            ++i;
            continue;
        }
        if (!group.isEmpty()) {
            chunks.append(_MarkdownChunk::textChunk(group.join(QLatin1Char('\n'))));
            group.clear();
        }
        int blanks = 0;
        while (i < lines.size() && isBlank(lines[i])) {
            ++blanks;
            ++i;
        }
        chunks.append(_MarkdownChunk::gap(blanks));
    }
    // The last group has no blank line after it to close it.
    if (!group.isEmpty())
        chunks.append(_MarkdownChunk::textChunk(group.join(QLatin1Char('\n'))));
    return chunks;
}

// `name` is captured as a pointer and read only when the widget is made, so it must outlive this
// call; the callers pass string literals.
void NotificationMarkdownContent::_addSpace(double height, const char *name) {
    _pieces.append({[this, height, name] {
                        auto *space = new QWidget(this);
                        space->setObjectName(QString::fromLatin1(name));
                        space->setFixedHeight(int(std::lround(height)));
                        return space;
                    }});
}

void NotificationMarkdownContent::_buildMarkdownBlock(const QString &text) {
    const QList<_MarkdownChunk> chunks = splitMarkdownChunks(text);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (chunks[i].isGap) {
            _addSpace(gapUnit() * chunks[i].blankLines, "markdownGap");
            continue;
        }
        _addMarkdown(chunks[i].text, _MarkdownAlignment::normal);
        // As chunks alternate, this stands between a text and the gap after it: "a\n\nb" becomes
        // body, space of 2, gap, body.
        if (i + 1 < chunks.size())
            _addSpace(2, "markdownSpace");
    }
}

void NotificationMarkdownContent::_buildAlignedMarkdownBlock(const QString &text, _MarkdownAlignment alignment) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = trimEnd(line);
    if (std::all_of(lines.begin(), lines.end(), isBlank))
        return;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            _addSpace(gapUnit() * 0.9, "markdownGap");
        else
            _addMarkdown(lines[i], alignment);
        if (i + 1 < lines.size())
            _addSpace(2, "markdownSpace");
    }
}

void NotificationMarkdownContent::_addMarkdown(const QString &markdown, _MarkdownAlignment alignment) {
    const Qt::Alignment align = alignment == _MarkdownAlignment::center  ? Qt::AlignHCenter
                                : alignment == _MarkdownAlignment::right ? Qt::AlignRight
                                                                         : Qt::AlignJustify;
    const double margin = alignment == _MarkdownAlignment::normal ? 8 : 0;
    const auto addBody = [&](const QString &piece) {
        if (isBlank(piece))
            return;
        // The function runs long after this call has returned, so text, alignment and margin are
        // captured by value. The lambdas around it capture by reference, which is fine because
        // they are used only within this call.
        _pieces.append({[this, text = withHardBreaks(piece), align, margin] {
                            return new NotificationMarkdownBody(text, _fontSize, _lineHeight, align, margin, this);
                        }});
    };
    // A run of text longer than one body lays out in a turn is cut into several, between lines
    // where it can be (a table's pieces each with its head).
    const auto addText = [&](const QString &text) {
        if (text.size() <= sliceChars) {
            addBody(text);
            return;
        }
        for (const MarkdownSegment &piece : splitMarkdownForDisplay(text, sliceChars))
            addBody(piece.content);
    };
    // Text not yet laid out; images past the first few stay in it as links. A run of links is cut
    // between links (it has no other place to cut), any long text between them on its own.
    QString pending;
    const auto takeText = [&](const QString &text) {
        // Text is gathered while the sum is at most `sliceChars`. Text that no longer fits comes
        // after what was gathered, so `pending` is queued first.
        if (pending.size() + text.size() <= sliceChars) {
            pending += text;
            return;
        }
        addBody(pending);
        pending.clear();
        addText(text);
    };
    qsizetype last = 0;
    auto it = imagePattern().globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        takeText(markdown.mid(last, m.capturedStart() - last));
        last = m.capturedEnd();
        // `_images` is a member and counts over all segments, so the limit applies to the
        // notification and not to one block.
        if (_images >= maxImages) {
            pending += _imageLink(m.captured(0), m.captured(1));
            // Hundreds of links in one body would be laid out in one go, and again at every width.
            if (pending.size() >= sliceChars) {
                addBody(pending);
                pending.clear();
            }
            continue;
        }
        // The text before the image has to be queued before the image itself.
        addBody(pending);
        pending.clear();
        _pieces.append({[this, address = m.captured(1)] {
            auto *image = new _NotificationMarkdownImage(address, this);
            connect(image, &_NotificationMarkdownImage::stateChanged, this, &NotificationMarkdownContent::imageEnded);
            return image;
        }});
        ++_images;
    }
    // Takes what follows the last image, or the whole text when there was none; the call after it
    // queues what is still gathered.
    takeText(markdown.mid(last));
    addBody(pending);
}

QString NotificationMarkdownContent::_imageLink(const QString &image, const QString &address) {
    const QString url = _NotificationMarkdownImage::resolveImageUrl(address, ApiService::instance().baseUrl());
    // "![alt](address)" becomes "[alt](url)"; an image without words shows its address.
    const qsizetype altEnd = image.indexOf(QLatin1String("]("));
    const QString alt = image.mid(2, altEnd - 2).trimmed();
    if (alt.isEmpty())
        return QLatin1Char('<') + url + QLatin1Char('>');
    return QLatin1Char('[') + alt + QStringLiteral("](") + url + QLatin1Char(')');
}

int NotificationMarkdownContent::heightForWidth(int width) const {
    return _layout->totalHeightForWidth(width);
}

// Measures pieces only until the limit is passed, which spares laying out the rest of a long text.
// A result of `limit` + 1 means "higher than the limit": with no margins, a limit of 400 and
// pieces of 150, 200 and 120, the sum 470 is returned as 401. Adding heights is enough because the
// layout's spacing is 0.
int NotificationMarkdownContent::heightForWidthUpTo(int width, int limit) const {
    const QMargins margins = _layout->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int height = margins.top() + margins.bottom();
    for (int i = 0; i < _layout->count() && height <= limit; ++i) {
        QLayoutItem *item = _layout->itemAt(i);
        if (item->isEmpty())
            continue;
        height += item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
    }
    return std::min(height, limit + 1);
}

NotificationMarkdownBody::NotificationMarkdownBody(const QString &markdown, double fontSize, double lineHeight,
                                                   Qt::Alignment alignment, double paragraphMargin, QWidget *parent)
    : QTextBrowser(parent) {
    setObjectName(QStringLiteral("markdownBody"));
    prepareMarkdownBrowser(this, fontSize, true);
    document()->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);

    // Headings and paragraphs as the notification style sets them; QTextDocument's style
    // sheet does not reach Markdown.
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Starts from the block's own format, so that its heading level and other parsed
        // properties survive being set again.
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        // The factor becomes a percentage: 1.5 gives 150. This applies to list and table blocks as
        // well.
        format.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        cursor.setPosition(block.position());
        // `currentTable` looks at the cursor's position, so the cursor is moved to the block
        // first. Blocks in lists and tables keep the alignment and margins they were parsed with.
        if (!block.textList() && !cursor.currentTable()) {
            format.setAlignment(alignment);
            format.setBottomMargin(level == 0 ? paragraphMargin : 4);
            format.setTopMargin(level == 0 ? 0 : 4);
        }
        cursor.setBlockFormat(format);
        // Headings from level 4 on get the margins above but keep their parsed font.
        if (level == 1 || level == 2 || level == 3)
            setHeadingLook(cursor, block, level == 1 ? 22 : level == 2 ? 19 : 17, level == 3 ? QFont::DemiBold : QFont::Bold);
    }
    // Clicked links go through the scheme check instead of straight to the system.
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { NotificationLinks::open(url.toString()); });
    // A new document size means another height, so the layout around it has to ask again.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { updateGeometry(); });
}

// The document gets nothing for a resource named in its text, so images appear only as pieces of
// their own.
QVariant NotificationMarkdownBody::loadResource(int, const QUrl &) { return {}; }

// Layouts ask for the same width repeatedly and measuring lays out the text, so heights are kept
// by width until `event` clears them.
int NotificationMarkdownBody::heightForWidth(int width) const {
    if (const auto known = _heightAtWidth.constFind(width); known != _heightAtWidth.constEnd())
        return *known;
    const int height = textViewHeightForWidth(this, width);
    _heightAtWidth.insert(width, height);
    return height;
}

// 400 stands in while the widget has no width.
QSize NotificationMarkdownBody::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

bool NotificationMarkdownBody::event(QEvent *event) {
    // The text never changes; what is around it (frame, margins, style) may, and with it the height.
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::ContentsRectChange:
        _heightAtWidth.clear();
        break;
    default:
        break;
    }
    return QTextBrowser::event(event);
}

void NotificationMarkdownBody::resizeEvent(QResizeEvent *event) {
    QTextBrowser::resizeEvent(event);
    const int h = fittedTextViewHeight(this);
    // `setFixedHeight` causes another resize; the comparison ends this once the height fits.
    if (height() != h) {
        setFixedHeight(h);
        setViewportMargins(viewportMargins());
    }
}
