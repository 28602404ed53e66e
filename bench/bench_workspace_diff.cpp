// The difference engine on large data sets:
//   BM_DiffIdentical100k     two identical data sets of 100,000 sales each (the right one under
//                            other ids), every sale unchanged
//   BM_DiffRenamedCustomer   10,000 sales of which 3,000 belong to one customer, renamed on the
//                            right: every one of those sales pairs across identities
//   BM_DiffRenamedAlike      the same rename with the 3,000 sales all alike but for their
//                            customer, so that every left-right pair of them is a candidate
//                            (9,000,000 candidates, the cost bound of the matching)
// Run it by hand: build/bench/bench_workspace_diff.

#include "compare/workspace_diff.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

Json text(const QString &s) { return Json(JsonUtils::toStd(s)); }

Json customers(qint64 firstId, int count, const QString &firstName) {
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"id", firstId + i},
                        {"userId", 1},
                        {"name", text(i == 0 ? firstName : QStringLiteral("客户%1").arg(i))},
                        {"note", i % 3 ? Json("常客") : Json()}});
    return rows;
}

// `count` sales spread over 500 customers, 2,000 products and a year of dates; the first
// `firstCustomerSales` belong to the first customer, and with `alike` they are all one product
// on one day with one quantity and total.
Json salesData(int count, qint64 firstId, const QString &firstCustomer, int firstCustomerSales, bool alike) {
    Json data = Json::object();
    data["customers"] = customers(firstId, 500, firstCustomer);
    Json sales = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool first = i < firstCustomerSales;
        const int customer = first ? 0 : 1 + i % 499;
        const bool same = first && alike;
        sales.push_back({{"id", firstId + i},
                         {"userId", 1},
                         {"productName", text(QStringLiteral("产品%1").arg(same ? 0 : i % 2000))},
                         {"quantity", same ? 1.0 : double(i % 9 + 1)},
                         {"customerId", firstId + customer},
                         {"saleDate", text(same ? QStringLiteral("2024-05-01")
                                                : QStringLiteral("2024-%1-%2")
                                                      .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                                      .arg(i % 28 + 1, 2, 10, QLatin1Char('0')))},
                         {"totalSalePrice", same ? 12.5 : (i % 9 + 1) * 12.5},
                         {"note", same ? Json() : text(QString::number(i))},
                         {"created_at", "2024-05-01T08:00:00.000"}});
    }
    data["sales"] = std::move(sales);
    return data;
}

void runDiff(benchmark::State &state, const Json &input) {
    for (auto _ : state) {
        const Json report = buildWorkspaceDiffReport(input);
        benchmark::DoNotOptimize(report);
    }
}

void BM_DiffIdentical100k(benchmark::State &state) {
    const Json input = {{"leftData", {{"data", salesData(100000, 1, QStringLiteral("张三"), 0, false)}}},
                        {"rightData", {{"data", salesData(100000, 700000, QStringLiteral("张三"), 0, false)}}}};
    runDiff(state, input);
}

void BM_DiffRenamedCustomer(benchmark::State &state) {
    const Json input = {{"leftData", salesData(10000, 1, QStringLiteral("张三"), 3000, false)},
                        {"rightData", salesData(10000, 1, QStringLiteral("张三丰"), 3000, false)}};
    runDiff(state, input);
}

void BM_DiffRenamedAlike(benchmark::State &state) {
    const Json input = {{"leftData", salesData(10000, 1, QStringLiteral("张三"), 3000, true)},
                        {"rightData", salesData(10000, 1, QStringLiteral("张三丰"), 3000, true)}};
    runDiff(state, input);
}

} // namespace

BENCHMARK(BM_DiffIdentical100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiffRenamedCustomer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiffRenamedAlike)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
