/*
 * Runs queued tasks one at a time, in order of arrival, on a single thread started by the
 * constructor. _enqueue adds a task under the mutex and wakes the loop; stop() refuses new tasks,
 * lets those already queued finish, then joins the thread.
 */
#include "database/database_worker.h"

#include "database/database_error.h"

#include <sqlite3.h>

DatabaseWorker::DatabaseWorker() : _thread([this] { _loop(); }) {}

DatabaseWorker::~DatabaseWorker() { stop(); }

void DatabaseWorker::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    // The destructor calls stop() again after an explicit one; the thread is then no longer
    // joinable.
    if (_thread.joinable())
        _thread.join();
}

bool DatabaseWorker::_enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping)
            return false;
        _queue.push_back(std::move(task));
    }
    _wake.notify_one();
    return true;
}

std::exception_ptr DatabaseWorker::_stoppedError() {
    return std::make_exception_ptr(DatabaseError(QStringLiteral("数据库已关闭"), SQLITE_MISUSE));
}

void DatabaseWorker::_loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty())
                return; // stopping, and nothing left to run
            task = std::move(_queue.front());
            _queue.pop_front();
        }
        // Runs with the mutex released, so others can queue tasks meanwhile.
        task(); // never throws: submit() catches into the promise
    }
}
