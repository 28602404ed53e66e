// The chat streams of bench_chat_stream, asked from the data assistant screen (question flow,
// conversation, list and answer bubbles, offscreen) against the fake business server, a program
// of its own as the chat server is: the
// longest stall of the UI thread from the question to its stored answer ("stall_ms", and
// "stall_cpu_ms" the processor time the thread itself used in it: the rest is waiting), the peak
// and present resident memory ("peak_rss_mb", "rss_mb"), the machine's load ("load1") and the
// length of the answer shown ("chars"), for
//   - BM_EndlessChatStreamOnScreen, BM_EndlessReasoningStreamOnScreen: events without end,
//   - BM_FloodAfterDoneOnScreen/<shape>: a whole answer, "[DONE]", then a flood, ten questions
//     ("whole_runs" of "runs"),
//   - BM_OneByteDripOnScreen: one byte a write for VALDRIN_DRIP_SECONDS (60) seconds, then the
//     screen closed ("growth_mb": resident memory then less at the first piece shown),
//   - BM_ChatAnswerInPiecesOnScreen: an answer of 100,000 one-character events, then "[DONE]".
// The chat server is `chat_flood_server`, a process of its own. Run one case per process:
//   QT_QPA_PLATFORM=offscreen ./bench_chat_stream_screen --benchmark_filter=Endless

#include "api_seeder.h"
#include "assistant/assistant_question_flow.h"
#include "chat_flood.h"
#include "dual_mode_workspace.h"
#include "fixtures/bench_chat_stream_server.h"
#include "fixtures/bench_stall_meter.h"
#include "screens/data_assistant/data_assistant_screen.h"
#include "servers/account_server.h"
#include "services/api_service.h"
#include "test_support.h"
#include "utils/background_work.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

// Waits as the program's own event loop does, waking on the next event. QTest::qWaitFor sleeps
// 10 ms after each pass over the events, with events waiting or not: every gap the stall meter
// saw would hold that sleep, which is the benchmark's and not the window's.
bool waitUntil(const std::function<bool()> &done, qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        TestWait::processEventsOrWait(10);
    }
    return true;
}

QString lastAnswer(DataAssistantScreen &screen) {
    const QList<Json> &messages = screen.store().messageModel().messages();
    return messages.isEmpty() ? QString() : JsonUtils::textAt(messages.last(), {"content"});
}

// Asks `runs` questions on one screen against a `shape` server; a case with `stopAfterSeconds`
// closes the screen that long after the question instead of waiting for its end.
void askOnScreen(benchmark::State &state, const char *shape, std::optional<int> stopAfterSeconds = {}) {
    BusinessServerProcess business;
    qputenv("VALDRIN_TEST_SERVER_URL", business.url().toUtf8());
    DualModeWorkspace ws(StorageMode::Server);
    AccountServer account(ws);
    FloodServerProcess chat(QString::fromLatin1(shape));
    ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
    ApiSeeder(ApiService::instance().baseUrl(), ApiService::instance().getToken().value_or(QString()))
        .put(QStringLiteral("/api/settings"), Json::object({{"deepseek_api_key", "sk-bench"}}));
    auto screen = std::make_unique<DataAssistantScreen>();
    screen->resize(800, 900);
    screen->show();
    if (!waitUntil([&] { return !screen->store().isLoadingHistory() && !screen->snapshot().isPreloading(); }, 60000)) {
        state.SkipWithError("the screen did not load");
        return;
    }
    int runs = 0;
    int whole = 0;
    qint64 longestStall = 0;
    double longestStallCpu = 0;
    std::optional<double> rssAtFirstPiece;
    QObject::connect(&screen->store().messageModel(), &QAbstractItemModel::dataChanged, [&] {
        if (!rssAtFirstPiece)
            rssAtFirstPiece = statusMb("VmRSS");
    });
    for (auto _ : state) {
        screen->findChild<QPlainTextEdit *>(QStringLiteral("questionField"))->setPlainText(QStringLiteral("多少钱"));
        StallMeter stall;
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("sendButton")), Qt::LeftButton);
        if (stopAfterSeconds) {
            waitUntil([] { return false; }, qint64(*stopAfterSeconds) * 1000);
            if (const qint64 ms = stall.longestMs(); ms > longestStall) {
                longestStall = ms;
                longestStallCpu = stall.longestCpuMs();
            }
            state.counters["growth_mb"] = statusMb("VmRSS") - rssAtFirstPiece.value_or(0);
            continue;
        }
        const bool answered = waitUntil([&] { return !screen->flow().isLoading(); }, 600000);
        const bool stored = waitUntil([&] { return !screen->store().isSyncing(); }, 60000);
        if (const qint64 ms = stall.longestMs(); ms > longestStall) {
            longestStall = ms;
            longestStallCpu = stall.longestCpuMs();
        }
        if (!answered || !stored)
            state.SkipWithError("the answer did not end");
        ++runs;
        if (lastAnswer(*screen) == ChatFlood::answerBeforeDone())
            ++whole;
    }
    state.counters["stall_ms"] = double(longestStall);
    state.counters["stall_cpu_ms"] = longestStallCpu;
    state.counters["chars"] = double(lastAnswer(*screen).size());
    reportMemoryAndLoad(state);
    if (stopAfterSeconds) {
        screen.reset(); // aborts the request under way
        return;
    }
    if (QByteArray(shape).startsWith("doneThen")) {
        state.counters["runs"] = runs;
        state.counters["whole_runs"] = whole;
    }
    state.SetLabel(lastAnswer(*screen).right(60).simplified().toStdString());
}

void BM_EndlessChatStreamOnScreen(benchmark::State &state) { askOnScreen(state, "endlessAnswer"); }
BENCHMARK(BM_EndlessChatStreamOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EndlessReasoningStreamOnScreen(benchmark::State &state) { askOnScreen(state, "endlessReasoning"); }
BENCHMARK(BM_EndlessReasoningStreamOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloodAfterDoneOnScreen(benchmark::State &state, const char *shape) { askOnScreen(state, shape); }
BENCHMARK_CAPTURE(BM_FloodAfterDoneOnScreen, bytes, "doneThenBytes")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FloodAfterDoneOnScreen, lines, "doneThenLines")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FloodAfterDoneOnScreen, garbage, "doneThenGarbage")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneByteDripOnScreen(benchmark::State &state) {
    askOnScreen(state, "drip",
                qEnvironmentVariableIsSet("VALDRIN_DRIP_SECONDS") ? qEnvironmentVariableIntValue("VALDRIN_DRIP_SECONDS") : 60);
}
BENCHMARK(BM_OneByteDripOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatAnswerInPiecesOnScreen(benchmark::State &state) { askOnScreen(state, "manyPieces"); }
BENCHMARK(BM_ChatAnswerInPiecesOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    setUpHeap(); // as the application does
    QApplication app(argc, argv);
    TestEnvironment env;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    waitForNoWorkInFlight();
    return 0;
}
