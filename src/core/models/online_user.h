/*
 * Holds who is online, one entry per device, together with the count the server gave.
 */
#pragma once

#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

// One online device of a user.
struct OnlineUser {
    qint64 userId = 0;
    QString deviceId;
    QString username;
    // Kept as the text received; reading does not check that it is a valid time.
    QString lastHeartbeat;
    std::optional<QString> currentAction;
    std::optional<QString> platform;
    std::optional<QString> deviceName;

    static OnlineUser fromJson(const Json &json);
    Json toJson() const;
};

struct OnlineUsersResponse {
    QList<OnlineUser> onlineUsers;
    int count = 0;

    static OnlineUsersResponse fromJson(const Json &json);
};
