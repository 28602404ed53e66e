#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

// The automatic backups of a workspace: the launch backup, the backup timer and the backup
// made when the user leaves a workspace. Until data safety lands this makes no backup; it
// keeps the calls made, in order, so that the screens that call it can be checked.
class AutoBackupService {
public:
    static AutoBackupService &instance();
    // A fresh instance with no calls recorded (tests).
    static void resetForTests();

    QCoro::Task<> checkAndRecoverWorkspaceExitBackup();
    // True when the backup was written.
    QCoro::Task<bool> performAutoBackup();
    QCoro::Task<> startAutoBackup(int intervalMinutes);
    // The exit backup of the workspace being left, when it is enabled for it. The workspace is
    // named by the caller: by the time it runs another workspace may already be current.
    QCoro::Task<> backupOnWorkspaceExitIfNeeded(std::optional<qint64> workspaceId, QString storageType);
    QCoro::Task<> stopAutoBackup();

    // The calls so far: "check", "perform", "start:<minutes>", "exit:<id>" (with "(backup)"
    // when the exit backup is enabled for that workspace), "stop".
    QStringList calls() const { return _calls; }

private:
    QStringList _calls;
    static std::unique_ptr<AutoBackupService> _instance;
};
