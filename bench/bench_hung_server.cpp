// A server that takes every request and never answers, under the application's ordinary
// periodic traffic for a simulated 10 minutes, every interval and time limit scaled by 1/20
// (10 minutes run in 30 s; the 20 s time limit is 1 s, the heartbeat's 10 s are 0.5 s):
//   - the heartbeat and the online-user poll of UserStatusService itself;
//   - the screens' polls, each through PeriodicRequest as the screens do: workspace-activity
//     counts and member status every 10 s, the online members every 5 s, two settings
//     reloads every 30 s;
//   - a read the user starts every 30 s (not periodic: nothing holds it back).
// Reported at the end: "waiting" (requests waiting for a turn), "out" (every request not ended),
// "working_wait_ms" (a read of another, working server asked then, from asking to its answer;
// under one time limit, "limit_ms", is the aim), and once the hung server answers again
// "recovered_read_ms" (a read of it asked then, until its answer: it waits for the requests
// still holding its slots to reach their limit) and "recovery_ms" (until a heartbeat is
// answered: the one still out ends at its limit, the next goes at the following tick). Run it by hand: build/bench/bench_hung_server.

#include "fake_business_server.h"
#include "net/periodic_request.h"
#include "services/api_service.h"
#include "services/user_status_service.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kScale = 20;
constexpr std::chrono::milliseconds scaled(std::chrono::milliseconds real) { return real / kScale; }

// Runs the event loop for `duration`.
void runFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// A poll of a screen: a timer whose tick reads `path` unless its last read is still out.
struct ScreenPoll {
    QTimer timer;
    PeriodicRequest turn;
    ScreenPoll(std::chrono::milliseconds interval, QString path) {
        QObject::connect(&timer, &QTimer::timeout, [this, path] {
            turn.tick([path]() -> QCoro::Task<> { co_await ApiService::instance().get(path); }, QStringLiteral("poll: "));
        });
        timer.start(interval);
    }
};

void BM_HungServerTenMinutes(benchmark::State &state) {
    for (auto _ : state) {
        TestEnvironment env(fastTimeouts(scaled(20s), scaled(500ms)));
        auto hung = startSignedInFakeServer();
        FakeBusinessServer working;
        working.start();
        UserStatusService::resetForTests({.heartbeat = scaled(10s), .onlineUsers = scaled(5s)});
        UserStatusService &status = UserStatusService::instance();
        await(status.startHeartbeat());
        int heartbeatsAnswered = 0;
        status.onSystemNotificationCount = [&heartbeatsAnswered](int) { ++heartbeatsAnswered; };
        status.startOnlineUsersUpdate([](const QList<OnlineUser> &, int) {});

        hung->scriptEvery("GET", FakeReply::silence());
        hung->scriptEvery("POST", FakeReply::silence());
        std::vector<std::unique_ptr<ScreenPoll>> polls;
        polls.push_back(std::make_unique<ScreenPoll>(scaled(10s), QStringLiteral("/api/notifications/unread-count")));
        polls.push_back(std::make_unique<ScreenPoll>(scaled(10s), QStringLiteral("/api/workspaces/1/members/online")));
        polls.push_back(std::make_unique<ScreenPoll>(scaled(5s), QStringLiteral("/api/workspaces/1/online-members")));
        polls.push_back(std::make_unique<ScreenPoll>(scaled(30s), QStringLiteral("/api/settings")));
        polls.push_back(std::make_unique<ScreenPoll>(scaled(30s), QStringLiteral("/api/settings")));
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [] {
            [] () -> QCoro::Task<> {
                try {
                    co_await ApiService::instance().get(QStringLiteral("/api/sales"));
                } catch (const ApiError &) {
                }
            }();
        });
        user.start(scaled(30s));

        runFor(scaled(10min));
        ApiService &api = ApiService::instance();
        state.counters["waiting"] = api.requestsWaiting();
        state.counters["out"] = api.requestsInFlight();
        QElapsedTimer asked;
        asked.start();
        const HttpResult other = await(api.plainGet(QUrl(working.baseUrl() + QStringLiteral("/health")), scaled(20s)));
        state.counters["working_wait_ms"] = double(asked.elapsed());
        state.counters["working_answered"] = other.answered ? 1 : 0;
        state.counters["limit_ms"] = double(scaled(20s).count());

        hung->clearScripts();
        const int answeredBefore = heartbeatsAnswered;
        QElapsedTimer recovering;
        recovering.start();
        bool readAnswered = false;
        try {
            readAnswered = await(api.get(QStringLiteral("/api/auth/me"))).success;
        } catch (const ApiError &) {
        }
        state.counters["recovered_read_ms"] = double(recovering.elapsed());
        state.counters["recovered_read_answered"] = readAnswered ? 1 : 0;
        while (heartbeatsAnswered == answeredBefore && recovering.elapsed() < 10 * scaled(20s).count())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        state.counters["recovery_ms"] = double(recovering.elapsed());
        state.counters["heartbeats_sent"] = double(hung->requestsTo("POST", "/api/users/heartbeat").size());

        polls.clear();
        user.stop();
        status.stopOnlineUsersUpdate();
        status.stopHeartbeat();
        UserStatusService::resetForTests({});
        waitForNoWorkInFlight();
    }
}

} // namespace

BENCHMARK(BM_HungServerTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
