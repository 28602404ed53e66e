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
#include "repositories/customer_repository.h"
#include "repositories/workspace_repository.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "signed_in_server.h"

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
        Preferences::instance().setBool(QStringLiteral("auto_backup_on_exit_workspace_%1").arg(local.id), true);
        api().setCurrentWorkspace(cloud);
        await(AutoBackupService::instance().backupOnWorkspaceExitIfNeeded(local.id, QStringLiteral("local")));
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
