// Address fallback, sign-in, automatic sign-in, sign-out and account changes; an account's
// whole life on the suite's server.
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/server_addresses.h"
#include "test_support.h"

#include <QtTest>

namespace {
// These shorthands ask for the instance at each call and keep no reference. A case that calls
// ApiService::resetForTests therefore reaches the new client through api() from then on.
Preferences &prefs() { return Preferences::instance(); }
ApiService &api() { return ApiService::instance(); }
AuthService &auth() { return AuthService::instance(); }

// Configures the three candidate addresses.
void setAddresses(const QString &server, const QString &https, const QString &lan) {
    // The three keys are written in the order in which ServerAddresses::candidates() lists them.
    // An empty argument is still stored, as an empty string, which is a different state from the
    // key being absent; forgetServerAddresses() is used for that one.
    prefs().setString(QStringLiteral("server_url"), server);
    prefs().setString(QStringLiteral("https_url"), https);
    prefs().setString(QStringLiteral("lan_url"), lan);
}
} // namespace

// Each private slot below is one test case, and Qt Test calls init() before and cleanup() after
// every one of them. Cases must not lean on what another case stored, although the steps inside
// one case often build on each other.
class TstAuthService : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    // Two servers let a case show where a request went: one is expected to answer, and the other's
    // request count tells whether the client moved on to it.
    std::unique_ptr<FakeBusinessServer> _a, _b;

private slots:
    void init() {
        // The environment is set up before the servers and, in cleanup(), taken down after them,
        // so it is there for as long as they are.
        _env = std::make_unique<TestEnvironment>();
        _a = std::make_unique<FakeBusinessServer>();
        _b = std::make_unique<FakeBusinessServer>();
        // Both servers run even in cases that use one. A count of zero on _b then means that the
        // client left a running server alone, not that it failed to reach it.
        _a->start();
        _b->start();
    }
    void cleanup() {
        _a.reset();
        _b.reset();
        _env.reset();
    }

    void setBaseUrl() {
        api().setBaseUrl(QStringLiteral("https://a/"));
        QCOMPARE(api().baseUrl(), QStringLiteral("https://a"));
        api().setBaseUrl(QStringLiteral("https://a//"));
        QCOMPARE(api().baseUrl(), QStringLiteral("https://a/"));
        api().setBaseUrl(QString());
        QCOMPARE(api().baseUrl(), QString());
    }

    void candidates() {
        // The server and https addresses are equal here, so three settings give two candidates: a
        // duplicate is dropped and the first place in the order is kept.
        setAddresses(QStringLiteral("https://x"), QStringLiteral("https://x"), QStringLiteral("http://lan:9000"));
        QCOMPARE(ServerAddresses::candidates(), (QStringList{"https://x", "http://lan:9000"}));
        // Only what the user saved is a candidate: an address stored empty is none, and no
        // built-in address stands in for a missing one.
        setAddresses(QString(), QString(), QString());
        QCOMPARE(ServerAddresses::candidates(), QStringList());
        forgetServerAddresses();
        QCOMPARE(ServerAddresses::candidates(), QStringList());
        setAddresses(QString(), QStringLiteral("https://h"), QString());
        QCOMPARE(ServerAddresses::candidates(), QStringList{"https://h"});
    }

    // With no address saved, requests fail with a plain word of it and nothing is sent: the
    // proxy takes whatever would have gone to a host off this machine.
    void withoutASavedAddressNothingIsSent() {
        forgetServerAddresses();
        ApiService::resetForTests(fastTimeouts()); // a new client has no base address
        QCOMPARE(api().baseUrl(), QString());
        // The proxy has to exist before the first request below, or a request that slipped out
        // earlier would not be recorded.
        RecordingProxy proxy;
        // autoLogin() gives up early when there is no token, so one is set to make it get as far
        // as the missing address.
        api().setToken(QStringLiteral("secret-token"));
        const QString message = QStringLiteral("尚未设置服务器地址，请先在“服务器配置”中填写或选择服务器地址");
        // The list is built in full before the loop body runs, so all three calls have already
        // failed when the first is compared. Signing in, an authorised call and a plain request
        // must give the same message, without the "登录失败：" prefix that login() puts before an
        // unreachable address.
        for (const ApiError &e : {errorOf(auth().login(QStringLiteral("bob"), QStringLiteral("pw"))),
                                  errorOf(auth().getCurrentUser()), errorOf(api().get(QStringLiteral("/api/products")))}) {
            QCOMPARE(e.message, message);
            QCOMPARE(e.errorCode, QStringLiteral("NO_SERVER_ADDRESS"));
        }
        QCOMPARE(await(auth().autoLogin()), std::nullopt);
        QVERIFY(api().getToken()); // nobody refused it
        // Waiting first gives a late request time to show up; reading the proxy at once could pass
        // too early.
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(proxy.requestLines(), QStringList());
    }

    void loginFallsBackToAReachableAddressAndKeepsIt() {
        SilentServer silent;
        const QString lan = _b->baseUrl() + QStringLiteral("/");
        // The working address comes last, so login() has to get past both a closed port and a
        // silent server before it reaches _b.
        setAddresses(closedPortUrl(), silent.baseUrl(), lan);
        _b->addUser(QStringLiteral("alice"), QStringLiteral("p"));
        // The name is typed as "Alice" while the account is "alice". The request carries what was
        // typed, but the name stored afterwards is the one in the server's answer.
        const LoginResponse r = await(auth().login(QStringLiteral("Alice"), QStringLiteral("p")));
        QCOMPARE(r.user.username, QStringLiteral("alice"));
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), lan); // as listed, "/" kept
        // The saved address keeps its trailing slash while the client's base address loses it, so
        // the two strings differ here although they mean the same server.
        QCOMPARE(api().baseUrl(), _b->baseUrl());
        QCOMPARE(prefs().getString(QStringLiteral("current_username")), QStringLiteral("alice"));
        QCOMPARE(api().getToken(), r.token);
        const FakeRequest sent = _b->requestsTo("POST", "/api/auth/login").first();
        QCOMPARE(sent.body, QByteArray(R"({"username":"Alice","password":"p"})"));
        QVERIFY(!sent.hasHeader("Authorization"));
    }

    void unhealthyServerCountsAsReachable() {
        setAddresses(_a->baseUrl(), _b->baseUrl(), _b->baseUrl());
        // A 503 is still an answer, so _a counts as reachable and gets the sign-in. The zero count
        // on _b covers every path, health checks included.
        _a->script("GET", "/health", FakeReply::json(503, FakeJson::parse(R"({"status":"unhealthy"})")));
        _a->addUser(QStringLiteral("bob"), QStringLiteral("pw"));
        await(auth().login(QStringLiteral("bob"), QStringLiteral("pw")));
        QCOMPARE(_a->requestsTo("POST", "/api/auth/login").size(), 1);
        QCOMPARE(_b->requests().size(), 0);
    }

    // A reachable server that refuses the password has spoken: the password goes to no other.
    void wrongPasswordIsRaisedWithoutTryingOthers() {
        setAddresses(_a->baseUrl(), _b->baseUrl(), closedPortUrl());
        _a->addUser(QStringLiteral("bob"), QStringLiteral("pw"));
        // The password tried below is the one that _b would accept. If login() wrongly went on to
        // the second address it would succeed there, and no error would be raised.
        _b->addUser(QStringLiteral("bob"), QStringLiteral("other"));
        const ApiError e = errorOf(auth().login(QStringLiteral("bob"), QStringLiteral("other")));
        QVERIFY(e.isUnauthorized());
        QCOMPARE(_b->requests().size(), 0);
        QVERIFY(!api().getToken());
    }

    void versionTooOldStopsAtOnce() {
        setAddresses(_a->baseUrl(), _b->baseUrl(), closedPortUrl());
        // The refusal has to end the search at the first server and carry the required version,
        // "2.5.0", to the caller through minVersion().
        _a->setMinimumClientVersion(QStringLiteral("2.5.0"));
        const ApiError e = errorOf(auth().login(QStringLiteral("bob"), QStringLiteral("pw")));
        QVERIFY(e.isVersionTooOld());
        QCOMPARE(e.minVersion(), QStringLiteral("2.5.0"));
        QCOMPARE(_b->requests().size(), 0);
    }

    void serverErrorMovesOnAndNothingReachableIsLoginFailure() {
        setAddresses(_a->baseUrl(), _b->baseUrl(), closedPortUrl());
        // A 500 says nothing about the password, so unlike a refusal it lets login() try the next
        // address. The one that worked is then saved as server_url.
        _a->script("POST", "/api/auth/login", FakeReply::raw(500, ""), -1);
        _b->addUser(QStringLiteral("bob"), QStringLiteral("pw"));
        await(auth().login(QStringLiteral("bob"), QStringLiteral("pw")));
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), _b->baseUrl());

        // The suffixes keep the three strings distinct even if closedPortUrl() returns the same
        // port twice; equal ones would be merged into a single candidate.
        setAddresses(closedPortUrl(), closedPortUrl() + "/x", closedPortUrl() + "/y");
        // The cause is said where the user reads it, for signing in and registering alike.
        const ApiError e = errorOf(auth().login(QStringLiteral("bob"), QStringLiteral("pw")));
        QCOMPARE(e.message, QStringLiteral("登录失败：服务器地址不可达"));
        QCOMPARE(e.errorCode, QStringLiteral("NETWORK_ERROR"));
        QCOMPARE(errorOf(auth().registerUser(QStringLiteral("carol"), QStringLiteral("pw"))).message,
                 QStringLiteral("注册失败：服务器地址不可达"));
    }

    void registerAndDuplicate() {
        setAddresses(_a->baseUrl(), _a->baseUrl(), _a->baseUrl());
        const LoginResponse r = await(auth().registerUser(QStringLiteral("carol"), QStringLiteral("abc")));
        QCOMPARE(r.expiresIn, 86400);
        QVERIFY(auth().isLoggedIn());
        // A taken name: the server's refusal reaches the caller as it was sent.
        const ApiError e = errorOf(auth().registerUser(QStringLiteral("carol"), QStringLiteral("abc")));
        // The expected values come from the reply the fake really sent, not from text repeated
        // here. It must be read before any further request, since last() would then give another
        // reply.
        const FakeReply refusal = _a->replies().last();
        const FakeJson body = FakeJson::parse(refusal.body.constData());
        QCOMPARE(e.statusCode, refusal.status);
        QCOMPARE(e.message, QString::fromStdString(body["message"].get<std::string>()));
        // A refusal without an error_code is compared as an empty string.
        QCOMPARE(e.errorCode, QString::fromStdString(body.value("error_code", std::string())));
    }

    // Registered, refused a second time, signed out and in again, its password changed (a wrong
    // current one refused) and the account deleted, after which its sign-in is refused. This
    // case follows the suite's server (a name of its own there), else meets a fake.
    void accountLifeOnTheSuiteServer() {
        const QString url = DualModeWorkspace::externalServerUrl().value_or(_a->baseUrl());
        setAddresses(url, url, url);
        // An outside server may still hold accounts from earlier runs, so a fixed name could
        // already be taken and the first registration would fail.
        const QString name = uniqueUsername(QStringLiteral("carol"));
        const LoginResponse registered = await(auth().registerUser(name, QStringLiteral("abc")));
        QCOMPARE(registered.user.username, name);
        QVERIFY(auth().isLoggedIn());
        const ApiError taken = errorOf(auth().registerUser(name, QStringLiteral("abc")));
        // The range accepts whichever 4xx status the server in use picks for a taken name; a 5xx
        // would mean that it broke instead of refusing.
        QVERIFY2(taken.statusCode >= 400 && taken.statusCode < 500, qPrintable(taken.message));
        QVERIFY(!taken.message.isEmpty());

        await(auth().logout());
        QVERIFY(!api().getToken());
        // The same id as at registration shows that the sign-in found the same account and did not
        // create another.
        QCOMPARE(await(auth().login(name, QStringLiteral("abc"))).user.id, registered.user.id);
        QCOMPARE(await(auth().getCurrentUser()).username, name);

        const ApiError wrong = errorOf(auth().changePassword(QStringLiteral("not it"), QStringLiteral("xyz")));
        QVERIFY2(wrong.statusCode >= 400 && wrong.statusCode < 500, qPrintable(wrong.message));
        await(auth().changePassword(QStringLiteral("abc"), QStringLiteral("xyz")));
        await(auth().logout());
        // Once the change is made the old password must stop working and the new one must work;
        // checking just one of the two would miss a server that accepts both.
        QVERIFY(errorOf(auth().login(name, QStringLiteral("abc"))).statusCode >= 400);
        await(auth().login(name, QStringLiteral("xyz")));

        // Deletion takes the current password, by now "xyz", and leaves the client without a
        // token, as signing out does.
        await(auth().deleteAccount(QStringLiteral("xyz")));
        QVERIFY(!api().getToken());
        QVERIFY(errorOf(auth().login(name, QStringLiteral("xyz"))).statusCode >= 400);
    }

    void loginResponseDefaults() {
        // The answer has no expiry, so expiresIn falls back to 86400. Optional user fields that
        // were absent are left out again by toJson(), not written as null.
        const LoginResponse r = LoginResponse::fromJson(FakeJson::parse(R"({"user":{"id":1,"username":"a"},"token":"t"})"));
        QCOMPARE(r.expiresIn, 86400);
        QCOMPARE(JsonUtils::dump(r.user.toJson()), QStringLiteral(R"({"id":1,"username":"a"})"));
    }

    void autoLogin() {
        setAddresses(_a->baseUrl(), _a->baseUrl(), _a->baseUrl());
        // No token, or an empty one: no request at all.
        QCOMPARE(await(auth().autoLogin()), std::nullopt);
        // The request count is checked after both attempts, so it covers the missing token and the
        // empty one together.
        api().setToken(QString());
        QCOMPARE(await(auth().autoLogin()), std::nullopt);
        QCOMPARE(_a->requests().size(), 0);

        // A good token: the user comes back and is cached.
        const qint64 id = _a->addUser(QStringLiteral("dave"), QStringLiteral("pw"));
        // The token is issued directly, without login(), so the cached user found below can only
        // come from autoLogin(). The later steps rely on the token and name left by this one.
        api().setToken(_a->issueToken(id));
        const auto user = await(auth().autoLogin());
        QVERIFY(user);
        QCOMPARE(user->id, id);
        QCOMPARE(auth().getCachedUserInfo()->username, QStringLiteral("dave"));

        // Nothing reachable: none, token and name kept.
        setAddresses(closedPortUrl(), closedPortUrl() + "/a", closedPortUrl() + "/b");
        // An unreachable server has not judged the token, so being offline must not sign the user
        // out. Only the refusal further down does that.
        QCOMPARE(await(auth().autoLogin()), std::nullopt);
        QVERIFY(api().getToken());
        QVERIFY(auth().getCurrentUsername());

        // A refused token: both removed.
        setAddresses(_a->baseUrl(), _a->baseUrl(), _a->baseUrl());
        api().setToken(QStringLiteral("stale"));
        QCOMPARE(await(auth().autoLogin()), std::nullopt);
        QVERIFY(!api().getToken());
        QVERIFY(!auth().getCurrentUsername());
    }

    void cachedUserNeedsBothKeys() {
        // An id is stored without a current_username, and half a user counts as none.
        prefs().setInt(QStringLiteral("cached_user_id"), 5);
        QCOMPARE(auth().getCachedUserInfo(), std::nullopt);
    }

    void logoutClearsEverythingEvenWithoutAServer() {
        // The address is a closed port, so the server can't be told. logout() must still finish
        // without an error and clear the local sign-in data.
        api().setBaseUrl(closedPortUrl());
        api().setToken(QStringLiteral("t"));
        prefs().setString(QStringLiteral("current_username"), QStringLiteral("eve"));
        prefs().setInt(QStringLiteral("cached_user_id"), 3);
        prefs().setString(QStringLiteral("cached_user_created_at"), QStringLiteral("x"));
        prefs().setString(QStringLiteral("device_id"), QStringLiteral("device_1_1000"));
        api().setWorkspaceId(4, QStringLiteral("店"), QStringLiteral("local"));
        await(auth().logout());
        QVERIFY(!api().getToken());
        for (const char *key : {"current_username", "cached_user_id", "cached_user_created_at", "cached_user_last_login_at"})
            QVERIFY2(!prefs().contains(QString::fromLatin1(key)), key);
        // The device id and the chosen workspace are not part of the sign-in, so they outlast it;
        // deleteAccount() does clear the workspace.
        QCOMPARE(prefs().getString(QStringLiteral("device_id")), QStringLiteral("device_1_1000"));
        QCOMPARE(api().getWorkspaceId(), 4);
    }

    void logoutBodyNamesTheDevice() {
        api().setBaseUrl(_a->baseUrl());
        api().setToken(_a->issueToken(_a->addUser(QStringLiteral("f"), QStringLiteral("pw"))));
        await(auth().logout());
        // With no device_id saved the body is empty, not an empty JSON object.
        QCOMPARE(_a->requestsTo("POST", "/api/auth/logout").last().body, QByteArray());
        // The first logout() removed the token, so the second round needs a new one.
        api().setToken(_a->issueToken(1));
        prefs().setString(QStringLiteral("device_id"), QStringLiteral("device_9_1234"));
        await(auth().logout());
        QCOMPARE(_a->requestsTo("POST", "/api/auth/logout").last().body, QByteArray(R"({"device_id":"device_9_1234"})"));
    }

    void changePasswordAndDeleteAccount() {
        api().setBaseUrl(_a->baseUrl());
        const qint64 id = _a->addUser(QStringLiteral("g"), QStringLiteral("old"));
        api().setToken(_a->issueToken(id));
        const ApiError wrong = errorOf(auth().changePassword(QStringLiteral("bad"), QStringLiteral("new")));
        // A wrong current password has its own error code, and the token survives it: the next
        // call succeeds without another sign-in.
        QCOMPARE(wrong.errorCode, QStringLiteral("INVALID_PASSWORD"));
        await(auth().changePassword(QStringLiteral("old"), QStringLiteral("new")));
        QCOMPARE(_a->requestsTo("POST", "/api/auth/change-password").last().body,
                 QByteArray(R"({"old_password":"old","new_password":"new"})"));

        prefs().setString(QStringLiteral("current_username"), QStringLiteral("g"));
        prefs().setInt(QStringLiteral("cached_user_id"), id);
        // A workspace is set so that the checks below can see it go: its id, name and storage type
        // must all be cleared along with the token and the username.
        api().setWorkspaceId(4, QStringLiteral("店"), QStringLiteral("server"));
        await(auth().deleteAccount(QStringLiteral("new")));
        QVERIFY(!api().getToken());
        QVERIFY(!auth().getCurrentUsername());
        QVERIFY(!api().getWorkspaceId());
        QVERIFY(!api().getWorkspaceStorageType() && !api().getCachedWorkspaceName());
        // cached_user_id stays behind, but without current_username it no longer yields a cached
        // user.
        QCOMPARE(prefs().getInt(QStringLiteral("cached_user_id")), id);
    }

    // The token is a secret: no console line may carry it, whatever the flow.
    void tokenNeverReachesTheConsole() {
        setAddresses(_a->baseUrl(), _a->baseUrl(), _a->baseUrl());
        _a->addUser(QStringLiteral("h"), QStringLiteral("secret-pw"));
        LogCapture log;
        const LoginResponse r = await(auth().login(QStringLiteral("h"), QStringLiteral("secret-pw")));
        await(auth().getCurrentUser());
        api().setToken(r.token);
        // From here on the user request fails with a 500, so the lines logged on the error path
        // are captured as well.
        _a->script("GET", "/api/auth/me", FakeReply::raw(500, "boom"), -1);
        // The error itself is expected and dropped, since this case looks only at what was logged.
        try {
            await(auth().getCurrentUser());
        } catch (const ApiError &) {
        }
        await(auth().logout());
        // With no captured lines the loop below would pass without checking anything.
        QVERIFY(!log.lines().isEmpty());
        for (const QString &line : log.lines()) {
            // The token compared is the real one from the sign-in answer. The password is looked
            // for too, as it travels in the body of the login request.
            QVERIFY2(!line.contains(r.token), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("secret-pw")), qPrintable(line));
        }
    }
};

// The GUI-less main creates a QCoreApplication, which supplies the event loop that network
// requests need, without requiring a display. The .moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstAuthService)
#include "tst_auth_service.moc"
