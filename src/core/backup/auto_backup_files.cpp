// AutoBackupService: the backup folder and its files: listing and deleting. Restoring one is in
// backup_restore.cpp.
#include "backup/auto_backup_service.h"

#include "backup/backup_data_text.h"
#include "files/outside_file.h"
#include "files/owner_only_files.h"
#include "models/api_error.h"
#include "repositories/workspace_repository.h"
#include "services/api_service.h"
#include "utils/background_work.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace {

// The whole file, read as any file from outside: a folder, a pipe or a huge file placed in the
// backup folder is refused with its words, never waited on or read whole.
QByteArray readWholeFile(const QString &path) { return OutsideFile::read(path); }

// A file's header and, when asked for, its data section's digest, from one read.
struct HeaderRead {
    std::optional<BackupFileRules::Header> header;
    std::optional<BackupDataText::SectionDigest> data;
};

struct HeaderReadJob {
    QString path;
    bool withData = false;
};

HeaderRead readHeaderOfFile(const HeaderReadJob &job) {
    const QByteArray text = readWholeFile(job.path);
    HeaderRead read{BackupFileRules::readHeader(text), std::nullopt};
    if (job.withData && read.header)
        read.data = BackupDataText::textDigest(text);
    return read;
}

bool exists(const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); }

// Why a deletion failed goes to the console and, in the same words, to whoever shows it.
bool refusedDeletion(const QString &why, QString *failure) {
    printLine(QStringLiteral("删除备份失败：") + why);
    if (failure)
        *failure = why;
    return false;
}

} // namespace

// ---- The folder ----

QCoro::Task<QString> AutoBackupService::getAutoBackupDirectory() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/AutoBackups");
    // Owner-only: other users of this computer neither list nor read the backups. A link in
    // the folder's place is refused rather than followed.
    if (!OwnerOnlyFiles::prepareFolder(folder))
        throw std::runtime_error(QStringLiteral("无法使用备份文件夹 %1").arg(folder).toStdString());
    if (!_folderSeen) {
        _folderSeen = true;
        _removeLeftTemporaries(folder);
    }
    co_return folder;
}

// A write's temporary file is "<final name>.<random letters>"; one still there when the
// folder is first used in a process was left by a process that died while writing.
void AutoBackupService::_removeLeftTemporaries(const QString &folder) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (name.startsWith(QStringLiteral("auto_backup_")) && name.contains(QStringLiteral(".json.")) &&
            !name.endsWith(QStringLiteral(".json")))
            QFile::remove(file.filePath());
    }
}

// ---- Listing ----

QCoro::Task<QList<AutoBackupService::BackupEntry>> AutoBackupService::_getAllBackupFiles() {
    QList<BackupEntry> entries;
    try {
        const QString folder = co_await getAutoBackupDirectory();
        // Direct entries only; QDir's name filters would ignore case, so the ending is compared here.
        QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [](const QFileInfo &f) {
                                       return !f.fileName().endsWith(QStringLiteral(".json"), Qt::CaseSensitive);
                                   }),
                    files.end());
        std::stable_sort(files.begin(), files.end(),
                         [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
        for (const QFileInfo &file : files)
            entries.append(BackupEntry{file.filePath(), file.fileName(), file.lastModified(), file.size()});
    } catch (const std::exception &e) {
        printLine(QStringLiteral("获取备份列表失败: ") + failureTextForm(e));
        entries.clear();
    }
    co_return entries;
}

QCoro::Task<std::optional<Json>> AutoBackupService::_parseBackupInfo(QString path) {
    const std::optional<BackupFileRules::Header> header = co_await _readHeader(path);
    if (!header)
        co_return std::nullopt;
    co_return Json(header->info);
}

// Every file is read and decoded in full (text that is not JSON after a valid header means no
// header), off the event loop; a file is read again only when it is no longer the file read
// (BackupFileNote::Identity).
QCoro::Task<std::optional<BackupFileRules::Header>> AutoBackupService::_readHeader(QString path, bool learnData) {
    // Taken before the read: a file changed while it is read is another file when next looked at.
    const std::optional<BackupFileNote::Identity> file = BackupFileNote::Identity::of(path);
    if (!file)
        co_return std::nullopt;
    const auto cached = _headers.constFind(path);
    if (cached != _headers.constEnd() && cached->file == *file) {
        if (!cached->failure.isEmpty())
            printLine(QStringLiteral("解析备份文件失败: ") + path + QStringLiteral(", ") + cached->failure);
        co_return std::optional<BackupFileRules::Header>(cached->header);
    }
    CachedHeader entry{*file, std::nullopt, QString(), std::nullopt};
    try {
        ++_fileReads[path];
        HeaderRead read = co_await runInBackground(HeaderReadJob{path, learnData}, &readHeaderOfFile);
        entry.header = std::move(read.header);
        if (read.data)
            entry.data = BackupFileNote::Data{read.data->digest, read.data->length};
    } catch (const std::exception &e) {
        entry.failure = failureTextForm(e);
        printLine(QStringLiteral("解析备份文件失败: ") + path + QStringLiteral(", ") + entry.failure);
    }
    _headers.insert(path, entry);
    co_return std::optional<BackupFileRules::Header>(entry.header);
}

QCoro::Task<AutoBackupService::CurrentContext> AutoBackupService::_currentContext() {
    CurrentContext current;
    const std::optional<QString> username = _signedInUser();
    ApiService &api = ApiService::instance();
    if (!username) {
        current.missing = Missing::user;
        co_return current;
    }
    if (!api.getWorkspaceId()) {
        current.missing = Missing::workspace;
        co_return current;
    }
    std::optional<Json> record;
    try {
        record = co_await api.readCurrentWorkspace();
    } catch (const std::exception &e) {
        // The cause (a busy database, a refused connection) goes with the failure to the screen.
        current.missing = Missing::record;
        current.recordProblem = failureMessage(e);
        co_return current;
    }
    // Read after the record, which stores a storage type that was not known yet; the instance
    // is looked up again, as after every wait.
    const std::optional<WorkspaceKey> workspace = ApiService::instance().currentWorkspaceKey();
    // A record without its name tells nothing: the backups are named and listed by it.
    const Json *name = record && record->is_object() ? JsonUtils::find(*record, {"name"}) : nullptr;
    if (!record || !workspace || !name || !name->is_string()) {
        current.missing = Missing::record;
        current.recordProblem = QStringLiteral("无法获取 Workspace 信息");
        co_return current;
    }
    current.context = BackupFileRules::Context{*username, *workspace, JsonUtils::textAt(*record, {"name"})};
    co_return current;
}

QCoro::Task<QList<AutoBackupService::Listed>> AutoBackupService::_listFor(BackupFileRules::Context context,
                                                                         bool decideOldFormat, bool learnData) {
    using BackupFileRules::Ownership;
    QList<Listed> listed;
    bool workspacesRead = context.workspaces.has_value();
    const QList<BackupEntry> files = co_await _getAllBackupFiles();
    for (const BackupEntry &file : files) {
        std::optional<BackupFileRules::Header> header = co_await _readHeader(file.path, learnData);
        const std::optional<Json> info = header ? std::optional<Json>(header->info) : std::nullopt;
        Ownership ownership = BackupFileRules::ownership(info, file.fileName, context);
        // The user's workspaces are read once, and only when a file of an earlier version needs them.
        if (ownership == Ownership::undecided && decideOldFormat && !workspacesRead) {
            workspacesRead = true;
            co_await _readKnownWorkspaces(context);
            ownership = BackupFileRules::ownership(info, file.fileName, context);
        }
        if (ownership == Ownership::other)
            continue;
        Listed l{file, std::move(header), ownership};
        l.entry.undecided = ownership == Ownership::undecided;
        l.entry.withoutId = l.entry.undecided && l.header && !BackupFileRules::isOldFormat(l.header->info);
        if (l.header)
            l.entry.backupTime = BackupFileRules::headerTime(l.header->info);
        listed.append(std::move(l));
    }
    co_return listed;
}

QCoro::Task<std::optional<QString>> AutoBackupService::_readKnownWorkspaces(BackupFileRules::Context &context) {
    try {
        WorkspaceRepository repository;
        const QList<Workspace> all = co_await repository.getWorkspaces();
        const QString address = ApiService::instance().baseUrl();
        QList<BackupFileRules::KnownWorkspace> known;
        for (const Workspace &w : all)
            known.append(BackupFileRules::KnownWorkspace{WorkspaceKey::of(w, address), w.name});
        context.workspaces = std::move(known);
        co_return std::nullopt;
    } catch (const std::exception &e) {
        // Not guessed: the files of an earlier version stay undecided, and the question says why.
        printLine(QStringLiteral("读取 Workspace 列表失败，无法判断旧版本备份属于哪个 Workspace: ") + failureTextForm(e));
        co_return failureMessage(e);
    }
}

QCoro::Task<QList<AutoBackupService::BackupEntry>> AutoBackupService::getBackupList() {
    QList<BackupEntry> entries;
    try {
        const CurrentContext current = co_await _currentContext();
        switch (current.missing) {
        case Missing::user:
            printLine(QStringLiteral("未登录，无法获取备份列表"));
            co_return entries;
        case Missing::workspace:
            printLine(QStringLiteral("未选择 workspace，无法获取备份列表"));
            co_return entries;
        case Missing::record:
            // Not "no backups": which files are this workspace's cannot be told without it.
            printLine(QStringLiteral("无法获取 workspace 信息"));
            throw ApiError(current.recordProblem);
        case Missing::nothing:
            break;
        }
        const QList<Listed> listed = co_await _listFor(*current.context, true);
        for (const Listed &l : listed)
            entries.append(l.entry);
        // A file copied into the folder is new by its modification time: backups are ordered by
        // when they were taken.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const BackupEntry &a, const BackupEntry &b) { return a.shownTime() > b.shownTime(); });
    } catch (const std::exception &e) {
        // The caller says why: an unread list is no empty one.
        printLine(QStringLiteral("获取过滤后的备份列表失败: ") + failureTextForm(e));
        throw;
    }
    co_return entries;
}

// ---- Deleting ----

QCoro::Task<bool> AutoBackupService::deleteBackup(QString path, QString *failure) {
    if (!exists(path))
        co_return refusedDeletion(QStringLiteral("备份文件不存在"), failure);
    try {
        const CurrentContext current = co_await _currentContext();
        if (current.missing != Missing::nothing)
            co_return refusedDeletion(QStringLiteral("未登录或未选择 workspace"), failure);
        co_return co_await _deleteChecked(path, *current.context, failure);
    } catch (const std::exception &e) {
        co_return refusedDeletion(failureTextForm(e), failure);
    }
}

QCoro::Task<bool> AutoBackupService::_deleteChecked(QString path, BackupFileRules::Context context, QString *failure) {
    try {
        if (!exists(path))
            co_return refusedDeletion(QStringLiteral("备份文件不存在"), failure);
        const std::optional<Json> header = co_await _parseBackupInfo(path);
        switch (BackupFileRules::checkBeforeDeleting(header, context)) {
        case BackupFileRules::Verdict::otherUserOrWorkspace:
            co_return refusedDeletion(QStringLiteral("无权删除其他用户或其他 workspace 的备份"), failure);
        case BackupFileRules::Verdict::otherWorkspace:
            co_return refusedDeletion(QStringLiteral("无权删除其他 workspace 的备份"), failure);
        case BackupFileRules::Verdict::allowed:
            break;
        }
        QFile file(path);
        if (!file.remove()) {
            // The system's own words stay on the console.
            printLine(QStringLiteral("删除备份文件失败: ") + path + QStringLiteral(", ") + file.errorString());
            co_return refusedDeletion(QStringLiteral("备份文件无法删除，请检查文件是否被占用或是否有写入权限"), failure);
        }
        _headers.remove(path);
        printLine(QStringLiteral("删除备份成功: ") + path);
        co_return true;
    } catch (const std::exception &e) {
        co_return refusedDeletion(failureTextForm(e), failure);
    }
}

QCoro::Task<int> AutoBackupService::deleteAllBackups(QList<BackupEntry> asked) {
    int deleted = 0;
    try {
        for (const BackupEntry &entry : asked) {
            // Not a fresh listing: the user was asked about these files, and a backup written
            // while the question was open was not among them. A file now in a listed one's
            // place is another file.
            const QFileInfo now(entry.path);
            if (now.exists() && (now.lastModified() != entry.modifiedTime || now.size() != entry.size)) {
                printLine(QStringLiteral("删除备份跳过：文件在列出后已改变: ") + entry.path);
                continue;
            }
            const bool ok = co_await deleteBackup(entry.path);
            if (ok)
                ++deleted;
        }
    } catch (const std::exception &e) {
        printLine(QStringLiteral("删除所有备份失败: ") + failureTextForm(e));
    }
    co_return deleted;
}
