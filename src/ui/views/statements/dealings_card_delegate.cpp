/*
 * Paints a card straight from the model's roles and computes its height from the same constants.
 * `paint` works downwards with a running `y`: the name and date line, the amount line, then the
 * box of detail rows, all to the right of the icon square. `sizeHint` reserves the space through
 * `cardHeight` without measuring text, so a height changed in the drawing must be changed there
 * too, or the content no longer fits its item.
 */
#include "views/statements/dealings_card_delegate.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "views/statements/dealings_list_model.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kCardOuterX = 16;     // card to the list's edges
constexpr int kCardOuterY = 6;      // card to the cards above and below
constexpr int kPadding = 16;    // inside the card
constexpr int kSquare = 48;     // the icon square
constexpr int kHeadLine = 22;   // type name and date
constexpr int kAmountLine = 30; // the amount
constexpr int kBoxGap = 10;     // above the detail box
constexpr int kBoxPadding = 10; // inside the detail box
constexpr int kDetailRowHeight = 22;  // one detail row
constexpr int kLabelWidth = 80; // the label column of a detail row

} // namespace

// Without detail rows the inner height is 22 + 30 = 52 and the card takes 12 + 32 + 52 = 96. Three
// rows add 10 + 20 + 66 = 96, which gives 192.
int DealingsCardDelegate::cardHeight(int detailRows) {
    int inner = kHeadLine + kAmountLine;
    if (detailRows > 0)
        inner += kBoxGap + 2 * kBoxPadding + detailRows * kDetailRowHeight;
    // The text is the taller side at present (52 against 48); the maximum keeps the square inside
    // the card if the lines shrink.
    return 2 * kCardOuterY + 2 * kPadding + std::max(inner, kSquare);
}

QSize DealingsCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The row count alone decides the height: long values are elided, not wrapped, so the width
    // has no influence.
    const int rows = int(index.data(DealingsListModel::DetailRowsRole).toStringList().size());
    return QSize(option.rect.width(), cardHeight(rows));
}

void DealingsCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The view uses the same painter for its other items, so pen, brush, font and render hint are
    // put back by the `restore` at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor colour = index.data(DealingsListModel::ColourRole).value<QColor>();
    const QRect card = option.rect.adjusted(kCardOuterX, kCardOuterY, -kCardOuterX, -kCardOuterY);

    // The card: white, rounded, a faint border.
    painter->setPen(QPen(MaterialColors::grey.shade(200), 1));
    painter->setBrush(Qt::white);
    // The half-pixel inset centres the 1 px border on whole pixels; on integer edges antialiasing
    // would spread it over two.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    // The icon square.
    const QRect square(card.left() + kPadding, card.top() + kPadding, kSquare, kSquare);
    QColor tint = colour;
    tint.setAlphaF(0.1);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(square, 10, 10);
    const QIcon icon = index.data(DealingsListModel::IconRole).value<QIcon>();
    // Twelve pixels off each side leave 24 for the icon.
    icon.paint(painter, square.adjusted(12, 12, -12, -12));

    // `QRect::right()` is the last pixel inside the rectangle, hence the + 1 before the gap of 14.
    // With the card at x = 16 the square covers 32 to 79 and the text starts at 94.
    const int left = square.right() + 1 + 14;
    const int right = card.right() - kPadding;
    const int width = right - left;
    int y = card.top() + kPadding;
    const QFont base = option.font;

    // Type name and date.
    const QFont bold = sizedFont(base, 15, QFont::Bold);
    painter->setFont(bold);
    painter->setPen(colour);
    const QString typeName = index.data(DealingsListModel::TypeNameRole).toString();
    painter->drawText(QRect(left, y, width, kHeadLine), Qt::AlignLeft | Qt::AlignVCenter, typeName);
    const QFont small = sizedFont(base, 13);
    painter->setFont(small);
    painter->setPen(MaterialColors::grey.shade(600));
    const QString date = index.data(DealingsListModel::DateTextRole).toString();
    // The name is measured in its own bold font and the date gets what remains. With a width of
    // 300 and a name of 60, the date has 228 pixels, and it is the date that is elided.
    const int typeWidth = QFontMetrics(bold).horizontalAdvance(typeName) + 12;
    painter->drawText(QRect(left + typeWidth, y, width - typeWidth, kHeadLine), Qt::AlignRight | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(date, Qt::ElideRight, width - typeWidth));
    y += kHeadLine;

    // The amount and the discount label.
    const QFont amountFont = sizedFont(base, 20, QFont::Bold);
    painter->setFont(amountFont);
    painter->setPen(colour);
    const QString amount = index.data(DealingsListModel::AmountTextRole).toString();
    painter->drawText(QRect(left, y, width, kAmountLine), Qt::AlignLeft | Qt::AlignVCenter, amount);
    const QString discount = index.data(DealingsListModel::DiscountTextRole).toString();
    if (!discount.isEmpty()) {
        const QFont labelFont = sizedFont(base, 12, QFont::Medium);
        const QFontMetrics metrics(labelFont);
        // The label follows the amount's measured width, so this must use the font the amount was
        // drawn with. The label is 22 high and sits (30 - 22) / 2 = 4 below the top of the line;
        // its 16 extra pixels leave 8 on each side of the text.
        const int x = left + QFontMetrics(amountFont).horizontalAdvance(amount) + 8;
        const QRect label(x, y + (kAmountLine - 22) / 2, metrics.horizontalAdvance(discount) + 16, 22);
        QColor labelTint = MaterialColors::orange.primary();
        labelTint.setAlphaF(0.12);
        painter->setPen(Qt::NoPen);
        painter->setBrush(labelTint);
        painter->drawRoundedRect(label, 6, 6);
        painter->setFont(labelFont);
        painter->setPen(MaterialColors::orange.shade(700));
        painter->drawText(label, Qt::AlignCenter, discount);
    }
    y += kAmountLine;

    // The detail rows.
    const QStringList rows = index.data(DealingsListModel::DetailRowsRole).toStringList();
    if (!rows.isEmpty()) {
        y += kBoxGap;
        // The same sum as in `cardHeight`; the two must stay in step.
        const QRect box(left, y, width, 2 * kBoxPadding + int(rows.size()) * kDetailRowHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(MaterialColors::grey.shade(50));
        painter->drawRoundedRect(box, 8, 8);
        int rowY = box.top() + kBoxPadding;
        const QFont labelFont = sizedFont(base, 13);
        const QFont valueFont = sizedFont(base, 13, QFont::Medium);
        const int valueLeft = box.left() + 12 + kLabelWidth;
        const int valueWidth = box.right() - 12 - valueLeft;
        for (const QString &row : rows) {
            // A row is "label, tab, value". Only the first tab separates, so later tabs stay in
            // the value; a row without a tab becomes a label with an empty value.
            const QString label = row.section(QLatin1Char('\t'), 0, 0);
            const QString value = row.section(QLatin1Char('\t'), 1);
            painter->setFont(labelFont);
            painter->setPen(MaterialColors::grey.shade(600));
            painter->drawText(QRect(box.left() + 12, rowY, kLabelWidth, kDetailRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              label + QLatin1Char(':'));
            painter->setFont(valueFont);
            painter->setPen(MaterialColors::grey.shade(800));
            painter->drawText(QRect(valueLeft, rowY, valueWidth, kDetailRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(valueFont).elidedText(value, Qt::ElideRight, valueWidth));
            rowY += kDetailRowHeight;
        }
    }
    painter->restore();
}
