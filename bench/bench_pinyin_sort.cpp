// Ordering a long name list by pinyin: every name's sort key is built once, then the list is
// sorted by the keys (never a key per comparison).

#include "books/entity_sort.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNameCount = 100000;

// Names as a shop's customer and supplier lists hold them: a surname and one or two given-name
// characters, some traditional, some with a number or Latin letters, some shop names.
QStringList makeNames(int count) {
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤張陳楊黃趙劉");
    const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂文华红梅玉兵建国志红波宇鑫浩宏海峰林晨欣怡子轩梓涵一诺佳琪雨萱俊杰浩然绿叶丰收農資種子化肥农资种子");
    const QStringList suffixes{QString(), QString(), QString(), QStringLiteral("农资店"), QStringLiteral("2号"),
                               QStringLiteral(" Farm"), QStringLiteral("合作社")};
    std::mt19937 rng(20240305);
    auto pick = [&rng](const QString &pool) { return pool.at(std::uniform_int_distribution<qsizetype>(0, pool.size() - 1)(rng)); };
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name(pick(surnames));
        const int givenLength = std::uniform_int_distribution<int>(1, 2)(rng);
        for (int k = 0; k < givenLength; ++k)
            name += pick(given);
        name += suffixes.at(std::uniform_int_distribution<qsizetype>(0, suffixes.size() - 1)(rng));
        names << name;
    }
    return names;
}

const QStringList &names() {
    static const QStringList list = makeNames(kNameCount);
    return list;
}

std::vector<QString> buildKeys(const QStringList &list) {
    std::vector<QString> keys;
    keys.reserve(list.size());
    for (const QString &name : list)
        keys.push_back(EntitySort::buildPinyinSortKey(name));
    return keys;
}

// Keys once per name, then an index sort by key (the name breaks ties).
void BM_PinyinKeysThenSort(benchmark::State &state) {
    const QStringList &list = names();
    for (auto _ : state) {
        const std::vector<QString> keys = buildKeys(list);
        std::vector<int> order(list.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int byKey = keys[a].compare(keys[b]);
            return byKey != 0 ? byKey < 0 : list[a] < list[b];
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}
BENCHMARK(BM_PinyinKeysThenSort)->Unit(benchmark::kMillisecond);

// The keys alone on a new thread each time: its converter is cloned and its cache starts
// empty, as on the first list a screen sorts.
void BM_PinyinKeysFreshThread(benchmark::State &state) {
    const QStringList &list = names();
    for (auto _ : state) {
        double seconds = 0;
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(buildKeys(list));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        worker.join();
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}
BENCHMARK(BM_PinyinKeysFreshThread)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sorting alone, keys made beforehand.
void BM_SortByReadyKeys(benchmark::State &state) {
    const QStringList &list = names();
    const std::vector<QString> keys = buildKeys(list);
    for (auto _ : state) {
        std::vector<int> order(list.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_SortByReadyKeys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
