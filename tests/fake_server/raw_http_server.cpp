/*
 * Gathers the bytes of each connection in its own buffer and cuts complete requests off the front.
 * Each one is logged in `received`, then passed to the callback, which writes to the socket
 * itself. All of this is driven by socket signals, so it needs a running event loop.
 */
#include "raw_http_server.h"

#include <QTcpSocket>

#include <algorithm>
#include <memory>

RawHttpServer::RawHttpServer(Answer answer, QObject *parent) : QTcpServer(parent), _answer(std::move(answer)) {
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("RawHttpServer: cannot listen on 127.0.0.1");
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            const int connection = _connections++;
            // Shared pointers, because both values must outlive this loop pass and persist between
            // readyRead calls; they go with the socket's connection.
            auto buffer = std::make_shared<QByteArray>();
            auto count = std::make_shared<int>(0);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection, buffer, count] {
                *buffer += socket->readAll();
                // One read may bring part of a request or several at once; an incomplete rest
                // waits in the buffer.
                for (;;) {
                    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    const QByteArray head = buffer->left(headEnd);
                    qsizetype length = 0;
                    for (const QByteArray &line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    // With headEnd 40 and a length of 5, the request is complete at 49 bytes: 40 +
                    // 4 for the blank line + 5.
                    if (buffer->size() < headEnd + 4 + length)
                        return;
                    const QByteArray raw = buffer->left(headEnd + 4 + length);
                    buffer->remove(0, headEnd + 4 + length);
                    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
                    // Logged before the callback runs, so the callback already finds its request
                    // last in the list.
                    received.append({connection, requestLine.value(0), requestLine.value(1), raw});
                    _answer(socket, connection, (*count)++);
                    // The callback may have closed the connection; requests still buffered are
                    // then dropped.
                    if (socket->state() != QAbstractSocket::ConnectedState)
                        return;
                }
            });
        }
    });
}

QString RawHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

int RawHttpServer::count(const QByteArray &method, const QByteArray &path) const {
    return int(std::count_if(received.begin(), received.end(),
                             [&](const Received &r) { return r.method == method && r.path == path; }));
}
