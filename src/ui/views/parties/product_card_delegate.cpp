/*
 * Paints the text block of a product card as three lines: the name, the stock with the supplier
 * behind it, and the description. paintTexts reads the texts from the roles of ProductListModel
 * and moves `top` down line by line. Each text is elided to the room it has, so none runs past the
 * text area.
 */
#include "views/parties/product_card_delegate.h"

#include "styling/delegate_font.h"
#include "styling/material_icons.h"
#include "views/parties/product_list_model.h"

#include <QPainter>

namespace {
constexpr int kCardHeight = 84;
constexpr int kDescriptionHeight = 18;
} // namespace

ProductCardDelegate::ProductCardDelegate(MaterialSwatch colour, QObject *parent)
    : PartyCardDelegate(colour, kCardHeight, parent) {}

void ProductCardDelegate::paintTexts(QPainter *painter, const QRect &textRect, const QFont &base,
                                     const QModelIndex &index) const {
    const int left = textRect.left();
    const int width = textRect.width();
    const QFont nameFont = sizedFont(base, 15, QFont::Bold);
    const QFont stockFont = sizedFont(base, 14);
    const QFont supplierFont = sizedFont(base, 12);
    const QFont descriptionFont = sizedFont(base, 13);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int stockHeight = QFontMetrics(stockFont).height();
    // Centres the block; the 4 is the two gaps of 2 between the lines. With a text area 76 high, a
    // name line of 20 and a stock line of 18, the block starts (76 - 20 - 18 - 18 - 4) / 2 = 8
    // below its top.
    int top = textRect.top() + (textRect.height() - nameHeight - stockHeight - kDescriptionHeight - 4) / 2;

    painter->setFont(nameFont);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    painter->drawText(QRect(left, top, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(index.data(ProductListModel::NameRole).toString(),
                                                        Qt::ElideRight, width));
    top += nameHeight + 2;

    const QString stock = index.data(ProductListModel::StockLineRole).toString();
    painter->setFont(stockFont);
    painter->setPen(MaterialColors::grey.shade(700));
    // Elided before it is measured, because the supplier is placed after the text as drawn.
    const QString stockText = QFontMetrics(stockFont).elidedText(stock, Qt::ElideRight, width);
    painter->drawText(QRect(left, top, width, stockHeight), Qt::AlignLeft | Qt::AlignVCenter, stockText);
    const QString supplier = index.data(ProductListModel::SupplierNameRole).toString();
    const int afterStock = left + QFontMetrics(stockFont).horizontalAdvance(stockText) + 8;
    // The 16 holds the 12-pixel icon and a gap of 4. With left 60, width 200 and a stock text 70
    // wide, the icon stands at 138 and the name has 106. A stock text that fills the line leaves
    // -24, and the supplier is not drawn.
    const int supplierRoom = left + width - afterStock - 16;
    if (!supplier.isEmpty() && supplierRoom > 0) {
        const QColor blue = MaterialColors::blue.shade(700);
        const int iconTop = top + (stockHeight - 12) / 2;
        painter->drawPixmap(afterStock, iconTop, MaterialIcons::icon("business", blue, 12).pixmap(12, 12));
        painter->setFont(supplierFont);
        painter->setPen(blue);
        painter->drawText(QRect(afterStock + 16, top, supplierRoom, stockHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(supplierFont).elidedText(supplier, Qt::ElideRight, supplierRoom));
    }
    top += stockHeight + 2;

    // Blank without a description: the line keeps its height either way.
    QString description = index.data(ProductListModel::DescriptionRole).toString();
    if (!description.isEmpty()) {
        // drawText would break at a newline, and there is room for one line only, so "a\nb" is
        // shown as "a b".
        description.replace(u'\n', u' ');
        painter->setFont(descriptionFont);
        painter->setPen(MaterialColors::grey.shade(600));
        painter->drawText(QRect(left, top, width, kDescriptionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(descriptionFont).elidedText(description, Qt::ElideRight, width));
    }
}
