/*
 * Builds the list item by item in the order received and hands out no partial one: the first item
 * that throws ends the whole read.
 */
#include "notifications/notification_response.h"

using namespace JsonUtils;

NotificationResponse NotificationResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("通知数据不是 JSON 对象");
    NotificationResponse r;
    const Json &items = reqList(json, {"notifications"});
    r.notifications.reserve(qsizetype(items.size()));
    for (const Json &item : items)
        r.notifications.append(NotificationItem::fromJson(item));
    r.total = optInt32(json, {"total"}).value_or(0);
    optInt32(json, {"newCount"}); // only its type matters
    return r;
}
