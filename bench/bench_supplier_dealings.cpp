// A supplier's dealings at scale: 20,000 entries (10,000 purchases and returns, 10,000
// remittances and refunds of one supplier). Measures the entries being built as a load makes
// them, and one filter pass as each keystroke of the search field runs it.
//
//   build/bench/bench_supplier_dealings

#include "books/statements/supplier_dealings.h"
#include "fixtures/dealings_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEach = 10000;
constexpr qint64 kSupplier = 4;

SupplierDealings::Sources sources() {
    SupplierDealings::Sources s;
    DealingsBench::addNames(s.products, s.employees);
    for (int i = 0; i < kEach; ++i) {
        const QString date = QDate(2023, 1, 1).addDays(i % 700).toString(Qt::ISODate);
        Purchase purchase;
        purchase.id = i + 1;
        purchase.supplierId = kSupplier;
        purchase.productName = QStringLiteral("产品%1").arg(i % 25);
        purchase.quantity = (i % 6 == 0 ? -1 : 1) * (1 + i % 7);
        purchase.purchaseDate = date + QStringLiteral("T09:30:00");
        purchase.totalPurchasePrice = purchase.quantity * 10.5 * (i % 300);
        purchase.note = QStringLiteral("备注%1").arg(i);
        s.purchases.append(purchase);
        Remittance remittance;
        remittance.id = i + 1;
        remittance.supplierId = kSupplier;
        remittance.remittanceDate = date;
        remittance.amount = (i % 5 == 0 ? -1 : 1) * 33.3 * (i % 90);
        remittance.employeeId = 1 + i % 20;
        s.remittances.append(remittance);
    }
    return s;
}

void BM_BuildEntries(benchmark::State &state) {
    const SupplierDealings::Sources s = sources();
    for (auto _ : state) {
        Dealings::EntryList entries = SupplierDealings::buildEntries(kSupplier, s);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_BuildEntries)->Unit(benchmark::kMillisecond);

// One keystroke: the search pass with the default filters (0), or with a kind, a month and
// the amount sort as well (1).
void BM_SearchKeystroke(benchmark::State &state) {
    const Dealings::EntryList all = SupplierDealings::buildEntries(kSupplier, sources());
    DealingsBench::keystrokes(state, all, SupplierDealings::matchesType, state.range(0) != 0,
                              QStringLiteral("remittance"));
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
