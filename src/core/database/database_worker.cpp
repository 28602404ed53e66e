#include "database_worker.h"

DatabaseWorker::DatabaseWorker() : _thread([this] { _loop(); }) {}

DatabaseWorker::~DatabaseWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void DatabaseWorker::_enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(task));
    }
    _wake.notify_one();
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
        task(); // never throws: submit() catches into the promise
    }
}
