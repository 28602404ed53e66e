// Reading large answers with the one JSON reader: one object with a million keys (11 MB, within
// the answer size limit) and a page of 100,000 records of 10 fields. Each must stay well within
// a second: the work grows linearly with the text, not with the square of an object's size.

#include "utils/json_utils.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace {

// {"k0":0,"k1":1,...}: the shape that made the per-member key search quadratic.
QByteArray oneWideObject(int keys) {
    QByteArray text = "{";
    text.reserve(qsizetype(keys) * 12);
    for (int i = 0; i < keys; ++i) {
        if (i > 0)
            text += ',';
        text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i % 10);
    }
    return text + '}';
}

// A page of records, each with the fields of a sale record.
QByteArray manyRecords(int records) {
    QByteArray text = R"({"success":true,"message":"ok","data":{"items":[)";
    text.reserve(qsizetype(records) * 200);
    for (int i = 0; i < records; ++i) {
        if (i > 0)
            text += ',';
        const QByteArray n = QByteArray::number(i);
        text += R"({"id":)" + n + R"(,"productName":"尿素)" + n + R"(","quantity":)" + QByteArray::number(i % 97) +
                R"(.5,"unitPrice":12.3,"totalPrice":1200.45,"customerName":"张三","saleDate":"2024-03-05T14:07:09",)"
                R"("note":"","version":1,"deleted":false})";
    }
    return text + R"(],"total":)" + QByteArray::number(records) + "}}";
}

void BM_OneObjectOfAMillionKeys(benchmark::State &state) {
    const QByteArray text = oneWideObject(1000000);
    for (auto _ : state) {
        Json value = JsonUtils::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_OneObjectOfAMillionKeys)->Unit(benchmark::kMillisecond);

void BM_HundredThousandRecordsOfTenFields(benchmark::State &state) {
    const QByteArray text = manyRecords(100000);
    for (auto _ : state) {
        Json value = JsonUtils::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_HundredThousandRecordsOfTenFields)->Unit(benchmark::kMillisecond);

// A header read from a large file: the rest is read and passed over.
void BM_KeepingTwoMembersOfAMillion(benchmark::State &state) {
    const QByteArray text = oneWideObject(1000000);
    for (auto _ : state) {
        Json value = JsonUtils::parseKeepingMembers(text, {"k5", "k999999"});
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_KeepingTwoMembersOfAMillion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
