#pragma once

// The two audit-log tools that the data assistant offers the model with every request,
// "search_audit_logs" and "get_audit_log_detail", and the running of the calls the model makes.
// The tools only read; results and failures are compact JSON text for a tool message.

#include "repositories/audit_log_repository.h"
#include "utils/json_utils.h"

#include <QString>

#include <QCoroTask>

class AssistantAuditTools {
public:
    // The two tool definitions, the same on every call.
    static Json buildToolDefinitions();

    // Runs one call. Never fails: an unknown name gives {"error":"未知工具: <name>"}, a
    // failing tool {"error":"工具执行失败: <failure text form>"}.
    QCoro::Task<QString> executeToolCall(QString name, Json arguments);

    // Fail on arguments of the wrong type or a failing repository.
    QCoro::Task<QString> toolSearchAuditLogs(Json arguments);
    QCoro::Task<QString> toolGetAuditLogDetail(Json arguments);

    // The page and page size a search asks for: the integer part of the model's number, at
    // least 1, the size at most 100, a value beyond the integer range clamped before it is
    // converted. Absent or null gives `fallback`; any other type fails.
    static int pageArgument(const Json &arguments, const char *key, int fallback, int maximum);

    static constexpr int defaultPageSize = 50;
    static constexpr int maxPageSize = 100;

private:
    AuditLogRepository _repo;
};
