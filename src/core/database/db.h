#pragma once

#include "database/row.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection and the statement API that the database jobs use.
//
// A `Db` belongs to the thread that opened it: in the application that is the database worker
// (see DatabaseHelper), and every method throws `DatabaseError` (SQLITE_MISUSE) when called
// from any other thread. Never keep a `Db &` beyond the job that received it.
//
// Values go into SQL only as bound parameters ("?" placeholders, one QVariant each, in order):
//   null QVariant          -> NULL
//   bool, integer types    -> INTEGER
//   double, float          -> REAL
//   QString                -> TEXT (an empty or null QString is the empty text, not NULL)
//   QByteArray             -> BLOB
// Any other type throws DatabaseError (SQLITE_MISMATCH). Identifiers (table and column names)
// are never bound: they come from fixed lists in code, never from input.
//
// Each call runs exactly one statement; SQL with a second statement after the first throws.
// Every SQLite failure throws DatabaseError with SQLite's message and extended result code.
//
// The connection keeps the statements it compiled, by SQL text, for the next call with the
// same text (the most recently used `statementCacheSize`): compiling costs about as much as
// running a small statement, and a list or a write runs the same few texts again and again.
// A kept statement is reset and its values cleared when each call ends, so it holds no lock
// between calls; SQLite compiles it afresh by itself when the schema has changed since.
class Db {
    struct StatementDeleter {
        void operator()(sqlite3_stmt *stmt) const;
    };

public:
    using StatementObserver = std::function<void(const QString &sql)>;

    // One statement prepared once and run many times with new values, for the loops that write
    // thousands of rows in one job. Binding follows the rules above; each run resets the
    // statement and binds all its parameters afresh. It belongs to the job that prepared it and
    // must not outlive its `Db`.
    class Prepared {
    public:
        // Runs the statement once, discarding any rows; returns the rows changed.
        int exec(const QVariantList &params);
        // Runs an INSERT once and returns the rowid of the row it inserted.
        qint64 insert(const QVariantList &params);

    private:
        friend class Db;
        Prepared(Db &db, QString sql, std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt)
            : _db(&db), _sql(std::move(sql)), _stmt(std::move(stmt)) {}
        Db *_db;
        QString _sql;
        std::unique_ptr<sqlite3_stmt, StatementDeleter> _stmt;
    };

    // One row of a statement as it is stepped (`forEachRow`), read in place: no value of it is
    // kept anywhere unless the reader keeps it. Its readers give what Row's give for the same
    // stored value (a stored type read as another converts as QVariant converts it), and a
    // text is the one the connection shares (see `query`). Valid only during the call that
    // received it.
    class Cursor {
    public:
        const QStringList &columns() const { return *_columns; }
        // The same object for every row of one statement run.
        const std::shared_ptr<const QStringList> &sharedColumns() const { return _columns; }
        // The position of a column: -1 when missing (`indexOf`); DatabaseError (`columnIndex`).
        qsizetype indexOf(QAnyStringView column) const { return Row::indexIn(*_columns, column); }
        qsizetype columnIndex(QAnyStringView column) const { return Row::requireIndexIn(*_columns, column); }
        // std::nullopt for NULL; a position out of range throws DatabaseError.
        std::optional<qint64> integerAt(qsizetype index) const;
        std::optional<double> realAt(qsizetype index) const;
        std::optional<QString> textAt(qsizetype index) const;
        QVariant valueAt(qsizetype index) const;
        // The whole row, as `query` gives it.
        Row row() const;

    private:
        friend class Db;
        Cursor(Db &db, sqlite3_stmt *stmt, std::shared_ptr<const QStringList> columns)
            : _db(&db), _stmt(stmt), _columns(std::move(columns)) {}
        int _checked(qsizetype index) const;
        Db *_db;
        sqlite3_stmt *_stmt;
        std::shared_ptr<const QStringList> _columns;
    };

    // Opens the file at `path`, creating it when missing (the folder must exist). The calling
    // thread becomes the owner. Throws DatabaseError when SQLite cannot open it. A failure of
    // a statement that is the file's own (read-only, locked, damaged ...) carries its user's
    // text with this path (`DatabaseError::userMessage`).
    static std::unique_ptr<Db> open(const QString &path);
    // A private in-memory database (":memory:"), owned by the calling thread.
    static std::unique_ptr<Db> openInMemory();
    ~Db(); // closes the connection; an open transaction is rolled back by SQLite

    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Runs one statement, discarding any rows; returns the rows changed (`changes()`).
    int exec(const QString &sql, const QVariantList &params = {});
    // Runs one statement and returns all its rows.
    Rows query(const QString &sql, const QVariantList &params = {});
    // Runs one statement and hands each row to `each` as it is stepped; returns the number of
    // rows. A reader of thousands of rows makes its records straight from the statement, with
    // no Row in between. `each` may throw: the statement ends and the exception passes on.
    qsizetype forEachRow(const QString &sql, const QVariantList &params, const std::function<void(const Cursor &)> &each);
    // The first row, or std::nullopt when the statement gave none.
    std::optional<Row> queryFirst(const QString &sql, const QVariantList &params = {});
    // The first column of the first row; a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT and returns the rowid of the row it inserted.
    qint64 insert(const QString &sql, const QVariantList &params = {});
    // Prepares one statement to be run many times (see Prepared). Throws DatabaseError when
    // SQLite refuses it or it holds a second statement.
    Prepared prepare(const QString &sql);

    // Rows changed by the last INSERT, UPDATE or DELETE on this connection. Read it in the
    // same job as the statement: another job's statement replaces it.
    int changes() const;
    qint64 lastInsertRowId() const;
    // True while a transaction (BEGIN ... COMMIT/ROLLBACK) is open on this connection.
    bool isInTransaction() const;
    // True when SQLite opened the file for reading only (it does so without failing when the
    // file may not be written).
    bool isReadOnly() const;
    // How long a statement waits for a lock held by another connection before it fails with
    // SQLITE_BUSY ("database is locked").
    void setBusyTimeout(std::chrono::milliseconds timeout);

    // Column names of a table in their stored order (empty when the table does not exist).
    QStringList columnNames(const QString &table);
    bool tableExists(const QString &table);
    // PRAGMA user_version.
    int userVersion();

    // Whether the data may have changed since another stamp of the same connection was taken:
    // a number of this connection alone, the rows it changed so far (rolled-back changes
    // included) and the commits of other connections ("PRAGMA data_version"). Equal stamps mean
    // that every read between them saw the same rows, so what one read learnt (a count, where a
    // page ended) still holds for the next.
    struct DataStamp {
        quint64 connection = 0;
        qint64 ownChanges = 0;
        qint64 othersCommits = 0;
        bool operator==(const DataStamp &) const = default;
    };
    DataStamp dataStamp();

    // How many compiled statements the connection keeps (see the top of this file).
    static constexpr std::size_t statementCacheSize = 64;
    // How many it keeps now.
    std::size_t cachedStatementCount() const { return _statements.size(); }

    // Called with the text of every statement before it runs, on the owning thread.
    void setStatementObserver(StatementObserver observer) { _observer = std::move(observer); }
    // Whether the calling thread is the one that owns this connection.
    bool isOwnerThread() const { return std::this_thread::get_id() == _owner; }

private:
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    // A kept statement, and whether a call is running it now.
    struct Cached {
        Statement stmt;
        quint64 lastUse = 0;
        bool busy = false;
    };
    struct TextHash {
        std::size_t operator()(const QString &text) const noexcept { return qHash(text); }
    };
    // One statement lent to one call (db.cpp).
    class Lease;
    // The short texts read so far, each held once (db.cpp).
    class SharedTexts;

    Db(sqlite3 *handle, QString path);
    // `path` is the file's path for the user's texts of a failure (empty in memory).
    static std::unique_ptr<Db> _open(const QByteArray &name, const QString &path);
    void _checkThread() const;
    [[noreturn]] void _fail(int code) const;
    Lease _prepare(const QString &sql, const QVariantList &params);
    // The kept statement of this text, compiled and kept when there is none yet.
    Lease _lease(const QString &sql);
    Statement _compile(const QString &sql);
    void _bindAll(sqlite3_stmt *stmt, const QVariantList &params);
    void _bind(sqlite3_stmt *stmt, int index, const QVariant &value);
    // Steps once; true when a row is ready, false when the statement is done.
    bool _step(sqlite3_stmt *stmt);
    // Runs a statement, handing each row to `each`; the column names (also without a row).
    std::shared_ptr<const QStringList> _run(const QString &sql, const QVariantList &params,
                                            const std::function<void(const Cursor &)> &each, qsizetype &count);

    sqlite3 *_handle;
    quint64 _serial;
    QString _path;
    std::thread::id _owner;
    StatementObserver _observer;
    std::unordered_map<QString, Cached, TextHash> _statements;
    quint64 _uses = 0;
    std::unique_ptr<SharedTexts> _texts;
};
