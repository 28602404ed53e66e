#pragma once

// The open list of a drop-down stays inside the window of its box: Qt places it by the screen,
// so near a dialog's foot it hung below the window over the dialog's buttons. It opens below
// the box where there is room, else above it, else on the roomier side, shortened to fit (it
// scrolls). Room below ends at the dialog's row of answers ("保存", "取消"), which stays in sight;
// room above ends at the field's caption, so no row of the list sits where it reads as the
// field's label, and at the dialog's title. A list opens for a field in sight: a box scrolled out
// of its form (reached by the keyboard) is scrolled in, with its caption, first.

#include <QRect>

class QComboBox;
class QWidget;

// The property (true) that marks a dialog's row of answers: a drop-down list of the dialog opens
// where it leaves the row in sight.
inline constexpr char kDialogActionsProperty[] = "dialogActions";

namespace DropDownPlacement {

// Where a list of `list`'s size goes for a box at `box`, inside `window`, clear of the box's
// caption `label` (above the box), of the dialog's `actions` (below it) and of its `title` (above
// it); an empty `label`, `actions` or `title` is not there. All in one coordinate system.
QRect placeInside(const QRect &list, const QRect &box, const QRect &window, const QRect &label = {},
                  const QRect &actions = {}, const QRect &title = {});

// What an open list of `box` keeps clear of, in global coordinates: the caption just above the
// box and the row of answers of its window below it (empty rectangles where there are none).
QRect captionOf(const QComboBox *box);
QRect actionsBelow(const QComboBox *box);
// The title of the box's dialog or sheet above the box, in global coordinates (empty where none).
QRect titleAbove(const QComboBox *box);

// The property (int) that an open list carries: the most height its place left it, which it
// fills before it scrolls.
inline constexpr char kRoomProperty[] = "dropDownRoom";

// Places every drop-down list of the application as it opens, and keeps every menu inside the
// window of its control. Idempotent.
void install();

} // namespace DropDownPlacement
