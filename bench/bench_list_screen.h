#pragma once

// Timing a master-data list screen: opening it until its first rows are in its model, and one
// keystroke in its search field.

#include "widgets/record_search_field.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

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
