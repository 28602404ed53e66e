// The product list on a local workspace of 100,000 products: the time from opening the screen
// to its first rows (every page of the load, the suppliers, the search texts, the sort by
// pinyin and the letter index), and one keystroke of the search field through the screen (the
// filter pass with the supplier filter set, and the model's reset).
//
// Runs offscreen: QT_QPA_PLATFORM=offscreen ./bench_product_list_screen

#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "fixtures/bench_list_screen.h"
#include "fixtures/bench_workspace_main.h"
#include "screens/products/product_screen.h"
#include "test_support.h"
#include "views/parties/product_list_model.h"

#include <QApplication>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

namespace {

constexpr int kProducts = 100000;
constexpr int kSuppliers = 50;

// Products as a shop names them, a kind and a grade with a number, a third with a
// description, most with one of 50 suppliers.
struct BenchFixture {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    BenchFixture() {
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        const qint64 user = ws.userId(), workspace = ws.workspaceId();
        const auto seed = [user, workspace](Db &d) {
            for (int s = 1; s <= kSuppliers; ++s)
                d.exec(QStringLiteral("INSERT INTO suppliers (id, userId, workspaceId, name) VALUES (?, ?, ?, ?)"),
                       {s, user, workspace, QStringLiteral("供应商%1").arg(s)});
            const QStringList kinds{QStringLiteral("尿素"), QStringLiteral("复合肥"), QStringLiteral("Potash"),
                                    QStringLiteral("种子"), QStringLiteral("农药")};
            const QStringList units{QStringLiteral("斤"), QStringLiteral("公斤"), QStringLiteral("袋")};
            for (int i = 0; i < kProducts; ++i) {
                const QVariant supplier = i % 5 == 0 ? QVariant() : QVariant(1 + i % kSuppliers);
                const QVariant description = i % 3 == 0 ? QVariant(QStringLiteral("高氮型，适合小麦")) : QVariant();
                d.exec(QStringLiteral("INSERT INTO products (userId, workspaceId, name, description, stock, unit, supplierId, "
                                      "version, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                       {user, workspace, kinds.at(i % kinds.size()) + QStringLiteral("%1号").arg(i), description,
                        (i % 100) * 2.5, units.at(i % units.size()), supplier, QStringLiteral("2024-01-01T08:00:00.000"),
                        QStringLiteral("2024-01-02T08:00:00.000")});
            }
        };
        await(DatabaseHelper::instance().transaction(seed));
    }
};

BenchFixture *current = nullptr;

// Opening the screen until its first rows are in the model.
void BM_ProductScreen_FirstRows(benchmark::State &state) { benchFirstRows<ProductScreen>(state, kProducts, 400); }
BENCHMARK(BM_ProductScreen_FirstRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// One keystroke in the screen's search field, with and without a supplier chosen.
void BM_ProductScreen_Keystroke(benchmark::State &state) {
    ProductScreen screen;
    QSignalSpy loads(&screen, &ProductScreen::loadFinished);
    waitForLoad(loads, 1);
    if (state.range(0) == 1)
        screen.setSupplierFilter(QStringLiteral("供应商7"));
    benchKeystrokes(state, screen.findChild<RecordSearchField *>()->edit(), screen.model(),
                    {QStringLiteral("尿"), QStringLiteral("尿素1"), QStringLiteral("pot"), QString()});
}
BENCHMARK(BM_ProductScreen_Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current);
}
