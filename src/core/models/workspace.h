#pragma once

#include "utils/json_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class Row;

// One set of books. Every workspace is registered with the business server, which assigns
// its id; the records of a "local" one live in the local database.
//
// A local workspace and a server workspace may carry the same id (two servers hand out the same
// ids), so a workspace is always named by its storage type and id together (`WorkspaceTarget`).
// A local workspace's `id` is the key of its books in the local file; it is the server's id,
// except when another local workspace of the file already had that id when this one was
// registered: its books were then kept apart under a key of their own (below zero, so no server
// id ever meets it) and `serverId` holds the id the server knows it by.
struct Workspace {
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    qint64 ownerId = 0;
    QString storage_type = QStringLiteral("server"); // "local" or "server"
    bool is_shared = false;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;
    // The server's id of a local workspace kept under a key of its own; never written to JSON.
    std::optional<qint64> serverId;
    // The origin of the server a local workspace is registered on ("http://host:port", see
    // WorkspaceKey::originOf): its server id means something there only. None for a row of an
    // earlier version, whose server is unknown; never written to JSON.
    std::optional<QString> serverOrigin;

    bool isLocal() const { return storage_type == QLatin1String("local"); }
    // The id the business server knows this workspace by.
    qint64 registrationId() const { return serverId.value_or(id); }
    // Whether this is known to be registered on another server than the one at `origin`; a
    // workspace whose server is unknown is taken to be registered on any. The same machine
    // under another loopback name is the same server (WorkspaceKey::sameServer).
    bool registeredElsewhere(const QString &origin) const;

    // "ownerId" is read before "owner_id"; the other two-word keys snake_case first. A value of
    // another JSON type (an integer under "is_shared" included) throws JsonTypeError.
    static Workspace fromJson(const Json &json);
    // A row of the local `workspaces` table; `is_shared` is true when the column holds 1.
    static Workspace fromRow(const Row &row);
    Json toJson() const;
};

// A workspace named by its storage type and id: the id alone never says which workspace is meant.
struct WorkspaceTarget {
    qint64 id = 0;
    bool local = false;

    static WorkspaceTarget of(const Workspace &workspace) { return {workspace.id, workspace.isLocal()}; }
    bool operator==(const WorkspaceTarget &) const = default;
};

// The body that creates a workspace.
struct WorkspaceCreate {
    QString name;
    std::optional<QString> description;
    QString storage_type = QStringLiteral("server");

    Json toJson() const;
};

// The body that renames a workspace or changes its description.
struct WorkspaceUpdate {
    QString name;
    std::optional<QString> description;

    Json toJson() const;
};

// The record counts of a workspace, one per record table, in the order of `tableNames`.
struct WorkspaceOverview {
    QList<std::pair<QString, qint64>> counts;

    // "products", "customers", "suppliers", "employees", "purchases", "sales", "returns",
    // "income", "remittance".
    static const QStringList &tableNames();
    // The count of one table (0 for a name that is not one of them).
    qint64 count(const QString &table) const;

    // Each value is a number (a real cut to its integer part) or absent (0); another type
    // throws JsonTypeError, and so does an object with none of the counts.
    static WorkspaceOverview fromJson(const Json &json);
};
