// The stream's pure parts with hostile amounts: lines that arrive a few characters at a time,
// and tool-call fragments by the hundred thousand.
#include "assistant/chat_stream_parser.h"

#include <QtTest>

namespace {

// One "data: " line of tool-call fragments, each {"index":N} for N in `indexes`.
QString fragmentsLine(const QList<int> &indexes, const char *finishReason = nullptr) {
    Json calls = Json::array();
    for (const int index : indexes)
        calls.push_back(Json::object({{"index", index}}));
    Json choice = Json::object({{"delta", Json::object({{"tool_calls", calls}})}});
    if (finishReason)
        choice["finish_reason"] = finishReason;
    return QStringLiteral("data: ") + JsonUtils::dump(Json::object({{"choices", Json::array({choice})}})) +
           QLatin1Char('\n');
}

QString callLine(int index, const char *id, const char *arguments, const char *finishReason = nullptr) {
    Json fragment = Json::object({{"index", index}, {"function", Json::object({{"arguments", arguments}})}});
    if (*id)
        fragment["id"] = id;
    Json choice = Json::object({{"delta", Json::object({{"tool_calls", Json::array({fragment})}})}});
    if (finishReason)
        choice["finish_reason"] = finishReason;
    return QStringLiteral("data: ") + JsonUtils::dump(Json::object({{"choices", Json::array({choice})}})) +
           QLatin1Char('\n');
}

} // namespace

class TstChatStreamParser : public QObject {
    Q_OBJECT
private slots:
    // Whatever the pieces, the same lines and the same carry; a carry past the limit stops.
    void linesDoNotDependOnThePieces() {
        const QString text = QStringLiteral("data: a\n\ndata: 中文\r\n") + QString(5000, QLatin1Char('x')) +
                             QStringLiteral("\ndata: tail");
        SseLineSplitter whole(10000);
        const QStringList expected = whole.feed(text);
        QCOMPARE(expected.size(), 4);
        QCOMPARE(whole.carry(), QStringLiteral("data: tail"));
        for (const int step : {1, 2, 7, 4096}) {
            SseLineSplitter split(10000);
            QStringList lines;
            for (qsizetype at = 0; at < text.size(); at += step)
                lines << split.feed(text.mid(at, step));
            QCOMPARE(lines, expected);
            QCOMPARE(split.carry(), whole.carry());
        }
    }

    // A line past the limit is refused however it arrives: a few characters at a time, whole
    // in one piece with its line feed, or ended in the piece after its start. A line of exactly
    // the limit passes.
    void lineLimitHoldsForEveryArrival() {
        const QString over = QStringLiteral("data: ") + QString(95, QLatin1Char('y')); // 101 characters
        QList<QStringList> arrivals;
        QStringList drip;
        for (const QChar c : over)
            drip << QString(c);
        arrivals << drip << QStringList{over + QStringLiteral("\ndata: b\n")}
                 << QStringList{QStringLiteral("data: a\n") + over.left(50), over.mid(50) + QStringLiteral("\n")};
        for (const QStringList &pieces : arrivals) {
            SseLineSplitter small(100);
            QVERIFY_THROWS_EXCEPTION(StreamTooLarge, [&] {
                for (const QString &piece : pieces)
                    small.feed(piece);
            }());
        }
        SseLineSplitter exact(100);
        QCOMPARE(exact.feed(over.left(100) + QStringLiteral("\n")), QStringList{over.left(100)});
    }

    // "[DONE]" ends the answer before anything after it in its piece is measured: a line past
    // the limit there is dropped (and said to be), never a failure of the whole answer.
    void overLongLineAfterDoneIsDropped() {
        const QString over = QString(500, QLatin1Char('z'));
        for (const QString &tail : {over + QStringLiteral("\n"), over}) {
            QString content;
            ChatStreamParser parser([&content](const QString &t) { content += t; }, nullptr, 100);
            parser.feedPiece(QStringLiteral("data: {\"choices\":[{\"delta\":{\"content\":\"好\"}}]}\ndata: [DONE]\n") + tail);
            QVERIFY(parser.sawDone());
            QVERIFY(parser.droppedAfterDone());
            QCOMPARE(content, QStringLiteral("好"));
        }
    }

    // A hundred thousand fragments of new indexes: the first 128 calls, in order, the stream
    // marked as asking for too many; fragments of a kept call still join it.
    void toolCallsPastTheCapAreRefused() {
        ChatStreamParser parser(nullptr, nullptr, qsizetype(8) * 1024 * 1024);
        parser.feedPiece(callLine(5, "c5", "{\"a\""));
        QList<int> indexes;
        for (int i = 0; i < 100000; ++i)
            indexes << i;
        parser.feedPiece(fragmentsLine(indexes));
        parser.feedPiece(callLine(5, "", ":1}"));
        parser.feedPiece(fragmentsLine(indexes, "tool_calls"));
        const StreamResult result = parser.finish();
        QVERIFY(result.tooManyToolCalls);
        QCOMPARE(result.toolCalls.size(), size_t(ToolCallMerger::maxKeptCalls));
        QCOMPARE(result.toolCalls[0]["id"], Json("c5"));
        QCOMPARE(result.toolCalls[0]["function"]["arguments"], Json("{\"a\":1}"));
        QCOMPARE(result.toolCalls[1]["function"]["arguments"], Json(""));
        QCOMPARE(result.toolCalls.back()["id"], Json(""));
    }

    // Exactly the calls kept are allowed; many fragments of one call join in place.
    void callsUpToTheCapAreKept() {
        ChatStreamParser parser(nullptr, nullptr, qsizetype(1) * 1024 * 1024);
        for (int i = 0; i < ToolCallMerger::maxKeptCalls; ++i)
            parser.feedPiece(callLine(1000 - i, "id", "{"));
        for (int i = 0; i < 20000; ++i)
            parser.feedPiece(callLine(1000 - ToolCallMerger::maxKeptCalls + 1, "", "x"));
        parser.feedPiece(callLine(1000, "", "}", "tool_calls"));
        const StreamResult result = parser.finish();
        QVERIFY(!result.tooManyToolCalls);
        QCOMPARE(result.toolCalls.size(), size_t(ToolCallMerger::maxKeptCalls));
        QCOMPARE(result.toolCalls[0]["function"]["arguments"], Json("{}"));
        QCOMPARE(result.toolCalls.back()["function"]["arguments"].get<std::string>().size(), size_t(20001));
    }
};

QTEST_GUILESS_MAIN(TstChatStreamParser)
#include "tst_chat_stream_parser.moc"
