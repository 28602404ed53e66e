// One streamed request to the chat-completions service against its fake: the event stream as
// it arrives in pieces, the request bytes, refusals, time-outs, broken connections, requests that
// never left, answers past their size limits, and servers that send faster than any reader.
#include "assistant/assistant_audit_tools.h"
#include "assistant/chat_completions_client.h"
#include "assistant/chat_stream_worker.h"
#include "chat_flood.h"
#include "fake_chat_server.h"
#include "raw_http_server.h"
#include "servers/unconnectable_addresses.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace std::chrono_literals;
using Pieces = QList<QByteArray>;

Q_DECLARE_METATYPE(ChatFlood::Shape)

namespace {

// Limits an answering fake never runs into on a loaded machine.
ChatTimeouts fast() { return {kAnsweredRequestLimit, kAnsweredRequestLimit, kAnsweredRequestLimit}; }
// For a case that must see the head or the silence limit run out: whatever is late under them
// ends the same way. Connecting keeps its ample limit.
ChatTimeouts quiet() { return {kAnsweredRequestLimit, kUnansweredRequestLimit, kUnansweredRequestLimit}; }

ChatRequest sampleRequest(const QString &model, std::optional<double> temperature) {
    ChatRequest r;
    r.apiKey = QStringLiteral("sk-t");
    r.model = model;
    r.maxTokens = 4000;
    r.temperature = temperature;
    r.messages = Json::array({Json::object({{"role", "system"}, {"content", "S"}}),
                              Json::object({{"role", "user"}, {"content", "问"}})});
    r.tools = AssistantAuditTools::buildToolDefinitions();
    return r;
}

using Delta = std::function<void(const QString &)>;

// Runs one request (the sample one unless told), handing its pieces to the hooks.
StreamResult run(ChatCompletionsClient &client, const Delta &onContent, const Delta &onReasoning = [](const QString &) {},
                 const ChatRequest &request = sampleRequest(QStringLiteral("deepseek-chat"), 0.4)) {
    return await(client.makeStreamRequest(request, onContent, onReasoning));
}

// Runs one request; `log` gets "R:<delta>" and "C:<delta>" in call order.
StreamResult run(ChatCompletionsClient &client, QStringList *log = nullptr) {
    return run(
        client,
        [log](const QString &d) {
            if (log)
                log->append(QStringLiteral("C:") + d);
        },
        [log](const QString &d) {
            if (log)
                log->append(QStringLiteral("R:") + d);
        });
}

QByteArray line(const char *json) { return QByteArray("data: ") + json + "\n\n"; }

} // namespace

class TstChatCompletionsClient : public QObject {
    Q_OBJECT

private slots:
    void init() { _env = std::make_unique<TestEnvironment>(); }
    void cleanup() { _env.reset(); }

    // The pieces of a stream, however they are split into reads (pieces a time apart may be read
    // together on a loaded machine).
    void eventStream_data() {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("reasoning");
        QTest::addColumn<QString>("toolCalls");
        QTest::addColumn<QStringList>("calls");
        const QByteArray zhong = "中"; // three bytes
        QTest::newRow("character split across reads")
            << Pieces{"data: {\"choices\":[{\"delta\":{\"content\":\"" + zhong.left(2),
                      zhong.mid(2) + "\"},\"finish_reason\":\"stop\"}]}\n\n", ChatScript::done()}
            << "中" << "" << "[]" << QStringList{"C:中"};
        QTest::newRow("[DONE] then data in the same piece")
            << Pieces{ChatScript::content("a") + ChatScript::done() + ChatScript::content("b")}
            << "a" << "" << "[]" << QStringList{"C:a"};
        QTest::newRow("event, comment and malformed lines skipped")
            << Pieces{"event: message\n: ping\n\n", line("{oops"), line("[]"), line("{\"choices\":[]}"),
                      "data:   \n", ChatScript::content("a"), ChatScript::done()}
            << "a" << "" << "[]" << QStringList{"C:a"};
        QTest::newRow("reasoning before content within one event")
            << Pieces{line("{\"choices\":[{\"delta\":{\"content\":\"c\",\"reasoning_content\":\"r\"}}]}"), ChatScript::done()}
            << "c" << "r" << "[]" << QStringList{"R:r", "C:c"};
        QTest::newRow("tool_calls without fragments is an answer")
            << Pieces{ChatScript::content("a", "tool_calls"), ChatScript::done()}
            << "a" << "" << "[]" << QStringList{"C:a"};
        QTest::newRow("fragments then stop: no calls")
            << Pieces{ChatScript::toolCall(0, "c1", "search_audit_logs", "{}", false), ChatScript::content("", "stop"),
                      ChatScript::done()}
            << "" << "" << "[]" << QStringList{"C:"};
        QTest::newRow("fragments of one index merged")
            << Pieces{line("{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"c1\",\"function\":{\"name\":\"search_audit_logs\",\"arguments\":\"{\\\"pa\"}}]}}]}"),
                      line("{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"function\":{\"arguments\":\"ge\\\":2}\"}}]},\"finish_reason\":\"tool_calls\"}]}"),
                      ChatScript::done()}
            << "" << ""
            << "[{\"id\":\"c1\",\"type\":\"function\",\"function\":{\"name\":\"search_audit_logs\",\"arguments\":\"{\\\"page\\\":2}\"}}]"
            << QStringList{};
        QTest::newRow("two indexes in order of first appearance")
            << Pieces{ChatScript::toolCall(1, "b", "get_audit_log_detail", "{\"log_id\"", false),
                      ChatScript::toolCall(0, "a", "search_audit_logs", "{}", false),
                      ChatScript::toolCall(1, "", "", ":7}", true), ChatScript::done()}
            << "" << ""
            << "[{\"id\":\"b\",\"type\":\"function\",\"function\":{\"name\":\"get_audit_log_detail\",\"arguments\":\"{\\\"log_id\\\":7}\"}},"
               "{\"id\":\"a\",\"type\":\"function\",\"function\":{\"name\":\"search_audit_logs\",\"arguments\":\"{}\"}}]"
            << QStringList{};
    }
    void eventStream() {
        QFETCH(Pieces, pieces);
        QFETCH(QString, content);
        QFETCH(QString, reasoning);
        QFETCH(QString, toolCalls);
        QFETCH(QStringList, calls);
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        chat.enqueue(ChatScript::events(pieces));
        ChatCompletionsClient client(fast());
        QStringList log;
        const StreamResult result = run(client, &log);
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.content, std::optional<QString>(content));
        QCOMPARE(result.reasoningContent, reasoning);
        QCOMPARE(JsonUtils::dump(result.toolCalls), toolCalls);
        QCOMPARE(log, calls);
        QTRY_COMPARE(chat.openConnections(), 0); // the service leaves the connection open: the client lets it go
    }

    // A long answer that comes at once is parsed off the window's thread and handed on in a few
    // batches that join its deltas in order: never one call per delta. Each call is made on the
    // window's thread.
    void manyPiecesAtOnce() {
        constexpr int pieces = 50000;
        QByteArray stream;
        QString expected;
        for (int i = 0; i < pieces; ++i) {
            const QString piece = QString(QChar(u'字' + i % 10));
            stream += i % 1000 == 999 ? ChatScript::reasoning(piece) : ChatScript::content(piece);
            if (i % 1000 != 999)
                expected += piece;
        }
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        chat.enqueue(ChatScript::events({stream + ChatScript::done()}));
        ChatCompletionsClient client(fast());
        QString shown;
        int contentCalls = 0;
        int reasoningCalls = 0;
        bool offThread = false;
        const auto onContent = [&](const QString &d) {
            shown += d;
            ++contentCalls;
            offThread = offThread || QThread::currentThread() != qApp->thread();
        };
        const int sliced = ChatStreamWorker::slicesParsedForTests();
        const int slicedHere = ChatStreamWorker::slicesParsedOnWindowThreadForTests();
        const StreamResult result = await(client.makeStreamRequest(sampleRequest(QStringLiteral("deepseek-chat"), 0.4),
                                                                     onContent, [&](const QString &) { ++reasoningCalls; }));
        QVERIFY2(!result.error && !result.cut, qPrintable(result.error.value_or(result.cut.value_or(QString()))));
        QCOMPARE(result.content, std::optional<QString>(expected));
        QCOMPARE(shown, expected);
        QCOMPARE(result.reasoningContent.size(), pieces / 1000);
        QCOMPARE(reasoningCalls, pieces / 1000); // each reasoning delta lies between two runs of answer
        QVERIFY2(contentCalls < pieces / 10, qPrintable(QString::number(contentCalls)));
        QVERIFY(!offThread);
        // The stream was parsed, and none of it on the window's thread.
        QVERIFY(ChatStreamWorker::slicesParsedForTests() > sliced);
        QCOMPARE(ChatStreamWorker::slicesParsedOnWindowThreadForTests(), slicedHere);
    }

    // "[DONE]" ends the answer and the transfer: data in its own read is dropped with a console
    // line, and a next read is never taken. The next piece is sent once the first has been handed
    // on, so the two are never one read; blank lines after "[DONE]" are no data.
    void afterDone_data() {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("data in the next read") << Pieces{ChatScript::content("a") + ChatScript::done(), ChatScript::content("多余")} << false;
        QTest::newRow("data in the same read") << Pieces{ChatScript::content("a") + ChatScript::done() + ChatScript::content("多余"), "\n"} << true;
        QTest::newRow("blank lines only") << Pieces{ChatScript::content("a") + ChatScript::done() + "\n\n", "\n\n"} << false;
    }
    void afterDone() {
        QFETCH(Pieces, pieces);
        QFETCH(bool, dropped);
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        ChatScript script = ChatScript::events(pieces);
        script.holdAfter = 1;
        chat.enqueue(script);
        ChatCompletionsClient client(fast());
        QStringList log;
        const auto onContent = [&log, &chat](const QString &d) {
            log.append(QStringLiteral("C:") + d);
            chat.resume();
        };
        LogCapture console;
        const StreamResult result = run(client, onContent);
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QVERIFY(!result.cut);
        QCOMPARE(result.content, std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(log, (QStringList{"C:a"}));
        QCOMPARE(console.contains(QStringLiteral("对话回答在 [DONE] 之后还有数据，已丢弃")), dropped);
        QTRY_COMPARE(chat.openConnections(), 0);
    }

    // An answer complete at "[DONE]" is whole whatever a server that outruns the reader sends
    // after it, in the same read or later: bytes without a line end past the line limit, event
    // lines past the stream's size limit, bytes that are no UTF-8. The transfer ends there.
    void floodAfterDone_data() {
        QTest::addColumn<ChatFlood::Shape>("shape");
        QTest::newRow("bytes without end") << ChatFlood::Shape::doneThenBytes;
        QTest::newRow("event lines without end") << ChatFlood::Shape::doneThenLines;
        QTest::newRow("garbage without end") << ChatFlood::Shape::doneThenGarbage;
    }
    void floodAfterDone() {
        QFETCH(ChatFlood::Shape, shape);
        QPointer<QTcpSocket> answered;
        RawHttpServer server([shape, &answered](QTcpSocket *socket, int, int) {
            answered = socket;
            ChatFlood::answer(socket, shape);
        });
        ChatCompletionsAddress::setBaseUrl(server.baseUrl());
        ChatReplyLimits limits;
        limits.lineChars = 1000;
        limits.streamBytes = 4000;
        limits.readBufferBytes = 2048;
        ChatCompletionsClient client(fast(), limits);
        QString shown;
        const StreamResult result = run(client, [&shown](const QString &d) { shown += d; });
        QVERIFY2(!result.error && !result.cut, qPrintable(result.error.value_or(result.cut.value_or(QString()))));
        QCOMPARE(result.content, std::optional<QString>(ChatFlood::answerBeforeDone()));
        QCOMPARE(shown, ChatFlood::answerBeforeDone());
        QTRY_VERIFY(!answered || answered->state() == QAbstractSocket::UnconnectedState); // let go, not read on
    }

    // Streams without "[DONE]" from a server that outruns the reader end at the stream's size
    // limit, counted as they are parsed, with the part parsed kept as a cut answer: an endless
    // answer, an endless reasoning, and one byte a write.
    void endlessStreamsEndAtTheirBound_data() {
        QTest::addColumn<ChatFlood::Shape>("shape");
        QTest::newRow("endless answer") << ChatFlood::Shape::endlessAnswer;
        QTest::newRow("endless reasoning") << ChatFlood::Shape::endlessReasoning;
        QTest::newRow("one byte a write") << ChatFlood::Shape::drip;
    }
    void endlessStreamsEndAtTheirBound() {
        QFETCH(ChatFlood::Shape, shape);
        RawHttpServer server([shape](QTcpSocket *socket, int, int) { ChatFlood::answer(socket, shape); });
        ChatCompletionsAddress::setBaseUrl(server.baseUrl());
        ChatReplyLimits limits;
        limits.streamBytes = shape == ChatFlood::Shape::drip ? 3000 : 200000;
        ChatCompletionsClient client(fast(), limits);
        QString shown;
        QString shownReasoning;
        const StreamResult result = run(client, [&](const QString &d) { shown += d; }, [&](const QString &d) { shownReasoning += d; });
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.cut, std::optional<QString>(QStringLiteral("回答数据过大（超过 %1 字节），已停止接收").arg(limits.streamBytes)));
        QCOMPARE(result.content, std::optional<QString>(shown));
        QCOMPARE(result.reasoningContent, shownReasoning);
        const bool reasoning = shape == ChatFlood::Shape::endlessReasoning;
        const QString &kept = reasoning ? shownReasoning : shown;
        const QString piece = reasoning ? ChatFlood::endlessReasoningPiece() : ChatFlood::endlessPiece();
        const QByteArray event = reasoning ? ChatScript::reasoning(piece) : ChatScript::content(piece);
        // Whole events only, every one that fits within the limit.
        QCOMPARE(kept, piece.repeated(int(limits.streamBytes / event.size())));
    }

    // Every end of an answer under way other than "[DONE]" gives back what was handed on, marked
    // as cut with why, and no tool call; an end before anything was handed on is a failure.
    void cutAnswers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("reasoning");
        QTest::addColumn<QString>("reason");
        const QString closed = QStringLiteral("服务器未发完答复就关闭了连接");
        const QString noEnd = QStringLiteral("服务器的答复未发完（没有结束标记）");
        QTest::newRow("ended without [DONE]") << "close" << "答" << "想" << noEnd;
        QTest::newRow("last line without line feed") << "unfinishedLine" << "a" << "" << noEnd;
        QTest::newRow("tool call cut short") << "toolCall" << "先" << "" << noEnd;
        QTest::newRow("connection cut mid-answer") << "cut" << "a" << "" << closed;
        QTest::newRow("silence limit") << "stall" << "xx" << "" << QStringLiteral("请求超时：API响应时间过长");
        QTest::newRow("size limit") << "longStream" << "" << "" << QStringLiteral("回答数据过大（超过 4000 字节），已停止接收");
        QTest::newRow("invalid UTF-8 after a piece") << "badUtf8" << "a" << "" << QStringLiteral("回答不是有效的 UTF-8 文本");
    }
    void cutAnswers() {
        QFETCH(QString, kind);
        QFETCH(QString, content);
        QFETCH(QString, reasoning);
        QFETCH(QString, reason);
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        const QByteArray x = ChatScript::content(QStringLiteral("x"));
        ChatScript script;
        if (kind == QLatin1String("close"))
            script = ChatScript::events({ChatScript::reasoning("想"), ChatScript::content("答")});
        else if (kind == QLatin1String("unfinishedLine"))
            script = ChatScript::events({ChatScript::content("a"), ChatScript::content("b").trimmed()});
        else if (kind == QLatin1String("toolCall"))
            script = ChatScript::events({ChatScript::content("先"), ChatScript::toolCall(0, "c1", "search_audit_logs", "{}", true)});
        else if (kind == QLatin1String("cut")) {
            script = ChatScript::events({ChatScript::content("a"), ChatScript::content("b"), ChatScript::done()});
            script.holdAfter = 1;
        } else if (kind == QLatin1String("stall")) {
            script = ChatScript::events({x, x, x});
            script.stallAfter = 2;
        } else if (kind == QLatin1String("longStream"))
            script = ChatScript::events(Pieces(60, x));
        else if (kind == QLatin1String("badUtf8"))
            script = ChatScript::events({ChatScript::content("a"), line("{\"choices\":[{\"delta\":{\"content\":\"\xff\"}}]}"), ChatScript::done()});
        // The first piece is handed on before the one that ends the stream is sent.
        const bool hold = kind == QLatin1String("longStream") || kind == QLatin1String("badUtf8");
        if (hold)
            script.holdAfter = 1;
        chat.enqueue(script);
        ChatReplyLimits limits;
        limits.streamBytes = 4000;
        ChatCompletionsClient client(kind == QLatin1String("stall") ? quiet() : fast(), limits);
        QString shown;
        QString shownReasoning;
        const auto onContent = [&](const QString &d) {
            shown += d;
            if (kind == QLatin1String("cut"))
                chat.closeConnections();
            if (hold)
                chat.resume();
        };
        const StreamResult result = run(client, onContent, [&](const QString &d) { shownReasoning += d; });
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.cut, std::optional<QString>(reason));
        QCOMPARE(result.content, std::optional<QString>(shown)); // what was shown, no more, no less
        QCOMPARE(result.reasoningContent, shownReasoning);
        if (kind == QLatin1String("longStream"))
            QVERIFY2(!shown.isEmpty() && shown.count(QLatin1Char('x')) == shown.size(), qPrintable(shown));
        else
            QCOMPARE(shown, content);
        QCOMPARE(result.reasoningContent, reasoning);
        QVERIFY(result.toolCalls.empty());
        QCOMPARE(chat.requestCount(), 1);
        QTRY_COMPARE(chat.openConnections(), 0);
    }

    void requestBytes_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("ending");
        QTest::newRow("chat") << "deepseek-chat" << ",\"tool_choice\":\"auto\",\"temperature\":0.4}";
        QTest::newRow("reasoner") << "deepseek-reasoner" << ",\"tool_choice\":\"auto\"}";
    }
    void requestBytes() {
        QFETCH(QString, model);
        QFETCH(QString, ending);
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl() + QLatin1Char('/'));
        ChatCompletionsClient client(fast());
        const bool reasoner = model == QLatin1String("deepseek-reasoner");
        const auto none = [](const QString &) {};
        const ChatRequest request = sampleRequest(model, reasoner ? std::nullopt : std::optional<double>(0.4));
        run(client, none, none, request);
        run(client, none, none, request);

        QCOMPARE(chat.requestCount(), 2);
        QCOMPARE(chat.connectionCount(), 2); // a client of its own per request
        const QList<QByteArray> head = chat.head(0).split('\n');
        QCOMPARE(head.first().trimmed(), QByteArray("POST /chat/completions HTTP/1.1"));
        QVERIFY(head.contains("Content-Type: application/json; charset=utf-8\r"));
        QVERIFY(head.contains("Authorization: Bearer sk-t\r"));
        const QString expected = QStringLiteral("{\"model\":\"%1\",\"messages\":[{\"role\":\"system\",\"content\":\"S\"},"
                                                "{\"role\":\"user\",\"content\":\"问\"}],\"stream\":true,\"max_tokens\":4000,\"tools\":")
                                     .arg(model) +
                                 JsonUtils::dump(AssistantAuditTools::buildToolDefinitions()) + ending;
        QCOMPARE(QString::fromUtf8(chat.body(0)), expected);
    }

    // A refusal reads as the chat server's, with its own message taken from its error answer:
    // never JSON or markup as it stands.
    void refusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QByteArray context = "{\"error\":{\"message\":\"This model's maximum context length is 131072 tokens\"}}";
        QTest::newRow("400 context") << 400 << context
                                     << QStringLiteral("数据量超出模型上下文限制（128K tokens）。\n建议：\n1. 清空对话记录后重试\n2. "
                                                       "如果业务数据量很大，可尝试精简提问\n\n详细信息: "
                                                       "This model's maximum context length is 131072 tokens");
        QTest::newRow("404 envelope")
            << 404
            << QByteArray(R"({"error":{"message":"Model Not Exist","type":"invalid_request_error","param":null,"code":"invalid_request_error"}})")
            << QStringLiteral("API请求失败。\n聊天服务器拒绝了请求（状态码 404）：Model Not Exist");
        QTest::newRow("error as a text") << 400 << QByteArray("{\"error\":\"bad\"}")
                                         << QStringLiteral("API请求失败。\n聊天服务器拒绝了请求（状态码 400）：bad");
        QTest::newRow("JSON without a message") << 422 << QByteArray(R"({"error":{"type":"x","code":17}})")
                                                << QStringLiteral("API请求失败。\n聊天服务器拒绝了请求（状态码 422），没有说明原因");
        QTest::newRow("500 plain text") << 500 << QByteArray("服务器错误")
                                        << QStringLiteral("API请求失败。\n聊天服务器出错（状态码 500）：服务器错误");
        QTest::newRow("401 empty: the key") << 401 << QByteArray()
                                            << QStringLiteral("API请求失败。\n聊天服务器拒绝了请求（状态码 401），没有说明原因\n请检查模型设置中的 API Key。");
        QTest::newRow("502 page") << 502 << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>")
                                  << QStringLiteral("API请求失败。\n聊天服务器出错（状态码 502）：返回的内容无法识别");
        QTest::newRow("long message") << 400 << "{\"error\":{\"message\":\"" + QByteArray(400, 'e') + "\"}}"
                                      << QStringLiteral("API请求失败。\n聊天服务器拒绝了请求（状态码 400）：") + QString(300, QLatin1Char('e')) +
                                             QStringLiteral("…");
        QTest::newRow("long plain text") << 503 << QByteArray(400, 'p')
                                         << QStringLiteral("API请求失败。\n聊天服务器出错（状态码 503）：") + QString(300, QLatin1Char('p')) +
                                                QStringLiteral("…");
    }
    void refusals() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        chat.enqueue(ChatScript::refusal(status, body));
        ChatCompletionsClient client(fast());
        QCOMPARE(run(client).error, std::optional<QString>(error));
    }

    // What a request that gets no usable answer ends with, each prefix once; the key is in no
    // console line.
    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("contains");
        QTest::newRow("never answers") << "silent" << "请求超时：API响应时间过长" << "";
        QTest::newRow("head, then silence") << "headThenSilence" << "请求超时：API响应时间过长" << "";
        QTest::newRow("closed port") << "closed" << "网络连接失败：无法连接到聊天服务器（服务器拒绝了连接）" << "\n请检查网络连接";
        QTest::newRow("closed after the request") << "drop" << "请求异常：" << "服务器未答复就关闭了连接";
        QTest::newRow("invalid UTF-8") << "badUtf8" << "请求异常：" << "UTF-8";
        QTest::newRow("line past its limit") << "longLine" << "请求异常：" << "单行事件数据过大";
        QTest::newRow("whole line past its limit in one read") << "longWholeLine" << "请求异常：" << "单行事件数据过大";
        QTest::newRow("ended after the head, nothing of an answer") << "emptyAnswer" << "请求异常：" << "服务器的答复未发完（没有结束标记）";
        QTest::newRow("stream past its limit before any delta") << "longStream" << "请求异常：" << "回答数据过大";
        QTest::newRow("refusal body past its limit") << "longRefusal" << "请求异常：" << "错误回答过大";
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, starts);
        QFETCH(QString, contains);
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(kind == QLatin1String("closed") ? closedPortUrl() : chat.baseUrl());
        const QByteArray many = ChatScript::content(QStringLiteral("x"));
        if (kind == QLatin1String("silent"))
            chat.enqueue(ChatScript::silence());
        else if (kind == QLatin1String("headThenSilence"))
            chat.enqueue(ChatScript::headThenSilence());
        else if (kind == QLatin1String("emptyAnswer"))
            chat.enqueue(ChatScript::events({": ping\n\n", ChatScript::content("", "stop")}));
        else if (kind == QLatin1String("drop"))
            chat.enqueue(ChatScript::closedAfterRequest());
        else if (kind == QLatin1String("badUtf8"))
            chat.enqueue(ChatScript::events({line("{\"choices\":[{\"delta\":{\"content\":\"\xff\"}}]}")}));
        else if (kind == QLatin1String("longLine"))
            chat.enqueue(ChatScript::events({"data: " + QByteArray(2000, 'x')}));
        else if (kind == QLatin1String("longWholeLine"))
            chat.enqueue(ChatScript::events({"data: " + QByteArray(2000, 'x') + "\n\n" + ChatScript::content("a")}));
        else if (kind == QLatin1String("longStream"))
            chat.enqueue(ChatScript::events({": " + QByteArray(900, 'p') + "\n", ": " + QByteArray(900, 'p') + "\n",
                                             ": " + QByteArray(900, 'p') + "\n", ": " + QByteArray(900, 'p') + "\n",
                                             ": " + QByteArray(900, 'p') + "\n", many}));
        else if (kind == QLatin1String("longRefusal"))
            chat.enqueue(ChatScript::refusal(500, QByteArray(2000, 'x')));
        ChatReplyLimits limits;
        limits.errorBodyBytes = 1000;
        limits.lineChars = 1000;
        limits.streamBytes = 4000;
        LogCapture log;
        const bool timesOut = starts.startsWith(QStringLiteral("请求超时："));
        ChatCompletionsClient client(timesOut ? quiet() : fast(), limits);
        const StreamResult result = run(client);
        QVERIFY(result.error);
        QVERIFY2(result.error->startsWith(starts), qPrintable(*result.error));
        QVERIFY2(result.error->contains(contains), qPrintable(*result.error));
        for (const QString prefix : {QStringLiteral("请求超时："), QStringLiteral("请求异常："), QStringLiteral("网络连接失败：")})
            QVERIFY2(result.error->count(prefix) <= 1, qPrintable(*result.error));
        QVERIFY(!result.error->contains(QLatin1String("API密钥")));
        if (kind == QLatin1String("drop"))
            QCOMPARE(chat.requestCount(), 1);
        QVERIFY(!result.error->contains(QLatin1String("sk-t")));
        QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QLatin1String("sk-t")));
        QTRY_COMPARE(chat.openConnections(), 0); // the transfer was ended, not left running
    }

    // A connection the server closes says whether the answer had begun, however Qt reports it
    // (under a request it cannot send again, as a failed resend, "Unknown error"). Mid-answer, the
    // close comes once the first piece has been handed on, and what came is kept as cut.
    void closedConnectionTexts_data() {
        QTest::addColumn<bool>("midAnswer");
        QTest::addColumn<QString>("error");
        QTest::newRow("before the head") << false << QStringLiteral("请求异常：服务器未答复就关闭了连接");
        QTest::newRow("mid-answer") << true << QStringLiteral("服务器未发完答复就关闭了连接");
    }
    void closedConnectionTexts() {
        QFETCH(bool, midAnswer);
        QFETCH(QString, error);
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        ChatScript script = ChatScript::events({ChatScript::content("a"), ChatScript::content("b"), ChatScript::done()});
        script.holdAfter = 1;
        chat.enqueue(midAnswer ? script : ChatScript::closedAfterRequest());
        ChatCompletionsClient client(fast());
        QStringList log;
        const auto onContent = [&log, &chat](const QString &d) {
            log.append(QStringLiteral("C:") + d);
            chat.closeConnections();
        };
        const StreamResult result = run(client, onContent);
        QCOMPARE(midAnswer ? result.cut : result.error, std::optional<QString>(error));
        QCOMPARE(log, midAnswer ? QStringList{"C:a"} : QStringList{});
        QCOMPARE(chat.requestCount(), 1);
    }

    // An answer that ended with "[DONE]" stands, however the connection ends after it: reset at
    // once, or left open and silent. Silence after it does not hold the question: it ends at
    // "[DONE]", long before the silence limit.
    void doneAnswerStands_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("reset after [DONE]") << true;
        QTest::newRow("silent after [DONE]") << false;
    }
    void doneAnswerStands() {
        QFETCH(bool, reset);
        QPointer<QTcpSocket> answered;
        RawHttpServer server([reset, &answered](QTcpSocket *socket, int, int) {
            answered = socket;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n" +
                          line("{\"choices\":[{\"delta\":{\"content\":\"答\"},\"finish_reason\":\"stop\"}]}") + "data: [DONE]\n\n");
            if (reset) {
                socket->flush();
                socket->abort();
            }
        });
        ChatCompletionsAddress::setBaseUrl(server.baseUrl());
        ChatCompletionsClient client(ChatTimeouts{kAnsweredRequestLimit, kAnsweredRequestLimit, 1h});
        QElapsedTimer clock;
        clock.start();
        const StreamResult result = run(client);
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.content, std::optional<QString>(QStringLiteral("答")));
        QVERIFY2(clock.elapsed() < kAnsweredRequestLimit.count(), qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(!answered || answered->state() == QAbstractSocket::UnconnectedState); // let go, not left open
    }

    // A request that never left could not connect, whatever time limit ran out: a handshake the
    // kernel swallows, and https to a port that reads and never answers (the TLS greeting is
    // all it gets). The body never reaches the port.
    void neverLeftCouldNotConnect_data() {
        QTest::addColumn<bool>("silentPort");
        QTest::newRow("swallowed handshake") << false;
        QTest::newRow("https to a silent plain port") << true;
    }
    void neverLeftCouldNotConnect() {
        QFETCH(bool, silentPort);
        SilentPlainPort port;
        ChatCompletionsAddress::setBaseUrl(silentPort ? port.url(QStringLiteral("https")) : swallowedHandshakeUrl());
        // The connection's own limit runs out; the others would be met only by a request that left.
        ChatCompletionsClient client(ChatTimeouts{kUnansweredRequestLimit, kAnsweredRequestLimit, kAnsweredRequestLimit});
        const StreamResult result = run(client);
        QVERIFY(result.error);
        QVERIFY2(result.error->startsWith(QStringLiteral("网络连接失败：无法连接到聊天服务器")), qPrintable(*result.error));
        if (silentPort) {
            QTRY_VERIFY(port.connections() >= 1);
            QVERIFY(!port.received().contains("POST"));
            QVERIFY(!port.received().contains("sk-t"));
            QVERIFY(!port.received().contains("\"messages\""));
        }
    }

    // Destroying the client aborts its request; nothing is called back afterwards.
    // A hook that runs the event loop while the rest of the stream and its end come in: the
    // rest is handed on after the hook returns, in order, and the request ends only then.
    void hookRunsTheEventLoop() {
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        ChatScript paced = ChatScript::events({ChatScript::content("a"), ChatScript::content("b"), ChatScript::done()});
        paced.pieceDelayMs = 150;
        chat.enqueue(paced);
        ChatCompletionsClient client(fast());
        QStringList log;
        bool ended = false;
        const StreamResult result = run(client, [&](const QString &d) {
            log << QStringLiteral("in:") + d;
            if (log.size() == 1) {
                QTRY_COMPARE(chat.openConnections(), 0); // the answer is whole: the client let it go
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                ended = true;
            }
            log << QStringLiteral("out:") + d;
        });
        QVERIFY(ended);
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.cut, std::nullopt);
        QCOMPARE(result.content, std::optional<QString>(QStringLiteral("ab")));
        QCOMPARE(log, (QStringList{"in:a", "out:a", "in:b", "out:b"}));
    }

    void destroyedMidStream() {
        FakeChatServer chat;
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        ChatScript slow = ChatScript::events({ChatScript::content("a"), ChatScript::content("b"), ChatScript::done()});
        slow.pieceDelayMs = 150;
        slow.holdAfter = 1; // never ends by itself: only the client can end the transfer
        chat.enqueue(slow);
        auto client = std::make_unique<ChatCompletionsClient>(fast());
        int calls = 0;
        bool ended = false;
        std::optional<StreamResult> result;
        auto body = [&]() -> QCoro::Task<> {
            result = co_await client->makeStreamRequest(sampleRequest(QStringLiteral("deepseek-chat"), 0.4),
                                                         [&](const QString &) {
                                                             ++calls;
                                                             client.reset();
                                                         },
                                                         [](const QString &) {});
            ended = true;
        };
        auto task = body();
        QTRY_VERIFY(ended);
        QCOMPARE(calls, 1);
        QCOMPARE(result->cut, std::optional<QString>(QStringLiteral("请求已取消"))); // the part that came, not a whole answer
        QCOMPARE(result->content, std::optional<QString>(QStringLiteral("a")));
        QTRY_COMPARE(chat.openConnections(), 0);
    }

private:
    std::unique_ptr<TestEnvironment> _env;
};

QTEST_GUILESS_MAIN(TstChatCompletionsClient)
#include "tst_chat_completions_client.moc"
