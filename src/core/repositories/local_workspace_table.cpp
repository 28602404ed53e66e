#include "repositories/local_workspace_table.h"

#include "database/database_helper.h"

#include <chrono>

namespace {
const QString kWorkspaceColumns =
    QStringLiteral("id, name, description, ownerId, storage_type, is_shared, created_at, updated_at");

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

QString nowText() { return TimeText::localIso(std::chrono::system_clock::now()); }

// Record tables in the order they are emptied: the records that name parties and products
// first, then the products, then the parties they name.
const QStringList kRecordTablesInDeleteOrder{
    QStringLiteral("sales"),     QStringLiteral("returns"),   QStringLiteral("purchases"),
    QStringLiteral("income"),    QStringLiteral("remittance"), QStringLiteral("products"),
    QStringLiteral("suppliers"), QStringLiteral("customers"), QStringLiteral("employees"),
};
} // namespace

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

QCoro::Task<> LocalWorkspaceTable::insertMirror(Workspace workspace, QString username, qint64 ownerServerId) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    const QString now = nowText();
    auto job = [workspace, username, ownerServerId, now](Db &d) {
        const QVariant existing = d.scalar(QStringLiteral("SELECT id FROM users WHERE username = ?"), {username});
        qint64 ownerId = ownerServerId;
        if (existing.isNull())
            d.exec(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, ?)"),
                   {ownerServerId, username, QString()});
        else
            ownerId = existing.toLongLong();
        d.exec(QStringLiteral("INSERT INTO workspaces (") + kWorkspaceColumns + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {workspace.id, workspace.name, nullableText(workspace.description), ownerId, workspace.storage_type,
                workspace.is_shared ? 1 : 0, workspace.created_at.value_or(now), workspace.updated_at.value_or(now)});
    };
    co_await DatabaseHelper::instance().transaction(job);
}

QCoro::Task<bool> LocalWorkspaceTable::updateDetails(Workspace workspace) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    const QString updatedAt = workspace.updated_at.value_or(nowText());
    auto job = [workspace, updatedAt](Db &d) {
        return d.exec(QStringLiteral("UPDATE workspaces SET name = ?, description = ?, updated_at = ? WHERE id = ?"),
                      {workspace.name, nullableText(workspace.description), updatedAt, workspace.id}) > 0;
    };
    co_return co_await DatabaseHelper::instance().run(job);
}

QCoro::Task<bool> LocalWorkspaceTable::deleteWithRecords(qint64 id) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    // Thrown inside the transaction so that the record deletions are rolled back with it.
    struct NoSuchWorkspace {};
    auto job = [id](Db &d) {
        for (const QString &table : kRecordTablesInDeleteOrder)
            d.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE workspaceId = ?"), {id});
        if (d.exec(QStringLiteral("DELETE FROM workspaces WHERE id = ?"), {id}) == 0)
            throw NoSuchWorkspace{};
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
