#pragma once

// Qt reads every answer of one QNetworkAccessManager on one network thread of that manager, and
// reads an answer's header lines there without a bound (see FloodedConnections): a server that
// sends header lines without end holds that thread, and with it every other request of the
// manager, to any server, until its connection is cut. So no request shares a manager with
// another while it runs: each takes a client (a manager and its thread) of its own from this
// pool, and gives it back when it is done. An idle client is taken again by the next request to
// the same server, which then finds that server's kept-alive connection; a client whose answer
// never came whole (its thread may still be reading a flood that was cut) is retired, never
// handed out again.
//
// Only for the thread that made the pool (the event loop's).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QNetworkAccessManager;

class NetworkClientPool : public QObject {
public:
    // `setUp` prepares each new client (redirect policy ...); at most `maxIdle` idle clients are
    // kept for later requests.
    explicit NetworkClientPool(std::function<void(QNetworkAccessManager &)> setUp = {}, int maxIdle = 6,
                               QObject *parent = nullptr);
    ~NetworkClientPool() override;

    // A client for one request, the caller's alone until the lease ends.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();

        QNetworkAccessManager &operator*() const { return *_client; }
        QNetworkAccessManager *operator->() const { return _client; }
        QNetworkAccessManager *get() const { return _client; }

        // The request's answer never came whole (a time limit ran out before its head): the
        // client's thread may still be held, so the client goes, once its thread is free, and is
        // never handed out again.
        void retire() { _retired = true; }

    private:
        friend class NetworkClientPool;
        Lease(NetworkClientPool *pool, QNetworkAccessManager *client, QString origin);
        void _end();

        QPointer<NetworkClientPool> _pool;
        QPointer<QNetworkAccessManager> _client;
        QString _origin;
        bool _retired = false;
    };

    Lease take(const QUrl &url);

    // The server a request goes to, as "scheme://host:port": requests to one origin share its
    // idle clients (and its request slots, see RequestSlots).
    static QString originOf(const QUrl &url);

    // For tests: clients made so far, and idle clients kept now.
    int clientsMade() const { return _made; }
    int idleCount() const { return int(_idle.size()); }

private:
    struct Idle {
        QString origin;
        QPointer<QNetworkAccessManager> client;
    };
    void _giveBack(QNetworkAccessManager *client, const QString &origin, bool retired);

    std::function<void(QNetworkAccessManager &)> _setUp;
    int _maxIdle;
    int _made = 0;
    std::vector<Idle> _idle; // the most recently used last
};
