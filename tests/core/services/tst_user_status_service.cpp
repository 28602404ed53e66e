// Heartbeat and online-user polling against the fake server, with short intervals; the own
// device's presence as the suite's server tells it.
#include "fake_business_server.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "test_support.h"

#include <QtTest>

using namespace std::chrono_literals;

class TstUserStatusService : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;
    std::unique_ptr<SignedInServer> _account;
    UserStatusService &status() { return UserStatusService::instance(); }

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _server = startSignedInFakeServer();
        UserStatusService::resetForTests({.heartbeat = 80ms, .onlineUsers = 60ms});
    }
    void cleanup() {
        UserStatusService::resetForTests({});
        _server.reset();
        _env.reset();
        _account.reset();
    }

    // The heartbeat makes this device one of the user's online devices, which the poll then
    // lists with its id. The user is registered through the API: this case follows the suite's
    // server.
    void ownDeviceListedOnline() {
        UserStatusService::resetForTests({.heartbeat = 1h, .onlineUsers = 60ms});
        _server.reset();
        _env.reset(); // its end resets the server client
        _account = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::FromEnvironment);
        await(status().startHeartbeat());
        QVERIFY(status().isHeartbeatActive());
        const QString device = status().getDeviceId();
        QList<OnlineUser> listed;
        status().startOnlineUsersUpdate([&listed](const QList<OnlineUser> &users, int) { listed = users; });
        QTRY_VERIFY(!listed.isEmpty());
        QVERIFY(std::any_of(listed.cbegin(), listed.cend(), [&](const OnlineUser &user) {
            return user.deviceId == device && user.userId == _account->userId();
        }));
        status().stopOnlineUsersUpdate();
        status().stopHeartbeat();
        QVERIFY(waitForNoWorkInFlight());
    }

    void firstHeartbeatThenTicks() {
        QList<int> counts;
        status().onSystemNotificationCount = [&](int n) { counts.append(n); };
        for (int i = 1; i <= 3; ++i) {
            FakeJson notice = FakeJson::object();
            notice["title"] = "通知";
            _server->state().addSystemNotification(notice);
        }
        await(status().startHeartbeat());
        await(status().startHeartbeat()); // already active: nothing
        auto beats = _server->requestsTo("POST", "/api/users/heartbeat");
        QCOMPARE(beats.size(), 1);
        const FakeJson first = beats[0].json();
        QCOMPARE(first["platform"].get<std::string>(), std::string("Windows"));
        QCOMPARE(first["include_system_notification_count"].get<bool>(), false);
        QCOMPARE(QString::fromStdString(first.begin().key()), QStringLiteral("device_id"));
        QCOMPARE(QString::fromStdString((--first.end()).key()), QStringLiteral("include_system_notification_count"));
        QVERIFY(status().isHeartbeatActive());
        QCOMPARE(status().heartbeatTimer()->interval(), 80);
        QCOMPARE(counts, QList<int>{0}); // count not requested, so absent: 0

        QTRY_VERIFY(_server->requestsTo("POST", "/api/users/heartbeat").size() >= 2);
        QCOMPARE(_server->requestsTo("POST", "/api/users/heartbeat")[1].json()["include_system_notification_count"].get<bool>(), true);
        QTRY_VERIFY(counts.contains(3));

        status().stopHeartbeat();
        QVERIFY(!status().isHeartbeatActive());
        // A tick sent just before the stop may still arrive: count only first heartbeats.
        const auto firstBeats = [this] {
            int n = 0;
            for (const FakeRequest &r : _server->requestsTo("POST", "/api/users/heartbeat"))
                n += r.json()["include_system_notification_count"].get<bool>() ? 0 : 1;
            return n;
        };
        await(status().startHeartbeat());
        QCOMPARE(firstBeats(), 2);
        QVERIFY(status().isHeartbeatActive());
    }

    void heartbeatAnswers() {
        QList<int> counts;
        status().onSystemNotificationCount = [&](int n) { counts.append(n); };
        _server->script("POST", "/api/users/heartbeat", FakeReply::ok(FakeJson::array()));
        await(status().updateHeartbeat());
        _server->script("POST", "/api/users/heartbeat", FakeReply::error(200, QStringLiteral("x")));
        await(status().updateHeartbeat());
        QVERIFY(counts.isEmpty());
        _server->script("POST", "/api/users/heartbeat", FakeReply::ok(FakeJson::object()));
        await(status().updateHeartbeat());
        QCOMPARE(counts, QList<int>{0});
    }

    void failingFirstHeartbeatLeavesItInactive() {
        _server->script("POST", "/api/users/heartbeat", FakeReply::raw(401, ""));
        bool thrown = false;
        try {
            await(status().startHeartbeat());
        } catch (const ApiError &e) {
            thrown = e.isUnauthorized();
        }
        QVERIFY(thrown);
        QVERIFY(!status().isHeartbeatActive());
        QVERIFY(!status().heartbeatTimer());
    }

    void deviceIdIsMadeOnceAndKept() {
        const QString id = status().getDeviceId();
        QVERIFY(QRegularExpression(QStringLiteral(R"(^device_\d+_\d{4}$)")).match(id).hasMatch());
        QCOMPARE(Preferences::instance().getString(QStringLiteral("device_id")), id);
        UserStatusService::resetForTests({});
        QCOMPARE(status().getDeviceId(), id);
    }

    void pollingAndStopOnRefusedToken() {
        _server->script("GET", "/api/users/online",
                        FakeReply::ok(FakeJson::parse(R"({"online_users":[{"user_id":7,"username":"x","last_heartbeat":"t"}],"count":1})")),
                        -1);
        // Every tick of the 60 ms poll is answered alike, however many a loaded machine fits in.
        QList<std::pair<qint64, QString>> seen;
        status().startOnlineUsersUpdate([&](const QList<OnlineUser> &users, int count) {
            QCOMPARE(count, 1);
            for (const OnlineUser &user : users)
                seen.append({user.userId, user.deviceId});
        });
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), std::make_pair(qint64(7), QStringLiteral("unknown")));
        QCOMPARE(status().onlineUsersTimer()->interval(), 60);

        _server->clearScripts();
        _server->script("GET", "/api/users/online", FakeReply::raw(401, ""), -1);
        LogCapture log;
        QTRY_VERIFY(log.contains(QStringLiteral("获取在线用户列表失败：未授权，停止自动更新")));
        QVERIFY(!status().onlineUsersTimer());
        // Polls already on their way end; no timer of the service is left to send another.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QTimer *timer : status().findChildren<QTimer *>())
            QVERIFY(!timer->isActive());
        const int sent = _server->requestsTo("GET", "/api/users/online").size();
        QCoreApplication::processEvents();
        QCOMPARE(_server->requestsTo("GET", "/api/users/online").size(), sent);
    }

    // A tick while the last heartbeat or list is still out asks nothing: behind a server that
    // takes a while every tick would add a waiting request. Once the answer is in, the next
    // tick asks again.
    void aRequestStillOutIsNotAskedAgain_data() {
        QTest::addColumn<bool>("heartbeat");
        QTest::newRow("heartbeat") << true;
        QTest::newRow("online users") << false;
    }
    void aRequestStillOutIsNotAskedAgain() {
        QFETCH(bool, heartbeat);
        const QByteArray method = heartbeat ? "POST" : "GET";
        const QString path = heartbeat ? QStringLiteral("/api/users/heartbeat") : QStringLiteral("/api/users/online");
        const auto sent = [&] { return qsizetype(_server->requestsTo(method, path).size()); };
        int answered = 0;
        qsizetype before = 0;
        if (heartbeat) {
            status().onSystemNotificationCount = [&answered](int) { ++answered; };
            await(status().startHeartbeat()); // the first one, answered
            before = sent();
            answered = 0;
            _server->fault(method, path, FakeFault::heldBack());
        } else {
            _server->fault(method, path, FakeFault::heldBack());
            status().startOnlineUsersUpdate([&answered](const QList<OnlineUser> &, int) { ++answered; });
        }
        QTRY_COMPARE(sent(), before + 1);
        const QTimer *timer = heartbeat ? status().heartbeatTimer() : status().onlineUsersTimer();
        QVERIFY(timer);
        QSignalSpy ticks(timer, &QTimer::timeout);
        QTRY_VERIFY(ticks.size() >= 3);
        QCOMPARE(sent(), before + 1);
        QCOMPARE(answered, 0);

        _server->releaseHeld();
        QTRY_VERIFY(answered >= 1);
        QTRY_VERIFY(sent() >= before + 2);
        status().stopOnlineUsersUpdate();
        status().stopHeartbeat();
        QVERIFY(waitForNoWorkInFlight());
    }

    // Signing out (and deleting the account) ends the heartbeat and the poll with it: no tick
    // asks the server anything once the sign-in is gone, not even once to be refused.
    void signOutEndsPolling_data() {
        QTest::addColumn<bool>("deleteAccount");
        QTest::newRow("sign-out") << false;
        QTest::newRow("account deleted") << true;
    }
    void signOutEndsPolling() {
        QFETCH(bool, deleteAccount);
        await(status().startHeartbeat());
        int updates = 0;
        status().startOnlineUsersUpdate([&updates](const QList<OnlineUser> &, int) { ++updates; });
        QTRY_VERIFY(updates > 0);
        if (deleteAccount)
            await(AuthService::instance().deleteAccount(QStringLiteral("p")));
        else
            await(AuthService::instance().logout());
        QVERIFY(!status().onlineUsersTimer());
        QVERIFY(!status().isHeartbeatActive());
        // Requests already on their way end; no timer of the service is left to send another.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QTimer *timer : status().findChildren<QTimer *>())
            QVERIFY(!timer->isActive());
        const qsizetype polls = _server->requestsTo("GET", "/api/users/online").size();
        QCoreApplication::processEvents();
        QCOMPARE(_server->requestsTo("GET", "/api/users/online").size(), polls);
    }
};

QTEST_GUILESS_MAIN(TstUserStatusService)
#include "tst_user_status_service.moc"
