#include "database/transaction.h"

#include "database/database_error.h"
#include "database/db.h"

#include <QDebug>

#include <sqlite3.h>

namespace {
QString beginStatement(Transaction::Mode mode) {
    switch (mode) {
    case Transaction::Mode::Deferred:
        return QStringLiteral("BEGIN DEFERRED");
    case Transaction::Mode::Exclusive:
        return QStringLiteral("BEGIN EXCLUSIVE");
    case Transaction::Mode::Immediate:
        break;
    }
    return QStringLiteral("BEGIN IMMEDIATE");
}
} // namespace

Transaction::Transaction(Db &db, Mode mode) : _db(db) { _db.exec(beginStatement(mode)); }

Transaction::~Transaction() {
    if (_committed)
        return;
    try {
        // SQLite may already have rolled back by itself after some failures.
        if (_db.isInTransaction())
            _db.exec(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &e) {
        qInfo().noquote() << QStringLiteral("事务回滚失败: ") + e.message();
    }
}

void Transaction::commit() {
    _db.exec(QStringLiteral("COMMIT"));
    _committed = true;
}

Savepoint::Savepoint(Db &db, const char *name) : _db(db), _name(QString::fromLatin1(name)) {
    if (!_db.isInTransaction())
        throw DatabaseError(QStringLiteral("savepoint outside a transaction"), SQLITE_MISUSE);
    _db.exec(QStringLiteral("SAVEPOINT ") + _name);
}

Savepoint::~Savepoint() {
    if (_released)
        return;
    try {
        // A failure that made SQLite end the whole transaction leaves no savepoint to go back to;
        // the caller's COMMIT then fails and nothing of the job stays.
        if (_db.isInTransaction()) {
            _db.exec(QStringLiteral("ROLLBACK TO ") + _name);
            _db.exec(QStringLiteral("RELEASE ") + _name);
        }
    } catch (const DatabaseError &e) {
        qInfo().noquote() << QStringLiteral("事务回滚失败: ") + e.message();
    }
}

void Savepoint::release() {
    _db.exec(QStringLiteral("RELEASE ") + _name);
    _released = true;
}
