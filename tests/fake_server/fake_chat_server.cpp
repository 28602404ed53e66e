/*
 * Plays scripted answers to chat requests: each request the raw server hands over gets one script,
 * which decides whether its socket is left silent, closed, or given a response head and perhaps a
 * chunked body. The body is sent by a chain of single-shot timers, each writing one piece and
 * passing the rest of the list to the next. A chain that reaches its hold is parked as a closure
 * in `_held` until `resume()` runs it. The static builders make the scripts and the event bytes
 * they carry.
 */
#include "fake_chat_server.h"

#include <QTimer>

#include <utility>

using OJson = nlohmann::ordered_json;

ChatScript ChatScript::events(QList<QByteArray> pieces) {
    ChatScript s;
    s.pieces = std::move(pieces);
    return s;
}

ChatScript ChatScript::refusal(int status, const QByteArray &body) {
    ChatScript s;
    s.status = status;
    s.contentType = "application/json";
    s.pieces = {body};
    return s;
}

ChatScript ChatScript::silence() {
    ChatScript s;
    s.mode = Mode::silent;
    return s;
}

ChatScript ChatScript::headThenSilence() {
    ChatScript s;
    s.mode = Mode::headThenSilent;
    return s;
}

ChatScript ChatScript::closedAfterRequest() {
    ChatScript s;
    s.mode = Mode::closeAfterRequest;
    return s;
}

// The ordered JSON keeps keys in the order they are set, so the bytes are predictable:
// `content("hi", "stop")` gives `data:
// {"id":"x","choices":[{"index":0,"delta":{"content":"hi"},"finish_reason":"stop"}]}` and a blank
// line.
QByteArray ChatScript::event(const OJson &delta, const char *finishReason) {
    OJson choice = OJson::object();
    choice["index"] = 0;
    choice["delta"] = delta;
    // A default-built value is JSON null, so the key is present even in an event that finishes
    // nothing.
    choice["finish_reason"] = finishReason ? OJson(finishReason) : OJson();
    OJson e = OJson::object();
    e["id"] = "x";
    e["choices"] = OJson::array({choice});
    return "data: " + QByteArray::fromStdString(e.dump()) + "\n\n";
}

QByteArray ChatScript::content(const QString &text, const char *finishReason) {
    return event(OJson::object({{"content", text.toStdString()}}), finishReason);
}

QByteArray ChatScript::reasoning(const QString &text) {
    return event(OJson::object({{"reasoning_content", text.toStdString()}}));
}

// An empty id or name is left out, so a later fragment of a call can carry arguments alone: index
// 0 with arguments "{}" gives `{"index":0,"function":{"arguments":"{}"}}`.
QByteArray ChatScript::toolCall(int index, const QString &id, const QString &name, const QString &arguments,
                                bool finish) {
    OJson function = OJson::object();
    if (!name.isEmpty())
        function["name"] = name.toStdString();
    function["arguments"] = arguments.toStdString();
    OJson fragment = OJson::object();
    fragment["index"] = index;
    if (!id.isEmpty()) {
        fragment["id"] = id.toStdString();
        fragment["type"] = "function";
    }
    fragment["function"] = function;
    return event(OJson::object({{"tool_calls", OJson::array({fragment})}}), finish ? "tool_calls" : nullptr);
}

FakeChatServer::FakeChatServer() : _server([this](QTcpSocket *socket, int, int) { _answer(socket); }) {
    // Stands in as the last script, so requests that come before anything is enqueued still get a
    // complete short answer.
    _last = ChatScript::events({ChatScript::content(QStringLiteral("好"), "stop"), ChatScript::done()});
}

void FakeChatServer::enqueue(const ChatScript &script) { _queue.append(script); }

// Sockets are not taken off the list when they close, so each is tested: a deleted one reads as
// null through its QPointer, and one that is closing no longer counts.
int FakeChatServer::openConnections() const {
    int open = 0;
    for (const auto &socket : _sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

QByteArray FakeChatServer::head(int i) const {
    const QByteArray raw = rawRequest(i);
    return raw.left(raw.indexOf("\r\n\r\n"));
}

QByteArray FakeChatServer::body(int i) const {
    const QByteArray raw = rawRequest(i);
    // The 4 skips the blank line itself, the two CR LF pairs that end the head.
    return raw.mid(raw.indexOf("\r\n\r\n") + 4);
}

// With exceptions turned off, a body that is not JSON gives a discarded value instead of throwing.
OJson FakeChatServer::json(int i) const { return OJson::parse(body(i).toStdString(), nullptr, false); }

void FakeChatServer::_answer(QTcpSocket *socket) {
    _sockets.append(socket);
    // The script taken stays in `_last` for when the queue runs dry: with A and B enqueued, three
    // requests get A, B, B.
    if (!_queue.isEmpty())
        _last = _queue.takeFirst();
    const ChatScript script = _last;
    switch (script.mode) {
    case ChatScript::Mode::silent:
        return;
    case ChatScript::Mode::closeAfterRequest:
        socket->disconnectFromHost();
        return;
    case ChatScript::Mode::headThenSilent:
    case ChatScript::Mode::answer:
        break;
    }
    // Chunked, as the real service streams: the body ends with its last chunk and the connection
    // is left to the client. A body ended by closing the connection would race Qt's own state: on
    // a loaded machine Qt can meet the close while it still counts itself as sending the request,
    // try to send it again, and fail the answer it has begun to read.
    socket->write("HTTP/1.1 " + QByteArray::number(script.status) + (script.status == 200 ? " OK" : " Error") +
                  "\r\nContent-Type: " + script.contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Sends the head on its own, ahead of the first piece, which waits for its timer.
    socket->flush();
    if (script.mode == ChatScript::Mode::answer)
        _writePieces(socket, script.pieces, script.pieceDelayMs, script.stallAfter, script.holdAfter);
}

void FakeChatServer::resume() {
    // Empties the list before running it, so a held stream is released once; one that reaches its
    // hold later waits for another `resume()`.
    const QList<std::function<void()>> held = std::exchange(_held, {});
    for (const auto &next : held)
        next();
}

void FakeChatServer::closeConnections() {
    for (const auto &socket : _sockets)
        if (socket)
            socket->disconnectFromHost();
}

// Both counters drop by one per piece and act on reaching 0, so -1 only moves further away and
// never acts. With three pieces and `holdAfter` 2, two are sent and the third call parks the last
// piece; a hold equal to the number of pieces keeps back just the closing chunk.
void FakeChatServer::_writePieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, int delayMs, int stallAfter,
                                  int holdAfter) {
    // Tested before the timer is set, so nothing is pending while held. The closure passes -1, or
    // it would park itself again.
    if (holdAfter == 0) {
        _held.append([this, socket, pieces, delayMs, stallAfter] { _writePieces(socket, pieces, delayMs, stallAfter, -1); });
        return;
    }
    // The socket is the timer's context, so the call is dropped if the socket is destroyed first.
    // The lambda is mutable because it takes pieces from its own copy of the list.
    QTimer::singleShot(delayMs, socket, [this, socket, pieces, delayMs, stallAfter, holdAfter]() mutable {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState || stallAfter == 0)
            return;
        // The closing chunk waits its own delay: two pieces at 25 ms go out at about 25 and 50 ms,
        // the end at about 75.
        if (pieces.isEmpty()) {
            socket->write("0\r\n\r\n");
            socket->flush();
            return;
        }
        // An empty chunk would end the body: an empty piece is nothing to send.
        const QByteArray piece = pieces.takeFirst();
        // Chunk sizes are hexadecimal: 26 bytes are announced as `1a`. A skipped empty piece still
        // uses up its delay and one step of both counters.
        if (!piece.isEmpty())
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        socket->flush();
        _writePieces(socket, std::move(pieces), delayMs, stallAfter - 1, holdAfter - 1);
    });
}
