#pragma once

// An error that escapes a test case is that case's failure, and the run goes on with the next
// case. Left alone, an exception out of a test function passes through Qt Test, which rethrows
// it out of qExec: std::terminate, and every later case is neither run nor counted. One thrown
// inside the event loop (a timer's or a queued call's handler) unwinds through the event
// dispatcher and leaves it unusable.
//
// So every test program runs its cases through two guards, which the QTEST_*MAIN macros below
// put in place:
// - GuardedTestCase: Qt Test calls a test function through its class's meta-object, which the
//   guard hands over with every call of a function wrapped in a catch;
// - GuardedApplication: every event is delivered inside a catch.
// What either catches is reported with its message (`QTest::qFail`) as the failure of the case
// running; outside any case, it makes the program's exit status a failure.
//
// A task nobody awaits keeps its failure to itself (QCoro stores it), so it cannot end the run
// either; code that must see such a failure awaits the task.

#include <QtTest>

#include <exception>
#include <stdexcept>

namespace CaseGuard {

// Reports the exception being handled, which escaped `where`, as described above. Call it from
// a catch block only.
void reportEscaped(const char *where) noexcept;

// `meta` with each call of a method of its class, and of its base classes up to QObject, made
// inside a catch.
const QMetaObject *guarded(const QMetaObject *meta);

// The exit status of a program whose qExec answered `failedCases`: a failure also when an
// error escaped outside any case.
int exitCode(int failedCases);

} // namespace CaseGuard

// A case that cannot go on: thrown by test helpers in place of ending the whole program, and
// reported by the guards as that case's failure.
class CaseFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void failCase(const QString &why) { throw CaseFailure(why.toStdString()); }

template <typename TestCase>
class GuardedTestCase final : public TestCase {
public:
    const QMetaObject *metaObject() const override { return CaseGuard::guarded(&TestCase::staticMetaObject); }
};

template <typename Application>
class GuardedApplication final : public Application {
public:
    GuardedApplication(int &argc, char **argv) : Application(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return Application::notify(receiver, event);
        } catch (...) {
            CaseGuard::reportEscaped("an event handler");
            return true;
        }
    }
};

// Runs the cases of `TestCase` guarded; the application (a GuardedApplication) is made first.
template <typename TestCase>
int execGuarded(int argc, char **argv) {
    GuardedTestCase<TestCase> cases;
    return CaseGuard::exitCode(QTest::qExec(&cases, argc, argv));
}

// Qt Test's own main macros, with the two guards. QTEST_MAIN, QTEST_GUILESS_MAIN and
// QTEST_APPLESS_MAIN all come down to these two.
#undef QTEST_QAPP_SETUP
#define QTEST_QAPP_SETUP(klaz)                                                                                         \
    GuardedApplication<klaz> app(argc, argv);                                                                          \
    app.setAttribute(Qt::AA_Use96Dpi, true);

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                            \
    int main(int argc, char *argv[]) {                                                                                 \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return execGuarded<TestObject>(argc, argv);                                                                    \
    }
