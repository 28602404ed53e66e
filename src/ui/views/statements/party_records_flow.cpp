/*
 * Runs the filter and load steps of a records page on fields the page owns, reached through
 * pointers. Each filter change writes the field, redraws through a hook and then calls the reload
 * hook, in that order, so the page shows the new setting before the new read begins.
 */
#include "views/statements/party_records_flow.h"

#include "app/page_guard.h"
#include "exporting/export_service.h"

PartyRecordsFlow::PartyRecordsFlow(QWidget *page, Fields fields, QColor accent, Clock clock,
                                   DateRangeOpener openDateRange, Hooks hooks)
    : _page(page), _fields(fields), _accent(accent), _clock(std::move(clock)),
      _openDateRange(dateRangeOpenerOr(std::move(openDateRange))), _hooks(std::move(hooks)) {}

QCoro::Task<> PartyRecordsFlow::fetch(QString failurePrefix, std::function<QCoro::Task<>(quint64 load)> load) {
    co_await RecordScreenParts::runRecordsLoad(_page, *_fields.state, std::move(failurePrefix), _hooks.refreshContent,
                                               std::move(load));
}

QCoro::Task<> PartyRecordsFlow::selectDateRange() {
    // The flow lives inside its page: once the page is gone, so are the fields and hooks.
    const PageGuard self(_page);
    // An empty result means the picker was cancelled, and the range stays as it was.
    const std::optional<DayRange> chosen =
        co_await pickRecordRange(_openDateRange, _page, *_fields.dateRange, _accent, _clock);
    if (!self || !chosen)
        co_return;
    *_fields.dateRange = chosen;
    _hooks.refresh();
    _hooks.reload();
}

void PartyRecordsFlow::clearDateRange() {
    _fields.dateRange->reset();
    _hooks.refresh();
    _hooks.reload();
}

void PartyRecordsFlow::toggleSortOrder() { _flip(_fields.sortDescending); }

void PartyRecordsFlow::toggleTie() { _flip(_fields.tieFirst); }

// The pointer is used unchecked, so a page that leaves an order out of its fields must not call
// that order's toggle.
void PartyRecordsFlow::_flip(bool *flag) {
    *flag = !*flag;
    _hooks.refreshActions();
    _hooks.reload();
}

QCoro::Task<> PartyRecordsFlow::offerExport(QString baseName, ExportText text) {
    co_await ExportService::showExportOptions(std::move(baseName), _page, std::move(text));
}
