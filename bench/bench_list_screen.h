#pragma once

// What the list-screen benchmarks share: opening a screen until its first rows are in (with the
// longest stall of the UI thread meanwhile, "stall_ms"), and one keystroke in its search field.

#include "bench_stall_meter.h"
#include "resident_memory.h"
#include "utils/background_work.h"
#include "widgets/record_search_field.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

// --- master-data lists (customers, products): they signal each ended load ---

inline void waitForLoad(QSignalSpy &loads, int count) {
    while (loads.count() < count)
        loads.wait(60000);
}

// Opens a new `Screen` per iteration, shown at phone size, until its first load has ended; `rows`
// is how many rows it must show then. The time is that to the first rows in the list (with
// "goal_ratio", that time over `goalMs`); "all_ms" is the time until the whole load is in, and
// "stall_ms" the longest stall of the UI thread while the load runs, from the screen shown, past
// the first iteration; "cold_stall_ms" is the first's, when the process also loads its typefaces
// and lays its first screen out ("open_ms", making and showing the screen, the first time with
// the process's fonts and style).
template <typename Screen>
void benchFirstRows(benchmark::State &state, int rows, double goalMs) {
    qint64 stall = 0, coldStall = 0, open = 0;
    bool cold = true;
    double firstTotal = 0, allTotal = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto *screen = new Screen();
        qint64 firstMs = -1;
        const auto seeRows = [&] {
            if (firstMs < 0 && screen->model()->rowCount() > 0)
                firstMs = clock.elapsed();
        };
        QObject::connect(screen->model(), &QAbstractItemModel::modelReset, seeRows);
        QObject::connect(screen->model(), &QAbstractItemModel::rowsInserted, seeRows);
        screen->resize(480, 860);
        screen->show();
        open = std::max(open, clock.elapsed());
        StallMeter meter;
        QSignalSpy loads(screen, &Screen::loadFinished);
        waitForLoad(loads, 1);
        const qint64 allMs = clock.elapsed();
        if (screen->model()->rowCount() != rows)
            state.SkipWithError("not every row was shown");
        qint64 &longest = cold ? coldStall : stall;
        longest = std::max(longest, meter.longestMs());
        cold = false;
        state.SetIterationTime(double(firstMs) / 1000.0);
        firstTotal += double(firstMs);
        allTotal += double(allMs);
        // What the closed screen leaves goes before the next one opens.
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["goal_ratio"] = firstTotal / n / goalMs;
    state.counters["all_ms"] = allTotal / n;
    state.counters["open_ms"] = double(open);
    state.counters["stall_ms"] = double(stall);
    state.counters["cold_stall_ms"] = double(coldStall);
}

// --- record lists (sales, income, ...): they report loading through isLoading() ---

// A list screen made with `args`, shown at phone size once its loading has ended; `stallMs`,
// when given, keeps the longest stall of the UI thread seen meanwhile.
template <typename Screen, typename... Args>
Screen *openLoadedScreenMeasured(qint64 *stallMs, Args &&...args) {
    StallMeter meter;
    auto *screen = new Screen(std::forward<Args>(args)...);
    screen->resize(480, 860);
    screen->show();
    while (screen->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    if (stallMs)
        *stallMs = std::max(*stallMs, meter.longestMs());
    return screen;
}

template <typename Screen, typename... Args>
Screen *openLoadedScreen(Args &&...args) {
    return openLoadedScreenMeasured<Screen>(nullptr, std::forward<Args>(args)...);
}

// Opens a new list screen made with `args` per iteration until every record is listed with
// its count and search ready (`rows` of them). Reports "first_rows_ms", when the first rows
// were on screen (the longest of the iterations: the first, which also loads the typefaces,
// as the application does when its first window shows), "warm_first_rows_ms" the longest past
// the first iteration, and "stall_ms", the longest stall of the UI
// thread meanwhile past the first iteration; "cold_stall_ms" is the first's, when the process
// also loads its typefaces as it first paints (that stall is the same with ten rows).
// "bytes_per_record" is the memory the open screen holds over what the process held before it
// opened, per record (past the first iteration, whose typefaces and style stay loaded).
// "reopen_left_pct" is what each later opening ended above where the second one did, as a
// share of what the second opening held: a closed list that leaves memory behind shows here.
template <typename Screen, typename... Args>
void benchOpenRecordList(benchmark::State &state, int rows, Args... args) {
    qint64 stall = 0, coldStall = 0, firstRows = 0, warmFirstRows = 0;
    double bytesPerRecord = 0;
    bool cold = true;
    int iteration = 0;
    qint64 secondEnd = 0, secondHeld = 0;
    double reopenLeftPct = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 before = residentBytesNow();
        state.ResumeTiming();
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        auto *screen = new Screen(args...);
        screen->resize(480, 860);
        screen->show();
        while (screen->isLoading() && screen->shownRecords()->rowCount() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        firstRows = std::max(firstRows, timer.elapsed());
        if (!cold)
            warmFirstRows = std::max(warmFirstRows, timer.elapsed());
        while (screen->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        qint64 &longest = cold ? coldStall : stall;
        longest = std::max(longest, meter.longestMs());
        if (screen->shownRecords()->rowCount() != rows)
            state.SkipWithError("not every record was listed");
        state.PauseTiming();
        const qint64 after = residentBytesNow();
        if (!cold || state.max_iterations == 1)
            bytesPerRecord = std::max(bytesPerRecord, double(after - before) / std::max(rows, 1));
        if (++iteration == 2) {
            secondEnd = after;
            secondHeld = after - before;
        } else if (iteration > 2 && secondHeld > 0) {
            reopenLeftPct = std::max(reopenLeftPct, 100.0 * double(after - secondEnd) / double(secondHeld));
        }
        cold = false;
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The rows of a long list are freed on the pool: gone before the next "before".
        backgroundThreadPool().waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["bytes_per_record"] = bytesPerRecord;
    state.counters["reopen_left_pct"] = reopenLeftPct;
    state.counters["stall_ms"] = double(stall);
    state.counters["cold_stall_ms"] = double(coldStall);
    state.counters["first_rows_ms"] = double(firstRows);
    state.counters["warm_first_rows_ms"] = double(warmFirstRows);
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
