// The money card of RecordCardDelegate (income, remittances).
#include "views/records/record_card_delegate.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/records/record_list_model.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// These pixel sizes feed both _moneyCardHeight() and _paintMoneyCard(). A row added or resized in
// only one of the two would push the note box out of the card or leave a hole under it.
constexpr int kPadding = 12;
constexpr int kTopRow = 28;
constexpr int kLineHeight = 22;
constexpr int kAmountHeight = 26;
constexpr int kSmallHeight = 18;
constexpr int kBadgeHeight = 22;
constexpr int kNoteHeight = 30;
constexpr int kGap = 6;

// The price before the discount decides alone for both small rows: with a price but no discount
// text, the second row stays blank yet keeps its 18 pixels.
bool hasDiscountLines(const QModelIndex &index) { return index.data(RecordListModel::OriginalPriceRole).isValid(); }

// The amount takes 26, a discount two rows of 18, then a gap of 2 and 22 for the payment badge: 50
// pixels without a discount, 86 with one.
int rightColumnHeight(const QModelIndex &index) {
    return kAmountHeight + (hasDiscountLines(index) ? 2 * kSmallHeight : 0) + 2 + kBadgeHeight;
}

// A small rounded box of text, its right end at `right`; its width.
int paintBadge(QPainter *painter, const QFont &font, const QString &text, const QColor &foreground,
               const QColor &background, qreal right, qreal top, qreal height, bool alignLeft = false) {
    // The text gets 7 pixels of room at each side.
    const int width = QFontMetrics(font).horizontalAdvance(text) + 14;
    // With alignLeft, `right` is the box's left edge instead. The kind badge needs this because it
    // follows the date, while the payment badge ends at the card's inner edge.
    const QRectF box(alignLeft ? right : right - width, top, width, height);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    painter->fillPath(path, background);
    painter->setPen(QPen(foreground.lighter(160), 1));
    painter->drawPath(path);
    // Font and pen stay changed on return, so a caller sets its own before it draws more text.
    painter->setFont(font);
    painter->setPen(foreground);
    painter->drawText(box, Qt::AlignCenter, text);
    return width;
}

} // namespace

// The model gives this role a value only for a row with money data. Validity is what counts, not
// the text: an empty amount would still make a money card.
bool RecordCardDelegate::_isMoneyCard(const QModelIndex &index) {
    return index.data(RecordListModel::AmountTextRole).isValid();
}

// The height without the row's outer margins, which sizeHint() adds. Three lines with no discount
// and no note: the body is max(66, 50) = 66, so 24 + 28 + 6 + 66 = 124; a note adds 6 + 30 and
// makes 160. With a discount the right column's 86 wins over the 66.
int RecordCardDelegate::_moneyCardHeight(const QModelIndex &index) {
    const int lines = index.data(RecordListModel::LineCountRole).toInt();
    const int body = qMax(lines * kLineHeight, rightColumnHeight(index));
    const int note = index.data(RecordListModel::NoteRole).isValid() ? kGap + kNoteHeight : 0;
    return 2 * kPadding + kTopRow + kGap + body + note;
}

// Runs between the save() and restore() of paint(), after the card's surface is painted, so it
// changes fonts and pens without putting them back.
void RecordCardDelegate::_paintMoneyCard(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const {
    const QRect card = cardRect(option.rect);
    const QFont base = option.font;
    const int inner = card.left() + kPadding;
    const int right = card.right() - kPadding;
    const int top = card.top() + kPadding;

    // The first row: the date and the kind badge at the left, the buttons at the right.
    const QColor grey = MaterialColors::grey.shade(600);
    // The 16-pixel icon sits (28 - 16) / 2 = 6 below the row's top. Text starts 22 from the inner
    // edge, 16 for the icon and 6 of gap, and the lines below keep the same offset.
    MaterialIcons::icon("calendar_today", grey, 16).paint(painter, QRect(inner, top + (kTopRow - 16) / 2, 16, 16));
    const QFont dateFont = sizedFont(base, 13);
    painter->setFont(dateFont);
    painter->setPen(grey);
    const QString date = index.data(RecordListModel::DateTextRole).toString();
    const int dateWidth = QFontMetrics(dateFont).horizontalAdvance(date);
    painter->drawText(QRect(inner + 22, top, dateWidth + 2, kTopRow), Qt::AlignLeft | Qt::AlignVCenter, date);
    const QVariant badge = index.data(RecordListModel::BadgeTextRole);
    if (badge.isValid())
        paintBadge(painter, sizedFont(base, 12, QFont::Bold), badge.toString(),
                   index.data(RecordListModel::BadgeColourRole).value<QColor>(),
                   index.data(RecordListModel::BadgeBackgroundRole).value<QColor>(), inner + 22 + dateWidth + 10,
                   top + 3, kTopRow - 6, true);
    paintButtons(painter, option, index);

    // The lines at the left, the money column at the right.
    const int bodyTop = top + kTopRow + kGap;
    const QFont amountFont = sizedFont(base, 18, QFont::Bold);
    const QFont smallFont = sizedFont(base, 12);
    const QString amount = index.data(RecordListModel::AmountTextRole).toString();
    // The column is as wide as the amount or, if wider, one of the discount rows. It is measured
    // before the lines are drawn because their right limit depends on it.
    int columnWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
    const QVariant original = index.data(RecordListModel::OriginalPriceRole);
    const QVariant discount = index.data(RecordListModel::DiscountTextRole);
    if (original.isValid())
        columnWidth = std::max({columnWidth, QFontMetrics(smallFont).horizontalAdvance(original.toString()),
                            QFontMetrics(smallFont).horizontalAdvance(discount.toString())});
    const QFont lineFont = sizedFont(base, 13);
    const QFontMetrics lineMetrics(lineFont);
    painter->setFont(lineFont);
    painter->setPen(MaterialColors::grey.shade(800));
    const int lines = index.data(RecordListModel::LineCountRole).toInt();
    // In a row 360 wide starting at 0, the card's right is 347 and `right` is 335. A column of 90
    // then ends the lines at 335 - 90 - 12 = 233, so a text starting at 46 is cut to 187 pixels.
    const int textRight = right - columnWidth - 12;
    for (int line = 0; line < lines; ++line) {
        const int y = bodyTop + line * kLineHeight;
        const QIcon icon = index.data(RecordListModel::FirstLineIconRole + line).value<QIcon>();
        icon.paint(painter, QRect(inner, y + (kLineHeight - 16) / 2, 16, 16));
        const QRect textRect(inner + 22, y, textRight - inner - 22, kLineHeight);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          lineMetrics.elidedText(index.data(RecordListModel::lineRole(line)).toString(),
                                                 Qt::ElideRight, textRect.width()));
    }
    // From here y walks down the money column, moved on by the height of each row drawn.
    int y = bodyTop;
    painter->setFont(amountFont);
    painter->setPen(index.data(RecordListModel::AmountColourRole).value<QColor>());
    painter->drawText(QRect(right - columnWidth, y, columnWidth, kAmountHeight), Qt::AlignRight | Qt::AlignVCenter,
                      amount);
    y += kAmountHeight;
    if (original.isValid()) {
        // A copy is struck out, since the discount row needs smallFont without the stroke.
        QFont struck = smallFont;
        struck.setStrikeOut(true);
        painter->setFont(struck);
        painter->setPen(grey);
        painter->drawText(QRect(right - columnWidth, y, columnWidth, kSmallHeight), Qt::AlignRight | Qt::AlignVCenter,
                          original.toString());
        y += kSmallHeight;
        painter->setFont(smallFont);
        painter->setPen(MaterialColors::orange.shade(700));
        painter->drawText(QRect(right - columnWidth, y, columnWidth, kSmallHeight), Qt::AlignRight | Qt::AlignVCenter,
                          discount.toString());
        y += kSmallHeight;
    }
    // y is now 26 below bodyTop, or 62 after the two discount rows. The box is drawn 20 high,
    // which leaves 2 of its reserved 22 pixels free below.
    paintBadge(painter, sizedFont(base, 11), index.data(RecordListModel::PaymentTextRole).toString(),
               index.data(RecordListModel::PaymentColourRole).value<QColor>(),
               index.data(RecordListModel::PaymentBackgroundRole).value<QColor>(), right, y + 2, kBadgeHeight - 2);

    // The note, in a box tinted like the card (very light grey without a tint).
    const QVariant note = index.data(RecordListModel::NoteRole);
    // _moneyCardHeight() reserved no room for the box either in this case.
    if (!note.isValid())
        return;
    // This must be the same body height as in _moneyCardHeight(). With three lines and no discount
    // the box starts 12 + 28 + 6 + 66 + 6 = 118 below the card's top and ends at 148, leaving the
    // padding of 12 in a card of 160.
    const int noteTop = bodyTop + qMax(lines * kLineHeight, rightColumnHeight(index)) + kGap;
    const QRectF box(inner, noteTop, right - inner, kNoteHeight);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    const QVariant tint = index.data(Qt::BackgroundRole);
    painter->fillPath(path, tint.isValid() ? tint.value<QColor>() : MaterialColors::grey.shade(50));
    painter->setPen(QPen(MaterialColors::grey.shade(200), 1));
    painter->drawPath(path);
    painter->setFont(sizedFont(base, 12));
    painter->setPen(grey);
    const QRectF textBox = box.adjusted(8, 0, -8, 0);
    painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(note.toString(), Qt::ElideRight, int(textBox.width())));
}
