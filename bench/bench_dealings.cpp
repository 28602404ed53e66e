// A customer's dealings at scale: 30,000 entries (10,000 sales, returns and incomes of one
// customer). Measures the entries being built and sorted as a load leaves them, and one filter
// pass as each keystroke of the search field runs it (search, type, date and sort together).
//
//   build/bench/bench_dealings

#include "books/statements/dealings.h"
#include "fixtures/dealings_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEach = 10000;
constexpr qint64 kCustomer = 7;

CustomerDealings::Sources sources() {
    CustomerDealings::Sources s;
    DealingsBench::addNames(s.products, s.employees);
    for (int i = 0; i < kEach; ++i) {
        const QString date = QDate(2023, 1, 1).addDays(i % 700).toString(Qt::ISODate);
        Sale sale;
        sale.id = i + 1;
        sale.customerId = kCustomer;
        sale.productName = QStringLiteral("产品%1").arg(i % 25);
        sale.quantity = 1 + i % 7;
        sale.saleDate = date;
        sale.totalSalePrice = 10.5 * (i % 300);
        sale.note = QStringLiteral("备注%1").arg(i);
        s.sales.append(sale);
        Return ret;
        ret.id = i + 1;
        ret.customerId = kCustomer;
        ret.productName = sale.productName;
        ret.quantity = 1;
        ret.returnDate = date + QStringLiteral("T10:00:00");
        ret.totalReturnPrice = 12.0 * (i % 50);
        s.returns.append(ret);
        Income income;
        income.id = i + 1;
        income.customerId = kCustomer;
        income.incomeDate = date;
        income.amount = (i % 5 == 0 ? -1 : 1) * 33.3 * (i % 90);
        income.discount = i % 3;
        income.employeeId = 1 + i % 20;
        s.incomes.append(income);
    }
    return s;
}

const Clock &kClock = DealingsBench::clock;

void BM_BuildEntries(benchmark::State &state) {
    const CustomerDealings::Sources s = sources();
    for (auto _ : state) {
        Dealings::EntryList entries = CustomerDealings::buildEntries(kCustomer, s, kClock);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_BuildEntries)->Unit(benchmark::kMillisecond);

void BM_FilterPass(benchmark::State &state) {
    const Dealings::EntryList all = CustomerDealings::buildEntries(kCustomer, sources(), kClock);
    DealingsBench::keystrokes(state, all, CustomerDealings::matchesType, state.range(0) != 0,
                              QStringLiteral("income_positive"));
}
BENCHMARK(BM_FilterPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
