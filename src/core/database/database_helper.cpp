#include "database/database_helper.h"

#include "database/database_ownership.h"
#include "database/database_schema.h"
#include "database/database_upgrade.h"
#include "files/owner_only_files.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

namespace {
// SQLite opens a file that it may not write for reading only, without a word, and the first
// write then fails deep inside some user action. A file marked read-only counts too, even for
// an account that could write it anyway (root, an administrator): the mark says it must not
// change, and on Windows it is the only sign.
void refuseReadOnly(const Db &db, const QString &path) {
    const bool marked = !(QFile::permissions(path) & QFileDevice::WriteOwner);
    if (db.isReadOnly() || marked) {
        const QString text = DatabaseError::readOnlyFileText(path);
        throw DatabaseError(text, SQLITE_READONLY, text);
    }
}

// Every write makes its rollback journal beside the file: in a folder that takes no new file the
// database opens and reads, and the first save fails. A folder marked read-only counts too, as
// a file does; on Windows that mark on a folder means nothing (Explorer sets it for its own
// use), so there only the trial file decides.
void refuseUnwritableFolder(const QString &folder) {
    QTemporaryFile trial(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    bool writable = trial.open();
#ifndef Q_OS_WIN
    writable = writable && (QFile::permissions(folder) & QFileDevice::WriteOwner);
#endif
    if (!writable) {
        const QString text = DatabaseError::readOnlyFolderText(folder);
        throw DatabaseError(text, SQLITE_READONLY_DIRECTORY, text);
    }
}

// The books are the shop's alone: a folder and file made here are their owner's from the start
// (rwx------, rw-------), which gives the file's journal, -wal and -shm files the same mode.
// An existing file is not touched before it is accepted (`restrictAccepted`): a file that is
// refused keeps its bytes and its rights.
void prepareFolderAndFile(const QString &folder, const QString &path) {
    if (!QFileInfo(folder).isDir() && !OwnerOnlyFiles::prepareFolder(folder))
        throw DatabaseError(QStringLiteral("无法创建数据库目录: ") + folder, SQLITE_CANTOPEN,
                            QStringLiteral("无法创建数据库文件夹，请检查上级文件夹的写入权限: ") + folder);
    refuseUnwritableFolder(folder);
    if (!QFileInfo::exists(path) && !OwnerOnlyFiles::createFile(path) && !QFileInfo::exists(path))
        throw DatabaseError(QStringLiteral("无法创建数据库文件: ") + path, SQLITE_CANTOPEN,
                            DatabaseError::readOnlyFolderText(folder));
}

// Once the file is accepted as the books: a folder or file from an earlier version (0755,
// 0644, with -wal and -shm of another connection) loses the rights of the group and of others
// when the current user owns it.
void restrictAccepted(const QString &folder, const QString &path) {
    if (!OwnerOnlyFiles::restrictExisting(folder))
        qInfo().noquote() << QStringLiteral("无法收紧数据库目录的权限: ") + folder;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFileInfo::exists(file) && !OwnerOnlyFiles::restrictExisting(file))
            qInfo().noquote() << QStringLiteral("无法收紧数据库文件的权限: ") + file;
    }
}

DatabaseError refusedAsDamaged(const QString &reason, int code, const QString &path) {
    return DatabaseError(reason, code, DatabaseError::describeFileProblem(SQLITE_CORRUPT, path));
}
} // namespace

DatabaseHelper &DatabaseHelper::instance() {
    // Never destroyed: a destructor would run among the statics, after the objects a running
    // job may touch are gone; the worker is stopped by `shutdown` instead, while the
    // application object is destroyed.
    static DatabaseHelper *const helper = [] {
        auto *made = new DatabaseHelper();
        qAddPostRoutine(&DatabaseHelper::shutdown);
        return made;
    }();
    return *helper;
}

void DatabaseHelper::shutdown() {
    DatabaseHelper &self = instance();
    {
        std::lock_guard lock(self._mutex);
        if (self._shutDown)
            return;
        self._shutDown = true;
    }
    // Queued behind the jobs already started, so they run on the open connection first.
    self._worker.submit([&self] { self._db.reset(); });
    self._worker.stop();
    std::lock_guard lock(self._mutex);
    self._isOpen = false;
    self._opening.reset();
}

QString DatabaseHelper::databasePath() const {
    std::lock_guard lock(_mutex);
    return _databasePathLocked();
}

QString DatabaseHelper::_databasePathLocked() const {
    const QString documents = _documentsOverride.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : _documentsOverride;
    if (documents.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("valdrin/agriculture_management.db")));
}

QCoro::Task<> DatabaseHelper::database() {
    QFuture<void> opening;
    {
        std::lock_guard lock(_mutex);
        if (_shutDown)
            throw DatabaseError(QStringLiteral("数据库已关闭"), SQLITE_MISUSE);
        if (_isOpen)
            co_return;
        if (!_opening) {
            const QString path = _databasePathLocked();
            _opening = _worker.submit([this, path] { _open(path); });
        }
        opening = *_opening;
    }
    co_await opening;
}

void DatabaseHelper::_open(const QString &path) {
    try {
        if (path.isEmpty())
            throw DatabaseError(QStringLiteral("找不到用户的文档目录"), SQLITE_CANTOPEN,
                                QStringLiteral("找不到用户的文档文件夹，无法打开本地数据库"));
        const QString folder = QFileInfo(path).absolutePath();
        prepareFolderAndFile(folder, path);
        std::unique_ptr<Db> db = Db::open(path);
        refuseReadOnly(*db, path);
        db->setBusyTimeout(busyTimeout);
        {
            std::lock_guard lock(_mutex);
            ++_openCount;
        }
        db->setStatementObserver([this](const QString &sql) {
            Db::StatementObserver observer;
            {
                std::lock_guard lock(_mutex);
                observer = _observer;
            }
            if (observer)
                observer(sql);
        });
        // Enforcement stays off for the whole process, whatever SQLite was built with.
        db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // The books of a few years (100,000 sales) fill tens of megabytes; in SQLite's default
        // page cache of 2 MiB a list read again goes back to the file for nearly every row. The
        // cache grows only as pages are read, up to this size (in KiB).
        db->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(pageCacheKiB));
        // SQLite reads the schema only when a statement needs it: read here, a damaged file is
        // refused at open instead of failing every list afterwards.
        db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // Another program's file, whatever version number it carries, is refused before anything
        // is written into it; a file of ours that lacks columns is refused inside the upgrade's
        // transaction, before its commit (it would fail every list with a bare operation text).
        if (DatabaseOwnership::isForeign(*db))
            throw DatabaseError(QStringLiteral("not this program's database"), SQLITE_NOTADB,
                                DatabaseError::describeFileProblem(SQLITE_NOTADB, path));
        _initDatabase(*db, path);
        restrictAccepted(folder, path);
        DatabaseSchema::ensureIndexes(*db);
        _db = std::move(db);
        std::lock_guard lock(_mutex);
        _isOpen = true;
        _opening.reset();
    } catch (const DatabaseError &e) {
        // The connection (if any) is closed by now; the next call starts again. Whatever kept
        // the database from opening reaches the user: no local record can be read or written.
        {
            std::lock_guard lock(_mutex);
            _opening.reset();
        }
        if (e.userMessage())
            throw;
        throw DatabaseError(e.message(), e.code(), DatabaseError::cannotOpenText(path));
    } catch (...) {
        std::lock_guard lock(_mutex);
        _opening.reset();
        throw;
    }
}

// Creation and upgrade run in one exclusive transaction together with the reading and writing
// of the version, and the file's tables are checked before it commits, so a failure anywhere,
// or a file of ours too damaged to serve, leaves the file as it was. A file of a newer version
// than ours is left exactly as it is.
void DatabaseHelper::_initDatabase(Db &db, const QString &path) {
    if (db.userVersion() == schemaVersion) {
        if (DatabaseOwnership::lacksTablesOrColumns(db))
            throw refusedAsDamaged(QStringLiteral("tables or columns missing"), SQLITE_CORRUPT, path);
        return;
    }
    Transaction transaction(db, Transaction::Mode::Exclusive);
    const int version = db.userVersion();
    if (version == 0) {
        DatabaseSchema::onCreate(db);
    } else if (version < schemaVersion) {
        try {
            DatabaseUpgrade::onUpgrade(db, version, schemaVersion);
        } catch (const DatabaseError &e) {
            // Every step reads the shape its version had: one that meets a table or column of
            // another shape finds a file that was damaged or changed by another program.
            if (e.primaryCode() == SQLITE_ERROR)
                throw refusedAsDamaged(e.message(), e.code(), path);
            throw;
        }
    }
    if (version < schemaVersion) {
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
        if (DatabaseOwnership::lacksTablesOrColumns(db))
            throw refusedAsDamaged(QStringLiteral("tables or columns missing"), SQLITE_CORRUPT, path);
    }
    transaction.commit();
}

Db &DatabaseHelper::_connection() {
    if (!_db)
        throw DatabaseError(QStringLiteral("数据库未打开"), SQLITE_MISUSE);
    return *_db;
}

void DatabaseHelper::_endJob(Db &d, bool failed) {
    if (!d.isInTransaction())
        return;
    try {
        d.exec(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &e) {
        qInfo().noquote() << QStringLiteral("事务回滚失败: ") + e.message();
    }
    if (!failed)
        throw DatabaseError(QStringLiteral("数据库任务结束时事务仍未提交，已回滚"), SQLITE_MISUSE);
}

std::optional<qint64> DatabaseHelper::currentUserIdIn(Db &d, const QString &username) {
    const std::optional<Row> row = d.queryFirst(QStringLiteral("SELECT id FROM users WHERE username = ?"), {username});
    if (!row)
        return std::nullopt;
    return row->integer(QStringLiteral("id"));
}

QCoro::Task<std::optional<qint64>> DatabaseHelper::getCurrentUserId(QString username) {
    auto job = [username](Db &d) { return currentUserIdIn(d, username); };
    co_return co_await run(job);
}

QCoro::Task<> DatabaseHelper::ensureWorkspacesTableExists() {
    auto job = [](Db &d) {
        try {
            d.query(QStringLiteral("SELECT 1 FROM workspaces LIMIT 1"));
            return;
        } catch (const DatabaseError &) {
            // Any failure of the probe counts as a missing table.
        }
        qInfo().noquote() << QStringLiteral("workspaces 表不存在，正在创建...");
        d.exec(DatabaseSchema::createTable(QStringLiteral("workspaces"), DatabaseSchema::Create::IfNotExists));
        qInfo().noquote() << QStringLiteral("✓ workspaces 表已创建");
    };
    co_await run(job);
}

QCoro::Task<QString> DatabaseHelper::checkEngine() {
    QFuture<QString> done = instance()._worker.submit([] {
        std::unique_ptr<Db> probe = Db::openInMemory();
        return probe->scalar(QStringLiteral("SELECT sqlite_version()")).toString();
    });
    co_return co_await takenResult(std::move(done));
}

void DatabaseHelper::resetForTests(const QString &documentsDir) {
    DatabaseHelper &self = instance();
    bool running = false;
    {
        std::lock_guard lock(self._mutex);
        running = !self._shutDown;
    }
    if (running)
        self._worker.submit([&self] { self._db.reset(); }).waitForFinished();
    std::lock_guard lock(self._mutex);
    self._documentsOverride = documentsDir;
    self._isOpen = false;
    self._opening.reset();
    self._openCount = 0;
    self._observer = nullptr;
}

void DatabaseHelper::setStatementObserverForTests(Db::StatementObserver observer) {
    std::lock_guard lock(_mutex);
    _observer = std::move(observer);
}

int DatabaseHelper::openCountForTests() const {
    std::lock_guard lock(_mutex);
    return _openCount;
}
