// The purchase table screen of 10,000 records: the time to build it and show it (its model,
// its column widths from a sample of rows, one paint), and the time to build its CSV text.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_report_table_screen

#include "screens/reports/report_table_screen.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

// Two benchmarks share one set of generated purchase records, products and suppliers, made before
// their timing loops so that generating it isn't measured. One builds a new screen in a shown
// window on each iteration, the other asks a single screen for its CSV text again and again. Both
// need the QApplication that main() creates before running them.
constexpr int kRecords = 10000;

SupplierReportTableValues values() {
    SupplierReportTableValues v;
    for (int i = 0; i < 200; ++i) {
        v.products.append(Json{{"name", QStringLiteral("产品%1").arg(i).toStdString()}, {"unit", "袋"}});
        v.suppliers.append(Json{{"id", i}, {"name", QStringLiteral("供应商%1").arg(i).toStdString()}});
    }
    // Supplier ids run from 0 to 249 but only 0 to 199 exist, so record 200 names a supplier that
    // isn't in the list. Every ninth record, from record 0, has a negative quantity and total.
    for (int i = 0; i < kRecords; ++i)
        v.records.append(Json{{"purchaseDate", QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate).toStdString()},
                          {"productName", QStringLiteral("产品%1").arg(i % 200).toStdString()},
                          {"quantity", i % 9 == 0 ? -2.5 : 4.0},
                          {"supplierId", i % 250},
                          {"totalPurchasePrice", i % 9 == 0 ? -30.0 : 88.8},
                          {"note", i % 3 ? "备注,带逗号" : ""}});
    return v;
}

void BM_OpenPurchaseTable(benchmark::State &state) {
    const SupplierReportTableValues v = values();
    QWidget window;
    window.resize(1200, 900);
    auto *layout = new QVBoxLayout(&window);
    window.show();
    for (auto _ : state) {
        auto *screen = new PurchaseTableScreen(v, systemClock(), &window);
        layout->addWidget(screen);
        screen->repaint();
        // Deleting the screen stays out of the measured time, and takes it out of the window
        // before the next iteration adds another.
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_OpenPurchaseTable)->Unit(benchmark::kMillisecond);

void BM_PurchaseCsvText(benchmark::State &state) {
    const PurchaseTableScreen screen(values(), systemClock());
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.table().csvText(QStringLiteral("用户"), systemClock()));
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_PurchaseCsvText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Initialize takes its own flags out of argv, so whatever is left counts as unrecognized
    // below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
