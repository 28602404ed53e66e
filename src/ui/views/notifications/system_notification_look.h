#pragma once

#include "notifications/system_notification.h"

#include <QIcon>

class QLabel;
class QLayout;
class QWidget;

// The pieces every view of a system notification shares: the category's icon in its colour,
// the coloured chips of category and priority, and the grey tag chips. Texts are plain.
namespace SystemNotificationLook {

QIcon categoryIcon(const NotificationCategory &category, int size);
// A small rounded chip: `text` in `colour` on `background`.
QLabel *chip(const QString &text, const QColor &colour, const QColor &background, int pixelSize, bool medium, QWidget *parent);
// `colour` at `alpha` (0 to 1).
QColor faded(const QColor &colour, double alpha);
// A centred row: the category icon, its chip and, unless normal, the priority chip.
QWidget *categoryRow(const SystemNotification &n, int iconSize, int chipPixelSize, double chipAlpha, bool centred,
                     QWidget *parent);
// Every tag (or the first `limit`) as a grey chip, wrapped and centred when asked.
QWidget *tagChips(const QStringList &tags, int pixelSize, bool centred, QWidget *parent, int limit = -1);
// `colour` with its alpha as a style-sheet colour.
QString rgba(const QColor &colour);

} // namespace SystemNotificationLook
