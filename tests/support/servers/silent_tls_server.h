#pragma once

// A loopback https port that completes the TLS handshake, offering HTTP/2 or HTTP/1.1 by ALPN,
// reads what comes and never answers: a request to it has left once its secure session stood.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSslServer;

class SilentTlsServer : public QObject {
public:
    enum class Protocol { http2, http11 };

    explicit SilentTlsServer(Protocol protocol, QObject *parent = nullptr);
    ~SilentTlsServer() override;

    // "https://127.0.0.1:<port>".
    QString url() const;
    // Every byte that arrived inside the secure sessions (an HTTP/2 session opens with
    // "PRI * HTTP/2.0").
    QByteArray received() const { return _received; }
    // Connections whose secure session stood.
    int sessions() const { return _sessions; }

    // Makes the process's clients take this server's certificate, made for tests alone: they
    // stop checking certificates (loopback only, for the life of the test program).
    static void acceptItsCertificateForTests();

private:
    QSslServer *_server;
    QByteArray _received;
    int _sessions = 0;
};
