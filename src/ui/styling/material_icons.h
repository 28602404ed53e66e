#pragma once

#include "styling/material_icon_glyph.h"

#include <QColor>
#include <QIcon>
#include <QString>

// The one way the widgets get an icon: a glyph of the Material Icons font, which the application
// carries in its resources, e.g. `MaterialIcons::icon("inbox", colour, 24)`.
namespace MaterialIcons {

// `glyph` in `colour`, filling a square of `size` units. It is drawn from the font afresh at the
// device pixel ratio of each pixmap asked of it, so it stays sharp on any screen; the disabled
// look is the style's, as for any other icon. No glyph gives an empty icon.
QIcon icon(Glyph glyph, const QColor &colour, int size);
// The arrow of a list's order button: down while the newest (or largest) comes first.
QIcon sortOrderIcon(bool descending, const QColor &colour, int size);

// The family of the icon font, loaded from the resources on first use; empty when it cannot be
// loaded.
QString fontFamily();

} // namespace MaterialIcons
