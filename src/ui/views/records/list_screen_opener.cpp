/*
 * Connects the opener's callbacks to the real dialogs. The coroutines in the unnamed namespace fit
 * a dialog's parameters to the signature its field declares, and standard puts them into a fresh
 * opener together with two lambdas for the dialogs that give no answer back.
 */
#include "views/records/list_screen_opener.h"

#include "views/details/record_detail_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/pickers/date_range_picker.h"
#include "widgets/pickers/wheel_picker_dialog.h"

namespace {

// The texts are taken by value so that they live in the coroutine's frame while the dialog waits
// for its answer; references could outlast the caller's strings.
QCoro::Task<bool> confirmWithDialog(QWidget *context, QString title, QString text) {
    co_return co_await ConfirmDialog::ask(context, title, text);
}

QCoro::Task<bool> confirmWithLookDialog(QWidget *context, QString title, QString text, ConfirmDialog::Look look) {
    co_return co_await ConfirmDialog::ask(context, title, text, look);
}

// Unpacks the request and turns its flag into the picker's enum: true, the default, becomes
// last30Days and false becomes nothing.
QCoro::Task<std::optional<DayRange>> pickWithDialog(QWidget *context, DateRangeRequest request) {
    co_return co_await DateRangePicker::pick(context, request.earliest, request.latest, request.initial, request.accent,
                                             request.clock,
                                             request.preselectLast30Days ? DateRangePicker::Preselect::last30Days
                                                                         : DateRangePicker::Preselect::nothing);
}

QCoro::Task<std::optional<int>> pickWithWheel(QWidget *context, WheelPickRequest request) {
    co_return co_await WheelPickerDialog::pick(context, request.title, request.labels, request.startIndex,
                                               request.accent);
}

} // namespace

ListScreenOpener ListScreenOpener::standard() {
    // Each field has to be set here, since calling an empty std::function throws
    // std::bad_function_call.
    ListScreenOpener opener;
    opener.confirm = &confirmWithDialog;
    opener.confirmWithLook = &confirmWithLookDialog;
    opener.confirmOrRetry = &ConfirmDialog::askOrRetry;
    opener.showError = [](QWidget *context, QString message) { showErrorDialog(context, message); };
    opener.pickRange = &pickWithDialog;
    opener.pickWheel = &pickWithWheel;
    opener.showDetail = [](QWidget *context, RecordDetailRequest r) {
        RecordDetailDialog::open(r.entityType, r.typeLabel, r.recordId, r.title, r.recordData, r.colour, context,
                                 r.readNow);
    };
    return opener;
}
