/*
 * Shows a capped count as a small red badge that hides itself at zero or below.
 */
#include "widgets/count_badge.h"

CountBadge::CountBadge(int cap, QWidget *parent) : QLabel(parent), _cap(cap) {
    setObjectName(QStringLiteral("countBadge"));
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background-color: #F44336; color: white; font-weight: bold; font-size: 10px;"
                                 " border-radius: 8px; padding: 0px 4px; min-width: 8px; min-height: 16px;"));
    // Clicks pass through to whatever the badge lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

QString CountBadge::badgeText(int count, int cap) {
    if (count <= 0)
        return {};
    // With a cap of 99, 99 shows as "99" and 100 as "99+"; `_count` keeps the real number.
    return count > cap ? QString::number(cap) + QLatin1Char('+') : QString::number(count);
}

void CountBadge::setCount(int count) {
    _count = count;
    setText(badgeText(count, _cap));
    adjustSize();
    setVisible(count > 0);
}
