// What a chat stream costs the window's thread, with the client and the chat's message model
// alone (no view): the longest stall of the UI thread ("stall_ms"), the peak memory of the
// process ("peak_rss_mb") and what the answer ended with, for
//   - BM_EndlessChatStream: data lines as fast as a loopback server can send them, without end
//     (the stream's size bound ends it; the part that came is kept as a cut answer),
//   - BM_ChatAnswerInPieces: an answer of 100,000 one-character pieces, then "[DONE]".
// The server runs on a thread of its own, so its writing is not counted as the client's stall.
// Run one benchmark per process for its own peak memory:
//   ./bench_chat_stream --benchmark_filter=Endless

#include "assistant/chat_completions_client.h"
#include "assistant/chat_message_model.h"
#include "bench_stall_meter.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

QByteArray contentLine(const QString &text) {
    return "data: " + JsonUtils::dumpUtf8(Json::object(
                          {{"choices", Json::array({Json::object({{"delta", Json::object({{"content", JsonUtils::toStd(text)}})}})})}})) +
           "\n\n";
}

// A chat service on its own thread: once the request is in, it answers with `body` and then
// repeats `tail` for as long as the client reads (an empty tail: the answer ends there).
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

// One request against `server`, its pieces appended to a message of the chat's model as the
// question flow does; reports the stall, the memory and how the answer ended.
void streamOnce(benchmark::State &state, StreamingServer &server) {
    ChatCompletionsAddress::setBaseUrl(server.baseUrl());
    ChatMessageModel model;
    model.append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
    ChatCompletionsClient client;
    ChatRequest request;
    request.apiKey = QStringLiteral("sk-bench");
    request.model = QStringLiteral("deepseek-chat");
    qint64 calls = 0;
    StallMeter stall;
    const StreamResult result = await(client._makeStreamRequest(
        request,
        [&model, &calls](const QString &piece) {
            ++calls;
            model.appendToLast(piece, QString());
        },
        nullptr));
    state.counters["stall_ms"] = double(stall.longestMs());
    state.counters["peak_rss_mb"] = peakMemoryMb();
    state.counters["chars"] = double(result.content.value_or(QString()).size());
    state.counters["updates"] = double(calls);
    state.SetLabel(result.error ? result.error->toStdString()
                                : result.cut ? "cut: " + result.cut->toStdString() : std::string("whole"));
}

void BM_EndlessChatStream(benchmark::State &state) {
    TestEnvironment env;
    StreamingServer server(QByteArray(), contentLine(QStringLiteral("每袋复合肥一百二十元，")));
    for (auto _ : state)
        streamOnce(state, server);
}
BENCHMARK(BM_EndlessChatStream)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatAnswerInPieces(benchmark::State &state) {
    TestEnvironment env;
    QByteArray body;
    for (int i = 0; i < 100000; ++i)
        body += contentLine(QString(QChar(u'字' + i % 10)));
    body += "data: [DONE]\n\n";
    StreamingServer server(body, QByteArray());
    for (auto _ : state)
        streamOnce(state, server);
}
BENCHMARK(BM_ChatAnswerInPieces)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
