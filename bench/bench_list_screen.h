#pragma once

// What the list-screen benchmarks share: opening a screen until its first rows are in (with the
// longest stall of the UI thread meanwhile, "stall_ms"), and one keystroke in its search field.

#include "bench_stall_meter.h"
#include "resident_memory.h"
#include "utils/background_work.h"
#include "widgets/fields/record_search_field.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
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
// "stall_ms" the longest stall of the UI thread while the load runs, from the screen shown, the
// first opening included (the user meets it); "cold_stall_ms" is the first's alone, when the
// process also loads its typefaces and lays its first screen out ("open_ms", making and showing
// the screen, the first time with the process's fonts and style).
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
        const qint64 longest = meter.longestMs();
        stall = std::max(stall, longest);
        if (cold)
            coldStall = longest;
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
// its count and search ready (`rows` of them). The first opening counts as the user meets it:
// "first_rows_ms" is when the first rows were on screen (the longest of the iterations: the
// first, which also loads the typefaces, as the application does when its first window shows),
// "warm_first_rows_ms" the longest past the first iteration, and "stall_ms" the longest stall of
// the UI thread meanwhile over every iteration, the first included ("cold_stall_ms" is the
// first's alone). "bytes_per_record" is what the process holds with the first opening's list
// open over what it held before any list was opened (before the first iteration), per record.
// "reopen_pct" is what each later opening held over what the first one held, as a share of it
// (the largest): a closed list that leaves memory behind shows here.
template <typename Screen, typename... Args>
void benchOpenRecordList(benchmark::State &state, int rows, Args... args) {
    qint64 stall = 0, coldStall = 0, firstRows = 0, warmFirstRows = 0;
    double bytesPerRecord = 0;
    bool cold = true;
    const qint64 base = residentBytesNow();
    qint64 firstHeld = 0;
    double reopenPct = 0;
    for (auto _ : state) {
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
        const qint64 longest = meter.longestMs();
        stall = std::max(stall, longest);
        if (cold)
            coldStall = longest;
        if (screen->shownRecords()->rowCount() != rows)
            state.SkipWithError("not every record was listed");
        state.PauseTiming();
        const qint64 held = residentBytesNow() - base;
        if (cold) {
            firstHeld = held;
            bytesPerRecord = double(held) / std::max(rows, 1);
        } else if (firstHeld > 0) {
            reopenPct = std::max(reopenPct, 100.0 * double(held - firstHeld) / double(firstHeld));
        }
        cold = false;
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The rows of a long list are freed on the pool: gone before the next opening.
        backgroundThreadPool().waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["bytes_per_record"] = bytesPerRecord;
    state.counters["reopen_pct"] = reopenPct;
    state.counters["stall_ms"] = double(stall);
    state.counters["cold_stall_ms"] = double(coldStall);
    state.counters["first_rows_ms"] = double(firstRows);
    state.counters["warm_first_rows_ms"] = double(warmFirstRows);
}

// --- both kinds ---

// Types each text of `typed` key by key into `search`, emptied first (an empty text: the
// emptying is the keystroke), one key per iteration, and lets the screen update `shown`, the
// rows it lists: each key is timed from its press until the event loop has run once, so the
// first key of a text is over every row. Reports "key_first_ms", the first key's time, and
// "key_max_ms", the longest key's.
inline void benchKeystrokes(benchmark::State &state, QLineEdit *search, const QAbstractItemModel *shown,
                            const QStringList &typed) {
    struct Key {
        bool emptyFirst = false;
        QString text; // empty: the emptying
    };
    QList<Key> keys;
    for (const QString &text : typed) {
        if (text.isEmpty())
            keys.append({false, QString()});
        for (qsizetype i = 0; i < text.size(); ++i)
            keys.append({i == 0, text.mid(i, 1)});
    }
    double firstMs = -1, longestMs = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        const Key &key = keys.at(i++ % keys.size());
        if (key.emptyFirst) {
            state.PauseTiming();
            search->clear();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        QElapsedTimer clock;
        clock.start();
        if (key.text.isEmpty()) {
            search->clear();
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key.text);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key.text);
            QCoreApplication::sendEvent(search, &press);
            QCoreApplication::sendEvent(search, &release);
        }
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(shown->rowCount());
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (firstMs < 0)
            firstMs = ms;
        longestMs = std::max(longestMs, ms);
    }
    state.counters["key_first_ms"] = firstMs;
    state.counters["key_max_ms"] = longestMs;
}
