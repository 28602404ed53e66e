/*
 * Gives the Dealings enums their look: a tone becomes the primary shade of a Material hue, an icon
 * value a QIcon in the caller's colour and size. Some icons come from PaintedIcons, the others are
 * stroked here by a painter callback handed to the shared canvas. The callbacks use fixed
 * coordinates, and the size goes to the canvas alone.
 */
#include "views/dealings_look.h"

#include "widgets/material_colors.h"
#include "widgets/painted_icon_canvas.h"
#include "widgets/painted_icons.h"

#include <QPainter>
#include <QPainterPath>

using PaintedIconCanvas::draw;
using PaintedIconCanvas::pen;

namespace DealingsLook {

namespace {

// The shaft runs down from (19, 5) and then left, and the head is a second open path with its tip
// at x 5.5. Both need the empty brush, since QPainter fills an open path as if it were closed.
QIcon returnArrow(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(19, 5));
        path.lineTo(QPointF(19, 13));
        path.lineTo(QPointF(6, 13));
        p.drawPath(path);
        QPainterPath head(QPointF(10, 8.5));
        head.lineTo(QPointF(5.5, 13));
        head.lineTo(QPointF(10, 17.5));
        p.drawPath(head);
    });
}

// Material's undo: a curved arrow turning back to the left.
QIcon undoArrow(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(5, 10));
        path.lineTo(QPointF(14, 10));
        path.cubicTo(QPointF(22, 10), QPointF(22, 19), QPointF(14, 19));
        path.lineTo(QPointF(9, 19));
        p.drawPath(path);
        QPainterPath head(QPointF(9, 5.5));
        head.lineTo(QPointF(4.5, 10));
        head.lineTo(QPointF(9, 14.5));
        p.drawPath(head);
    });
}

// The outline is stroked first, then the pen is switched off so that the stripe keeps its exact
// height, from y 8.5 to 11.
QIcon paymentCard(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(2.5, 8.5, 19, 2.5));
    });
}

// The slash is drawn after the banknote pixmap, so it lies on top.
QIcon moneyOff(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.drawPixmap(QRectF(0, 0, 24, 24), PaintedIcons::money(colour, 48).pixmap(48, 48), QRectF(0, 0, 48, 48));
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
    });
}

} // namespace

QColor colour(Dealings::Tone tone) {
    switch (tone) {
    case Dealings::Tone::green:
        return MaterialColors::green.primary();
    case Dealings::Tone::red:
        return MaterialColors::red.primary();
    case Dealings::Tone::amber:
        return MaterialColors::amber.primary();
    case Dealings::Tone::blue:
        return MaterialColors::blue.primary();
    }
    // Reached only by a value outside the four tones.
    return MaterialColors::grey.primary();
}

QIcon icon(Dealings::Icon icon, const QColor &colour, int size) {
    switch (icon) {
    case Dealings::Icon::sell:
        return PaintedIcons::offerTag(colour, size);
    case Dealings::Icon::keyboardReturn:
        return returnArrow(colour, size);
    case Dealings::Icon::payment:
        return paymentCard(colour, size);
    case Dealings::Icon::moneyOff:
        return moneyOff(colour, size);
    case Dealings::Icon::shoppingCart:
        return PaintedIcons::shoppingCart(colour, size);
    case Dealings::Icon::undo:
        return undoArrow(colour, size);
    }
    return {};
}

} // namespace DealingsLook
