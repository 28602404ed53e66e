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
#include <sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

// BENCH_SALES sets the number of sales (default 100,000; 1000000 for a million).
const int kSales = qEnvironmentVariableIsSet("BENCH_SALES") ? qEnvironmentVariableIntValue("BENCH_SALES") : 100000;

QCoro::Task<std::optional<Json>> noDialog(QWidget *, QList<Product>, QList<Customer>, QList<Supplier>,
                                          std::optional<StockRecord>, RecordSave, std::optional<GoodsEntries>) {
    co_return std::nullopt;
}

struct BenchFixture {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    BenchFixture() {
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

BenchFixture *current = nullptr;

// One SELECT of every sale in the list's order through a connection of its own, read to the
// last column (the median of three), in milliseconds.
double rawReadMs() {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabaseHelper::instance().databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM sales ORDER BY COALESCE(saleDate, created_at) DESC, id DESC", -1, &stmt, nullptr);
        qint64 bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                bytes += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c) : 8;
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    sqlite3_close_v2(db);
    std::sort(times.begin(), times.end());
    return times[1];
}

SalesScreen *openScreen() { return openLoadedScreen<SalesScreen>(ListScreenOpener::standard(), &noDialog); }

// Until every sale is listed with its count and search ready (see benchOpenRecordList), and
// "raw_read_ms", one SELECT of every sale in the list's order.
void BM_OpenSales(benchmark::State &state) {
    benchOpenRecordList<SalesScreen>(state, kSales, ListScreenOpener::standard(), &noDialog);
    state.counters["raw_read_ms"] = rawReadMs();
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
    return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current);
}
