#include "feedback/screen_action.h"

#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/stale_edit.h"
#include "utils/failure.h"
#include "widgets/dialogs/error_dialog.h"

#include <QPointer>
#include <QWidget>

namespace {

void show(QWidget *page, const ScreenActionOptions &options, const QString &message) {
    if (options.showText)
        options.showText(message);
    else if (options.display == FailureDisplay::errorDialog)
        showErrorDialog(page, message);
    else
        showErrorSnackBar(page, message, options.snackBarDuration);
}

} // namespace

QString unknownOutcomeReloadedText(const ApiError &e) {
    // The error's own cause (a broken connection, no answer in time, an unreadable answer), with
    // the reload in place of the advice to do it.
    const QString advice = QStringLiteral("，请刷新后查看结果");
    const QString said = e.message.endsWith(advice) ? e.message.chopped(advice.size()) : e.message;
    return said + QStringLiteral("，已重新加载列表");
}

QString unknownOutcomeReloadedText() { return unknownOutcomeReloadedText(ApiError::outcomeUnknown()); }

QString writeFailureText(const QString &prefix, const ApiError &e) {
    return e.isOutcomeUnknown() ? e.message : prefix + e.message;
}

ScreenActionOptions prefixedSnackBarFailures(QWidget *page, const QString &prefix) {
    ScreenActionOptions options;
    options.failureText = prefix.endsWith(QStringLiteral(": ")) ? prefix.chopped(2) : prefix;
    options.failurePrefix = prefix;
    // "更新角色失败: " would call failed what may have been done.
    options.showApiError = [page, prefix](const ApiError &e) { showErrorSnackBar(page, writeFailureText(prefix, e)); };
    return options;
}

QCoro::Task<bool> runScreenAction(QWidget *page, ScreenActionOptions options, std::function<QCoro::Task<>()> action) {
    const PageGuard self(page);
    if (!self)
        co_return false;
    // Read only while the page is there: the load numbers belong to it.
    const auto shows = [&self, &options] { return self && (!options.isCurrent || options.isCurrent()); };
    if (options.setBusy)
        options.setBusy(true);
    bool succeeded = false;
    std::optional<ApiError> unknownOutcome; // reloaded for below: no co_await inside a handler
    std::optional<ApiError> stale;          // likewise
    try {
        co_await action();
        succeeded = true;
    } catch (const ApiError &e) {
        qInfo().noquote() << options.failureText + QStringLiteral(" (ApiError): ") + e.message +
                                 QStringLiteral(", 错误代码: ") + e.errorCode.value_or(QStringLiteral("null"));
        if (e.isOutcomeUnknown() && options.reloadAfterUnknownOutcome)
            unknownOutcome = e;
        else if (StaleEdit::isStale(e) && options.reloadAfterStaleWrite)
            stale = e;
        else if (shows() && options.showApiError)
            options.showApiError(e);
        else if (shows())
            show(page, options, e.message);
    } catch (const std::exception &e) {
        qInfo().noquote() << options.failureText + QStringLiteral(" (未知错误): ") + QString::fromUtf8(e.what());
        // The operation's text, then the cause: a problem of the database file itself in its
        // user's words (what the user must see to before retrying).
        const QString prefix = options.failurePrefix.isEmpty() ? options.failureText + QStringLiteral(": ")
                                                               : options.failurePrefix;
        if (shows())
            show(page, options, prefix + failureTextForm(e));
    }
    if (unknownOutcome && self) {
        QString text = unknownOutcomeReloadedText(*unknownOutcome);
        try {
            co_await options.reloadAfterUnknownOutcome();
        } catch (const std::exception &e) {
            qInfo().noquote() << options.failureText + QStringLiteral(" (重新加载失败): ") + QString::fromUtf8(e.what());
            text = unknownOutcome->message;
        }
        ApiError reported = *unknownOutcome;
        reported.message = text;
        if (shows() && options.showApiError)
            options.showApiError(reported);
        else if (shows())
            show(page, options, text);
    }
    if (stale && self) {
        try {
            co_await options.reloadAfterStaleWrite();
        } catch (const std::exception &e) {
            // The load shows its own failure; the refusal is still said.
            qInfo().noquote() << options.failureText + QStringLiteral(" (重新加载失败): ") + QString::fromUtf8(e.what());
        }
        ApiError reported = *stale;
        reported.message = StaleEdit::userText(*stale);
        // A form that opens again over the record says the refusal itself.
        const bool saidByForm = self && options.staleRefusalSaidByForm && options.staleRefusalSaidByForm(*stale);
        if (!saidByForm && shows() && options.showApiError)
            options.showApiError(reported);
        else if (!saidByForm && shows())
            show(page, options, reported.message);
    }
    // Checked again: showing the failure may itself have closed the page.
    if (self && options.setBusy)
        options.setBusy(false);
    co_return succeeded;
}

QCoro::Task<bool> runDialogSave(QWidget *page, ScreenActionOptions options, std::function<QCoro::Task<>()> action) {
    bool ended = false; // without a failure the form could mend
    const bool closesOnStale = bool(options.reloadAfterStaleWrite);
    const std::function<QCoro::Task<>()> watched = [action, &ended, closesOnStale]() -> QCoro::Task<> {
        try {
            co_await action();
        } catch (const ApiError &e) {
            ended = e.isOutcomeUnknown() || (closesOnStale && StaleEdit::isStale(e));
            throw;
        }
    };
    const bool saved = co_await runScreenAction(page, options, watched);
    co_return saved || ended;
}

std::function<QCoro::Task<bool>()> pageDialogSave(QWidget *page, ScreenActionOptions options,
                                                  std::function<DialogWrite()> entered) {
    const QPointer<QWidget> guard(page);
    return [guard, options, entered]() -> QCoro::Task<bool> {
        if (!guard)
            co_return true;
        const DialogWrite write = entered();
        if (!write)
            co_return true;
        co_return co_await runDialogSave(guard, options, write);
    };
}
