#pragma once

#include "utils/json_utils.h"

#include <QString>

#include <optional>

// The signed-in user's settings, kept by the business server: the data assistant's model,
// presence and notification toggles, the invitation switch and a few older fields. Keys are
// snake_case (only the user id is also read as "userId"). The flags are `bool` here and
// integers in JSON, 1 on and 0 off (any other integer reads as off); a JSON boolean under an
// integer key throws JsonTypeError.
//
// `deepseek_api_key` is a secret: never print it.
struct UserSettings {
    qint64 id = 0;
    qint64 userId = 0;
    std::optional<QString> deepseek_api_key;
    QString deepseek_model = QStringLiteral("deepseek-chat");
    double deepseek_temperature = 0.4;
    qint64 deepseek_max_tokens = 4000;
    qint64 dark_mode = 0;
    qint64 auto_backup_enabled = 0;
    qint64 auto_backup_interval = 15;
    qint64 auto_backup_max_count = 20;
    std::optional<QString> last_backup_time;
    bool show_online_devices = true;
    bool show_online_users = true;
    bool notify_device_online = true;
    bool notify_device_offline = true;
    bool notify_workspace_updates = true;
    bool allow_workspace_invite = false;
    bool show_reasoning_content = true;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    static UserSettings fromJson(const Json &json);
    Json toJson() const;
};

// A partial update: only the fields that are set are sent, and the server keeps the others.
struct UserSettingsUpdate {
    std::optional<QString> deepseek_api_key;
    std::optional<QString> deepseek_model;
    std::optional<double> deepseek_temperature;
    std::optional<qint64> deepseek_max_tokens;
    std::optional<bool> show_online_devices;
    std::optional<bool> show_online_users;
    std::optional<bool> notify_device_online;
    std::optional<bool> notify_device_offline;
    std::optional<bool> notify_workspace_updates;
    std::optional<bool> allow_workspace_invite;
    std::optional<bool> show_reasoning_content;

    // The set fields in declaration order; {} when none is set.
    Json toJson() const;
};
