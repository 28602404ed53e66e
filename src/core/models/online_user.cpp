/*
 * Reads the list of online devices and its entries from JSON, and writes a single entry back. The
 * list reader passes each element to OnlineUser::fromJson, so one bad element fails the whole
 * answer.
 */
#include "models/online_user.h"

using namespace JsonUtils;

OnlineUser OnlineUser::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("在线用户不是 JSON 对象");
    OnlineUser u;
    u.userId = reqInt(json, {"userId", "user_id"});
    // An entry without a device id is still accepted; the user id, name and heartbeat are required
    // and throw when missing.
    u.deviceId = optString(json, {"deviceId", "device_id"}).value_or(QStringLiteral("unknown"));
    u.username = reqString(json, {"username"});
    u.lastHeartbeat = reqString(json, {"last_heartbeat", "lastHeartbeat"});
    u.currentAction = optString(json, {"current_action", "currentAction"});
    u.platform = optString(json, {"platform"});
    u.deviceName = optString(json, {"device_name"});
    return u;
}

Json OnlineUser::toJson() const {
    Json j = Json::object();
    j["userId"] = userId;
    j["username"] = toStd(username);
    j["last_heartbeat"] = toStd(lastHeartbeat);
    if (currentAction)
        j["current_action"] = toStd(*currentAction);
    return j;
}

OnlineUsersResponse OnlineUsersResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("在线用户列表不是 JSON 对象");
    OnlineUsersResponse r;
    for (const Json &item : reqList(json, {"online_users"}))
        r.onlineUsers.append(OnlineUser::fromJson(item));
    // The count is the one the answer states, not the length of the list read above, so the two
    // can differ.
    r.count = optInt32(json, {"count"}).value_or(0);
    return r;
}
