#pragma once

// What the dealings screen tests share: a scripted single-day picker that records what it was
// asked, and a screen opened in the host window with its load finished.

#include "records_screen_fixture.h"
#include "views/statements/dealings_filter_sheet.h"

#include <memory>

namespace DealingsFixture {

// The picker's answers, in order (none: a cancel), and what it was asked.
struct ScriptedDays {
    QList<std::optional<QDate>> answers;
    struct Request {
        QDate initial, first, last;
        QColor accent;
    };
    QList<Request> requests;
};

inline DealingsDayOpener scriptedDayOpener(std::shared_ptr<ScriptedDays> days) {
    return [days](QWidget *, QDate initial, QDate first, QDate last, QColor accent) -> QCoro::Task<std::optional<QDate>> {
        days->requests.append({initial, first, last, accent});
        co_return days->answers.isEmpty() ? std::nullopt : days->answers.takeFirst();
    };
}

// The dealings screen of party `id` called `name`, on the fixed clock, laid out and shown in
// `window`, once its load has ended.
template <class Screen>
Screen *openDealingsScreen(QWidget *window, qint64 id, const QString &name, DealingsDayOpener opener) {
    auto *screen = new Screen(id, name, RecordsFixture::fixedClock(), std::move(opener), window);
    window->layout()->addWidget(screen);
    screen->show();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 30000); }();
    return screen;
}

} // namespace DealingsFixture
