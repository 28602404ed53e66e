/*
 * Writes audit entries as rows of operation_logs, by two routes that meet in insertRow. logCreate,
 * logUpdate and logDelete fill an entry and pass it to logOperation, which completes the actor and
 * runs the insert as a database job of its own. logInTransaction instead inserts through the
 * caller's Db, behind a savepoint. The test hook and the clock are shared by the whole process, so
 * a test sets them before the writes it watches and puts them back afterwards.
 */
#include "audit/local_audit_log_service.h"

#include "database/database_helper.h"
#include "database/transaction.h"
#include "services/api_service.h"
#include "services/auth_service.h"

#include <mutex>

namespace {

// The mutex guards `hook`, which may be replaced on one thread while a database job reads it on
// another.
struct InsertHook {
    std::mutex mutex;
    LocalAuditLogService::BeforeInsertHook hook;
};

InsertHook &insertHook() {
    static InsertHook h;
    return h;
}

void runBeforeInsertHook() {
    LocalAuditLogService::BeforeInsertHook hook;
    {
        InsertHook &h = insertHook();
        const std::lock_guard lock(h.mutex);
        // Copied under the lock and called after its release, so a hook may itself set or remove
        // the hook without a deadlock.
        hook = h.hook;
    }
    if (hook)
        hook();
}

Clock &auditClock() {
    static Clock c = systemClock();
    return c;
}

// JSON scalars compare by value (2 equals 2.0); a nested object or list always counts as
// changed.
bool sameValue(const Json &a, const Json &b) {
    if (a.is_structured() || b.is_structured())
        return false;
    // Both go through double, so an integer and a real that hold the same number are no change. A
    // number and a text, 2 and "2", reach the last line and differ.
    if (a.is_number() && b.is_number())
        return a.get<double>() == b.get<double>();
    return a == b;
}

Json change(const Json &oldValue, const Json &newValue) {
    Json c = Json::object();
    c["old"] = oldValue;
    c["new"] = newValue;
    return c;
}

// An absent side gives an empty QVariant instead of a text, which keeps "no data" apart from a
// JSON null that was passed in.
QVariant jsonText(const std::optional<Json> &value) {
    return value ? QVariant(JsonUtils::dump(*value)) : QVariant();
}

qint64 insertRow(Db &d, const AuditEntry &entry, qint64 userId, const QString &username, qint64 workspaceId) {
    std::optional<Json> changes;
    // A create or a delete has one side only and so stores no changes. Two equal sides store an
    // empty map, not an absent one.
    if (entry.oldData && entry.newData)
        changes = LocalAuditLogService::compareData(*entry.oldData, *entry.newData);
    // The twelve values follow the order of the question marks, with ip_address and device_info
    // fixed to NULL between `changes` and the time. The clock is read here, so operation_time is
    // the moment of the insert, not of the call to logOperation.
    return d.insert(QStringLiteral("INSERT INTO operation_logs (userId, workspaceId, username, operation_type, entity_type, "
                                   "entity_id, entity_name, old_data, new_data, changes, ip_address, device_info, "
                                   "operation_time, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?)"),
                    {userId, workspaceId, username, entry.operationType.value(), entry.entityType.value(), entry.entityId,
                     entry.entityName, jsonText(entry.oldData), jsonText(entry.newData), jsonText(changes),
                     TimeText::audit(auditClock()()), entry.note ? QVariant(*entry.note) : QVariant()});
}

void printFailure(const std::exception &e) {
    qInfo().noquote() << QStringLiteral("记录本地操作日志失败: ") + QString::fromUtf8(e.what());
}

} // namespace

LocalAuditLogService &LocalAuditLogService::instance() {
    static LocalAuditLogService s;
    return s;
}

// An empty clock brings the system clock back, so insertRow can call auditClock without checking
// it.
void LocalAuditLogService::setClockForTests(Clock c) { auditClock() = c ? std::move(c) : systemClock(); }

void LocalAuditLogService::setBeforeInsertInTransactionHookForTests(BeforeInsertHook hook) {
    InsertHook &h = insertHook();
    const std::lock_guard lock(h.mutex);
    h.hook = std::move(hook);
}

// Entry and actor are taken by value because the coroutine can suspend, and references might
// outlive what they point to.
QCoro::Task<qint64> LocalAuditLogService::logOperation(AuditEntry entry, AuditActor actor) {
    try {
        // What the caller filled in wins; the session is asked only for the empty fields.
        if (!actor.workspaceId)
            actor.workspaceId = ApiService::instance().getWorkspaceId();
        if (!actor.username)
            actor.username = AuthService::instance().getCurrentUsername();
        if (!actor.workspaceId) {
            qInfo().noquote() << QStringLiteral("未选择workspace，跳过日志记录");
            co_return 0;
        }
        if (!actor.username) {
            qInfo().noquote() << QStringLiteral("未登录，跳过日志记录");
            co_return 0;
        }
        // Comes after the name check because the id is looked up by name. A caller who passes an
        // id still needs a username, since the row stores both.
        if (!actor.userId) {
            actor.userId = co_await DatabaseHelper::instance().getCurrentUserId(*actor.username);
            if (!actor.userId) {
                qInfo().noquote() << QStringLiteral("用户不存在，跳过日志记录");
                co_return 0;
            }
        }
        const qint64 userId = *actor.userId;
        const QString username = *actor.username;
        const qint64 workspaceId = *actor.workspaceId;
        // The job captures copies, so it depends on nothing in this coroutine's frame.
        auto job = [entry, userId, username, workspaceId](Db &d) { return insertRow(d, entry, userId, username, workspaceId); };
        // Awaited inside the try, so that an exception from the job ends in the catch below and
        // gives 0.
        co_return co_await DatabaseHelper::instance().run(job);
    } catch (const std::exception &e) {
        printFailure(e);
        co_return 0;
    }
}

QCoro::Task<qint64> LocalAuditLogService::logCreate(qint64 entityId, QString entityName, EntityType type, Json newData,
                                                    AuditActor actor) {
    // Filled by position: after the operation type come note, old data and new data.
    AuditEntry entry{entityId, entityName, type, OperationType::create, std::nullopt, std::nullopt, std::move(newData)};
    co_return co_await logOperation(entry, actor);
}

QCoro::Task<qint64> LocalAuditLogService::logUpdate(qint64 entityId, QString entityName, EntityType type, Json newData,
                                                    Json oldData, AuditActor actor) {
    // The parameters take newData before oldData, while AuditEntry holds old before new. Both are
    // Json, so a swap would compile and reverse the recorded change.
    AuditEntry entry{entityId, entityName, type, OperationType::update, std::nullopt, std::move(oldData), std::move(newData)};
    co_return co_await logOperation(entry, actor);
}

QCoro::Task<qint64> LocalAuditLogService::logDelete(qint64 entityId, QString entityName, EntityType type, Json oldData,
                                                    AuditActor actor) {
    AuditEntry entry{entityId, entityName, type, OperationType::delete_, std::nullopt, std::move(oldData), std::nullopt};
    co_return co_await logOperation(entry, actor);
}

qint64 LocalAuditLogService::logInTransaction(Db &transaction, const AuditEntry &entry, qint64 userId,
                                              const QString &username, qint64 workspaceId) {
    // Outside the try: what the hook throws must end the caller's job, not be printed here.
    runBeforeInsertHook();
    try {
        Savepoint savepoint(transaction, "audit_log");
        const qint64 id = insertRow(transaction, entry, userId, username, workspaceId);
        // Reached only when the insert succeeded. If it throws, the savepoint is destroyed
        // unreleased before the catch block runs.
        savepoint.release();
        return id;
    } catch (const std::exception &e) {
        // SQLite ends the whole transaction itself on some failures (a full disk, an I/O
        // error): the caller's work is gone with it, and its COMMIT would only say that no
        // transaction is open. The real cause ends the caller's job instead.
        if (!transaction.isInTransaction())
            throw;
        printFailure(e);
        return 0;
    }
}

// Takes two passes: the first finds added and altered keys, the second those that are gone. Old
// {"a":1,"b":2} against new {"a":1.0,"c":3} skips "a", records "c" as null to 3, then "b" as 2 to
// null.
Json LocalAuditLogService::compareData(const Json &oldData, const Json &newData) {
    Json changes = Json::object();
    for (const auto &[key, newValue] : newData.items()) {
        const auto it = oldData.find(key);
        // A key the old data lacks reads as null, so a new key that holds null is not recorded.
        const Json oldValue = it == oldData.end() ? Json() : *it;
        if (!sameValue(oldValue, newValue))
            changes[key] = change(oldValue, newValue);
    }
    for (const auto &[key, oldValue] : oldData.items())
        if (!newData.contains(key))
            changes[key] = change(oldValue, Json());
    return changes;
}
