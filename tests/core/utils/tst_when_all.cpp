// Tasks started together and waited for together (whenAll), and tasks nobody waits for
// (detached). The tasks wait on promises the test fulfils one by one, in a chosen order.
#include "utils/detached.h"
#include "utils/when_all.h"

#include "models/api_error.h"
#include "test_support.h"

#include <QCoroFuture>
#include <QPromise>
#include <QtTest>

namespace {

// Waits for its gate, notes that it ended, then fails or gives `value`.
QCoro::Task<int> step(QFuture<void> gate, int value, bool fail, QList<int> *ended) {
    // The parameters live in the coroutine's frame, so the gate is held by value across the wait.
    // `ended` is a bare pointer, and its list must outlive the task.
    co_await gate;
    // Noted before the throw, so a failing task counts as ended too and the tests can wait on the
    // list's size.
    ended->append(value);
    if (fail)
        throw ApiError(QStringLiteral("任务%1失败").arg(value));
    co_return value;
}

QCoro::Task<QString> text(QString t) { co_return t; }
QCoro::Task<> nothing(bool *ran) {
    *ran = true;
    co_return;
}

} // namespace

class TstWhenAll : public QObject {
    Q_OBJECT
private slots:
    // `releaseOrder` lists task numbers in the order their gates open, while `fails` is indexed by
    // task number. Each failure text carries its task's number, which tells whose error came
    // through.
    void waitsForAllAndKeepsTheFirstFailure_data() {
        QTest::addColumn<QList<int>>("releaseOrder");
        QTest::addColumn<QList<bool>>("fails");
        QTest::addColumn<QString>("error");
        QTest::newRow("all succeed, ending in reverse")
            << QList<int>{2, 1, 0} << QList<bool>{false, false, false} << QString();
        QTest::newRow("first in order fails last") << QList<int>{1, 2, 0} << QList<bool>{true, false, false} << "任务0失败";
        // Task 2 is released first and fails first, so its error is kept. Task 0 fails afterwards
        // and its error is dropped, although it stands first in the argument list.
        QTest::newRow("two fail: earliest failure wins, not first in order")
            << QList<int>{2, 0, 1} << QList<bool>{true, false, true} << "任务2失败";
        QTest::newRow("failure while others still run") << QList<int>{1, 0, 2} << QList<bool>{false, true, false} << "任务1失败";
    }
    // Opens one gate at a time and checks that the joined wait ends only after the last task, with
    // either the full tuple or the earliest error.
    void waitsForAllAndKeepsTheFirstFailure() {
        QFETCH(QList<int>, releaseOrder);
        QFETCH(QList<bool>, fails);
        QFETCH(QString, error);
        QPromise<void> gates[3];
        for (auto &g : gates)
            g.start();
        QList<int> ended;
        auto t0 = step(gates[0].future(), 0, fails[0], &ended);
        auto t1 = step(gates[1].future(), 1, fails[1], &ended);
        auto t2 = step(gates[2].future(), 2, fails[2], &ended);

        bool done = false;
        std::optional<std::tuple<int, int, int>> result;
        QString failure;
        // The captures live in the lambda object, not in the coroutine's frame. `run` is therefore
        // a named local that stays alive until the coroutine has finished; a temporary lambda
        // would leave dangling references.
        auto run = [&]() -> QCoro::Task<> {
            try {
                result = co_await whenAll(std::move(t0), std::move(t1), std::move(t2));
            } catch (const ApiError &e) {
                failure = e.message;
            }
            // Reached on success and on failure alike, so `done` means only that the wait is over.
            done = true;
        };
        auto running = run();

        for (int i = 0; i < releaseOrder.size(); ++i) {
            // Checked before each release, the last one included. In the row where task 1 fails at
            // once, this shows that the failure does not end the wait while 0 and 2 still run.
            QVERIFY2(!done, "ended before every task had ended");
            gates[releaseOrder[i]].finish();
            // Runs the event loop until this task has noted its end. Opening the next gate earlier
            // could mix up the order that `ended` is compared with.
            QTRY_COMPARE(ended.size(), i + 1);
        }
        QTRY_VERIFY(done);
        QCOMPARE(ended, releaseOrder);
        QCOMPARE(failure, error);
        if (error.isEmpty())
            QCOMPARE(result, std::make_optional(std::make_tuple(0, 1, 2)));
        else
            QVERIFY(!result);
    }

    void resultsOfMixedTypesInOrder() {
        bool ran = false;
        auto a = text(QStringLiteral("甲"));
        auto b = nothing(&ran);
        auto c = text(QStringLiteral("乙"));
        // A task without a value still takes its place in the tuple, so the third task's result
        // stays third.
        const auto [first, none, second] = await(whenAll(std::move(a), std::move(b), std::move(c)));
        QCOMPARE(first, QStringLiteral("甲"));
        QCOMPARE(second, QStringLiteral("乙"));
        QVERIFY(ran);
        Q_UNUSED(none);
    }

    void detachedPrintsItsFailureAndThrowsNothing() {
        LogCapture log;
        QPromise<void> gate;
        gate.start();
        QList<int> ended;
        // Named for the same reason as `run` above: the coroutine reads `gate` and `ended` through
        // this object's captures after its first suspension.
        auto failing = [&]() -> QCoro::Task<> { co_await step(gate.future(), 7, true, &ended); };
        {
            // Dropped at once: the work goes on without anyone waiting.
            auto dropped = detached(failing(), QStringLiteral("后台任务失败: "));
        }
        // The gate is still closed here, so the failure can only happen after the task object has
        // been dropped.
        QVERIFY(ended.isEmpty());
        gate.finish();
        QTRY_COMPARE(ended, QList<int>{7});
        QTRY_VERIFY(log.contains(QStringLiteral("后台任务失败: 任务7失败")));

        // The opposite case: a detached task that succeeds must leave no line with its prefix in
        // the log.
        bool ran = false;
        await(detached(nothing(&ran), QStringLiteral("不应出现: ")));
        QVERIFY(ran);
        for (const QString &line : log.lines())
            QVERIFY(!line.contains(QStringLiteral("不应出现")));
    }
};

QTEST_GUILESS_MAIN(TstWhenAll)
#include "tst_when_all.moc"
