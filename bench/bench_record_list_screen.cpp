// The sales screen on a local workspace of 100,000 sales: opening it (every sale read in pages
// of 1,000, the rows and their search texts built, the list laid out), one keystroke's search
// over all of them, and a scroll from the top to the end of the list. Run with
// QT_QPA_PLATFORM=offscreen.
//
// BENCH_INDEX: a CREATE INDEX statement to try out on the sales before measuring.

#include "bench_list_screen.h"
#include "bench_workspace_main.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "screens/sales/sales_screen.h"
#include "test_support.h"
#include "widgets/record_search_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSales = 100000;

QCoro::Task<std::optional<Json>> noDialog(QWidget *, QList<Product>, QList<Customer>, QList<Supplier>,
                                          std::optional<StockRecord>) {
    co_return std::nullopt;
}

struct Workspace {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    Workspace() {
        ws.addProduct(QStringLiteral("尿素"), 1e12);
        ws.addProduct(QStringLiteral("复合肥"), 1e12);
        const qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("老王"));
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        // One statement makes every sale: three products in turn, a date in 2023 (none for
        // every tenth), a note on every seventh.
        execNow(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO sales (userId, workspaceId, productName, quantity, customerId, saleDate, totalSalePrice, "
                    "note, created_at) SELECT ?, ?, CASE i % 3 WHEN 0 THEN '尿素' WHEN 1 THEN '复合肥' ELSE '磷肥' END, "
                    "i % 50 + 1, ?, CASE WHEN i % 10 = 0 THEN NULL ELSE date('2023-01-01', '+' || (i % 365) || ' days') END, "
                    "12.5, CASE WHEN i % 7 = 0 THEN '赊账' ELSE NULL END, '2023-01-01T08:00:00.000' FROM n")
                    .arg(kSales),
                {ws.userId(), ws.workspaceId(), customer});
        if (qEnvironmentVariableIsSet("BENCH_INDEX"))
            execNow(QString::fromUtf8(qgetenv("BENCH_INDEX")));
    }
};

Workspace *current = nullptr;

SalesScreen *openScreen() { return openLoadedScreen<SalesScreen>(ListScreenOpener::standard(), &noDialog); }

void BM_OpenSales(benchmark::State &state) {
    qint64 stall = 0;
    for (auto _ : state) {
        SalesScreen *screen = openLoadedScreenMeasured<SalesScreen>(&stall, ListScreenOpener::standard(), &noDialog);
        benchmark::DoNotOptimize(screen->shownRecords()->rowCount());
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = double(stall);
}

void BM_SearchOneKeystroke(benchmark::State &state) {
    SalesScreen *screen = openScreen();
    benchKeystrokes(state, screen->searchField()->edit(), screen->shownRecords(),
                    {QStringLiteral("复合肥 2023-"), QStringLiteral("复合肥 2023-0")});
    delete screen;
}

void BM_ScrollToTheEnd(benchmark::State &state) {
    SalesScreen *screen = openScreen();
    QListView *view = screen->listView();
    for (auto _ : state) {
        view->scrollToTop();
        QCoreApplication::processEvents();
        view->scrollToBottom();
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view->verticalScrollBar()->value());
    }
    delete screen;
}

BENCHMARK(BM_OpenSales)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchOneKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksOnWorkspace<Workspace, QApplication>(argc, argv, current);
}
