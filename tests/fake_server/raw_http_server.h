#pragma once

// A bare HTTP/1.1 server on 127.0.0.1 for tests of servers that break the rules or write their
// answers in timed pieces, which Qt HTTP Server cannot: it reads whole requests (head and
// Content-Length body), keeps their raw bytes, and hands each to `answer` with the number of its
// connection and its number on that connection, both from 0. What is answered, and whether the
// connection stays, is up to `answer`.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

class RawHttpServer : public QTcpServer {
public:
    struct Received {
        int connection;
        QByteArray method;
        QByteArray path;
        QByteArray raw; // head, blank line and body, as they arrived
    };
    using Answer = std::function<void(QTcpSocket *socket, int connection, int nth)>;

    // Listens on a free loopback port; stops the test run when it cannot.
    explicit RawHttpServer(Answer answer, QObject *parent = nullptr);
    QString baseUrl() const;
    int count(const QByteArray &method, const QByteArray &path) const;
    int connectionCount() const { return _connections; }

    QList<Received> received;

private:
    Answer _answer;
    int _connections = 0;
};
