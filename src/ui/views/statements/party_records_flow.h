#pragma once

// The flow that the records screens of parties and products run alike around their filters:
// starting a load, picking and clearing the date range, flipping the date order and the tie
// between the two kinds, and handing the export text to the export service. The screen keeps its own fields;
// the flow changes them, redraws through the screen and starts the screen's reload.

#include "export/export_text.h"
#include "utils/dates/day_range.h"
#include "views/records/list_load_state.h"
#include "views/statements/record_screen_parts.h"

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
        ListLoadState *state = nullptr;
    };
    struct Hooks {
        std::function<void()> refresh;        // the filters changed: redraw them
        std::function<void()> refreshActions; // an order changed: redraw the app bar's buttons
        std::function<void()> reload;         // read everything again with the new filters
        std::function<void()> refreshContent; // the load state changed: redraw the body
    };

    PartyRecordsFlow(QWidget *page, Fields fields, QColor accent, Clock clock, DateRangeOpener openDateRange,
                     Hooks hooks);

    // Starts a load in the screen's load state, shows the page loading and runs `load` with its
    // number (which ends it whole: state.finish). When it fails while still the newest, the
    // state keeps why and the snack bar says `failurePrefix` and the failure's text. Never throws.
    QCoro::Task<> fetch(QString failurePrefix, std::function<QCoro::Task<>(quint64 load)> load);
    // Opens the picker on the current range (the last 30 days without one); a confirmed range
    // replaces it and reloads, a cancel changes nothing.
    QCoro::Task<> selectDateRange();
    void clearDateRange();
    void toggleSortOrder();
    void toggleTie();
    // Offers the export text under `baseName` through the export service.
    QCoro::Task<> offerExport(QString baseName, ExportText text);

    const Clock &clock() const { return _clock; }

private:
    void _flip(bool *flag);

    QPointer<QWidget> _page;
    Fields _fields;
    QColor _accent;
    Clock _clock;
    DateRangeOpener _openDateRange;
    Hooks _hooks;
};
