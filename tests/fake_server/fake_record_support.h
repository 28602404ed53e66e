#pragma once

// Helpers of the fake server's record routes: the workspace a request works in, and the audit
// log the server keeps of its changes (records["audit_logs"][workspace][id]).

#include "fake_business_server.h"

#include <optional>

namespace FakeRecords {

// The caller's workspace (X-Workspace-ID), or the refusal a real server gives when it is
// missing or the caller is no member of it.
struct WorkspaceAccess {
    qint64 workspaceId = 0;
    std::optional<FakeReply> refusal;
};
WorkspaceAccess workspaceOf(const FakeState &state, const FakeBusinessServer::Caller &caller);

// A route handler that runs only for a member of the request's workspace, and gets its id.
using WorkspaceHandler = std::function<FakeReply(const FakeRequest &, const QRegularExpressionMatch &,
                                                 const FakeBusinessServer::Caller &, qint64 workspaceId)>;
FakeBusinessServer::Handler inWorkspace(FakeBusinessServer &server, WorkspaceHandler handler);

// One page of `list` by the request's "page" and "page_size" (1 and `defaultPageSize` when
// absent): {itemsKey: [...], "total", "page", "page_size", "total_pages"}.
FakeJson pageOf(const QList<FakeJson> &list, const FakeRequest &r, const char *itemsKey, int defaultPageSize);

// Appends an audit-log entry (snake_case keys, "user_id") and returns its id.
qint64 logChange(FakeState &state, qint64 workspaceId, const FakeBusinessServer::Caller &caller, const char *operation,
                 const char *entityType, qint64 entityId, const QString &entityName, const FakeJson &oldData,
                 const FakeJson &newData);

// "YYYY-MM-DD HH:MM:SS", the time form of audit-log entries.
QString auditTime();

} // namespace FakeRecords
