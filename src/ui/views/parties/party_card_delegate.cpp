/*
 * Lays out and paints a list row as a rounded card, with a heading strip above it when the row has
 * a heading. The geometry starts from cardRect: buttonRect measures from it, and paint fits the
 * texts between the avatar and the edit button. sizeHint has to reserve the same heading and gap
 * that cardRect skips. A subclass can replace the texts through paintTexts and keep the rest.
 */
#include "views/parties/party_card_delegate.h"

#include "styling/delegate_font.h"
#include "styling/material_icons.h"
#include "views/parties/party_list_model.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHeadingHeight = 26;
constexpr int kPartyCardHeight = 64;
constexpr int kCardGap = 8;
constexpr int kSide = 12;
constexpr int kButton = 36;
} // namespace

PartyCardDelegate::PartyCardDelegate(MaterialSwatch colour, QObject *parent)
    : PartyCardDelegate(colour, kPartyCardHeight, parent) {}

PartyCardDelegate::PartyCardDelegate(MaterialSwatch colour, int cardHeight, QObject *parent)
    : CardButtonsDelegate(parent), _colour(colour), _cardHeight(cardHeight) {}

// The order here is the position buttonRect takes: edit is 0, delete is 1. The count in buttonRect
// must match the length of this list.
QList<CardButtonsDelegate::Button> PartyCardDelegate::buttons(const QModelIndex &) const {
    QList<Button> shown{{QStringLiteral("edit"), MaterialIcons::icon("edit", _colour.primary(), 22), QStringLiteral("编辑")}};
    if (_deleteMode)
        shown.push_back({QStringLiteral("delete"), MaterialIcons::icon("delete_outline", MaterialColors::red.primary(), 22),
                         QStringLiteral("删除")});
    return shown;
}

// A missing value converts to an empty string, so such a row gets no heading space.
bool PartyCardDelegate::_hasHeading(const QModelIndex &index) {
    return !index.data(PartyListModel::LetterHeadingRole).toString().isEmpty();
}

QSize PartyCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    // At the default height a row takes 64 + 8 = 72 pixels, or 98 with a heading.
    return QSize(200, _cardHeight + kCardGap + (_hasHeading(index) ? kHeadingHeight : 0));
}

QRect PartyCardDelegate::cardRect(const QRect &itemRect, const QModelIndex &index) const {
    // Half the gap lies above the card and half stays below it, so neighbouring cards without a
    // heading are 8 pixels apart.
    const int top = itemRect.top() + (_hasHeading(index) ? kHeadingHeight : 0) + kCardGap / 2;
    return QRect(itemRect.left() + kSide, top, itemRect.width() - 2 * kSide, _cardHeight);
}

QRect PartyCardDelegate::buttonRect(const QRect &itemRect, const QModelIndex &index, int position) const {
    const QRect card = cardRect(itemRect, index);
    const int top = card.top() + (card.height() - kButton) / 2;
    // From the right end: the delete button (in delete mode), then the edit button before it.
    const int count = _deleteMode ? 2 : 1;
    // In delete mode edit ends 8 + 40 = 48 pixels before card.right() and delete ends 8 before it,
    // which leaves 4 between them. Otherwise edit takes the outer place.
    const int right = card.right() - 8 - (count - 1 - position) * (kButton + 4);
    return QRect(right - kButton + 1, top, kButton, kButton);
}

void PartyCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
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
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp under
    // antialiasing and inside the card.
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

    const QRect edit = buttonRect(option.rect, index, 0);
    const int textLeft = avatar.right() + 14;
    // For a row at 0 and 400 wide, the text starts at 77 and is 259 wide, or 219 in delete mode.
    // On a very narrow row the width stops at 0 instead of going negative.
    paintTexts(painter, QRect(textLeft, card.top(), qMax(0, edit.left() - 8 - textLeft), card.height()), base, index);

    paintButtons(painter, option, index);
    painter->restore();
}

void PartyCardDelegate::paintTexts(QPainter *painter, const QRect &textRect, const QFont &base,
                                   const QModelIndex &index) const {
    const int textLeft = textRect.left();
    const int textWidth = textRect.width();
    const QString note = index.data(PartyListModel::NoteRole).toString();
    const QFont nameFont = sizedFont(base, 15, QFont::Bold);
    const QFont noteFont = sizedFont(base, 13);
    const int nameHeight = QFontMetrics(nameFont).height();
    // Includes the 2 pixels between the lines, so name and note are centred as one block. Without
    // a note the name is centred alone.
    const int noteHeight = note.isEmpty() ? 0 : QFontMetrics(noteFont).height() + 2;
    const int textTop = textRect.top() + (textRect.height() - nameHeight - noteHeight) / 2;
    painter->setFont(nameFont);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    const QString name = index.data(PartyListModel::NameRole).toString();
    painter->drawText(QRect(textLeft, textTop, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, textWidth));
    if (!note.isEmpty()) {
        painter->setFont(noteFont);
        painter->setPen(MaterialColors::grey.shade(600));
        QString line = note;
        // Line breaks become spaces so that a note of several lines is elided as one.
        line.replace(u'\n', u' ');
        painter->drawText(QRect(textLeft, textTop + nameHeight + 2, textWidth, noteHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(noteFont).elidedText(line, Qt::ElideRight, textWidth));
    }
}
