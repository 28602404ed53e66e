#pragma once

#include "models/app_theme.h"

#include <QPalette>
#include <QString>

// Turns a theme into the application's palette and style sheet and applies them to every
// window at once: open windows are restyled in place, nothing is closed or rebuilt.
//
// Widgets that stand for a component without a Qt class of its own opt in through the dynamic
// property "role": "appBar" (a bar widget) with an "appBarTitle" label, "card", "textButton" and
// "outlinedButton" (QPushButton), "divider" (a QFrame line), "listTile" (a QListView whose items
// are list rows), "chip". The application's own components add their roles (ComponentStyles).
namespace AppThemeApplier {

QPalette paletteFor(const AppTheme &theme);
QString styleSheetFor(const AppTheme &theme);
// Applies palette, style sheet and the application font (Noto Sans SC) to the application.
void apply(const AppTheme &theme);
// Applies the current theme of AppStyleService now and again after every style change.
void install();

} // namespace AppThemeApplier
