#pragma once

// Heavy pure computations (a difference report, decoding a large file) off the UI event loop.
//
// `runInBackground` runs a callable on a thread of the background pool with its own copy of
// the input and hands back a task that a coroutine on the event loop awaits:
//
//   CancelFlag cancel;                                  // kept by the screen, set when it closes
//   QCoro::Task<Json> report = runInBackground(input, [cancel](const Json &in) {
//       return buildWorkspaceDiffReport(in, systemClock(), cancel);
//   });
//   const Json done = co_await std::move(report);       // rethrows what the callable threw
//   if (!guard) co_return;                              // the screen may be gone by now
//
// The callable must be pure: it reads only its argument and what it captured by value, and
// touches no widget, QObject, preference or database (the database has its own worker). The
// awaiting side may be gone when the result arrives; the task keeps the result alive until
// nobody holds it any more. The thread's copies of the input and the callable are released
// before the result is handed over: an input that shares data which must end on the UI thread
// (the pixmap of an icon) is safe while the caller keeps a copy of it until the await returns.

#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <QCoroFuture>
#include <QCoroTask>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The failure a computation ends with when its CancelFlag was set: it gives no result.
class WorkCancelled : public std::exception {
public:
    const char *what() const noexcept override;
};

// A flag that a long computation reads in its loops and that any thread may set. Copies share
// one flag, so the caller keeps one copy and hands another to the computation.
class CancelFlag {
public:
    void cancel() { _set->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return _set->load(std::memory_order_relaxed); }
    // Throws WorkCancelled once the flag is set.
    void throwIfCancelled() const {
        if (isCancelled())
            throw WorkCancelled();
    }

private:
    std::shared_ptr<std::atomic<bool>> _set = std::make_shared<std::atomic<bool>>(false);
};

namespace detail {
template <typename Input, typename Work>
class BackgroundRunnable : public QRunnable {
public:
    using Result = std::invoke_result_t<Work &, const Input &>;

    BackgroundRunnable(Input input, Work work) : _input(std::move(input)), _work(std::move(work)) {
        setAutoDelete(true);
        _promise.start();
    }
    QFuture<Result> future() { return _promise.future(); }

    void run() override {
        try {
            if constexpr (std::is_void_v<Result>)
                (*_work)(std::as_const(*_input));
            else
                _promise.addResult((*_work)(std::as_const(*_input)));
        } catch (...) {
            _promise.setException(std::current_exception());
        }
        // Released before the result is handed over: the awaiting side still holds its own
        // copies then, so shared data that must end on the UI thread (an icon's pixmap) ends
        // there.
        _input.reset();
        _work.reset();
        _promise.finish();
    }

private:
    QPromise<Result> _promise;
    std::optional<Input> _input;
    std::optional<Work> _work;
};
} // namespace detail

// The threads `runInBackground` runs on: a pool of the application's own, not Qt's global one.
// Qt splits a large image conversion while painting (a shadow, a scaled pixmap) over the global
// pool and waits for its parts on the UI thread: queued behind a sort of 100,000 rows, a paint
// would wait for tens of milliseconds.
QThreadPool &backgroundThreadPool();
// Threads that end as soon as their work does, for work that draws text: Qt keeps a font cache
// per thread, which goes with its thread; ended while the application runs, it is freed whole.
QThreadPool &textDrawingThreadPool();

// Sets the C library's heap up for long lists, before any other thread starts (first thing in
// main); does nothing on other C libraries.
// - No store of small freed blocks: glibc keeps them aside and merges them all at once, holding
//   the heap's lock, when a larger block is next asked for. After the rows of 100,000 records had
//   been freed that way on a background thread, a paint on the UI thread waited for the lock for
//   tens of milliseconds. Without that store each block is merged as it is freed.
// - A fixed size from which blocks are mapped on their own (4 MiB): the pages of a long list are
//   then handed back whole when it is freed. glibc otherwise raises that size to the largest
//   block freed so far, after which such blocks come from the heap and leave it in pieces: a list
//   of 100,000 records opened a second time held 6-12% more than the first time.
void setUpHeap();

// The result of `future` once it has finished, moved out of the future; rethrows what the work
// threw. Awaiting the future itself hands back a copy and leaves the future's own to be freed
// by whoever lets go of the future last, on the UI thread and after the caller has moved its
// copy on or changed it: for the rows of a long list that is one more copy, and a free longer
// than a frame. A future that ended without a result (its work was never run) fails with
// WorkCancelled.
template <typename T>
QCoro::Task<T> takenResult(QFuture<T> future) {
    static_assert(std::is_nothrow_move_constructible_v<T>, "a result that cannot be moved out is copied");
    co_await QFuture<void>(future);
    if (future.resultCount() == 0)
        throw WorkCancelled();
    co_return future.takeResult();
}

// Starts `work(input)` on the background pool and hands back the QFuture of its result, for a
// caller that starts the work now and awaits it later (`takenResult` hands it over then). The
// same rules hold as for `runInBackground` below.
template <typename Input, typename Work>
QFuture<std::invoke_result_t<Work &, const Input &>> startInBackground(Input input, Work work,
                                                                      QThreadPool &pool = backgroundThreadPool()) {
    auto *runnable = new detail::BackgroundRunnable<Input, Work>(std::move(input), std::move(work));
    auto future = runnable->future();
    pool.start(runnable);
    return future;
}

// Runs `work(input)` on the background pool. `input` is taken by value: the caller's own
// data is never read from the other thread (a `Json` copy shares no nodes with its source).
// The result type must be void or movable; a failure of `work` reaches the awaiting side
// unchanged (an ApiError stays an ApiError). A result comes as a task that hands it over by
// `takenResult`; without one it comes as the QFuture<void> of the work.
template <typename Input, typename Work>
auto runInBackground(Input input, Work work, QThreadPool &pool = backgroundThreadPool()) {
    using Result = std::invoke_result_t<Work &, const Input &>;
    QFuture<Result> future = startInBackground(std::move(input), std::move(work), pool);
    if constexpr (std::is_void_v<Result>)
        return future;
    else
        return takenResult(std::move(future));
}
