/*
 * Draws a set of single-colour icons in code, with no image assets behind them. Each icon function
 * hands a lambda to the shared draw(), which prepares a transparent pixmap, scales the painter to
 * a 24x24 grid, runs the lambda at once and wraps the result in a QIcon. Coordinates and pen
 * widths are therefore grid units, whatever `size` is asked for. A few helpers paint shapes that
 * several icons share, and some callers go on with the pen and brush a helper leaves set. The
 * colour is baked into the pixels and nothing is cached, so a colour change needs a new call.
 */
#include "widgets/painted_icons.h"

#include "widgets/painted_icon_canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace PaintedIconCanvas {

// The backing pixmap has twice `size` in each direction, but its device pixel ratio makes it count
// as `size` logical units. For size 18 that is 36x36 pixels and a scale of 0.75, so one grid unit
// covers 1.5 pixels. `size` must be positive, since a null pixmap cannot be painted on, and
// `paint` must hold a callable, since calling an empty std::function throws. QPixmap also needs
// the GUI application to exist, which rules out building icons in static initialisers.
QIcon draw(int size, const std::function<void(QPainter &)> &paint) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before the painter is opened, so that the painter works in logical units; without it the
    // drawing would fill only the top left quarter of the pixmap.
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    // Runs synchronously, so the icon lambdas can capture their arguments by reference.
    paint(p);
    // Painting is finished before the pixmap is copied into the icon; copying a pixmap while a
    // painter is still active on it is to be avoided.
    p.end();
    return QIcon(pixmap);
}

// Round caps reach half the pen width past each end point, and round joins soften the corners.
// Icons rely on both: separate lines that meet at an arrow tip merge without a notch, and a single
// point comes out as a round dot.
QPen pen(const QColor &colour, qreal width) { return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

} // namespace PaintedIconCanvas

using PaintedIconCanvas::draw;
using PaintedIconCanvas::pen;

namespace PaintedIcons {

// Gives callers outside this namespace the same canvas for one-off drawings, so `paint` works in
// 24x24 grid units as well.
QIcon drawIcon(int size, const std::function<void(QPainter &)> &paint) { return PaintedIconCanvas::draw(size, paint); }

// The handle starts about 6.4 units from the lens centre, inside the ring's stroke, which covers
// radii 5 to 7. Glass and handle therefore join without a gap and without a line poking into the
// lens.
QIcon search(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    });
}

QIcon clear(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
    });
}

// The path stays open, and a fresh painter has no brush, so only the stroke shows. Setting a brush
// here would fill the triangle between the two legs.
QIcon check(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2.2));
        QPainterPath path(QPointF(5, 12.5));
        path.lineTo(QPointF(9.5, 17));
        path.lineTo(QPointF(19, 7));
        p.drawPath(path);
    });
}

// Filled with no pen, so the triangle measures exactly 10 by 5 units; a pen would add half its
// width all round.
QIcon arrowDropDown(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const QPointF triangle[] = {QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)};
        p.drawPolygon(triangle, 3);
    });
}

} // namespace PaintedIcons

namespace PaintedIcons {

// The shaft and both head strokes end at the same point (5, 12), which is what makes the tip look
// like one shape. Move all three together.
QIcon arrowBack(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(20, 12), QPointF(5, 12));
        p.drawLine(QPointF(11, 6), QPointF(5, 12));
        p.drawLine(QPointF(11, 18), QPointF(5, 12));
    });
}

// The shoulders are one cubic whose control points sit at y 14.5, but the curve itself rises only
// to 15.75 (a quarter of 19.5 plus three quarters of 14.5). That leaves a gap under the head,
// which ends at 11.6. Closing the subpath draws the straight base.
QIcon person(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 8), 3.6, 3.6);
        QPainterPath body(QPointF(5, 19.5));
        body.cubicTo(QPointF(5, 14.5), QPointF(19, 14.5), QPointF(19, 19.5));
        body.closeSubpath();
        p.drawPath(body);
    });
}

namespace {
// Shared by lock and lockOpen, which differ only in the shackle's right leg. On return the pen is
// off and the brush is `colour`, so a caller that draws more must set both again.
void padlock(QPainter &p, const QColor &colour, bool open) {
    p.setPen(pen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5.5, 10.5, 13, 10), 1.5, 1.5);
    QPainterPath shackle(QPointF(8.5, 10.5));
    shackle.lineTo(QPointF(8.5, 7.5));
    // Qt measures arc angles in degrees, counter-clockwise from three o'clock. Starting at 180 and
    // sweeping -180 runs from the left end over the top to the right end at (15.5, 7.5). The arc
    // begins exactly where the left leg stopped, so no extra joining line appears.
    shackle.arcTo(QRectF(8.5, 4, 7, 7), 180, -180);
    // The closed lock carries the right leg down to the body's top edge at 10.5; the open one
    // stops at 7.5 and leaves a gap of 3 units.
    if (!open)
        shackle.lineTo(QPointF(15.5, 10.5));
    p.drawPath(shackle);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(12, 15.5), 1.4, 1.4);
}

// The lids are quadratic curves, which reach only halfway to their control points: y 2.5 gives a
// top at 7.25 and y 21.5 a bottom at 16.75. The eye is thus 9.5 units tall, with room for the
// pupil of radius 3. The pen stays set on return.
void eye(QPainter &p, const QColor &colour) {
    p.setPen(pen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath outline(QPointF(2.5, 12));
    outline.quadTo(QPointF(12, 2.5), QPointF(21.5, 12));
    outline.quadTo(QPointF(12, 21.5), QPointF(2.5, 12));
    p.drawPath(outline);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

// Draws the ring for the circled icons and leaves its 1.8 pen and empty brush in place.
// checkCircle, addCircle, info, errorCircle and helpOutline draw their strokes straight afterwards
// without setting a pen, so a change to the pen here changes their symbols too.
void circled(QPainter &p, const QColor &colour) {
    p.setPen(pen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9, 9);
}
} // namespace

QIcon lock(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) { padlock(p, colour, false); });
}

QIcon lockOpen(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) { padlock(p, colour, true); });
}

QIcon visibility(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) { eye(p, colour); });
}

// The slash comes after the eye and sets its own pen, so it does not depend on what eye() leaves
// behind.
QIcon visibilityOff(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        eye(p, colour);
        p.setPen(pen(colour, 1.8));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
    });
}

// Two equal boxes 3 units apart. Each lamp sits at half the height of its box: 4 + 3.25 = 7.25 and
// 13.5 + 3.25 = 16.75, so moving a box means moving its lamp.
QIcon server(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 4, 16, 6.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(4, 13.5, 16, 6.5), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(7.5, 7.25), 1.2, 1.2);
        p.drawEllipse(QPointF(7.5, 16.75), 1.2, 1.2);
    });
}

// The walls start at y 10, close enough under the sloping roof line (y 9 at x 6) for the strokes
// to touch, and their top is left open because the roof covers it. The doorway is part of the same
// path, which turns up to 14.5 between x 10 and 14.
QIcon home(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath house(QPointF(3, 11.5));
        house.lineTo(QPointF(12, 4));
        house.lineTo(QPointF(21, 11.5));
        p.drawPath(house);
        QPainterPath walls(QPointF(6, 10));
        walls.lineTo(QPointF(6, 20));
        walls.lineTo(QPointF(10, 20));
        walls.lineTo(QPointF(10, 14.5));
        walls.lineTo(QPointF(14, 14.5));
        walls.lineTo(QPointF(14, 20));
        walls.lineTo(QPointF(18, 20));
        walls.lineTo(QPointF(18, 10));
        p.drawPath(walls);
    });
}

// The hook's stroke comes from circled(). It ends at y 14, or 14.9 with its round cap, and the
// dot's top is at 15.8, so the two stay visibly apart.
QIcon helpOutline(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        circled(p, colour);
        QPainterPath hook(QPointF(9.2, 9.6));
        hook.cubicTo(QPointF(9.2, 6.2), QPointF(14.8, 6.2), QPointF(14.8, 9.6));
        hook.cubicTo(QPointF(14.8, 11.6), QPointF(12, 11.8), QPointF(12, 14));
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 17), 1.2, 1.2);
    });
}

// The stem uses the pen left by circled(), so it has to be drawn before the pen is switched off
// for the dot. errorCircle has the reverse layout, with the stem above and the dot below.
QIcon info(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        circled(p, colour);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
    });
}

// drawPolygon joins the last corner back to the first, so three points are enough for the outline.
// The dot is drawn without a pen to keep its radius at 1.1.
QIcon warning(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        const QPointF triangle[] = {QPointF(12, 3.5), QPointF(21.5, 20), QPointF(2.5, 20)};
        p.drawPolygon(triangle, 3);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 17), 1.1, 1.1);
    });
}

QIcon systemUpdate(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2, 2);
        p.drawLine(QPointF(12, 7), QPointF(12, 15));
        p.drawLine(QPointF(9, 12.5), QPointF(12, 15.5));
        p.drawLine(QPointF(15, 12.5), QPointF(12, 15.5));
    });
}

// Relies on the empty brush left by circled() as well as its pen; with a brush set, the open tick
// would be filled.
QIcon checkCircle(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        circled(p, colour);
        QPainterPath tick(QPointF(7.5, 12.5));
        tick.lineTo(QPointF(10.5, 15.5));
        tick.lineTo(QPointF(16.5, 9));
        p.drawPath(tick);
    });
}

QIcon errorCircle(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        circled(p, colour);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 16.5), 1.2, 1.2);
    });
}

QIcon megaphone(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(4, 9), QPointF(9, 9), QPointF(18, 4), QPointF(18, 20), QPointF(9, 15), QPointF(4, 15)}));
        p.drawLine(QPointF(7, 15), QPointF(9, 21));
        p.drawLine(QPointF(21, 10), QPointF(21, 14));
    });
}

// drawChord and drawArc take angles in sixteenths of a degree, hence the factors of 16 here and in
// the other icons with arcs.
QIcon hardHat(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        // The upper half of a circle of radius 7 around (12, 12). The chord's straight side lies
        // on y 12, where the wider brim line is drawn over it.
        p.drawChord(QRectF(5, 5, 14, 14), 0, 180 * 16);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(12, 5), QPointF(12, 9));
        // Runs from 200 to 340 degrees around (12, 15), so only the lower part of that circle
        // shows: a curve from about y 16.7 down to 20.
        p.drawArc(QRectF(7, 10, 10, 10), 200 * 16, 140 * 16);
    });
}

QIcon lightBulb(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        // Starts at -30 degrees, at the lower right, and sweeps 240 counter-clockwise over the top
        // to the lower left. The remaining 120 degrees stay open at the bottom, above the socket
        // lines.
        p.drawArc(QRectF(6, 3, 12, 12), -30 * 16, 240 * 16);
        p.drawLine(QPointF(9, 14), QPointF(9, 17));
        p.drawLine(QPointF(15, 14), QPointF(15, 17));
        p.drawLine(QPointF(9, 17), QPointF(15, 17));
        p.drawLine(QPointF(10, 20.5), QPointF(14, 20.5));
    });
}

// The dot is drawn with the 2-unit pen still on, so its visible radius is 1.2 + 1 = 2.2, larger
// than that of the penless dots in other icons.
QIcon offerTag(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(3, 3), QPointF(11, 3), QPointF(21, 13), QPointF(13, 21), QPointF(3, 11)}));
        p.setBrush(colour);
        p.drawEllipse(QPointF(7.5, 7.5), 1.2, 1.2);
    });
}

// The outline mirrors itself around x 12, so a change on one side needs its counterpart: the x
// values of each pair add up to 24, such as 5 and 19 or 8.5 and 15.5. The clapper is the lower
// half of a circle around (12, 19), just below the rim.
QIcon bellOutline(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(5, 17);
        path.lineTo(6, 15);
        path.lineTo(6, 11);
        path.cubicTo(6, 7, 8.5, 4.5, 12, 4.5);
        path.cubicTo(15.5, 4.5, 18, 7, 18, 11);
        path.lineTo(18, 15);
        path.lineTo(19, 17);
        path.closeSubpath();
        p.drawPath(path);
        p.drawArc(QRectF(10, 17, 4, 4), 180 * 16, 180 * 16);
    });
}

// The hands are white whatever `colour` is, since they must stand out from the filled face.
QIcon clockFilled(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.setPen(pen(Qt::white, 2));
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
    });
}

QIcon sort(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 12), QPointF(15, 12));
        p.drawLine(QPointF(4, 17), QPointF(10, 17));
    });
}

QIcon arrowForward(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(14, 6), QPointF(20, 12));
        p.drawLine(QPointF(14, 18), QPointF(20, 12));
    });
}

// The frame is an open polyline that stops at (11, 4) and (20, 13), which leaves the top right
// corner free for the arrow. drawPolygon would close it across that space.
QIcon openInNew(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(20, 20), QPointF(20, 13)}));
        p.drawLine(QPointF(11, 13), QPointF(20, 4));
        p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
    });
}

// Larger and heavier than chevronRight, at 7 by 14 units with a 2.2 pen against 5.5 by 11 with a 2
// pen, so the two are not a mirrored pair.
QIcon chevronLeft(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2.2));
        p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
    });
}

// The frame is two open halves with gaps at y 13 to 17 on the left and 11 to 15 on the right. The
// jagged line starts and ends in the middle of those gaps, at y 15 and 13, so it reads as the tear
// between them.
QIcon brokenImage(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(4, 4), QPointF(20, 4), QPointF(20, 11)}));
        p.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(20, 20), QPointF(4, 20), QPointF(4, 17)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(9, 11), QPointF(13, 15), QPointF(17, 11), QPointF(20, 13)}));
    });
}

// The arc begins at 60 degrees and sweeps 290, which leaves a 70 degree opening at the right. The
// arrowhead sits at the start of the arc, by the upper end of that opening.
QIcon refresh(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(19, 5.5), QPointF(17.5, 9.5)}));
    });
}

// Only the left and top edges of the rear sheet are drawn. The front sheet has no fill, so a
// complete rear outline would show through it.
QIcon contentCopy(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(8, 7, 11, 14), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(5, 3), QPointF(15, 3)}));
    });
}

// The points run once around the outline, with (3, 10.5), (15, 12) and (3, 13.5) cutting the notch
// into the back edge. Their order matters: rearranged, the edges would cross and the fill would
// change.
QIcon send(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(3, 20), QPointF(21, 12), QPointF(3, 4), QPointF(3, 10.5), QPointF(15, 12),
                                 QPointF(3, 13.5)}));
    });
}

QIcon calculator(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        p.drawRect(QRectF(8, 6, 8, 3.5));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Three by three keys at x 8.5, 12 and 15.5 and y 12.8, 15.6 and 18.4. The last row ends
        // at 19.3, inside the body's lower edge at 21.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawEllipse(QPointF(8.5 + col * 3.5, 12.8 + row * 2.8), 0.9, 0.9);
    });
}

// The two rings start above the frame's top edge at y 5 and end below it, so they cross it. The
// filled square marks a single day.
QIcon calendar(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(7, 12.5, 3.5, 3.5));
    });
}

// Lid and box share the edge at y 8.5, and the lid stands out 1.5 units on each side.
QIcon inventory(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 4, 17, 4.5));
        p.drawRect(QRectF(5, 8.5, 14, 11.5));
        p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
    });
}

QIcon store(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath awning(QPointF(3.5, 9));
        awning.lineTo(QPointF(5, 4));
        awning.lineTo(QPointF(19, 4));
        awning.lineTo(QPointF(20.5, 9));
        awning.closeSubpath();
        p.drawPath(awning);
        p.drawRect(QRectF(5, 9, 14, 11));
        p.drawRect(QRectF(9.5, 13.5, 5, 6.5));
    });
}

QIcon numbers(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.drawLine(QPointF(9.5, 4), QPointF(7.5, 20));
        p.drawLine(QPointF(16.5, 4), QPointF(14.5, 20));
        p.drawLine(QPointF(4.5, 9), QPointF(20, 9));
        p.drawLine(QPointF(4, 15), QPointF(19.5, 15));
    });
}

QIcon money(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        // The yuan sign.
        p.setPen(pen(colour, 1.9));
        p.drawLine(QPointF(6.5, 4), QPointF(12, 11.5));
        p.drawLine(QPointF(17.5, 4), QPointF(12, 11.5));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 20.5));
        p.drawLine(QPointF(7.5, 12.5), QPointF(16.5, 12.5));
        p.drawLine(QPointF(7.5, 16), QPointF(16.5, 16));
    });
}

// The page outline is left open between (13, 4) and (19, 11), and the pen stroke passes through
// that opening instead of crossing a border.
QIcon note(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath page(QPointF(19, 11));
        page.lineTo(QPointF(19, 20));
        page.lineTo(QPointF(5, 20));
        page.lineTo(QPointF(5, 4));
        page.lineTo(QPointF(13, 4));
        p.drawPath(page);
        p.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
        p.drawLine(QPointF(8.5, 16.5), QPointF(13, 16.5));
    });
}

QIcon addCircle(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        circled(p, colour);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
    });
}

QIcon edit(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        const QPointF pencil[] = {QPointF(4, 20), QPointF(4.5, 16), QPointF(15.5, 5), QPointF(19, 8.5),
                                  QPointF(8, 19.5)};
        p.drawPolygon(pencil, 5);
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
    });
}

// The lid line lies on the bin's top edge at y 6.5 and sticks out 2 units on each side.
QIcon deleteOutline(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p.drawLine(QPointF(9.5, 4), QPointF(14.5, 4));
        p.drawRoundedRect(QRectF(6.5, 6.5, 11, 14), 1.5, 1.5);
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
    });
}

QIcon restore(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        // A negative sweep runs clockwise: from 200 degrees at the lower left, over the top and
        // the right side, to the bottom at 270. The arrowhead is at the start, near (4.5, 14.7),
        // so the icon reads as turning backwards. A change of start angle must move the head's tip
        // too.
        p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -290 * 16);
        p.drawLine(QPointF(4.3, 14.7), QPointF(2.2, 11.5));
        p.drawLine(QPointF(4.3, 14.7), QPointF(7.2, 12.6));
        p.drawLine(QPointF(12, 8), QPointF(12, 12.5));
        p.drawLine(QPointF(12, 12.5), QPointF(15, 14.5));
    });
}

// Shares the drawing of restore, so an edit there changes both icons.
QIcon history(const QColor &colour, int size) { return restore(colour, size); }

QIcon chevronRight(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        QPainterPath path(QPointF(9.5, 6.5));
        path.lineTo(QPointF(15, 12));
        path.lineTo(QPointF(9.5, 17.5));
        p.drawPath(path);
    });
}

// Two arcs of 150 degrees, from 30 to 180 and from 210 to 360, with 30 degree gaps. They end at
// (5, 12) and (19, 12), where the arrowheads sit. The second head is the first turned by half a
// circle: each x and y is 24 minus its partner, so (3, 9.5) becomes (21, 14.5).
QIcon sync(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
        p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
        p.drawLine(QPointF(5, 12), QPointF(3, 9.5));
        p.drawLine(QPointF(5, 12), QPointF(7.5, 10));
        p.drawLine(QPointF(19, 12), QPointF(21, 14.5));
        p.drawLine(QPointF(19, 12), QPointF(16.5, 14));
    });
}

QIcon syncDisabled(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        // Reuses the finished sync icon as a bitmap. The target rectangle is in grid units, while
        // the source rectangle counts the pixmap's own pixels: 24 units at draw()'s ratio of 2
        // make 48. If that ratio changes, the 48s here must follow, or the arrows are cropped or
        // misplaced.
        p.drawPixmap(QRectF(0, 0, 24, 24), sync(colour, 24).pixmap(48, 48), QRectF(0, 0, 48, 48));
        p.setPen(pen(colour, 1.8));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
    });
}

// The presence and notification widgets.
namespace {
void personOutline(QPainter &p, const QColor &colour, qreal x) {
    p.setPen(pen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(x, 8), 3.4, 3.4);
    QPainterPath body(QPointF(x - 6.5, 19.5));
    body.cubicTo(QPointF(x - 6.5, 14.5), QPointF(x + 6.5, 14.5), QPointF(x + 6.5, 19.5));
    body.closeSubpath();
    p.drawPath(body);
}
} // namespace

QIcon personAdd(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        personOutline(p, colour, 10);
        p.drawLine(QPointF(19.5, 6), QPointF(19.5, 12));
        p.drawLine(QPointF(16.5, 9), QPointF(22.5, 9));
    });
}

// Matches personAdd without the upright stroke, so the figure and the bar stay in place when one
// icon replaces the other.
QIcon personRemove(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        personOutline(p, colour, 10);
        p.drawLine(QPointF(16.5, 9), QPointF(22.5, 9));
    });
}

// Three cubics run from the lower left around the top to the lower right, and closing the subpath
// draws the flat base along y 19.
QIcon cloudUpload(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath cloud(QPointF(7, 19));
        cloud.cubicTo(QPointF(2, 19), QPointF(2, 12), QPointF(6.5, 11.5));
        cloud.cubicTo(QPointF(7.5, 5), QPointF(16.5, 5), QPointF(17.5, 10.5));
        cloud.cubicTo(QPointF(22.5, 11), QPointF(22.5, 19), QPointF(17, 19));
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(12, 16.5), QPointF(12, 11));
        p.drawLine(QPointF(12, 11), QPointF(9.5, 13.5));
        p.drawLine(QPointF(12, 11), QPointF(14.5, 13.5));
    });
}

// The tray line runs from wall to wall at y 14, with a dip in the middle. The dip's control points
// are at 17, but the curve goes down only to 16.25.
QIcon inbox(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        QPainterPath tray(QPointF(4, 14));
        tray.lineTo(QPointF(8.5, 14));
        tray.cubicTo(QPointF(8.5, 17), QPointF(15.5, 17), QPointF(15.5, 14));
        tray.lineTo(QPointF(20, 14));
        p.drawPath(tray);
    });
}

// The second tick is the first moved 5.5 units to the right, but only the last unit of its short
// leg is drawn. The full leg would start at (7.5, 12.5) and cut across the first tick.
QIcon doneAll(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        QPainterPath first(QPointF(2, 12.5));
        first.lineTo(QPointF(6.5, 17));
        first.lineTo(QPointF(16, 7.5));
        p.drawPath(first);
        QPainterPath second(QPointF(11, 16));
        second.lineTo(QPointF(12, 17));
        second.lineTo(QPointF(21.5, 7.5));
        p.drawPath(second);
    });
}

QIcon phone(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(7, 3, 10, 18), 2, 2);
        p.drawLine(QPointF(11, 18), QPointF(13, 18));
    });
}

QIcon computer(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3.5, 5, 17, 11), 1.5, 1.5);
        p.drawLine(QPointF(2, 19.5), QPointF(22, 19.5));
    });
}

// The laptop's right side is left out and its base stops at x 13, so that no line runs through the
// unfilled handset, which starts at 15.5.
QIcon devices(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 16), QPointF(3, 5), QPointF(17, 5)}));
        p.drawLine(QPointF(2, 19), QPointF(13, 19));
        p.drawRoundedRect(QRectF(15.5, 9, 6, 11), 1.2, 1.2);
    });
}

// The figure behind has an open outline: its body starts at x 16, just past the front figure's
// edge at 15.5, so the two shapes do not overlap.
QIcon people(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(9, 8.5), 3.2, 3.2);
        p.drawEllipse(QPointF(16.5, 9.5), 2.6, 2.6);
        QPainterPath front(QPointF(2.5, 19.5));
        front.cubicTo(QPointF(2.5, 14.5), QPointF(15.5, 14.5), QPointF(15.5, 19.5));
        front.closeSubpath();
        p.drawPath(front);
        QPainterPath back(QPointF(16, 14.8));
        back.cubicTo(QPointF(19.5, 14.8), QPointF(21.5, 16.5), QPointF(21.5, 19.5));
        back.lineTo(QPointF(17.5, 19.5));
        p.drawPath(back);
    });
}

QIcon business(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 4.5, 9, 15));
        p.drawRect(QRectF(12.5, 9.5, 8, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Three rows of two windows for the tall block; the lower block gets a single column of
        // two in the next loop. They are drawn without a pen and so keep their size of 1.6.
        for (const qreal y : {7.5, 11.0, 14.5})
            for (const qreal x : {5.8, 8.8})
                p.drawRect(QRectF(x, y, 1.6, 1.6));
        for (const qreal y : {12.0, 15.5})
            p.drawRect(QRectF(15.8, y, 1.6, 1.6));
    });
}

QIcon deleteSweep(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(2.5, 7.5), QPointF(12.5, 7.5));
        p.drawLine(QPointF(5.5, 5), QPointF(9.5, 5));
        p.drawRoundedRect(QRectF(4, 9, 7, 10.5), 1, 1);
        p.drawLine(QPointF(14.5, 9), QPointF(21.5, 9));
        p.drawLine(QPointF(14.5, 13.5), QPointF(19.5, 13.5));
        p.drawLine(QPointF(14.5, 18), QPointF(17.5, 18));
    });
}


// The dial is the upper half of a circle of radius 9 around (12, 14), closed by the line on y 14.
// The needle starts at that centre and is about 7.1 units long, so it stops short of the rim.
QIcon speed(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3, 5, 18, 18), 0, 180 * 16);
        p.drawLine(QPointF(3, 14), QPointF(21, 14));
        p.drawLine(QPointF(12, 14), QPointF(16.5, 8.5));
    });
}

QIcon gridRounded(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        for (qreal x : {4.0, 13.5})
            for (qreal y : {4.0, 13.5})
                p.drawRoundedRect(QRectF(x, y, 6.5, 6.5), 2, 2);
    });
}

// The page path starts to the right of the cut corner and ends below it, so closing the subpath
// draws the diagonal from (18, 7) to (14, 3).
QIcon findInPage(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath page(QPointF(14, 3));
        page.lineTo(QPointF(6, 3));
        page.lineTo(QPointF(6, 21));
        page.lineTo(QPointF(18, 21));
        page.lineTo(QPointF(18, 7));
        page.closeSubpath();
        p.drawPath(page);
        p.drawEllipse(QPointF(11.5, 12.5), 2.8, 2.8);
        p.drawLine(QPointF(13.6, 14.6), QPointF(16, 17));
    });
}

// The last curve returns to the starting point, which closes the outline without closeSubpath. The
// middle curve makes the notch at the lower right.
QIcon palette(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(12, 3.5));
        path.cubicTo(QPointF(2, 3.5), QPointF(2, 20.5), QPointF(12, 20.5));
        path.cubicTo(QPointF(14, 20.5), QPointF(13, 17), QPointF(15, 16.5));
        path.cubicTo(QPointF(21, 16.5), QPointF(21, 3.5), QPointF(12, 3.5));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(8, 11), 1.3, 1.3);
        p.drawEllipse(QPointF(11, 7.5), 1.3, 1.3);
        p.drawEllipse(QPointF(15.5, 9), 1.3, 1.3);
    });
}

QIcon tune(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        for (qreal y : {6.0, 12.0, 18.0})
            p.drawLine(QPointF(3, y), QPointF(21, y));
        // Set after the rails; the knobs also keep the pen, which brings their visible radius to
        // 1.8 + 0.9 = 2.7.
        p.setBrush(colour);
        p.drawEllipse(QPointF(15, 6), 1.8, 1.8);
        p.drawEllipse(QPointF(8, 12), 1.8, 1.8);
        p.drawEllipse(QPointF(13, 18), 1.8, 1.8);
    });
}

QIcon work(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        p.drawRoundedRect(QRectF(9, 3.5, 6, 3.5), 1, 1);
        p.drawLine(QPointF(3, 12.5), QPointF(21, 12.5));
    });
}

// The path starts at (2.5, 6) and ends at (3.5, 5), so closing it cuts the top left corner at a
// slant.
QIcon folderOutline(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(2.5, 6));
        path.lineTo(QPointF(2.5, 19));
        path.lineTo(QPointF(21.5, 19));
        path.lineTo(QPointF(21.5, 8));
        path.lineTo(QPointF(11.5, 8));
        path.lineTo(QPointF(9.5, 5));
        path.lineTo(QPointF(3.5, 5));
        path.closeSubpath();
        p.drawPath(path);
    });
}

QIcon cloud(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        QPainterPath path;
        // The parts overlap. Under the default odd-even rule, areas covered twice would become
        // holes; the winding rule fills them all. The rectangle fills the space between the
        // circles and shares their lower edge at y 19.
        path.setFillRule(Qt::WindingFill);
        path.addEllipse(QPointF(8, 14.5), 4.5, 4.5);
        path.addEllipse(QPointF(13, 11), 6, 6);
        path.addEllipse(QPointF(17.5, 14.5), 4.5, 4.5);
        path.addRect(QRectF(8, 13, 9.5, 6));
        p.drawPath(path);
    });
}

QIcon settings(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2.6));
        for (int i = 0; i < 8; ++i) {
            // Saving and restoring around each tooth keeps the transforms from adding up. The
            // origin moves to the canvas centre first, so the rotation turns around the middle: i
            // = 2 rotates by 90 degrees and puts the tooth from (18.5, 12) to (21, 12).
            p.save();
            p.translate(12, 12);
            p.rotate(i * 45.0);
            p.drawLine(QPointF(0, -6.5), QPointF(0, -9));
            p.restore();
        }
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        // With its 1.8 pen the ring reaches radius 6.4, and the teeth's round caps start at about
        // 5.2, so the teeth grow out of it without a gap.
        p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
        p.drawEllipse(QPointF(12, 12), 2.2, 2.2);
    });
}

QIcon exitToApp(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath door(QPointF(13, 4));
        door.lineTo(QPointF(4, 4));
        door.lineTo(QPointF(4, 20));
        door.lineTo(QPointF(13, 20));
        p.drawPath(door);
        p.drawLine(QPointF(9, 12), QPointF(20.5, 12));
        p.drawLine(QPointF(16.5, 8), QPointF(20.5, 12));
        p.drawLine(QPointF(16.5, 16), QPointF(20.5, 12));
    });
}

QIcon moreVert(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (const qreal y : {5.5, 12.0, 18.5})
            p.drawEllipse(QPointF(12, y), 2, 2);
    });
}

QIcon arrowDownward(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(6, 14), QPointF(12, 20));
        p.drawLine(QPointF(18, 14), QPointF(12, 20));
    });
}

QIcon arrowUpward(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(6, 10), QPointF(12, 4));
        p.drawLine(QPointF(18, 10), QPointF(12, 4));
    });
}

// The down arrow is the up arrow turned by half a circle around (12, 12), so a change to one needs
// the matching point, 24 minus x and 24 minus y, in the other.
QIcon swapVert(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        p.drawLine(QPointF(8, 4), QPointF(8, 17));
        p.drawLine(QPointF(4, 8), QPointF(8, 4));
        p.drawLine(QPointF(12, 8), QPointF(8, 4));
        p.drawLine(QPointF(16, 7), QPointF(16, 20));
        p.drawLine(QPointF(12, 16), QPointF(16, 20));
        p.drawLine(QPointF(20, 16), QPointF(16, 20));
    });
}

QIcon viewAgenda(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 4, 16, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(4, 13, 16, 7), 1.5, 1.5);
    });
}

QIcon viewStream(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 6, 16, 4.5));
        p.drawRect(QRectF(4, 13.5, 16, 4.5));
    });
}

QIcon viewList(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        for (const qreal y : {7.0, 12.0, 17.0}) {
            // A point has no length; the round cap of the 2-unit pen turns it into a dot 2 units
            // wide.
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(9, y), QPointF(20, y));
        }
    });
}

QIcon calendarViewDay(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 5), QPointF(20, 5));
        p.drawRect(QRectF(4, 9, 16, 6));
        p.drawLine(QPointF(4, 19), QPointF(20, 19));
    });
}

// The disks are drawn after the links and cover their ends, so the links need not stop exactly at
// the disk centres: 6 and 18 against 5.5 and 18.5.
QIcon share(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.drawLine(QPointF(7, 12), QPointF(17, 6));
        p.drawLine(QPointF(7, 12), QPointF(17, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(17, 5.5), 3, 3);
        p.drawEllipse(QPointF(6.5, 12), 3, 3);
        p.drawEllipse(QPointF(17, 18.5), 3, 3);
    });
}

// The bottom edge alternates between y 21 and 19.5 for the torn look, and closing the subpath
// draws the left side.
QIcon receiptLong(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(5, 3));
        path.lineTo(QPointF(19, 3));
        path.lineTo(QPointF(19, 21));
        path.lineTo(QPointF(16.5, 19.5));
        path.lineTo(QPointF(14, 21));
        path.lineTo(QPointF(12, 19.5));
        path.lineTo(QPointF(10, 21));
        path.lineTo(QPointF(7.5, 19.5));
        path.lineTo(QPointF(5, 21));
        path.closeSubpath();
        p.drawPath(path);
        for (const qreal y : {8.0, 11.5, 15.0})
            p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
    });
}

// Handle, post and basket are one stroke. It ends at (6.5, 7.5), close enough to the slanted post,
// which passes x 6.3 at that height, for the strokes to merge and the basket to look closed.
QIcon shoppingCart(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(2.5, 4));
        path.lineTo(QPointF(5.5, 4));
        path.lineTo(QPointF(8, 15));
        path.lineTo(QPointF(18, 15));
        path.lineTo(QPointF(20.5, 7.5));
        path.lineTo(QPointF(6.5, 7.5));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(9, 19), 1.8, 1.8);
        p.drawEllipse(QPointF(17, 19), 1.8, 1.8);
    });
}

// The clasp ends at x 14 + 7 = 21, the right edge of the body, so both share that border.
QIcon wallet(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawLine(QPointF(5, 6), QPointF(16, 3));
        p.drawRoundedRect(QRectF(14, 10.5, 7, 5), 1, 1);
    });
}

QIcon keyboardArrowDown(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        QPainterPath path(QPointF(6.5, 9.5));
        path.lineTo(QPointF(12, 15));
        path.lineTo(QPointF(17.5, 9.5));
        p.drawPath(path);
    });
}

// keyboardArrowDown mirrored around y 12 (9.5 becomes 14.5 and 15 becomes 9), so swapping the two
// flips the arrow without moving it sideways.
QIcon keyboardArrowUp(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2));
        QPainterPath path(QPointF(6.5, 14.5));
        path.lineTo(QPointF(12, 9));
        path.lineTo(QPointF(17.5, 14.5));
        p.drawPath(path);
    });
}

} // namespace PaintedIcons
