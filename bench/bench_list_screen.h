#pragma once

// What the list-screen benchmarks share: opening a screen until its first rows are in, and one
// keystroke in its search field.

#include "widgets/record_search_field.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <utility>

// --- master-data lists (customers, products): they signal each ended load ---

inline void waitForLoad(QSignalSpy &loads, int count) {
    while (loads.count() < count)
        loads.wait(60000);
}

// Opens a new `Screen` per iteration until its first load has ended; `rows` is how many rows
// it must show.
template <typename Screen>
void benchFirstRows(benchmark::State &state, int rows) {
    for (auto _ : state) {
        auto *screen = new Screen();
        QSignalSpy loads(screen, &Screen::loadFinished);
        waitForLoad(loads, 1);
        if (screen->model()->rowCount() != rows)
            state.SkipWithError("not every row was shown");
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
}

// --- record lists (sales, income, ...): they report loading through isLoading() ---

// A list screen made with `args`, shown at phone size once its loading has ended.
template <typename Screen, typename... Args>
Screen *openLoadedScreen(Args &&...args) {
    auto *screen = new Screen(std::forward<Args>(args)...);
    screen->resize(480, 860);
    screen->show();
    while (screen->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    return screen;
}

// --- both kinds ---

// Types the texts of `typed` in turn into `search`, one per iteration, and lets the screen
// update `shown`, the rows it lists.
inline void benchKeystrokes(benchmark::State &state, QLineEdit *search, const QAbstractItemModel *shown,
                            const QStringList &typed) {
    qsizetype i = 0;
    for (auto _ : state) {
        search->setText(typed.at(i++ % typed.size()));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(shown->rowCount());
    }
}
