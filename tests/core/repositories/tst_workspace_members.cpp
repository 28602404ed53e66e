// Members and presence of a workspace against the business server, which refuses member
// management to anyone but the owner and admins, and invitations of users who did not allow
// them. The users, the workspace, its members and their devices are made through the API.
#include "api_seeder.h"
#include "repositories/workspace_repository.h"
#include "servers/signed_in_server.h"

#include <QtTest>

namespace {
// Takes the name as the server knows it. Tests with a name of their own go through inviteOf, which
// translates it first.
WorkspaceInviteRequest invite(const QString &username, const QString &role) {
    WorkspaceInviteRequest r;
    r.username = username;
    r.role = role;
    return r;
}

// Sets the role and nothing else, so the PUT body of a role change is expected to be just
// {"role":"editor"}.
WorkspaceMemberUpdate roleChange(const QString &role) {
    WorkspaceMemberUpdate u;
    u.role = role;
    return u;
}
} // namespace

// Qt Test calls init before each test function and data row and cleanup after it, so each one
// meets its own users and workspace. The repository acts as the user signed in through _env, at
// first alice; as() sends seeding calls for a named user beside it.
class TstWorkspaceMembers : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    // Ids given out by the server and filled in by init. They go into request paths and expected
    // values, so no test may assume a particular number.
    qint64 _workspace = 0, _alice = 0, _bob = 0, _carol = 0;
    // Scripts answers and reads logs. Each use in this class stands behind onFakeServer or
    // FAKE_SERVER_ONLY, since a real server has neither.
    FakeBusinessServer &server() { return _env->server(); }
    // Acts for the named user without changing who the repository is signed in as.
    // checkRefusedAsSent depends on that: it reads the members as alice while the call under test
    // may run as bob.
    ApiSeeder as(const QString &username) { return _env->apiAs(username); }
    // The name the server knows a user of this test by.
    QString nameOf(const QString &username) const { return _env->nameOf(username); }

    // A registered user who allows invitations when asked to.
    qint64 addUser(const QString &username, const QString &password, bool allowsInvites = true) {
        // Registration comes first, because the settings call below is made as this very user.
        const qint64 id = _env->registerUser(username, password).userId;
        if (allowsInvites)
            as(username).put(QStringLiteral("/api/settings"), Json::parse(R"({"allow_workspace_invite":1})"));
        return id;
    }
    // Invites as alice whoever is signed in, so it works before and after a signIn. No step of
    // acceptance follows: the invited user is listed as a member at once. It needs the _workspace
    // set by init.
    void addMember(const QString &username, const QString &role) {
        Json body = Json::object();
        body["username"] = JsonUtils::toStd(nameOf(username));
        body["role"] = JsonUtils::toStd(role);
        as(QStringLiteral("alice")).post(membersPath("/invite"), body);
    }
    // For the calls under test; addMember does the same translation for seeding.
    WorkspaceInviteRequest inviteOf(const QString &username, const QString &role) const {
        return invite(nameOf(username), role);
    }
    // A refused member call: 403 with the server's code, passed on unchanged (against the fake
    // also its very code and text, from its log), and the members and roles as they were.
    template <typename Call>
    void checkRefusedAsSent(Call call) {
        // Read as alice, who as owner can list the members even when the signed-in user is the one
        // being refused. The dumped text covers each field and the order, so a changed role or a
        // lost member shows up as a difference.
        const QByteArray before = JsonUtils::dumpUtf8(as(QStringLiteral("alice")).get(membersPath()));
        // The request is made here and not by the test, which is why a callable is passed: a call
        // already started could have changed the members before the snapshot above.
        const ApiError e = errorOf(call());
        QCOMPARE(e.statusCode, 403);
        QVERIFY2(e.errorCode && !e.errorCode->isEmpty(), qPrintable(e.message));
        if (onFakeServer(*_env, "the code and text as sent, from the fake's log")) {
            // The last logged reply is the refusal only as long as no other request is made after
            // call(). The second reading of the members therefore comes after this block.
            const FakeJson refusal = FakeJson::parse(server().replies().last().body.constData());
            QCOMPARE(e.errorCode, QString::fromStdString(refusal["error_code"].get<std::string>()));
            QCOMPARE(e.message, QString::fromStdString(refusal["message"].get<std::string>()));
        }
        QCOMPARE(JsonUtils::dumpUtf8(as(QStringLiteral("alice")).get(membersPath())), before);
    }
    // With workspace 3, "/invite" gives /api/workspaces/3/members/invite, and the empty default
    // gives the list itself. A user's id is passed the same way, as "/%1" already filled in.
    QString membersPath(const char *rest = "") const {
        return QStringLiteral("/api/workspaces/%1/members").arg(_workspace) + QString::fromLatin1(rest);
    }

private slots:
    // The order matters: the environment signs alice in, the other users are registered through
    // it, and the workspace comes last, made as alice so that she owns it. Bob and carol are
    // registered and can be invited but are not members yet.
    void init() {
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"));
        _alice = _env->userId();
        _bob = addUser(QStringLiteral("bob"), QStringLiteral("bobpw"));
        _carol = addUser(QStringLiteral("carol"), QStringLiteral("carolpw"));
        _workspace = as(QStringLiteral("alice"))
                         .post(QStringLiteral("/api/workspaces"), Json::parse(R"({"name":"合伙账本","storage_type":"server"})"))["id"]
                         .get<qint64>();
    }
    // Destroys the environment before the next init. Without it the assignment in init would build
    // the new one while the old one still existed.
    void cleanup() { _env.reset(); }

    // Runs one member through invitation, role change and removal as the owner. After each change
    // the list is read again, so the server's state is checked and not just the success of the
    // call.
    void ownerInvitesChangesAndRemoves() {
        WorkspaceRepository r;
        await(r.inviteMember(_workspace, inviteOf(QStringLiteral("bob"), QStringLiteral("viewer"))));
        if (onFakeServer(*_env, "the body as sent, from the fake's request log")) // the bodies as sent, from the fake's request log
            QCOMPARE(server().requestsTo("POST", membersPath("/invite")).first().body,
                     QByteArray(R"({"username":"bob","role":"viewer"})"));

        QList<WorkspaceMember> members = await(r.getWorkspaceMembers(_workspace));
        // The owner and the invited user. The indexes used here and in the other tests rely on the
        // list order: the owner first, then members as they were added.
        QCOMPARE(members.size(), 2);
        QCOMPARE(members[0].role, QStringLiteral("owner"));
        const WorkspaceMember bob = members[1]; // read from "workspace_id" and "user_id"
        QCOMPARE(bob.workspaceId, _workspace);
        QCOMPARE(bob.userId, _bob);
        QCOMPARE(bob.username, nameOf(QStringLiteral("bob")));
        QCOMPARE(bob.role, QStringLiteral("viewer"));
        QCOMPARE(bob.invited_by, _alice);
        QCOMPARE(bob.invited_by_username, nameOf(QStringLiteral("alice")));

        await(r.updateMemberRole(_workspace, _bob, roleChange(QStringLiteral("editor"))));
        if (onFakeServer(*_env, "the body as sent, from the fake's request log"))
            QCOMPARE(server().requestsTo("PUT", membersPath("/%1").arg(_bob)).first().body, QByteArray(R"({"role":"editor"})"));
        QCOMPARE(await(r.getWorkspaceMembers(_workspace))[1].role, QStringLiteral("editor"));

        // No password is given when the owner removes someone else, and then the request carries
        // no body. Leaving by oneself is different: see viewerIsRefusedByTheServer.
        await(r.removeMember(_workspace, _bob));
        if (onFakeServer(*_env, "a DELETE without a body, from the fake's request log"))
            QCOMPARE(server().requestsTo("DELETE", membersPath("/%1").arg(_bob)).first().body, QByteArray());
        QCOMPARE(await(r.getWorkspaceMembers(_workspace)).size(), 1);
    }

    void inviteeMustAllowInvitations() {
        addUser(QStringLiteral("dave"), QStringLiteral("davepw"), false);
        WorkspaceRepository r;
        // Dave was registered without the setting. The same invitation by the same owner succeeds
        // after the setting is switched on, which shows that the setting alone caused the refusal.
        checkRefusedAsSent([&] { return r.inviteMember(_workspace, inviteOf(QStringLiteral("dave"), QStringLiteral("editor"))); });
        QCOMPARE(await(r.getWorkspaceMembers(_workspace)).size(), 1);

        as(QStringLiteral("dave")).put(QStringLiteral("/api/settings"), Json::parse(R"({"allow_workspace_invite":1})"));
        await(r.inviteMember(_workspace, inviteOf(QStringLiteral("dave"), QStringLiteral("editor"))));
        QCOMPARE(await(r.getWorkspaceMembers(_workspace)).size(), 2);
    }

    // Bob is the signed-in viewer and carol the editor he tries to act on. Both are added first,
    // and the repository is used only after the switch to bob.
    void viewerIsRefusedByTheServer() {
        addMember(QStringLiteral("bob"), QStringLiteral("viewer"));
        addMember(QStringLiteral("carol"), QStringLiteral("editor"));
        _env->signIn(QStringLiteral("bob"), QStringLiteral("bobpw"));
        WorkspaceRepository r;

        // Whatever the server's code and text, the client passes them on unchanged.
        checkRefusedAsSent([&] { return r.inviteMember(_workspace, inviteOf(QStringLiteral("alice"), QStringLiteral("viewer"))); });
        checkRefusedAsSent([&] { return r.updateMemberRole(_workspace, _carol, roleChange(QStringLiteral("viewer"))); });
        checkRefusedAsSent([&] { return r.removeMember(_workspace, _carol); });
        // Index 2 is carol, after alice and bob. Reading the list is open to a viewer, and her
        // role has survived the refused change and removal.
        QCOMPARE(await(r.getWorkspaceMembers(_workspace))[2].role, QStringLiteral("editor"));

        // Leaving is the viewer's own right, with the password.
        QCOMPARE(errorOf(r.removeMember(_workspace, _bob, QStringLiteral("nope"))).errorCode, QStringLiteral("INVALID_PASSWORD"));
        // Comes after the attempt with the wrong password, since a successful leave would end the
        // membership that attempt needs.
        await(r.removeMember(_workspace, _bob, QStringLiteral("bobpw")));
        // last() picks the accepted attempt, as the one with "nope" is addressed to the same path.
        if (onFakeServer(*_env, "the body as sent, from the fake's request log"))
            QCOMPARE(server().requestsTo("DELETE", membersPath("/%1").arg(_bob)).last().body, QByteArray(R"({"password":"bobpw"})"));
        // No longer a member: refused (whether as forbidden or as not found is the server's choice).
        const int status = errorOf(r.getWorkspaceMembers(_workspace)).statusCode.value_or(0);
        // An error without a status, such as a lost connection, was turned into 0 above and fails
        // here instead of passing for a refusal.
        QVERIFY2(status == 403 || status == 404, qPrintable(QString::number(status)));
    }

    // Bob, an admin, may turn the viewer carol into an editor, but may neither raise her to admin
    // nor remove the owner. The snapshots in checkRefusedAsSent confirm that she stays an editor
    // and alice stays a member.
    void adminManagesEditorsButNotAdmins() {
        addMember(QStringLiteral("bob"), QStringLiteral("admin"));
        addMember(QStringLiteral("carol"), QStringLiteral("viewer"));
        _env->signIn(QStringLiteral("bob"), QStringLiteral("bobpw"));
        WorkspaceRepository r;
        await(r.updateMemberRole(_workspace, _carol, roleChange(QStringLiteral("editor"))));
        QCOMPARE(await(r.getWorkspaceMembers(_workspace))[2].role, QStringLiteral("editor"));
        checkRefusedAsSent([&] { return r.updateMemberRole(_workspace, _carol, roleChange(QStringLiteral("admin"))); });
        checkRefusedAsSent([&] { return r.removeMember(_workspace, _alice); });
    }

    void presence() {
        addMember(QStringLiteral("bob"), QStringLiteral("editor"));
        // The heartbeat is what makes bob online. Alice sends none, so she is expected offline and
        // without devices although she is the one signed in. No action is named, hence the empty
        // current_action further down.
        as(QStringLiteral("bob")).post(QStringLiteral("/api/users/heartbeat"),
                                       Json::parse(R"({"device_id":"dev-1","platform":"windows","device_name":"收银台"})"));
        WorkspaceRepository r;

        const QList<WorkspaceMemberOnlineStatus> status = await(r.getWorkspaceMemberOnlineStatus(_workspace));
        QCOMPARE(status.size(), 2);
        QCOMPARE(status[0].userId, _alice);
        QVERIFY(!status[0].online);
        QVERIFY(status[1].online);

        // A separate request from the status above: this one also brings the role and the devices.
        const QList<WorkspaceMemberOnlineDetail> details = await(r.getWorkspaceMemberOnlineDetails(_workspace));
        QCOMPARE(details.size(), 2);
        const WorkspaceMemberOnlineDetail bob = details[1];
        QCOMPARE(bob.username, nameOf(QStringLiteral("bob")));
        QCOMPARE(bob.role, QStringLiteral("editor"));
        QVERIFY(bob.is_online);
        QCOMPARE(bob.device_count, 1);
        QCOMPARE(bob.devices.size(), 1);
        QCOMPARE(bob.devices[0].device_name, QStringLiteral("收银台"));
        QCOMPARE(bob.devices[0].platform, QStringLiteral("windows"));
        QVERIFY(!bob.devices[0].current_action);
        QVERIFY(details[0].devices.isEmpty());
    }

    // Each row is one list entry and what the client should make of it. An empty deviceName stands
    // for an entry without devices.
    void detailReading_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("deviceName");
        // An empty device object still counts as a device and gets placeholder texts, while a
        // missing name, role and online state become 未知用户, viewer and false.
        QTest::newRow("defaults") << QByteArray(R"({"user_id":5,"devices":[{}]})") << "未知用户" << "viewer" << false << "未知设备";
        QTest::newRow("online alone") << QByteArray(R"({"userId":5,"online":true,"devices":[]})") << "未知用户" << "viewer" << true << "";
        // When both keys are present is_online wins, so false is expected despite "online":true.
        // In the row above, "online" counts because it stands alone.
        QTest::newRow("is_online decides") << QByteArray(R"({"user_id":5,"is_online":false,"online":true})") << "未知用户" << "viewer" << false << "";
        QTest::newRow("camelCase device")
            << QByteArray(R"({"user_id":5,"username":"u","role":"admin","deviceCount":1,"devices":[{"deviceName":"n","deviceId":"d","currentAction":"销售"}]})")
            << "u" << "admin" << false << "n";
    }
    void detailReading() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, username);
        QFETCH(QString, role);
        QFETCH(bool, online);
        QFETCH(QString, deviceName);
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        FakeJson list = FakeJson::array();
        list.push_back(FakeJson::parse(entry.constData()));
        // The scripted entry replaces the real members, so user 5 need not exist or belong to the
        // workspace.
        server().script("GET", membersPath("/online-details"), FakeReply::ok(list));
        const WorkspaceMemberOnlineDetail d = await(WorkspaceRepository().getWorkspaceMemberOnlineDetails(_workspace)).first();
        QCOMPARE(d.userId, 5);
        QCOMPARE(d.username, username);
        QCOMPARE(d.role, role);
        QCOMPARE(d.is_online, online);
        // Returns before first() would be called on an empty list. The other rows give no
        // platform, so the placeholder is expected for each of them.
        if (deviceName.isEmpty()) {
            QVERIFY(d.devices.isEmpty());
            return;
        }
        QCOMPARE(d.devices.first().device_name, deviceName);
        QCOMPARE(d.devices.first().platform, QStringLiteral("未知平台"));
    }

    // One unreadable element fails the whole list with the operation's text.
    void unreadableListsFail_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        // A missing role makes the member list unreadable, whereas the online details fall back to
        // viewer, as detailReading shows.
        QTest::newRow("member without role") << QByteArray("") << QByteArray(R"([{"id":1,"workspace_id":1,"user_id":2,"username":"u"}])")
                                             << "获取 Workspace 成员列表失败";
        // A count sent as the text "2" is not converted to a number.
        QTest::newRow("status with text count") << QByteArray("/online-status") << QByteArray(R"([{"user_id":2,"device_count":"2"}])")
                                                << "获取成员在线状态失败";
        QTest::newRow("detail not an object") << QByteArray("/online-details") << QByteArray(R"([3])")
                                              << "获取 Workspace 成员在线详情失败";
        // The wrong type sits in a nested device, and still the whole list fails.
        QTest::newRow("device with numeric id") << QByteArray("/online-details") << QByteArray(R"([{"user_id":2,"devices":[{"device_id":9}]}])")
                                                << "获取 Workspace 成员在线详情失败";
    }
    void unreadableListsFail() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        server().script("GET", membersPath(path.constData()), FakeReply::ok(FakeJson::parse(data.constData())));
        WorkspaceRepository r;
        ApiError e(QString{});
        // The path chooses the operation to call, so a new row with another path needs its own
        // branch; anything unknown falls to the details call.
        if (path.isEmpty())
            e = errorOf(r.getWorkspaceMembers(_workspace));
        else if (path == "/online-status")
            e = errorOf(r.getWorkspaceMemberOnlineStatus(_workspace));
        else
            e = errorOf(r.getWorkspaceMemberOnlineDetails(_workspace));
        // The operation's text comes first and a shared ending follows, so the table holds only
        // the first part.
        QCOMPARE(e.message, message + QStringLiteral("：服务器的回答格式不对"));
        QCOMPARE(e.errorCode, QStringLiteral("MALFORMED_ANSWER"));
    }

    void refusingEnvelopeCarriesItsMessageAndCode() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        server().script("GET", membersPath(), FakeReply::json(200, FakeJson::parse(R"({"success":false,"message":"已停用","error_code":"DISABLED"})")));
        const ApiError e = errorOf(WorkspaceRepository().getWorkspaceMembers(_workspace));
        QCOMPARE(e.message, QStringLiteral("已停用"));
        QCOMPARE(e.errorCode, QStringLiteral("DISABLED"));
        // The HTTP answer was a 200 and the refusal stood in its body, so the error has no status.
        // Callers cannot rely on statusCode to recognise such a refusal.
        QVERIFY(!e.statusCode);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstWorkspaceMembers)
#include "tst_workspace_members.moc"
