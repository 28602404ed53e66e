#pragma once

// What the list-screen benchmarks share: opening a screen and waiting for its loading, and
// one keystroke's search that types two texts in turn.

#include "widgets/record_search_field.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <utility>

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
