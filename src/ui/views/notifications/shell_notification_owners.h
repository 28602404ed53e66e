#pragma once

#include "notifications/system_notification.h"

#include <QList>

class QWidget;

// Who receives the heartbeat's system-notification count and the pop-ups of newly fetched
// system notifications: the shell screen (home or workspace screen) set up last that is still
// shown. The owners form a stack, so when a shell screen pushed over another one closes, the
// one beneath takes the callbacks back. Lists that arrive while no shell screen is shown are
// kept and shown over the next one set up, never dropped.
namespace ShellNotificationOwners {

// Makes `screen` the owner and connects both callbacks of the services to it; lists kept
// while there was no owner open over it once it is on screen.
void setUp(QWidget *screen);
// Lists that arrived with no shell screen shown, waiting for the next one.
QList<SystemNotification> pending();
// Forgets the owners and the kept lists (tests).
void resetForTests();

} // namespace ShellNotificationOwners
