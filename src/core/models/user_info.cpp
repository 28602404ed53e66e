/*
 * Converts the signed-in user and the sign-in answer between JSON and their structs, throwing
 * JsonTypeError when the input is not an object.
 */
#include "models/user_info.h"

using namespace JsonUtils;

UserInfo UserInfo::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("用户数据不是 JSON 对象");
    UserInfo u;
    u.id = reqInt(json, {"id"});
    u.username = reqString(json, {"username"});
    u.createdAt = optString(json, {"created_at"});
    u.lastLoginAt = optString(json, {"last_login_at"});
    return u;
}

Json UserInfo::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["username"] = toStd(username);
    // An unknown time leaves its key out instead of writing null.
    if (createdAt)
        j["created_at"] = toStd(*createdAt);
    if (lastLoginAt)
        j["last_login_at"] = toStd(*lastLoginAt);
    return j;
}

LoginResponse LoginResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("登录数据不是 JSON 对象");
    // `user` points into `json`, so it is used only while that is alive. UserInfo::fromJson then
    // checks that it is an object.
    const Json *user = find(json, {"user"});
    if (!user)
        throw JsonTypeError("缺少字段 user");
    LoginResponse r;
    r.user = UserInfo::fromJson(*user);
    r.token = reqString(json, {"token"});
    // Without a lifetime in the answer, 86400 is used, the same as the field's default.
    r.expiresIn = optInt(json, {"expires_in"}).value_or(86400);
    return r;
}

Json LoginResponse::toJson() const {
    Json j = Json::object();
    j["user"] = user.toJson();
    j["token"] = toStd(token);
    j["expires_in"] = expiresIn;
    return j;
}
