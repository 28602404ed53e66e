#pragma once

// What the list-screen benchmarks share: opening a screen until its first rows are in, and one
// keystroke in its search field.

#include "widgets/record_search_field.h"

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

// Types the texts of `typed` in turn into the loaded `screen`'s search field, one per iteration.
template <typename Screen>
void benchKeystrokes(benchmark::State &state, Screen &screen, const QStringList &typed) {
    QLineEdit *search = screen.template findChild<RecordSearchField *>()->edit();
    int i = 0;
    for (auto _ : state)
        search->setText(typed.at(i++ % typed.size()));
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

// Types `shorter` and `longer` in turn into the search field of `screen`, one per iteration.
template <typename Screen>
void searchKeystrokes(benchmark::State &state, Screen *screen, const QString &shorter, const QString &longer) {
    QLineEdit *edit = screen->searchField()->edit();
    bool useLonger = false;
    for (auto _ : state) {
        edit->setText(useLonger ? longer : shorter);
        useLonger = !useLonger;
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->shownRecords()->rowCount());
    }
}
