#include "screens/data_assistant/chat_bubble_delegate.h"

#include "assistant/chat_message_model.h"
#include "styling/material_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace {

struct Look {
    QColor ground;
    QColor text;
};

Look lookOf(const QString &role) {
    if (role == QLatin1String("user"))
        return {QColor(0xE8, 0xF5, 0xE9), QColor(0x1B, 0x5E, 0x20)};
    if (role == QLatin1String("system"))
        return {QColor(0xE3, 0xF2, 0xFD), QColor(0x0D, 0x47, 0xA1)};
    return {Qt::white, QColor(0x21, 0x21, 0x21)};
}

QString roleOf(const QModelIndex &index) { return index.data(ChatMessageModel::RoleRole).toString(); }

} // namespace

ChatBubbleDelegate::ChatBubbleDelegate(std::function<int(int, int)> widgetHeight, QObject *parent)
    : QStyledItemDelegate(parent), _widgetHeight(std::move(widgetHeight)) {}

namespace {
// Texts up to this long are measured exactly when their row has no widget.
constexpr qsizetype kBubbleMeasuredChars = 2000;
} // namespace

QFont ChatBubbleDelegate::textFont() {
    QFont font;
    font.setPointSizeF(16 * 72.0 / 96.0);
    return font;
}

int ChatBubbleDelegate::maxBubbleWidth(int rowWidth, int windowWidth) {
    return std::max(80, std::min(rowWidth - 2 * sideInset, int(windowWidth * 0.8)));
}

QSize ChatBubbleDelegate::_textSize(const QString &text, int maxWidth) const {
    const QFontMetrics metrics(textFont());
    const QRect r = metrics.boundingRect(QRect(0, 0, std::max(1, maxWidth - 2 * padding), 1 << 20),
                                         Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return QSize(r.width() + 2 * padding, r.height() + 2 * padding + copyIconSize);
}

int ChatBubbleDelegate::_estimatedTextHeight(const QString &text, int maxWidth) const {
    const QFontMetrics metrics(textFont());
    const QString sample = text.left(kBubbleMeasuredChars);
    const double perChar = double(metrics.horizontalAdvance(sample)) / std::max<qsizetype>(1, sample.size());
    const int inner = std::max(1, maxWidth - 2 * padding);
    const int lines = int(std::ceil(perChar * text.size() / inner)) + int(text.count(QLatin1Char('\n')));
    return lines * metrics.lineSpacing() + 2 * padding + copyIconSize;
}

void ChatBubbleDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (!editor)
        return;
    // The row's options as `initStyleOption` gives them, less the text: reading it converts the
    // whole answer, and its size does not move its place.
    QStyleOptionViewItem opt = option;
    opt.index = index;
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.showDecorationSelected = editor->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, editor);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    editor->setGeometry(style->subElementRect(QStyle::SE_ItemViewItemText, &opt, option.widget));
}

QRect ChatBubbleDelegate::bubbleRect(const QRect &row, const QModelIndex &index) const {
    const int maxWidth = maxBubbleWidth(row.width(), _windowWidth);
    QSize size = _textSize(index.data(ChatMessageModel::ContentRole).toString(), maxWidth);
    size.setWidth(std::clamp(size.width(), 2 * padding + copyIconSize + 8, maxWidth));
    const int top = row.top() + verticalGap;
    if (roleOf(index) == QLatin1String("user"))
        return QRect(row.right() - sideInset - size.width() + 1, top, size.width(), size.height());
    return QRect(row.left() + sideInset, top, size.width(), size.height());
}

QRect ChatBubbleDelegate::copyIconRect(const QRect &row, const QModelIndex &index) const {
    const QRect bubble = bubbleRect(row, index);
    return QRect(bubble.right() - padding / 2 - copyIconSize + 1, bubble.bottom() - padding / 2 - copyIconSize + 1,
                 copyIconSize, copyIconSize);
}

void ChatBubbleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (_widgetHeight(index.row(), option.rect.width()) >= 0)
        return; // the row's widget draws the bubble
    const Look look = lookOf(roleOf(index));
    const QRect bubble = bubbleRect(option.rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(bubble).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(path.translated(0, 1), QColor(0, 0, 0, 18)); // a light shadow
    painter->fillPath(path, look.ground);
    painter->setPen(look.text);
    painter->setFont(textFont());
    painter->drawText(bubble.adjusted(padding, padding, -padding, -padding - copyIconSize),
                      Qt::TextWordWrap | Qt::TextWrapAnywhere, index.data(ChatMessageModel::ContentRole).toString());
    MaterialIcons::icon("content_copy", QColor(0x9E, 0x9E, 0x9E), copyIconSize).paint(painter, copyIconRect(option.rect, index));
    painter->restore();
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const int row = index.row();
    const auto cached = _heights.constFind(row);
    if (cached != _heights.constEnd() && cached->first == width)
        return QSize(width, cached->second);
    const int fromWidget = _widgetHeight(row, width);
    int height = 0;
    if (fromWidget >= 0) {
        height = fromWidget;
    } else {
        // A long answer is estimated from its start (its bubble shows a bounded start of it): the
        // whole text, read again at every batch while the answer streams out of view, would make
        // each batch cost the answer's length.
        const QString text = index.data(ChatMessageModel::ContentHeadRole).toString();
        const int bubbleWidth = maxBubbleWidth(width, _windowWidth);
        height = (text.size() > kBubbleMeasuredChars ? _estimatedTextHeight(text, bubbleWidth) : _textSize(text, bubbleWidth).height()) +
                 2 * verticalGap;
        // An answer not in view: its text measured plainly, its reasoning header added; measured
        // exactly once its widget is made.
        if (roleOf(index) == QLatin1String("assistant") && index.data(ChatMessageModel::HasReasoningRole).toBool())
            height += 40;
    }
    _heights.insert(row, {width, height});
    return QSize(width, height);
}

void ChatBubbleDelegate::invalidate(int row) { _heights.remove(row); }

void ChatBubbleDelegate::remeasure(const QModelIndex &index) {
    // A widget's row whose height stayed as it was is not laid out again: the list would lay out
    // every row and draw all it shows once more, at every batch of a streaming answer.
    const auto cached = _heights.constFind(index.row());
    if (cached != _heights.constEnd() && _widgetHeight(index.row(), cached->first) == cached->second)
        return;
    invalidate(index.row());
    emit sizeHintChanged(index);
}

void ChatBubbleDelegate::invalidateAll() { _heights.clear(); }
