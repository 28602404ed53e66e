#pragma once

#include "models/app_theme.h"
#include "styling/material_icon_glyph.h"

#include <QColor>
#include <QIcon>

// `glyph` in the title bar's foreground colour of the current style: every icon of a title bar
// (white on material's green, the primary colour on the light bars), whatever the page.
QIcon appBarIcon(MaterialIcons::Glyph glyph, int size = 22);
// That colour: the bar's foreground, taken darker where it stands out less than 3:1 from the bar.
QColor appBarIconColour();
// The same for a given bar.
QColor appBarIconColour(const AppTheme::AppBar &bar);
