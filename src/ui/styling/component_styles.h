#pragma once

#include "models/app_theme.h"

#include <QPointF>
#include <QString>
#include <QVariant>

class QWidget;

// The style sheets of the application's own components (the sign-in card, the server-address
// forms, their dialogs and buttons, status lines, footers), built from a theme in one place.
// They are part of the application style sheet (AppThemeApplier), so a theme change restyles
// them in every open window like the toolkit's own widgets.
//
// A widget takes a component's look through the dynamic property "role" (`setRole`); a
// component that changes with its state reads a second property (`setState`): "current" of a
// mode tab, "filled" of the sign-in action, "selected" of a quick-address button, "status" of
// the reachability line, "success" of a test result, "invalid" of an outlined field.
namespace ComponentStyles {

QString styleSheetFor(const AppTheme &theme);

void setRole(QWidget *widget, const char *role);
// Sets the state property and restyles the widget at once (a style sheet reads properties
// only when a widget is polished).
void setState(QWidget *widget, const char *name, const QVariant &value);

// The style sheet of one filled button of its own colour (white text on `fill`) with the rest
// of its look in `declarations` (radius, padding, font). Its border, in the fill's colour, turns
// dark while the button has the keyboard's focus: a visible focus mark, the size unchanged.
QString filledButtonSheet(const QColor &fill, const QString &declarations);

// Gives `widget` a black drop shadow of `blur` radius, `offset` and `alpha` (0-255) opacity.
void setShadow(QWidget *widget, qreal blur, QPointF offset, int alpha);

// The colours of the current style, for what is painted rather than styled (icons, spinners).
AppTheme::Brand brand();

} // namespace ComponentStyles
