#pragma once

#include "utils/json_utils.h"

#include <QString>

#include <optional>

// The signed-in user, as "/api/auth/me" gives it.
struct UserInfo {
    qint64 id = 0;
    QString username;
    std::optional<QString> createdAt;
    std::optional<QString> lastLoginAt;

    static UserInfo fromJson(const Json &json);
    Json toJson() const;
};

// The answer of sign-in and registration.
struct LoginResponse {
    UserInfo user;
    QString token;
    qint64 expiresIn = 86400;

    static LoginResponse fromJson(const Json &json);
    Json toJson() const;
};
