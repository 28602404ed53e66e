#pragma once

#include <QColor>
#include <QIcon>

// Small line icons drawn on the spot, so the widgets need no icon files.
namespace PaintedIcons {

QIcon search(const QColor &colour, int size);
QIcon clear(const QColor &colour, int size);
QIcon check(const QColor &colour, int size);
QIcon arrowDropDown(const QColor &colour, int size);

} // namespace PaintedIcons
