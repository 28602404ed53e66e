#pragma once

#include "utils/json_utils.h"

#include <QString>

#include <optional>

// The signed-in user's settings, kept by the business server: the data assistant's model,
// presence and notification toggles, the invitation switch and a few older fields. Keys are
// snake_case (only the user id is also read as "userId"). The flags are integers, 1 on and
// 0 off; a JSON boolean under an integer key throws JsonTypeError.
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
    qint64 show_online_devices = 1;
    qint64 show_online_users = 1;
    qint64 notify_device_online = 1;
    qint64 notify_device_offline = 1;
    qint64 notify_workspace_updates = 1;
    qint64 allow_workspace_invite = 0;
    qint64 show_reasoning_content = 1;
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
    std::optional<qint64> show_online_devices;
    std::optional<qint64> show_online_users;
    std::optional<qint64> notify_device_online;
    std::optional<qint64> notify_device_offline;
    std::optional<qint64> notify_workspace_updates;
    std::optional<qint64> allow_workspace_invite;
    std::optional<qint64> show_reasoning_content;

    // The set fields in declaration order; {} when none is set.
    Json toJson() const;
};
