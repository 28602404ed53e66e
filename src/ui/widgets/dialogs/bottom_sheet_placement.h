#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a sheet laid over the bottom of its window sits: as wide as the window, its lower edge
// on the window's lower edge. `window` is the window's area in global coordinates.
inline QPoint bottomSheetTopLeft(const QRect &window, const QSize &sheet) {
    return QPoint(window.left(), window.top() + window.height() - sheet.height());
}

// Lays `sheet` (a top-level popup) across the bottom of `window`: as wide as the window, as
// high as the sheet needs (at most the window's height), its bottom on the window's bottom.
void placeAcrossBottom(QWidget *sheet, QWidget *window);
