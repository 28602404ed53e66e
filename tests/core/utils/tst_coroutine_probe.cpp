// Checks that the compiler in use keeps the lifetimes of objects that cross a co_await right.
// g++ 12 destroys a temporary twice in several of these shapes (a double free, or a silently
// corrupted heap when the object owns memory); clang runs all of them correctly. The code
// avoids the bad shapes by habit (named locals, moved arguments), and this test makes a
// compiler that starts to miscompile one of them fail CI rather than corrupt memory at run time.
//
// Each shape suspends on a gate that the test opens by hand, so the object's life across the
// suspension is seen without an event loop or a timer.

#include <QtTest>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <utility>

namespace {

// Counts constructions (copies and moves too) and destructions.
struct Counted {
    static inline int created = 0;
    static inline int destroyed = 0;
    static int live() { return created - destroyed; }
    static void reset() { created = destroyed = 0; }

    explicit Counted(int v) : value(v) { ++created; }
    Counted(const Counted &other) : value(other.value) { ++created; }
    Counted(Counted &&other) noexcept : value(other.value) { ++created; }
    ~Counted() { ++destroyed; }

    int value;
};

// Stays suspended until the test opens it.
struct Gate {
    struct Waiter {
        Gate *gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiting = handle; }
        void await_resume() const noexcept {}
    };
    Waiter wait() { return Waiter{this}; }
    void open() { std::exchange(waiting, {}).resume(); }

    std::coroutine_handle<> waiting;
};

Gate gate;
int seen = 0;

struct Args {
    Counted item;
    int extra = 0;
};

struct ConstArgs {
    const Counted item;
};

// Like DatabaseHelper::run: the job comes in by forwarding reference and is used after a
// suspension, so it must outlive the whole co_await of the caller.
template <typename F>
QCoro::Task<int> runJob(F &&job) {
    co_await gate.wait();
    co_return job();
}

QCoro::Task<int> takeArgs(Args args) {
    co_await gate.wait();
    co_return args.item.value + args.extra;
}

QCoro::Task<int> takeConstArgs(ConstArgs args) {
    co_await gate.wait();
    co_return args.item.value;
}

QCoro::Task<int> takeFunction(std::function<int()> job) {
    co_await gate.wait();
    co_return job();
}

QCoro::Task<Counted> produce(int value) {
    Counted result(value);
    co_await gate.wait();
    co_return result;
}

// The shapes. Each stores what it read after the suspension in `seen`.

QCoro::Task<> temporaryLambdaByForwardingRef() {
    seen = co_await runJob([c = Counted(1)] { return c.value; });
}

QCoro::Task<> bracedTemporaryByValue() {
    seen = co_await takeArgs({Counted(2), 0});
}

QCoro::Task<> temporaryLambdaByValue() {
    seen = co_await takeFunction([c = Counted(3)] { return c.value; });
}

QCoro::Task<> bracedTemporaryWithConstMember() {
    seen = co_await takeConstArgs({Counted(4)});
}

QCoro::Task<> namedLocal() {
    auto job = [c = Counted(5)] { return c.value; };
    seen = co_await runJob(job);
}

QCoro::Task<> movedLocal() {
    Args args{Counted(6), 0};
    seen = co_await takeArgs(std::move(args));
}

QCoro::Task<> awaitedTaskResult() {
    const Counted result = co_await produce(7);
    seen = result.value;
}

struct Shape {
    const char *name;
    QCoro::Task<> (*run)();
    int expected;
    bool miscompiledByGcc12;
};

const Shape shapes[] = {
    {"temporary lambda by forwarding reference", temporaryLambdaByForwardingRef, 1, true},
    {"braced temporary by value", bracedTemporaryByValue, 2, true},
    {"temporary lambda by value", temporaryLambdaByValue, 3, true},
    {"braced temporary with a const member", bracedTemporaryWithConstMember, 4, true},
    {"named local", namedLocal, 5, false},
    {"moved local", movedLocal, 6, false},
    {"awaited task result", awaitedTaskResult, 7, false},
};

} // namespace

class TstCoroutineProbe : public QObject {
    Q_OBJECT
private slots:
    void objectLivesOnceAcrossAwait_data();
    void objectLivesOnceAcrossAwait();
};

void TstCoroutineProbe::objectLivesOnceAcrossAwait_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(shapes)); ++i)
        QTest::newRow(shapes[i].name) << i;
}

void TstCoroutineProbe::objectLivesOnceAcrossAwait() {
    QFETCH(int, index);
    const Shape &shape = shapes[index];
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
    // Running these under g++ 12 would destroy an object twice and may take the process down
    // with it; the shape is known bad there, which is why g++ is only the second compiler.
    if (shape.miscompiledByGcc12)
        QSKIP("g++ before 13 destroys a temporary twice in this shape");
#endif
    Counted::reset();
    seen = 0;
    gate.waiting = {};
    {
        QCoro::Task<> task = shape.run();
        QVERIFY(gate.waiting);
        QVERIFY2(Counted::live() >= 1, "the awaited object was destroyed before the await ended");
        gate.open();
        QVERIFY(task.isReady());
    }
    QCOMPARE(seen, shape.expected);
    // Every object made is destroyed exactly once: a double destruction shows as one
    // destruction more than there were constructions.
    QCOMPARE(Counted::destroyed, Counted::created);
}

QTEST_GUILESS_MAIN(TstCoroutineProbe)
#include "tst_coroutine_probe.moc"
