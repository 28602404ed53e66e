#include "database/db.h"

#include "database/database_error.h"

#include <sqlite3.h>

#include <QHash>

#include <atomic>
#include <utility>

namespace {
// True when `rest` holds nothing but blanks and semicolons.
bool onlyBlanks(const char *rest) {
    for (; *rest; ++rest) {
        const char c = *rest;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';')
            return false;
    }
    return true;
}

QVariant columnValue(sqlite3_stmt *stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}
} // namespace

void Db::StatementDeleter::operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }

// The short texts that the connection's results hold, each held once. A list's rows repeat the
// same product names, days and notes, page after page of a whole read, and every value read
// would otherwise be a heap block of its own, made on the database worker and freed with the
// records (a list of 100,000 sales on screen). The raw bytes are looked up without a copy; long
// texts, which seldom repeat, are read as they are. The table keeps at most kMostTexts texts
// and starts afresh when full, so that reading every note of a large file cannot fill the
// memory with texts that no record holds any more.
class Db::SharedTexts {
public:
    QVariant value(sqlite3_stmt *stmt, int i) {
        if (sqlite3_column_type(stmt, i) != SQLITE_TEXT)
            return columnValue(stmt, i);
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        const int bytes = sqlite3_column_bytes(stmt, i);
        if (bytes == 0 || bytes > kShortTextBytes)
            return QVariant(QString::fromUtf8(text, bytes));
        const auto found = _texts.constFind(QByteArray::fromRawData(text, bytes));
        if (found != _texts.cend())
            return QVariant(*found);
        const QString value = QString::fromUtf8(text, bytes);
        if (_texts.size() >= kMostTexts)
            _texts.clear();
        _texts.insert(QByteArray(text, bytes), value);
        return QVariant(value);
    }

private:
    static constexpr int kShortTextBytes = 48; // sixteen Chinese characters
    static constexpr qsizetype kMostTexts = 16384;
    QHash<QByteArray, QString> _texts;
};

namespace {
// Numbers the connections of the process, so that no two share one, even at one address.
std::atomic<quint64> connectionSerials{0};
} // namespace

Db::Db(sqlite3 *handle, QString path)
    : _handle(handle), _serial(++connectionSerials), _path(std::move(path)), _owner(std::this_thread::get_id()),
      _texts(std::make_unique<SharedTexts>()) {}

// Ends its call: a kept statement is reset (which ends its read) and freed for the next call;
// one compiled for this call alone is finalized.
class Db::Lease {
public:
    explicit Lease(Cached &cached) : _stmt(cached.stmt.get()), _cached(&cached) { cached.busy = true; }
    explicit Lease(Statement own) : _stmt(own.get()), _own(std::move(own)) {}
    Lease(Lease &&other) noexcept
        : _stmt(std::exchange(other._stmt, nullptr)), _cached(std::exchange(other._cached, nullptr)),
          _own(std::move(other._own)) {}
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    Lease &operator=(Lease &&) = delete;
    ~Lease() {
        if (!_cached)
            return;
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
        _cached->busy = false;
    }
    sqlite3_stmt *get() const { return _stmt; }

private:
    sqlite3_stmt *_stmt;
    Cached *_cached = nullptr;
    Statement _own;
};

Db::~Db() {
    _statements.clear(); // finalized before the connection closes
    sqlite3_close_v2(_handle);
}

std::unique_ptr<Db> Db::_open(const QByteArray &name, const QString &path) {
    sqlite3 *handle = nullptr;
    // No mutex of SQLite's own around each call: a connection is used on its owner's thread
    // alone (`_checkThread`), and a list of 100,000 rows makes millions of calls.
    const int rc = sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        throw DatabaseError(message, rc, path.isEmpty() ? std::nullopt : DatabaseError::describeFileProblem(rc, path));
    }
    sqlite3_extended_result_codes(handle, 1);
    return std::unique_ptr<Db>(new Db(handle, path));
}

std::unique_ptr<Db> Db::open(const QString &path) { return _open(path.toUtf8(), path); }

std::unique_ptr<Db> Db::openInMemory() { return _open(QByteArrayLiteral(":memory:"), QString()); }

void Db::_checkThread() const {
    if (!isOwnerThread())
        throw DatabaseError(QStringLiteral("数据库连接只能在数据库线程上使用"), SQLITE_MISUSE);
}

void Db::_fail(int code) const {
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(_handle)), code,
                        _path.isEmpty() ? std::nullopt : DatabaseError::describeFileProblem(code, _path));
}

void Db::_bind(sqlite3_stmt *stmt, int index, const QVariant &value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            // A null data pointer would bind NULL: the empty text stays a text.
            rc = sqlite3_bind_text64(stmt, index, text.isEmpty() ? "" : text.constData(), quint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray blob = value.toByteArray();
            rc = blob.isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                : sqlite3_bind_blob64(stmt, index, blob.constData(), quint64(blob.size()),
                                                      SQLITE_TRANSIENT);
            break;
        }
        default:
            throw DatabaseError(QStringLiteral("不支持的参数类型: ") + QString::fromLatin1(value.typeName()),
                                SQLITE_MISMATCH);
        }
    }
    if (rc != SQLITE_OK)
        _fail(rc);
}

Db::Statement Db::_compile(const QString &sql) {
    _checkThread();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(_handle, utf8.constData(), int(utf8.size()), &raw, &tail);
    Statement stmt(raw);
    if (rc != SQLITE_OK)
        _fail(rc);
    if (!stmt)
        throw DatabaseError(QStringLiteral("SQL 语句为空"), SQLITE_MISUSE);
    if (tail && !onlyBlanks(tail))
        throw DatabaseError(QStringLiteral("一次只能执行一条 SQL 语句"), SQLITE_MISUSE);
    return stmt;
}

void Db::_bindAll(sqlite3_stmt *stmt, const QVariantList &params) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size())
        throw DatabaseError(QStringLiteral("参数个数不符：语句需要 %1 个，给出 %2 个").arg(expected).arg(params.size()),
                            SQLITE_RANGE);
    for (int i = 0; i < expected; ++i)
        _bind(stmt, i + 1, params.at(i));
}

Db::Lease Db::_lease(const QString &sql) {
    const auto found = _statements.find(sql);
    if (found != _statements.end()) {
        if (!found->second.busy) {
            found->second.lastUse = ++_uses;
            return Lease(found->second);
        }
        return Lease(_compile(sql)); // the same text is still running: a statement of its own
    }
    Statement stmt = _compile(sql);
    if (_statements.size() >= statementCacheSize) {
        auto oldest = _statements.end();
        for (auto it = _statements.begin(); it != _statements.end(); ++it)
            if (!it->second.busy && (oldest == _statements.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == _statements.end())
            return Lease(std::move(stmt));
        _statements.erase(oldest);
    }
    Cached &kept = _statements[sql];
    kept.stmt = std::move(stmt);
    kept.lastUse = ++_uses;
    return Lease(kept);
}

Db::Lease Db::_prepare(const QString &sql, const QVariantList &params) {
    _checkThread();
    if (_observer)
        _observer(sql);
    Lease stmt = _lease(sql);
    _bindAll(stmt.get(), params);
    return stmt;
}

Db::Prepared Db::prepare(const QString &sql) { return Prepared(*this, sql, _compile(sql)); }

int Db::Prepared::exec(const QVariantList &params) {
    _db->_checkThread();
    if (_db->_observer)
        _db->_observer(_sql);
    sqlite3_stmt *stmt = _stmt.get();
    // A failed step leaves its error on the statement until the reset; it was thrown then.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    _db->_bindAll(stmt, params);
    while (_db->_step(stmt)) {
    }
    return _db->changes();
}

qint64 Db::Prepared::insert(const QVariantList &params) {
    exec(params);
    return _db->lastInsertRowId();
}

bool Db::_step(sqlite3_stmt *stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    _fail(rc);
}

int Db::exec(const QString &sql, const QVariantList &params) {
    Lease stmt = _prepare(sql, params);
    while (_step(stmt.get())) {
    }
    return changes();
}

Db::DataStamp Db::dataStamp() {
    _checkThread();
    DataStamp stamp;
    stamp.connection = _serial;
    stamp.ownChanges = sqlite3_total_changes64(_handle);
    stamp.othersCommits = scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    return stamp;
}

std::shared_ptr<const QStringList> Db::_run(const QString &sql, const QVariantList &params,
                                            const std::function<void(const Cursor &)> &each, qsizetype &count) {
    Lease stmt = _prepare(sql, params);
    bool more = _step(stmt.get());
    // Read after the first step: a kept "SELECT *" that SQLite compiled again for a changed
    // table has the table's columns of now.
    const int columns = sqlite3_column_count(stmt.get());
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(stmt.get(), i)));
    auto shared = std::make_shared<const QStringList>(std::move(names));
    const Cursor cursor(*this, stmt.get(), shared);
    count = 0;
    for (; more; more = _step(stmt.get())) {
        each(cursor);
        ++count;
    }
    return shared;
}

qsizetype Db::forEachRow(const QString &sql, const QVariantList &params, const std::function<void(const Cursor &)> &each) {
    qsizetype count = 0;
    _run(sql, params, each, count);
    return count;
}

Rows Db::query(const QString &sql, const QVariantList &params) {
    QList<Row> rows;
    qsizetype count = 0;
    const auto names = _run(sql, params, [&rows](const Cursor &row) { rows.append(row.row()); }, count);
    return Rows(*names, std::move(rows));
}

int Db::Cursor::_checked(qsizetype index) const {
    if (index < 0 || index >= _columns->size())
        throw DatabaseError(QStringLiteral("结果列序号越界: %1").arg(index), SQLITE_RANGE);
    return int(index);
}

QVariant Db::Cursor::valueAt(qsizetype index) const { return _db->_texts->value(_stmt, _checked(index)); }

// The stored type read as itself straight from the statement; any other as Row converts it.
std::optional<qint64> Db::Cursor::integerAt(qsizetype index) const {
    const int i = _checked(index);
    switch (sqlite3_column_type(_stmt, i)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(_stmt, i));
    default:
        return Row::integerOf(valueAt(i));
    }
}

std::optional<double> Db::Cursor::realAt(qsizetype index) const {
    const int i = _checked(index);
    switch (sqlite3_column_type(_stmt, i)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_FLOAT:
        return sqlite3_column_double(_stmt, i);
    default:
        return Row::realOf(valueAt(i));
    }
}

std::optional<QString> Db::Cursor::textAt(qsizetype index) const {
    const int i = _checked(index);
    if (sqlite3_column_type(_stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return Row::textOf(valueAt(i));
}

Row Db::Cursor::row() const {
    const qsizetype count = _columns->size();
    QVariantList values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(_db->_texts->value(_stmt, i));
    return Row(_columns, std::move(values));
}

std::optional<Row> Db::queryFirst(const QString &sql, const QVariantList &params) {
    Rows rows = query(sql, params);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QVariant Db::scalar(const QString &sql, const QVariantList &params) {
    Lease stmt = _prepare(sql, params);
    if (!_step(stmt.get()) || sqlite3_column_count(stmt.get()) == 0)
        return QVariant();
    return columnValue(stmt.get(), 0);
}

qint64 Db::insert(const QString &sql, const QVariantList &params) {
    exec(sql, params);
    return lastInsertRowId();
}

int Db::changes() const {
    _checkThread();
    return sqlite3_changes(_handle);
}

qint64 Db::lastInsertRowId() const {
    _checkThread();
    return sqlite3_last_insert_rowid(_handle);
}

bool Db::isInTransaction() const {
    _checkThread();
    return sqlite3_get_autocommit(_handle) == 0;
}

bool Db::isReadOnly() const {
    _checkThread();
    return sqlite3_db_readonly(_handle, "main") == 1;
}

void Db::setBusyTimeout(std::chrono::milliseconds timeout) {
    _checkThread();
    const int rc = sqlite3_busy_timeout(_handle, int(timeout.count()));
    if (rc != SQLITE_OK)
        _fail(rc);
}

QStringList Db::columnNames(const QString &table) {
    QStringList names;
    for (const Row &row : query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names.append(row.value(QStringLiteral("name")).toString());
    return names;
}

bool Db::tableExists(const QString &table) {
    return !scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).isNull();
}

int Db::userVersion() { return scalar(QStringLiteral("PRAGMA user_version")).toInt(); }
