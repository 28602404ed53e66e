#pragma once

// A signed-in user working in a current workspace of either storage type, for the repository
// tests that must pass the same way against the local database file and against the fake
// business server over HTTP. Records, parties and products are put in place and read back
// past the repositories: with plain SQL in the local file, or on the server through its REST
// API as any other client would (so stock moves and versions follow the server's rules). Only
// `setColumn`, `removeProduct` and `insertRecord` of a fixed id or of an audit-log entry write
// what no API call can, straight into the fake server's store.
//
// The server mode runs against a fake server of the case's own, or, when the environment
// variable VALDRIN_TEST_SERVER_URL names one, against that business server: each case then
// registers a user of its own (a unique name) and makes its workspaces and records through the
// API. Cases that need the fake (scripted answers, its request log, its store) start with
// FAKE_SERVER_ONLY and are skipped there. Screen suites that need the fake throughout make
// their workspaces with TestServer::OwnFake and keep a fake of their own in either case.
//
//   void create_data() { addStorageModes(); }
//   void create() {
//       QFETCH(StorageMode, mode);
//       DualModeWorkspace ws(mode);
//       const qint64 saleId = ws.insertRecord("sales", {{"productName", "尿素"}, {"quantity", 1}});
//       ...
//   }

#include "api_seeder.h"
#include "database_test_support.h"
#include "fake_business_server.h"
#include "models/workspace_key.h"
#include "utils/json_utils.h"

#include <QHash>
#include <QTest>

#include <memory>
#include <mutex>
#include <optional>

enum class StorageMode { Local, Server };

// Which server the server-mode cases meet.
enum class TestServer {
    // The business server VALDRIN_TEST_SERVER_URL names, else a fake of the case's own.
    FromEnvironment,
    // Always a fake of the case's own: for suites that feed a screen or a service the fake's
    // fixed ids, scripted answers and request log throughout, which no other server has.
    OwnFake,
};

// The first line of a case that scripts the fake server's answers, reads its request log or
// writes into its store: run in the local mode and against the fake, skipped with the reason
// against another server. `env` is a DualModeWorkspace or a SignedInServer.
#define FAKE_SERVER_ONLY(env, reason)                                                                                  \
    if ((env).againstOtherServer())                                                                                    \
    QSKIP("needs the fake server: " reason)
Q_DECLARE_METATYPE(StorageMode)

// Whether a check that only the fake server can make (its request log, its store) is made in a
// case that otherwise runs against any server: true when the case has the fake. Against another
// server the run prints the check it leaves out, so that no check is dropped in silence; in the
// local mode, which has no server, it is false and prints nothing. `env` is a DualModeWorkspace
// or a SignedInServer.
template <typename Env>
bool onFakeServer(const Env &env, const char *check) {
    if (env.againstOtherServer())
        qInfo("not checked against another server: %s", check);
    return env.hasFakeServer();
}

// Whether a check of what a business server decides for itself is made: the order of its lists,
// its arithmetic on the numbers it stores, and what it accepts or refuses beyond what the
// client sends. The local mode, where the client decides these, and the fake, whose choices the
// suite knows, make it; against another server the run prints the check it leaves out.
template <typename Env>
bool serverChoicesKnown(const Env &env, const char *check) {
    if (!env.againstOtherServer())
        return true;
    qInfo("not checked against another server: %s", check);
    return false;
}

// "local" or "server": the data row name of a mode and the storage type of its workspaces.
QString storageModeName(StorageMode mode);
// Adds the column "mode" with the rows "local" and "server".
void addStorageModes();
// The rows of a case in which another member writes a record after A has loaded it, in both
// modes: the columns "mode" and "write", B's write then A's ("changed/edit", "changed/delete",
// "deleted/edit", "deleted/delete"); rows "local changed/edit" and so on.
void addOtherMemberWriteRows();
// A user name never met before on a server that outlives the case: `name` and random letters.
QString uniqueUsername(const QString &name);

class DualModeWorkspace {
public:
    explicit DualModeWorkspace(StorageMode mode, const QString &username = QStringLiteral("alice"),
                               TestServer choice = TestServer::FromEnvironment);
    DualModeWorkspace(StorageMode mode, TestServer choice) : DualModeWorkspace(mode, QStringLiteral("alice"), choice) {}
    ~DualModeWorkspace();

    bool isLocal() const { return _mode == StorageMode::Local; }
    bool isServer() const { return _mode == StorageMode::Server; }
    // The user id that records carry: the local `users` row, or the server's user id.
    qint64 userId() const { return _userId; }
    qint64 workspaceId() const { return _workspaceId; }
    // The current workspace as what is kept per workspace names it (on the server client's
    // current address in server mode).
    WorkspaceKey workspaceKey() const;
    // The business server that server-mode cases use instead of a fake of their own
    // (VALDRIN_TEST_SERVER_URL), or none.
    static std::optional<QString> externalServerUrl();
    bool hasFakeServer() const { return bool(_server); }
    // True when a server-mode case meets another server than the fake (for FAKE_SERVER_ONLY).
    bool againstOtherServer() const { return isServer() && !hasFakeServer(); }
    // The case's own documents folder (the database file's and the preferences' home).
    QString documentsPath() const { return _folder.documentsPath(); }
    // The fake server (server mode against the fake only).
    FakeBusinessServer &server() const;
    // The signed-in user's name: unique per case against another server.
    QString username() const { return _username; }

    // Replaces the server client by one with these time limits, still signed in to the same
    // server in the same workspace (server mode).
    void useTimeouts(ApiService::Timeouts timeouts);

    // A new workspace of the same user that is not the current one.
    qint64 addOtherWorkspace();
    // The one other workspace of the user, made on first use and the same afterwards.
    qint64 otherWorkspaceId();
    // Makes the other workspace, or the first one again, the current one.
    void switchWorkspace(bool other);

    // Stores a record straight into the store, past the repositories and any rule: locally an
    // INSERT into `collection` with the keys as columns, on the fake server a record of
    // records[collection][workspace]. "userId" and "workspaceId" (locally) are added; an "id"
    // key fixes the id. Returns the id.
    qint64 insertRecord(const QString &collection, Json fields, std::optional<qint64> workspaceId = std::nullopt);
    // A stored record as JSON (null when there is none): locally the row, on the server the
    // record as the server keeps it.
    Json record(const QString &collection, qint64 id) const;
    // Sets one integer column (none: NULL) of a stored row of the current workspace, as
    // another client's change would.
    void setColumn(const QString &collection, qint64 id, const QString &column, std::optional<qint64> value);

    // Server mode: a write of another member's session, sent by a client of its own (not the
    // application's server client) as any other client would: a PUT of `body` or a DELETE of
    // "/api/<collection>/<id>" in the current workspace. Gives the answer's data.
    Json putAsOtherSession(const QString &collection, qint64 id, const Json &body) const;
    void deleteAsOtherSession(const QString &collection, qint64 id) const;
    // Another member's write of a stored record, in either mode: locally a second program's
    // statement on the file ("UPDATE <collection> SET <localSet> WHERE id = ?", `localSet` a
    // fixed text of the test such as "amount = 80"), on the server the session's PUT of
    // `serverBody`; or the record's deletion.
    void changeAsOtherMember(const QString &collection, qint64 id, const QString &localSet, const Json &serverBody) const;
    void deleteAsOtherMember(const QString &collection, qint64 id) const;

    // A customer, supplier or employee ("customers", "suppliers", "employees"); returns its id.
    qint64 addParty(const QString &collection, const QString &name, std::optional<qint64> workspaceId = std::nullopt);
    // A purchase, sale or return ("purchases", "sales", "returns") of quantity 1 naming the
    // product; the party is the supplier of a purchase, the customer of the others. On the
    // server it is created through the API, so it moves the product's stock; a workspace without
    // the product gets one first (stock 100).
    qint64 addRecord(const QString &collection, const QString &productName, std::optional<qint64> partyId = std::nullopt,
                     std::optional<qint64> workspaceId = std::nullopt);
    // Server mode: replaces the records of the current workspace by `tables` (the "data" of a
    // workspace data file: table name to rows) through one import request, as a restore does,
    // for the cases that need many records at once. The server gives the rows new ids.
    void importRecords(const Json &tables);
    // The records of a collection as "productName/partyId" texts ("-" for no party), sorted.
    QStringList records(const QString &collection, std::optional<qint64> workspaceId = std::nullopt) const;

    // A product of the current workspace with version 1; a stock of none is stored as NULL
    // locally and as 0 on the server, which has no product without a stock.
    qint64 addProduct(const QString &name, std::optional<double> stock, const QString &unit = QStringLiteral("袋"));
    void removeProduct(const QString &name);
    // Sets the stock as a competing change would, raising the version.
    void setStock(const QString &name, std::optional<double> stock);
    // The stored stock (none for NULL or no product) and version (0 for no product).
    std::optional<double> stockOf(const QString &name) const;
    qint64 versionOf(const QString &name) const;

    // The operation_logs rows of the local file, every workspace's, oldest first.
    static Rows auditRows();

private:
    qint64 _addWorkspace(const QString &name);
    // The records of a collection in a workspace as the server lists them.
    QList<Json> _serverRows(const QString &collection, qint64 workspaceId) const;
    qint64 _postProduct(const QString &name, std::optional<double> stock, const QString &unit, qint64 workspaceId);
    // Creates a record through the API; a purchase, sale or return gets its product first when
    // the workspace has none of that name.
    qint64 _postRecord(const QString &collection, Json fields, qint64 workspaceId);
    qint64 _ws(std::optional<qint64> workspaceId) const { return workspaceId.value_or(_workspaceId); }
    Json _product(const QString &name) const;

    StorageMode _mode;
    DatabaseTestFolder _folder;
    std::unique_ptr<FakeBusinessServer> _server;
    std::optional<ApiSeeder> _api;
    QList<qint64> _serverWorkspaces;
    QString _username;
    qint64 _userId = 0;
    qint64 _workspaceId = 0;
    std::optional<qint64> _otherWorkspaceId;
    QHash<QString, qint64> _products;
};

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
