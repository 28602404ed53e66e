#pragma once

// Addresses on 127.0.0.1 where a request never gets out, though nothing refuses it: the shapes
// of a server that swallows the connection. A client sees no error until its own time limit.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// "http://127.0.0.1:<port>" where the TCP handshake is never answered: the port listens with a
// queue of one that a first connection already fills and nobody accepts, so the kernel drops
// every further handshake. Kept for the life of the application.
QString swallowedHandshakeUrl();

// A port that accepts connections and reads what comes, and never sends a byte: https to it
// stays in its handshake (the TLS greeting is read and never answered). `received` is every byte
// that arrived, so a test can tell that a request's body never did.
class SilentPlainPort : public QObject {
public:
    explicit SilentPlainPort(QObject *parent = nullptr);
    ~SilentPlainPort() override;

    quint16 port() const;
    // "<scheme>://127.0.0.1:<port>".
    QString url(const QString &scheme = QStringLiteral("https")) const;
    QByteArray received() const { return _received; }
    int connections() const { return _connections; }

private:
    QTcpServer *_server;
    QByteArray _received;
    int _connections = 0;
};
