/*
 * Converts the user's settings between JSON and their structs, and builds the body of a partial
 * update. Reading starts from a UserSettings with its declared defaults and overwrites only what
 * the JSON holds, through readInto and readFlag. Writing uses flagValue for the flags, so that
 * they travel as integers, and writeIfSet for fields that may be none. The update sends set fields
 * alone, whereas the full settings write every field that has a plain value.
 */
#include "models/user_settings.h"

using namespace JsonUtils;

namespace {
// None leaves the field as it was, so a missing deepseek_max_tokens keeps the default 4000 rather
// than becoming 0.
template <typename T>
void readInto(T &field, const std::optional<T> &value) {
    if (value)
        field = *value;
}

// A flag travels as the integer 1 or 0; it is on only as 1 (2 or -1 is off, as the server
// and every screen read it).
void readFlag(bool &field, const std::optional<qint64> &value) {
    // A missing flag is not an off flag: without its key show_online_users stays true, while 0 or
    // 2 turns it off.
    if (value)
        field = *value == 1;
}
int flagValue(bool flag) { return flag ? 1 : 0; }

template <typename T>
void writeIfSet(Json &j, const char *key, const std::optional<T> &value) {
    if (!value)
        return;
    // The choice is made at compile time, so each type compiles only its own branch. The bool case
    // must stay ahead of the general one, which would write true or false, and fromJson rejects
    // those under an integer key.
    if constexpr (std::is_same_v<T, QString>)
        j[key] = toStd(*value);
    else if constexpr (std::is_same_v<T, bool>)
        j[key] = flagValue(*value);
    else
        j[key] = *value;
}
} // namespace

UserSettings UserSettings::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("用户设置不是 JSON 对象");
    UserSettings s;
    s.id = reqInt(json, {"id"});
    s.userId = reqInt(json, {"userId", "user_id"});
    // Assigned directly because none is a valid state here; there is no default to protect.
    s.deepseek_api_key = optString(json, {"deepseek_api_key"});
    readInto(s.deepseek_model, optString(json, {"deepseek_model"}));
    readInto(s.deepseek_temperature, optDouble(json, {"deepseek_temperature"}));
    readInto(s.deepseek_max_tokens, optInt(json, {"deepseek_max_tokens"}));
    // This and the backup fields stay plain integers, so a 2 is kept as 2 and written back
    // unchanged, unlike the flags below.
    readInto(s.dark_mode, optInt(json, {"dark_mode"}));
    readInto(s.auto_backup_enabled, optInt(json, {"auto_backup_enabled"}));
    readInto(s.auto_backup_interval, optInt(json, {"auto_backup_interval"}));
    readInto(s.auto_backup_max_count, optInt(json, {"auto_backup_max_count"}));
    s.last_backup_time = optString(json, {"last_backup_time"});
    readFlag(s.show_online_devices, optInt(json, {"show_online_devices"}));
    readFlag(s.show_online_users, optInt(json, {"show_online_users"}));
    readFlag(s.notify_device_online, optInt(json, {"notify_device_online"}));
    readFlag(s.notify_device_offline, optInt(json, {"notify_device_offline"}));
    readFlag(s.notify_workspace_updates, optInt(json, {"notify_workspace_updates"}));
    readFlag(s.allow_workspace_invite, optInt(json, {"allow_workspace_invite"}));
    readFlag(s.show_reasoning_content, optInt(json, {"show_reasoning_content"}));
    s.created_at = optString(json, {"created_at"});
    s.updated_at = optString(json, {"updated_at"});
    return s;
}

Json UserSettings::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    // Left out when none, as are the three times below; reading the result back gives none again.
    writeIfSet(j, "deepseek_api_key", deepseek_api_key);
    j["deepseek_model"] = toStd(deepseek_model);
    j["deepseek_temperature"] = deepseek_temperature;
    j["deepseek_max_tokens"] = deepseek_max_tokens;
    j["dark_mode"] = dark_mode;
    j["auto_backup_enabled"] = auto_backup_enabled;
    j["auto_backup_interval"] = auto_backup_interval;
    j["auto_backup_max_count"] = auto_backup_max_count;
    writeIfSet(j, "last_backup_time", last_backup_time);
    j["show_online_devices"] = flagValue(show_online_devices);
    j["show_online_users"] = flagValue(show_online_users);
    j["notify_device_online"] = flagValue(notify_device_online);
    j["notify_device_offline"] = flagValue(notify_device_offline);
    j["notify_workspace_updates"] = flagValue(notify_workspace_updates);
    j["allow_workspace_invite"] = flagValue(allow_workspace_invite);
    j["show_reasoning_content"] = flagValue(show_reasoning_content);
    writeIfSet(j, "created_at", created_at);
    writeIfSet(j, "updated_at", updated_at);
    return j;
}

// What counts is whether a field is set, not its value: show_online_users set to false sends 0,
// and an empty text that is set is sent as well. An unset field adds no key, so the server keeps
// what it has.
Json UserSettingsUpdate::toJson() const {
    Json j = Json::object();
    writeIfSet(j, "deepseek_api_key", deepseek_api_key);
    writeIfSet(j, "deepseek_model", deepseek_model);
    writeIfSet(j, "deepseek_temperature", deepseek_temperature);
    writeIfSet(j, "deepseek_max_tokens", deepseek_max_tokens);
    writeIfSet(j, "show_online_devices", show_online_devices);
    writeIfSet(j, "show_online_users", show_online_users);
    writeIfSet(j, "notify_device_online", notify_device_online);
    writeIfSet(j, "notify_device_offline", notify_device_offline);
    writeIfSet(j, "notify_workspace_updates", notify_workspace_updates);
    writeIfSet(j, "allow_workspace_invite", allow_workspace_invite);
    writeIfSet(j, "show_reasoning_content", show_reasoning_content);
    return j;
}
