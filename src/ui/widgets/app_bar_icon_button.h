#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

// An action of a page's title bar: an auto-raised tool button named `name` whose painted icon
// (`paint`, one of PaintedIcons) takes the title bar's foreground colour and is painted again
// whenever the style changes.
QToolButton *appBarIconButton(const QString &name, QIcon (*paint)(const QColor &, int), QWidget *parent);
