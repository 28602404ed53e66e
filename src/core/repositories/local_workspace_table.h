#pragma once

#include "models/workspace.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// The local `workspaces` table: the rows of the local workspaces of the users of this
// computer, with `ownerId` the owner's local user id. A row's `id` keys the workspace's books
// in the file (the `workspaceId` of its records and audit-log rows): the id the server
// assigned, or, when another workspace of the file already had that id, a key below zero with
// the server's id in `server_id` (see Workspace); a key below zero is never handed out twice in
// one file (WorkspaceKeyMark). `server_origin` names the server the workspace is registered on.
// Every call first makes sure the table exists and runs on the database worker; failures are
// DatabaseError.
class LocalWorkspaceTable {
public:
    // The local user id of the signed-in user name (the owner id of that user's rows); none when
    // nobody is signed in or the name has no local row.
    static QCoro::Task<std::optional<qint64>> signedInOwnerId();
    // The row with that key, whatever its owner and type.
    static QCoro::Task<std::optional<Workspace>> find(qint64 id);
    // The row with that key owned by the local user.
    static QCoro::Task<std::optional<Workspace>> findOwned(qint64 id, qint64 localUserId);
    // The local user's row that the server at `origin` knows by `serverId`, if any: one kept
    // under that key or under a key of its own with that server id, registered on that server or
    // on a server unknown (a row of an earlier version). A row known to be that server's comes
    // before one of an unknown server, and one kept under that very key before one kept apart.
    static QCoro::Task<std::optional<Workspace>> findRegistered(qint64 serverId, qint64 localUserId, QString origin);
    // The user's local workspaces, newest first.
    static QCoro::Task<QList<Workspace>> listLocal(qint64 localUserId);

    // Writes the row of a newly registered local workspace, in one transaction, and returns it
    // as stored. When `username` has no `users` row yet, one is inserted with the id
    // `ownerServerId` (or, when another name already holds that id, the next free one) and the
    // empty password; the workspace row gets the user's local id as `ownerId`, and the current
    // time where the workspace has no creation or update time. When the server's id already
    // keys other books of the file (a workspace row, records or audit-log rows), the new
    // workspace gets a key of its own below zero and the server's id in `server_id`: the books
    // of two workspaces never mix. `server_origin` is the workspace's `serverOrigin`, else the
    // origin of the server requests go to now.
    static QCoro::Task<Workspace> insertMirror(Workspace workspace, QString username, qint64 ownerServerId);
    // Whether a new local workspace of `username` could be stored now: its rows are written as
    // insertMirror writes them and rolled back. Fails as insertMirror would (a damaged or
    // foreign table, a read-only file, a full disk).
    static QCoro::Task<> checkStorable(QString username, qint64 ownerServerId);
    // Puts the name and description the server now holds (and its update time, else now) into
    // `row`, as it was read; false when the row under its key is no longer that one (deleted,
    // or deleted and its key taken by another registration while the server was asked).
    static QCoro::Task<bool> updateDetails(Workspace row, Workspace workspace);
    // Removes, in one transaction, `row` (as it was read) and the workspace's rows from the nine
    // record tables (of every user); its audit-log rows stay. The records go before the parties
    // and products they name, so the deletion completes also under foreign-key enforcement.
    // False, with nothing removed, when the row under its key is no longer that one.
    static QCoro::Task<bool> deleteWithRecords(Workspace row);
    // The number of rows of each record table that belong to the workspace, every user's rows
    // included, in one job.
    static QCoro::Task<WorkspaceOverview> countRecords(qint64 id);
};
