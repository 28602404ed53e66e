/*
 * Reads the members of a shared workspace and their presence from JSON, and writes members and the
 * bodies that invite or change them. Each reader first insists on an object, then takes its
 * required keys and fills the rest from defaults. The detail reader passes every entry of
 * "devices" to the device reader, so one malformed device fails the whole detail.
 */
#include "models/workspace_member.h"

using namespace JsonUtils;

namespace {
// Checked before any key is looked up, so that the error names the kind of data, given in `what`,
// rather than a missing key.
void requireObject(const Json &json, const char *what) {
    if (!json.is_object())
        throw JsonTypeError(std::string(what) + " 不是 JSON 对象");
}
} // namespace

WorkspaceMember WorkspaceMember::fromJson(const Json &json) {
    requireObject(json, "成员数据");
    WorkspaceMember m;
    m.id = reqInt(json, {"id"});
    // Both spellings are accepted; `toJson` writes the one listed first here, so a written member
    // can be read back.
    m.workspaceId = reqInt(json, {"workspaceId", "workspace_id"});
    m.userId = reqInt(json, {"userId", "user_id"});
    m.username = reqString(json, {"username"});
    m.role = reqString(json, {"role"});
    m.permissions = optString(json, {"permissions"});
    m.invited_by = optInt(json, {"invited_by", "invitedBy"});
    m.invited_by_username = optString(json, {"invited_by_username", "invitedByUsername"});
    m.joined_at = optString(json, {"joined_at", "joinedAt"});
    return m;
}

Json WorkspaceMember::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["workspaceId"] = workspaceId;
    j["userId"] = userId;
    j["username"] = toStd(username);
    j["role"] = toStd(role);
    // Unset optionals are left out, not written as null, and so read back as unset.
    if (permissions)
        j["permissions"] = toStd(*permissions);
    if (invited_by)
        j["invited_by"] = *invited_by;
    if (invited_by_username)
        j["invited_by_username"] = toStd(*invited_by_username);
    if (joined_at)
        j["joined_at"] = toStd(*joined_at);
    return j;
}

WorkspaceMemberOnlineStatus WorkspaceMemberOnlineStatus::fromJson(const Json &json) {
    requireObject(json, "在线状态数据");
    WorkspaceMemberOnlineStatus s;
    s.userId = reqInt(json, {"userId", "user_id"});
    s.online = optBool(json, {"online"}).value_or(false);
    // These four results are dropped; the calls matter for their exception. Without them an answer
    // with a number under "username" would be accepted.
    optString(json, {"username"});
    optString(json, {"role"});
    optInt(json, {"device_count"});
    optString(json, {"last_heartbeat"});
    return s;
}

WorkspaceMemberOnlineDevice WorkspaceMemberOnlineDevice::fromJson(const Json &json) {
    requireObject(json, "设备数据");
    WorkspaceMemberOnlineDevice d;
    // Assigned only when a value came, so the struct's placeholder text survives an absent name.
    // An empty text that was sent does replace it.
    if (auto name = optString(json, {"device_name", "deviceName"}))
        d.device_name = *name;
    if (auto platform = optString(json, {"platform"}))
        d.platform = *platform;
    d.current_action = optString(json, {"current_action", "currentAction"});
    optString(json, {"deviceId", "device_id"});
    optString(json, {"last_heartbeat", "lastHeartbeat"});
    return d;
}

WorkspaceMemberOnlineDetail WorkspaceMemberOnlineDetail::fromJson(const Json &json) {
    requireObject(json, "在线详情数据");
    WorkspaceMemberOnlineDetail detail;
    detail.userId = reqInt(json, {"userId", "user_id"});
    if (auto name = optString(json, {"username"}))
        detail.username = *name;
    if (auto role = optString(json, {"role"}))
        detail.role = *role;
    detail.is_online = optBool(json, {"is_online", "online"}).value_or(false);
    // The server's own figure, not derived from the list below: with "device_count" absent and two
    // devices listed, this is 0 while `devices` holds two.
    detail.device_count = optInt(json, {"device_count", "deviceCount"}).value_or(0);
    // Without the key the list stays empty; a value of another type is an error rather than an
    // empty list.
    if (const Json *devices = find(json, {"devices"})) {
        if (!devices->is_array())
            throw JsonTypeError("字段 devices 的类型不是 list");
        for (const Json &device : *devices)
            detail.devices.append(WorkspaceMemberOnlineDevice::fromJson(device));
    }
    return detail;
}

Json WorkspaceInviteRequest::toJson() const {
    Json j = Json::object();
    j["username"] = toStd(username);
    j["role"] = toStd(role);
    return j;
}

Json WorkspaceMemberUpdate::toJson() const {
    Json j = Json::object();
    // The role is the whole body: it does not say which member is meant, so the caller has to.
    j["role"] = toStd(role);
    return j;
}
