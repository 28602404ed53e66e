#pragma once

// What the dealings benchmarks share: the products and employees the entries look up, a fixed
// clock, and the filter pass run as the keystrokes of the search field run it.

#include "books/statements/dealings.h"

#include <benchmark/benchmark.h>

namespace DealingsBench {

// 20 products "产品0".. in bags and 20 employees "员工0".. with ids 1 to 20.
inline void addNames(QList<Product> &products, QList<Employee> &employees) {
    for (int i = 0; i < 20; ++i) {
        Product p;
        p.name = QStringLiteral("产品%1").arg(i);
        p.unit = ProductUnit::bag;
        products.append(p);
        Employee e;
        e.id = i + 1;
        e.name = QStringLiteral("员工%1").arg(i);
        employees.append(e);
    }
}

inline const Clock clock = [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 19800)); };

// One filter pass per iteration, the query cycling through the keystrokes of "产品1" and of an
// amount; with `narrowed`, also `type`, the current month and the amount sort.
inline void keystrokes(benchmark::State &state, const Dealings::EntryList &all, const Dealings::TypeTest &typeTest,
                       bool narrowed, const QString &type) {
    const QStringList queries{QStringLiteral("产"), QStringLiteral("产品"), QStringLiteral("产品1"),
                              QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("")};
    Dealings::Filter filter;
    filter.type = narrowed ? type : QStringLiteral("all");
    filter.dateFilter = narrowed ? QStringLiteral("month") : QStringLiteral("all");
    filter.sortBy = narrowed ? QStringLiteral("amount") : QStringLiteral("date");
    int i = 0;
    for (auto _ : state) {
        filter.query = queries.at(i++ % queries.size());
        Dealings::Outcome outcome = Dealings::applyFiltersAndSort(all, filter, typeTest, clock);
        benchmark::DoNotOptimize(outcome);
    }
}

} // namespace DealingsBench
