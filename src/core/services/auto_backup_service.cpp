/*
 * Appends one text entry to `_calls` for each operation asked of the service. A `QCoro::Task`
 * starts running when it is called and nothing here suspends, so the entry is present as soon as
 * the call returns, even before the task is awaited.
 */
#include "services/auto_backup_service.h"

#include "services/preferences.h"

std::unique_ptr<AutoBackupService> AutoBackupService::_instance;

AutoBackupService &AutoBackupService::instance() {
    if (!_instance)
        _instance = std::make_unique<AutoBackupService>();
    return *_instance;
}

// Destroys the previous instance, so a reference obtained earlier from `instance()` must not be
// used afterwards.
void AutoBackupService::resetForTests() { _instance = std::make_unique<AutoBackupService>(); }

QCoro::Task<> AutoBackupService::checkAndRecoverWorkspaceExitBackup() {
    _calls << QStringLiteral("check");
    co_return;
}

QCoro::Task<bool> AutoBackupService::performAutoBackup() {
    _calls << QStringLiteral("perform");
    co_return true;
}

QCoro::Task<> AutoBackupService::startAutoBackup(int intervalMinutes) {
    _calls << QStringLiteral("start:%1").arg(intervalMinutes);
    co_return;
}

QCoro::Task<> AutoBackupService::backupOnWorkspaceExitIfNeeded(std::optional<qint64> workspaceId, QString storageType) {
    Q_UNUSED(storageType);
    if (!workspaceId) {
        _calls << QStringLiteral("exit:none");
        co_return;
    }
    // The switch is stored per workspace and counts as off when absent. Workspace 7 reads
    // "auto_backup_on_exit_workspace_7" and records "exit:7", or "exit:7(backup)" when it is on.
    const bool enabled = Preferences::instance()
                             .getBool(QStringLiteral("auto_backup_on_exit_workspace_%1").arg(*workspaceId))
                             .value_or(false);
    _calls << QStringLiteral("exit:%1%2").arg(*workspaceId).arg(enabled ? QStringLiteral("(backup)") : QString());
    co_return;
}

QCoro::Task<> AutoBackupService::stopAutoBackup() {
    _calls << QStringLiteral("stop");
    co_return;
}
