/*
 * Sizes and places a sheet along the bottom edge of a window, in global coordinates.
 */
#include "widgets/dialogs/bottom_sheet_placement.h"

#include <QLayout>
#include <QWidget>

void placeAcrossBottom(QWidget *sheet, QWidget *window) {
    if (!sheet || !window)
        return;
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QLayout *layout = sheet->layout();
    // With wrapping content the height depends on the width, so it is asked for at the window's
    // width.
    const int wanted = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(frame.width())
                                                            : sheet->sizeHint().height();
    sheet->resize(frame.width(), qMin(wanted, frame.height()));
    sheet->move(bottomSheetTopLeft(frame, sheet->size()));
}
