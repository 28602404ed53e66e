// A customer's dealings at scale: 30,000 entries (10,000 sales, returns and incomes of one
// customer). Measures the entries being built and sorted as a load leaves them, and one filter
// pass as each keystroke of the search field runs it (search, type, date and sort together).
//
//   build/bench/bench_dealings

#include "utils/dealings.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEach = 10000;
constexpr qint64 kCustomer = 7;

CustomerDealings::Sources sources() {
    CustomerDealings::Sources s;
    for (int i = 0; i < 20; ++i) {
        Product p;
        p.name = QStringLiteral("产品%1").arg(i);
        p.unit = ProductUnit::bag;
        s.products.append(p);
        Employee e;
        e.id = i + 1;
        e.name = QStringLiteral("员工%1").arg(i);
        s.employees.append(e);
    }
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

const Clock kClock = [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 19800)); };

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
    // The keystrokes of "产品1" and of an amount, then a type, a month and an amount sort.
    const QStringList queries{QStringLiteral("产"), QStringLiteral("产品"), QStringLiteral("产品1"),
                              QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("")};
    Dealings::Filter filter;
    filter.type = state.range(0) ? QStringLiteral("income_positive") : QStringLiteral("all");
    filter.dateFilter = state.range(0) ? QStringLiteral("month") : QStringLiteral("all");
    filter.sortBy = state.range(0) ? QStringLiteral("amount") : QStringLiteral("date");
    int i = 0;
    for (auto _ : state) {
        filter.query = queries.at(i++ % queries.size());
        Dealings::Outcome outcome = Dealings::applyFiltersAndSort(all, filter, CustomerDealings::matchesType, kClock);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_FilterPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
