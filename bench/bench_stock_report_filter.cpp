// One keystroke of the stock report's search over 10,000 products: the supplier test and the
// lower-cased text test in one pass, as every change of the search text runs it.
//
//   build/bench/bench_stock_report_filter

#include "reports/stock_report.h"

#include <benchmark/benchmark.h>

namespace {

StockReport::Index index() {
    QList<Product> products;
    QList<Supplier> suppliers;
    for (int i = 0; i < 50; ++i) {
        Supplier s;
        s.id = i + 1;
        s.name = QStringLiteral("供应商%1").arg(i);
        suppliers.append(s);
    }
    for (int i = 0; i < 10000; ++i) {
        Product p;
        p.id = i + 1;
        p.name = QStringLiteral("复合肥 NPK-%1").arg(i);
        if (i % 3)
            p.description = QStringLiteral("Nitrogen 含量 %1%").arg(i % 40);
        p.supplierId = i % 5 ? std::optional<qint64>(i % 50 + 1) : std::nullopt;
        products.append(p);
    }
    return StockReport::Index(products, suppliers);
}

void keystroke(benchmark::State &state) {
    const StockReport::Index in = index();
    const std::optional<qint64> supplier = state.range(0) ? std::optional<qint64>(7) : std::nullopt;
    for (auto _ : state)
        benchmark::DoNotOptimize(in.filter(QStringLiteral(" npk-12 "), supplier));
}
BENCHMARK(keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
