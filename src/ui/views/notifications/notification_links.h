#pragma once

#include <QString>

// Opens the link of a system notification (in its text, or its action) with the system's
// browser or mail program. Whoever publishes the notification writes the address, so only
// http, https and mailto addresses are handed on; any other is refused and printed.
namespace NotificationLinks {

// Whether `target` may be opened: an http, https or mailto address.
bool isAllowed(const QString &target);
// Opens `target` when allowed; an empty target does nothing. True when it was handed on (the
// outcome of opening is not looked at).
bool open(const QString &target);

} // namespace NotificationLinks
