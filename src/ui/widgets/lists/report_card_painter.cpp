/*
 * Paints the frame and the text lines of a report card with a painter borrowed from the caller.
 * The constructor saves the painter's state, draws the card and works out the content area and
 * fonts; the line methods then draw at the height they are given, and the destructor restores the
 * state. The painter must outlive this object.
 */
#include "widgets/lists/report_card_painter.h"

#include "styling/material_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kCardGrey(0x75, 0x75, 0x75);
const QColor kText(0x61, 0x61, 0x61);
} // namespace

ReportCardPainter::ReportCardPainter(QPainter *painter, const QRect &rect, const QFont &font) : _painter(painter) {
    _painter->save();
    _painter->setRenderHint(QPainter::Antialiasing);
    // A 400 by 140 rect at the origin gives a card of 376 by 130 at (12, 5). Cards in adjoining
    // rows so stand 10 apart, and the content area below becomes 348 by 110 at (26, 15).
    const QRectF card = QRectF(rect).adjusted(12, 5, -12, -5);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    _painter->fillPath(shape, Qt::white);
    _painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    _painter->drawPath(shape);
    _inner = card.toRect().adjusted(14, 10, -14, -10);
    _base = font;
    // Pixel sizes keep the text in step with the fixed line height, whatever size the given font
    // had.
    _base.setPixelSize(14);
    _bold = _base;
    _bold.setBold(true);
    _small = _base;
    _small.setPixelSize(12);
}

ReportCardPainter::~ReportCardPainter() { _painter->restore(); }

void ReportCardPainter::quantityAndParty(int y, const QString &quantity, const QColor &colour, const QString &unitSuffix,
                                         const QString &party) const {
    // x moves right past each piece, measured in the font it was drawn with. The 3 added to y
    // centres a 16 high icon in the 22 high line.
    int x = _inner.left();
    MaterialIcons::icon("inventory_2", kCardGrey, 16).paint(_painter, QRect(x, y + 3, 16, 16));
    x += 20;
    _painter->setFont(_base);
    _painter->setPen(kText);
    const QString label = QStringLiteral("数量: ");
    _painter->drawText(QRect(x, y, 200, lineHeight), Qt::AlignVCenter, label);
    x += QFontMetrics(_base).horizontalAdvance(label);
    _painter->setFont(_bold);
    _painter->setPen(colour);
    _painter->drawText(QRect(x, y, 400, lineHeight), Qt::AlignVCenter, quantity);
    x += QFontMetrics(_bold).horizontalAdvance(quantity);
    _painter->setFont(_base);
    _painter->setPen(kText);
    _painter->drawText(QRect(x, y, 200, lineHeight), Qt::AlignVCenter, unitSuffix);
    x += QFontMetrics(_base).horizontalAdvance(unitSuffix) + 18;
    MaterialIcons::icon("person", kCardGrey, 16).paint(_painter, QRect(x, y + 3, 16, 16));
    x += 20;
    // A long quantity can use up the line; the lower bound keeps the party's width from going
    // negative.
    const int width = qMax(0, _inner.right() - x);
    _painter->drawText(QRect(x, y, width, lineHeight), Qt::AlignVCenter,
                       QFontMetrics(_base).elidedText(party, Qt::ElideRight, width));
}

void ReportCardPainter::note(int y, const QString &note, const QColor &labelColour) const {
    // An empty note leaves out its label too.
    if (note.isEmpty())
        return;
    const QString label = QStringLiteral("备注: ");
    _painter->setFont(_base);
    _painter->setPen(labelColour);
    _painter->drawText(QRect(_inner.left(), y, 200, lineHeight), Qt::AlignVCenter, label);
    const int left = _inner.left() + QFontMetrics(_base).horizontalAdvance(label);
    const int width = qMax(0, _inner.right() - left);
    _painter->setPen(kText);
    QString oneLine = note;
    // Line breaks become spaces so that the whole note counts as one line when it is cut.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    _painter->drawText(QRect(left, y, width, lineHeight), Qt::AlignVCenter,
                       QFontMetrics(_base).elidedText(oneLine, Qt::ElideRight, width));
}
