#pragma once

// The open list of a drop-down stays inside the window of its box: Qt places it by the screen,
// so near a dialog's foot it hung below the window over the dialog's buttons. It opens below
// the box where the window has room, else above it, else on the roomier side, shortened to fit.

#include <QRect>

namespace DropDownPlacement {

// Where a list of `list`'s size goes for a box at `box`, inside `window` (all in one coordinate
// system).
QRect placeInside(const QRect &list, const QRect &box, const QRect &window);

// Places every drop-down list of the application as it opens. Idempotent.
void install();

} // namespace DropDownPlacement
