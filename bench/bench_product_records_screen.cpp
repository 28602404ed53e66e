// The product detail and customer sales records screens on a local workspace of 10,000 rows of
// one product and one customer (purchases, sales and returns over a year): the time to open
// each screen until its table shows (the reads through the repositories included), the product
// detail's in-memory re-sort, and a full reload of the sales records after a change of order.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_product_records_screen

#include "dual_mode_workspace.h"
#include "fixtures/bench_workspace_main.h"
#include "screens/customers/customer_records_screen.h"
#include "screens/products/product_detail_screen.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;
constexpr qint64 kCustomer = 7;

struct BenchFixture {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    BenchFixture() {
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        const qint64 user = ws.userId(), workspace = ws.workspaceId();
        auto seed = [user, workspace](Db &d) {
            for (int i = 0; i < kRows; ++i) {
                const QString date = QDate(2023, 1, 1).addDays(i % 365).toString(Qt::ISODate);
                const int kind = i % 4; // purchases, two sales, returns
                const QString table = kind == 0 ? QStringLiteral("purchases") : kind == 3 ? QStringLiteral("returns")
                                                                                          : QStringLiteral("sales");
                const QString dateColumn = kind == 0 ? QStringLiteral("purchaseDate")
                                           : kind == 3 ? QStringLiteral("returnDate")
                                                       : QStringLiteral("saleDate");
                const QString totalColumn = kind == 0 ? QStringLiteral("totalPurchasePrice")
                                            : kind == 3 ? QStringLiteral("totalReturnPrice")
                                                        : QStringLiteral("totalSalePrice");
                const QString partyColumn = kind == 0 ? QStringLiteral("supplierId") : QStringLiteral("customerId");
                d.exec(QStringLiteral("INSERT INTO %1 (userId, workspaceId, productName, quantity, %2, %3, %4, note)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(table, partyColumn, dateColumn, totalColumn),
                       {user, workspace, QStringLiteral("尿素"), 2.0, kCustomer, date, 25.5, QStringLiteral("备注")});
            }
        };
        await(DatabaseHelper::instance().run(seed));
    }
};

BenchFixture *current = nullptr;

Json productMap() {
    Json map = Json::object();
    map["id"] = 1;
    map["name"] = "尿素";
    map["stock"] = 100;
    map["unit"] = "袋";
    map["supplierId"] = kCustomer;
    return map;
}

template <typename Screen>
void waitLoaded(Screen *screen) {
    while (screen->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

struct Host {
    QWidget window;
    QVBoxLayout *layout;
    Host() : layout(new QVBoxLayout(&window)) {
        window.resize(1200, 900);
        window.show();
    }
};

void BM_OpenProductDetail(benchmark::State &state) {
    Host host;
    for (auto _ : state) {
        auto *screen = new ProductDetailScreen(productMap(), &host.window);
        host.layout->addWidget(screen);
        waitLoaded(screen);
        screen->repaint();
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_OpenProductDetail)->Unit(benchmark::kMillisecond);

// The sort toggle: the loaded rows sorted again in memory and the table repainted.
void BM_ResortProductDetail(benchmark::State &state) {
    Host host;
    auto *screen = new ProductDetailScreen(productMap(), &host.window);
    host.layout->addWidget(screen);
    waitLoaded(screen);
    for (auto _ : state) {
        screen->toggleSortOrder();
        screen->repaint();
    }
    delete screen;
}
BENCHMARK(BM_ResortProductDetail)->Unit(benchmark::kMillisecond);

void BM_OpenCustomerRecords(benchmark::State &state) {
    Host host;
    for (auto _ : state) {
        auto *screen = new CustomerRecordsScreen(kCustomer, QStringLiteral("王五"), &host.window);
        host.layout->addWidget(screen);
        waitLoaded(screen);
        screen->repaint();
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows * 3 / 4;
}
BENCHMARK(BM_OpenCustomerRecords)->Unit(benchmark::kMillisecond);

// A change of order: every table read again, the rows rebuilt and the table repainted.
void BM_ReloadCustomerRecords(benchmark::State &state) {
    Host host;
    auto *screen = new CustomerRecordsScreen(kCustomer, QStringLiteral("王五"), &host.window);
    host.layout->addWidget(screen);
    waitLoaded(screen);
    for (auto _ : state) {
        screen->toggleSortOrder();
        waitLoaded(screen);
        screen->repaint();
    }
    delete screen;
}
BENCHMARK(BM_ReloadCustomerRecords)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current); }
