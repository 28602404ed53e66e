// Workspaces of both kinds against the business server and a real database file: list, read,
// create with the local row, rename, delete, overview and import.
#include "database/database_error.h"
#include "database/database_helper.h"
#include "database_test_support.h"
#include "repositories/workspace_repository.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"

#include <QtTest>

namespace {
// The shared instance whose base URL and current workspace the tests change. Pointing it at a
// closed port makes the repository's requests fail, so a test does that only after its seeding.
ApiService &api() { return ApiService::instance(); }

const QString kPassword = QStringLiteral("secret");
// The tables a deletion must empty. operation_logs is left out on purpose, because its rows have
// to survive and are counted separately.
const QStringList kRecordTables{"products", "suppliers", "customers", "employees", "purchases",
                                "sales",    "returns",   "income",    "remittance"};

// Leaves the description unset; a test that needs one adds it to the result.
WorkspaceCreate createBody(const QString &name, const QString &type) {
    WorkspaceCreate body;
    body.name = name;
    body.storage_type = type;
    return body;
}

// Reads the first column of the first row, so the query must return at least one row. SELECT
// COUNT(*) does so even for an empty table.
qint64 countOf(const QString &sql, const QVariantList &params = {}) {
    return queryNow(sql, params).first().at(0).toLongLong();
}

// A table name cannot be bound as an SQL parameter, so it is joined into the text, while the id is
// bound. Rows of all users in the workspace are counted.
qint64 rowsOf(const QString &table, qint64 workspaceId) {
    return countOf(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE workspaceId = ?"), {workspaceId});
}

// One record in each of the nine tables of a workspace, the records naming the parties and
// the product, and one audit-log row.
void seedRecords(qint64 workspaceId, qint64 userId) {
    // Captures the two ids by value, so the job does not depend on this function's arguments.
    auto job = [workspaceId, userId](Db &d) {
        // The order matches the first two columns of each INSERT below, userId and then
        // workspaceId. Further values are appended in column order.
        const QVariantList scope{userId, workspaceId};
        // Returns the id of the new row, which the records below store as their reference.
        const auto party = [&](const char *table) {
            return d.insert(QStringLiteral("INSERT INTO %1 (userId, workspaceId, name) VALUES (?, ?, ?)").arg(table),
                            scope + QVariantList{QStringLiteral("甲")});
        };
        // The parties come first because their ids are needed below. These references are what a
        // deletion has to cope with when foreign keys are enforced.
        const qint64 s = party("suppliers"), c = party("customers"), e = party("employees");
        d.insert(QStringLiteral("INSERT INTO products (userId, workspaceId, name, stock, unit, supplierId) VALUES (?, ?, '化肥', 5, '袋', ?)"),
                 scope + QVariantList{s});
        d.insert(QStringLiteral("INSERT INTO purchases (userId, workspaceId, productName, quantity, supplierId) VALUES (?, ?, '化肥', 5, ?)"),
                 scope + QVariantList{s});
        d.insert(QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity, customerId) VALUES (?, ?, '化肥', 1, ?)"),
                 scope + QVariantList{c});
        d.insert(QStringLiteral("INSERT INTO returns (userId, workspaceId, productName, quantity, customerId) VALUES (?, ?, '化肥', 1, ?)"),
                 scope + QVariantList{c});
        // Income refers to a customer and an employee, remittance below to a supplier and an
        // employee, so each kind of party is in use.
        d.insert(QStringLiteral("INSERT INTO income (userId, workspaceId, incomeDate, customerId, amount, employeeId, paymentMethod) "
                                "VALUES (?, ?, '2024-03-05', ?, 10, ?, '现金')"),
                 scope + QVariantList{c, e});
        d.insert(QStringLiteral("INSERT INTO remittance (userId, workspaceId, remittanceDate, supplierId, amount, employeeId, paymentMethod) "
                                "VALUES (?, ?, '2024-03-05', ?, 10, ?, '现金')"),
                 scope + QVariantList{s, e});
        // Not one of the kRecordTables: this row must still be there after the workspace is
        // deleted.
        d.insert(QStringLiteral("INSERT INTO operation_logs (userId, workspaceId, username, operation_type, entity_type) "
                                "VALUES (?, ?, 'alice', 'CREATE', 'sale')"),
                 scope);
    };
    // Waits for the job, so that callers can count the rows as soon as seedRecords returns.
    await(DatabaseHelper::instance().run(job));
}

// A data file as read: its header and its tables, a product naming a supplier of the file.
Json importFile() {
    // The adjacent literals join into one JSON text. Product 3 names supplier 7, and the other
    // seven tables are empty, so an import should count one supplier, one product and nothing
    // else.
    return Json::parse(R"({"exportInfo":{"username":"alice","workspaceName":"总账","workspaceId":9,)"
                       R"("exportTime":"2024-03-05T14:07:09.120","version":"2.4.0"},)"
                       R"("data":{"suppliers":[{"id":7,"name":"甲"}],"customers":[],"employees":[],)"
                       R"("products":[{"id":3,"name":"化肥","stock":5,"unit":"袋","supplierId":7}],)"
                       R"("purchases":[],"sales":[],"returns":[],"income":[],"remittance":[]}})");
}

// Makes the local users row without going through the repository. The empty password is also what
// the repository stores when it creates such a row.
void insertUser(qint64 id, const QString &name) {
    execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {id, name});
}
} // namespace

// Local workspaces live in two places, a registration on the server and a row in the database
// file, so the tests check both sides: requests through the fake's log, rows through direct SQL.
// Each test counts on starting with no users, workspaces or records in the file.
class TstWorkspaceRepository : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    // Each use in this class is guarded by onFakeServer or FAKE_SERVER_ONLY, because the log and
    // the scripted answers belong to the fake.
    FakeBusinessServer &server() { return _env->server(); }
    // A new repository for each call, so what one step leaves for the next is in the server, the
    // file or ApiService and not in a repository object.
    WorkspaceRepository repo() { return WorkspaceRepository(); }

    // A local workspace of the signed-in user with a record in each table, next to another
    // local workspace with the same.
    std::pair<qint64, qint64> twoSeededLocalWorkspaces() {
        // The workspaces are created before the records because their ids are needed. Three
        // seedings follow: the first workspace ends with two rows in each table, alice's and user
        // 500's, and the second with one.
        WorkspaceRepository r;
        const qint64 a = await(r.createWorkspace(createBody(QStringLiteral("甲店"), QStringLiteral("local")))).id;
        const qint64 b = await(r.createWorkspace(createBody(QStringLiteral("乙店"), QStringLiteral("local")))).id;
        seedRecords(a, _env->userId());
        seedRecords(b, _env->userId());
        insertUser(500, QStringLiteral("other")); // another user of this computer in the same workspace
        seedRecords(a, 500);
        // The first is the one the callers try to delete, the second the one that must stay as it
        // is.
        return {a, b};
    }

    // auditRowsBefore has to be counted after the seeding and before the deletion.
    void checkDeletedCompletely(qint64 deleted, qint64 kept, qint64 auditRowsBefore) {
        for (const QString &table : kRecordTables) {
            // Zero includes the rows of user 500, so a deletion limited to the signed-in user's
            // records would fail here.
            QCOMPARE(rowsOf(table, deleted), 0);
            QCOMPARE(rowsOf(table, kept), 1);
        }
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM workspaces WHERE id = ?"), {deleted}), 0);
        // Counts the whole table and not the rows of the deleted workspace. Whether they keep its
        // id is checked by the caller, and only with foreign keys off.
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM operation_logs")), auditRowsBefore);
        if (onFakeServer(*_env, "no delete request for a local workspace, from the fake's request log")) { // the server's registration of a local workspace stays
            QVERIFY(server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/delete").arg(deleted)).isEmpty());
            QVERIFY(server().state().workspaces.contains(deleted));
        }
    }

private slots:
    // The new environment signs alice in with kPassword, the password that the deletions are later
    // checked against.
    void init() { _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), kPassword); }
    void cleanup() { _env.reset(); }

    // One workspace from creation to deletion. The steps build on each other, so their order
    // cannot be changed freely.
    void localWorkspaceLifecycle() {
        WorkspaceRepository r;
        WorkspaceCreate body = createBody(QStringLiteral("家里账本"), QStringLiteral("local"));
        // Given here so that the later rename, which sends only a name, can be seen to leave it
        // alone.
        body.description = QStringLiteral("门店");
        const Workspace created = await(r.createWorkspace(body));
        if (onFakeServer(*_env, "the body as sent, from the fake's request log")) // the body as sent, from the fake's request log
            QCOMPARE(server().requestsTo("POST", "/api/workspaces").first().body,
                     QByteArray(R"({"name":"家里账本","description":"门店","storage_type":"local"})"));
        QCOMPARE(created.ownerId, _env->userId());

        // The user had no local row: it is made with the server's id and an empty password.
        QCOMPARE(queryNow(QStringLiteral("SELECT id, username, password FROM users")).first().values(),
                 (QVariantList{_env->userId(), _env->username(), QString()}));
        const Rows rows = queryNow(QStringLiteral("SELECT id, name, description, ownerId, storage_type, is_shared, created_at FROM workspaces"));
        QCOMPARE(rows.size(), 1);
        // Compares the first six columns; created_at is left to the next check, against the time
        // in the returned workspace.
        QCOMPARE(rows[0].values().mid(0, 6), (QVariantList{created.id, QStringLiteral("家里账本"), QStringLiteral("门店"),
                                                            _env->userId(), QStringLiteral("local"), 0}));
        QCOMPARE(rows[0].text(QStringLiteral("created_at")), created.created_at);

        // The server lists it too: it is shown once.
        QList<Workspace> list = await(r.getWorkspaces());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].id, created.id);

        // Entering it: the local row answers.
        api().setWorkspaceId(created.id, created.name, created.storage_type);
        QVERIFY(await(api().isLocalWorkspace()));
        // Dereferences the result directly, so a current workspace must exist; setWorkspaceId
        // above has just set it.
        QCOMPARE((*await(api().getCurrentWorkspace()))["name"].get<std::string>(), std::string("家里账本"));

        // Only the name is set, and the body is expected to hold just that field. The description
        // must not be sent or cleared.
        WorkspaceUpdate rename;
        rename.name = QStringLiteral("新账本");
        QCOMPARE(await(r.updateWorkspace(WorkspaceTarget::of(created), rename)).name, QStringLiteral("新账本"));
        if (onFakeServer(*_env, "the body as sent, from the fake's request log")) {
            QCOMPARE(server().requestsTo("PUT", QStringLiteral("/api/workspaces/%1").arg(created.id)).first().body,
                     QByteArray(R"({"name":"新账本"})"));
            // Empties the log so that the check for no requests below speaks of the following read
            // alone.
            server().clearRequests();
        }
        const Workspace read = await(r.getWorkspace(WorkspaceTarget::of(created)));
        QCOMPARE(read.name, QStringLiteral("新账本")); // the local row follows the rename
        QCOMPARE(read.description, QStringLiteral("门店"));
        if (onFakeServer(*_env, "no request for a local read, from the fake's request log"))
            QVERIFY(server().requests().isEmpty());

        // Deleting a local workspace asks the server to confirm the password and then removes the
        // local rows. No delete request is sent, so the registration stays on the server.
        await(r.deleteWorkspace(WorkspaceTarget::of(created), kPassword));
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 0);
        if (onFakeServer(*_env, "the password check as sent, from the fake's request log")) {
            // The password is checked by asking to change it to itself: a wrong one is refused,
            // and a right one is left as it was.
            const FakeRequest check = server().requestsTo("POST", "/api/auth/change-password").first();
            QCOMPARE(check.body, QByteArray(R"({"old_password":"secret","new_password":"secret"})"));
            QVERIFY(server().state().workspaces.contains(created.id));
        }
    }

    // The counterpart for a workspace kept on the server. At no step may a row for it appear in
    // the local workspaces table.
    void serverWorkspaceLifecycle() {
        WorkspaceRepository r;
        const Workspace created = await(r.createWorkspace(createBody(QStringLiteral("总账"), QStringLiteral("server"))));
        QCOMPARE(created.storage_type, QStringLiteral("server"));
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 0);
        QCOMPARE(await(r.getWorkspaces()).size(), 1);
        QCOMPARE(await(r.getWorkspace(WorkspaceTarget::of(created))).name, QStringLiteral("总账"));

        WorkspaceUpdate rename;
        rename.name = QStringLiteral("新总账");
        rename.description = QStringLiteral("说明");
        const Workspace renamed = await(r.updateWorkspace(WorkspaceTarget::of(created), rename));
        QCOMPARE(renamed.description, QStringLiteral("说明"));
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 0);

        // Drops the requests made so far, so the empty log expected below covers the attempt with
        // the empty password only.
        if (onFakeServer(*_env, "no request for an empty password, from the fake's request log"))
            server().clearRequests();
        // Refused by the client itself, before any request. The text names a server workspace and
        // differs from the one for a local workspace in localDeletionRefusals_data.
        ApiError e = errorOf(r.deleteWorkspace(WorkspaceTarget::of(created), QString()));
        QCOMPARE(e.message, QStringLiteral("删除服务器 Workspace 需要密码验证"));
        QCOMPARE(e.errorCode, QStringLiteral("PASSWORD_REQUIRED"));
        if (onFakeServer(*_env, "no request for an empty password, from the fake's request log"))
            QVERIFY(server().requests().isEmpty());

        // The server's refusal reaches the caller unchanged.
        e = errorOf(r.deleteWorkspace(WorkspaceTarget::of(created), QStringLiteral("wrong")));
        // The server's own code and status. For a local workspace a wrong password gives
        // PASSWORD_INVALID instead, so callers have to know both.
        QCOMPARE(e.errorCode, QStringLiteral("INVALID_PASSWORD"));
        QCOMPARE(e.statusCode, 400);

        await(r.deleteWorkspace(WorkspaceTarget::of(created), kPassword));
        // last() is needed because the attempt with the wrong password went to the same path
        // before.
        if (onFakeServer(*_env, "the body as sent, from the fake's request log"))
            QCOMPARE(server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/delete").arg(created.id)).last().body,
                     QByteArray(R"({"password":"secret"})"));
        QVERIFY(await(r.getWorkspaces()).isEmpty());
    }

    // Three ways the server's list can fail. A refusal in a readable answer leaves the local rows
    // usable, while a malformed answer or no connection fails the whole list, even though a local
    // row exists.
    void listKeepsLocalRowsWhenTheServerDeclinesButNotWhenUnreachable() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        WorkspaceRepository r;
        const qint64 id = await(r.createWorkspace(createBody(QStringLiteral("本地"), QStringLiteral("local")))).id;
        // Owner 999 is not the signed-in user, so this row must stay out of the result.
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (77, '别人的', 999, 'local')"));

        server().script("GET", "/api/workspaces", FakeReply::json(200, FakeJson::parse(R"({"success":false,"message":"不可用"})")));
        const QList<Workspace> local = await(r.getWorkspaces());
        QCOMPARE(local.size(), 1); // another owner's row is not listed
        QCOMPARE(local[0].id, id);

        // The entry has no owner, which makes the workspace unreadable; one such entry is enough
        // to fail the list.
        server().script("GET", "/api/workspaces", FakeReply::ok(FakeJson::parse(R"([{"id":1,"name":"坏的"}])")));
        ApiError e = errorOf(r.getWorkspaces());
        QCOMPARE(e.message, QStringLiteral("获取 Workspace 列表失败：服务器的回答格式不对"));
        QCOMPARE(e.errorCode, QStringLiteral("MALFORMED_ANSWER"));

        // Nothing listens at this address, so the request gets no answer at all, unlike the two
        // scripted cases above.
        api().setBaseUrl(closedPortUrl());
        e = errorOf(r.getWorkspaces());
        QCOMPARE(e.errorCode, QStringLiteral("NETWORK_ERROR"));
    }

    // A file that cannot be read is no missing row and no empty list: the list and the local
    // workspace fail with the file's cause, never NOT_FOUND (which drops the current workspace)
    // or a list without the local ones.
    void anUnreadableFileFailsTheReadsWithItsCause() {
        WorkspaceRepository r;
        const Workspace created = await(r.createWorkspace(createBody(QStringLiteral("本地"), QStringLiteral("local"))));
        // Fails each SELECT that mentions workspaces and lets other statements pass. It is set
        // after the workspace is created, as creating it needs the file to work.
        DatabaseHelper::instance().setStatementObserverForTests([](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String("workspaces")))
                throw DatabaseError(QStringLiteral("disk I/O error"), 10);
        });
        // A failing QVERIFY returns from the test early, and the helper is a shared instance.
        // Without this guard the observer would stay and break the tests that follow.
        const auto noObserver = qScopeGuard([] { DatabaseHelper::instance().setStatementObserverForTests({}); });
        const ApiError one = errorOf(r.getWorkspace(WorkspaceTarget::of(created)));
        // No status either: the error comes from the file and not from an answer of the server.
        QVERIFY2(one.errorCode != QLatin1String(ErrorCodes::notFound) && !one.statusCode, qPrintable(one.toString()));
        const ApiError list = errorOf(r.getWorkspaces());
        QVERIFY2(list.errorCode != QLatin1String(ErrorCodes::notFound), qPrintable(list.toString()));
        // The operation's text keeps the file's cause.
        QVERIFY2(one.message.contains(QStringLiteral("disk I/O error")), qPrintable(one.message));
        QVERIFY2(list.message.contains(QStringLiteral("disk I/O error")), qPrintable(list.message));
    }

    void userWithoutLocalRowSeesNoLocalRows() {
        // The row is local and carries the signed-in user's id, but no users row is made for that
        // id. That missing row is what hides the workspace.
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (77, '本地', ?, 'local')"),
                {_env->userId()});
        QVERIFY(await(repo().getWorkspaces()).isEmpty());
        // ...and getWorkspace asks the server, where the id is none of this user's: refused, as
        // forbidden or as not found.
        const int status = errorOf(repo().getWorkspace(WorkspaceTarget{77, true})).statusCode.value_or(0);
        // A missing status was turned into 0 above, so a failure without an answer does not pass
        // for a refusal.
        QVERIFY2(status == 403 || status == 404, qPrintable(QString::number(status)));
    }

    // The server hands out an id that another local workspace of the file already keys (it came
    // from another server): the new one is kept apart under a key of its own.
    void aLocalWorkspaceWhoseIdIsTakenIsKeptApart() {
        FAKE_SERVER_ONLY(*_env, "the local row takes the id the fake gives first");
        // Comes first, since without a users row the user's local workspaces are not seen, as the
        // test above shows.
        insertUser(_env->userId(), _env->username());
        // Takes id 1, the id the fake is about to give to the new workspace, and has no server_id.
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (1, '旧的', ?, 'local')"),
                {_env->userId()});
        const Workspace created = await(repo().createWorkspace(createBody(QStringLiteral("新的"), QStringLiteral("local"))));
        QCOMPARE(created.registrationId(), 1); // the fake server's first id
        // The new row gets a negative key, which cannot meet a positive id from the server. The id
        // for talking to the server is then registrationId(), here 1, and no longer id.
        QVERIFY(created.id < 0);
        QCOMPARE(queryNow(QStringLiteral("SELECT name, server_id FROM workspaces WHERE id = 1")).first().values(),
                 (QVariantList{"旧的", QVariant()}));
        // server_id links the negative key to registration 1, while the old row keeps NULL there.
        QCOMPARE(queryNow(QStringLiteral("SELECT name, server_id FROM workspaces WHERE id = ?"), {created.id}).first().values(),
                 (QVariantList{"新的", 1}));
        // Each key leads to its own row: the negative one to 新的 and 1 to 旧的. A lookup by the
        // server's id would mix them up.
        QCOMPARE(await(repo().getWorkspace(WorkspaceTarget::of(created))).name, QStringLiteral("新的"));
        QCOMPARE(await(repo().getWorkspace(WorkspaceTarget{1, true})).name, QStringLiteral("旧的"));
    }

    void createOfALocalWorkspaceFailsBeforeWritingWhenTheServerIsUnreachable() {
        api().setBaseUrl(closedPortUrl());
        QCOMPARE(errorOf(repo().createWorkspace(createBody(QStringLiteral("x"), QStringLiteral("local")))).errorCode,
                 QStringLiteral("NETWORK_ERROR"));
        // Creating a local workspace registers it on the server first. When that fails, not even
        // the users row has been written, so nothing has to be undone.
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM users")), 0);
    }

    // Each row gives the password, what the check meets, the expected error and how many checks
    // reach the server. An empty message means that its text is not compared.
    void localDeletionRefusals_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("how");          // what the change-password request meets
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("passwordChecks");
        // Zero checks: an empty password is refused without asking the server.
        QTest::newRow("empty password") << QString() << "" << "PASSWORD_REQUIRED" << "删除 Workspace 需要密码验证" << 0;
        QTest::newRow("wrong password") << "wrong" << "" << "PASSWORD_INVALID" << "密码不正确，无法删除 Workspace" << 1;
        // The password is right here, but the scripted 400 has a text that speaks of the password,
        // and the client reports that as a wrong password too.
        QTest::newRow("refusal naming the password") << kPassword << "refuse" << "PASSWORD_INVALID"
                                                     << "密码不正确，无法删除 Workspace" << 1;
        // Zero, since the request never reaches the fake's log. A lost connection must not be
        // reported as a wrong password.
        QTest::newRow("server unreachable") << kPassword << "unreachable" << "NETWORK_ERROR" << "" << 0;
        QTest::newRow("server fault") << kPassword << "fault" << "SERVER_ERROR" << "" << 1; // a POST is not sent twice
        // Zero checks although the password is filled in: ownership is judged before the server is
        // asked.
        QTest::newRow("not the owner") << kPassword << "other user" << "PERMISSION_DENIED"
                                       << "只有 Workspace 的所有者可以删除本地 Workspace" << 0;
    }
    void localDeletionRefusals() {
        QFETCH(QString, password);
        QFETCH(QString, how);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, passwordChecks);
        // Only these two rows need a scripted answer; the others can run against a real server as
        // well. The guard stands before the seeding so that a skipped row does no work.
        if (how == QLatin1String("refuse") || how == QLatin1String("fault")) {
            FAKE_SERVER_ONLY(*_env, "scripts its answers");
        }
        const auto [a, b] = twoSeededLocalWorkspaces();
        const qint64 auditRows = countOf(QStringLiteral("SELECT COUNT(*) FROM operation_logs"));
        // Cleared after the seeding and before the deletion, so the log holds what follows from
        // here.
        if (onFakeServer(*_env, "the number of password checks, from the fake's request log"))
            server().clearRequests();
        if (how == QLatin1String("refuse"))
            server().script("POST", "/api/auth/change-password", FakeReply::error(400, QStringLiteral("新密码不符合要求")));
        else if (how == QLatin1String("fault"))
            server().script("POST", "/api/auth/change-password", FakeReply::raw(500, "密码服务故障"), -1);
        else if (how == QLatin1String("unreachable"))
            api().setBaseUrl(closedPortUrl());
        else if (how == QLatin1String("other user"))
            _env->signIn(QStringLiteral("other"), kPassword);

        // The true in the target marks the workspace as local.
        const ApiError e = errorOf(repo().deleteWorkspace(WorkspaceTarget{a, true}, password));
        QCOMPARE(e.errorCode, code);
        if (!message.isEmpty())
            QCOMPARE(e.message, message);
        if (onFakeServer(*_env, "the number of password checks, from the fake's request log"))
            QCOMPARE(server().requestsTo("POST", "/api/auth/change-password").size(), passwordChecks);
        // Two rows in each table, alice's and user 500's, as seeded: a refused deletion must not
        // have removed a part of the records.
        for (const QString &table : kRecordTables)
            QCOMPARE(rowsOf(table, a), 2);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 2);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM operation_logs")), auditRows);
    }

    // Runs the deletion with foreign keys off and on. Enforced, they would reject removing a party
    // while a record still refers to it, so the result must not depend on the setting.
    void localDeletionRemovesTheWorkspaceRecordsOnly_data() {
        QTest::addColumn<bool>("foreignKeysOn");
        QTest::newRow("as opened") << false;
        // As after a party deletion that left enforcement switched on.
        QTest::newRow("foreign keys enforced") << true;
    }
    void localDeletionRemovesTheWorkspaceRecordsOnly() {
        QFETCH(bool, foreignKeysOn);
        const auto [a, b] = twoSeededLocalWorkspaces();
        const qint64 auditRows = countOf(QStringLiteral("SELECT COUNT(*) FROM operation_logs"));
        if (foreignKeysOn)
            execNow(QStringLiteral("PRAGMA foreign_keys = ON"));
        await(repo().deleteWorkspace(WorkspaceTarget{a, true}, kPassword));
        checkDeletedCompletely(a, b, auditRows);
        // The two audit rows are those of alice and of user 500, and without enforcement they
        // still carry the deleted workspace's id.
        if (!foreignKeysOn)
            QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM operation_logs WHERE workspaceId = ?"), {a}), 2);
    }

    // Each row is an answer of the server. For unreadable ones the last two columns are fillers
    // that the test does not look at.
    void workspaceReading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("storageType");
        QTest::addColumn<qint64>("ownerId");
        // Without a storage type the workspace counts as a server one.
        QTest::newRow("no storage type") << QByteArray(R"({"id":1,"name":"a","owner_id":3})") << true << "server" << qint64(3);
        // With both spellings present ownerId wins, so 4 is expected and not 3.
        QTest::newRow("camelCase owner first") << QByteArray(R"({"id":1,"name":"a","ownerId":4,"owner_id":3,"storageType":"local"})")
                                               << true << "local" << qint64(4);
        // The integer 1 is not taken for true; it makes the whole answer unreadable.
        QTest::newRow("is_shared as integer") << QByteArray(R"({"id":1,"name":"a","owner_id":3,"is_shared":1})") << false << "" << qint64(0);
        QTest::newRow("no owner") << QByteArray(R"({"id":1,"name":"a"})") << false << "" << qint64(0);
    }
    void workspaceReading() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, storageType);
        QFETCH(qint64, ownerId);
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        FakeJson reply = FakeJson::parse(json.constData());
        // Needs a target marked as not local, since a local one could be answered from the file
        // without a request.
        server().script("GET", "/api/workspaces/1", FakeReply::ok(reply));
        if (!readable) {
            const ApiError e = errorOf(repo().getWorkspace(WorkspaceTarget{1, false}));
            QCOMPARE(e.message, QStringLiteral("获取 Workspace 详情失败：服务器的回答格式不对"));
            QCOMPARE(e.errorCode, QStringLiteral("MALFORMED_ANSWER"));
            return;
        }
        const Workspace w = await(repo().getWorkspace(WorkspaceTarget{1, false}));
        QCOMPARE(w.storage_type, storageType);
        QCOMPARE(w.ownerId, ownerId);
        // None of the readable rows gives is_shared, so this checks the default, false.
        QVERIFY(!w.is_shared);
    }

    void overview() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        // Three of the nine counts, two of them with a fraction: 12.0 reads as 12, and 7.9 is cut
        // to 7, not rounded to 8.
        server().script("GET", "/api/workspaces/3/overview", FakeReply::ok(FakeJson::parse(R"({"sales":12.0,"products":7.9,"income":2})")));
        const WorkspaceOverview o = await(repo().getWorkspaceOverview(3));
        // The result has nine entries in a fixed order whatever the server sends; a count missing
        // from the answer, such as returns, is 0.
        QCOMPARE(o.counts.size(), 9);
        QCOMPARE(o.counts.first().first, QStringLiteral("products"));
        QCOMPARE(o.counts.last().first, QStringLiteral("remittance"));
        QCOMPARE(o.count(QStringLiteral("sales")), 12);
        QCOMPARE(o.count(QStringLiteral("products")), 7);
        QCOMPARE(o.count(QStringLiteral("income")), 2);
        QCOMPARE(o.count(QStringLiteral("returns")), 0);

        // A count sent as text is not converted, and it fails the overview instead of becoming 0.
        server().script("GET", "/api/workspaces/3/overview", FakeReply::ok(FakeJson::parse(R"({"sales":"12"})")));
        QCOMPARE(errorOf(repo().getWorkspaceOverview(3)).message, QStringLiteral("获取 Workspace 概览失败：服务器的回答格式不对"));
    }

    void duplicateNameIsRefusedWithTheServersMessage() {
        await(repo().createWorkspace(createBody(QStringLiteral("总账"), QStringLiteral("server"))));
        // The name is taken by a server workspace and the new one is local. They still collide,
        // because a local workspace is registered on the server too.
        const ApiError e = errorOf(repo().createWorkspace(createBody(QStringLiteral("总账"), QStringLiteral("local"))));
        QCOMPARE(e.errorCode, QStringLiteral("DUPLICATE"));
        QVERIFY2(e.message.startsWith(QStringLiteral("已有名为")), qPrintable(e.message)); // the screens look for it
        QCOMPARE(await(repo().getWorkspaces()).size(), 1);
        // The refusal comes before the local write, so no row is left behind.
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 0);
    }

    void importSendsTheDataAndReturnsTheReplyAsTheyAre() {
        const qint64 id = await(repo().createWorkspace(createBody(QStringLiteral("总账"), QStringLiteral("server")))).id;
        const Json data = importFile();
        const Json reply = await(repo().importWorkspaceData(id, data));
        // The bytes are compared with the dumped input, so the file's header, the ids and the
        // order of keys must all go out as read.
        if (onFakeServer(*_env, "the body as sent, from the fake's request log"))
            QCOMPARE(server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(id)).first().body,
                     JsonUtils::dumpUtf8(data));
        QCOMPARE(JsonUtils::dump(reply.at("counts")),
                 QStringLiteral(R"({"suppliers":1,"customers":0,"employees":0,"products":1,"purchases":0,"sales":0,)"
                                R"("returns":0,"income":0,"remittance":0})"));
        // Read back in a separate request, to see that the import was stored and not just counted
        // in the reply.
        const WorkspaceOverview o = await(repo().getWorkspaceOverview(id));
        QCOMPARE(o.count(QStringLiteral("products")), 1);
        QCOMPARE(o.count(QStringLiteral("suppliers")), 1);
    }

    void importRefusalPassesUnchanged() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        const qint64 id = await(repo().createWorkspace(createBody(QStringLiteral("总账"), QStringLiteral("server")))).id;
        server().script("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(id),
                        FakeReply::json(200, FakeJson::parse(R"({"success":false,"message":"数据版本不符","error_code":"BAD_DATA"})")));
        // An answer with status 200 whose body says success is false must fail the import. The
        // server's text arrives as it is, without an operation's text in front, unlike for
        // malformed answers.
        const ApiError e = errorOf(repo().importWorkspaceData(id, importFile()));
        QCOMPARE(e.message, QStringLiteral("数据版本不符"));
        QCOMPARE(e.errorCode, QStringLiteral("BAD_DATA"));
    }
};

// Needs no GUI application; the moc output is included below since the Q_OBJECT class is defined
// in this file.
QTEST_GUILESS_MAIN(TstWorkspaceRepository)
#include "tst_workspace_repository.moc"
