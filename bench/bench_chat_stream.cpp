// What a chat stream from a server that outruns the reader costs, with the client and the chat's
// message model alone (no view): the longest stall of the UI thread ("stall_ms"), the peak and
// present resident memory ("peak_rss_mb", "rss_mb"), the machine's load ("load1") and how the
// answer ended, for
//   - BM_EndlessChatStream: answer events without end (the stream's size bound ends it; the part
//     that came is kept as a cut answer),
//   - BM_EndlessReasoningStream: the same of reasoning,
//   - BM_FloodAfterDone/<shape>: a whole answer, "[DONE]", then bytes, event lines or garbage
//     without end, ten runs each ("whole_runs" of "runs": the answer must be whole every time),
//   - BM_FloodAfterDoneWindowHeld/<shape>, BM_EndlessChatStreamWindowHeld: the same with the
//     window's thread held for 3 s as the answer begins (a long layout, a loaded machine): the
//     stream must stay bounded and the answer whole; "stall_ms" is then the hold itself,
//   - BM_OneByteDrip: answer events one byte a write, for VALDRIN_DRIP_SECONDS (60) seconds, then
//     stopped ("growth_mb": resident memory at the end less at the first piece; "after_trim_mb":
//     resident once the freed heap is handed back),
//   - BM_ChatAnswerInPieces: an answer of 100,000 one-character events, then "[DONE]",
//   - BM_IdleWindowBaseline: no stream at all, the stall the machine's load alone makes.
// The server is `chat_flood_server`, a process of its own. Run one case per process for its own
// peak memory:
//   ./bench_chat_stream --benchmark_filter=Endless

#include "assistant/chat_completions_client.h"
#include "assistant/chat_message_model.h"
#include "chat_flood.h"
#include "fixtures/bench_chat_stream_server.h"
#include "fixtures/bench_stall_meter.h"
#include "resident_memory.h"
#include "test_support.h"
#include "utils/background_work.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct StreamOutcome {
    StreamResult result;
    qint64 stallMs = 0;
    qint64 calls = 0;
    double rssAtFirstPieceMb = 0;
};

// One request against `server`, its pieces appended to a message of the chat's model as the
// question flow does; stopped after `stopAfter` when one is given; with `holdWindow`, the window's
// thread is held that long right after the request starts, as a long layout or a loaded machine
// holds it (the stall then is that hold: what counts is what the stream did meanwhile).
StreamOutcome streamOnce(const FloodServerProcess &server, std::optional<std::chrono::milliseconds> stopAfter = {},
                         std::optional<std::chrono::milliseconds> holdWindow = {}) {
    ChatCompletionsAddress::setBaseUrl(server.baseUrl());
    ChatMessageModel model;
    model.append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
    ChatCompletionsClient client;
    ChatRequest request;
    request.apiKey = QStringLiteral("sk-bench");
    request.model = QStringLiteral("deepseek-chat");
    StreamOutcome outcome;
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [&client] { client.abort(); });
    if (stopAfter)
        stop.start(*stopAfter);
    QTimer hold;
    hold.setSingleShot(true);
    QObject::connect(&hold, &QTimer::timeout, [&holdWindow] {
        QElapsedTimer held;
        held.start();
        volatile quint64 spins = 0;
        while (held.elapsed() < holdWindow->count())
            spins = spins + 1;
    });
    if (holdWindow)
        hold.start(5);
    const auto piece = [&](const QString &content, const QString &reasoning) {
        if (outcome.calls++ == 0)
            outcome.rssAtFirstPieceMb = statusMb("VmRSS");
        model.appendToLast(content, reasoning);
    };
    StallMeter stall;
    outcome.result = await(client.makeStreamRequest(
        request, [&](const QString &p) { piece(p, QString()); }, [&](const QString &p) { piece(QString(), p); }));
    outcome.stallMs = stall.longestMs();
    return outcome;
}

std::string endedAs(const StreamResult &result) {
    if (result.error)
        return "error: " + result.error->toStdString();
    if (result.cut)
        return "cut: " + result.cut->toStdString();
    return "whole";
}

void report(benchmark::State &state, const StreamOutcome &outcome) {
    state.counters["stall_ms"] = double(outcome.stallMs);
    state.counters["chars"] = double(outcome.result.content.value_or(QString()).size() + outcome.result.reasoningContent.size());
    state.counters["updates"] = double(outcome.calls);
    reportMemoryAndLoad(state);
    state.SetLabel(endedAs(outcome.result));
}

void runShape(benchmark::State &state, const char *shape) {
    TestEnvironment env;
    FloodServerProcess server(QString::fromLatin1(shape));
    for (auto _ : state)
        report(state, streamOnce(server));
}

void BM_EndlessChatStream(benchmark::State &state) { runShape(state, "endlessAnswer"); }
BENCHMARK(BM_EndlessChatStream)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EndlessReasoningStream(benchmark::State &state) { runShape(state, "endlessReasoning"); }
BENCHMARK(BM_EndlessReasoningStream)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatAnswerInPieces(benchmark::State &state) { runShape(state, "manyPieces"); }
BENCHMARK(BM_ChatAnswerInPieces)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten runs: the answer complete at "[DONE]" must come back whole in every one of them.
void floodAfterDone(benchmark::State &state, const char *shape, std::optional<std::chrono::milliseconds> holdWindow = {}) {
    TestEnvironment env;
    FloodServerProcess server(QString::fromLatin1(shape));
    int runs = 0;
    int whole = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        const StreamOutcome outcome = streamOnce(server, std::nullopt, holdWindow);
        ++runs;
        if (!outcome.result.error && !outcome.result.cut &&
            outcome.result.content == std::optional<QString>(ChatFlood::answerBeforeDone()))
            ++whole;
        else
            state.SetLabel(endedAs(outcome.result));
        longestStall = std::max(longestStall, outcome.stallMs);
    }
    state.counters["runs"] = runs;
    state.counters["whole_runs"] = whole;
    state.counters["stall_ms"] = double(longestStall);
    reportMemoryAndLoad(state);
    if (whole == runs)
        state.SetLabel("whole every run");
}
void BM_FloodAfterDone(benchmark::State &state, const char *shape) { floodAfterDone(state, shape); }
BENCHMARK_CAPTURE(BM_FloodAfterDone, bytes, "doneThenBytes")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FloodAfterDone, lines, "doneThenLines")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FloodAfterDone, garbage, "doneThenGarbage")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same floods and an endless answer while the window's thread is held for 3 s right after
// the request starts: the stream goes on off that thread, bounded, and the answer stays whole.
void BM_FloodAfterDoneWindowHeld(benchmark::State &state, const char *shape) {
    floodAfterDone(state, shape, std::chrono::milliseconds(3000));
}
BENCHMARK_CAPTURE(BM_FloodAfterDoneWindowHeld, lines, "doneThenLines")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FloodAfterDoneWindowHeld, garbage, "doneThenGarbage")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EndlessChatStreamWindowHeld(benchmark::State &state) {
    TestEnvironment env;
    FloodServerProcess server(QStringLiteral("endlessAnswer"));
    for (auto _ : state)
        report(state, streamOnce(server, std::nullopt, std::chrono::milliseconds(3000)));
}
BENCHMARK(BM_EndlessChatStreamWindowHeld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneByteDrip(benchmark::State &state) {
    TestEnvironment env;
    FloodServerProcess server(QStringLiteral("drip"));
    const int seconds = qEnvironmentVariableIsSet("VALDRIN_DRIP_SECONDS") ? qEnvironmentVariableIntValue("VALDRIN_DRIP_SECONDS") : 60;
    for (auto _ : state) {
        const StreamOutcome outcome = streamOnce(server, std::chrono::seconds(seconds));
        report(state, outcome);
        state.counters["growth_mb"] = statusMb("VmRSS") - outcome.rssAtFirstPieceMb;
        state.counters["after_trim_mb"] = double(residentBytesNow()) / (1024 * 1024);
    }
}
BENCHMARK(BM_OneByteDrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window thread's longest stall with nothing to do, for VALDRIN_IDLE_SECONDS (20) seconds:
// what the machine's load alone costs, beside the figures above.
void BM_IdleWindowBaseline(benchmark::State &state) {
    const int seconds = qEnvironmentVariableIsSet("VALDRIN_IDLE_SECONDS") ? qEnvironmentVariableIntValue("VALDRIN_IDLE_SECONDS") : 20;
    for (auto _ : state) {
        StallMeter stall;
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["stall_ms"] = double(stall.longestMs());
        reportMemoryAndLoad(state);
    }
}
BENCHMARK(BM_IdleWindowBaseline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    setUpHeap(); // as the application does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
