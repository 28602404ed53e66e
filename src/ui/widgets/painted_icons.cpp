#include "widgets/painted_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Draws on a 24x24 canvas scaled to `size`, at twice the resolution for sharp edges.
QIcon draw(int size, const std::function<void(QPainter &)> &paint) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    paint(p);
    p.end();
    return QIcon(pixmap);
}

QPen pen(const QColor &colour, qreal width) { return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

} // namespace

namespace PaintedIcons {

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

QIcon check(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(pen(colour, 2.2));
        QPainterPath path(QPointF(5, 12.5));
        path.lineTo(QPointF(9.5, 17));
        path.lineTo(QPointF(19, 7));
        p.drawPath(path);
    });
}

QIcon arrowDropDown(const QColor &colour, int size) {
    return draw(size, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const QPointF triangle[] = {QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)};
        p.drawPolygon(triangle, 3);
    });
}

} // namespace PaintedIcons
