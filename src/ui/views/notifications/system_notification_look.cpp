/*
 * Builds the small widgets that show a notification's category, priority and tags. `categoryRow`
 * and `tagChips` compose their rows from `chip`, which turns colours into a style sheet through
 * `rgba`, while `faded` derives a pale background from a chip's own colour. Nothing here keeps
 * state: each call makes new widgets, owned by the parent passed in.
 */
#include "views/notifications/system_notification_look.h"

#include "styling/material_icons.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>

namespace SystemNotificationLook {

QString rgba(const QColor &colour) {
    // Alpha is written as a whole number from 0 to 255, not as a fraction: the tag background at
    // 0.12 comes out at about 30.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

QColor faded(const QColor &colour, double alpha) {
    QColor c = colour;
    c.setAlphaF(float(alpha));
    return c;
}

QIcon categoryIcon(const NotificationCategory &category, int size) {
    const QColor c = category.colour();
    switch (category.value) {
    case NotificationCategory::update: return MaterialIcons::icon("system_update", c, size);
    case NotificationCategory::maintenance: return MaterialIcons::icon("engineering", c, size);
    case NotificationCategory::tip: return MaterialIcons::icon("lightbulb", c, size);
    case NotificationCategory::promotion: return MaterialIcons::icon("local_offer", c, size);
    // Leaves the switch for the return below, which also serves a value that matches no case, so
    // there is always an icon.
    case NotificationCategory::announcement: break;
    }
    return MaterialIcons::icon("campaign", c, size);
}

QLabel *chip(const QString &text, const QColor &colour, const QColor &background, int pixelSize, bool medium, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // `name()` gives #rrggbb without alpha, so the text is always opaque; only the background goes
    // through `rgba` and keeps its transparency. The first `arg` fills %1 and %2 in one pass.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 6px; font-size: %3px; %4 }")
                             .arg(colour.name(), rgba(background))
                             .arg(pixelSize)
                             .arg(medium ? QStringLiteral("font-weight: 500;") : QString()));
    return label;
}

QWidget *categoryRow(const SystemNotification &n, int iconSize, int chipPixelSize, double chipAlpha, bool centred, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Balances the stretch at the end of the row, which is always added: both together centre the
    // chips, the last one alone packs them to the left.
    if (centred)
        layout->addStretch();
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("categoryIcon"));
    icon->setPixmap(categoryIcon(n.category, iconSize).pixmap(iconSize, iconSize));
    layout->addWidget(icon);
    QLabel *category = chip(n.category.label(), n.category.colour(), faded(n.category.colour(), chipAlpha), chipPixelSize, true, row);
    category->setObjectName(QStringLiteral("categoryChip"));
    layout->addWidget(category);
    // A priority without a chip colour gets no chip at all, so the row then holds just the icon
    // and the category.
    if (const auto colour = n.priority.chipColour()) {
        QLabel *priority = chip(n.priority.label(), *colour, faded(*colour, chipAlpha), chipPixelSize, true, row);
        priority->setObjectName(QStringLiteral("priorityChip"));
        layout->addWidget(priority);
    }
    layout->addStretch();
    return row;
}

QWidget *tagChips(const QStringList &tags, int pixelSize, bool centred, QWidget *parent, int limit) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("tagChips"));
    auto *flow = new FlowLayout(6, 4, centred, box);
    // A negative limit means every tag and 0 means none. With five tags, a limit of 3 shows three
    // and a limit of 8 shows five.
    const qsizetype n = limit < 0 ? tags.size() : qMin<qsizetype>(limit, tags.size());
    for (qsizetype i = 0; i < n; ++i) {
        QLabel *tag = chip(tags[i], QColor(0x61, 0x61, 0x61), faded(QColor(0x9E, 0x9E, 0x9E), 0.12), pixelSize, false, box);
        tag->setObjectName(QStringLiteral("tagChip"));
        flow->addWidget(tag);
    }
    return box;
}

} // namespace SystemNotificationLook
