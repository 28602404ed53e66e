#pragma once

// A chat-completions service for the chat benchmarks, on a thread of its own so that its writing
// is not counted as the client's stall: once a request is in, it answers with a body and then
// repeats a tail for as long as the client reads (an empty tail: the answer ends there).

#include "utils/json_utils.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

inline QByteArray contentLine(const QString &text) {
    return "data: " + JsonUtils::dumpUtf8(Json::object(
                          {{"choices", Json::array({Json::object({{"delta", Json::object({{"content", JsonUtils::toStd(text)}})}})})}})) +
           "\n\n";
}

// The line an endless stream repeats.
inline QByteArray endlessLine() { return contentLine(QStringLiteral("每袋复合肥一百二十元，")); }

// An answer of `pieces` one-character pieces, then "[DONE]".
inline QByteArray answerInPieces(int pieces) {
    QByteArray body;
    for (int i = 0; i < pieces; ++i)
        body += contentLine(QString(QChar(u'字' + i % 10)));
    return body + "data: [DONE]\n\n";
}

class StreamingServer : public QThread {
public:
    StreamingServer(QByteArray body, QByteArray tail) : _body(std::move(body)), _tail(std::move(tail)) {
        start();
        _ready.acquire();
    }
    ~StreamingServer() override {
        quit();
        wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        _port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                auto *request = new QByteArray;
                QObject::connect(s, &QObject::destroyed, [request] { delete request; });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
                    *request += s->readAll();
                    const qsizetype headEnd = request->indexOf("\r\n\r\n");
                    if (headEnd < 0 || request->isEmpty())
                        return;
                    const qsizetype lengthAt = request->toLower().indexOf("content-length:");
                    const qsizetype length =
                        request->mid(lengthAt + 15, request->indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
                    if (request->size() < headEnd + 4 + length)
                        return;
                    request->clear();
                    request->squeeze();
                    _answer(s);
                });
            }
        });
        _ready.release();
        exec();
    }

private:
    void _answer(QTcpSocket *s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
        s->write(_body);
        if (_tail.isEmpty()) {
            s->disconnectFromHost();
            return;
        }
        QByteArray block;
        while (block.size() < 256 * 1024)
            block += _tail;
        // Kept a few blocks ahead of the socket: as fast as the client takes them, never more.
        const auto more = [s, block] {
            while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 4 * block.size())
                s->write(block);
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }

    QByteArray _body;
    QByteArray _tail;
    quint16 _port = 0;
    QSemaphore _ready;
};
