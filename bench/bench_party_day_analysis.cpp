// Grouping 3 x 10,000 records (sales, returns, incomes) of 200 customers into the sales-income
// analysis's (day, customer) rows, then sorting and summing them as a load does.
//
//   build/bench/bench_party_day_analysis

#include "reports/party_day_analysis.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;

struct Input {
    QList<Party> customers;
    QList<PartyDayAnalysis::Entry> entries;
};

// Every value follows from the index, so each run groups the same data. Customers get ids 0 to
// 199, while sales use 0 to 249, which leaves 2,000 of the 10,000 sales without a loaded customer.
Input input() {
    Input in;
    for (int i = 0; i < 200; ++i) {
        Party p;
        p.id = i;
        p.name = QStringLiteral("客户%1").arg(i);
        in.customers.append(p);
    }
    QList<Sale> sales;
    QList<Return> returns;
    QList<Income> incomes;
    for (int i = 0; i < kRecords; ++i) {
        // The days run from 2024-01-01 to 2024-12-30. 365 and 200 first coincide after 14,600
        // steps, so no two of the 10,000 returns share both day and customer.
        const QString day = QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate);
        Sale s;
        s.saleDate = day;
        s.customerId = i % 250; // some ids name no loaded customer
        s.totalSalePrice = 88.8 + i % 7;
        sales.append(s);
        Return r;
        // Returns carry a time of day, unlike sales and incomes, so their dates match only by the
        // day part.
        r.returnDate = day + QStringLiteral("T10:00:00");
        r.customerId = i % 200;
        r.totalReturnPrice = 12.34;
        returns.append(r);
        Income inc;
        inc.incomeDate = day;
        // Every third income, starting with the first, names no customer.
        inc.customerId = i % 3 ? std::optional<qint64>(i % 200) : std::nullopt;
        inc.amount = 50.05;
        inc.discount = i % 5 ? 0 : 1.1;
        incomes.append(inc);
    }
    in.entries = PartyDayAnalysis::salesIncomeEntries(sales, returns, incomes);
    return in;
}

void BM_GroupSalesIncome(benchmark::State &state) {
    // Built before the loop, so making the records is not timed.
    const Input in = input();
    const PartyDayAnalysis::Definition &definition = PartyDayAnalysis::salesIncome();
    const PartyDayAnalysis::Filters filters;
    qsizetype rows = 0;
    for (auto _ : state) {
        // Grouped afresh in each pass, so the sort never starts from rows it has already ordered.
        QList<PartyDayAnalysis::AnalysisRow> grouped = PartyDayAnalysis::analyse(definition, in.entries, in.customers, filters);
        PartyDayAnalysis::sortRows(definition, grouped, QStringLiteral("date"), true);
        benchmark::DoNotOptimize(PartyDayAnalysis::summarize(definition, grouped));
        rows = grouped.size();
    }
    state.counters["records"] = 3 * kRecords;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_GroupSalesIncome)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
