#pragma once

// The read side of the audit log: the filtered list, the operators, the history of one record,
// one entry, and the user name of a user id. In a local workspace it reads the
// `operation_logs` rows that LocalAuditLogService writes; in a server workspace it asks the
// business server.
//
// The operators, the history and the user name never fail: every failure gives an empty
// answer.

#include "models/audit_log.h"
#include "models/audit_log_list_response.h"
#include "repositories/repository_base.h"

#include <QStringList>

// The filters of the audit-log list. An empty text is no filter, the same as none. Times are a
// date ("2024-03-05"), a date and time joined by a blank or "T" ("2024-03-05 08:30",
// "2024-03-05T00:00:00").
struct AuditLogFilter {
    std::optional<QString> operationType; // stored text, "DELETE"
    std::optional<QString> entityType;    // stored text, "customer"
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<QString> search; // inside the entity name or the note, taken literally
    std::optional<QString> username;
    bool cascadeOnly = false; // only entries whose data carries "cascade_info"
};

class AuditLogRepository : public RepositoryBase {
public:
    AuditLogRepository() = default;

    // One page, newest first. Fails with "获取操作日志失败" (ApiErrors pass unchanged).
    QCoro::Task<PaginatedResponse<AuditLog>> getAuditLogs(int page, int pageSize, AuditLogFilter filter = {}) {
        return _getAuditLogs(page, pageSize, std::move(filter));
    }
    // The user names that appear in the log; empty on any failure.
    QCoro::Task<QStringList> getOperatorUsernames();
    // The newest 100 entries about one record; empty on any failure.
    QCoro::Task<QList<AuditLog>> getLogsByEntity(qint64 entityId, QString entityType);
    // The same, failing where the other gives the empty list: a record's detail says that its
    // history did not come rather than that it has none.
    QCoro::Task<QList<AuditLog>> readLogsByEntity(qint64 entityId, QString entityType);
    // One entry of the current workspace, whoever made it. Fails with "日志不存在" and
    // "NOT_FOUND", or "获取操作日志详情失败".
    QCoro::Task<AuditLog> getAuditLogDetail(qint64 id);
    // The name under which a user id appears in a workspace's local log; none on any failure.
    // Reads the local database whatever the workspace's storage type.
    QCoro::Task<std::optional<QString>> getUsernameByUserId(qint64 userId, qint64 workspaceId);

    // A filter time in the stored form "YYYY-MM-DD HH:MM:SS": "T" becomes a blank, a date
    // gets " 00:00:00" (start) or " 23:59:59" (end), hours and minutes get ":00" or ":59", and
    // anything longer is cut to 19 characters.
    static QString normaliseTime(QString time, bool isEnd);

private:
    QCoro::Task<PaginatedResponse<AuditLog>> _getAuditLogs(int page, int pageSize, AuditLogFilter filter);

    QCoro::Task<PaginatedResponse<AuditLog>> _getAuditLogsLocal(int page, int pageSize, AuditLogFilter filter);
    QCoro::Task<PaginatedResponse<AuditLog>> _getAuditLogsServer(int page, int pageSize, AuditLogFilter filter);
    QCoro::Task<QStringList> _getOperatorUsernamesLocal();
    QCoro::Task<QStringList> _getOperatorUsernamesServer();
    QCoro::Task<QList<AuditLog>> _getLogsByEntityLocal(qint64 entityId, QString entityType);
    QCoro::Task<QList<AuditLog>> _getLogsByEntityServer(qint64 entityId, QString entityType);
    QCoro::Task<AuditLog> _getAuditLogDetailLocal(qint64 id);
    QCoro::Task<AuditLog> _getAuditLogDetailServer(qint64 id);
    QCoro::Task<std::optional<QString>> _getUsernameByUserIdLocal(qint64 userId, qint64 workspaceId);
};
