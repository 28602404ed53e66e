/*
 * Creates, updates and deletes one kind of money record in the local database, with the table,
 * party column, messages and log texts taken from `_kind`, so the same code serves different
 * record tables. Each local operation first gets the user and workspace scope, then does its
 * checks, its write and the reading of the party name in one database job. The job hands back row
 * and name, from which `_log` writes the audit entry once the job is over. Deletion on the server
 * goes through a request instead and uses none of this.
 */
#include "repositories/money_record_repository.h"

#include "services/local_audit_log_service.h"

#include <QStringList>

#include <tuple>

namespace {
// The party column's value written for a body's party: none for 0 where 0 means none.
bool isNoParty(std::optional<qint64> partyId, bool zeroIsNone) { return !partyId || (zeroIsNone && *partyId == 0); }

// A row of another user or workspace comes back as none, exactly like a missing id, so callers
// report both as not found.
std::optional<Row> recordRow(Db &d, const QString &table, qint64 id, const LocalScope &scope) {
    return d.queryFirst(QStringLiteral("SELECT * FROM %1 WHERE id = ? AND userId = ? AND workspaceId = ?").arg(table),
                        {id, scope.userId, scope.workspaceId});
}
} // namespace

QString MoneyRecordRepository::entityName(const QString &partyName, double amount) {
    return partyName + QStringLiteral(" (金额: ¥") + JsonUtils::realText(amount) + QStringLiteral(")");
}

// A null id, an id of 0, a party row that is gone and a NULL name all end in `unknownParty`. The
// lookup is by id alone, without the scope.
QString MoneyRecordRepository::partyName(Db &d, const Kind &kind, const Row &row) {
    const auto id = row.integer(kind.partyColumn);
    if (id && *id != 0) {
        const QVariant name = d.scalar(QStringLiteral("SELECT name FROM %1 WHERE id = ?").arg(kind.partyTable), {*id});
        if (!name.isNull())
            return name.toString();
    }
    return kind.unknownParty;
}

// `partyId` and `employeeId` are only checked here; the values stored come from `columns`, so the
// caller must put them there too.
QCoro::Task<Row> MoneyRecordRepository::_createLocal(std::optional<qint64> partyId, std::optional<qint64> employeeId,
                                                     Columns columns) {
    const LocalScope scope = co_await _localScope();
    const QString now = nowText();
    const Kind kind = _kind;
    // The job captures copies, `kind` included, and so reads nothing of this object while it runs.
    auto job = [scope, kind, partyId, employeeId, columns, now](Db &d) {
        // With `zeroPartyIsNone` unset, 0 is looked up like any other id. `isNoParty` is also true
        // for an empty optional, which keeps `*partyId` valid here.
        if (!isNoParty(partyId, kind.zeroPartyIsNone) && !rowExists(d, kind.partyTable, *partyId, scope))
            throw notFound(kind.partyNoun);
        if (employeeId && !rowExists(d, QStringLiteral("employees"), *employeeId, scope))
            throw notFound(QStringLiteral("员工"));
        QStringList names{QStringLiteral("userId"), QStringLiteral("workspaceId")};
        QVariantList values{scope.userId, scope.workspaceId};
        // Names and values grow in step, since the marks are counted from the names: two columns
        // give 2 + 2 + 1 = 5 names, 5 values and 5 marks. Names become part of the SQL text and
        // must be fixed in code; only values are bound.
        for (const auto &[name, value] : columns) {
            names << name;
            values << value;
        }
        names << QStringLiteral("created_at");
        values << now;
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        const qint64 id = d.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(kind.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                   values);
        // Read back so that the caller and the log get the row as stored, with its new id.
        const Row row = *recordRow(d, kind.table, id, scope);
        return std::make_pair(row, partyName(d, kind, row));
    };
    const auto [row, party] = co_await _db.run(job);
    const std::optional<Json> none;
    co_await _log(OperationType::create, row, none, party);
    co_return row;
}

QCoro::Task<Row> MoneyRecordRepository::_updateLocal(qint64 id, std::optional<qint64> partyId, qint64 employeeId,
                                                     Columns columns) {
    const LocalScope scope = co_await _localScope();
    const Kind kind = _kind;
    auto job = [scope, kind, id, partyId, employeeId, columns](Db &d) {
        const auto old = recordRow(d, kind.table, id, scope);
        if (!old)
            throw notFound(kind.recordNoun);
        // Only a changed party is checked, so a record whose party has since been deleted can
        // still be edited: with 7 stored, a body with 7 passes without a lookup, while 9 must
        // exist in the scope.
        if (partyId && partyId != old->integer(kind.partyColumn) && !isNoParty(partyId, kind.zeroPartyIsNone) &&
            !rowExists(d, kind.partyTable, *partyId, scope))
            throw notFound(kind.partyNoun);
        // An employee id of 0 skips the check, as does the one already stored.
        if (employeeId != 0 && employeeId != old->integer(QStringLiteral("employeeId")) &&
            !rowExists(d, QStringLiteral("employees"), employeeId, scope))
            throw notFound(QStringLiteral("员工"));
        // `columns` must not be empty, as an UPDATE needs at least one assignment.
        QStringList sets;
        QVariantList values;
        for (const auto &[name, value] : columns) {
            sets << name + QStringLiteral(" = ?");
            values << value;
        }
        // The key values go last because their marks follow those of the SET list.
        values << id << scope.userId << scope.workspaceId;
        d.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND userId = ? AND workspaceId = ?")
                   .arg(kind.table, sets.join(QStringLiteral(", "))),
               values);
        const auto after = recordRow(d, kind.table, id, scope);
        if (!after)
            throw notFound(kind.recordNoun);
        // The party name is taken from the row after the update, so the log entry is titled with
        // the new party.
        return std::make_tuple(*old, *after, partyName(d, kind, *after));
    };
    const auto [old, after, party] = co_await _db.run(job);
    const std::optional<Json> oldData = _kind.logData(old);
    co_await _log(OperationType::update, after, oldData, party);
    co_return after;
}

QCoro::Task<> MoneyRecordRepository::_deleteLocal(qint64 id) {
    const LocalScope scope = co_await _localScope();
    const Kind kind = _kind;
    auto job = [scope, kind, id](Db &d) {
        const auto old = recordRow(d, kind.table, id, scope);
        if (!old)
            throw notFound(kind.recordNoun);
        const QString party = partyName(d, kind, *old);
        if (d.exec(QStringLiteral("DELETE FROM %1 WHERE id = ? AND userId = ? AND workspaceId = ?").arg(kind.table),
                   {id, scope.userId, scope.workspaceId}) == 0)
            throw deleteFailed(kind.recordNoun);
        return std::make_pair(*old, party);
    };
    const auto [old, party] = co_await _db.run(job);
    const std::optional<Json> oldData = _kind.logData(old);
    co_await _log(OperationType::delete_, old, oldData, party);
}

QCoro::Task<> MoneyRecordRepository::_deleteServer(qint64 id) {
    const QString path = _recordPath(id);
    co_await _serverDelete(path);
}

// The parameters are taken by value so that they live in the coroutine across its suspension.
// `oldData` must be set for an update or a deletion, where it is dereferenced; for a deletion
// `row` is the deleted row.
QCoro::Task<> MoneyRecordRepository::_log(OperationType operation, Row row, std::optional<Json> oldData, QString party) {
    const qint64 id = row.integer(QStringLiteral("id")).value_or(0);
    const QString name = entityName(party, row.real(QStringLiteral("amount")).value_or(0.0));
    LocalAuditLogService &audit = LocalAuditLogService::instance();
    QString failureLine = QStringLiteral("记录") + _kind.logNoun;
    // Filled in every branch of the switch, the default one included, so the dereference at the
    // end always finds a task.
    std::optional<QCoro::Task<qint64>> log;
    switch (operation) {
    case OperationType::create:
        failureLine += QStringLiteral("创建日志失败: ");
        log.emplace(audit.logCreate(id, name, _kind.entityType, _kind.logData(row)));
        break;
    case OperationType::update:
        failureLine += QStringLiteral("更新日志失败: ");
        log.emplace(audit.logUpdate(id, name, _kind.entityType, _kind.logData(row), *oldData));
        break;
    default:
        failureLine += QStringLiteral("删除日志失败: ");
        log.emplace(audit.logDelete(id, name, _kind.entityType, *oldData));
    }
    co_await _auditStep(std::move(*log), failureLine);
}
