#pragma once

// A signed-in user in a workspace of either storage type, for the contract tests that run one
// repository suite against the local database file and against the fake server over HTTP.
// Rows of other kinds (parties, purchases, sales, returns) are put in place directly: with
// plain SQL in the local file, or into the fake server's record store.

#include "database_test_support.h"
#include "fake_business_server.h"

#include <QString>

#include <memory>
#include <optional>

class RecordWorkspace {
public:
    enum class Mode { Local, Server };

    explicit RecordWorkspace(Mode mode);
    ~RecordWorkspace();

    bool isServer() const { return _mode == Mode::Server; }
    qint64 workspaceId() const { return _workspaceId; }
    // The signed-in user's id: the local one, or the one on the fake server.
    qint64 userId() const { return _userId; }
    // A second workspace of the same user, never the current one.
    qint64 otherWorkspaceId() const { return _otherWorkspaceId; }
    // The fake server (server mode only).
    FakeBusinessServer &server() { return *_server; }

    // A customer, supplier or employee ("customers", "suppliers", "employees"); returns its id.
    qint64 addParty(const QString &table, const QString &name, std::optional<qint64> workspaceId = std::nullopt);
    // A purchase, sale or return ("purchases", "sales", "returns") naming the product; the
    // party is the supplier of a purchase, the customer of the others.
    qint64 addRecord(const QString &table, const QString &productName, std::optional<qint64> partyId = std::nullopt,
                     std::optional<qint64> workspaceId = std::nullopt);
    // The records of a table as "productName/partyId" texts ("-" for no party), sorted.
    QStringList records(const QString &table, std::optional<qint64> workspaceId = std::nullopt);

    // Sets one integer column (none: NULL) of a stored row, as another client's change would.
    void setColumn(const QString &table, qint64 id, const QString &column, std::optional<qint64> value);

    // The local audit-log rows of the current workspace, oldest first (local mode).
    Rows auditRows();

private:
    qint64 _ws(std::optional<qint64> workspaceId) const { return workspaceId.value_or(_workspaceId); }

    Mode _mode;
    DatabaseTestFolder _folder;
    std::unique_ptr<FakeBusinessServer> _server;
    qint64 _userId = 0;
    qint64 _workspaceId = 0;
    qint64 _otherWorkspaceId = 0;
};

// The ApiError a task fails with (the test fails when it succeeds or fails otherwise).
template <typename T>
ApiError apiErrorOf(QCoro::Task<T> &&task) {
    try {
        await(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    qFatal("expected an ApiError");
}
