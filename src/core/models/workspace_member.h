#pragma once

#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

// The members of a shared workspace and their presence, as the business server keeps them.
// Roles are the texts "owner", "admin", "editor" and "viewer"; the server decides what each
// may do. Every reader throws JsonTypeError for a missing required key or a value of another
// JSON type; defaults apply only to absent or null values.

struct WorkspaceMember {
    qint64 id = 0;
    qint64 workspaceId = 0;
    qint64 userId = 0;
    QString username;
    QString role;
    std::optional<QString> permissions;
    std::optional<qint64> invited_by;
    std::optional<QString> invited_by_username;
    std::optional<QString> joined_at;

    static WorkspaceMember fromJson(const Json &json);
    Json toJson() const;
};

// Whether one member is online. "username", "role", "device_count" and "last_heartbeat" are
// type-checked when present but not kept.
struct WorkspaceMemberOnlineStatus {
    qint64 userId = 0;
    bool online = false;

    static WorkspaceMemberOnlineStatus fromJson(const Json &json);
};

// One signed-in device of a member. "deviceId"/"device_id" and "last_heartbeat"/
// "lastHeartbeat" are type-checked when present but not kept.
struct WorkspaceMemberOnlineDevice {
    QString device_name = QStringLiteral("未知设备");
    QString platform = QStringLiteral("未知平台");
    std::optional<QString> current_action;

    static WorkspaceMemberOnlineDevice fromJson(const Json &json);
};

// One member's presence with the devices signed in.
struct WorkspaceMemberOnlineDetail {
    qint64 userId = 0;
    QString username = QStringLiteral("未知用户");
    QString role = QStringLiteral("viewer");
    bool is_online = false;
    qint64 device_count = 0;
    QList<WorkspaceMemberOnlineDevice> devices;

    static WorkspaceMemberOnlineDetail fromJson(const Json &json);
};

// The body that invites a user by name.
struct WorkspaceInviteRequest {
    QString username;
    QString role;

    Json toJson() const;
};

// The body that gives a member another role.
struct WorkspaceMemberUpdate {
    QString role;

    Json toJson() const;
};
