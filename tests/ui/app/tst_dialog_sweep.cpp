// Every dialog step of the screen tour, opened again with its own reads failing and, where its
// confirming writes, confirmed with the write's answer broken. After a failed read the screen says
// that it failed, why, and offers "重试", as the routes' sweep asks. After a write whose outcome
// cannot be known (the request went out, what came back is no whole answer, or no record), the
// user reads that it is unknown, under a heading that says so, never "操作失败" or nothing; a
// refusal stays a refusal; a write that never left (its connection swallowed) reads as failed
// with nothing changed, the form still holding what was typed. In a local workspace, a write the file refuses says that it failed.
// A form that sends nothing as opened is filled as its user fills it (text fields, then the first
// entry of each picker); a write made on a route itself (a settings switch) is the tour's own act.
// Signing out ends the session whatever the server answers. The steps come from the tour, so a
// dialog added later is swept without a new test. Each walk runs in parts side by side (the
// steps dealt over them), and a last row checks what only the whole walk shows.

#include "screen_tour.h"
#include "sweep_parts.h"
#include "sweep_shapes.h"

#include "database/database_error.h"
#include "database/database_helper.h"
#include "screens/auth/login_screen.h"
#include "services/api_service.h"
#include "styling/drop_down_placement.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/pickers/searchable_dropdown_dialog.h"
#include "widgets/pickers/searchable_dropdown_form_field.h"

#include <QComboBox>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// What the dialog sweep still finds wrong, step by step.
const OpenGap kOpenDialogGaps[] = {
    // Dismissing a system notification's pop-up is no write of the books. The dismissal is sent
    // without waiting and the queue moves on at once; its answer, whatever it is, only reaches
    // the console. The user reads nothing of it: no failure, and no unknown outcome either.
    {"system-notification-popup", "*", "notification dismissal: sent without waiting, its answer only printed", "write "},
};

struct DialogSweepResult {
    QStringList dialogs;    // every step visited
    QStringList readSteps;  // the steps whose opening reads, beyond their route's own reads
    QSet<QString> reads;
    QStringList writeSteps; // the steps whose confirming writes
    QSet<QString> writes;
    QStringList faults;
    OpenGaps gaps{kOpenDialogGaps};

    void report(const QString &step, const QString &shape, const QStringList &found) {
        for (const QString &fault : found) {
            const QString line = QStringLiteral("%1 [%2]: %3").arg(step, shape, fault);
            if (const OpenGap *gap = gaps.take(step, shape, fault)) {
                qInfo().noquote() << QStringLiteral("open (%1): %2").arg(QString::fromUtf8(gap->why), line);
                continue;
            }
            faults << line;
            qWarning().noquote() << line;
        }
    }
};

// The dialog a confirming press goes to: the topmost overlay dialog, error dialogs aside.
OverlayDialog *topDialog() {
    OverlayDialog *top = nullptr;
    int topDepth = -1;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<OverlayDialog *>(w);
        if (!dialog || !dialog->isVisible() || qobject_cast<ErrorDialog *>(dialog))
            continue;
        int depth = 0;
        for (QWidget *p = dialog->parentWidget(); p; p = p->parentWidget())
            ++depth;
        if (depth > topDepth) {
            top = dialog;
            topDepth = depth;
        }
    }
    return top;
}

// How far the sweep fills a form before confirming it, as a user would go on until it saves.
enum class Fill {
    None,       // as opened
    TextFields, // "1" typed into each empty field: a name, a count and a sum alike take it
    Choices,    // also the first entry of each picker and drop-down, chosen by keyboard
};

// The search dialog a picker opened, if one shows.
SearchableDropdownDialog *openSearchDialog() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<SearchableDropdownDialog *>(w); dialog && dialog->isVisible())
            return dialog;
        for (auto *dialog : w->findChildren<SearchableDropdownDialog *>())
            if (dialog->isVisible())
                return dialog;
    }
    return nullptr;
}

// Chooses the first entry of each picker of `dialog` that has none, in the order of the form (a
// purchase's supplier before its product, which it narrows), as a user does by keyboard: Enter
// opens the search, Down marks the first entry, Enter picks it. A drop-down still on its first
// entry (a placeholder such as "经办人", or a choice not yet made) moves to its second with Down.
// A choice changes the form (a product picked fills its unit, a supplier narrows the products,
// a form may build its fields anew): the dialog is looked at afresh after each.
void chooseFirstEntries() {
    QList<QPointer<QWidget>> chosen;
    for (int guard = 0; guard < 20; ++guard) {
        OverlayDialog *dialog = topDialog();
        if (!dialog)
            return;
        QWidget *next = nullptr;
        for (QWidget *child : dialog->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(dialog) || !child->isEnabled() || chosen.contains(child))
                continue;
            auto *picker = qobject_cast<SearchableDropdownFormField *>(child);
            auto *box = qobject_cast<QComboBox *>(child);
            if ((picker && !picker->value().isValid()) ||
                (box && box->currentIndex() == 0 && box->count() > 1 && !box->isEditable())) {
                next = child;
                break;
            }
        }
        if (!next)
            return;
        chosen << next;
        next->setFocus();
        if (qobject_cast<QComboBox *>(next)) {
            QTest::keyClick(next, Qt::Key_Down);
        } else {
            QTest::keyClick(next, Qt::Key_Return);
            if (QTest::qWaitFor([] { return openSearchDialog() != nullptr; }, 2000)) {
                SearchableDropdownDialog *search = openSearchDialog();
                QTest::keyClick(search, Qt::Key_Down);
                QTest::keyClick(search, Qt::Key_Return);
                // A list that stays open is put away before the form is filled further.
                (void)QTest::qWaitFor([] { return openSearchDialog() == nullptr; }, 2000);
            }
        }
        ScreenTour::waitUntilSettled();
    }
}

// Fills the step's dialog as far as `fill` goes.
void fillForm(Fill fill) {
    OverlayDialog *dialog = topDialog();
    if (!dialog || fill == Fill::None)
        return;
    // A list the step left open is put away first, as a user would before filling the form.
    if (SearchableDropdownDialog *search = openSearchDialog()) {
        search->reject();
        // What follows finds the form, whether or not the list has gone by then.
        (void)QTest::qWaitFor([] { return openSearchDialog() == nullptr; }, 2000);
    }
    for (QComboBox *box : dialog->findChildren<QComboBox *>())
        box->hidePopup();
    if (fill == Fill::Choices) {
        chooseFirstEntries();
        dialog = topDialog();
        if (!dialog)
            return;
    }
    for (QLineEdit *field : dialog->findChildren<QLineEdit *>())
        if (field->isVisibleTo(dialog) && field->isEnabled() && !field->isReadOnly() && field->text().isEmpty())
            QTest::keyClicks(field, QStringLiteral("1"));
    ScreenTour::waitUntilSettled();
}

// Confirms the step's dialog with its main action, the left button of its row of answers (as
// its user would press it), or, without such a row, as the dialog confirms itself; then waits
// until all it started has ended. False when there is no dialog, or its action is off.
bool confirmDialog() {
    OverlayDialog *dialog = topDialog();
    if (!dialog)
        return false;
    QPushButton *action = nullptr;
    for (QWidget *row : dialog->findChildren<QWidget *>()) {
        if (!row->property(kDialogActionsProperty).toBool() || !row->isVisibleTo(dialog))
            continue;
        for (QPushButton *button : row->findChildren<QPushButton *>())
            if (button->isVisibleTo(dialog) && (!action || button->x() < action->x()))
                action = button;
        break;
    }
    if (action && !action->isEnabled())
        return false;
    if (action)
        action->click();
    else
        dialog->acceptThroughSave();
    ScreenTour::waitUntilSettled();
    return true;
}

// The writes whose success carries no record: a delete (a workspace's is a POST, for its
// password), a password change and a member's invitation answer only that they went through.
bool answersNoRecord(const QString &write) {
    static const QRegularExpression none(
        QStringLiteral("^(DELETE |POST .*/delete$|POST /api/auth/change-password$|POST /api/workspaces/\\d+/members/invite$)"));
    return none.match(write).hasMatch();
}

const QString kUnknownWords = QStringLiteral("无法确定操作是否成功");

// What is wrong with what the user reads after a write whose outcome cannot be known.
QStringList faultsAfterUnknownWrite(QWidget *window) {
    static const QRegularExpression calledFailed(QStringLiteral("失败\\s*[:：].*无法确定"));
    QStringList faults;
    const QStringList texts = visibleTexts(window);
    if (!std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(kUnknownWords); }))
        faults << QStringLiteral("says nothing of the unknown outcome (reads: %1)").arg(texts.join(QLatin1Char('|')).left(200));
    for (const QString &text : texts) {
        if (text == QStringLiteral("操作失败"))
            faults << QStringLiteral("heading \"操作失败\"");
        if (calledFailed.match(text).hasMatch())
            faults << QStringLiteral("calls it a failure: \"%1\"").arg(text.left(60));
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ErrorDialog *>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        auto *content = dialog->findChild<QLabel *>(QStringLiteral("dialogContent"));
        const QString message = content ? content->text().trimmed() : QString();
        if (message.isEmpty())
            faults << QStringLiteral("error dialog \"%1\" with no message").arg(dialog->windowTitle());
        else if (message.contains(kUnknownWords) && dialog->windowTitle() != QStringLiteral("操作结果未知"))
            faults << QStringLiteral("unknown outcome under the heading \"%1\"").arg(dialog->windowTitle());
    }
    return faults;
}

const QString kRefusal = QStringLiteral("记录已锁定，不能修改");

// What is wrong after the server refused the write with its own message.
QStringList faultsAfterRefusal(QWidget *window) {
    QStringList faults;
    const QStringList texts = visibleTexts(window);
    if (!std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(kRefusal); }))
        faults << QStringLiteral("does not show the server's refusal (reads: %1)").arg(texts.join(QLatin1Char('|')).left(200));
    for (const QString &text : texts)
        if (text.contains(kUnknownWords) || text == QStringLiteral("操作结果未知"))
            faults << QStringLiteral("calls a refusal an unknown outcome: \"%1\"").arg(text.left(60));
    return faults;
}

// What opening the step reads once its route has loaded: the server's paths, and how many
// reads of the file.
struct OpeningReads {
    bool opened = false;
    QStringList paths;
    int selects = 0;
};

OpeningReads readsOfOpening(const DialogVisit &step, FakeBusinessServer &server) {
    auto selects = std::make_shared<std::atomic_int>(0);
    const bool opened = step.reopen([&server, selects] {
        server.clearRequests();
        DatabaseHelper::instance().setStatementObserverForTests([selects](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT")))
                selects->fetch_add(1);
        });
    });
    DatabaseHelper::instance().setStatementObserverForTests({});
    return {opened, serverReads(server), selects->load()};
}

// The step opened again with every read it makes of its own failing in each of `shapes`.
void sweepStepReads(const DialogVisit &step, QWidget *window, FakeBusinessServer &server, bool serverWorkspace,
                    const QList<FailureShape> &shapes, DialogSweepResult &result) {
    const OpeningReads first = readsOfOpening(step, server);
    // A step that could not be opened is the tour's to tell.
    if (!first.opened || (serverWorkspace ? first.paths.isEmpty() : first.selects == 0))
        return;
    // A timer's read (the poll of who is online, every 30 s) may fall within one opening of a
    // step that reads nothing: its failure then shows nowhere, rightly. Only what a second
    // opening reads again is the step's own.
    const OpeningReads again = readsOfOpening(step, server);
    QStringList reads;
    for (const QString &path : first.paths)
        if (again.paths.contains(path))
            reads << path;
    if (serverWorkspace ? reads.isEmpty() : again.selects == 0) {
        qInfo().noquote() << QStringLiteral("%1 read only once of two openings: a timer's read, not the step's").arg(step.name);
        return;
    }
    result.readSteps << step.name;
    for (const QString &path : reads)
        result.reads.insert(path);
    qInfo().noquote() << QStringLiteral("%1 reads %2").arg(step.name, serverWorkspace ? reads.join(QLatin1Char(' ')) : QStringLiteral("the file"));
    for (const FailureShape &shape : shapes) {
        step.reopen([&] { shape.arrange(server); });
        result.report(step.name, shape.name, faultsAfterFailedReads(window));
        server.clearScripts();
        shape.undo();
        DatabaseHelper::instance().setStatementObserverForTests({});
    }
}

// What the user typed into the step's form: the text of each field that takes typing, in order.
QStringList typedInput() {
    QStringList out;
    if (OverlayDialog *dialog = topDialog())
        for (QLineEdit *field : dialog->findChildren<QLineEdit *>())
            if (field->isVisibleTo(dialog) && field->isEnabled() && !field->isReadOnly() && !field->text().isEmpty())
                out << field->text();
    return out;
}

// What is wrong after a write that never left (no connection could be made): the user reads that
// it failed, which says nothing was changed, never an unknown outcome, and the form still holds
// what was typed (`typed`, as it was before confirming). (The write's own words say "没有做任何
// 更改"; an edit or a delete fails earlier, at the read of the record it checks first.)
QStringList faultsAfterWriteNotSent(QWidget *window, const QStringList &typed) {
    QStringList faults;
    const QStringList texts = visibleTexts(window);
    const bool saysFailed =
        std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(QStringLiteral("失败")); });
    if (!saysFailed)
        faults << QStringLiteral("does not say that it failed (reads: %1)").arg(texts.join(QLatin1Char('|')).left(200));
    for (const QString &text : texts)
        if (text.contains(kUnknownWords) || text == QStringLiteral("操作结果未知"))
            faults << QStringLiteral("calls a write that never left an unknown outcome: \"%1\"").arg(text.left(60));
    QStringList kept = typedInput();
    for (const QString &text : typed)
        if (!kept.removeOne(text))
            faults << QStringLiteral("does not give back what was typed (\"%1\")").arg(text.left(40));
    return faults;
}

// The statements that changed, or tried to change, the local file since the last clear: the
// database worker runs them, so they are kept under a lock.
struct LocalWrites {
    std::mutex mutex;
    QStringList statements;
};
LocalWrites &localWrites() {
    static LocalWrites writes;
    return writes;
}
QStringList localWritesMade() {
    std::lock_guard lock(localWrites().mutex);
    return localWrites().statements;
}
void clearLocalWrites() {
    std::lock_guard lock(localWrites().mutex);
    localWrites().statements.clear();
}

// A local workspace: every statement that would change the file fails as a full or damaged disk
// fails it, and is noted ("INSERT INTO sales").
FailureShape localWriteFailure() {
    return {QStringLiteral("database write failure"),
            [](FakeBusinessServer &) {
                DatabaseHelper::instance().setStatementObserverForTests([](const QString &sql) {
                    static const QRegularExpression change(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|REPLACE)\\b"),
                                                           QRegularExpression::CaseInsensitiveOption);
                    if (!change.match(sql).hasMatch())
                        return;
                    {
                        std::lock_guard lock(localWrites().mutex);
                        localWrites().statements << sql.simplified().section(QLatin1Char(' '), 0, 2);
                    }
                    throw DatabaseError(QStringLiteral("磁盘写入失败"), 10);
                });
            },
            [] { DatabaseHelper::instance().setStatementObserverForTests({}); }};
}

// What is wrong after a write that failed for certain (the file refused it, nothing was
// stored): the user reads that it failed, and no unknown outcome.
QStringList faultsAfterFailedWrite(QWidget *window) {
    QStringList faults;
    const QStringList texts = visibleTexts(window);
    if (!std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(QStringLiteral("失败")); }))
        faults << QStringLiteral("does not say that it failed (reads: %1)").arg(texts.join(QLatin1Char('|')).left(200));
    for (const QString &text : texts)
        if (text.contains(kUnknownWords) || text == QStringLiteral("操作结果未知"))
            faults << QStringLiteral("calls a failure an unknown outcome: \"%1\"").arg(text.left(60));
    return faults;
}

// The step's dialog confirmed with its write's answer broken in each way that leaves the outcome
// unknown, then refused; in a local workspace, with the file refusing the write. A step whose
// confirming writes nothing (a form left empty, a question that only closes) is no write step.
void sweepStepWrite(const DialogVisit &step, QWidget *window, FakeBusinessServer &server, bool serverWorkspace,
                    DialogSweepResult &result) {
    if (step.confirmEndsTheSession)
        return;
    QList<FailureShape> shapes = serverWorkspace ? unknownWriteShapes() : QList<FailureShape>{localWriteFailure()};
    const auto writesMade = [&] { return serverWorkspace ? serverWrites(server) : localWritesMade(); };
    // The dialog as opened, else filled in further as a user fills a new form: the first that writes.
    Fill fill = Fill::None;
    QStringList typed;
    const auto confirmUnder = [&](const FailureShape &shape) {
        if (!step.reopen({}))
            return false;
        fillForm(fill);
        typed = step.write ? QStringList() : typedInput();
        server.clearRequests();
        clearLocalWrites();
        shape.arrange(server);
        if (!step.write)
            return confirmDialog();
        step.write();
        return true;
    };
    for (int i = 0; i < shapes.size(); ++i) {
        const FailureShape shape = shapes.at(i); // a copy: the list grows below
        bool confirmed = confirmUnder(shape);
        QStringList writes = writesMade();
        while (i == 0 && writes.isEmpty() && fill != Fill::Choices) {
            server.clearScripts();
            shape.undo();
            fill = fill == Fill::None ? Fill::TextFields : Fill::Choices;
            confirmed = confirmUnder(shape);
            writes = writesMade();
        }
        if (i == 0) {
            if (!confirmed || writes.isEmpty()) {
                server.clearScripts();
                shape.undo();
                return;
            }
            result.writeSteps << step.name;
            qInfo().noquote() << QStringLiteral("%1 writes %2").arg(step.name, writes.join(QLatin1Char(' ')));
            // A write that gives back its record: a success without it says nothing of what was
            // stored.
            const bool givesRecord = serverWorkspace && !std::all_of(writes.begin(), writes.end(), answersNoRecord);
            if (givesRecord)
                shapes.append({QStringLiteral("success without the record"),
                               [](FakeBusinessServer &s) { scriptEveryWrite(s, FakeReply::ok(nullptr)); }});
            if (serverWorkspace) {
                shapes.append({QStringLiteral("refusal"), [](FakeBusinessServer &s) {
                                   scriptEveryWrite(s, FakeReply::error(400, kRefusal, QStringLiteral("VALIDATION_ERROR")));
                               }});
                shapes.append(notConnectedShape());
            }
        }
        for (const QString &w : writes)
            result.writes.insert(w);
        const bool refusal = shape.name == QLatin1String("refusal");
        const bool notConnected = shape.name == notConnectedShape().name;
        QStringList faults = !serverWorkspace ? faultsAfterFailedWrite(window)
                             : refusal        ? faultsAfterRefusal(window)
                             : notConnected   ? faultsAfterWriteNotSent(window, typed)
                                              : faultsAfterUnknownWrite(window);
        if (notConnected && !writes.isEmpty())
            faults << QStringLiteral("reached the server: %1").arg(writes.join(QLatin1Char(' ')));
        else if (!notConnected && writes.isEmpty())
            faults << QStringLiteral("sent no write");
        result.report(step.name, QStringLiteral("write ") + shape.name, faults);
        server.clearScripts();
        shape.undo();
    }
}

struct SweepPlan {
    bool serverWorkspace = true;
    QList<FailureShape> readShapes;
    bool writes = false;
    std::chrono::milliseconds attempt = kAnsweredRequestLimit;
};

DialogSweepResult sweepDialogs(const SweepPlan &plan, int part = 0, int parts = 1) {
    DialogSweepResult result;
    TourOptions options;
    options.part = part;
    options.parts = parts;
    options.serverWorkspace = plan.serverWorkspace;
    options.recordsPerKind = 3;
    options.dialogsOnly = true;
    options.attemptTimeout = plan.attempt;
    options.notOpened = [&result](const QString &name) { result.faults << name + QStringLiteral(": the tour could not open it"); };
    options.afterDialog = [&](const DialogVisit &step, QWidget *window, FakeBusinessServer &server) {
        result.dialogs << step.name;
        if (!plan.readShapes.isEmpty())
            sweepStepReads(step, window, server, plan.serverWorkspace, plan.readShapes, result);
        if (plan.writes)
            sweepStepWrite(step, window, server, plan.serverWorkspace, result);
    };
    ScreenTour::run(options, [](const QString &, QWidget *) {});
    return result;
}

// The writes that only a form filled as its user fills it sends (a picker chosen, a quantity
// typed), and the settings written on their own screens: each must be swept, not skipped as
// sending nothing.
void expectWritesSwept(const DialogSweepResult &result, bool serverWorkspace) {
    QStringList expected{QStringLiteral("sales-dialog"), QStringLiteral("purchase-dialog"), QStringLiteral("returns-dialog"),
                         QStringLiteral("income-dialog"), QStringLiteral("remittance-dialog")};
    if (serverWorkspace)
        expected << QStringLiteral("account-settings-invite-switch") << QStringLiteral("settings-presence-switch")
                 << QStringLiteral("personalization-notification-switch") << QStringLiteral("model-settings-model-choice")
                 << QStringLiteral("account-settings-password-change");
    QStringList missing;
    for (const QString &step : expected)
        if (!result.writeSteps.contains(step))
            missing << step;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not swept: ") + missing.join(QLatin1Char(' '))));
}

QStringList shapeNames(const QList<FailureShape> &shapes) {
    QStringList out;
    for (const FailureShape &shape : shapes)
        out << shape.name;
    return out;
}

void expectSwept(const DialogSweepResult &result, const QStringList &shapes) {
    qInfo().noquote() << QStringLiteral("swept %1 dialogs: %2 read (%3 reads), %4 write (%5 writes)")
                             .arg(result.dialogs.size())
                             .arg(result.readSteps.size())
                             .arg(result.reads.size())
                             .arg(result.writeSteps.size())
                             .arg(result.writes.size());
    QVERIFY2(result.dialogs.size() > 20, qPrintable(result.dialogs.join(QLatin1Char(' '))));
    const QStringList closed = result.gaps.closed(shapes);
    QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QLatin1Char('\n'))));
    QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n'))));
}

// Signs out under `shape` and answers what is wrong with what follows: signing out ends the
// session whatever the server answers, so the user must be on the sign-in screen, signed out,
// reading no failure.
QStringList signOutUnder(const FailureShape &shape) {
    QStringList faults;
    bool walked = false;
    TourOptions options;
    options.recordsPerKind = 1;
    options.dialogsOnly = true;
    options.only = {QStringLiteral("logout-confirmation")};
    options.notOpened = [&faults](const QString &name) { faults << name + QStringLiteral(": the tour could not open it"); };
    options.afterDialog = [&](const DialogVisit &step, QWidget *window, FakeBusinessServer &server) {
        walked = true;
        if (!step.confirmEndsTheSession || !step.reopen({})) {
            faults << QStringLiteral("no sign-out question");
            return;
        }
        server.clearRequests();
        shape.arrange(server);
        confirmDialog();
        const bool reachable = shape.name != notConnectedShape().name;
        if (reachable != serverWrites(server).contains(QStringLiteral("POST /api/auth/logout")))
            faults << QStringLiteral("%1 (%2)")
                          .arg(reachable ? QStringLiteral("sent no sign-out") : QStringLiteral("a sign-out reached an unreachable server"),
                               serverWrites(server).join(QLatin1Char(' ')));
        if (ApiService::instance().getToken())
            faults << QStringLiteral("still signed in");
        auto *login = window->findChild<LoginScreen *>();
        if (!login || !login->isVisible())
            faults << QStringLiteral("not on the sign-in screen");
        for (const QString &text : visibleTexts(window))
            if (text.contains(QStringLiteral("失败")) || text.contains(kUnknownWords))
                faults << QStringLiteral("reads \"%1\"").arg(text.left(60));
        server.clearScripts();
        shape.undo();
    };
    ScreenTour::run(options, [](const QString &, QWidget *) {});
    if (!walked)
        faults << QStringLiteral("the tour has no sign-out step");
    return faults;
}

QList<FailureShape> signOutShapes() {
    QList<FailureShape> shapes = unknownWriteShapes();
    shapes.append({QStringLiteral("refusal"), [](FakeBusinessServer &s) {
                       scriptEveryWrite(s, FakeReply::error(400, kRefusal, QStringLiteral("VALIDATION_ERROR")));
                   }});
    shapes.append({QStringLiteral("500"), [](FakeBusinessServer &s) {
                       scriptEveryWrite(s, FakeReply::error(500, QStringLiteral("服务器内部错误")));
                   }});
    shapes.append(notConnectedShape());
    return shapes;
}

QJsonObject partResults(const DialogSweepResult &result) {
    const auto strings = [](const QSet<QString> &set) { return QJsonArray::fromStringList(QStringList(set.begin(), set.end())); };
    return {{QStringLiteral("dialogs"), QJsonArray::fromStringList(result.dialogs)},
            {QStringLiteral("readSteps"), QJsonArray::fromStringList(result.readSteps)},
            {QStringLiteral("reads"), strings(result.reads)},
            {QStringLiteral("writeSteps"), QJsonArray::fromStringList(result.writeSteps)},
            {QStringLiteral("writes"), strings(result.writes)},
            {QStringLiteral("shownGaps"), jsonInts(result.gaps.shown())}};
}

// Walks the row's part of the dialogs under `plan`, keeps what the whole needs of it, and checks
// what the part found wrong: false, the row is done. On the whole's row, gathers the parts'
// results into `whole`: true, the caller checks the whole walk.
bool walkPartOrGather(const SweepPlan &plan, DialogSweepResult &whole) {
    QFETCH(int, part);
    const int parts = sweepPart().count;
    const QString walk = QString::fromLatin1(QTest::currentTestFunction());
    if (part >= 0) {
        const QString path = partResultsFile(walk, part, parts);
        QFile::remove(path); // an earlier run's results are never taken for this one's
        const DialogSweepResult result = sweepDialogs(plan, part, parts);
        writePartResults(path, partResults(result));
        qInfo().noquote() << QStringLiteral("part %1 of %2: %3 dialogs, %4 read, %5 write")
                                 .arg(part + 1)
                                 .arg(parts)
                                 .arg(result.dialogs.size())
                                 .arg(result.readSteps.size())
                                 .arg(result.writeSteps.size());
        [&] { QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n')))); }();
        return false;
    }
    for (int p = 0; p < parts; ++p) {
        const QString path = partResultsFile(walk, p, parts);
        const std::optional<QJsonObject> in = readPartResults(path);
        if (!in) {
            whole.faults << QStringLiteral("part %1 of %2 left no results (%3): walk it first").arg(p + 1).arg(parts).arg(path);
            continue;
        }
        whole.dialogs << jsonStrings(in->value(QStringLiteral("dialogs")));
        whole.readSteps << jsonStrings(in->value(QStringLiteral("readSteps")));
        whole.writeSteps << jsonStrings(in->value(QStringLiteral("writeSteps")));
        for (const QString &r : jsonStrings(in->value(QStringLiteral("reads"))))
            whole.reads.insert(r);
        for (const QString &w : jsonStrings(in->value(QStringLiteral("writes"))))
            whole.writes.insert(w);
        whole.gaps.addShown(intsOf(in->value(QStringLiteral("shownGaps"))));
    }
    return true;
}

// Each walk's table: its parts, then the checks over the whole of it.
void addWalkRows() {
    QTest::addColumn<int>("part"); // -1: the whole walk, from its parts' results
    const int parts = sweepPart().count;
    for (int p = 0; p < parts; ++p)
        QTest::newRow(qPrintable(partRow(p, parts))) << p;
    QTest::newRow(kWholeRow) << -1;
}

const char *const kWalks[] = {"everyServerDialogReadFailsVisibly", "everyServerDialogWriteTellsItsOutcome",
                              "everyLocalDialogWriteFailsVisibly", "everyServerDialogReadTimesOutVisibly",
                              "everyLocalDialogReadFailsVisibly"};

// The cases of a part: every walk's row of it, and its share of the sign-outs (one short walk
// each), dealt over the parts and the whole's process alike.
QStringList casesOf(const SweepPart &part) {
    QStringList out;
    for (const char *walk : kWalks)
        out << QLatin1String(walk) + QLatin1Char(':') + (part.index >= 0 ? partRow(part.index, part.count) : QLatin1String(kWholeRow));
    const int process = part.index >= 0 ? part.index : part.count;
    const QList<FailureShape> shapes = signOutShapes();
    for (int i = 0; i < shapes.size(); ++i)
        if (i % (part.count + 1) == process)
            out << QStringLiteral("signOutEndsTheSessionWhateverTheAnswer:") + shapes.at(i).name;
    return out;
}

} // namespace

class TstDialogSweep : public QObject {
    Q_OBJECT
private slots:
    void init() { DatabaseHelper::instance().setStatementObserverForTests({}); }

    // A server workspace: every read shape but the time-out, one walk.
    void everyServerDialogReadFailsVisibly_data() { addWalkRows(); }
    void everyServerDialogReadFailsVisibly() {
        QList<FailureShape> reads = serverShapes();
        reads.removeIf([](const FailureShape &s) { return s.name == QLatin1String("time-out"); });
        DialogSweepResult result;
        if (!walkPartOrGather({true, reads, false}, result))
            return;
        expectSwept(result, shapeNames(reads));
        QVERIFY2(result.readSteps.size() > 5, qPrintable(result.readSteps.join(QLatin1Char(' '))));
    }

    // A server workspace: every write a dialog confirms, with each answer that leaves its outcome
    // unknown and with a refusal, one walk.
    void everyServerDialogWriteTellsItsOutcome_data() { addWalkRows(); }
    void everyServerDialogWriteTellsItsOutcome() {
        DialogSweepResult result;
        if (!walkPartOrGather({true, {}, true}, result))
            return;
        QStringList shapes;
        QStringList writes = shapeNames(unknownWriteShapes());
        writes << QStringLiteral("success without the record") << QStringLiteral("refusal") << notConnectedShape().name;
        for (const QString &w : writes)
            shapes << QStringLiteral("write ") + w;
        expectSwept(result, shapes);
        QVERIFY2(result.writeSteps.size() > 10, qPrintable(result.writeSteps.join(QLatin1Char(' '))));
        expectWritesSwept(result, true);
    }

    // Signing out under every answer that leaves its outcome unknown, a refusal, a server
    // failure and no connection: one short walk each, as each ends signed out.
    void signOutEndsTheSessionWhateverTheAnswer_data() {
        QTest::addColumn<int>("shape");
        for (int i = 0; i < signOutShapes().size(); ++i)
            QTest::newRow(qPrintable(signOutShapes().at(i).name)) << i;
    }
    void signOutEndsTheSessionWhateverTheAnswer() {
        QFETCH(int, shape);
        const QStringList faults = signOutUnder(signOutShapes().at(shape));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A local workspace: every write a dialog confirms, with the file refusing it.
    void everyLocalDialogWriteFailsVisibly_data() { addWalkRows(); }
    void everyLocalDialogWriteFailsVisibly() {
        DialogSweepResult result;
        if (!walkPartOrGather({false, {}, true}, result))
            return;
        expectSwept(result, {QStringLiteral("write ") + localWriteFailure().name});
        QVERIFY2(result.writeSteps.size() > 10, qPrintable(result.writeSteps.join(QLatin1Char(' '))));
        expectWritesSwept(result, false);
    }

    // A silent server, waited out on each dialog's reads (under the short limit of the shape).
    void everyServerDialogReadTimesOutVisibly_data() { addWalkRows(); }
    void everyServerDialogReadTimesOutVisibly() {
        QList<FailureShape> reads = serverShapes();
        reads.removeIf([](const FailureShape &s) { return s.name != QLatin1String("time-out"); });
        DialogSweepResult result;
        if (!walkPartOrGather({true, reads, false}, result))
            return;
        expectSwept(result, shapeNames(reads));
    }

    // A local workspace: every read of the file a dialog makes fails as a damaged disk fails it.
    void everyLocalDialogReadFailsVisibly_data() { addWalkRows(); }
    void everyLocalDialogReadFailsVisibly() {
        const QList<FailureShape> reads{localReadFailure()};
        DialogSweepResult result;
        if (!walkPartOrGather({false, reads, false}, result))
            return;
        expectSwept(result, shapeNames(reads));
        QVERIFY2(!result.readSteps.isEmpty(), "no dialog read the file");
    }
};

VALDRIN_SWEEP_MAIN(TstDialogSweep, casesOf)
#include "tst_dialog_sweep.moc"
