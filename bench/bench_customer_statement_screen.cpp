// The customer statement screen on a local workspace of 10,000 rows of one customer (6,000
// sales and returns, 4,000 receipts and refunds over a year): the time to open the screen until
// its first layout shows (the load through the repositories included), and the time to switch
// to each of the four layouts once the rows are loaded; and the CSV export of the 10,000 rows
// as the export button runs it (shared, so that no dialog waits), with the longest stall of the
// window's thread meanwhile ("stall_ms") beside the time the text takes to write ("text_ms"),
// which the window waited for whole when the text was written on its thread.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_customer_statement_screen

#include "exporting/export_service.h"
#include "fixtures/bench_stall_meter.h"
#include "fixtures/bench_statement_workspace.h"
#include "screens/customers/customer_detail_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;
constexpr qint64 kCustomer = 7;

struct BenchFixture : StatementWorkspace {
    BenchFixture()
        : StatementWorkspace(
              kRows,
              [](Db &d, qint64 user, qint64 workspace, int i, const QString &date) {
                  const bool sale = i % 5 != 2;
                  d.exec(QStringLiteral("INSERT INTO %1 (userId, workspaceId, productName, quantity, customerId, %2, %3, note)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                             .arg(sale ? QStringLiteral("sales") : QStringLiteral("returns"),
                                  sale ? QStringLiteral("saleDate") : QStringLiteral("returnDate"),
                                  sale ? QStringLiteral("totalSalePrice") : QStringLiteral("totalReturnPrice")),
                         {user, workspace, QStringLiteral("尿素"), 2.0, kCustomer, date, 25.5, QStringLiteral("备注")});
              },
              [](Db &d, qint64 user, qint64 workspace, int i, const QString &date) {
                  d.exec(QStringLiteral("INSERT INTO income (userId, workspaceId, incomeDate, customerId, amount, discount,"
                                        " paymentMethod) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {user, workspace, date, kCustomer, i % 5 == 3 ? 40.0 : -10.0, 1.0, QStringLiteral("现金")});
              }) {}
};

BenchFixture *current = nullptr;

void waitLoaded(CustomerDetailScreen *screen) {
    while (screen->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// The switches that lead from the unified flat layout to the layout of `target`: 0 unified
// flat, 1 separated flat, 2 separated grouped, 3 unified grouped.
void switchTo(CustomerDetailScreen *screen, int target) {
    if (target >= 1)
        screen->toggleViewMode();
    if (target >= 2)
        screen->toggleGroupByDate();
    if (target >= 3)
        screen->toggleViewMode();
}

void BM_OpenStatement(benchmark::State &state) {
    QWidget window;
    window.resize(1200, 900);
    auto *layout = new QVBoxLayout(&window);
    window.show();
    for (auto _ : state) {
        auto *screen = new CustomerDetailScreen(kCustomer, QStringLiteral("王五"), &window);
        layout->addWidget(screen);
        waitLoaded(screen);
        switchTo(screen, int(state.range(0)));
        screen->repaint();
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_OpenStatement)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One switch into the layout (its models filled from the loaded rows and painted).
void BM_SwitchLayout(benchmark::State &state) {
    QWidget window;
    window.resize(1200, 900);
    auto *layout = new QVBoxLayout(&window);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto *screen = new CustomerDetailScreen(kCustomer, QStringLiteral("王五"), &window);
        layout->addWidget(screen);
        waitLoaded(screen);
        state.ResumeTiming();
        switchTo(screen, int(state.range(0)));
        screen->repaint();
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwitchLayout)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// Takes the shared file and removes it.
class DiscardingShare : public ShareService {
public:
    QCoro::Task<> shareFile(QWidget *, QString path, QString) override {
        QFile::remove(path);
        ++shared;
        co_return;
    }
    int shared = 0;
};

void BM_StatementCsvExport(benchmark::State &state) {
    QWidget window;
    window.resize(1200, 900);
    auto *layout = new QVBoxLayout(&window);
    window.show();
    auto *screen = new CustomerDetailScreen(kCustomer, QStringLiteral("王五"), &window);
    layout->addWidget(screen);
    waitLoaded(screen);
    ExportService::Environment environment = ExportService::defaultEnvironment();
    const auto share = std::make_shared<DiscardingShare>();
    environment.share = share;
    ExportService::setEnvironmentForTests(environment);
    qint64 stall = 0;
    for (auto _ : state) {
        StallMeter meter;
        QCoro::waitFor(ExportService::exportCSV(ExportAction::share, QStringLiteral("王五_对账单"), screen, screen->textForExport()));
        stall = std::max(stall, meter.longestMs());
    }
    QElapsedTimer writing;
    writing.start();
    const QString text = QCoro::waitFor(screen->textForExport().written());
    state.counters["text_ms"] = double(writing.nsecsElapsed()) / 1e6;
    state.counters["stall_ms"] = double(stall);
    state.counters["text_kb"] = double(text.size()) * 2 / 1024;
    state.counters["shared"] = share->shared;
    ExportService::resetEnvironmentForTests();
    delete screen;
}
BENCHMARK(BM_StatementCsvExport)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) { return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current); }
