#pragma once

// Helpers shared by the tests: a server that accepts and never answers, a port nobody listens
// on, and a per-test environment (temporary folders, preferences file, in-memory protected
// storage, a fresh server client with short time limits).

#include "services/api_service.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <QCoroTask>

#include <chrono>
#include <functional>

// Accepts connections and never answers; counts them.
class SilentServer : public QTcpServer {
    Q_OBJECT
public:
    explicit SilentServer(QObject *parent = nullptr);
    QString baseUrl() const;
    int connectionCount() const { return _connections; }

private:
    int _connections = 0;
    QList<QTcpSocket *> _sockets;
};

// A loopback address whose port refuses connections.
QString closedPortUrl();

// Short time limits for the server client in tests.
ApiService::Timeouts fastTimeouts(std::chrono::milliseconds attempt = std::chrono::milliseconds(300),
                                  std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// Everything a test needs isolated from the user's own files and from other tests.
class TestEnvironment {
public:
    explicit TestEnvironment(ApiService::Timeouts timeouts = fastTimeouts());
    QString path() const { return _dir.path(); }
    QString documentsPath() const;

private:
    QTemporaryDir _dir;
};

// Runs a task to its end on the event loop and hands back its result (or rethrows).
template <typename T>
T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

// Captures the console lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
};
