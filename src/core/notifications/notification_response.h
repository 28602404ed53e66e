#pragma once

#include "notifications/notification_item.h"

#include <QList>

// One list of workspace-activity notifications, in the server's order.
struct NotificationResponse {
    QList<NotificationItem> notifications;
    int total = 0;

    // Reads the data object: "notifications" (absent or null: none), "total" (absent: 0) and
    // "newCount" (an integer or null; read for its type, not kept). Any type mismatch, in an
    // item too, throws JsonTypeError.
    static NotificationResponse fromJson(const Json &json);
};
