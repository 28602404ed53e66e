#pragma once

#include <QColor>
#include <QIcon>
#include <QPen>

#include <functional>

class QPainter;

// What the painted icons are drawn with, shared by the files that draw them.
namespace PaintedIconCanvas {
// Draws on a 24x24 canvas scaled to `size`, at twice the resolution for sharp edges.
QIcon draw(int size, const std::function<void(QPainter &)> &paint);
QPen pen(const QColor &colour, qreal width);
} // namespace PaintedIconCanvas
