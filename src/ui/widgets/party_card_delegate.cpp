/*
 * Lays out and paints the cards of a list and turns clicks on them into signals that carry the row
 * number. `sizeHint` reserves the height, and `cardRect` and `buttonRect` work out the places from
 * the item's rectangle. Painting, clicks and tool tips all go through these two, so what is drawn
 * and what reacts stay in step. The heading role and the delete mode both shift the geometry, so a
 * change to either needs a new layout or repaint by the view.
 */
#include "widgets/party_card_delegate.h"

#include "widgets/delegate_font.h"
#include "widgets/painted_icons.h"
#include "widgets/party_list_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {
constexpr int kHeadingHeight = 26;
constexpr int kCardHeight = 64;
constexpr int kCardGap = 8;
constexpr int kSide = 12;
constexpr int kButton = 36;
} // namespace

PartyCardDelegate::PartyCardDelegate(MaterialSwatch colour, QObject *parent)
    : QStyledItemDelegate(parent), _colour(colour) {}

bool PartyCardDelegate::_hasHeading(const QModelIndex &index) {
    return !index.data(PartyListModel::LetterHeadingRole).toString().isEmpty();
}

// A plain row is 64 + 8 = 72 high, one with a heading 98. The heading test must match the one in
// `cardRect`, or the card would run out of its item.
QSize PartyCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    return QSize(200, kCardHeight + kCardGap + (_hasHeading(index) ? kHeadingHeight : 0));
}

// Half the gap goes above the card and half below: an item at y = 100 with a heading puts its card
// at 100 + 26 + 4 = 130, and 4 pixels stay free under it.
QRect PartyCardDelegate::cardRect(const QRect &itemRect, const QModelIndex &index) const {
    const int top = itemRect.top() + (_hasHeading(index) ? kHeadingHeight : 0) + kCardGap / 2;
    return QRect(itemRect.left() + kSide, top, itemRect.width() - 2 * kSide, kCardHeight);
}

QRect PartyCardDelegate::buttonRect(const QRect &itemRect, const QModelIndex &index, Button button) const {
    const QRect card = cardRect(itemRect, index);
    const int top = card.top() + (card.height() - kButton) / 2;
    // The delete button at the right end, the edit button before it (or at the end).
    int right = card.right() - 8;
    // `QRect::right()` is the last pixel inside, hence the + 1 below. With `card.right()` at 387
    // the delete button covers 344 to 379 and the edit button 304 to 339; outside delete mode the
    // edit button takes 344 to 379 itself.
    if (_deleteMode) {
        if (button == Button::remove)
            return QRect(right - kButton + 1, top, kButton, kButton);
        right -= kButton + 4;
    } else if (button == Button::remove) {
        // A null rectangle contains no point, so a hit test against it fails.
        return {};
    }
    return QRect(right - kButton + 1, top, kButton, kButton);
}

void PartyCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The view uses the same painter for other items, so the font, pen, brush and render hint set
    // here must not outlast this call.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont base = option.font;
    const QString heading = index.data(PartyListModel::LetterHeadingRole).toString();
    if (!heading.isEmpty()) {
        painter->setFont(sizedFont(base, 14, QFont::Bold));
        painter->setPen(_colour.shade(700));
        painter->drawText(QRect(option.rect.left() + kSide + 4, option.rect.top() + 4, 200, kHeadingHeight - 4),
                          Qt::AlignLeft | Qt::AlignVCenter, heading);
    }

    const QRect card = cardRect(option.rect, index);
    const QColor tint = index.data(PartyListModel::TintRole).value<QColor>();
    QPainterPath path;
    // The half-pixel inset centres the 1 pixel border on whole pixels; without it the line would
    // be smeared over two by antialiasing.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(path, tint.isValid() ? tint : QColor(Qt::white));
    painter->setPen(QPen(MaterialColors::grey.shade(300), 1));
    painter->drawPath(path);

    // Avatar: the first character on a light circle.
    const QRect avatar(card.left() + 12, card.top() + (card.height() - 40) / 2, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(_colour.shade(100));
    painter->drawEllipse(avatar);
    painter->setPen(_colour.shade(800));
    painter->setFont(sizedFont(base, 17, QFont::Bold));
    painter->drawText(avatar, Qt::AlignCenter, index.data(PartyListModel::AvatarTextRole).toString());

    const QRect edit = buttonRect(option.rect, index, Button::edit);
    const int textLeft = avatar.right() + 14;
    // The text ends 8 pixels before the edit button, which lies 40 further left in delete mode.
    // The lower bound of 0 keeps the width from going negative on a very narrow item.
    const int textWidth = qMax(0, edit.left() - 8 - textLeft);
    const QString note = index.data(PartyListModel::NoteRole).toString();
    const QFont nameFont = sizedFont(base, 15, QFont::Bold);
    const QFont noteFont = sizedFont(base, 13);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int noteHeight = note.isEmpty() ? 0 : QFontMetrics(noteFont).height() + 2;
    // Name and note are centred as one block. With a name height of 20 and a note height of 17 + 2
    // the text starts (64 - 20 - 19) / 2 = 12 below the card's top; without a note the name is
    // centred alone.
    const int textTop = card.top() + (card.height() - nameHeight - noteHeight) / 2;
    painter->setFont(nameFont);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    const QString name = index.data(PartyListModel::NameRole).toString();
    painter->drawText(QRect(textLeft, textTop, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, textWidth));
    if (!note.isEmpty()) {
        painter->setFont(noteFont);
        painter->setPen(MaterialColors::grey.shade(600));
        // A line break would split the text inside a rectangle that has room for one line.
        QString line = note;
        line.replace(u'\n', u' ');
        painter->drawText(QRect(textLeft, textTop + nameHeight + 2, textWidth, noteHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(noteFont).elidedText(line, Qt::ElideRight, textWidth));
    }

    // Seven pixels off each side of the 36 pixel button leave the 22 pixels the icon is made for.
    PaintedIcons::edit(_colour.primary(), 22).paint(painter, edit.adjusted(7, 7, -7, -7));
    if (_deleteMode)
        PaintedIcons::deleteOutline(MaterialColors::red.primary(), 22)
            .paint(painter, buttonRect(option.rect, index, Button::remove).adjusted(7, 7, -7, -7));
    painter->restore();
}

bool PartyCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) {
    // Acts on the release of the left button only; for other events false tells the view that
    // nothing was handled here. The type check must come before the cast to QMouseEvent.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    // The buttons are tested before the card because they lie inside it: the other way round,
    // `cardClicked` would swallow their clicks.
    if (buttonRect(option.rect, index, Button::edit).contains(at))
        emit editClicked(index.row());
    else if (_deleteMode && buttonRect(option.rect, index, Button::remove).contains(at))
        emit deleteClicked(index.row());
    else if (cardRect(option.rect, index).contains(at))
        emit cardClicked(index.row());
    else
        return false;
    return true;
}

bool PartyCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) {
    if (event->type() == QEvent::ToolTip) {
        QString tip;
        if (buttonRect(option.rect, index, Button::edit).contains(event->pos()))
            tip = QStringLiteral("编辑");
        else if (_deleteMode && buttonRect(option.rect, index, Button::remove).contains(event->pos()))
            tip = QStringLiteral("删除");
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
        // Away from the buttons a tip still showing is taken down. Returning true also keeps the
        // base class from showing a tool tip of its own for the item.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
