#pragma once

// A signed-in user working in a current workspace of either storage type, for the repository
// contract tests that must pass the same way against the local database file and against the
// fake business server over HTTP.
//
//   void create_data() { addStorageModes(); }
//   void create() {
//       QFETCH(StorageMode, mode);
//       DualModeWorkspace ws(mode);
//       const qint64 saleId = ws.insertRecord("sales", {{"productName", "尿素"}, {"quantity", 1}});
//       ...
//   }

#include "database_test_support.h"
#include "fake_business_server.h"
#include "utils/json_utils.h"

#include <QTest>

#include <memory>
#include <mutex>

enum class StorageMode { Local, Server };
Q_DECLARE_METATYPE(StorageMode)

// Adds the column "mode" with the rows "local" and "server".
void addStorageModes();

class DualModeWorkspace {
public:
    explicit DualModeWorkspace(StorageMode mode, const QString &username = QStringLiteral("alice"));
    ~DualModeWorkspace();

    bool isLocal() const { return _mode == StorageMode::Local; }
    // The user id that records carry: the local `users` row, or the server's user id.
    qint64 userId() const { return _userId; }
    qint64 workspaceId() const { return _workspaceId; }
    // The fake server (null in local mode).
    FakeBusinessServer *server() const { return _server.get(); }

    // Another workspace of the same user that is not the current one.
    qint64 addOtherWorkspace();

    // Stores a record straight into the store, past the repositories: locally an INSERT into
    // `collection` with the keys as columns, on the server a record of
    // records[collection][workspace]. "userId" and "workspaceId" (locally) are added; an "id"
    // key fixes the id. Returns the id.
    qint64 insertRecord(const QString &collection, Json fields, std::optional<qint64> workspaceId = std::nullopt);
    // A stored record as JSON (null when there is none): locally the row, on the server the
    // record as the server keeps it.
    Json record(const QString &collection, qint64 id) const;

private:
    StorageMode _mode;
    DatabaseTestFolder _folder;
    std::unique_ptr<FakeBusinessServer> _server;
    qint64 _userId = 0;
    qint64 _workspaceId = 0;
};

// The ApiError a task fails with (the test fails when it succeeds or fails otherwise).
template <typename T> ApiError errorOf(QCoro::Task<T> &&task) {
    try {
        await(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    qFatal("expected an ApiError");
}

// The statements run on the local database while it lives.
class StatementLog {
public:
    StatementLog();
    ~StatementLog();
    QStringList statements() const;
    // The statements that contain `text`.
    QStringList containing(const QString &text) const;

private:
    std::shared_ptr<std::pair<std::mutex, QStringList>> _seen;
};
