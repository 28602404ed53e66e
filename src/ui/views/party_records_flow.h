#pragma once

// The flow that the records screens of parties and products run alike around their filters:
// starting a load, picking and clearing the date range, flipping the date order and the tie
// between the two kinds, and handing the export text to the export service. The screen keeps its own fields;
// the flow changes them, redraws through the screen and starts the screen's reload.

#include "utils/day_range.h"
#include "utils/load_generation.h"
#include "views/record_screen_parts.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class PartyRecordsFlow {
public:
    // The screen's fields that the flow changes. The two orders may be left out by a screen
    // that orders its rows its own way.
    struct Fields {
        std::optional<DayRange> *dateRange = nullptr;
        bool *sortDescending = nullptr;
        bool *tieFirst = nullptr;
        LoadGeneration *loads = nullptr;
        bool *isLoading = nullptr;
    };
    struct Hooks {
        std::function<void()> refresh;        // the filters changed: redraw them
        std::function<void()> refreshActions; // an order changed: redraw the app bar's buttons
        std::function<void()> reload;         // read everything again with the new filters
        std::function<void()> refreshContent; // the loading flag changed: redraw the body
    };

    PartyRecordsFlow(QWidget *page, Fields fields, QColor accent, Clock clock, DateRangeOpener openDateRange,
                     Hooks hooks);

    // Starts a load: takes the next load number, shows the page loading and runs `load` with
    // that number. When it fails while still the newest, the loading ends and the snack bar
    // says `failurePrefix` and the failure's text, which `failure()` then gives until the next
    // load starts. Never throws.
    QCoro::Task<> fetch(QString failurePrefix, std::function<QCoro::Task<>(quint64 load)> load);
    // Why the newest load failed, for the page's failure state (showContent).
    const std::optional<QString> &failure() const { return *_failure; }
    // Opens the picker on the current range (the last 30 days without one); a confirmed range
    // replaces it and reloads, a cancel changes nothing.
    QCoro::Task<> selectDateRange();
    void clearDateRange();
    void toggleSortOrder();
    void toggleTie();
    // Offers the CSV text under `baseName` through the export service.
    QCoro::Task<> exportCsv(QString baseName, QString text);

    const Clock &clock() const { return _clock; }

private:
    // Shared with the loads in flight, which may end after the flow is gone.
    std::shared_ptr<std::optional<QString>> _failure = std::make_shared<std::optional<QString>>();
    void _flip(bool *flag);

    QPointer<QWidget> _page;
    Fields _fields;
    QColor _accent;
    Clock _clock;
    DateRangeOpener _openDateRange;
    Hooks _hooks;
};
