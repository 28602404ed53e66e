// A server that takes requests and never answers: the requests waiting for their turn end at
// their time limit, timer-driven requests do not pile up behind it, another server is served at
// once, and all is back to normal once it answers again.
#include "fake_business_server.h"
#include "services/api_service.h"
#include "services/user_status_service.h"
#include "test_support.h"

#include <QtTest>

#include <vector>

using namespace std::chrono_literals;

namespace {

ApiService &api() { return ApiService::instance(); }

// A long time limit: the requests holding the hung server's slots outlast every case, which ends
// them by closing that server.
constexpr std::chrono::milliseconds kHeld = 60s;

} // namespace

class TstHungServer : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _working;

    // Fills every slot of the hung server with reads that wait for it, and `queued` more behind
    // them.
    std::vector<QCoro::Task<ApiResponse<Json>>> occupy(SilentServer &hung, int queued) {
        api().setBaseUrl(hung.baseUrl());
        ApiService::Options held;
        held.timeout = kHeld;
        std::vector<QCoro::Task<ApiResponse<Json>>> reads;
        for (int i = 0; i < ApiService::maxRequestsInFlight + queued; ++i)
            reads.push_back(api().get(QStringLiteral("/api/held%1").arg(i), {}, held));
        return reads;
    }

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>(fastTimeouts(kUnansweredRequestLimit));
        _working = startSignedInFakeServer();
    }
    void cleanup() {
        UserStatusService::resetForTests({});
        _working.reset();
        _env.reset();
    }

    // Behind six unanswered requests a read times out and a write fails as never sent, each at
    // its own limit, without a byte sent (no seventh connection) and without a second wait.
    void waitForATurnEndsAtItsLimit() {
        auto hung = std::make_unique<SilentServer>();
        auto held = occupy(*hung, 0);
        QTRY_COMPARE(hung->connectionCount(), ApiService::maxRequestsInFlight);

        const ApiError read = errorOf(api().get(QStringLiteral("/api/sales")));
        QCOMPARE(read.errorCode, QStringLiteral("TIMEOUT_ERROR"));
        const ApiError write = errorOf(sendWrite("POST", QStringLiteral("/api/sales")));
        QCOMPARE(write.errorCode, QStringLiteral("NETWORK_ERROR"));
        QVERIFY(!write.isOutcomeUnknown());
        QCOMPARE(write.message, QStringLiteral("服务器长时间没有答复，请求未能发出，没有做任何更改，请稍后重试"));
        QCOMPARE(hung->connectionCount(), ApiService::maxRequestsInFlight);
        QCOMPARE(api().requestsWaiting(), 0);

        hung.reset(); // its connections close: the held reads end
        for (auto &read : held)
            errorOf(std::move(read));
    }

    // A request to a working server goes out at once while the hung one holds its slots and more
    // wait for it.
    void anotherServerIsNotHeldUp() {
        auto hung = std::make_unique<SilentServer>();
        auto held = occupy(*hung, 3);
        QTRY_COMPARE(hung->connectionCount(), ApiService::maxRequestsInFlight);
        QCOMPARE(api().requestsWaiting(), 3);

        api().setBaseUrl(_working->baseUrl());
        const auto me = await(api().get(QStringLiteral("/api/auth/me")));
        QVERIFY(me.success);
        QCOMPARE(api().requestsWaiting(), 3); // still waiting: it went past them

        hung.reset();
        for (auto &read : held)
            errorOf(std::move(read));
    }

    // Heartbeats and online-user polls tick many times against a server that never answers them;
    // at no tick is more than one of each out. Once it answers again, heartbeats and polls are
    // answered again and nothing waits.
    void periodicRequestsDoNotPileUp() {
        UserStatusService::resetForTests({.heartbeat = 20ms, .onlineUsers = 20ms});
        UserStatusService &status = UserStatusService::instance();
        await(status.startHeartbeat());
        int answered = 0;
        status.onSystemNotificationCount = [&answered](int) { ++answered; };

        _working->script("POST", "/api/users/heartbeat", FakeReply::silence(), -1);
        _working->script("GET", "/api/users/online", FakeReply::silence(), -1);
        int listed = 0;
        status.startOnlineUsersUpdate([&listed](const QList<OnlineUser> &, int) { ++listed; });
        int ticks = 0;
        int mostOut = 0;
        connect(status.heartbeatTimer(), &QTimer::timeout, this, [&] {
            ++ticks;
            mostOut = std::max(mostOut, api().requestsInFlight());
        });
        // Enough ticks to span a few time limits of the silenced requests.
        QTRY_VERIFY(ticks >= 60);
        QCOMPARE(answered, 0);
        QCOMPARE(listed, 0);
        // One heartbeat and one poll (or its pause before a retry), never more.
        QVERIFY2(mostOut <= 2, qPrintable(QStringLiteral("%1 requests out at once").arg(mostOut)));
        QCOMPARE(api().requestsWaiting(), 0);
        const qsizetype beats = _working->requestsTo("POST", "/api/users/heartbeat").size();
        QVERIFY2(beats < ticks / 2, qPrintable(QStringLiteral("%1 heartbeats in %2 ticks").arg(beats).arg(ticks)));

        _working->clearScripts();
        QTRY_VERIFY(answered > 0);
        // A poll that failed (timed out) gave its turn back: the polls go on.
        QTRY_VERIFY(listed > 0);
        QCOMPARE(api().requestsWaiting(), 0);
        status.stopOnlineUsersUpdate();
        status.stopHeartbeat();
    }
};

QTEST_GUILESS_MAIN(TstHungServer)
#include "tst_hung_server.moc"
