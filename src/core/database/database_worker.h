#pragma once

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

// One dedicated thread that runs jobs one after another, in the order they were submitted.
// `submit` hands back a QFuture that a coroutine on the UI event loop can `co_await`: it
// gives the job's result, or rethrows what the job threw.
//
// DatabaseHelper keeps the one SQLite connection on such a worker; nothing else should need
// this class directly.
class DatabaseWorker {
public:
    DatabaseWorker();
    // Stops (see `stop`).
    ~DatabaseWorker();

    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Queues `job` (a callable with no arguments) to run on the worker thread. Its result type
    // must be void or copyable. Once the worker has stopped, the job never runs and the future
    // fails at once with DatabaseError (SQLITE_MISUSE).
    template <typename F>
    auto submit(F job) -> QFuture<std::invoke_result_t<F &>> {
        using R = std::invoke_result_t<F &>;
        auto promise = std::make_shared<QPromise<R>>();
        auto callable = std::make_shared<F>(std::move(job));
        QFuture<R> future = promise->future();
        promise->start();
        const bool queued = _enqueue([promise, callable] {
            try {
                if constexpr (std::is_void_v<R>)
                    (*callable)();
                else
                    promise->addResult((*callable)());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        if (!queued) {
            promise->setException(_stoppedError());
            promise->finish();
        }
        return future;
    }

    // Lets the running job and every job already queued run to their end, then ends the
    // thread and waits for it. Later calls do nothing. Never call it from a job.
    void stop();

    // True on the worker thread itself.
    bool isWorkerThread() const { return std::this_thread::get_id() == _thread.get_id(); }
    std::thread::id threadId() const { return _thread.get_id(); }

private:
    // False when the worker has stopped taking jobs.
    bool _enqueue(std::function<void()> task);
    void _loop();
    static std::exception_ptr _stoppedError();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    std::thread _thread;
};
