#pragma once

#include "models/api_error.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// How a screen shows an action that failed.
enum class FailureDisplay { snackBar, errorDialog };

// What runScreenAction needs to know of the screen. Callers keep it in a named local: a
// braced temporary as a coroutine argument is destroyed twice by g++ 12.
struct ScreenActionOptions {
    // The operation's own failure text ("更新产品失败"): shown with ": " and the cause for any
    // failure that is not an ApiError, and the start of the console line of every failure.
    QString failureText;
    // What goes before the cause of a failure that is not an ApiError, when the screen words it
    // otherwise ("导出失败："); `failureText` + ": " when empty.
    QString failurePrefix;
    FailureDisplay display = FailureDisplay::snackBar;
    // How long the error snack bar stays; the snack bar's own default when absent.
    std::optional<std::chrono::milliseconds> snackBarDuration;
    // The screen's busy flag: switched on before the action starts and off once it has ended,
    // unless the screen is gone by then.
    std::function<void(bool)> setBusy;
    // The screen's own way of showing an ApiError (another text, another dialog), in place of
    // its message in the snack bar or error dialog.
    std::function<void(const ApiError &)> showApiError;
    // The screen's own way of showing the text of a failure that is no ApiError (its failure
    // text and cause), in place of the snack bar or error dialog: a load keeps it for its
    // failure state.
    std::function<void(const QString &)> showText;
    // For a load that may be overtaken: whether it is still the screen's newest. Once it says
    // no, a failure of any kind is printed only, never shown (a newer load speaks for the screen).
    std::function<bool()> isCurrent;
    // Reloads the screen's records from the server. Given, a write whose outcome is unknown (it
    // went out and no answer could be read) awaits it and then shows its ApiError with
    // `unknownOutcomeReloadedText` as the message (the error's own when the reload threw): the
    // user sees what the server holds, not a guess. `showApiError` must not call such an error
    // a failure (no "…失败: " before it).
    std::function<QCoro::Task<>()> reloadAfterUnknownOutcome;
    // Reloads the screen's records after an edit or delete that another member's write refused
    // (StaleEdit: the record changed since its form was opened, or is gone). Given, such a
    // refusal awaits it and then shows the ApiError with StaleEdit::userText as the message; a
    // dialog save counts as ended, so the form over the stale record closes.
    std::function<QCoro::Task<>()> reloadAfterStaleWrite;
    // For a form that opens again over the reloaded record once another member's write refused
    // its save: asked after that reload, true when the form will open again for `refusal`. The
    // refusal is then said inside the reopened form, not here: a dialog shown here would lie
    // beneath that form and come to sight only once it closed, beside a later save's success.
    std::function<bool(const ApiError &refusal)> staleRefusalSaidByForm;
};

// What a screen says once it has reloaded after the write whose outcome `e` left unknown: its
// cause, and that the list was reloaded.
QString unknownOutcomeReloadedText(const ApiError &e);
// The same for a connection that broke after the request went out.
QString unknownOutcomeReloadedText();

// What a screen says of a write's ApiError: `prefix` + its message ("保存设置失败: " ...), but
// a write whose outcome cannot be known is no failure ("…失败" would send the user to do it
// again): its own message alone.
QString writeFailureText(const QString &prefix, const ApiError &e);

// Options that show an ApiError in an error snack bar after `prefix` ("更新角色失败: " + message),
// any other failure after the same prefix with its text form.
ScreenActionOptions prefixedSnackBarFailures(QWidget *page, const QString &prefix);

// Runs one action of the screen `page`: the busy flag is on while it runs, and a failure is
// shown the way the screen shows failures, but only while the page is still shown (PageGuard):
// a page closed mid-action is not touched again. An ApiError shows its message; any other
// exception (a DatabaseError let through by a local write, say) shows `failureText` + ": " and
// its text form (`failureTextForm`: a problem of the database file itself as its user's text),
// so the user reads why it failed and not only that it did.
//
// `action` checks its own PageGuard after each of its co_awaits. Every failure is printed on
// the console and the returned task never throws, so a caller may start it without awaiting
// it. True when the action ended without a failure.
//
//   const ScreenActionOptions options = _saveOptions();
//   const std::function<QCoro::Task<>()> save = [this]() -> QCoro::Task<> { ... };
//   co_await runScreenAction(this, options, save);
QCoro::Task<bool> runScreenAction(QWidget *page, ScreenActionOptions options, std::function<QCoro::Task<>()> action);

// Runs the save a form dialog waits for (RecordSave) as runScreenAction runs an action: true
// when it went through, and also when its outcome cannot be known (`reloadAfterUnknownOutcome`
// has then reloaded and the text said so): the dialog closes, since the reloaded list shows
// whether it was saved and saving it again could enter it twice. True as well when another
// member's write refused it (`reloadAfterStaleWrite` has reloaded and said so): the form held
// the record as it no longer is. False when it failed otherwise, with the failure shown: the
// dialog stays open with what was typed.
QCoro::Task<bool> runDialogSave(QWidget *page, ScreenActionOptions options, std::function<QCoro::Task<>()> action);

// The write a dialog over `page` runs before it closes (OverlayDialog::setSave): `entered` reads
// what was entered and gives the write of it (none: nothing to write, the dialog closes), run
// by runDialogSave. A page gone meanwhile writes nothing and lets the dialog close.
using DialogWrite = std::function<QCoro::Task<>()>;
std::function<QCoro::Task<bool>()> pageDialogSave(QWidget *page, ScreenActionOptions options,
                                                  std::function<DialogWrite()> entered);
