#pragma once

// One load of a screen that may be overtaken (a newer load started meanwhile) or outlived (the
// screen closed meanwhile). The read's failure is caught and kept as the text shown after the
// screen's own prefix: an ApiError's message, any other failure in its text form. A screen that
// shows failures its own way passes `describe`, which makes what it keeps of the failure.
//
//   const quint64 load = _loads.start();
//   const ScreenLoad<Loaded> done = co_await awaitScreenLoad(this, _loads, load, readEverything());
//   if (done.outcome == ScreenLoadOutcome::closed) co_return;   // touch nothing
//   if (done.outcome == ScreenLoadOutcome::overtaken) ...       // drop it whole

#include "app/page_guard.h"
#include "utils/failure.h"
#include "utils/load_generation.h"

#include <QCoroTask>

#include <optional>
#include <type_traits>

enum class ScreenLoadOutcome { closed, overtaken, failed, loaded };

template <typename T, typename Failure = QString>
struct ScreenLoad {
    ScreenLoadOutcome outcome = ScreenLoadOutcome::closed;
    std::optional<T> value; // when loaded
    Failure failure{};      // when failed
};

template <typename T, typename Describe = QString (*)(const std::exception &)>
QCoro::Task<ScreenLoad<T, std::invoke_result_t<Describe &, const std::exception &>>>
awaitScreenLoad(QWidget *page, const LoadGeneration &loads, quint64 load, QCoro::Task<T> read,
                Describe describe = &failureMessage) {
    const PageGuard self(page);
    ScreenLoad<T, std::invoke_result_t<Describe &, const std::exception &>> result;
    try {
        result.value = co_await std::move(read);
    } catch (const std::exception &e) {
        result.failure = describe(e);
    }
    // The generation belongs to the page: it is read only while the page is still there.
    if (!self)
        result.outcome = ScreenLoadOutcome::closed;
    else if (!loads.isCurrent(load))
        result.outcome = ScreenLoadOutcome::overtaken;
    else
        result.outcome = result.value ? ScreenLoadOutcome::loaded : ScreenLoadOutcome::failed;
    co_return result;
}
