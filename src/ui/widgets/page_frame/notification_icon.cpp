/*
 * Overlays a small count label on a bell button and forwards clicks to a callback. `setCount`
 * turns the number into text, hides the badge when there is none, and otherwise sizes and places
 * it; a resize places it again.
 */
#include "widgets/page_frame/notification_icon.h"

#include "styling/material_colors.h"
#include "styling/material_icons.h"

#include <QLabel>

namespace {
// The badge's height and least width; the 9px corner radius in its stylesheet is half of this, so
// the two change together.
constexpr int badgeMinimum = 18;
} // namespace

NotificationIcon::NotificationIcon(int count, std::function<void()> onTap, QWidget *parent)
    : QToolButton(parent), _onTap(std::move(onTap)), _badge(new QLabel(this)) {
    setObjectName(QStringLiteral("notificationIcon"));
    setToolTip(QStringLiteral("通知"));
    setIcon(MaterialIcons::icon("notifications_none", QColor(0x42, 0x42, 0x42), 24));
    setIconSize(QSize(24, 24));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(48, 48);
    connect(this, &QToolButton::clicked, this, [this] {
        if (_onTap)
            _onTap();
    });

    _badge->setObjectName(QStringLiteral("notificationBadge"));
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setTextFormat(Qt::PlainText);
    _badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-size: 10px; font-weight: bold;"
                                         " border-radius: 9px; }")
                              .arg(MaterialColors::red.primary().name()));
    // Comes after the stylesheet, whose font decides the size hint used to place the badge.
    setCount(count);
}

std::optional<QString> NotificationIcon::badgeText(int count) {
    if (count <= 0)
        return std::nullopt;
    return count < 1000 ? QString::number(count) : QStringLiteral("999+");
}

void NotificationIcon::setCount(int count) {
    _count = count;
    const std::optional<QString> text = badgeText(count);
    _badge->setVisible(bool(text));
    if (!text)
        return;
    _badge->setText(*text);
    // A single digit gets more room at its sides, so the badge stays round.
    const int side = text->size() == 1 ? 6 : 4;
    // Text and margins are both part of the size hint, so they are set before the badge is placed.
    _badge->setContentsMargins(side, 0, side, 0);
    _placeBadge();
}

void NotificationIcon::resizeEvent(QResizeEvent *event) {
    QToolButton::resizeEvent(event);
    _placeBadge();
}

void NotificationIcon::_placeBadge() {
    const QSize hint = _badge->sizeHint();
    const QSize size(qMax(badgeMinimum, hint.width()), badgeMinimum);
    // Anchored 2 from the right edge: on the 48-wide button an 18-wide badge starts at 28, a
    // 30-wide one at 16.
    _badge->setGeometry(width() - size.width() - 2, 2, size.width(), size.height());
    _badge->raise();
}
