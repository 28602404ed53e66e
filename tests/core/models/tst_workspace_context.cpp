// The current workspace of the server client: its kind, where it is looked up, and the local
// row of a local workspace fetched from the server.
#include "database_test_support.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"

#include <QtTest>

namespace {
// Both accessors reach process-wide instances. The tests that begin without a stored type rely on
// nothing being left over from the test before.
ApiService &api() { return ApiService::instance(); }
Preferences &prefs() { return Preferences::instance(); }

// Read straight from the preferences, to tell a type that was really stored from one that was only
// answered.
const QString kTypeKey = QStringLiteral("current_workspace_storage_type");
const QString kPassword = QStringLiteral("secret");

// A workspace in the server's snake_case form, complete enough to be mirrored. Tests that need an
// odd answer change or erase one member.
FakeJson localWorkspace(qint64 id, qint64 ownerId) {
    FakeJson w = FakeJson::object();
    w["id"] = id;
    w["name"] = "门店账本";
    w["description"] = nullptr;
    w["owner_id"] = ownerId;
    w["storage_type"] = "local";
    w["is_shared"] = false;
    w["created_at"] = "2024-03-05T08:00:00";
    return w;
}

// Writes the row directly, bypassing the services. Columns not named here take the table's
// defaults, which the key and value checks on a row rely on.
void insertWorkspaceRow(qint64 id, const QString &name, qint64 ownerId, const QString &type) {
    execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (?, ?, ?, ?)"),
            {id, name, ownerId, type});
}

// The statement must name its count n. COUNT without grouping gives one row even for an empty
// table, so first() has something to return.
int countOf(const QString &sql, const QVariantList &params = {}) {
    return int(queryNow(sql, params).first().value(QStringLiteral("n")).toLongLong());
}

// Signs in a name whose id is only known to the client's cache (no server account needed:
// the answers are scripted).
void signInAs(qint64 id, const QString &name) {
    // Replaces the cached identity set up by the fixture, which lets a test choose whether the
    // user's id matches a scripted owner_id.
    UserInfo user;
    user.id = id;
    user.username = name;
    AuthService::instance().cacheUserInfo(user);
}
} // namespace

class TstWorkspaceContext : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    // Valid only between init and cleanup. The tests call it behind onFakeServer or
    // FAKE_SERVER_ONLY, as the request log and scripted answers belong to the fake server.
    FakeBusinessServer &server() { return _env->server(); }

    // A workspace of the signed-in user, registered on the server through the API.
    qint64 addWorkspaceOnServer(const QString &storageType) {
        // Returns the id the server assigned. The current workspace is not selected here, so each
        // test sets the id and type it needs.
        Json body = Json::object();
        body["name"] = "门店账本";
        body["storage_type"] = JsonUtils::toStd(storageType);
        return _env->apiAs(QStringLiteral("alice")).post(QStringLiteral("/api/workspaces"), body)["id"].get<qint64>();
    }

private slots:
    // QtTest calls init before and cleanup after each test function, so every test gets its own
    // signed-in server.
    void init() { _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), kPassword); }
    void cleanup() { _env.reset(); }

    void idThatIsNoNumberMeansNoWorkspace() {
        // Written into the preferences directly, because setWorkspaceId takes a number and could
        // not store such a text.
        prefs().setString(QStringLiteral("current_workspace_id"), QStringLiteral("abc"));
        QVERIFY(!await(api().getCurrentWorkspace()));
        QVERIFY(!await(api().isLocalWorkspace()));
        // The whole log must be empty, so this also depends on the fixture's sign-in leaving no
        // request in it.
        if (onFakeServer(*_env, "no request, from the fake's request log")) // the server is not asked
            QVERIFY(server().requests().isEmpty());
    }

    void storedTypeDecidesWithoutLookingFurther() {
        // No row with id 5 exists yet. The stored type alone is enough to answer whether the
        // workspace is local, but not to return the workspace itself.
        api().setWorkspaceId(5, QStringLiteral("x"), QStringLiteral("local"));
        QVERIFY(await(api().isLocalWorkspace()));
        // The row is gone: none, and the server is not asked.
        QVERIFY(!await(api().getCurrentWorkspace()));
        if (onFakeServer(*_env, "no request, from the fake's request log"))
            QVERIFY(server().requests().isEmpty());

        // Adding the row is enough for the same call to succeed. Its name differs from the stored
        // "x", which shows that the result comes from the database.
        insertWorkspaceRow(5, QStringLiteral("本地"), 1, QStringLiteral("local"));
        const std::optional<Json> row = await(api().getCurrentWorkspace());
        QVERIFY(row);
        QStringList keys;
        for (const auto &[key, value] : row->items())
            keys << QString::fromStdString(key);
        // The order is checked as well as the names. A local row says ownerId, whereas the
        // server's object says owner_id.
        QCOMPARE(keys, (QStringList{"id", "name", "description", "ownerId", "storage_type", "is_shared", "created_at", "updated_at"}));
        QCOMPARE((*row)["name"].get<std::string>(), std::string("本地"));
        QCOMPARE((*row)["description"], Json());
        // SQLite has no boolean type, so the flag has to be turned into a JSON boolean and not be
        // left as 0.
        QCOMPARE((*row)["is_shared"], Json(false));
    }

    void withoutStoredTypeTheLocalRowFillsIt() {
        insertWorkspaceRow(6, QStringLiteral("服务器的"), 1, QStringLiteral("server"));
        // Only the id is stored, which makes the lookup move on from the preferences to the local
        // row.
        prefs().setString(QStringLiteral("current_workspace_id"), QStringLiteral("6"));
        QVERIFY(!await(api().isLocalWorkspace()));
        // The type found in the row is kept in the preferences, where the next question finds it
        // first.
        QCOMPARE(prefs().getString(kTypeKey), QStringLiteral("server"));
        if (onFakeServer(*_env, "no request, from the fake's request log"))
            QVERIFY(server().requests().isEmpty());
    }

    void withoutStoredTypeOrRowTheServerAnswers() {
        const qint64 id = addWorkspaceOnServer(QStringLiteral("local"));
        // Neither a stored type nor a local row exists for this id, so the server is the last
        // place left to ask. Its answer is stored too.
        prefs().setString(QStringLiteral("current_workspace_id"), QString::number(id));
        QVERIFY(await(api().isLocalWorkspace()));
        QCOMPARE(prefs().getString(kTypeKey), QStringLiteral("local"));
    }

    // An odd answer never makes "is it local?" fail: it is simply not local, and stores nothing.
    void storageTypeThatIsNoTextIsNotLocal() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        prefs().setString(QStringLiteral("current_workspace_id"), QStringLiteral("9"));
        FakeJson w = localWorkspace(9, _env->userId());
        // The number sits under the key that counts, and a usable "local" under the other
        // spelling. The reader must not fall back to the second key when the first is present but
        // of the wrong type.
        w["storage_type"] = 1;
        w["storageType"] = "local";
        server().script("GET", "/api/workspaces/9", FakeReply::ok(w));
        QVERIFY(!await(api().isLocalWorkspace()));
        QVERIFY(!prefs().contains(kTypeKey));
    }

    void idWithoutTypeKeepsTheStoredType() {
        api().setWorkspaceId(5, QStringLiteral("店"), QStringLiteral("local"));
        // Leaving out the type changes id and name only. The question for workspace 6 is then
        // answered with the "local" stored along with 5.
        api().setWorkspaceId(6, QStringLiteral("新店"));
        QCOMPARE(api().getWorkspaceId(), 6);
        QCOMPARE(api().getCachedWorkspaceName(), QStringLiteral("新店"));
        QCOMPARE(api().getWorkspaceStorageType(), QStringLiteral("local"));
        QVERIFY(await(api().isLocalWorkspace()));
    }

    void serverFailureGivesNone() {
        // A workspace the server no longer has.
        const qint64 id = addWorkspaceOnServer(QStringLiteral("server"));
        // Deleting a workspace requires the account's password in the body.
        Json password = Json::object();
        password["password"] = JsonUtils::toStd(kPassword);
        _env->apiAs(QStringLiteral("alice")).post(QStringLiteral("/api/workspaces/%1/delete").arg(id), password);
        // The type "server" sends the lookup to the server and not to a local row. The workspace
        // is already deleted there, so the request fails.
        api().setWorkspaceId(id, QStringLiteral("x"), QStringLiteral("server"));
        // Must exist before the call, or the message would be printed without being captured.
        LogCapture log;
        QVERIFY(!await(api().getCurrentWorkspace()));
        QVERIFY(log.contains(QStringLiteral("从服务器获取 Workspace 信息失败: ")));
        // Still answered, since the stored type is enough and no request has to succeed.
        QVERIFY(!await(api().isLocalWorkspace()));
    }

    // The owner's own local workspace gets its local rows once; nobody else's is written.
    void localWorkspaceOfTheSignedInUserIsMirroredOnce() {
        const qint64 id = addWorkspaceOnServer(QStringLiteral("local"));
        const qint64 me = _env->userId();
        LogCapture log;
        const std::optional<Json> first = await(api().getWorkspaceFromServer(id));
        QVERIFY(first);
        QCOMPARE((*first)["owner_id"].get<qint64>(), me); // the server's object as received
        QVERIFY(log.contains(QStringLiteral("✓ 本地 Workspace 信息已同步到本地数据库")));

        const Rows users = queryNow(QStringLiteral("SELECT id, username, password FROM users"));
        QCOMPARE(users.size(), 1);
        // The user row takes the server's id, and its password column stays empty.
        QCOMPARE(users[0].values(), (QVariantList{me, _env->username(), QString()}));
        const Rows rows = queryNow(QStringLiteral("SELECT id, name, ownerId, storage_type, created_at FROM workspaces"));
        QCOMPARE(rows.size(), 1);
        // The creation time is compared with the server's reply, as its value is not known in
        // advance.
        QCOMPARE(rows[0].values(), (QVariantList{id, QStringLiteral("门店账本"), me, QStringLiteral("local"),
                                                 JsonUtils::toQString((*first)["created_at"].get<std::string>())}));

        // A second fetch finds both rows in place and must add no duplicates.
        await(api().getWorkspaceFromServer(id));
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) AS n FROM workspaces")), 1);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) AS n FROM users")), 1);
    }

    void localWorkspaceOfAnotherUserIsNotMirrored() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        // The signed-in id 43 differs from the scripted owner 42, and that difference alone keeps
        // the rows from being written.
        signInAs(43, QStringLiteral("li"));
        server().script("GET", "/api/workspaces/9", FakeReply::ok(localWorkspace(9, 42)));
        QVERIFY(await(api().getWorkspaceFromServer(9)));
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) AS n FROM workspaces")), 0);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) AS n FROM users")), 0);
        // The type is stored even though no row is written, because the two steps do not depend on
        // each other.
        QCOMPARE(prefs().getString(kTypeKey), QStringLiteral("local"));
    }

    void existingUserRowGivesItsLocalIdAsOwner() {
        // The ids must differ, otherwise the test could not tell whether the owner came from the
        // local row or from the server.
        const qint64 localId = _env->userId() + 1000; // any id but the server's
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {localId, _env->username()});
        const qint64 id = addWorkspaceOnServer(QStringLiteral("local"));
        await(api().getWorkspaceFromServer(id));
        // The existing user is found by name, and the workspace refers to that row's id so that
        // the two local tables agree.
        QCOMPARE(queryNow(QStringLiteral("SELECT ownerId FROM workspaces WHERE id = ?"), {id}).first().values(),
                 QVariantList{localId});
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) AS n FROM users")), 1);
    }

    // Without a cached user of that name, the signed-in user's id is asked of the server.
    void signedInIdComesFromTheServerWhenNotCached() {
        // Removing just the id leaves the user signed in, so the owner check has to fetch it from
        // the server, and must do so only once.
        prefs().remove(QStringLiteral("cached_user_id"));
        const qint64 id = addWorkspaceOnServer(QStringLiteral("local"));
        await(api().getWorkspaceFromServer(id));
        if (onFakeServer(*_env, "one user fetch, from the fake's request log"))
            QCOMPARE(server().requestsTo("GET", "/api/auth/me").size(), 1);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) AS n FROM workspaces WHERE ownerId = ?"), {_env->userId()}), 1);
    }

    void unreadableWorkspaceIsPrintedAndStillReturned() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        signInAs(42, QStringLiteral("zhang"));
        FakeJson w = localWorkspace(9, 42);
        // The owner matches, so mirroring is attempted and then fails on the missing name. The
        // caller still gets the server's object, and no partial workspace row is left behind.
        w.erase("name");
        server().script("GET", "/api/workspaces/9", FakeReply::ok(w));
        LogCapture log;
        QVERIFY(await(api().getWorkspaceFromServer(9)));
        QVERIFY(log.contains(QStringLiteral("同步本地 Workspace 到数据库失败: ")));
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) AS n FROM workspaces")), 0);
    }
};

QTEST_GUILESS_MAIN(TstWorkspaceContext)
#include "tst_workspace_context.moc"
