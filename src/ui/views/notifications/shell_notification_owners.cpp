/*
 * Connects the services' count and new-notification callbacks to whichever shell screen is on top,
 * and holds lists while there is none. Two process-wide lists carry the state: the stack of owners
 * and the kept notifications. A fetched list goes through `deliver`, which asks `currentOwner` for
 * a screen and either hands the list to the pop-up queue or keeps it.
 */
#include "views/notifications/shell_notification_owners.h"

#include "app/page_guard.h"
#include "notifications/system_notification_service.h"
#include "services/user_status_service.h"
#include "views/notifications/system_notification_popup.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &owners() {
    static QList<QPointer<QWidget>> list;
    return list;
}

QList<SystemNotification> &kept() {
    static QList<SystemNotification> list;
    return list;
}

// The top owner still shown; closed and deleted ones are dropped from the stack.
QWidget *currentOwner() {
    auto &list = owners();
    // The stack is pruned only here, from the top: a closed screen lower down stays in the list
    // until those above it have gone.
    while (!list.isEmpty() && !PageGuard(list.last().data()))
        list.removeLast();
    return list.isEmpty() ? nullptr : list.last().data();
}

void deliver(const QList<SystemNotification> &notifications) {
    if (QWidget *owner = currentOwner())
        SystemNotificationPopup::showNotificationQueue(owner, notifications);
    else
        kept() += notifications;
}

} // namespace

namespace ShellNotificationOwners {

void setUp(QWidget *screen) {
    // Removed before it is appended, so a screen set up again moves to the top instead of
    // appearing twice: with A, B on the stack, setting up A gives B, A.
    owners().removeAll(screen);
    owners().append(screen);
    UserStatusService::instance().onSystemNotificationCount = [](int count) {
        SystemNotificationService::instance().onHeartbeatNotificationCount(count);
    };
    SystemNotificationService::instance().onNewNotifications = &deliver;
    if (kept().isEmpty())
        return;
    // The screen is still being built: the kept lists open over it once it is shown.
    QTimer::singleShot(0, screen, [] {
        // Emptied before delivery, because `deliver` may put the lists back if the screen has
        // closed meanwhile. Should two screens be set up in one turn, the second timer finds
        // nothing left. If `screen` is destroyed first, the timer never fires and the lists stay
        // kept.
        const QList<SystemNotification> waiting = std::exchange(kept(), {});
        if (!waiting.isEmpty())
            deliver(waiting);
    });
}

QList<SystemNotification> pending() { return kept(); }

void resetForTests() {
    owners().clear();
    kept().clear();
}

} // namespace ShellNotificationOwners
