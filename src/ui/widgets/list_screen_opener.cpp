/*
 * Fills a set of callables with the application's real dialogs, so that code holding a
 * `ListScreenOpener` can ask, report or show a record without naming a dialog class.
 */
#include "widgets/list_screen_opener.h"

#include "widgets/confirm_dialog.h"
#include "widgets/date_range_picker.h"
#include "widgets/error_dialog.h"
#include "widgets/record_detail_dialog.h"

namespace {

// The strings are taken by value so that the coroutine's frame owns them; references to a caller's
// temporaries could dangle while the dialog is awaited.
QCoro::Task<bool> confirmWithDialog(QWidget *context, QString title, QString text) {
    co_return co_await ConfirmDialog::ask(context, title, text);
}

QCoro::Task<bool> confirmWithLookDialog(QWidget *context, QString title, QString text, ConfirmDialog::Look look) {
    co_return co_await ConfirmDialog::ask(context, title, text, look);
}

QCoro::Task<std::optional<DayRange>> pickWithDialog(QWidget *context, DateRangeRequest request) {
    co_return co_await DateRangePicker::pick(context, request.earliest, request.latest, request.initial, request.accent,
                                             request.clock);
}

} // namespace

ListScreenOpener ListScreenOpener::standard() {
    ListScreenOpener opener;
    opener.confirm = &confirmWithDialog;
    opener.confirmWithLook = &confirmWithLookDialog;
    opener.showError = [](QWidget *context, QString message) { showErrorDialog(context, message); };
    opener.pickRange = &pickWithDialog;
    // Like `showError`, this returns nothing to await, unlike the confirmations and the range
    // picker.
    opener.showDetail = [](QWidget *context, RecordDetailRequest r) {
        RecordDetailDialog::open(r.entityType, r.typeLabel, r.recordId, r.title, r.recordData, r.colour, context);
    };
    return opener;
}
