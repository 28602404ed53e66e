// The screen-action helper: the busy flag around an action, a page gone mid-action, and how a
// failure is shown (snack bar or error dialog) and printed.
#include "app/page_guard.h"
#include "database/database_error.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar.h"
#include "test_support.h"
#include "widgets/dialogs/error_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <QCoroSignal>

#include <memory>

namespace {
// The operation's text that `_options` hands to the helper. It opens the printed line and, for
// failures other than ApiError, the shown message too.
const QString kFailureText = QStringLiteral("添加销售记录失败");

// Dialogs are top-level windows, so they are looked for across the application and not below
// `_window`. Hidden ones don't count; null means that no error dialog is on screen.
ErrorDialog *visibleErrorDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ErrorDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}
} // namespace

// A step of an action that goes on when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    // A signal is not remembered: emitted before the action waits for it, it is lost. The cases
    // therefore start the action first and emit afterwards.
    void opened();
};

// Each case sets `_failure`, builds options and a gated action, starts runScreenAction on `_page`,
// opens the gate, and then looks at three traces: the recorded busy calls, the snack bar or
// dialog, and the printed log.
class TstScreenAction : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> _window;
    // Owned by `_window`. The QPointer turns null when a case deletes the page, so nothing here
    // holds a dangling pointer.
    QPointer<QWidget> _page;
    Gate _gate;
    // Every call of setBusy in order, not just the last state: {true, false} means switched on
    // once and off once.
    QList<bool> _busy;
    // What the action throws after the gate; null lets it end well. It is read only when the gate
    // opens.
    std::exception_ptr _failure;

    // The options most cases start from. The setBusy callback records into this object, so a case
    // can still check the calls after its page is gone.
    ScreenActionOptions _options(FailureDisplay display = FailureDisplay::snackBar) {
        ScreenActionOptions options;
        options.failureText = kFailureText;
        options.display = display;
        options.setBusy = [this](bool busy) { _busy << busy; };
        return options;
    }

    // Waits at the gate, then ends with `_failure` if one is set.
    std::function<QCoro::Task<>()> _gatedAction() {
        // The captured `this` lives in the function object, not in the coroutine's frame. The
        // caller must keep the returned function alive until the action has ended, which is why
        // each case holds it in a named local instead of passing a temporary.
        return [this]() -> QCoro::Task<> {
            co_await qCoro(&_gate, &Gate::opened);
            if (_failure)
                std::rethrow_exception(_failure);
        };
    }

private slots:
    void init() {
        // Stretches the time a snack bar stays, so that it is still there when a case looks for
        // it; cleanup sets the scale back to 1.
        SnackBar::setDurationScaleForTests(100.0);
        _window = std::make_unique<QWidget>();
        _window->resize(500, 400);
        auto *layout = new QVBoxLayout(_window.get());
        _page = new QWidget(_window.get());
        layout->addWidget(_page);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        // One test object serves all cases, so what the case before recorded or set has to be
        // cleared here.
        _busy.clear();
        _failure = nullptr;
    }

    void cleanup() {
        // Deleted at once, not later: a dialog still visible would be found by the next case's
        // visibleErrorDialog.
        if (ErrorDialog *dialog = visibleErrorDialog())
            delete dialog;
        _window.reset();
        SnackBar::setDurationScaleForTests(1.0);
    }

    void busyWhileRunningAndOffAfter() {
        const ScreenActionOptions options = _options();
        const std::function<QCoro::Task<>()> action = _gatedAction();
        QCoro::Task<bool> running = runScreenAction(_page, options, action);
        // Already switched on when the call returns: the helper runs up to the gate without the
        // event loop, so the action is waiting when the signal comes.
        QCOMPARE(_busy, QList<bool>{true});
        emit _gate.opened();
        // True stands for an action that ended without a failure; the cases with a failing or
        // skipped action expect false.
        QVERIFY(await(std::move(running)));
        QCOMPARE(_busy, (QList<bool>{true, false}));
        QVERIFY(!SnackBar::current(_window.get()));
    }

    void pageGoneMidActionIsLeftAlone_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << true;
        QTest::newRow("popped, not yet deleted") << false;
    }
    void pageGoneMidActionIsLeftAlone() {
        QFETCH(bool, deleted);
        // The action fails on purpose, with the dialog chosen as display: only then is there
        // something the helper has to hold back.
        _failure = std::make_exception_ptr(ApiError(QStringLiteral("服务器错误")));
        const ScreenActionOptions options = _options(FailureDisplay::errorDialog);
        const std::function<QCoro::Task<>()> action = _gatedAction();
        QCoro::Task<bool> running = runScreenAction(_page, options, action);
        // Two ways for a page to go: deleted, which leaves the QPointer null, or marked closed
        // while the widget still exists. A mere null check would miss the second.
        if (deleted)
            delete _page.data();
        else
            PageGuard::markClosed(_page);
        emit _gate.opened();
        QVERIFY(!await(std::move(running)));
        QCOMPARE(_busy, QList<bool>{true}); // never switched off on a page that is gone
        QVERIFY(!visibleErrorDialog());
        // Looked up on the window, which outlives the page in both rows.
        QVERIFY(!SnackBar::current(_window.get()));
    }

    void pageAlreadyGoneRunsNothing() {
        // Closed before the start, unlike the case above: the action isn't even called, and busy
        // is never switched on, so the record stays empty.
        PageGuard::markClosed(_page);
        bool ran = false;
        const ScreenActionOptions options = _options();
        const std::function<QCoro::Task<>()> action = [&ran]() -> QCoro::Task<> {
            ran = true;
            co_return;
        };
        QVERIFY(!await(runScreenAction(_page, options, action)));
        QVERIFY(!ran);
        QVERIFY(_busy.isEmpty());
    }

    // Started without awaiting, as a button's click starts it: the failure still ends on
    // screen and on the console, and nothing escapes.
    void failureShownTheScreensWay_data() {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("printed");
        // The printed line joins the operation's text, the kind of failure, the message and the
        // error code, while the user sees the message alone.
        const QString apiLine = kFailureText + QStringLiteral(" (ApiError): 库存不足, 错误代码: INSUFFICIENT_STOCK");
        const QString otherLine = kFailureText + QStringLiteral(" (未知错误): UNIQUE constraint failed: sales.id");
        QTest::newRow("ApiError, snack bar") << false << true << QStringLiteral("库存不足") << apiLine;
        QTest::newRow("ApiError, dialog") << true << true << QStringLiteral("库存不足") << apiLine;
        // Any other failure shows after the operation's text, so the user reads its cause: a
        // refused write in Chinese words, SQLite's English only on the console.
        const QString withCause = kFailureText + QStringLiteral(": 已有同名或相同编号的记录");
        // The shown text differs from the printed one here: the user gets the operation's text
        // with a Chinese cause, the console the database's own words.
        QTest::newRow("DatabaseError, snack bar") << false << false << withCause << otherLine;
        QTest::newRow("DatabaseError, dialog") << true << false << withCause << otherLine;
    }
    void failureShownTheScreensWay() {
        QFETCH(bool, dialog);
        QFETCH(bool, apiError);
        QFETCH(QString, shown);
        QFETCH(QString, printed);
        _failure = apiError ? std::make_exception_ptr(ApiError(QStringLiteral("库存不足"), QStringLiteral("INSUFFICIENT_STOCK")))
                            : std::make_exception_ptr(DatabaseError(QStringLiteral("UNIQUE constraint failed: sales.id"), 2067));
        // Capturing has to begin before the action starts, or the printed line could be missed.
        LogCapture log;
        const ScreenActionOptions options = _options(dialog ? FailureDisplay::errorDialog : FailureDisplay::snackBar);
        const std::function<QCoro::Task<>()> action = _gatedAction();
        // The returned task is dropped, but the action goes on. `options` and `action` stay in
        // scope until the end of the case, past the moment it finishes.
        runScreenAction(_page, options, action); // nobody awaits it
        emit _gate.opened();
        // Waits for busy to go off. The checks below don't wait, so they rely on the failure being
        // printed and shown by then.
        QTRY_COMPARE(_busy, (QList<bool>{true, false}));
        QVERIFY2(log.contains(printed), qPrintable(log.lines().join(u'\n')));
        if (dialog) {
            ErrorDialog *shownDialog = visibleErrorDialog();
            QVERIFY(shownDialog);
            QCOMPARE(shownDialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("操作失败"));
            QCOMPARE(shownDialog->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(), shown);
            // Each branch also checks that the other display stayed away, so a failure is shown
            // one way and not twice.
            QVERIFY(!SnackBar::current(_window.get()));
        } else {
            SnackBar *bar = SnackBar::current(_window.get());
            QVERIFY(bar);
            QCOMPARE(bar->message(), shown);
            QCOMPARE(bar->backgroundColor(), QColor(0xF4, 0x43, 0x36));
            QVERIFY(!visibleErrorDialog());
        }
    }

    // A write whose outcome is unknown may have gone through: its dialog never says "操作失败",
    // whether the screen reloaded after it or not. One that never left failed: "操作失败", with
    // its words that nothing was changed, and no reload.
    void unknownOutcomeHasItsOwnHeading_data() {
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<bool>("neverLeft");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("shown");
        const QString unknown = QStringLiteral("操作结果未知");
        // The expected words come from ApiError itself, so a change of its wording needs no change
        // here.
        QTest::newRow("without a reload") << false << false << unknown << ApiError::outcomeUnknown().message;
        QTest::newRow("reloaded") << true << false << unknown << unknownOutcomeReloadedText();
        const ApiError notSent = ApiError::notSent(QStringLiteral("在限定时间内未能连接到服务器"));
        // A reload is offered in this row, yet the error's own message is expected and not the
        // text for a reloaded screen: the reload belongs to unknown outcomes alone.
        QTest::newRow("never left") << true << true << QStringLiteral("操作失败") << notSent.message;
    }
    void unknownOutcomeHasItsOwnHeading() {
        QFETCH(bool, reloads);
        QFETCH(bool, neverLeft);
        QFETCH(QString, heading);
        QFETCH(QString, shown);
        _failure = std::make_exception_ptr(neverLeft ? ApiError::notSent(QStringLiteral("在限定时间内未能连接到服务器"))
                                                     : ApiError::outcomeUnknown());
        ScreenActionOptions options = _options(FailureDisplay::errorDialog);
        // Does nothing and ends at once; that it is set is enough to change the text. Left unset,
        // the dialog shows the error's own message.
        if (reloads)
            options.reloadAfterUnknownOutcome = []() -> QCoro::Task<> { co_return; };
        const std::function<QCoro::Task<>()> action = _gatedAction();
        runScreenAction(_page, options, action);
        emit _gate.opened();
        QTRY_COMPARE(_busy, (QList<bool>{true, false}));
        ErrorDialog *shownDialog = visibleErrorDialog();
        QVERIFY(shownDialog);
        QCOMPARE(shownDialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), heading);
        QCOMPARE(shownDialog->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(), shown);
    }

    // A load overtaken by a newer one while it ran: its failure, of whatever kind, is printed
    // but never shown, and the busy flag still goes off.
    void overtakenLoadShowsNoFailure_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("ApiError") << 0;
        QTest::newRow("DatabaseError") << 1;
        QTest::newRow("other failure") << 2;
    }
    void overtakenLoadShowsNoFailure() {
        QFETCH(int, kind);
        // Three kinds of failure. The last is a std::runtime_error that merely carries the text
        // "bad_alloc"; it stands for whatever is neither an ApiError nor a DatabaseError.
        _failure = kind == 0   ? std::make_exception_ptr(ApiError(QStringLiteral("服务器错误"), QStringLiteral("SERVER_ERROR")))
                   : kind == 1 ? std::make_exception_ptr(DatabaseError(QStringLiteral("disk I/O error"), 10, QStringLiteral("数据库文件无法读写")))
                               : std::make_exception_ptr(std::runtime_error("bad_alloc"));
        bool current = true;
        bool ownDisplayCalled = false;
        ScreenActionOptions options = _options();
        // Captured by reference, so the helper sees the value at the time it asks, not the one at
        // the start.
        options.isCurrent = [&current] { return current; };
        // The screen's own display has to stay silent as well, not only the snack bar and the
        // dialog.
        options.showApiError = [&ownDisplayCalled](const ApiError &) { ownDisplayCalled = true; };
        LogCapture log;
        const std::function<QCoro::Task<>()> action = _gatedAction();
        QCoro::Task<bool> running = runScreenAction(_page, options, action);
        // Changed between the start and the gate: the load begins as the current one and is
        // overtaken before it fails.
        current = false; // a newer load has started
        emit _gate.opened();
        QVERIFY(!await(std::move(running)));
        // Busy goes off although the load is no longer current: overtaken is not the same as a
        // page that is gone, where it stays untouched.
        QCOMPARE(_busy, (QList<bool>{true, false}));
        QVERIFY(!ownDisplayCalled);
        QVERIFY(!SnackBar::current(_window.get()));
        QVERIFY(!visibleErrorDialog());
        // Only the operation's text is looked for, since the rest of the line differs between the
        // three kinds.
        QVERIFY2(log.contains(kFailureText), qPrintable(log.lines().join(u'\n')));
    }

    // Failures that are no ApiError keep their cause behind each way a screen words its failure
    // text; a problem of the database file itself shows its user's text as the cause.
    void otherFailuresKeepTheirCause_data() {
        QTest::addColumn<QString>("prefix"); // for prefixedSnackBarFailures; the plain options when empty
        QTest::addColumn<bool>("fileProblem");
        QTest::addColumn<QString>("shown");
        // The prefix brings its own colon and space, so the cause follows directly: "更新角色失败: " and
        // "读取超时" make the shown text.
        QTest::newRow("prefixed") << QStringLiteral("更新角色失败: ") << false << QStringLiteral("更新角色失败: 读取超时");
        QTest::newRow("file problem") << QString() << true << kFailureText + QStringLiteral(": 数据库文件只读");
    }
    void otherFailuresKeepTheirCause() {
        QFETCH(QString, prefix);
        QFETCH(bool, fileProblem);
        QFETCH(QString, shown);
        // The third argument is the text for the user. It becomes the cause on screen in place of
        // the English first argument.
        _failure = fileProblem ? std::make_exception_ptr(DatabaseError(QStringLiteral("attempt to write a readonly database"),
                                                                       8, QStringLiteral("数据库文件只读")))
                               : std::make_exception_ptr(std::runtime_error("读取超时"));
        // With a prefix the options come from prefixedSnackBarFailures and not from `_options`, so
        // `_busy` records nothing in that row and isn't checked.
        const ScreenActionOptions options = prefix.isEmpty() ? _options() : prefixedSnackBarFailures(_page, prefix);
        const std::function<QCoro::Task<>()> action = _gatedAction();
        QCoro::Task<bool> running = runScreenAction(_page, options, action);
        emit _gate.opened();
        QVERIFY(!await(std::move(running)));
        SnackBar *bar = SnackBar::current(_window.get());
        QVERIFY(bar);
        QCOMPARE(bar->message(), shown);
    }

    void screensOwnApiErrorDisplay() {
        _failure = std::make_exception_ptr(ApiError(QStringLiteral("未授权"), QStringLiteral("UNAUTHORIZED"), 401));
        QString handled;
        ScreenActionOptions options = _options();
        // Keeps the error's code as proof that the callback ran with the right error; an error
        // without a code would leave `handled` empty and fail the comparison.
        options.showApiError = [&handled](const ApiError &e) { handled = e.errorCode.value_or(QString()); };
        const std::function<QCoro::Task<>()> action = _gatedAction();
        QCoro::Task<bool> running = runScreenAction(_page, options, action);
        emit _gate.opened();
        // Still false: a failure the screen displays itself remains a failure for the caller.
        QVERIFY(!await(std::move(running)));
        QCOMPARE(handled, QStringLiteral("UNAUTHORIZED"));
        QVERIFY(!SnackBar::current(_window.get()));
    }
};

// The moc include below is needed because both QObject classes, Gate and the test, are declared in
// this source file and not in a header.
QTEST_MAIN(TstScreenAction)
#include "tst_screen_action.moc"
