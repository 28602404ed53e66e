#pragma once

// The names of a workspace's backup settings, before AutoBackupService::workspaceSettingKey adds
// the workspace: the settings screen writes what the service reads, so both spell them here.

#include <QString>

namespace BackupSettingNames {

inline const QString enabled = QStringLiteral("auto_backup_enabled");
inline const QString onLaunch = QStringLiteral("auto_backup_on_launch");
inline const QString onExit = QStringLiteral("auto_backup_on_exit");
inline const QString interval = QStringLiteral("auto_backup_interval");
inline const QString maxCount = QStringLiteral("auto_backup_max_count");
// The service's alone: when the last backup was taken.
inline const QString lastBackup = QStringLiteral("last_backup_time");

} // namespace BackupSettingNames
