#include "repositories/local_workspace_table.h"

#include "database/database_helper.h"
#include "database/workspace_key_mark.h"
#include "services/api_service.h"
#include "services/auth_service.h"

#include <chrono>

namespace {
const QString kWorkspaceColumns =
    QStringLiteral("id, name, description, ownerId, storage_type, is_shared, created_at, updated_at, server_id, server_origin");

QString selectWhere(const QString &condition) {
    return QStringLiteral("SELECT ") + kWorkspaceColumns + QStringLiteral(" FROM workspaces WHERE ") + condition;
}

std::optional<Workspace> firstWorkspace(Db &d, const QString &sql, const QVariantList &params) {
    const std::optional<Row> row = d.queryFirst(sql, params);
    if (!row)
        return std::nullopt;
    return Workspace::fromRow(*row);
}

QVariant nullableText(const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); }

// The row under `row.id` only while it is still the row that was read. An action on a workspace
// awaits the server (a password check, a rename) between reading its row and writing it; a key
// the server gave is free again once nothing names the deleted workspace's books, and a
// registration from another server may have taken it meanwhile.
QString sameRow() {
    return QStringLiteral("id = ? AND ownerId = ? AND server_id IS ? AND server_origin IS ? AND created_at IS ?");
}
QVariantList sameRowParams(const Workspace &row) {
    return {row.id, row.ownerId, row.serverId ? QVariant(*row.serverId) : QVariant(), nullableText(row.serverOrigin),
            nullableText(row.created_at)};
}

QString nowText() { return TimeText::localIso(std::chrono::system_clock::now()); }

// Whether `id` keys no books of the file yet: no workspace row has it, and no record or
// audit-log row names it (those of a deleted workspace stay behind with their key).
bool booksKeyFree(Db &d, qint64 id) {
    if (d.queryFirst(QStringLiteral("SELECT id FROM workspaces WHERE id = ?"), {id}))
        return false;
    QStringList tables = WorkspaceOverview::tableNames();
    tables.append(QStringLiteral("operation_logs"));
    // The table names are fixed in code, never input.
    for (const QString &table : tables)
        if (d.columnNames(table).contains(QStringLiteral("workspaceId")) &&
            d.queryFirst(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE workspaceId = ? LIMIT 1"), {id}))
            return false;
    return true;
}

// Writes a local workspace's row (and its owner's `users` row when the name has none) inside
// the caller's transaction; returns the row as stored (see insertMirror).
Workspace storeRow(Db &d, Workspace workspace, const QString &username, qint64 ownerServerId, const QString &now) {
    const QVariant existing = d.scalar(QStringLiteral("SELECT id FROM users WHERE username = ?"), {username});
    qint64 ownerId = 0;
    if (!existing.isNull()) {
        ownerId = existing.toLongLong();
    } else if (d.queryFirst(QStringLiteral("SELECT id FROM users WHERE id = ?"), {ownerServerId})) {
        // Another name holds the server's id (an account of another server): the engine gives
        // this name the next free one.
        ownerId = d.insert(QStringLiteral("INSERT INTO users (username, password) VALUES (?, ?)"), {username, QString()});
    } else {
        d.exec(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, ?)"), {ownerServerId, username, QString()});
        ownerId = ownerServerId;
    }
    const qint64 serverId = workspace.registrationId();
    workspace.serverId.reset();
    workspace.id = serverId;
    if (!booksKeyFree(d, serverId)) {
        workspace.id = WorkspaceKeyMark::nextKey(d);
        workspace.serverId = serverId;
    }
    workspace.ownerId = ownerId;
    workspace.created_at = workspace.created_at.value_or(now);
    workspace.updated_at = workspace.updated_at.value_or(now);
    if (workspace.serverOrigin && workspace.serverOrigin->isEmpty())
        workspace.serverOrigin.reset();
    d.exec(QStringLiteral("INSERT INTO workspaces (") + kWorkspaceColumns +
               QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {workspace.id, workspace.name, nullableText(workspace.description), ownerId, workspace.storage_type,
            workspace.is_shared ? 1 : 0, *workspace.created_at, *workspace.updated_at,
            workspace.serverId ? QVariant(*workspace.serverId) : QVariant(), nullableText(workspace.serverOrigin)});
    // In this transaction: a key apart is marked handed out exactly when its row is stored.
    if (workspace.id < 0)
        WorkspaceKeyMark::record(d, workspace.id);
    return workspace;
}

// Record tables in the order they are emptied: the records that name parties and products
// first, then the products, then the parties they name.
const QStringList kRecordTablesInDeleteOrder{
    QStringLiteral("sales"),     QStringLiteral("returns"),   QStringLiteral("purchases"),
    QStringLiteral("income"),    QStringLiteral("remittance"), QStringLiteral("products"),
    QStringLiteral("suppliers"), QStringLiteral("customers"), QStringLiteral("employees"),
};
} // namespace

QCoro::Task<std::optional<qint64>> LocalWorkspaceTable::signedInOwnerId() {
    const std::optional<QString> username = AuthService::instance().getCurrentUsername();
    if (!username)
        co_return std::nullopt;
    co_return co_await DatabaseHelper::instance().getCurrentUserId(*username);
}

QCoro::Task<std::optional<Workspace>> LocalWorkspaceTable::find(qint64 id) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    auto job = [id](Db &d) { return firstWorkspace(d, selectWhere(QStringLiteral("id = ?")), {id}); };
    co_return co_await DatabaseHelper::instance().run(job);
}

QCoro::Task<std::optional<Workspace>> LocalWorkspaceTable::findOwned(qint64 id, qint64 localUserId) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    auto job = [id, localUserId](Db &d) {
        return firstWorkspace(d, selectWhere(QStringLiteral("id = ? AND ownerId = ?")), {id, localUserId});
    };
    co_return co_await DatabaseHelper::instance().run(job);
}

QCoro::Task<std::optional<Workspace>> LocalWorkspaceTable::findRegistered(qint64 serverId, qint64 localUserId,
                                                                          QString origin) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    // A row an earlier version registered under another loopback name of the same server is its.
    QStringList spellings = WorkspaceKey::spellingsOf(origin);
    while (spellings.size() < 3)
        spellings.append(origin);
    auto job = [serverId, localUserId, spellings](Db &d) {
        return firstWorkspace(d,
                              selectWhere(QStringLiteral("ownerId = ? AND ((id = ? AND server_id IS NULL) OR server_id = ?) "
                                                         "AND (server_origin IS NULL OR server_origin IN (?, ?, ?)) "
                                                         "ORDER BY server_origin IS NULL, server_id IS NOT NULL, id DESC")),
                              {localUserId, serverId, serverId, spellings.at(0), spellings.at(1), spellings.at(2)});
    };
    co_return co_await DatabaseHelper::instance().run(job);
}

QCoro::Task<QList<Workspace>> LocalWorkspaceTable::listLocal(qint64 localUserId) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    auto job = [localUserId](Db &d) {
        QList<Workspace> list;
        const Rows rows = d.query(selectWhere(QStringLiteral("ownerId = ? AND storage_type = ? ORDER BY created_at DESC")),
                                  {localUserId, QStringLiteral("local")});
        for (const Row &row : rows)
            list.append(Workspace::fromRow(row));
        return list;
    };
    co_return co_await DatabaseHelper::instance().run(job);
}

QCoro::Task<Workspace> LocalWorkspaceTable::insertMirror(Workspace workspace, QString username, qint64 ownerServerId) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    const QString now = nowText();
    if (!workspace.serverOrigin)
        workspace.serverOrigin = ApiService::instance().serverOrigin();
    auto job = [workspace, username, ownerServerId, now](Db &d) {
        return storeRow(d, workspace, username, ownerServerId, now);
    };
    co_return co_await DatabaseHelper::instance().transaction(job);
}

QCoro::Task<> LocalWorkspaceTable::checkStorable(QString username, qint64 ownerServerId) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    const QString now = nowText();
    // Thrown once the rows are written, so that the transaction rolls them back.
    struct Storable {};
    auto job = [username, ownerServerId, now](Db &d) {
        Workspace probe;
        probe.id = WorkspaceKeyMark::nextKey(d);
        probe.name = QStringLiteral("probe");
        probe.storage_type = QStringLiteral("local");
        storeRow(d, probe, username, ownerServerId, now);
        throw Storable{};
    };
    try {
        co_await DatabaseHelper::instance().transaction(job);
    } catch (const Storable &) {
    }
}

QCoro::Task<bool> LocalWorkspaceTable::updateDetails(Workspace row, Workspace workspace) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    const QString updatedAt = workspace.updated_at.value_or(nowText());
    auto job = [row, workspace, updatedAt](Db &d) {
        return d.exec(QStringLiteral("UPDATE workspaces SET name = ?, description = ?, updated_at = ? WHERE ") + sameRow(),
                      QVariantList{workspace.name, nullableText(workspace.description), updatedAt} + sameRowParams(row)) > 0;
    };
    co_return co_await DatabaseHelper::instance().run(job);
}

QCoro::Task<bool> LocalWorkspaceTable::deleteWithRecords(Workspace row) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    // Thrown inside the transaction, before any record is touched.
    struct NoSuchWorkspace {};
    auto job = [row](Db &d) {
        if (d.exec(QStringLiteral("DELETE FROM workspaces WHERE ") + sameRow(), sameRowParams(row)) == 0)
            throw NoSuchWorkspace{};
        for (const QString &table : kRecordTablesInDeleteOrder)
            d.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE workspaceId = ?"), {row.id});
    };
    try {
        co_await DatabaseHelper::instance().transaction(job);
    } catch (const NoSuchWorkspace &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<WorkspaceOverview> LocalWorkspaceTable::countRecords(qint64 id) {
    auto job = [id](Db &d) {
        WorkspaceOverview overview;
        // The table names are the fixed list of the overview, never input.
        for (const QString &table : WorkspaceOverview::tableNames()) {
            const std::optional<Row> row =
                d.queryFirst(QStringLiteral("SELECT COUNT(*) as c FROM ") + table + QStringLiteral(" WHERE workspaceId = ?"), {id});
            overview.counts.append({table, row ? row->integer(QStringLiteral("c")).value_or(0) : 0});
        }
        return overview;
    };
    co_return co_await DatabaseHelper::instance().run(job);
}
