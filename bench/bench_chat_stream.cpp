// What a chat stream costs the window's thread, with the client and the chat's message model
// alone (no view): the longest stall of the UI thread ("stall_ms"), the peak memory of the
// process ("peak_rss_mb") and what the answer ended with, for
//   - BM_EndlessChatStream: data lines as fast as a loopback server can send them, without end
//     (the stream's size bound ends it; the part that came is kept as a cut answer),
//   - BM_ChatAnswerInPieces: an answer of 100,000 one-character pieces, then "[DONE]".
// Run one benchmark per process for its own peak memory:
//   ./bench_chat_stream --benchmark_filter=Endless

#include "assistant/chat_completions_client.h"
#include "assistant/chat_message_model.h"
#include "bench_chat_stream_server.h"
#include "bench_stall_meter.h"
#include "test_support.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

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
    StreamingServer server(QByteArray(), endlessLine());
    for (auto _ : state)
        streamOnce(state, server);
}
BENCHMARK(BM_EndlessChatStream)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatAnswerInPieces(benchmark::State &state) {
    TestEnvironment env;
    StreamingServer server(answerInPieces(100000), QByteArray());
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
