/*
 * Turns the server's unread-count object into a total and a map per entity type, throwing on a
 * wrong shape instead of returning a partly filled result.
 */
#include "notifications/notification_count_by_type.h"

using namespace JsonUtils;

NotificationCountByType NotificationCountByType::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("未读数量数据不是 JSON 对象");
    NotificationCountByType c;
    // Taken as sent, not checked against the sum of `byType`.
    c.total = optInt32(json, {"total"}).value_or(0);
    if (const Json *byType = find(json, {"byType"})) {
        if (!byType->is_object())
            throw JsonTypeError("字段 byType 的类型不是 object");
        for (const auto &[key, value] : byType->items()) {
            const auto n = integerValue<int>(value);
            if (!n)
                throw JsonTypeError("byType 的数量不是 int");
            c.byType.insert(toQString(key), *n);
        }
    }
    return c;
}
