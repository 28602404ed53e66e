/*
 * Grants each server a fixed number of slots and queues the coroutines that find none free. A Wait
 * takes a slot at once in `await_ready`, or joins its server's queue in `await_suspend` and starts
 * a timer. Then `release` or the timer, whichever comes first, takes it out of the queue and
 * resumes it from the event loop. Each granted slot needs one `release` with the same server name.
 */
#include "net/request_slots.h"

#include <QTimer>

#include <algorithm>

// At least 1: with no slots at all, every request would just wait out its limit.
RequestSlots::RequestSlots(int perServer, QObject *parent) : QObject(parent), _perServer(std::max(1, perServer)) {}

RequestSlots::~RequestSlots() = default;

RequestSlots::Wait::Wait(RequestSlots &owner, QString server, std::chrono::milliseconds limit)
    : _slots(owner), _server(std::move(server)), _limit(limit) {}

RequestSlots::Wait::~Wait() {
    // A waiter whose coroutine went before its turn leaves no dangling entry behind.
    if (_queued)
        _slots._dequeue(this);
}

bool RequestSlots::Wait::await_ready() {
    Server &server = _slots._servers[_server];
    if (server.running >= _slots._perServer || !server.waiting.empty())
        return false;
    ++server.running;
    _granted = true;
    return true;
}

void RequestSlots::Wait::await_suspend(std::coroutine_handle<> waiting) {
    _waiting = waiting;
    _queued = true;
    // The queue holds a bare pointer, so the Wait must stay at its address until it is dequeued.
    _slots._servers[_server].waiting.push_back(this);
    _expiry = std::make_unique<QTimer>();
    _expiry->setSingleShot(true);
    _expiry->setTimerType(Qt::PreciseTimer);
    QObject::connect(_expiry.get(), &QTimer::timeout, &_slots, [this] { _slots._expired(this); });
    _expiry->start(std::max(_limit, std::chrono::milliseconds(0)));
}

void RequestSlots::_dequeue(Wait *wait) {
    wait->_queued = false;
    const auto it = _servers.find(wait->_server);
    if (it == _servers.end())
        return;
    auto &queue = it->second.waiting;
    queue.erase(std::remove(queue.begin(), queue.end(), wait), queue.end());
    // An entry goes once nobody holds or awaits a slot, so the map does not keep every server ever
    // asked.
    if (it->second.running == 0 && queue.empty())
        _servers.erase(it);
}

void RequestSlots::_expired(Wait *wait) {
    // Whoever clears `_queued` first decides: a time-out after a grant does nothing, so the
    // coroutine is not resumed twice.
    if (!wait->_queued)
        return;
    _dequeue(wait);
    _resumeLater(wait->_waiting);
}

void RequestSlots::release(const QString &server) {
    const auto it = _servers.find(server);
    if (it == _servers.end())
        return;
    Server &entry = it->second;
    // The count drops only when nobody waits. With 2 slots taken and one waiter, a release leaves
    // `running` at 2 and the waiter now owns the freed slot.
    if (entry.waiting.empty()) {
        if (--entry.running <= 0)
            _servers.erase(it);
        return;
    }
    // The slot passes straight to the longest waiting request.
    Wait *next = entry.waiting.front();
    entry.waiting.pop_front();
    next->_queued = false;
    next->_expiry->stop();
    next->_granted = true;
    _resumeLater(next->_waiting);
}

void RequestSlots::_resumeLater(std::coroutine_handle<> waiting) {
    // From the event loop: resuming here would run the waiter inside the frame of the request
    // that just ended, or inside the signal of its own timer.
    QTimer::singleShot(0, this, [waiting] { waiting.resume(); });
}

int RequestSlots::running() const {
    int n = 0;
    for (const auto &[name, server] : _servers)
        n += server.running;
    return n;
}

int RequestSlots::waiting() const {
    int n = 0;
    for (const auto &[name, server] : _servers)
        n += int(server.waiting.size());
    return n;
}

int RequestSlots::waitingFor(const QString &server) const {
    const auto it = _servers.find(server);
    return it == _servers.end() ? 0 : int(it->second.waiting.size());
}
