// One user name on two servers that hand out the same ids, one local file: a local and a server
// workspace with the same id, and two local workspaces that two servers gave the same id, stay
// apart in every path (list, read, enter, rename, delete, export, import, backup), and the
// other workspace's rows stay exactly as they were.
#include "backup/auto_backup_service.h"
#include "backup/workspace_data_file.h"
#include "backup/workspace_overwrite_service.h"
#include "backup_test_support.h"
#include "case_guard.h"
#include "database_test_support.h"
#include "models/workspace_key.h"
#include "repositories/audit_log_repository.h"
#include "repositories/local_workspace_table.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/workspace_repository.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"

#include <QFile>
#include <QtTest>

namespace {
ApiService &api() { return ApiService::instance(); }

const QString kPassword = QStringLiteral("secret");
const QStringList kBookTables{"products", "suppliers", "customers", "employees", "purchases",
                              "sales",    "returns",   "income",    "remittance", "operation_logs"};

WorkspaceCreate createBody(const QString &name, const QString &type) {
    WorkspaceCreate body;
    body.name = name;
    body.storage_type = type;
    return body;
}

// Every row that keys on `workspaceId`, and the workspace's own row, as text: equal texts mean
// the books were not touched.
QString booksOf(qint64 workspaceId) {
    QStringList lines;
    for (const QString &table : kBookTables)
        for (const Row &row : queryNow(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE workspaceId = ? ORDER BY id"),
                                       {workspaceId})) {
            QStringList cells;
            for (const QVariant &v : row.values())
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    for (const Row &row : queryNow(QStringLiteral("SELECT * FROM workspaces WHERE id = ?"), {workspaceId})) {
        QStringList cells;
        for (const QVariant &v : row.values())
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        lines << QStringLiteral("workspaces:") + cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

qint64 localUserIdOf(const QString &username) {
    return queryNow(QStringLiteral("SELECT id FROM users WHERE username = ?"), {username}).first().at(0).toLongLong();
}

// A customer, a supplier and a product, each written through the repositories into the current
// (local) workspace.
void writeSomeRecords(const QString &prefix) {
    CustomerRepository customers;
    CustomerCreate customer;
    customer.name = prefix + QStringLiteral("客户");
    await(customers.createCustomer(customer));
}

bool listed(const QList<Workspace> &list, const QString &type, qint64 id, const QString &name) {
    return std::any_of(list.begin(), list.end(), [&](const Workspace &w) {
        return w.storage_type == type && w.id == id && w.name == name;
    });
}

Json readJsonFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        failCase(QStringLiteral("cannot read ") + path);
    return JsonUtils::parse(QString::fromUtf8(f.readAll()));
}
} // namespace

class TstWorkspaceIdentity : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _a;     // server A: the fake, or an outside server
    std::unique_ptr<FakeBusinessServer> _b; // server B: another one, of this test's own
    qint64 _bUserId = 0;

    // Signs the same user name in to server B, whose next workspace id is `nextId`.
    void moveToServerB(qint64 nextId, const QString &username = QString()) {
        const QString name = username.isEmpty() ? _a->username() : username;
        _b->state().nextWorkspaceId = nextId;
        const std::optional<FakeUser> known = _b->state().userByName(name);
        _bUserId = known ? known->id : _b->addUser(name, kPassword);
        api().setBaseUrl(_b->baseUrl());
        api().setToken(_b->issueToken(_bUserId));
        UserInfo user;
        user.id = _bUserId;
        user.username = name;
        AuthService::instance().cacheUserInfo(user);
        api().clearWorkspaceId();
    }

    // Back to server A, signed in as its first user.
    void backToServerA() {
        api().setBaseUrl(_a->baseUrl());
        _a->signIn(QStringLiteral("alice"), kPassword);
        api().clearWorkspaceId();
    }

    // A local workspace made on server A, with records in it.
    Workspace seededLocalWorkspaceOnA(const QString &name) {
        const Workspace local = await(WorkspaceRepository().createWorkspace(createBody(name, QStringLiteral("local"))));
        api().setCurrentWorkspace(local);
        writeSomeRecords(name);
        api().clearWorkspaceId();
        return local;
    }

private slots:
    void init() {
        _a = std::make_unique<SignedInServer>(QStringLiteral("alice"), kPassword);
        _b = std::make_unique<FakeBusinessServer>();
        _b->start();
    }
    void cleanup() {
        ApiService::waitForRequestsForTests();
        _b.reset();
        _a.reset();
    }

    // A server workspace with a local workspace's id: listed beside it, read, entered, renamed
    // and deleted as itself; the local books stay exactly as they were.
    void aServerWorkspaceNeverActsOnTheLocalOneOfItsId() {
        const Workspace local = seededLocalWorkspaceOnA(QStringLiteral("本地账本"));
        const QString before = booksOf(local.id);
        moveToServerB(local.id);
        WorkspaceRepository r;
        const Workspace cloud = await(r.createWorkspace(createBody(QStringLiteral("云账本"), QStringLiteral("server"))));
        QCOMPARE(cloud.id, local.id);

        const QList<Workspace> list = await(r.getWorkspaces());
        QVERIFY(listed(list, QStringLiteral("server"), cloud.id, QStringLiteral("云账本")));
        QVERIFY(listed(list, QStringLiteral("local"), local.id, QStringLiteral("本地账本")));
        QCOMPARE(await(r.getWorkspace(WorkspaceTarget::of(cloud))).name, QStringLiteral("云账本"));
        QCOMPARE(await(r.getWorkspace(WorkspaceTarget::of(local))).name, QStringLiteral("本地账本"));

        api().setCurrentWorkspace(cloud);
        QCOMPARE(JsonUtils::textAt(*await(api().getCurrentWorkspace()), {"name"}), QStringLiteral("云账本"));
        QVERIFY(!await(api().isLocalWorkspace()));
        api().setCurrentWorkspace(local);
        QCOMPARE(JsonUtils::textAt(*await(api().getCurrentWorkspace()), {"name"}), QStringLiteral("本地账本"));

        WorkspaceUpdate rename;
        rename.name = QStringLiteral("云账本二");
        QCOMPARE(await(r.updateWorkspace(WorkspaceTarget::of(cloud), rename)).name, QStringLiteral("云账本二"));
        QCOMPARE(booksOf(local.id), before);

        api().setCurrentWorkspace(cloud);
        await(r.deleteWorkspace(WorkspaceTarget::of(cloud), kPassword));
        QVERIFY(!_b->state().workspaces.contains(cloud.id));
        QCOMPARE(booksOf(local.id), before);
        QVERIFY(listed(await(r.getWorkspaces()), QStringLiteral("local"), local.id, QStringLiteral("本地账本")));
    }

    // Server B gives a new local workspace the id of one that server A gave: its books get a
    // key of their own, and everything done to it (records, rename, export, import, delete)
    // stays in them.
    void aLocalWorkspaceWhoseIdIsTakenGetsBooksOfItsOwn() {
        const Workspace first = seededLocalWorkspaceOnA(QStringLiteral("老店"));
        const QString before = booksOf(first.id);
        moveToServerB(first.id);
        WorkspaceRepository r;
        const Workspace second = await(r.createWorkspace(createBody(QStringLiteral("新店"), QStringLiteral("local"))));
        QCOMPARE(second.registrationId(), first.id);
        QVERIFY(second.id < 0);
        QCOMPARE(second.storage_type, QStringLiteral("local"));

        // Both listed, each once; server B's own entry gives way to the row standing for it.
        const QList<Workspace> list = await(r.getWorkspaces());
        QCOMPARE(list.size(), qsizetype(2));
        QVERIFY(listed(list, QStringLiteral("local"), first.id, QStringLiteral("老店")));
        QVERIFY(listed(list, QStringLiteral("local"), second.id, QStringLiteral("新店")));

        // Entering it: records go into its own books; the server hears of it by its own id.
        api().setCurrentWorkspace(second);
        QCOMPARE(JsonUtils::textAt(*await(api().getCurrentWorkspace()), {"name"}), QStringLiteral("新店"));
        writeSomeRecords(QStringLiteral("新店"));
        QCOMPARE(queryNow(QStringLiteral("SELECT name FROM customers WHERE workspaceId = ?"), {second.id}).first().values(),
                 QVariantList{"新店客户"});
        _b->clearRequests();
        await(r.getWorkspaces());
        QCOMPARE(_b->requestsTo("GET", "/api/workspaces").first().header("X-Workspace-ID"), QByteArray::number(first.id));
        QCOMPARE(booksOf(first.id), before);

        // Renamed on server B under its server id; only its own row follows.
        WorkspaceUpdate rename;
        rename.name = QStringLiteral("新店二");
        const Workspace renamed = await(r.updateWorkspace(WorkspaceTarget::of(second), rename));
        QCOMPARE(renamed.id, second.id);
        QCOMPARE(renamed.name, QStringLiteral("新店二"));
        QCOMPARE(_b->requestsTo("PUT", QStringLiteral("/api/workspaces/%1").arg(first.id)).size(), qsizetype(1));
        QCOMPARE(booksOf(first.id), before);

        // Its data file holds its own records; an import into it leaves the other books alone.
        const Json mine = await(WorkspaceDataFile::gatherData(WorkspaceTarget::of(second)));
        QCOMPARE(mine["customers"].size(), std::size_t(1));
        QCOMPARE(mine["customers"][0]["name"], Json("新店客户"));
        const Json theirs = await(WorkspaceDataFile::gatherData(WorkspaceTarget::of(first)));
        QCOMPARE(theirs["customers"][0]["name"], Json("老店客户"));
        Json replacement = Json::object();
        replacement["customers"] = Json::array({Json{{"id", 1}, {"name", "导入的客户"}}});
        await(WorkspaceOverwriteService().overwriteLocal(second.id, replacement, OverwriteVariant::import));
        QCOMPARE(queryNow(QStringLiteral("SELECT name FROM customers WHERE workspaceId = ?"), {second.id}).first().values(),
                 QVariantList{"导入的客户"});
        QCOMPARE(booksOf(first.id), before);

        // Deleted with its records (its audit-log rows stay, as for any local workspace); the
        // other workspace's books stay.
        await(r.deleteWorkspace(WorkspaceTarget::of(second), kPassword));
        const QString left = booksOf(second.id);
        QVERIFY2(!left.contains(QStringLiteral("customers:")) && !left.contains(QStringLiteral("workspaces:")), qPrintable(left));
        QCOMPARE(booksOf(first.id), before);
    }

    // A deleted workspace's key apart still names its audit-log rows: the next workspace kept
    // apart gets a key of its own and sees none of them.
    void aKeyApartIsNeverHandedOutTwice() {
        const Workspace first = seededLocalWorkspaceOnA(QStringLiteral("老店"));
        const Workspace other = seededLocalWorkspaceOnA(QStringLiteral("二店"));
        moveToServerB(first.id);
        WorkspaceRepository r;
        const Workspace gone = await(r.createWorkspace(createBody(QStringLiteral("新店"), QStringLiteral("local"))));
        QVERIFY(gone.id < 0);
        api().setCurrentWorkspace(gone);
        writeSomeRecords(QStringLiteral("新店"));
        await(r.deleteWorkspace(WorkspaceTarget::of(gone), kPassword));
        QVERIFY(!queryNow(QStringLiteral("SELECT id FROM operation_logs WHERE workspaceId = ?"), {gone.id}).isEmpty());

        // Server B's next id is the other one of server A's: kept apart again.
        _b->state().nextWorkspaceId = other.id;
        const Workspace next = await(r.createWorkspace(createBody(QStringLiteral("又一店"), QStringLiteral("local"))));
        QCOMPARE(next.registrationId(), other.id);
        QVERIFY2(next.id < gone.id, qPrintable(QString::number(next.id)));
        api().setCurrentWorkspace(next);
        const PaginatedResponse<AuditLog> logs = await(AuditLogRepository().getAuditLogs(1, 100));
        QCOMPARE(logs.total, 0);
        QVERIFY(logs.items.isEmpty());
    }

    // A local workspace's server id means something only on the server that gave it. Signed in
    // to server A, a rename of the one server B registered is refused before anything is sent
    // (its id is server A's other workspace there), and the server is not told it is current.
    // Rows of earlier versions, whose server is unknown, rename through the current server.
    void aLocalWorkspaceOfAnotherServerIsNotRenamedThere() {
        const Workspace first = seededLocalWorkspaceOnA(QStringLiteral("老店"));
        moveToServerB(first.id);
        WorkspaceRepository r;
        const Workspace apart = await(r.createWorkspace(createBody(QStringLiteral("新店"), QStringLiteral("local"))));
        const QString originB = WorkspaceKey::originOf(_b->baseUrl());
        QCOMPARE(apart.serverOrigin, std::optional<QString>(originB));
        backToServerA();

        const bool fake = onFakeServer(*_a, "the requests server A received");
        if (fake)
            _a->server().clearRequests();
        WorkspaceUpdate rename;
        rename.name = QStringLiteral("新店二");
        const ApiError e = errorOf(r.updateWorkspace(WorkspaceTarget::of(apart), rename));
        QCOMPARE(e.message, QStringLiteral("该本地 Workspace 登记在另一台服务器（%1）上，请登录该服务器后再修改").arg(originB));
        QCOMPARE(e.errorCode, QStringLiteral("OTHER_SERVER"));
        if (fake) {
            const QList<FakeRequest> sent = _a->server().requests();
            QVERIFY(std::none_of(sent.begin(), sent.end(), [](const FakeRequest &q) { return q.method == "PUT"; }));
        }
        QCOMPARE(await(r.getWorkspace(WorkspaceTarget{first.id, false})).name, QStringLiteral("老店"));
        QCOMPARE(await(r.getWorkspace(WorkspaceTarget::of(apart))).name, QStringLiteral("新店"));

        api().setCurrentWorkspace(apart);
        QCOMPARE(api().currentRegistrationId(), std::nullopt);
        if (fake) {
            _a->server().clearRequests();
            await(r.getWorkspaces());
            QVERIFY(!_a->server().requestsTo("GET", "/api/workspaces").first().hasHeader("X-Workspace-ID"));
        }

        // A row of an earlier version: its server is unknown, and it renames as before.
        execNow(QStringLiteral("UPDATE workspaces SET server_origin = NULL WHERE id = ?"), {first.id});
        rename.name = QStringLiteral("老店二");
        QCOMPARE(await(r.updateWorkspace(WorkspaceTarget{first.id, true}, rename)).name, QStringLiteral("老店二"));
        QCOMPARE(await(r.getWorkspace(WorkspaceTarget{first.id, false})).name, QStringLiteral("老店二"));

        // Registered under another loopback name of this server (as an earlier version kept
        // it): the same server, and it renames here.
        execNow(QStringLiteral("UPDATE workspaces SET server_origin = ? WHERE id = ?"),
                {QStringLiteral("http://localhost:%1").arg(QUrl(_a->baseUrl()).port()), first.id});
        rename.name = QStringLiteral("老店三");
        QCOMPARE(await(r.updateWorkspace(WorkspaceTarget{first.id, true}, rename)).name, QStringLiteral("老店三"));
        const std::optional<Workspace> registered = await(LocalWorkspaceTable::findRegistered(
            first.registrationId(), localUserIdOf(_a->username()), WorkspaceKey::originOf(_a->baseUrl())));
        QVERIFY(registered);
        QCOMPARE(registered->name, QStringLiteral("老店三"));

        // On its own server it renames there.
        moveToServerB(_b->state().nextWorkspaceId);
        rename.name = QStringLiteral("新店二");
        QCOMPARE(await(r.updateWorkspace(WorkspaceTarget::of(apart), rename)).name, QStringLiteral("新店二"));
        QCOMPARE(_b->requestsTo("PUT", QStringLiteral("/api/workspaces/%1").arg(first.id)).size(), qsizetype(1));
    }

    // Server A's workspace whose local row is gone, beside server B's row kept apart under a key
    // of its own with the same server id: on server A it is listed, and entering it mirrors it
    // into books of its own; B's row never stands for it.
    void aRowOfAnotherServerNeverStandsForThisServersRegistration() {
        const Workspace first = seededLocalWorkspaceOnA(QStringLiteral("老店"));
        moveToServerB(first.id);
        WorkspaceRepository r;
        const Workspace apart = await(r.createWorkspace(createBody(QStringLiteral("新店"), QStringLiteral("local"))));
        backToServerA();
        await(r.deleteWorkspace(WorkspaceTarget::of(first), kPassword)); // the books only; A keeps its registration

        const QList<Workspace> list = await(r.getWorkspaces());
        QVERIFY(listed(list, QStringLiteral("local"), first.id, QStringLiteral("老店")));
        QVERIFY(listed(list, QStringLiteral("local"), apart.id, QStringLiteral("新店")));

        api().setWorkspaceId(first.id, QStringLiteral("老店"));
        QCOMPARE(JsonUtils::textAt(*await(api().getCurrentWorkspace()), {"name"}), QStringLiteral("老店"));
        const std::optional<WorkspaceTarget> entered = api().currentWorkspaceTarget();
        QVERIFY(entered && entered->local);
        QVERIFY2(entered->id < apart.id, qPrintable(QString::number(entered->id)));
        const std::optional<Workspace> row = await(LocalWorkspaceTable::find(entered->id));
        QCOMPARE(row->registrationId(), first.id);
        QCOMPARE(row->serverOrigin, std::optional<QString>(WorkspaceKey::originOf(_a->baseUrl())));
        QCOMPARE(api().currentRegistrationId(), std::optional<qint64>(first.id));
    }

    // A key the server gave is free again once nothing names the deleted workspace's books, and
    // another server's registration may take it while a deletion or rename of the first one
    // waits for its server: that deletion or rename then reaches nothing.
    void aDeletionReachesOnlyTheRowItRead() {
        WorkspaceRepository r;
        const Workspace first = await(r.createWorkspace(createBody(QStringLiteral("空店"), QStringLiteral("local"))));
        const Workspace read = *await(LocalWorkspaceTable::find(first.id));
        QVERIFY(await(LocalWorkspaceTable::deleteWithRecords(read)));
        moveToServerB(first.id);
        const Workspace successor = await(r.createWorkspace(createBody(QStringLiteral("后来的店"), QStringLiteral("local"))));
        QCOMPARE(successor.id, first.id);
        const QString before = booksOf(successor.id);

        QVERIFY(!await(LocalWorkspaceTable::deleteWithRecords(read)));
        Workspace renamed = read;
        renamed.name = QStringLiteral("改名");
        QVERIFY(!await(LocalWorkspaceTable::updateDetails(read, renamed)));
        QCOMPARE(booksOf(successor.id), before);
    }

    // Leaving a local workspace for a server workspace of the same id: the exit backup holds
    // the local books, under the local workspace's name.
    void theExitBackupIsOfTheBooksLeft() {
        BackupFolder folder;
        const ManualClock clock(QDateTime(QDate(2025, 3, 1), QTime(9, 5, 2)));
        TimerWatch timers;
        freshBackupService(clock, timers);
        const Workspace local = seededLocalWorkspaceOnA(QStringLiteral("本地账本"));
        moveToServerB(local.id);
        const Workspace cloud =
            await(WorkspaceRepository().createWorkspace(createBody(QStringLiteral("云账本"), QStringLiteral("server"))));
        QCOMPARE(cloud.id, local.id);
        Preferences::instance().setBool(WorkspaceKey::local(local.id).preferenceKey(QStringLiteral("auto_backup_on_exit")), true);
        api().setCurrentWorkspace(cloud);
        await(AutoBackupService::instance().backupOnWorkspaceExitIfNeeded(WorkspaceKey::local(local.id)));
        awaitBackupIdle();
        QStringList names = folder.names();
        names.removeIf([](const QString &n) { return !n.startsWith(QStringLiteral("auto_backup_")); });
        QCOMPARE(names.size(), qsizetype(1));
        QVERIFY2(names.first().startsWith(QStringLiteral("auto_backup_本地账本_")), qPrintable(names.first()));
        const Json file = readJsonFile(folder.filePath(names.first()));
        QCOMPARE(file["backupInfo"]["workspaceName"], Json("本地账本"));
        QCOMPARE(file["data"]["customers"][0]["name"], Json("本地账本客户"));
        AutoBackupService::resetForTests();
    }

    // Another name of this computer whose local user id is the server's id of this user: the
    // new user gets an id of its own, and neither sees the other's local workspaces.
    void twoNamesKeepTheirLocalWorkspacesApart() {
        const Workspace alices = seededLocalWorkspaceOnA(QStringLiteral("甲的账本"));
        const qint64 aliceLocalId = localUserIdOf(_a->username());
        _b->state().nextUserId = aliceLocalId;
        moveToServerB(alices.id + 100, QStringLiteral("bob"));
        QCOMPARE(_bUserId, aliceLocalId);
        WorkspaceRepository r;
        const Workspace bobs = await(r.createWorkspace(createBody(QStringLiteral("乙的账本"), QStringLiteral("local"))));
        const qint64 bobLocalId = localUserIdOf(QStringLiteral("bob"));
        QVERIFY(bobLocalId != aliceLocalId);
        QCOMPARE(queryNow(QStringLiteral("SELECT ownerId FROM workspaces WHERE id = ?"), {bobs.id}).first().at(0).toLongLong(),
                 bobLocalId);
        const QList<Workspace> list = await(r.getWorkspaces());
        QVERIFY(listed(list, QStringLiteral("local"), bobs.id, QStringLiteral("乙的账本")));
        QVERIFY(!listed(list, QStringLiteral("local"), alices.id, QStringLiteral("甲的账本")));
        QCOMPARE(errorOf(r.deleteWorkspace(WorkspaceTarget::of(alices), kPassword)).errorCode, QStringLiteral("PERMISSION_DENIED"));
    }

    // A local workspace that cannot be stored in the local file is refused before the server
    // hears of it, with the file's own problem.
    void aLocalFileThatCannotBeWrittenRefusesBeforeTheServerIsAsked() {
        FAKE_SERVER_ONLY(*_a, "counts the server's workspaces");
        execNow(QStringLiteral("DROP TABLE IF EXISTS workspaces"));
        execNow(QStringLiteral("CREATE TABLE workspaces (x INTEGER)")); // not a table this program can use
        const qsizetype before = _a->server().state().workspaces.size();
        const ApiError e = errorOf(WorkspaceRepository().createWorkspace(createBody(QStringLiteral("店"), QStringLiteral("local"))));
        QVERIFY2(!e.message.isEmpty(), qPrintable(e.message));
        QCOMPARE(_a->server().state().workspaces.size(), before);
    }
};

QTEST_GUILESS_MAIN(TstWorkspaceIdentity)
#include "tst_workspace_identity.moc"
