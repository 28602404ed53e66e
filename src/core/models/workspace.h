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
struct Workspace {
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    qint64 ownerId = 0;
    QString storage_type = QStringLiteral("server"); // "local" or "server"
    bool is_shared = false;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    bool isLocal() const { return storage_type == QLatin1String("local"); }

    // "ownerId" is read before "owner_id"; the other two-word keys snake_case first. A value of
    // another JSON type (an integer under "is_shared" included) throws JsonTypeError.
    static Workspace fromJson(const Json &json);
    // A row of the local `workspaces` table; `is_shared` is true when the column holds 1.
    static Workspace fromRow(const Row &row);
    Json toJson() const;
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
    // throws JsonTypeError.
    static WorkspaceOverview fromJson(const Json &json);
};
