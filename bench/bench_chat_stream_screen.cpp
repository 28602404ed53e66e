// The same chat streams as bench_chat_stream, asked from the data assistant screen (question
// flow, conversation, list and answer bubbles, offscreen) against the fake business server: the
// longest stall of the UI thread from the question to its stored answer ("stall_ms"), the peak
// memory of the process ("peak_rss_mb") and the length of the answer shown ("chars"), for
//   - BM_EndlessChatStreamOnScreen: data lines as fast as a loopback server can send them,
//   - BM_ChatAnswerInPiecesOnScreen: an answer of 100,000 one-character pieces, then "[DONE]".
// Run one benchmark per process for its own peak memory:
//   QT_QPA_PLATFORM=offscreen ./bench_chat_stream_screen --benchmark_filter=Endless

#include "account_server.h"
#include "api_seeder.h"
#include "assistant/assistant_question_flow.h"
#include "bench_chat_stream_server.h"
#include "bench_stall_meter.h"
#include "dual_mode_workspace.h"
#include "screens/data_assistant/data_assistant_screen.h"
#include "services/api_service.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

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

void askOnScreen(benchmark::State &state, const QByteArray &body, const QByteArray &tail) {
    DualModeWorkspace ws(StorageMode::Server);
    AccountServer account(ws);
    StreamingServer chat(body, tail);
    ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
    ApiSeeder(ApiService::instance().baseUrl(), ApiService::instance().getToken().value_or(QString()))
        .put(QStringLiteral("/api/settings"), Json::object({{"deepseek_api_key", "sk-bench"}}));
    DataAssistantScreen screen;
    screen.resize(800, 900);
    screen.show();
    if (!waitUntil([&] { return !screen.store()._isLoadingHistory() && !screen.snapshot()._isPreloading(); }, 60000)) {
        state.SkipWithError("the screen did not load");
        return;
    }
    for (auto _ : state) {
        screen.findChild<QPlainTextEdit *>(QStringLiteral("questionField"))->setPlainText(QStringLiteral("多少钱"));
        StallMeter stall;
        QTest::mouseClick(screen.findChild<QToolButton *>(QStringLiteral("sendButton")), Qt::LeftButton);
        const bool answered = waitUntil([&] { return !screen.flow()._isLoading(); }, 600000);
        const bool stored = waitUntil([&] { return !screen.store().isSyncing(); }, 60000);
        state.counters["stall_ms"] = double(stall.longestMs());
        if (!answered || !stored)
            state.SkipWithError("the answer did not end");
    }
    state.counters["peak_rss_mb"] = peakMemoryMb();
    const QList<Json> &messages = screen.store()._messages().messages();
    const QString answer = messages.isEmpty() ? QString() : JsonUtils::textAt(messages.last(), {"content"});
    state.counters["chars"] = double(answer.size());
    state.SetLabel(answer.right(60).simplified().toStdString());
}

void BM_EndlessChatStreamOnScreen(benchmark::State &state) { askOnScreen(state, QByteArray(), endlessLine()); }
BENCHMARK(BM_EndlessChatStreamOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatAnswerInPiecesOnScreen(benchmark::State &state) { askOnScreen(state, answerInPieces(100000), QByteArray()); }
BENCHMARK(BM_ChatAnswerInPiecesOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestEnvironment env;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    waitForNoWorkInFlight();
    return 0;
}
