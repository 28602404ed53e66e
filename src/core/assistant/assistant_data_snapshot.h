#pragma once

// What the data assistant answers from: every business record of the current workspace, a fixed
// description of the tables, who is asking with which role and which workspace it is, kept as
// compact JSON until the user refreshes it, and the system prompt that wraps it.
//
// One load at a time: a caller that finds a load under way waits for that load and starts no
// second set of reads. A load that fails leaves the cache empty; its error object is never
// handed on as the workspace's data.

#include "backup/workspace_data_file.h"
#include "utils/json_utils.h"
#include "utils/read_all_pages.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class AssistantDataSnapshot : public QObject {
    Q_OBJECT
public:
    explicit AssistantDataSnapshot(QObject *parent = nullptr);

    // The workspace the screen opened in; set once at start-up.
    void setWorkspace(std::optional<WorkspaceKey> workspace);
    std::optional<WorkspaceKey> workspace() const { return _workspace; }
    std::optional<qint64> workspaceId() const { return _workspace ? std::optional(_workspace->id()) : std::nullopt; }
    std::optional<QString> storageType() const {
        return _workspace ? std::optional(_workspace->storageType()) : std::nullopt;
    }

    // The snapshot, or {"error":"获取数据失败: <message>"} when it cannot be built. Never fails.
    QCoro::Task<Json> fetchSystemData();

    // Fills the cache, or waits for the load already under way. Never fails: a failure is a
    // console line and leaves the cache empty.
    QCoro::Task<> preloadSystemData();
    // Empties the cache and loads it again (or waits for the load under way). Gives the failure
    // text "获取数据失败: <message>" when the load it waited for failed, none when it filled
    // the cache.
    QCoro::Task<std::optional<QString>> refreshSystemData();

    // The cache: the snapshot and its compact text, or none.
    const std::optional<Json> &systemData() const { return _data; }
    const std::optional<QString> &systemDataJson() const { return _json; }
    bool isPreloading() const { return _loading; }
    // "获取数据失败: ..." of the last load, none when it filled the cache (or none ended yet).
    const std::optional<QString> &lastFailure() const { return _lastFailure; }
    bool isRefreshing() const { return _refreshing; }

    // The system prompt around the snapshot text: the server workspace's asker block or the
    // local one, ending with the snapshot and exactly one "\n".
    QString buildSystemPrompt(const QString &systemDataJson) const;

    // "owner" -> "拥有者（拥有所有权限，包括删除workspace）" and so on; "未知角色" otherwise.
    static QString getRoleDescription(const std::optional<QString> &role);
    // {"tables": the twelve fixed table descriptions}.
    static Json databaseStructure();

signals:
    // A load has ended, on any path; the cache holds its outcome.
    void loadEnded();
    // `isRefreshing` changed: the screen turns its refresh icon and disables its button.
    void refreshingChanged(bool refreshing);

private:
    // The snapshot; throws on any failure of the user fetch, the reads or the assembling.
    QCoro::Task<Json> _buildSnapshot();
    // The signed-in user's role in the current workspace, or none (printed).
    static QCoro::Task<std::optional<QString>> _roleOf(qint64 userId, std::optional<Json> workspace,
                                                       std::optional<qint64> workspaceId,
                                                       std::optional<QString> storageType);
    QCoro::Task<> _load();

    std::optional<WorkspaceKey> _workspace;
    std::optional<Json> _data;
    std::optional<QString> _json;
    std::optional<QString> _lastFailure; // "获取数据失败: ..." of the last load, none when it filled the cache
    bool _loading = false;
    bool _refreshing = false;
};

// Every record of a paged reader, `reader(page, pageSize)`, with pages of 10000: the shared
// reader of all pages, not a second one.
template <typename Reader>
auto fetchAllPages(Reader reader) {
    auto page = [reader = std::move(reader)](int p) { return reader(p, WorkspaceDataFile::pageSize); };
    return readAllPages(std::move(page), WorkspaceDataFile::pageSize);
}
