#pragma once

#include "styling/app_bar_colours.h"
#include "styling/material_icon_glyph.h"

#include <QString>

class QToolButton;
class QWidget;

// An action of a page's title bar: an auto-raised tool button named `name` whose icon (`glyph`)
// takes the title bar's foreground colour and is drawn again whenever the style changes.
QToolButton *appBarIconButton(const QString &name, MaterialIcons::Glyph glyph, QWidget *parent);
