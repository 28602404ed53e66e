// The customer statement screen on a local workspace of 10,000 rows of one customer (6,000
// sales and returns, 4,000 receipts and refunds over a year): the time to open the screen until
// its first layout shows (the load through the repositories included), and the time to switch
// to each of the four layouts once the rows are loaded.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_customer_statement_screen

#include "bench_statement_workspace.h"
#include "screens/customers/customer_detail_screen.h"

#include <QApplication>
#include <QElapsedTimer>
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
        screen->_toggleViewMode();
    if (target >= 2)
        screen->_toggleGroupByDate();
    if (target >= 3)
        screen->_toggleViewMode();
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

} // namespace

int main(int argc, char **argv) { return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current); }
