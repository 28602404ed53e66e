#pragma once

// How many requests go on the network at once, counted per server: a server that accepts and
// never answers holds its own slots, never another server's. A request waits for a slot no
// longer than the time limit it was given, counted from when it asked; when that passes first
// it goes without one, and was never sent.
//
// Only for the thread that made it (the event loop's).

#include <QObject>
#include <QString>

#include <chrono>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>

class QTimer;

class RequestSlots : public QObject {
public:
    explicit RequestSlots(int perServer, QObject *parent = nullptr);
    ~RequestSlots() override;

    // `co_await` it as a named local: true once a slot of `server` is the caller's (it hands it
    // back with `release`), false when `limit` passed while it waited. Waiters of one server are
    // served in the order they asked.
    class Wait {
    public:
        Wait(RequestSlots &owner, QString server, std::chrono::milliseconds limit);
        ~Wait();
        Wait(const Wait &) = delete;
        Wait &operator=(const Wait &) = delete;

        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiting);
        bool await_resume() const noexcept { return _granted; }

    private:
        friend class RequestSlots;
        RequestSlots &_slots;
        QString _server;
        std::chrono::milliseconds _limit;
        bool _granted = false;
        bool _queued = false;
        std::coroutine_handle<> _waiting;
        std::unique_ptr<QTimer> _expiry;
    };

    void release(const QString &server);

    // Requests holding a slot, and requests waiting for one, over every server.
    int running() const;
    int waiting() const;
    int waitingFor(const QString &server) const;

private:
    struct Server {
        int running = 0;
        std::deque<Wait *> waiting; // the longest waiting first
    };
    void _expired(Wait *wait);
    void _dequeue(Wait *wait);
    void _resumeLater(std::coroutine_handle<> waiting);

    int _perServer;
    std::map<QString, Server> _servers;
};
