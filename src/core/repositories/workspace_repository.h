#pragma once

#include "models/workspace.h"
#include "models/workspace_member.h"
#include "services/api_service.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// The one place where workspaces are listed, read, created, changed and deleted, where a local
// workspace's row in the local `workspaces` table is kept, and where a workspace's members,
// presence, overview and data import go to the server.
//
// Unlike the record repositories it never asks whether the current workspace is local: the
// workspace it is given is not necessarily the current one. Every operation raises ApiError:
// an ApiError from below unchanged, any other failure as the operation's failure text with
// "UNKNOWN_ERROR". It keeps no state; make one wherever needed.
class WorkspaceRepository {
public:
    WorkspaceRepository();

    // A local and a server workspace may carry the same id: every operation on one workspace
    // takes its storage type with the id (WorkspaceTarget), and a local one is never answered
    // by a server workspace or the reverse.

    // The server's list, then the user's local rows. The server's own entries for local
    // workspaces whose rows are here are left out (the row stands for them); all local rows
    // stay, whatever the server lists. An unsuccessful envelope gives the local rows alone; a
    // failure to reach the server raises.
    QCoro::Task<QList<Workspace>> getWorkspaces();
    // A local workspace: the user's own local row with that key (or, when there is none, the
    // server's registration of a local workspace whose books are not in this file yet). A
    // server workspace: the server's.
    QCoro::Task<Workspace> getWorkspace(WorkspaceTarget workspace);
    // Creates the workspace on the server (which assigns the id); a local one also gets its
    // local row, kept apart from any other books of the file that had the same id. The local
    // file is checked before the server is asked; should storing the row still fail, the
    // failure is raised with its cause.
    QCoro::Task<Workspace> createWorkspace(WorkspaceCreate body);
    // Changes the server's copy (of a local workspace: under the id the server knows it by),
    // and the local row of a local one.
    QCoro::Task<Workspace> updateWorkspace(WorkspaceTarget workspace, WorkspaceUpdate body);
    // A local workspace (its local row): only its owner may delete it, after the server has
    // accepted the password; its records go with it in one transaction, its registration on
    // the server and its audit-log rows stay. A server workspace: deleted on the server with
    // the password; no local row is touched.
    QCoro::Task<> deleteWorkspace(WorkspaceTarget workspace, QString password);
    // The counts the server holds for a server workspace.
    QCoro::Task<WorkspaceOverview> getWorkspaceOverview(qint64 id);
    // How long the server may take over an import before it counts as failed: it replaces a
    // whole workspace, which for a large file takes far longer than an ordinary request.
    static constexpr std::chrono::milliseconds defaultImportTimeout{std::chrono::minutes(5)};
    // Sends a workspace data file as it is, once, with `timeout` as its limit; returns the
    // reply's data as it is.
    QCoro::Task<Json> importWorkspaceData(qint64 id, Json data,
                                          std::chrono::milliseconds timeout = defaultImportTimeout);

    // Members and presence, always on the server.
    QCoro::Task<QList<WorkspaceMember>> getWorkspaceMembers(qint64 workspaceId);
    QCoro::Task<QList<WorkspaceMemberOnlineStatus>> getWorkspaceMemberOnlineStatus(qint64 workspaceId);
    QCoro::Task<QList<WorkspaceMemberOnlineDetail>> getWorkspaceMemberOnlineDetails(qint64 workspaceId);
    QCoro::Task<> inviteMember(qint64 workspaceId, WorkspaceInviteRequest request);
    QCoro::Task<> updateMemberRole(qint64 workspaceId, qint64 userId, WorkspaceMemberUpdate body);
    // With a password (leaving the workspace) the DELETE carries {"password"}, else no body.
    QCoro::Task<> removeMember(qint64 workspaceId, qint64 userId, std::optional<QString> password = std::nullopt);

private:
    QCoro::Task<QList<Workspace>> _getWorkspaces();
    QCoro::Task<Workspace> _getWorkspace(WorkspaceTarget workspace);
    QCoro::Task<Workspace> _getLocalWorkspace(qint64 id);
    QCoro::Task<Workspace> _createWorkspace(WorkspaceCreate body);
    QCoro::Task<Workspace> _storeLocalWorkspace(Workspace workspace);
    QCoro::Task<Workspace> _updateWorkspace(WorkspaceTarget workspace, WorkspaceUpdate body);
    QCoro::Task<Workspace> _updateLocalWorkspace(qint64 id, WorkspaceUpdate body);
    QCoro::Task<> _deleteWorkspace(WorkspaceTarget workspace, QString password);
    QCoro::Task<> _deleteWorkspaceLocal(Workspace workspace, QString password);
    QCoro::Task<> _deleteWorkspaceServer(qint64 id, QString password);
    QCoro::Task<WorkspaceOverview> _getWorkspaceOverview(qint64 id);
    QCoro::Task<Json> _importWorkspaceData(qint64 id, Json data, std::chrono::milliseconds timeout);

    template <typename T>
    QCoro::Task<QList<T>> _getList(QString path, T (*fromJson)(const Json &));
    QCoro::Task<> _send(QByteArray method, QString path, std::optional<Json> body);

    ApiService &_api;
};
