#pragma once

#include "models/workspace.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// The local `workspaces` table: the rows of the local workspaces of the users of this
// computer, each keyed by the id the server assigned, with `ownerId` the owner's local user
// id. Every call first makes sure the table exists and runs on the database worker; failures
// are DatabaseError.
class LocalWorkspaceTable {
public:
    // The row with that id, whatever its owner and type.
    static QCoro::Task<std::optional<Workspace>> find(qint64 id);
    // The row with that id owned by the local user.
    static QCoro::Task<std::optional<Workspace>> findOwned(qint64 id, qint64 localUserId);
    // The user's local workspaces, newest first.
    static QCoro::Task<QList<Workspace>> listLocal(qint64 localUserId);

    // Writes the row of a newly created local workspace, in one transaction: when `username`
    // has no `users` row yet, one is inserted with the id `ownerServerId` and the empty
    // password; the workspace row gets the user's local id as `ownerId`, and the current time
    // where the workspace has no creation or update time. A row already there for that id
    // fails the call and nothing is written.
    static QCoro::Task<> insertMirror(Workspace workspace, QString username, qint64 ownerServerId);
    // Puts the name and description the server now holds (and its update time, else now) into
    // the row with that id; false when there is no such row.
    static QCoro::Task<bool> updateDetails(Workspace workspace);
    // Removes, in one transaction, the workspace's rows from the nine record tables (of every
    // user) and then its `workspaces` row; its audit-log rows stay. The records go before the
    // parties and products they name, so the deletion completes also under foreign-key
    // enforcement. False, with nothing removed, when there is no such workspace row.
    static QCoro::Task<bool> deleteWithRecords(qint64 id);
    // The number of rows of each record table that belong to the workspace, every user's rows
    // included, in one job.
    static QCoro::Task<WorkspaceOverview> countRecords(qint64 id);
};
