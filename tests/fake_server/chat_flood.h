#pragma once

// Chat-completions answers that a server sends faster than any reader takes them, for the tests
// (in the test's own process) and for the benchmarks (in a process of their own, through the
// `chat_flood_server` program, so that the server's writing never waits for the reader's
// thread): an event stream without end, the same of reasoning, a whole answer then "[DONE]"
// followed by bytes, event lines or garbage without end, an event stream one byte a write, and a
// long answer of one-character pieces. Each writes as fast as the connection takes it, a few
// blocks ahead of the socket, until the client goes.

#include <QByteArray>
#include <QString>

#include <optional>

class QTcpSocket;

namespace ChatFlood {

enum class Shape {
    endlessAnswer,    // answer events without end, no "[DONE]"
    endlessReasoning, // reasoning events without end, no "[DONE]"
    doneThenBytes,    // the answer, "[DONE]", then bytes without a line end, without end
    doneThenLines,    // the answer, "[DONE]", then answer events without end
    doneThenGarbage,  // the answer, "[DONE]", then bytes that are no UTF-8, without end
    drip,             // answer events without end, one byte a write, each once the last has left
    manyPieces,       // an answer of 100,000 one-character events, "[DONE]", then the close
};

// "endlessAnswer", "doneThenBytes" ... as in the enum; none for another name.
std::optional<Shape> shapeNamed(const QString &name);

// The answer the shapes with "[DONE]" send before it.
QString answerBeforeDone();
// The text of the event an endless answer repeats, and an endless reasoning.
QString endlessPiece();
QString endlessReasoningPiece();

// Answers `socket`, whose request has been read, with `shape`: the head at once, then the body
// for as long as the connection stays.
void answer(QTcpSocket *socket, Shape shape);

} // namespace ChatFlood
