// The guards every test program runs its cases in: an error that escapes a case, from the test
// function or from a handler the event loop runs meanwhile, fails that case with its message,
// and the cases after it still run and are counted. The program runs itself a second time with
// the cases below, which throw in each of those ways, and reads what that run reported.
#include "case_guard.h"
#include "models/api_error.h"
#include "test_support.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <QCoroTask>
#include <QCoroTimer>

using namespace std::chrono_literals;

namespace {

const char *const kThrowingRun = "--throwing-cases";

QCoro::Task<int> failing() {
    co_await QCoro::sleepFor(1ms);
    throw ApiError(QStringLiteral("服务器出错了"), QStringLiteral("BROKEN"));
}

QCoro::Task<int> succeeding() {
    co_await QCoro::sleepFor(1ms);
    co_return 1;
}

} // namespace

// Cases of a base class (a shared contract's cases) run guarded as well.
class ThrowingBase : public QObject {
    Q_OBJECT

private slots:
    void baseClassCaseThrows_fails() { throw std::runtime_error("thrown by a case of the base class"); }
};

// Cases for the second run; each name says what it does and how it must end.
class ThrowingCases : public ThrowingBase {
    Q_OBJECT

private slots:
    void awaitedTaskThrows_fails() { QCOMPARE(await(failing()), 1); }
    void passes() { QVERIFY(true); }
    // The flags are shared, not on the stack: the case fails, and returns, as soon as the first
    // handler throws, before the second one runs.
    void timerHandlerThrows_fails() {
        const auto reached = std::make_shared<bool>(false);
        QTimer::singleShot(0, [] { throw std::runtime_error("thrown by a timer's handler"); });
        QTimer::singleShot(1, [reached] { *reached = true; });
        QTRY_VERIFY(*reached);
    }
    // The event loop still runs timers after a handler threw through it.
    void timerAfterAThrow_passes() {
        bool fired = false;
        QTimer::singleShot(5, [&fired] { fired = true; });
        QTRY_VERIFY(fired);
    }
    void queuedCallThrows_fails() {
        const auto reached = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { await(failing()); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(*reached);
    }
    // A task nobody awaits keeps its failure: it ends nothing.
    void detachedTaskThrows_passes() {
        const auto ended = std::make_shared<bool>(false);
        auto run = [ended]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            *ended = true;
            throw std::runtime_error("thrown by a task nobody awaits");
        };
        run();
        QTRY_VERIFY(*ended);
    }
    void expectedFailureNeverCame_fails() { errorOf(succeeding()); }
    void lastCase_passes() { QVERIFY(true); }
};

class TstCaseGuard : public QObject {
    Q_OBJECT

private slots:
    void eachThrowFailsItsCaseAndTheRunGoesOn() {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kThrowingRun), QStringLiteral("-o"),
                                                           QStringLiteral("-,txt")});
        QVERIFY(run.waitForFinished(120000));
        const QString out = QString::fromUtf8(run.readAll());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 5); // the number of cases failed

        const struct {
            const char *name;
            const char *says; // nullptr: passed
        } cases[] = {
            {"baseClassCaseThrows_fails", "An error escaped the test function: thrown by a case of the base class"},
            {"awaitedTaskThrows_fails", "An error escaped the test function: ApiError(BROKEN): 服务器出错了"},
            {"passes", nullptr},
            {"timerHandlerThrows_fails", "An error escaped an event handler: thrown by a timer's handler"},
            {"timerAfterAThrow_passes", nullptr},
            {"queuedCallThrows_fails", "An error escaped an event handler: ApiError(BROKEN): 服务器出错了"},
            {"detachedTaskThrows_passes", nullptr},
            {"expectedFailureNeverCame_fails", "An error escaped the test function: expected a failure, the task succeeded"},
            {"lastCase_passes", nullptr},
        };
        for (const auto &c : cases) {
            const QString name = QStringLiteral("ThrowingCases::%1()").arg(QLatin1String(c.name));
            if (!c.says) {
                QVERIFY2(out.contains(QStringLiteral("PASS   : ") + name), qPrintable(out));
                continue;
            }
            QVERIFY2(out.contains(QStringLiteral("FAIL!  : ") + name + QLatin1Char(' ') + QString::fromUtf8(c.says)),
                     qPrintable(out));
        }
        QVERIFY2(out.contains(QStringLiteral("Totals: 6 passed, 5 failed, 0 skipped")), qPrintable(out));
    }
};

int main(int argc, char **argv) {
    GuardedApplication<QCoreApplication> app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kThrowingRun) == 0) {
        argv[1] = argv[0];
        return execGuarded<ThrowingCases>(argc - 1, argv + 1);
    }
    return execGuarded<TstCaseGuard>(argc, argv);
}

#include "tst_case_guard.moc"
