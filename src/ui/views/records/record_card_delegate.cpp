/*
 * Measures and paints one record per row as a card with its buttons. sizeHint(), paint() and
 * buttonRect() each ask _isMoneyCard() which of two layouts holds, and they must agree, or a row
 * would be painted in a height meant for the other layout. They read the texts, colours and line
 * count through the index's roles, so a proxy may stand between view and model. cardRect() turns
 * the row's rectangle into the card that painting and button placement start from, and buttons()
 * gives the list that both of them count.
 */
#include "views/records/record_card_delegate.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/records/record_list_model.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMarginX = 12;
constexpr int kMarginY = 5;
constexpr int kCardPadding = 12;
constexpr int kTitleHeight = 24;
constexpr int kCardLineHeight = 22;
constexpr int kRecordCardButton = 32;
constexpr int kDateHeight = 18;
constexpr int kIcon = 16;

} // namespace

// Filling the button lists here means buttons() has an edit button even if setEditColour() is
// never called from outside.
RecordCardDelegate::RecordCardDelegate(QObject *parent) : CardButtonsDelegate(parent) {
    setEditColour(MaterialColors::orange.primary());
}

// Both lists are rebuilt together so that the edit button looks the same in either mode. Their
// order is the `position` of buttonRect(): edit is 0, delete is 1. No repaint is asked for here;
// the new colour shows when a row is next painted.
void RecordCardDelegate::setEditColour(const QColor &colour) {
    const Button edit{QStringLiteral("edit"), MaterialIcons::icon("edit", colour, 20), QStringLiteral("编辑")};
    const Button remove{QStringLiteral("delete"), MaterialIcons::icon("delete_outline", MaterialColors::red.primary(), 20),
                        QStringLiteral("删除")};
    _edit = {edit};
    _editAndDelete = {edit, remove};
}

QList<CardButtonsDelegate::Button> RecordCardDelegate::buttons(const QModelIndex &) const {
    return _deleteMode ? _editAndDelete : _edit;
}

// Neighbouring cards stand 10 pixels apart, 5 from each row. A row of 360 by 86 holds a card of
// 336 by 76.
QRect RecordCardDelegate::cardRect(const QRect &rowRect) { return rowRect.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY); }

// Expects the whole row's rectangle and takes the margins off itself; a card already reduced by
// cardRect() would lose them twice.
QRect RecordCardDelegate::buttonRect(const QRect &rowRect, const QModelIndex &index, int position) const {
    const QRect card = cardRect(rowRect);
    const int count = int(buttons(index).size());
    const int right = card.right() - kCardPadding + 4;
    // A money card has its buttons in its first row, beside the date.
    const int top = _isMoneyCard(index) ? card.top() + kCardPadding - 4 : card.top() + kCardPadding + kDateHeight + 2;
    // Positions count from the left while the group is aligned right. The + 1 is there because
    // QRect::right() is the last pixel inside: with a limit of 339 and two buttons, position 1
    // covers 308 to 339 and position 0 covers 276 to 307.
    return QRect(right - (count - position) * kRecordCardButton + 1, top, kRecordCardButton, kRecordCardButton);
}

// The width falls back to 360 while the option's rectangle has none. The height does not depend on
// the width, because texts are cut and not wrapped.
QSize RecordCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (_isMoneyCard(index))
        return QSize(option.rect.width() > 0 ? option.rect.width() : 360, _moneyCardHeight(index) + 2 * kMarginY);
    const int lines = index.data(RecordListModel::LineCountRole).toInt();
    // The taller of the left side (title and lines) and the right side (date over buttons, 18 + 2
    // + 32 = 52). One line gives max(50, 52) = 52 and a row of 86; two lines give 72 and a row of
    // 106.
    const int content = qMax(kTitleHeight + 4 + lines * kCardLineHeight, kDateHeight + 2 + kRecordCardButton);
    return QSize(option.rect.width() > 0 ? option.rect.width() : 360, content + 2 * kCardPadding + 2 * kMarginY);
}

void RecordCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);

    // The model leaves this role without a value for a row that has no tint, and such a card is
    // white.
    const QVariant tint = index.data(Qt::BackgroundRole);
    paintCardSurface(painter, card, tint.isValid() ? tint.value<QColor>() : QColor(Qt::white));
    if (_isMoneyCard(index)) {
        _paintMoneyCard(painter, option, index);
        // This way out needs its own restore() to match the save() above.
        painter->restore();
        return;
    }

    const int inner = card.left() + kCardPadding;
    const int buttonsWidth = int(buttons(index).size()) * kRecordCardButton;
    const QFont base = option.font;

    // The date at the top right, above the buttons.
    const QFont dateFont = sizedFont(base, 12);
    painter->setFont(dateFont);
    painter->setPen(MaterialColors::grey.shade(600));
    const QString date = index.data(RecordListModel::DateTextRole).toString();
    // A long date may take at most half the card, so that the title keeps some room; the rest is
    // cut with an ellipsis.
    const int dateWidth = qMin(QFontMetrics(dateFont).horizontalAdvance(date), card.width() / 2);
    const QRect dateRect(card.right() - kCardPadding - dateWidth, card.top() + kCardPadding, dateWidth, kDateHeight);
    painter->drawText(dateRect, Qt::AlignRight | Qt::AlignVCenter,
                      QFontMetrics(dateFont).elidedText(date, Qt::ElideRight, dateRect.width()));

    // The badge, if any, then the title, bold, left of the date.
    int titleLeft = inner;
    const QVariant badge = index.data(RecordListModel::BadgeTextRole);
    if (badge.isValid()) {
        const QFont badgeFont = sizedFont(base, 12, QFont::Bold);
        const QString text = badge.toString();
        const int width = QFontMetrics(badgeFont).horizontalAdvance(text) + 12;
        const QRectF box(inner, card.top() + kCardPadding + 2, width, kTitleHeight - 4);
        QPainterPath badgePath;
        badgePath.addRoundedRect(box, 4, 4);
        painter->fillPath(badgePath, index.data(RecordListModel::BadgeBackgroundRole).value<QColor>());
        painter->setFont(badgeFont);
        painter->setPen(index.data(RecordListModel::BadgeColourRole).value<QColor>());
        painter->drawText(box, Qt::AlignCenter, text);
        // A badge text 24 wide makes a box of 36, so the title starts 36 + 8 = 44 pixels after the
        // inner edge.
        titleLeft = inner + width + 8;
    }
    const QFont titleFont = sizedFont(base, 15, QFont::Bold);
    painter->setFont(titleFont);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    const QRect titleRect(titleLeft, card.top() + kCardPadding, dateRect.left() - titleLeft - 8, kTitleHeight);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data(RecordListModel::TitleRole).toString(),
                                                         Qt::ElideRight, titleRect.width()));

    paintButtons(painter, option, index);

    // The lines, each with its icon, left of the buttons.
    const QFont lineFont = sizedFont(base, 13);
    painter->setFont(lineFont);
    painter->setPen(QColor(0x42, 0x42, 0x42));
    const QFontMetrics metrics(lineFont);
    const int lines = index.data(RecordListModel::LineCountRole).toInt();
    int y = card.top() + kCardPadding + kTitleHeight + 4;
    for (int line = 0; line < lines; ++line, y += kCardLineHeight) {
        const QIcon icon = index.data(RecordListModel::FirstLineIconRole + line).value<QIcon>();
        icon.paint(painter, QRect(inner, y + (kCardLineHeight - kIcon) / 2, kIcon, kIcon));
        const int textLeft = inner + kIcon + 6;
        // The first lines share their height with the buttons.
        const bool besideButtons = y < card.top() + kCardPadding + kDateHeight + 2 + kRecordCardButton;
        const int textRight = besideButtons ? card.right() - kCardPadding - buttonsWidth - 4 : card.right() - kCardPadding;
        const QRect textRect(textLeft, y, textRight - textLeft, kCardLineHeight);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data(RecordListModel::lineRole(line)).toString(), Qt::ElideRight,
                                             textRect.width()));
    }
    painter->restore();
}
