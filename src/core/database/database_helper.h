#pragma once

#include "database/database_error.h"
#include "database/database_schema.h"
#include "database/database_worker.h"
#include "database/db.h"
#include "database/transaction.h"
#include "utils/background_work.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

// The local SQLite database that holds the records of local workspaces.
//
// One process-wide instance (`instance()`, made on first use, never destroyed) owns one
// database worker thread and the one connection to
//   <documents folder>/valdrin/agriculture_management.db
// which it opens on first use, creates or upgrades to `schemaVersion`, and keeps open until
// `shutdown` (which runs by itself when the QCoreApplication object is destroyed). Every
// SQLite call runs on the worker thread; code on the UI event loop awaits jobs:
//
//   auto job = [userId, workspaceId, name](Db &d) {
//       return d.insert("INSERT INTO customers (userId, workspaceId, name) VALUES (?, ?, ?)",
//                       {userId, workspaceId, name});
//   };
//   const qint64 id = co_await DatabaseHelper::instance().run(job);
//
// A job is a callable taking `Db &`, run synchronously on the worker; its result (void or any
// copyable value) comes back to the awaiting coroutine, and whatever it throws is rethrown
// there. Jobs run one at a time in the order they were started, so everything one job does is
// never interleaved with another job's statements: a read-check-write that must not be
// overtaken belongs in one job (`transaction`). Capture by value: the job runs on another
// thread. Keep `sqlite3_changes`-style reads (`Db::changes`, `Db::lastInsertRowId`) in the
// job that ran the statement.
//
// Failures of the database layer throw DatabaseError (never ApiError); repositories wrap them
// in their own failure texts, except the file's own problems, whose user's text stands
// (`replaceFailure`).
//
// The connection waits up to `busyTimeout` for a lock that another connection (a second
// instance of the application, a backup tool reading the file) holds, before a statement
// fails with "database is locked". A file that cannot be written, or in a folder that takes no
// new file (its journal could not be made), is refused at open.
//
// Only the file's owner may read it: the folder is made rwx------ and the file rw------- (its
// journal, -wal and -shm files take the file's mode); a folder or file of an earlier version
// that the current user owns loses the rights of the group and of others at open.
//
// Foreign-key enforcement is off on this connection for the whole process: records keep id 0
// for a deleted party, which enforcement would refuse. Do not switch it on.
class DatabaseHelper {
public:
    static constexpr int schemaVersion = DatabaseSchema::version;
    static constexpr std::chrono::milliseconds busyTimeout{5000};
    // The most the connection's page cache holds (SQLite's default is 2 MiB).
    static constexpr int pageCacheKiB = 32 * 1024;

    static DatabaseHelper &instance();

    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

    // Opens the database on the first call (folder and file made when missing, schema created
    // or upgraded in one exclusive transaction); later calls return at once. Overlapping first
    // calls share one open; when it fails, all of them get its DatabaseError, nothing is kept
    // and the next call tries again. `run` and `transaction` call it themselves. A file that
    // cannot be written fails with a DatabaseError (SQLITE_READONLY) and its content is left
    // untouched. Every failure to open carries the user's text of what is wrong
    // (`DatabaseError::userMessage`).
    // After `shutdown` it fails with DatabaseError.
    QCoro::Task<> database();

    // Runs `job(Db &)` on the worker (opening the database first when needed) and returns its
    // result. A job must end with no transaction open: one left open is rolled back and the
    // job fails with DatabaseError.
    //
    // Pass the job as a named local, not as a temporary written inside the co_await:
    //   auto job = [name](Db &d) { ... };
    //   const auto result = co_await helper.run(job);
    // g++ 12 destroys a temporary that lives across a co_await twice, which corrupts the heap
    // when the lambda holds a const copy (a captured `const QString &` parameter, say). The
    // job is copied, so it must be copyable.
    template <typename F>
    auto run(F &&job) -> QCoro::Task<std::invoke_result_t<std::decay_t<F> &, Db &>> {
        static_assert(std::is_lvalue_reference_v<F>, "pass the database job as a named local (see run)");
        using R = std::invoke_result_t<std::decay_t<F> &, Db &>;
        return _run<R>(std::function<R(Db &)>(job));
    }

    // Runs `job(Db &)` as one transaction (BEGIN IMMEDIATE ... COMMIT) in a single job: it is
    // committed when the job returns and rolled back when it throws. Same rules as `run`.
    template <typename F>
    auto transaction(F &&job) -> QCoro::Task<std::invoke_result_t<std::decay_t<F> &, Db &>> {
        static_assert(std::is_lvalue_reference_v<F>, "pass the database job as a named local (see run)");
        using R = std::invoke_result_t<std::decay_t<F> &, Db &>;
        std::function<R(Db &)> inner(job);
        return _run<R>([inner](Db &d) -> R {
            Transaction t(d, Transaction::Mode::Immediate);
            if constexpr (std::is_void_v<R>) {
                inner(d);
                t.commit();
            } else {
                R result = inner(d);
                t.commit();
                return result;
            }
        });
    }

    // The local id of a user name (`users`.`id` where `username` matches), or std::nullopt
    // when no row has that name.
    QCoro::Task<std::optional<qint64>> getCurrentUserId(QString username);
    // The same inside a job.
    static std::optional<qint64> currentUserIdIn(Db &d, const QString &username);

    // Creates the `workspaces` table when probing it fails, printing the two console lines.
    QCoro::Task<> ensureWorkspacesTableExists();

    // The start-up check of the engine: opens and closes an in-memory database on the worker
    // and returns SQLite's version text. Throws DatabaseError when the engine does not work.
    static QCoro::Task<QString> checkEngine();

    // The full path of the database file (not opened by this call).
    QString databasePath() const;

    // Lets the running job and the queued ones finish, closes the connection and stops the
    // worker thread, so that no job outlives the objects it may touch at exit. From then on
    // every call fails with DatabaseError. Registered with qAddPostRoutine when the instance is
    // made, so it runs when the QCoreApplication object is destroyed; a program without one
    // calls it before main returns. Call it on the UI thread, never from a job.
    static void shutdown();

    // ---- Test hooks ----
    // Closes the connection (waiting for the worker), forgets the open state and the
    // statement observer, and makes `documentsDir` the documents folder from now on. After
    // `shutdown` it only changes the folder.
    static void resetForTests(const QString &documentsDir);
    // Called on the worker thread with the text of every statement run on the connection.
    void setStatementObserverForTests(Db::StatementObserver observer);
    // How many times the database file has been opened since the last reset.
    int openCountForTests() const;
    // Jobs handed to the worker whose callers have not yet taken their results.
    int jobsAwaitedForTests() const { return _jobsAwaited; }

private:
    DatabaseHelper() = default;

    // Called only from run/transaction (never inside a co_await expression), so its by-value
    // parameter is safe from the double destruction described at `run`.
    template <typename R>
    QCoro::Task<R> _run(std::function<R(Db &)> job) {
        co_await database();
        QFuture<R> done = _worker.submit([this, job = std::move(job)]() mutable { return _runJob(job); });
        ++_jobsAwaited;
        struct Awaited {
            std::atomic<int> &count;
            ~Awaited() { --count; }
        } awaited{_jobsAwaited};
        if constexpr (std::is_void_v<R>)
            co_await done;
        else
            co_return co_await takenResult(std::move(done));
    }

    template <typename R>
    R _runJob(std::function<R(Db &)> &job) {
        Db &d = _connection();
        try {
            if constexpr (std::is_void_v<R>) {
                job(d);
                _endJob(d, false);
            } else {
                auto result = job(d);
                _endJob(d, false);
                return result;
            }
        } catch (...) {
            _endJob(d, true);
            throw;
        }
    }

    Db &_connection();                           // worker thread
    void _endJob(Db &d, bool failed);            // worker thread
    void _open(const QString &path);             // worker thread
    static void _initDatabase(Db &db, const QString &path); // worker thread
    QString _databasePathLocked() const;

    DatabaseWorker _worker;
    std::atomic<int> _jobsAwaited{0};
    std::unique_ptr<Db> _db; // touched on the worker thread only

    mutable std::mutex _mutex; // guards the members below
    QString _documentsOverride;
    bool _isOpen = false;
    bool _shutDown = false;
    std::optional<QFuture<void>> _opening;
    int _openCount = 0;
    Db::StatementObserver _observer;
};
