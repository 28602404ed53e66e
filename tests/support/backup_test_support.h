#pragma once

// What the backup tests share: a backup folder of the case's own with fixture files of set
// modification times, a clock the case moves by hand, and timers the case can see and fire.

#include "backup/auto_backup_service.h"
#include "dual_mode_workspace.h"
#include "utils/json_utils.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// The application-support folder of the case's own (a fresh application name under the test
// mode of QStandardPaths), removed with everything in it when the case ends.
class BackupFolder {
public:
    BackupFolder();
    ~BackupFolder();
    BackupFolder(const BackupFolder &) = delete;
    BackupFolder &operator=(const BackupFolder &) = delete;

    // The backup folder ("AutoBackups" in the support folder); not made here.
    QString path() const;
    QString filePath(const QString &name) const { return path() + QLatin1Char('/') + name; }
    // Writes a file into the folder (made when missing) and sets its modification time.
    QString write(const QString &name, const QByteArray &bytes, const QDateTime &modified);
    QString writeJson(const QString &name, const Json &root, const QDateTime &modified);
    // The names of the folder's direct entries, sorted.
    QStringList names() const;

private:
    QString _previousName;
    QString _supportPath;
};

// A data file's root with one header and an empty set of tables.
Json dataFile(const char *headerKey, Json header, Json data = Json::object());

// A clock that stands still until the case moves it.
class ManualClock {
public:
    explicit ManualClock(const QDateTime &start);
    Clock clock() const;
    std::chrono::system_clock::time_point now() const { return *_now; }
    void advance(std::chrono::milliseconds by) { *_now += by; }
    void set(const QDateTime &when);

private:
    std::shared_ptr<std::chrono::system_clock::time_point> _now;
};

// Makes the service's timers and keeps an eye on them.
class TimerWatch {
public:
    AutoBackupService::TimerFactory factory();
    // The timers still running.
    QList<QTimer *> active() const;
    // The one running timer; fails the case when there is not exactly one.
    QTimer *only() const;
    // Lets the running timer fire now (its wait cut to nothing).
    void fire() const;

private:
    std::shared_ptr<QList<QPointer<QTimer>>> _made = std::make_shared<QList<QPointer<QTimer>>>();
};

// Runs an action each time a console line containing `trigger` is printed, while it lives:
// something that happens at a given point of a run (a file removed, the clock moved on).
class OnConsoleLine {
public:
    OnConsoleLine(QString trigger, std::function<void()> action);
    ~OnConsoleLine();
    OnConsoleLine(const OnConsoleLine &) = delete;
    OnConsoleLine &operator=(const OnConsoleLine &) = delete;
};

// A fresh service with the clock and timers, waits for it to be idle through its test hook.
AutoBackupService &freshBackupService(const ManualClock &clock, TimerWatch &timers);
void awaitBackupIdle();

// A case of the backup service's runs: a workspace in `mode`, a backup folder of its own, and a
// fresh service on a clock that starts at `start`. It ends once the service is idle, with the
// service as the next case expects to find it.
struct BackupRunCase {
    BackupRunCase(StorageMode mode, const QDateTime &start) : ws(mode), clock(start) { freshBackupService(clock, timers); }
    ~BackupRunCase() {
        awaitBackupIdle();
        AutoBackupService::resetForTests();
    }
    AutoBackupService &service() { return AutoBackupService::instance(); }
    DualModeWorkspace ws;
    BackupFolder folder;
    ManualClock clock;
    TimerWatch timers;
};
