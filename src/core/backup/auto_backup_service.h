#pragma once

// The automatic backups of a workspace and the files they leave: backups written on entering
// a workspace, on leaving it and at an interval, kept to a number per workspace, listed,
// deleted and restored (the restore itself is BackupRestore's).
//
// A backup run (`performAutoBackup`) reads all nine tables of one workspace W, taken when the
// run starts, and writes them as a workspace data file with the header "backupInfo" into the
// backup folder. Everything a run does belongs to W to its end: its preferences, its record,
// its tables, its file name. The exit backup's W is the workspace being left, which by then may
// no longer be the current one; every other run backs up the current workspace.
//
// One run at a time: a run asked for while another is in progress answers false at once. The
// same run guard is held by every overwrite of a workspace (a restore here, the data management
// screen's import), so that no backup holds tables from both sides of an overwrite
// (`holdRunGuard`).
//
// Everything kept per workspace (settings, times, markers, the files) is named by the
// workspace's WorkspaceKey: a local and a server workspace with the same id, or workspaces of
// two servers, never share any of it.
//
// The files: the backup folder holds automatic backups and whatever data files the user put
// there. The list shows the files of the signed-in user and the current workspace, by the
// header of each; deleting and restoring check the header again, and a restore refuses a file
// of another workspace with a text naming both. A file of an earlier version names its
// workspace by id alone, which another server's workspace or one of the other storage mode may
// share: it is never taken as this workspace's outright, only ruled out by the user's workspace
// list; one with this workspace's id and user is undecided (`restoreOwner` gives the question to
// ask first, and `restoreBackup` goes on only with the user's answer). Only
// the workspace's own automatic backups of this version count toward the number kept for it and
// are pruned, spread over time (BackupRotation); a user's own export and a file of an earlier
// version are never pruned. A run never writes over a file: a second backup within one second
// takes a number.
//
// The timer: one one-shot precise timer at a time, re-armed one interval after the end of each
// timed run. A run during which the timer was stopped, started or restarted arms nothing
// afterwards (a generation number).
//
// Nothing here raises to its caller: runs answer false, the others print a console line and
// return an empty result.

#include "backup/backup_file_note.h"
#include "backup/backup_file_rules.h"
#include "backup/backup_restore.h"
#include "backup/backup_schedule.h"
#include "backup/books_stamp.h"
#include "utils/json_utils.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AutoBackupService : public QObject {
    Q_OBJECT
public:
    using TimePoint = BackupSchedule::TimePoint;
    // Makes the backup timer; the service sets it up (one-shot, precise) and owns it.
    using TimerFactory = std::function<QTimer *()>;

    // What tests put in place of the system's clock and timers.
    struct Seams {
        Clock clock = systemClock();
        TimerFactory makeTimer;
    };

    // One data file of the backup folder.
    struct BackupEntry {
        QString path;     // as the folder listing gives it
        QString fileName; // its last component
        QDateTime modifiedTime;
        qint64 size = 0;
        // A file of an earlier version that may be this workspace's or another's: restored only
        // once the user says whose it is, never pruned.
        bool undecided = false;
        // Undecided because its header names a kind of workspace but no id (not an earlier
        // version's file): the note says so.
        bool withoutId = false;
        // When the backup was taken, by its header; none when the header holds no readable time.
        std::optional<QDateTime> backupTime;
        // The time the list shows and orders by: the header's, else the file's modification time.
        QDateTime shownTime() const { return backupTime.value_or(modifiedTime); }
    };

    // What a backup run did.
    struct RunOutcome {
        enum class Kind {
            written,   // a new file
            unchanged, // the books are those of the newest backup: no new file
            failed,    // could not run or failed (`problem` says why)
        };
        Kind kind = Kind::failed;
        // The file written, or the newest backup the books are equal to.
        QString fileName;
        // When that file's backup was taken.
        QDateTime backupTime;
        // Why it failed, in the user's words ("登录已过期，请重新登录").
        QString problem;
        bool ok() const { return kind != Kind::failed; }
    };

    // Whose a file is, asked before a restore, the user's answer and what a restore did
    // (BackupRestore).
    using RestoreOwner = BackupRestore::Owner;
    using OwnerAnswer = BackupRestore::OwnerAnswer;
    using RestoreOutcome = BackupRestore::Outcome;

    // Holds the run guard while it lives: no backup run starts (one asked for is skipped with
    // "备份正在进行中，跳过本次"). Move-only; released when it goes or on `release`.
    class RunGuard {
    public:
        RunGuard() = default;
        RunGuard(RunGuard &&other) noexcept;
        RunGuard &operator=(RunGuard &&other) noexcept;
        RunGuard(const RunGuard &) = delete;
        RunGuard &operator=(const RunGuard &) = delete;
        ~RunGuard();
        bool holds() const { return bool(_service); }
        void release();

    private:
        friend class AutoBackupService;
        explicit RunGuard(AutoBackupService *service) : _service(service) {}
        QPointer<AutoBackupService> _service;
    };

    static AutoBackupService &instance();

    // The preference key of a backup setting of a workspace: "<key>_workspace_<stored form>",
    // the bare key without one. The settings screen writes the keys this service reads.
    static QString workspaceSettingKey(const QString &key, const std::optional<WorkspaceKey> &workspace);
    // The limits of a stored interval and number of copies kept; a value outside them is damaged.
    static constexpr int kLongestIntervalMinutes = 365 * 24 * 60;
    static constexpr int kMostKept = 50;
    // A workspace's stored interval in minutes and number of copies kept, read within those
    // limits; the defaults (15 minutes, 20 copies) stand in for none or a damaged one.
    static int storedIntervalMinutes(const std::optional<WorkspaceKey> &workspace);
    static int storedMaxCount(const std::optional<WorkspaceKey> &workspace);
    // A fresh instance with no calls recorded (tests). The old one is stopped and kept, as the
    // instance lives for the whole process: a run or pruning still under way ends on it.
    static void resetForTests();
    static void resetForTests(Seams seams);

    // ---- Entering and leaving a workspace ----

    // Runs the exit backup that the current workspace's last exit left unfinished.
    QCoro::Task<> checkAndRecoverWorkspaceExitBackup();
    // One backup run of the current workspace; true when the file was written, or when no file
    // was needed: the data read is the same as the "data" section of the newest automatic backup
    // of that workspace (compared as compact JSON texts, the header's time not included), so
    // only the last-backup time moves. The books of a local workspace that an earlier run of
    // this process read, with nothing written to the database since (BooksStamp), are not read
    // again: the newest backup's data section is checked against the digest of those books.
    // A run lists the folder once and opens the newest backup at most once; for a local
    // workspace, not at all while that file is the one a run of any process wrote or compared
    // (BackupFileNote): the digest of the books is compared with the one noted for it.
    QCoro::Task<bool> performAutoBackup();
    // `performAutoBackup` that says what the run did (the manual backup tells the user).
    QCoro::Task<RunOutcome> performBackup();
    // The exit backup of the workspace being left, when it is enabled for it. The workspace is
    // named by the caller: by the time it runs another workspace may already be current.
    QCoro::Task<> backupOnWorkspaceExitIfNeeded(std::optional<WorkspaceKey> workspace);

    // ---- The timer ----

    // Stops, then arms timed backups of the current workspace every `intervalMinutes`.
    QCoro::Task<> startAutoBackup(int intervalMinutes);
    // Cancels the timer and clears the timer state; the stored next time stays.
    QCoro::Task<> stopAutoBackup();
    // Stops, then arms the next timed backup one new interval from now.
    QCoro::Task<> restartWithNewInterval(int intervalMinutes);
    // Whole seconds until the next timed backup (0 once due); none without an armed timer.
    std::optional<qint64> getSecondsUntilNextBackup() const;
    QString formatTimeUntilNextBackup() const;

    // ---- The files ----

    // The backup folder, made (owner-only, with its parents) on first use. Throws ApiError when
    // it cannot be made.
    QCoro::Task<QString> getAutoBackupDirectory();
    // The signed-in user's files of the current workspace, newest first by `shownTime`; empty
    // without a user or workspace, and throws when the workspace's record cannot be read.
    QCoro::Task<QList<BackupEntry>> getBackupList();
    // Deletes one backup of the signed-in user's current workspace; false when it did not, with
    // why in the user's words in `failure` (no such file, another user's backup, a file that
    // could not be removed ...).
    QCoro::Task<bool> deleteBackup(QString path, QString *failure = nullptr);
    // Deletes the files the user was asked about, as the list gave them, each checked as
    // `deleteBackup` checks it: a backup written since the list was read, or a file since put in
    // the place of a listed one, stays. The number of files deleted.
    QCoro::Task<int> deleteAllBackups(QList<BackupEntry> asked);
    // Overwrites the current workspace with the file's data. Waits for a backup run in progress
    // and holds the run guard while it works. Refuses a file that `restoreRefusal` refuses, one
    // `restoreOwner` finds another's, an undecided one unless the user `confirmed` it, and any
    // file the overwrite refuses, with the reason; the console gets the same line.
    QCoro::Task<RestoreOutcome> restoreBackup(QString path, OwnerAnswer answer = OwnerAnswer::notAsked);
    // Why the file may not be restored into the current workspace, for the user ("该备份属于
    // Workspace「云店（云端）」，不能恢复到当前 Workspace「甲店（本地）」"); none when it may.
    QCoro::Task<std::optional<QString>> restoreRefusal(QString path);
    // Whose the file is for the current workspace, for the question before a restore: an
    // earlier version's file with this workspace's id and user is undecided, with the question
    // naming the file's workspace, user and time, and the user's workspaces it ties with when
    // there are several; with the user's workspace list unread it says so.
    QCoro::Task<RestoreOwner> restoreOwner(QString path);

    // ---- The run guard ----

    // Waits until no backup run is in progress, then holds the guard (for an overwrite).
    QCoro::Task<RunGuard> holdRunGuard();

    // ---- State ----

    bool isBackingUp() const { return _isBackingUp; }
    const QTimer *backupTimer() const { return _backupTimer; }
    std::optional<TimePoint> nextBackupTime() const { return _nextBackupTime; }
    std::optional<std::chrono::minutes> backupInterval() const { return _backupInterval; }
    std::optional<WorkspaceKey> currentWorkspace() const { return _currentWorkspace; }
    // Why the last backup run could not run or failed, in the user's words ("自动备份未能执行：
    // 登录已过期，请重新登录"); none once a run wrote its file.
    std::optional<QString> runProblem() const { return _runProblem; }

signals:
    // A run could not run or failed for another cause than the run before it: said once per
    // cause, so a timer that keeps meeting it does not say it again at every tick.
    void runProblemRaised(const QString &problem);
    // runProblem() changed (raised, or cleared by a run that went through).
    void runProblemChanged();
    // Every run's end, timed, exit and manual ones alike, whatever it did.
    void runFinished(const AutoBackupService::RunOutcome &outcome);
    // The rotation deleted backups after a run.
    void backupsPruned();

public:

    // ---- Tests ----

    // The hooks called from outside so far: "check", "perform", "start:<minutes>",
    // "restart:<minutes>", "exit:<stored form>" (with "(backup)" when the exit backup is enabled
    // for that workspace; "exit:none" without one), "stop".
    QStringList calls() const { return _calls; }
    // How many times the service opened the file at `path` for its content (a header or a
    // comparison), since it was made.
    int fileReadsForTests(const QString &path) const { return _fileReads.value(path); }
    // Completes once no run, guard or pruning is under way.
    QCoro::Task<> idleForTests();

private:
    // A restore reads the user, the workspace and the files' headers as the list does.
    friend class BackupRestore;

    // Suspends until the next end of a run, a guard or a pruning. Each waiter is resumed once,
    // through a queued call (not a signal: two ends in a row would resume it twice).
    struct WorkEnd {
        AutoBackupService *service;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { service->_waitingForWorkEnd.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    explicit AutoBackupService(Seams seams);
    static AutoBackupService *_internal(Seams seams);

    struct Listed {
        BackupEntry entry;
        std::optional<BackupFileRules::Header> header;
        BackupFileRules::Ownership ownership = BackupFileRules::Ownership::other;
        // A backup this version wrote for this workspace: the only kind a rotation counts.
        bool rotated() const;
        // When it was taken: the header's time, else the file's modification time.
        QDateTime takenAt() const;
    };
    // What the process knows of a file of the folder, good while the file is the one noted.
    struct CachedHeader {
        BackupFileNote::Identity file; // taken before it was read, or once this program wrote it
        std::optional<BackupFileRules::Header> header;
        QString failure; // the reading's failure, printed again at every use
        // Its data section's digest, when a run of a local workspace learnt it.
        std::optional<BackupFileNote::Data> data;
    };

    // The preference key of a backup setting for the service's own workspace; the bare key
    // without one.
    QString _getWorkspaceKey(const QString &key) const { return workspaceSettingKey(key, _currentWorkspace); }

    QCoro::Task<RunOutcome> _run(std::optional<WorkspaceKey> target);
    QCoro::Task<RunOutcome> _runGuarded(WorkspaceKey target, QString username);
    // A failed run: the run problem is the heading and the cause; the outcome holds the cause.
    RunOutcome _failed(const QString &heading, QString cause);
    // The record of the run's workspace (the current one's as ApiService reads it), or none.
    QCoro::Task<std::optional<Json>> _workspaceRecord(WorkspaceKey target);
    // The newest of the workspace's own automatic backups (by the time each was taken).
    // `learnData`: a file read for its header is digested as well (see `_readHeader`).
    QCoro::Task<std::optional<Listed>> _newestAutomaticBackup(BackupFileRules::Context context, bool learnData = false);
    // Stores the clock's now as the workspace's last-backup time.
    void _noteBackupTime(const WorkspaceKey &target);
    // The run over books that the newest automatic backup already holds: the time noted, no file.
    RunOutcome _unchanged(const WorkspaceKey &target, const Listed &newest);
    // What a run learnt of a local workspace's books: the database's stamp, the same from before
    // the tables were gathered to the run's end, and the digest of their data section.
    struct KnownBooks {
        QString username;
        BooksStamp::Stamp stamp;
        QByteArray digest;
    };
    // The digest of the books a run of this process read, when the database's stamp is still
    // theirs; none when the run must read the books.
    std::optional<QByteArray> _knownDigest(const BackupFileRules::Context &context,
                                           const std::optional<BooksStamp::Stamp> &stamp) const;
    // The digest of the file's data section, when a note of it is known and the file is still
    // the one noted.
    std::optional<BackupFileNote::Data> _heldData(const QString &path) const;
    // The same, from the file, read once; kept for the file as it was before the read.
    QCoro::Task<std::optional<BackupFileNote::Data>> _readHeldData(QString path);
    // Notes what the file held when it was the file `before` names.
    void _learnData(const BackupFileNote::Identity &before, BackupFileNote::Data data);
    // Puts the workspace's kept note of its newest backup among what the process knows, when
    // that file is still the one noted: the listing then reads neither its header nor its data.
    void _recallNote(const WorkspaceKey &target);
    // Keeps what is known of the file, header and data, as the workspace's note.
    void _keepNote(const WorkspaceKey &target, const QString &path) const;
    // What a run listed already, as the listing task it stands for.
    static QCoro::Task<std::optional<Listed>> _alreadyListed(std::optional<Listed> listed);
    // Keeps what the run read of the books, when the stamp has not moved since `before`.
    QCoro::Task<> _rememberBooks(BackupFileRules::Context context, std::optional<BooksStamp::Stamp> before,
                                 QByteArray digest);
    QCoro::Task<> _cleanOldBackups(BackupFileRules::Context context);
    QCoro::Task<> _prune(BackupFileRules::Context context);
    void _endWork();

    void _stop();
    // How the timer is armed after a stop: on a start, at the time the stored next and last
    // backup times give; on a new interval, one interval from now.
    enum class Arming { onStart, onNewInterval };
    QCoro::Task<> _arm(int intervalMinutes, Arming arming);
    QCoro::Task<std::optional<TimePoint>> _loadNextBackupTime();
    QCoro::Task<> _saveNextBackupTime(TimePoint when);
    void _scheduleNextTimer();
    QCoro::Task<> _timedRun(quint64 generation);

    // The user, workspace and its name the file operations compare with, read anew at every
    // operation; what is missing, when something is.
    enum class Missing { nothing, user, workspace, record };
    struct CurrentContext {
        std::optional<BackupFileRules::Context> context; // set when nothing is missing
        Missing missing = Missing::nothing;
        // With Missing::record, why: "无法获取 Workspace 信息", and the cause when the read failed.
        QString recordProblem;
    };
    QCoro::Task<CurrentContext> _currentContext();
    // The signed-in user's name; none when absent or empty.
    static std::optional<QString> _signedInUser();
    QCoro::Task<QList<BackupEntry>> _getAllBackupFiles();
    QCoro::Task<std::optional<Json>> _parseBackupInfo(QString path);
    // `learnData`: a file read here has its data section digested too, from the same read, so
    // that the run that lists it never opens it again.
    QCoro::Task<std::optional<BackupFileRules::Header>> _readHeader(QString path, bool learnData = false);
    // The files of the context, with whose each is. `decideOldFormat` reads the user's
    // workspace list when a file of an earlier version needs it (else such files stay undecided).
    QCoro::Task<QList<Listed>> _listFor(BackupFileRules::Context context, bool decideOldFormat = false,
                                        bool learnData = false);
    // The user's workspaces into the context; the failure's text when they cannot be read.
    QCoro::Task<std::optional<QString>> _readKnownWorkspaces(BackupFileRules::Context &context);
    QCoro::Task<bool> _deleteChecked(QString path, BackupFileRules::Context context, QString *failure);
    void _removeLeftTemporaries(const QString &folder);

    Seams _seams;
    bool _isBackingUp = false;
    std::optional<QString> _runProblem;
    void _setRunProblem(std::optional<QString> problem);
    QTimer *_backupTimer = nullptr;
    std::optional<TimePoint> _nextBackupTime;
    std::optional<std::chrono::minutes> _backupInterval;
    std::optional<WorkspaceKey> _currentWorkspace;
    quint64 _timerGeneration = 0;
    int _pruning = 0;
    bool _folderSeen = false;
    QHash<QString, CachedHeader> _headers;
    QHash<QString, int> _fileReads;
    // By the workspace's stored form; lost with the process, so a run after a start reads the books.
    QHash<QString, KnownBooks> _knownBooks;
    std::vector<std::coroutine_handle<>> _waitingForWorkEnd;
    QStringList _calls;

    static AutoBackupService *_instance;
    static std::vector<std::unique_ptr<AutoBackupService>> &_instances();
};
