/*
 * Paints small icons with QPainter into a transparent pixmap of 48 by 48 pixels. Each public
 * function hands a drawing lambda to one shared helper, which owns the pixmap and the painter, so
 * the lambdas only set pens, brushes and shapes in coordinates from 0 to 48. Nothing is cached: a
 * call paints its icon anew, and needs a running QGuiApplication because QPixmap does.
 */
#include "export/export_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

constexpr int iconSize = 48; // drawn large, scaled down by the buttons
const QColor blue(0x21, 0x96, 0xF3);
const QColor red(0xF4, 0x43, 0x36);
const QColor grey(0x61, 0x61, 0x61);

QIcon painted(const std::function<void(QPainter &)> &draw) {
    QPixmap pixmap(iconSize, iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter must let go of the pixmap before the icon is made from it; its destructor would
    // run only after the return value is built.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

namespace ExportIcons {

QIcon table() {
    return painted([](QPainter &p) {
        p.setPen(QPen(blue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6, 8, 36, 32), 3, 3);
        // The lines at y 18 and 29 cut the frame into rows 10, 11 and 11 high, those at x 18 and
        // 30 into three columns of 12.
        p.drawLine(QPointF(6, 18), QPointF(42, 18));
        p.drawLine(QPointF(6, 29), QPointF(42, 29));
        p.drawLine(QPointF(18, 8), QPointF(18, 40));
        p.drawLine(QPointF(30, 8), QPointF(30, 40));
    });
}

QIcon pdf() {
    return painted([](QPainter &p) {
        QPainterPath page;
        page.moveTo(10, 4);
        page.lineTo(30, 4);
        page.lineTo(40, 14);
        page.lineTo(40, 44);
        page.lineTo(10, 44);
        page.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawPath(page);
        QFont font;
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        // The box spans x 10 to 40 like the page, so the centred word sits in the page's middle.
        p.drawText(QRectF(10, 20, 30, 16), Qt::AlignCenter, QStringLiteral("PDF"));
    });
}

QIcon folder() {
    return painted([](QPainter &p) {
        QPainterPath shape;
        shape.moveTo(4, 12);
        shape.lineTo(18, 12);
        shape.lineTo(22, 16);
        shape.lineTo(44, 16);
        shape.lineTo(44, 40);
        shape.lineTo(4, 40);
        shape.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.drawPath(shape);
    });
}

QIcon share() {
    return painted([](QPainter &p) {
        const QPointF a(36, 10), b(12, 24), c(36, 38);
        p.setPen(QPen(grey, 3));
        p.drawLine(a, b);
        p.drawLine(b, c);
        // With the 3 wide pen still set, each disc would grow by 1.5 beyond its radius of 6.
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        for (const QPointF &point : {a, b, c})
            p.drawEllipse(point, 6, 6);
    });
}

} // namespace ExportIcons
