#pragma once

// What the backup folder's files are checked against, as plain functions of a file's header
// and the caller's user and workspace: which files the backup list shows, which may be
// deleted or restored, and the document a restore sends. No file is read here.

#include "models/workspace_key.h"
#include "utils/json_utils.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace BackupFileRules {

// One of the user's workspaces, as a file of an earlier version is matched against them.
struct KnownWorkspace {
    WorkspaceKey key;
    QString name;
};

// The signed-in user, the workspace and its name, as a file's header is compared with them.
//
// A header that says which workspace it is ("storageType", with "server" for a server
// workspace) belongs to that workspace only. A header of an earlier version names its workspace
// by id alone, which a local and a server workspace may share: its id and user decide among the
// user's workspaces, its name only breaks a tie (a renamed workspace keeps its files), and a tie
// the name does not break leaves the file undecided for each workspace of the tie.
struct Context {
    QString username;
    WorkspaceKey workspace;
    QString workspaceName;
    // The user's workspaces (the current one need not be among them); none when they have not
    // been read or could not be: a file of an earlier version with this workspace's id and user
    // is then undecided.
    std::optional<QList<KnownWorkspace>> workspaces;
};

// Whose a file is, for the context's workspace: its own, undecided (an earlier version's file
// that may be this workspace's or another's: listed, restored only once the user says it is
// this one's, never pruned), or another's. An earlier version's file with this workspace's id
// and user is never its own outright: nothing in it tells this server's workspace from another
// server's of the same id, nor a local one from a server one. A header with "storageType" but no
// "workspaceId" names only a kind of workspace: it is undecided for a workspace of that kind
// whose name (and user, when it has one) it bears, another's for the rest.
enum class Ownership { own, undecided, other };
Ownership ownership(const std::optional<Json> &header, const QString &fileName, const Context &context);
// Whether a header is of an earlier version that named its workspace by id and user alone.
bool isOldFormat(const Json &header);
// When the file's backup was taken, by its header's "backupTime", else its "exportTime"; none
// when the header holds no readable time.
std::optional<QDateTime> headerTime(const Json &header);
// That time for the user ("2024-01-01 08:00:00"); a text that does not read as it stands,
// "未记录" without one.
QString headerTimeText(const Json &header);
// The header's "username" for the user; "未记录" without one.
QString headerUser(const Json &header);
// The workspaces a file of an earlier version may be, for the user's question before its
// restore: those of the context's list that tie with the file ("甲店（本地）", "甲店（云端）").
QStringList candidateNames(const Json &header, const Context &context);

// A data file's header: its "backupInfo" (an automatic backup) or, failing that, its
// "exportInfo" (a user's export).
struct Header {
    Json info;
    bool automatic = false;
};

// The header of a data file's whole text; none when the root has neither header. Throws
// JsonParseError for text that is not JSON and JsonTypeError for a root or header that is not
// an object.
std::optional<Header> readHeader(const QByteArray &text);

// Whether the backup list shows a file of that name with that header (none: no readable one):
// its own and the undecided ones.
bool listed(const std::optional<Json> &header, const QString &fileName, const Context &context);

enum class Verdict {
    allowed,
    otherUserOrWorkspace, // refused: another user's, or another workspace's
    otherWorkspace,       // refused: a header without a user that names another workspace
};

// The check before a deletion: a file without a readable header, and a header that names
// neither a user's workspace nor a workspace's name, may be deleted.
Verdict checkBeforeDeleting(const std::optional<Json> &header, const Context &context);
// The check before a restore: as for a deletion, except that a header the list would never
// show is refused as another user's or workspace's, so no file the user cannot see in the list
// overwrites the workspace.
Verdict checkBeforeRestoring(const std::optional<Json> &header, const Context &context);

// `checkBeforeRestoring` for the user: none when the file may be restored, else why not, naming
// the file's workspace and the current one ("该备份属于 Workspace「云店（云端）」，不能恢复到当前
// Workspace「甲店（本地）」"), or its user when that is another.
std::optional<QString> restoreRefusal(const std::optional<Json> &header, const Context &context);

// The document a restore imports, from the file's root object (which has a header and "data"):
// for an automatic backup {"exportInfo": {"username", "exportTime", "version", "workspaceName",
// "workspaceId"}, "data"}, every other member dropped; for an export a copy of the root with a
// missing "workspaceName" or "workspaceId" of its "exportInfo" filled in from the context.
// `nowText` and `version` stand in for a header without an export time or a version.
Json restoreDocument(const Json &root, const Context &context, const QString &nowText, const QString &version);

// "auto_backup_" + the workspace name made safe for file names + "_" + the workspace's stored
// form + "_yyyyMMdd_HHmmss.json": two workspaces of one name never write the same file. A
// `sequence` above 1 goes before ".json" ("_2"): the second backup of one workspace within
// one second.
QString backupFileName(const QString &workspaceName, const WorkspaceKey &workspace, const QDateTime &localTime,
                       int sequence = 1);

// The workspace a header names, for the user: "甲店（本地）", "云店（云端）"; the header's name,
// else "未知".
QString describeHeader(const Json &header);

} // namespace BackupFileRules
