#pragma once

// The sources of a data comparison turned into data: a data file as it was read, a workspace
// as a snapshot in the shape of a workspace data file ({"exportInfo", "data"}). Any listed
// workspace can be read, not only the current one: a local workspace from the local database
// (the signed-in user's rows only), a server workspace through the record list endpoints with
// its id as "X-Workspace-ID". Nothing here writes: the database is only queried and the server
// only receives GET requests.
//
// Failures raised here are ApiError::raisedByApplication (shown as their message);
// the server client's ApiErrors and the database's errors pass through unchanged.

#include "compare/comparison_selection.h"
#include "models/workspace.h"
#include "utils/json_utils.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

namespace ComparisonSources {

// Rows per server page, and the most pages read of one table.
inline constexpr int serverPageSize = 500;
inline constexpr int maxServerPages = 1000;

// One side ready for the engine. A file side: its data unchanged, labelled with its label or
// `sideName` + " JSON"; without data it fails with `sideName` + "尚未选择 JSON 文件". A workspace
// side: the snapshot of the workspace its key names in `workspaces`, labelled with
// `ComparisonSelection::workspaceLabel`; a key that is missing or not listed fails with
// `sideName` + "尚未选择 Workspace".
QCoro::Task<ResolvedSource> resolveSource(SourceSelection selection, QString sideName,
                                          QHash<QString, Workspace> workspaces, Clock clock);

// The snapshot of a local or server workspace: "exportInfo" ("username", "workspaceName",
// "workspaceId", "exportTime" from `clock`, "version") and "data" with the nine tables in file
// order, each row normalised (ComparisonRows).
QCoro::Task<Json> buildWorkspaceSnapshot(Workspace workspace, Clock clock);
// The nine tables of the local workspace, the signed-in user's rows only, newest first, read
// in one database job. Fails with "无法确定当前本地用户" when the user has no local row.
QCoro::Task<Json> buildLocalWorkspaceSnapshot(Workspace workspace, Clock clock);
// The nine tables of the server workspace, read at the same time, each page by page. A failure
// of one table fails the snapshot once all nine reads have ended.
QCoro::Task<Json> buildServerWorkspaceSnapshot(Workspace workspace, Clock clock);

// Every row of one record list of the server workspace `workspaceId`, through the one page
// reader (readAllPages: "page" and "page_size" "500", the workspace as "X-Workspace-ID"); a row
// met on two pages (by its "id") is kept once. A server that ignores "page", an empty or short
// page before the stated total, or more rows than the first page stated fail the read
// (INCOMPLETE_READ, ENDLESS_READ), and so does a full page of rows met before. Fails with the
// envelope's message when it refuses, with path + " 返回的分页数据格式错误" for a page that is no
// page (no "items" list, a row that is no object, no data) or a row that the record reader of
// the path's table refuses (a required field missing, a value of the wrong type), and with
// path + " 分页过多，请检查接口返回" past page 1000. Rows are returned as they came.
QCoro::Task<QList<Json>> fetchServerPaginatedTable(QString path, qint64 workspaceId);

// The user name a snapshot names: the preference "current_username" when set and not empty,
// else AuthService's, else the empty text.
QString currentUsername();

// The signed-in user's local workspaces, newest first; empty without a user name or a local
// user row. Used when the server's list cannot be had.
QCoro::Task<QList<Workspace>> loadLocalWorkspacesOnly();

} // namespace ComparisonSources
