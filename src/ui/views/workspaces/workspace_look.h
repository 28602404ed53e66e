#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

// How a workspace role is shown: the Chinese name ("owner" 拥有者 ...) or the text itself, and
// the role colour (purple, red, blue, teal, else grey).
namespace WorkspaceRoleLook {
QString displayName(const QString &role);
QColor colour(const QString &role);
} // namespace WorkspaceRoleLook

// How a workspace is shown wherever it appears (dashboard cards, list cards, detail header).
namespace WorkspaceLook {

// The icon colour: blue, green, orange, purple, red, teal, indigo, pink at id mod 8.
QColor iconColour(qint64 id);
// The 48 x 48 tile: the briefcase in the icon colour on that colour at 20 %.
QPixmap iconTile(qint64 id, int size = 48);
// "云端" on gold for "server", "本地" on blue for anything else.
QString storageText(const QString &storageType);
QColor storageColour(const QString &storageType);
// The grey of the "共享" pill and of the member badge.
QColor sharedPillColour();

// A pill label: `text` as plain text in white bold (or `textColour`) on `background`.
QLabel *pill(QWidget *parent, const QString &text, const QColor &background, int pixelSize = 12,
             const QColor &textColour = Qt::white);

// The style sheet of such a pill.
QString pillStyle(const QColor &background, int pixelSize = 12, const QColor &textColour = Qt::white);

// Paints a pill with its left edge at `x`, centred on `centreY`; gives its right edge.
int paintPill(QPainter *p, int x, int centreY, const QFont &font, const QString &text, const QColor &background,
              const QColor &textColour = Qt::white);
int pillWidth(const QFont &font, const QString &text);

} // namespace WorkspaceLook
