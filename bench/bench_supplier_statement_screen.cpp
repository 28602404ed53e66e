// The supplier statement screen on a local workspace of 20,000 rows of one supplier (12,000
// purchases and returns, 8,000 remittances and refunds over a year): the time from opening the
// screen, its four reads included, to the first paint of the flat table and of the day groups.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_supplier_statement_screen

#include "fixtures/bench_statement_workspace.h"
#include "screens/suppliers/supplier_detail_screen.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 20000;
constexpr qint64 kSupplier = 3;

struct BenchFixture : StatementWorkspace {
    BenchFixture()
        : StatementWorkspace(
              kRows,
              [](Db &d, qint64 user, qint64 workspace, int i, const QString &date) {
                  d.exec(QStringLiteral("INSERT INTO purchases (userId, workspaceId, productName, quantity, supplierId,"
                                        " purchaseDate, totalPurchasePrice, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {user, workspace, QStringLiteral("尿素"), i % 5 == 2 ? -1.0 : 2.0, kSupplier, date, 25.5,
                          QStringLiteral("备注")});
              },
              [](Db &d, qint64 user, qint64 workspace, int i, const QString &date) {
                  d.exec(QStringLiteral("INSERT INTO remittance (userId, workspaceId, remittanceDate, supplierId, amount,"
                                        " paymentMethod) VALUES (?, ?, ?, ?, ?, ?)"),
                         {user, workspace, date, kSupplier, i % 5 == 3 ? 40.0 : -10.0, QStringLiteral("现金")});
              }) {}
};

BenchFixture *current = nullptr;

// Arg 0: the unified table; 1: the unified day groups.
void BM_OpenStatement(benchmark::State &state) {
    QWidget window;
    window.resize(1200, 900);
    auto *layout = new QVBoxLayout(&window);
    window.show();
    for (auto _ : state) {
        auto *screen = new SupplierDetailScreen(kSupplier, QStringLiteral("丰收农资"), &window);
        layout->addWidget(screen);
        while (screen->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (state.range(0) == 1)
            screen->toggleGroupByDate();
        screen->repaint();
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_OpenStatement)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current); }
