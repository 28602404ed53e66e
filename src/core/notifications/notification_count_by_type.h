#pragma once

#include "utils/json_utils.h"

#include <QMap>
#include <QString>

// The unread notifications of one workspace, in all and per entity type as the server groups
// them.
struct NotificationCountByType {
    int total = 0;
    QMap<QString, int> byType;

    // Every "byType" value must be an integer; a null one is a mismatch (JsonTypeError).
    static NotificationCountByType fromJson(const Json &json);
};
