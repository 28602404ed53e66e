#pragma once

#include "models/audit_log.h"
#include "utils/json_utils.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class Db;

// What one audit-log entry says about a change.
struct AuditEntry {
    qint64 entityId = 0;
    QString entityName;
    EntityType entityType;
    OperationType operationType;
    std::optional<QString> note;
    std::optional<Json> oldData;
    std::optional<Json> newData;
};

// Who made the change, in which workspace. Fields left empty are worked out from the current
// workspace and the signed-in user.
struct AuditActor {
    std::optional<qint64> userId;
    std::optional<QString> username;
    std::optional<qint64> workspaceId;
};

// The single writer of the local audit log (`operation_logs`). It never fails the operation
// it records: every failure is printed and the result is 0.
class LocalAuditLogService {
public:
    static LocalAuditLogService &instance();

    // Writes the entry on its own, after the caller's writes. Returns the row id, or 0.
    QCoro::Task<qint64> logOperation(AuditEntry entry, AuditActor actor = {});
    QCoro::Task<qint64> logCreate(qint64 entityId, QString entityName, EntityType type, Json newData, AuditActor actor = {});
    QCoro::Task<qint64> logUpdate(qint64 entityId, QString entityName, EntityType type, Json newData, Json oldData,
                                  AuditActor actor = {});
    QCoro::Task<qint64> logDelete(qint64 entityId, QString entityName, EntityType type, Json oldData, AuditActor actor = {});

    // Writes the entry inside the caller's open transaction, from inside its database job, so
    // the row commits or rolls back with the change: a crash leaves both or neither. The actor
    // must be complete. The insert runs behind a savepoint: a failing insert is rolled back
    // alone, printed, and gives 0; the caller's other statements stand and commit.
    static qint64 logInTransaction(Db &transaction, const AuditEntry &entry, qint64 userId, const QString &username,
                                   qint64 workspaceId);

    // Called by `logInTransaction` on the database worker after the caller's change and before
    // the audit insert. A hook that throws ends the caller's job right there, as a crash between
    // the change and its audit row would. An empty hook removes it.
    using BeforeInsertHook = std::function<void()>;
    static void setBeforeInsertInTransactionHookForTests(BeforeInsertHook hook);

    // The shallow change map: {"key": {"old": …, "new": …}} for every key that differs.
    static Json compareData(const Json &oldData, const Json &newData);

    // The clock of `operation_time` (tests fix it).
    static void setClockForTests(Clock clock);

private:
    LocalAuditLogService() = default;
};
