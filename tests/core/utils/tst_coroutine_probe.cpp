// Checks that the compiler in use keeps the lifetimes of objects that cross a co_await right.
// g++ 12 destroys a temporary twice in several of these shapes (a double free, or a silently
// corrupted heap when the object owns memory); clang runs all of them correctly. The code
// avoids the bad shapes by habit (named locals, moved arguments), and this test makes a
// compiler that starts to miscompile one of them fail CI rather than corrupt memory at run time.
//
// It also holds the rule on what a `co_return` may name (see utils/when_all.h): QCoro moves from
// what it is given, and a sweep of the sources finds any `co_return` of a member.
//
// Each shape suspends on a gate that the test opens by hand, so the object's life across the
// suspension is seen without an event loop or a timer.

#include "source_files.h"

#include <QRegularExpression>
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
    co_return int(args.item.value);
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

// What `co_return` hands over: an lvalue of the task's own type goes to QCoro's
// `return_value(U &&)`, which moves from it.
struct Holder {
    QString kept = QStringLiteral("kept");
    QCoro::Task<QString> byName() { co_return kept; }
    QCoro::Task<QString> asCopy() { co_return QString(kept); }
};

// A `co_return` whose operand names a place that outlives the coroutine (or may): a name with
// the member mark "_", "this->", or anything reached through ".", "->", "*" or "[]".
bool returnsAPlace(const QString &operand) {
    static const QRegularExpression place(
        QStringLiteral(R"(^\*?\s*(this\s*->\s*)?[A-Za-z_]\w*(\s*(\.|->)\s*[A-Za-z_]\w*|\s*\[[^\]]*\])*$)"));
    if (!place.match(operand).hasMatch())
        return false; // a call, a construction, a literal, a co_await, a qualified name
    static const QRegularExpression reached(QStringLiteral(R"(\.|->|\[)"));
    return operand.startsWith(QLatin1Char('_')) || operand.startsWith(QLatin1String("this")) ||
           operand.startsWith(QLatin1Char('*')) || reached.match(operand).hasMatch();
}

// Each `co_return` of a place in `files`, as "path:line: co_return operand;"; a line that is a
// comment there is passed over.
QStringList placesReturned(const QList<SourceFile> &files) {
    static const QRegularExpression coReturn(QStringLiteral(R"(\bco_return\s+([^;{}]*?)\s*;)"));
    QStringList found;
    for (const SourceFile &file : files) {
        for (auto matches = coReturn.globalMatch(file.text); matches.hasNext();) {
            const QRegularExpressionMatch m = matches.next();
            const qsizetype lineStart = file.text.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
            if (file.text.mid(lineStart, m.capturedStart() - lineStart).contains(QLatin1String("//")))
                continue; // a comment
            const QString operand = m.captured(1).simplified();
            if (returnsAPlace(operand))
                found << file.where(m.capturedStart()) + QStringLiteral(": co_return %1;").arg(operand);
        }
    }
    return found;
}

} // namespace

class TstCoroutineProbe : public QObject {
    Q_OBJECT
private slots:
    void objectLivesOnceAcrossAwait_data();
    void objectLivesOnceAcrossAwait();
    void coReturnMovesFromAPlace();
    void noCoReturnOfAPlace();
};

// The reason for the rule below: returned by name, the member is emptied.
void TstCoroutineProbe::coReturnMovesFromAPlace() {
    Holder holder;
    QCOMPARE(QCoro::waitFor(holder.asCopy()), QStringLiteral("kept"));
    QCOMPARE(holder.kept, QStringLiteral("kept"));
    QCOMPARE(QCoro::waitFor(holder.byName()), QStringLiteral("kept"));
    QCOMPARE(holder.kept, QString()); // moved from
}

// No coroutine of the tree returns a member, or anything else it reaches into, by name: it says
// what it means, a copy (`co_return QList<T>(_list);`) or a move of its own local
// (`co_return std::move(local.part);`). A local returned by its plain name is moved, as it goes.
void TstCoroutineProbe::noCoReturnOfAPlace() {
    QVERIFY(returnsAPlace(QStringLiteral("_onlineUsers")));
    QVERIFY(returnsAPlace(QStringLiteral("this->answer")));
    QVERIFY(returnsAPlace(QStringLiteral("waiter->result")));
    QVERIFY(returnsAPlace(QStringLiteral("*page.data")));
    QVERIFY(returnsAPlace(QStringLiteral("rows[0]")));
    for (const char *fine : {"result", "std::nullopt", "QString(_kept)", "std::move(local.part)", "co_await next()", "true"})
        QVERIFY2(!returnsAPlace(QString::fromLatin1(fine)), fine);

    // (Each planted text is split in two literals, or this file would be found by the sweep.)
    const QStringList planted = placesReturned({{QStringLiteral("src/planted.cpp"),
                                                 QStringLiteral("    co_return" " _rows;\n"
                                                                "    // co_return" " _comment;\n"
                                                                "    co_return" " result;\n"
                                                                "    co_return" " page->items;\n")}});
    QCOMPARE(planted, QStringList({QStringLiteral("src/planted.cpp:1: co_return" " _rows;"),
                                   QStringLiteral("src/planted.cpp:4: co_return" " page->items;")}));

    const QList<SourceFile> tree = sourceFiles({QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("bench")},
                                               {QStringLiteral(".cpp"), QStringLiteral(".h")});
    QVERIFY2(tree.size() > 300, qPrintable(sourceRoot())); // the tree was found
    const QStringList found = placesReturned(tree);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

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
