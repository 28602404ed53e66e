#pragma once

// The workspace data file: the one format in which a whole workspace's business data moves
// (exports, automatic backups, overwriting imports, restores, comparisons). One compact UTF-8
// JSON object: a header ("exportInfo" of a user's export or "backupInfo" of an automatic
// backup), then "data" with the nine tables, each a list of the records' JSON forms.
//
// Both writers gather the tables here, so an export and a backup of the same workspace hold
// the same rows.

#include "models/workspace_key.h"
#include "repositories/repository_base.h"
#include "utils/json_utils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

namespace WorkspaceDataFile {

// The page size of the six paged reads; every page is read, not only the first.
inline constexpr int pageSize = 10000;

// The nine table keys of "data", in the order they are written.
const QStringList &tableKeys();

// Reads every record of the current workspace, the nine reads started together, and returns
// "data": the nine tables in file order, each record as its model's JSON form. Any failing read
// (any page of one) fails the whole gathering with its ApiError once all reads have ended.
// With a workspace named, that workspace is read in place of the current one.
QCoro::Task<Json> gatherData(std::optional<WorkspaceTarget> workspace = std::nullopt);

// Who wrote a file, from which workspace.
struct Source {
    QString username;
    QString workspaceName;
    WorkspaceKey workspace;
};

// The header of a user's export: "username", "workspaceName", "workspaceId", "exportTime",
// "version", then the workspace's "storageType" (and "server" for a server workspace), so the
// file never passes for another workspace with the same id.
Json exportInfo(const Source &source, std::chrono::system_clock::time_point when);
// The header of an automatic backup: "type", "username", "workspaceId", "workspaceName",
// "backupTime", "version", "storageType" (and "server").
Json backupInfo(const Source &source, std::chrono::system_clock::time_point when);

// The file's text: {headerKey: header, "data": data}, compact UTF-8 without a byte-order mark.
QByteArray encode(const char *headerKey, Json header, Json data);

// "<user>_<workspace>数据_<stamp>.json", the stamp being the local time as
// "2024-05-01T13-45-12". The names are left as they are: the export service makes the name
// safe for the file system.
QString exportFileName(const QString &username, const QString &workspaceName,
                       std::chrono::system_clock::time_point when);

} // namespace WorkspaceDataFile
