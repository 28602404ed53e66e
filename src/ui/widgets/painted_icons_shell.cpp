// The icons of the workspace screen's bottom bar and of the personal center's pages.
#include "widgets/painted_icons.h"

#include "widgets/painted_icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

using PaintedIconCanvas::draw;
using PaintedIconCanvas::pen;

namespace PaintedIcons {

// Builds icons from plain shapes and strokes, with coordinates between 0 and 24, so that `size`
// matters only to the canvas helper. Each function hands `draw` a lambda that sets its pen and
// brush before drawing, or lets `twoPeople` do so for the two group icons. The lambdas hold
// `colour` by reference, so they may only run while the icon function is still on the stack.
QIcon apps(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Nine squares in a 3 by 3 grid: a step of 6.5 less a side of 3.5 leaves gaps of 3.
        for (qreal x : {4.0, 10.5, 17.0})
            for (qreal y : {4.0, 10.5, 17.0})
                p.drawRoundedRect(QRectF(x, y, 3.5, 3.5), 0.8, 0.8);
    });
}

QIcon barChart(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The tops differ, but y plus height is 20 for each bar (10 + 10, 4 + 16, 13 + 7), which
        // keeps them on one base line.
        p.drawRect(QRectF(5, 10, 3, 10));
        p.drawRect(QRectF(10.5, 4, 3, 16));
        p.drawRect(QRectF(16, 13, 3, 7));
    });
}

QIcon mail(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 1.5, 1.5);
        QPainterPath flap(QPointF(3.5, 6.5));
        flap.lineTo(QPointF(12, 12.5));
        flap.lineTo(QPointF(20.5, 6.5));
        p.drawPath(flap);
    });
}

QIcon globe(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
        p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
    });
}

QIcon book(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.7));
        p.setBrush(Qt::NoBrush);
        // Both pages are open paths from the top to the bottom of the spine, so the spine needs a
        // line of its own. The right page mirrors the left about x = 12.
        QPainterPath left(QPointF(12, 6.5));
        left.cubicTo(QPointF(9.5, 5), QPointF(6, 4.5), QPointF(3, 5.5));
        left.lineTo(QPointF(3, 19));
        left.cubicTo(QPointF(6, 18), QPointF(9.5, 18.5), QPointF(12, 20));
        p.drawPath(left);
        QPainterPath right(QPointF(12, 6.5));
        right.cubicTo(QPointF(14.5, 5), QPointF(18, 4.5), QPointF(21, 5.5));
        right.lineTo(QPointF(21, 19));
        right.cubicTo(QPointF(18, 18), QPointF(14.5, 18.5), QPointF(12, 20));
        p.drawPath(right);
        p.drawLine(QPointF(12, 6.5), QPointF(12, 20));
    });
}

namespace {
// Draws one head and one closed body, no further right than x = 15, and leaves its pen set on `p`:
// the callers draw their plus or slash with it.
void twoPeople(QPainter &p, const QColor &colour) {
    p.setPen(pen(colour, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9, 8.5), 3.2, 3.2);
    QPainterPath body(QPointF(3, 19));
    body.cubicTo(QPointF(3, 14.5), QPointF(15, 14.5), QPointF(15, 19));
    body.closeSubpath();
    p.drawPath(body);
}
} // namespace

QIcon groupAdd(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        twoPeople(p, colour);
        p.drawLine(QPointF(19, 7), QPointF(19, 13));
        p.drawLine(QPointF(16, 10), QPointF(22, 10));
    });
}

QIcon groupOff(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        twoPeople(p, colour);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
    });
}

QIcon badge(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3.5, 7.5, 17, 13), 1.5, 1.5);
        // The clip reaches down to y = 8.5, one unit below the card's top edge at 7.5, so the two
        // outlines overlap.
        p.drawRoundedRect(QRectF(10, 3.5, 4, 5), 1, 1);
        p.drawEllipse(QPointF(8.5, 12.5), 1.8, 1.8);
        QPainterPath shoulders(QPointF(5.5, 18));
        shoulders.cubicTo(QPointF(5.5, 15), QPointF(11.5, 15), QPointF(11.5, 18));
        p.drawPath(shoulders);
        p.drawLine(QPointF(14, 12.5), QPointF(18, 12.5));
        p.drawLine(QPointF(14, 16), QPointF(18, 16));
    });
}

} // namespace PaintedIcons
