#pragma once

// Heavy pure computations (a difference report, decoding a large file) off the UI event loop.
//
// `runInBackground` runs a callable on a thread of Qt's global thread pool with its own copy of
// the input and hands back a QFuture that a coroutine on the event loop awaits through QCoro:
//
//   CancelFlag cancel;                                  // kept by the screen, set when it closes
//   QFuture<Json> report = runInBackground(input, [cancel](const Json &in) {
//       return buildWorkspaceDiffReport(in, systemClock(), cancel);
//   });
//   const Json done = co_await report;                  // rethrows what the callable threw
//   if (!guard) co_return;                              // the screen may be gone by now
//
// The callable must be pure: it reads only its argument and what it captured by value, and
// touches no widget, QObject, preference or database (the database has its own worker). The
// awaiting side may be gone when the result arrives; the future keeps the result alive until
// nobody holds it any more. The thread's copies of the input and the callable are released
// before the result is handed over: an input that shares data which must end on the UI thread
// (the pixmap of an icon) is safe while the caller keeps a copy of it until the await returns.

#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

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

// Runs `work(input)` on the global thread pool. `input` is taken by value: the caller's own
// data is never read from the other thread (a `Json` copy shares no nodes with its source).
// The result type must be void or movable; a failure of `work` reaches the awaiting side
// unchanged (an ApiError stays an ApiError).
template <typename Input, typename Work>
auto runInBackground(Input input, Work work) -> QFuture<std::invoke_result_t<Work &, const Input &>> {
    auto *runnable = new detail::BackgroundRunnable<Input, Work>(std::move(input), std::move(work));
    auto future = runnable->future();
    QThreadPool::globalInstance()->start(runnable);
    return future;
}
