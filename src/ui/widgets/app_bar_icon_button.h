#pragma once

#include "widgets/material_icon_glyph.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

// An action of a page's title bar: an auto-raised tool button named `name` whose icon (`glyph`)
// takes the title bar's foreground colour and is drawn again whenever the style changes.
QToolButton *appBarIconButton(const QString &name, MaterialIcons::Glyph glyph, QWidget *parent);
