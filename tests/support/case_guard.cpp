/*
 * Wraps a class's meta-object so that exceptions from invoked methods are reported and do not
 * travel on into Qt. guarded() copies the meta-object and its bases, keeps each original
 * static_metacall in a slot of gOriginals and puts in its place the guardedCall instance with the
 * same slot number. That instance forwards the call and hands a caught exception to
 * reportEscaped(), which fails the running case or counts the error for exitCode().
 */
#include "case_guard.h"

#include "models/api_error.h"

#include <QHash>

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace CaseGuard {

namespace {

std::atomic_int gFailuresOutsideCases{0};

using Call = QMetaObject::Data::StaticMetacallFunction;

// The functions the guarded meta-objects call through: one per class of the chain, each calling
// the original function of its class. A test class and its bases are a few classes deep.
constexpr int kMostClasses = 8;
std::array<Call, kMostClasses> gOriginals{};

template <int N>
void guardedCall(QObject *object, QMetaObject::Call call, int index, void **arguments) {
    // Other kinds of call, such as property reads, are forwarded without a catch.
    if (call != QMetaObject::InvokeMetaMethod) {
        gOriginals[N](object, call, index, arguments);
        return;
    }
    try {
        gOriginals[N](object, call, index, arguments);
    } catch (...) {
        reportEscaped("the test function");
    }
}

template <std::size_t... N>
constexpr std::array<Call, kMostClasses> guardedCalls(std::index_sequence<N...>) {
    return {&guardedCall<int(N)>...};
}
constexpr std::array<Call, kMostClasses> kGuardedCalls = guardedCalls(std::make_index_sequence<kMostClasses>());

std::mutex gLock;
std::deque<QMetaObject> gCopies; // a deque keeps their addresses
QHash<const QMetaObject *, const QMetaObject *> gGuarded;
int gUsed = 0;

} // namespace

const QMetaObject *guarded(const QMetaObject *meta) {
    if (!meta || meta == &QObject::staticMetaObject)
        return meta;
    {
        std::lock_guard lock(gLock);
        if (const QMetaObject *known = gGuarded.value(meta))
            return known;
    }
    // gLock must be free here: the recursive call takes it, and one thread cannot lock a
    // std::mutex twice. Another thread may add meta meanwhile, hence the second lookup.
    const QMetaObject *base = guarded(meta->superClass());
    std::lock_guard lock(gLock);
    if (const QMetaObject *known = gGuarded.value(meta))
        return known;
    QMetaObject copy = *meta;
    copy.d.superdata = base;
    if (meta->d.static_metacall) {
        // Slots are used up over the whole run, not per chain: two test classes derived directly
        // from QObject take slots 0 and 1.
        if (gUsed == kMostClasses)
            qFatal("case guard: more than %d test classes deep", kMostClasses);
        gOriginals[gUsed] = meta->d.static_metacall;
        copy.d.static_metacall = kGuardedCalls[gUsed];
        ++gUsed;
    }
    gCopies.push_back(copy);
    gGuarded.insert(meta, &gCopies.back());
    return &gCopies.back();
}

void reportEscaped(const char *where) noexcept {
    QByteArray what;
    // Rethrowing finds the type of the exception; with none being handled, the throw would end in
    // std::terminate.
    try {
        throw;
    } catch (const ApiError &e) {
        what = e.diagnostic().toUtf8(); // with its code, for whoever reads the test's output
    } catch (const std::exception &e) {
        what = e.what();
    } catch (...) {
        what = "an exception of an unknown type";
    }
    const QByteArray message = QByteArray("An error escaped ") + where + ": " + what;
    if (QTest::currentTestFunction()) {
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        return;
    }
    ++gFailuresOutsideCases;
    qCritical("%s (outside any test case)", message.constData());
}

// Three failed cases give 3 whatever happened outside; no failed case but two errors outside give
// 1.
int exitCode(int failedCases) { return failedCases == 0 && gFailuresOutsideCases > 0 ? 1 : failedCases; }

} // namespace CaseGuard
