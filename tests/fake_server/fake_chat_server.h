#pragma once

// A fake of the chat-completions service for tests, on the raw HTTP server: each request gets
// the next scripted answer (the last one again once the queue is empty), its body chunked in
// timed pieces and ended with the last chunk, the connection left open for the client to close,
// as the real service streams. Pieces a time apart may still be read together on a loaded
// machine, and a slow stream may still end before a test looks: a case that needs a piece read
// on its own, or the stream still running at some point, holds the rest back until the test
// resumes it (`holdAfter`, `resume()`), or for good. Other scripts accept and never answer, answer the head and
// then go silent, or read the request and close without answering. Every request's raw bytes are
// kept.

#include "raw_http_server.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <functional>

struct ChatScript {
    enum class Mode { answer, silent, headThenSilent, closeAfterRequest };
    Mode mode = Mode::answer;
    int status = 200;
    QByteArray contentType = "text/event-stream";
    QList<QByteArray> pieces; // the body, each piece written `pieceDelayMs` after the one before
    int pieceDelayMs = 25;
    int stallAfter = -1; // go silent, connection open, after this many pieces (-1: never)
    int holdAfter = -1;  // after this many pieces, send the rest only on `resume()` (-1: never)

    // 200 with an event stream in these pieces.
    static ChatScript events(QList<QByteArray> pieces);
    // Another status with a whole body.
    static ChatScript refusal(int status, const QByteArray &body);
    static ChatScript silence();
    static ChatScript headThenSilence();
    static ChatScript closedAfterRequest();

    // "data: <json>\n\n" of one event whose first choice carries `delta` and `finishReason`
    // (null when empty).
    static QByteArray event(const nlohmann::ordered_json &delta, const char *finishReason = nullptr);
    // One piece with a content delta; one with a reasoning delta.
    static QByteArray content(const QString &text, const char *finishReason = nullptr);
    static QByteArray reasoning(const QString &text);
    // One piece with one tool-call fragment of an index, finishing with "tool_calls" when asked.
    static QByteArray toolCall(int index, const QString &id, const QString &name, const QString &arguments,
                               bool finish = true);
    static QByteArray done() { return "data: [DONE]\n\n"; }
};

class FakeChatServer : public QObject {
public:
    FakeChatServer();
    QString baseUrl() const { return _server.baseUrl(); }

    void enqueue(const ChatScript &script);
    // Sends on the pieces held back by `holdAfter` so far (a stream not yet at its hold stops
    // there all the same).
    void resume();
    // Closes every connection from the server's side, as a service that goes away mid-answer.
    void closeConnections();
    int requestCount() const { return int(_server.received.size()); }
    int connectionCount() const { return _server.connectionCount(); }
    // Connections still open on the server's side.
    int openConnections() const;
    QByteArray rawRequest(int i) const { return _server.received.at(i).raw; }
    QByteArray head(int i) const;
    QByteArray body(int i) const;
    nlohmann::ordered_json json(int i) const;

private:
    void _answer(QTcpSocket *socket);
    void _writePieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, int delayMs, int stallAfter, int holdAfter);

    RawHttpServer _server;
    QList<ChatScript> _queue;
    ChatScript _last;
    QList<QPointer<QTcpSocket>> _sockets;
    QList<std::function<void()>> _held;
};
