#pragma once

// Helpers shared by the tests: the waits and time limits a loaded machine keeps to, a server
// that accepts and never answers, a port nobody listens on, and a per-test environment
// (temporary folders, preferences file, in-memory protected storage, a fresh server client).
// Every test program runs its cases under the guards of case_guard.h, included here.

#include "case_guard.h"
#include "models/api_error.h"
#include "services/api_service.h"
#include "test_json.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>
#include <QEventLoop>
#include <QTemporaryDir>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Qt's QTRY_ macros look at their condition once every 50 ms and sleep in between, so each
// wait for an answer idles on after the answer came, up to 50 ms; over a thousand of them that
// is minutes of a run spent asleep. Here the condition is looked at again after every batch of
// events, and the waiting in between is done in the event loop, which wakes on the next event.
namespace TestWait {
// Handles the events that are waiting; with none, waits for the next one, at most `ms`.
void processEventsOrWait(int ms);
QElapsedTimer started();
} // namespace TestWait

#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                                                          \
    if (!(expr)) {                                                                                        \
        QTest::qWait(0);                                                                                  \
    }                                                                                                     \
    int qt_test_i = 0;                                                                                    \
    for (QElapsedTimer qt_test_clock = TestWait::started();                                               \
         qt_test_i < (timeoutValue) && !(QTest::runningTest() && QTest::currentTestFailed()) && !(expr);  \
         qt_test_i = int(qt_test_clock.elapsed())) {                                                      \
        TestWait::processEventsOrWait(qMin(int(step), int(timeoutValue) - qt_test_i));                    \
    }

// How long a test waits for what it reads: a load, a dialog, an answer. A wait ends as soon as
// what it waits for holds, so only a failing case waits this long; Qt's own 5 s is what a loaded
// machine (two busy cores, sanitizers) can take to run a load and its sort and show them.
inline constexpr int kPatientWaitMs = 30000;

// The most a step that must not stall (a long list opened, a section of thousands of rows
// unfolded) may take in a test: it catches a step gone quadratic or a widget made per row, never
// a machine that is merely busy. How fast such a step is, is measured in bench/.
inline constexpr int kNoStallMs = 10000;

// How late a scripted answer comes when a case needs it to come after its next steps (a second
// load started, a screen closed, a button pressed again): far longer than those steps take on a
// loaded machine. The case then waits for the answer (`waitForNoWorkInFlight`), so what the late
// answer did, or did not do, is what it reads. A case that can tell when those steps are done
// holds the answer back instead (`FakeFault::heldBack`) and releases it then, waiting no longer.
inline constexpr int kLateAnswerMs = 3000;

// Qt waits twice as long again after a wait ran out, to say whether it would have held later;
// after a wait this long the case has failed either way.
#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kPatientWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kPatientWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kPatientWaitMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, kPatientWaitMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, kPatientWaitMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, kPatientWaitMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, kPatientWaitMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, kPatientWaitMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, kPatientWaitMs)

// Accepts connections and never answers; counts them.
class SilentServer : public QTcpServer {
    Q_OBJECT
public:
    explicit SilentServer(QObject *parent = nullptr);
    QString baseUrl() const;
    int connectionCount() const { return _connections; }

private:
    int _connections = 0;
    QList<QTcpSocket *> _sockets;
};

// A loopback HTTP proxy made the application's proxy while it lives. Qt never sends a loopback
// request through a proxy, so it takes exactly the requests bound for any other host: a test
// sees what would have left this machine (`requestLines`, such as "CONNECT host:443 HTTP/1.1"),
// and nothing does, as each is answered 502 and closed.
class RecordingProxy : public QTcpServer {
    Q_OBJECT
public:
    explicit RecordingProxy(QObject *parent = nullptr);
    ~RecordingProxy() override;
    QStringList requestLines() const { return _lines; }

private:
    QStringList _lines;
};

// A loopback address whose port refuses connections.
QString closedPortUrl();

// Points the stored server addresses ("server_url", "https_url", "lan_url") and the server
// client's base address at a loopback port that refuses connections: a test that does not name
// its own server reaches nothing beyond this machine. Every TestEnvironment starts this way.
void pointAddressesAtClosedPort();
// Removes the three stored addresses, for a test of the built-in defaults (it must then send
// nothing).
void forgetServerAddresses();

// No work is in flight: no request of the server client, no database job whose caller has not
// taken its result, and no work handed to the background pool (`runInBackground`) running or
// queued. A screen's load may be any of the three, and one ending may start another, so all
// three are looked at together. When they are all 0, the events waiting are handled first (a
// worker that just ended has posted its result; the code awaiting it runs there and may start
// more) and they are looked at again. For a settle: `QVERIFY(waitForNoWorkInFlight())`.
bool noWorkInFlight();
// Runs the event loop until `noWorkInFlight()` holds, at most `timeout`; false if it never did.
bool waitForNoWorkInFlight(std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The time limit of a request that a test's server answers: long enough that a loaded machine
// (two busy cores, sanitizers) never runs into it, even with an answer held back for
// kLateAnswerMs. A case that must wait out a server that never answers asks for
// kUnansweredRequestLimit instead, unless answered requests share its limit.
inline constexpr std::chrono::milliseconds kAnsweredRequestLimit{10000};
// A time limit that only a server that never answers (SilentServer, a silenced answer) runs
// into: a case that must see a time-out waits this out, and nothing it needs answered may be
// asked under it.
inline constexpr std::chrono::milliseconds kUnansweredRequestLimit{300};

// Time limits for the server client in tests.
ApiService::Timeouts fastTimeouts(std::chrono::milliseconds attempt = kAnsweredRequestLimit,
                                  std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// While it lives, the server client's attempts and health probes started get
// kUnansweredRequestLimit: a case waits out a silenced answer under it, and asks nothing it
// needs answered meanwhile. The limits before it come back when it goes.
class UnansweredRequestLimit {
public:
    UnansweredRequestLimit();
    ~UnansweredRequestLimit();
    UnansweredRequestLimit(const UnansweredRequestLimit &) = delete;
    UnansweredRequestLimit &operator=(const UnansweredRequestLimit &) = delete;

private:
    ApiService::Timeouts _saved;
};

// One write through the server client by its method ("POST", "PUT" or "DELETE"), with an empty
// object as its body (none for DELETE), for tests that hold for every write alike.
QCoro::Task<ApiResponse<Json>> sendWrite(const QByteArray &method, const QString &path);

class FakeBusinessServer;

// A fake business server on port 0 that the server client talks to, with the user "u" signed
// in (its token stored).
std::unique_ptr<FakeBusinessServer> startSignedInFakeServer();

// Everything a test needs isolated from the user's own files and from other tests, with the
// server addresses on a closed loopback port.
class TestEnvironment {
public:
    explicit TestEnvironment(ApiService::Timeouts timeouts = fastTimeouts());
    // Lets the work still in flight end (`waitForNoWorkInFlight`), so none is left suspended at
    // exit or goes on into the next case.
    ~TestEnvironment();
    QString path() const { return _dir.path(); }
    QString documentsPath() const;

private:
    QTemporaryDir _dir;
};

// Runs a task to its end on a nested event loop and hands back its result, or rethrows its
// failure (QCoro::waitFor of this QCoro version never returns when the task throws).
namespace detail {
template <typename T>
QCoro::Task<> runCapturing(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                           QEventLoop &loop) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> runCapturing(QCoro::Task<> task, std::exception_ptr &error, bool &done, QEventLoop &loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

template <typename T>
T await(QCoro::Task<T> &&task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runCapturing(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<> &&task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runCapturing(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// The failure a task must end with: an ApiError unless another type is named. A task that
// succeeds or fails otherwise ends the case as failed (`CaseFailure`), as no later check of it
// could make sense of it.
template <typename Error = ApiError, typename T>
Error errorOf(QCoro::Task<T> &&task) {
    try {
        await(std::move(task));
    } catch (const Error &e) {
        return e;
    } catch (const std::exception &e) {
        failCase(QStringLiteral("expected another failure, got: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        failCase(QStringLiteral("expected another failure, got an unknown one"));
    }
    failCase(QStringLiteral("expected a failure, the task succeeded"));
}

// Captures the console lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
};
