// AutoBackupService: the instance, the entry and exit hooks, the backup runs and the timer.
// The files of the backup folder (list, delete) are in auto_backup_files.cpp, the restore in
// backup_restore.cpp.
#include "backup/auto_backup_service.h"

#include "backup/backup_data_text.h"
#include "backup/backup_rotation.h"
#include "backup/backup_setting_names.h"
#include "backup/books_stamp.h"
#include "backup/workspace_data_file.h"
#include "constants/app_version.h"
#include "files/file_write.h"
#include "models/api_error.h"
#include "repositories/local_workspace_table.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "utils/background_work.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"
#include "utils/when_all.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

using namespace std::chrono;

const QString kNextTime = QStringLiteral("auto_backup_next_time");
const QString kExitMarker = QStringLiteral("exit_backup_in_progress");

// QTimer takes an int of milliseconds (about 24.8 days); a longer wait is armed in steps.
constexpr milliseconds kLongestTimerStep{std::numeric_limits<int>::max()};

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

struct BackupWrite {
    QString path;
    Json header;
    QByteArray dataText; // the "data" section, already encoded
};

// Writes the file through the program's atomic writer: a temporary file of its own beside it
// (created exclusively, owner-only, its name ending in ".json.tmp-" and random letters), synced and
// measured, then renamed over the final name: a failed write leaves whatever stood under that
// name and no partial file.
void writeBackupFile(const BackupWrite &job) {
    FileWrite::saveAtomically(job.path, BackupDataText::fileText("backupInfo", job.header, job.dataText),
                              QStringLiteral("无法写入备份文件"));
}

// The digest of a backup's data section, none for a file not laid out as this program writes.
std::optional<BackupDataText::SectionDigest> dataDigestOf(const QString &path) {
    return BackupDataText::fileSectionDigest(path);
}

// The digest of books that keep none.
QCoro::Task<QByteArray> noDigest() { co_return QByteArray(); }

// A backup file and the data section a run has encoded.
struct SameDataCheck {
    QString path;
    QByteArray dataText;
};

// Whether the file's "data" section is the gathered data: the same tables, rows, keys in the
// same order and values. The header (its backup time above all) is not part of it.
bool holdsSameData(const SameDataCheck &check) { return BackupDataText::fileHolds(check.path, check.dataText); }

} // namespace

// ---- The instance ----

AutoBackupService *AutoBackupService::_instance = nullptr;

std::vector<std::unique_ptr<AutoBackupService>> &AutoBackupService::_instances() {
    // Never destroyed, like the instances it holds: a run may still be under way at exit.
    static auto *instances = new std::vector<std::unique_ptr<AutoBackupService>>();
    return *instances;
}

AutoBackupService::AutoBackupService(Seams seams) : _seams(std::move(seams)) {
    if (!_seams.clock)
        _seams.clock = systemClock();
}

AutoBackupService *AutoBackupService::_internal(Seams seams) {
    _instances().push_back(std::unique_ptr<AutoBackupService>(new AutoBackupService(std::move(seams))));
    _instance = _instances().back().get();
    return _instance;
}

AutoBackupService &AutoBackupService::instance() {
    if (!_instance)
        _internal(Seams{});
    return *_instance;
}

void AutoBackupService::resetForTests() { resetForTests(Seams{}); }

void AutoBackupService::resetForTests(Seams seams) {
    if (_instance) {
        // Quietly: the old instance's timer goes, its unfinished work ends on it.
        ++_instance->_timerGeneration;
        delete _instance->_backupTimer;
        _instance->_backupTimer = nullptr;
    }
    _internal(std::move(seams));
}

std::optional<QString> AutoBackupService::_signedInUser() {
    const std::optional<QString> name = AuthService::instance().getCurrentUsername();
    return name && !name->isEmpty() ? name : std::nullopt;
}

QString AutoBackupService::workspaceSettingKey(const QString &key, const std::optional<WorkspaceKey> &workspace) {
    return workspace ? workspace->preferenceKey(key) : key;
}

// ---- The run guard ----

AutoBackupService::RunGuard::RunGuard(RunGuard &&other) noexcept : _service(std::exchange(other._service, nullptr)) {}

AutoBackupService::RunGuard &AutoBackupService::RunGuard::operator=(RunGuard &&other) noexcept {
    if (this != &other) {
        release();
        _service = std::exchange(other._service, nullptr);
    }
    return *this;
}

AutoBackupService::RunGuard::~RunGuard() { release(); }

void AutoBackupService::RunGuard::release() {
    if (AutoBackupService *service = std::exchange(_service, nullptr)) {
        service->_isBackingUp = false;
        service->_endWork();
    }
}

QCoro::Task<AutoBackupService::RunGuard> AutoBackupService::holdRunGuard() {
    // Resumed through a queued call: a run may have started in between, so look again.
    while (_isBackingUp)
        co_await WorkEnd{this};
    _isBackingUp = true;
    co_return RunGuard(this);
}

void AutoBackupService::_endWork() {
    const std::vector<std::coroutine_handle<>> waiting = std::exchange(_waitingForWorkEnd, {});
    for (std::coroutine_handle<> h : waiting)
        QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> AutoBackupService::idleForTests() {
    while (_isBackingUp || _pruning > 0)
        co_await WorkEnd{this};
}

// ---- Entering and leaving ----

QCoro::Task<> AutoBackupService::checkAndRecoverWorkspaceExitBackup() {
    _calls << QStringLiteral("check");
    const std::optional<WorkspaceKey> id = co_await ApiService::instance().resolveCurrentWorkspaceKey();
    if (!id)
        co_return;
    _currentWorkspace = id;
    Preferences &prefs = Preferences::instance();
    const QString marker = workspaceSettingKey(kExitMarker, *id);
    try {
        const bool unfinished = prefs.getBool(marker).value_or(false);
        const bool onExit = prefs.getBool(workspaceSettingKey(BackupSettingNames::onExit, *id)).value_or(false);
        if (unfinished && onExit) {
            printLine(QStringLiteral("检测到上次workspace退出时的备份未完成，正在补充执行..."));
            prefs.setBool(marker, false);
            const bool ok = (co_await _run(std::nullopt)).ok();
            printLine(QStringLiteral("补充workspace退出时备份结果: ") + boolText(ok));
        } else if (unfinished) {
            prefs.setBool(marker, false);
        }
    } catch (const std::exception &e) {
        printLine(QStringLiteral("检查workspace退出时备份状态失败: ") + failureTextForm(e));
    }
}

QCoro::Task<bool> AutoBackupService::performAutoBackup() {
    co_return (co_await performBackup()).ok();
}

QCoro::Task<AutoBackupService::RunOutcome> AutoBackupService::performBackup() {
    _calls << QStringLiteral("perform");
    co_return co_await _run(std::nullopt);
}

QCoro::Task<> AutoBackupService::backupOnWorkspaceExitIfNeeded(std::optional<WorkspaceKey> workspace) {
    if (!workspace) {
        _calls << QStringLiteral("exit:none");
        co_return;
    }
    const WorkspaceKey id = *workspace;
    Preferences &prefs = Preferences::instance();
    const bool onExit = prefs.getBool(workspaceSettingKey(BackupSettingNames::onExit, id)).value_or(false);
    _calls << QStringLiteral("exit:%1%2").arg(id.storedForm(), onExit ? QStringLiteral("(backup)") : QString());
    _currentWorkspace = id;
    if (!onExit || !_signedInUser())
        co_return;
    // The marker is the left workspace's own: the next entry into it finishes a cut-off backup.
    const QString marker = workspaceSettingKey(kExitMarker, id);
    try {
        prefs.setBool(marker, true);
        const bool ok = (co_await _run(id)).ok();
        printLine(QStringLiteral("workspace退出前自动备份结果: ") + boolText(ok));
        prefs.setBool(marker, false);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("workspace退出前自动备份失败（不影响退出）: ") + failureTextForm(e));
        try {
            prefs.setBool(marker, false);
        } catch (...) {
        }
    }
}

// ---- One backup run ----

QCoro::Task<AutoBackupService::RunOutcome> AutoBackupService::_run(std::optional<WorkspaceKey> target) {
    if (_isBackingUp) {
        printLine(QStringLiteral("备份正在进行中，跳过本次"));
        co_return RunOutcome{RunOutcome::Kind::failed, QString(), QDateTime(), QStringLiteral("备份正在进行中")};
    }
    // Set before anything is awaited, cleared on every way out.
    _isBackingUp = true;
    RunOutcome outcome;
    const std::optional<QString> username = _signedInUser();
    if (!username) {
        printLine(QStringLiteral("未登录，跳过自动备份"));
        outcome = _failed(QStringLiteral("自动备份未能执行："), QStringLiteral("未登录"));
    } else {
        if (!target)
            target = co_await ApiService::instance().resolveCurrentWorkspaceKey();
        if (!target) {
            printLine(QStringLiteral("未选择workspace，跳过自动备份"));
            outcome = _failed(QStringLiteral("自动备份未能执行："), QStringLiteral("未选择 Workspace"));
        } else {
            outcome = co_await _runGuarded(*target, *username);
        }
    }
    _isBackingUp = false;
    _endWork();
    // Whatever started it: a screen that shows the backups follows timed runs too.
    emit runFinished(outcome);
    co_return outcome;
}

AutoBackupService::RunOutcome AutoBackupService::_failed(const QString &heading, QString cause) {
    _setRunProblem(heading + cause);
    return RunOutcome{RunOutcome::Kind::failed, QString(), QDateTime(), std::move(cause)};
}

QCoro::Task<AutoBackupService::RunOutcome> AutoBackupService::_runGuarded(WorkspaceKey target, QString username) {
    try {
        const std::optional<Json> record = co_await _workspaceRecord(target);
        if (!record) {
            printLine(QStringLiteral("无法获取workspace信息，跳过自动备份"));
            co_return _failed(QStringLiteral("自动备份未能执行："), QStringLiteral("无法获取 Workspace 信息"));
        }
        const QString name = JsonUtils::textAt(*record, {"name"});
        _currentWorkspace = target;
        const BackupFileRules::Context context{username, target, name, std::nullopt};

        // Taken before any table is read. Timed runs over books nobody touched are the usual
        // case, and reading a large workspace's tables is most of a run: books known by their
        // stamp are not read again. Only books with a stamp keep digests: a server workspace's
        // run compares its books with the newest backup itself, as always.
        const std::optional<BooksStamp::Stamp> stamp = co_await BooksStamp::of(target);
        const bool digests = stamp.has_value();
        if (digests)
            _recallNote(target);

        // The folder is listed once per run, and the newest backup opened at most once: a file
        // this process or the workspace's note knows is not opened at all.
        std::optional<Listed> newest;
        bool listed = false;
        if (const std::optional<QByteArray> known = _knownDigest(context, stamp)) {
            newest = co_await _newestAutomaticBackup(context, true);
            listed = true;
            // The newest backup must still hold those books: a backup deleted, or a file changed
            // or put in its place since, sends the run the long way.
            std::optional<BackupFileNote::Data> held;
            if (newest) {
                held = _heldData(newest->entry.path);
                if (!held)
                    held = co_await _readHeldData(newest->entry.path);
            }
            if (held && held->digest == *known) {
                // Read again after the waits: a write meanwhile may have changed the books.
                const std::optional<BooksStamp::Stamp> now = co_await BooksStamp::of(target);
                if (now == stamp) {
                    _keepNote(target, newest->entry.path);
                    co_return _unchanged(target, *newest);
                }
            }
        }

        // The tables, the folder and the newest backup together (a first run of the process
        // reads the headers of the folder's files whole, and digests their data meanwhile); the
        // version is the running application's. The key the workspace was named by decides
        // whose books are read.
        auto gathering = WorkspaceDataFile::gatherData(target.target());
        auto folder = getAutoBackupDirectory();
        auto listing = listed ? _alreadyListed(std::move(newest)) : _newestAutomaticBackup(context, digests);
        auto [gathered, directory, found] = co_await whenAll(std::move(gathering), std::move(folder), std::move(listing));
        newest = std::move(found);
        // Encoded once, off the event loop, for the comparison and the file alike; the tree of
        // records goes with the encoding job. The digest kept for later runs is made meanwhile,
        // only for books with a stamp: without one (a server workspace's) nothing is kept.
        const QByteArray dataText = co_await runInBackground(std::move(gathered), &BackupDataText::encode);
        QCoro::Task<QByteArray> digesting = digests ? runInBackground(dataText, &BackupDataText::digest) : noDigest();
        std::optional<QByteArray> digest;

        // A run that finds the books as the newest backup kept holds them writes no file: a run
        // of identical backups (books emptied by mistake, then hours of timed runs) would
        // otherwise push the last different ones out of the number kept. A newest backup whose
        // data is known by the file's note is compared by digest, without opening it: another
        // length or digest is another text, the same digest the same text.
        bool unchanged = false;
        if (newest) {
            const QString &path = newest->entry.path;
            const std::optional<BackupFileNote::Data> held = digests ? _heldData(path) : std::nullopt;
            if (held) {
                if (held->length == dataText.size()) {
                    digest = co_await std::move(digesting);
                    unchanged = *digest == held->digest;
                }
            } else {
                // Taken before the read: the note says what the file held as it was then.
                const std::optional<BackupFileNote::Identity> before = BackupFileNote::Identity::of(path);
                ++_fileReads[path];
                unchanged = co_await runInBackground(SameDataCheck{path, dataText}, &holdsSameData);
                if (unchanged && digests && before) {
                    digest = co_await std::move(digesting);
                    _learnData(*before, BackupFileNote::Data{*digest, dataText.size()});
                }
            }
        }
        if (unchanged) {
            if (!digest)
                digest = co_await std::move(digesting);
            co_await _rememberBooks(context, stamp, *digest);
            if (digests)
                _keepNote(target, newest->entry.path);
            co_return _unchanged(target, *newest);
        }

        const WorkspaceDataFile::Source source{username, name, target};
        Json header = WorkspaceDataFile::backupInfo(source, _seams.clock());
        const Json writtenHeader = header;
        const qint64 msecs = duration_cast<milliseconds>(_seams.clock().time_since_epoch()).count();
        const QDateTime takenAt = QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime();
        // Two backups within one second never share a name: the later one takes a number.
        QString fileName;
        for (int sequence = 1; fileName.isEmpty() || QFileInfo::exists(directory + QLatin1Char('/') + fileName); ++sequence)
            fileName = BackupFileRules::backupFileName(name, target, takenAt, sequence);
        BackupWrite job{directory + QLatin1Char('/') + fileName, std::move(header), dataText};
        // Writing a large workspace's file takes long: off the event loop.
        co_await runInBackground(std::move(job), &writeBackupFile);
        // The file's header and data are the ones just written: the next run's list does not
        // read the file back whole to learn them. A file changed since is another file, and read.
        const QString path = directory + QLatin1Char('/') + fileName;
        const std::optional<BackupFileNote::Identity> written = BackupFileNote::Identity::of(path);
        printLine(QStringLiteral("workspace自动备份成功: ") + fileName);
        if (!digest)
            digest = co_await std::move(digesting);
        if (written) {
            std::optional<BackupFileNote::Data> data;
            if (digests)
                data = BackupFileNote::Data{*digest, dataText.size()};
            _headers.insert(path, CachedHeader{*written, BackupFileRules::Header{writtenHeader, true}, QString(), data});
        }
        co_await _rememberBooks(context, stamp, *digest);
        if (digests)
            _keepNote(target, path);

        _noteBackupTime(target);
        detached(_cleanOldBackups(context), QStringLiteral("清理旧备份失败: "));
        _setRunProblem(std::nullopt);
        co_return RunOutcome{RunOutcome::Kind::written, fileName, takenAt, QString()};
    } catch (const ApiError &e) {
        printLine(QStringLiteral("自动备份失败（API错误）: ") + e.message);
        if (e.isUnauthorized())
            co_return _failed(QStringLiteral("自动备份未能执行："), QStringLiteral("登录已过期，请重新登录"));
        co_return _failed(QStringLiteral("自动备份失败: "), e.message);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("自动备份失败: ") + failureTextForm(e));
        co_return _failed(QStringLiteral("自动备份失败: "), failureTextForm(e));
    }
}

AutoBackupService::RunOutcome AutoBackupService::_unchanged(const WorkspaceKey &target, const Listed &newest) {
    printLine(QStringLiteral("workspace数据与最近的自动备份相同，未写入新文件: ") + newest.entry.fileName);
    _noteBackupTime(target);
    _setRunProblem(std::nullopt);
    return RunOutcome{RunOutcome::Kind::unchanged, newest.entry.fileName, newest.takenAt(), QString()};
}

QCoro::Task<std::optional<AutoBackupService::Listed>> AutoBackupService::_alreadyListed(std::optional<Listed> listed) {
    co_return listed;
}

std::optional<QByteArray> AutoBackupService::_knownDigest(const BackupFileRules::Context &context,
                                                          const std::optional<BooksStamp::Stamp> &stamp) const {
    const auto known = _knownBooks.constFind(context.workspace.storedForm());
    if (!stamp || known == _knownBooks.cend() || known->stamp != *stamp || known->username != context.username)
        return std::nullopt;
    return known->digest;
}

std::optional<BackupFileNote::Data> AutoBackupService::_heldData(const QString &path) const {
    const auto cached = _headers.constFind(path);
    if (cached == _headers.cend() || !cached->data || BackupFileNote::Identity::of(path) != cached->file)
        return std::nullopt;
    return cached->data;
}

QCoro::Task<std::optional<BackupFileNote::Data>> AutoBackupService::_readHeldData(QString path) {
    const std::optional<BackupFileNote::Identity> before = BackupFileNote::Identity::of(path);
    if (!before)
        co_return std::nullopt;
    ++_fileReads[path];
    const std::optional<BackupDataText::SectionDigest> read = co_await runInBackground(path, &dataDigestOf);
    if (!read)
        co_return std::nullopt;
    const BackupFileNote::Data data{read->digest, read->length};
    _learnData(*before, data);
    co_return data;
}

void AutoBackupService::_learnData(const BackupFileNote::Identity &before, BackupFileNote::Data data) {
    // Only beside a header read from the same file: a file changed since its header was read is
    // known again once the next listing has read it.
    const auto cached = _headers.find(before.path);
    if (cached != _headers.end() && cached->file == before)
        cached->data = std::move(data);
}

void AutoBackupService::_recallNote(const WorkspaceKey &target) {
    const std::optional<BackupFileNote> note = BackupFileNote::recall(target);
    if (!note || !note->describesFileNow())
        return;
    const auto cached = _headers.find(note->file.path);
    if (cached != _headers.end() && cached->file == note->file) {
        if (!cached->data)
            cached->data = note->data;
        return;
    }
    _headers.insert(note->file.path, CachedHeader{note->file, note->header, QString(), note->data});
}

void AutoBackupService::_keepNote(const WorkspaceKey &target, const QString &path) const {
    const auto cached = _headers.constFind(path);
    if (cached == _headers.cend() || !cached->header || !cached->data)
        return;
    BackupFileNote{cached->file, *cached->header, *cached->data}.keep(target);
}

QCoro::Task<> AutoBackupService::_rememberBooks(BackupFileRules::Context context, std::optional<BooksStamp::Stamp> before,
                                                QByteArray digest) {
    const QString key = context.workspace.storedForm();
    // A write while the tables were read may have been seen by some reads and not by others:
    // nothing is kept of such a run.
    std::optional<BooksStamp::Stamp> after;
    if (before)
        after = co_await BooksStamp::of(context.workspace);
    if (!before || after != before) {
        _knownBooks.remove(key);
        co_return;
    }
    _knownBooks.insert(key, KnownBooks{context.username, *before, std::move(digest)});
}

void AutoBackupService::_noteBackupTime(const WorkspaceKey &target) {
    try {
        Preferences::instance().setString(workspaceSettingKey(BackupSettingNames::lastBackup, target),
                                          BackupSchedule::timeText(_seams.clock()));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("更新备份时间失败: ") + failureTextForm(e));
    }
}

QCoro::Task<std::optional<AutoBackupService::Listed>>
AutoBackupService::_newestAutomaticBackup(BackupFileRules::Context context, bool learnData) {
    const QList<Listed> listed = co_await _listFor(context, false, learnData);
    std::optional<Listed> newest;
    for (const Listed &l : listed)
        if (l.rotated() && (!newest || l.takenAt() > newest->takenAt()))
            newest = l;
    co_return newest;
}

QCoro::Task<std::optional<Json>> AutoBackupService::_workspaceRecord(WorkspaceKey target) {
    ApiService &api = ApiService::instance();
    // The current workspace only when it is the same one: a local and a server workspace may
    // share the id. A server workspace is read below, where a failure keeps its cause.
    if (api.currentWorkspaceKey() == target && target.isLocal())
        co_return co_await api.readCurrentWorkspace(); // a failure keeps its cause
    // The workspace just left: read by its key, leaving the current workspace's preferences alone.
    if (target.isLocal()) {
        try {
            const std::optional<Workspace> row = co_await LocalWorkspaceTable::find(target.id());
            if (row && row->isLocal())
                co_return row->toJson();
        } catch (const std::exception &e) {
            printLine(QStringLiteral("从本地数据库获取 Workspace 信息失败: ") + failureTextForm(e));
            throw ApiError::unknown(QStringLiteral("无法获取 Workspace 信息：") + failureTextForm(e));
        }
        co_return std::nullopt;
    }
    // A server workspace is read from its own server only.
    if (!api.reachesServerOf(target)) {
        printLine(QStringLiteral("Workspace 所在的服务器已不是当前服务器，跳过自动备份"));
        co_return std::nullopt;
    }
    try {
        ApiService::Options options;
        options.workspaceId = target.id();
        const FromJson<Json> raw;
        const QString path = QStringLiteral("/api/workspaces/%1").arg(target.id());
        ApiResponse<Json> response = co_await api.get<Json>(path, raw, options);
        // A record without its name is a malformed answer: the backups are named and listed by it.
        co_return readAnswerData(std::move(response), [](const Json &data) {
            const Json *name = data.is_object() ? JsonUtils::find(data, {"name"}) : nullptr;
            if (!name || !name->is_string())
                throw JsonTypeError("Workspace 记录没有名称");
            return data;
        });
    } catch (const std::exception &e) {
        // The cause goes on to the run, which tells the user (a sign-in that expired, say).
        printLine(QStringLiteral("从服务器获取 Workspace 信息失败: ") + failureTextForm(e));
        throw;
    }
    co_return std::nullopt;
}

void AutoBackupService::_setRunProblem(std::optional<QString> problem) {
    if (problem == _runProblem)
        return;
    _runProblem = std::move(problem);
    emit runProblemChanged();
    if (_runProblem)
        emit runProblemRaised(*_runProblem);
}

// ---- Pruning ----

QCoro::Task<> AutoBackupService::_cleanOldBackups(BackupFileRules::Context context) {
    ++_pruning;
    try {
        co_await _prune(context);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("清理旧备份失败: ") + failureTextForm(e));
    }
    --_pruning;
    _endWork();
}

int AutoBackupService::storedIntervalMinutes(const std::optional<WorkspaceKey> &workspace) {
    return int(Preferences::instance()
                   .getIntWithin(workspaceSettingKey(BackupSettingNames::interval, workspace), 1, kLongestIntervalMinutes)
                   .value_or(15));
}

int AutoBackupService::storedMaxCount(const std::optional<WorkspaceKey> &workspace) {
    // Zero or fewer would keep none: a damaged count must never empty the folder.
    return int(Preferences::instance()
                   .getIntWithin(workspaceSettingKey(BackupSettingNames::maxCount, workspace), 1, kMostKept)
                   .value_or(20));
}

QCoro::Task<> AutoBackupService::_prune(BackupFileRules::Context context) {
    const qint64 keep = storedMaxCount(context.workspace);
    const QList<Listed> listed = co_await _listFor(context);
    // Only this workspace's own automatic backups count and go: a user's own export in the
    // folder stays, and so does a file of an earlier version, which may be another workspace's.
    QList<BackupRotation::Copy> copies;
    for (const Listed &l : listed)
        if (l.rotated())
            copies.append(BackupRotation::Copy{l.entry.path, l.takenAt()});
    const QStringList gone = BackupRotation::toDelete(copies, keep);
    if (gone.isEmpty())
        co_return;
    for (const QString &path : gone)
        co_await _deleteChecked(path, context, nullptr);
    printLine(QStringLiteral("清理旧备份: 删除了 %1 个").arg(gone.size()));
    emit backupsPruned();
}

bool AutoBackupService::Listed::rotated() const {
    return header && header->automatic && ownership == BackupFileRules::Ownership::own &&
           !BackupFileRules::isOldFormat(header->info) && header->info.contains("storageType");
}

QDateTime AutoBackupService::Listed::takenAt() const {
    if (header)
        if (const std::optional<QDateTime> time = BackupFileRules::headerTime(header->info))
            return *time;
    return entry.modifiedTime;
}

// ---- The timer ----

QCoro::Task<> AutoBackupService::startAutoBackup(int intervalMinutes) {
    return _arm(intervalMinutes, Arming::onStart);
}

QCoro::Task<> AutoBackupService::restartWithNewInterval(int intervalMinutes) {
    return _arm(intervalMinutes, Arming::onNewInterval);
}

QCoro::Task<> AutoBackupService::_arm(int intervalMinutes, Arming arming) {
    const bool onStart = arming == Arming::onStart;
    _calls << (onStart ? QStringLiteral("start:%1") : QStringLiteral("restart:%1")).arg(intervalMinutes);
    _stop();
    const quint64 generation = _timerGeneration;
    _currentWorkspace = co_await ApiService::instance().resolveCurrentWorkspaceKey();
    if (generation != _timerGeneration)
        co_return;
    if (!_currentWorkspace) {
        printLine(onStart ? QStringLiteral("未选择workspace，无法启动自动备份")
                          : QStringLiteral("未选择workspace，无法重新启动自动备份"));
        co_return;
    }
    _backupInterval = minutes(std::clamp(intervalMinutes, 1, kLongestIntervalMinutes));
    printLine((onStart ? QStringLiteral("启动workspace自动备份服务（workspace: %1），间隔: %2 分钟")
                       : QStringLiteral("使用新间隔重新启动workspace自动备份服务（workspace: %1），间隔: %2 分钟"))
                  .arg(_currentWorkspace->storedForm())
                  .arg(intervalMinutes));
    if (onStart) {
        const TimePoint now = _seams.clock();
        const std::optional<QString> last = Preferences::instance().getString(_getWorkspaceKey(BackupSettingNames::lastBackup));
        const std::optional<TimePoint> stored = co_await _loadNextBackupTime();
        if (generation != _timerGeneration)
            co_return;
        const BackupSchedule::NextTime next = BackupSchedule::nextOnStart(now, last, stored, *_backupInterval);
        if (next.stored)
            _nextBackupTime = next.when;
        else
            co_await _saveNextBackupTime(next.when);
    } else {
        co_await _saveNextBackupTime(_seams.clock() + *_backupInterval);
    }
    if (generation == _timerGeneration)
        _scheduleNextTimer();
}

QCoro::Task<> AutoBackupService::stopAutoBackup() {
    _calls << QStringLiteral("stop");
    _stop();
    co_return;
}

void AutoBackupService::_stop() {
    ++_timerGeneration;
    if (_backupTimer) {
        _backupTimer->stop();
        _backupTimer->deleteLater();
        _backupTimer = nullptr;
    }
    _nextBackupTime.reset();
    _backupInterval.reset();
    _currentWorkspace.reset();
    printLine(QStringLiteral("停止自动备份服务"));
}

QCoro::Task<std::optional<AutoBackupService::TimePoint>> AutoBackupService::_loadNextBackupTime() {
    try {
        const std::optional<QString> text = Preferences::instance().getString(_getWorkspaceKey(kNextTime));
        if (!text || text->isEmpty())
            co_return std::nullopt;
        co_return BackupSchedule::parseTime(*text);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("加载下次自动备份时间失败（不影响备份）: ") + failureTextForm(e));
    }
    co_return std::nullopt;
}

QCoro::Task<> AutoBackupService::_saveNextBackupTime(TimePoint when) {
    _nextBackupTime = when;
    try {
        Preferences::instance().setString(_getWorkspaceKey(kNextTime), BackupSchedule::timeText(when));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("保存下次自动备份时间失败（不影响备份）: ") + failureTextForm(e));
    }
    co_return;
}

void AutoBackupService::_scheduleNextTimer() {
    if (!_nextBackupTime || !_backupInterval)
        return;
    milliseconds delay = BackupSchedule::timerDelay(_seams.clock(), *_nextBackupTime);
    // A wait beyond what one QTimer holds is armed in steps; each step looks at the time again.
    const bool step = delay > kLongestTimerStep;
    if (step)
        delay = kLongestTimerStep;
    if (_backupTimer) {
        _backupTimer->stop();
        _backupTimer->deleteLater();
    }
    QTimer *timer = _seams.makeTimer ? _seams.makeTimer() : new QTimer();
    timer->setParent(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const quint64 generation = _timerGeneration;
    connect(timer, &QTimer::timeout, this, [this, generation, step] {
        if (generation != _timerGeneration)
            return;
        if (step)
            _scheduleNextTimer();
        else
            detached(_timedRun(generation), QStringLiteral("自动备份失败: "));
    });
    _backupTimer = timer;
    timer->start(int(delay.count()));
}

QCoro::Task<> AutoBackupService::_timedRun(quint64 generation) {
    // Its result is not looked at: a failed or skipped run waits a full interval too.
    co_await _run(std::nullopt);
    // Stopped, started or restarted meanwhile: that call has set the timer; arm nothing.
    if (generation != _timerGeneration || !_backupInterval)
        co_return;
    co_await _saveNextBackupTime(_seams.clock() + *_backupInterval);
    if (generation == _timerGeneration)
        _scheduleNextTimer();
}

std::optional<qint64> AutoBackupService::getSecondsUntilNextBackup() const {
    if (!_nextBackupTime || !_backupTimer)
        return std::nullopt;
    return BackupSchedule::secondsUntil(_seams.clock(), *_nextBackupTime);
}

QString AutoBackupService::formatTimeUntilNextBackup() const {
    return BackupSchedule::countdownText(getSecondsUntilNextBackup());
}
