#include "transaction.h"

#include "database_error.h"
#include "db.h"

#include <QDebug>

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
