#include "chat_flood.h"

#include "fake_chat_server.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace {

constexpr qsizetype kFloodBlockBytes = 256 * 1024;

// `unit` repeated to about a block.
QByteArray floodBlock(const QByteArray &unit) {
    QByteArray block;
    block.reserve(kFloodBlockBytes + unit.size());
    while (block.size() < kFloodBlockBytes)
        block += unit;
    return block;
}

// Bytes no UTF-8 reader takes, with line ends among them.
QByteArray garbageBlock() {
    QByteArray block(kFloodBlockBytes, '\0');
    quint32 state = 2463534242u;
    for (qsizetype i = 0; i < block.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        block[i] = char(0x80 | (state & 0x7f));
        if (i % 97 == 96)
            block[i] = '\n';
    }
    return block;
}

} // namespace

namespace ChatFlood {

std::optional<Shape> shapeNamed(const QString &name) {
    static const QList<std::pair<QString, Shape>> names{
        {QStringLiteral("endlessAnswer"), Shape::endlessAnswer},
        {QStringLiteral("endlessReasoning"), Shape::endlessReasoning},
        {QStringLiteral("doneThenBytes"), Shape::doneThenBytes},
        {QStringLiteral("doneThenLines"), Shape::doneThenLines},
        {QStringLiteral("doneThenGarbage"), Shape::doneThenGarbage},
        {QStringLiteral("drip"), Shape::drip},
        {QStringLiteral("manyPieces"), Shape::manyPieces},
    };
    for (const auto &[n, shape] : names)
        if (n == name)
            return shape;
    return std::nullopt;
}

QString answerBeforeDone() { return QStringLiteral("每袋复合肥一百二十元。"); }

QString endlessPiece() { return QStringLiteral("每袋复合肥一百二十元，"); }

QString endlessReasoningPiece() { return QStringLiteral("先看库存，再看进价，"); }

void answer(QTcpSocket *socket, Shape shape) {
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray whole = ChatScript::content(answerBeforeDone(), "stop") + ChatScript::done();
    QByteArray start;
    QByteArray unit;
    switch (shape) {
    case Shape::endlessAnswer:
    case Shape::drip:
        unit = ChatScript::content(endlessPiece());
        break;
    case Shape::endlessReasoning:
        unit = ChatScript::reasoning(endlessReasoningPiece());
        break;
    case Shape::doneThenBytes:
        start = whole;
        unit = QByteArray(4096, 'x');
        break;
    case Shape::doneThenLines:
        start = whole;
        unit = ChatScript::content(QStringLiteral("[DONE] 之后的内容"));
        break;
    case Shape::doneThenGarbage:
        start = whole;
        break;
    case Shape::manyPieces:
        for (int i = 0; i < 100000; ++i)
            start += ChatScript::content(QString(QChar(u'字' + i % 10)));
        start += ChatScript::done();
        break;
    }
    const QByteArray block = shape == Shape::doneThenGarbage ? garbageBlock() : unit.isEmpty() ? QByteArray() : floodBlock(unit);
    // The first block goes in the same write as the answer: what follows "[DONE]" comes in the
    // same read as it.
    const bool dripping = shape == Shape::drip;
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n" + start +
                  (dripping ? QByteArray() : block));
    if (block.isEmpty()) {
        // A whole answer: the connection ends once it has left.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    if (dripping) {
        // One byte a write, the next once the last has left: each its own segment on the wire.
        auto at = std::make_shared<qsizetype>(0);
        const auto next = [guard, unit, at] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState || guard->bytesToWrite() > 0)
                return;
            guard->write(unit.mid(*at % unit.size(), 1));
            ++*at;
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, next);
        next();
        return;
    }
    // A few blocks ahead of the socket: as fast as the client takes them, never more.
    const auto more = [guard, block] {
        while (guard && guard->state() == QAbstractSocket::ConnectedState && guard->bytesToWrite() < 4 * block.size())
            guard->write(block);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

} // namespace ChatFlood
