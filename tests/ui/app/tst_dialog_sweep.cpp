// Every dialog step of the screen tour, opened again with its own reads failing and, where its
// confirming writes, confirmed with the write's answer broken. After a failed read the screen says
// that it failed, why, and offers "重试", as the routes' sweep asks. After a write whose outcome
// cannot be known (the request went out, what came back is no whole answer, or no record), the
// user reads that it is unknown, under a heading that says so, never "操作失败" or nothing; a
// refusal stays a refusal. The steps come from the tour, so a dialog added later is swept without
// a new test.

#include "screen_tour.h"
#include "sweep_shapes.h"

#include "database/database_error.h"
#include "database/database_helper.h"
#include "widgets/dialog_button_row.h"
#include "widgets/error_dialog.h"
#include "widgets/overlay_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

// What the sweep still finds wrong, step by step, each with why it is open: its faults are
// printed, not failed. A gap that names its shapes and no longer shows under one of them fails
// the sweep, so that the list only shrinks ("*": every shape, never checked for closing).
struct OpenDialogGap {
    const char *step;
    const char *shapes;
    const char *why;
    const char *faultContains = nullptr; // only the faults with this text
};
const OpenDialogGap kOpenDialogGaps[] = {
    // Dismissing a system notification's pop-up is no write of the books: its outcome, known or
    // not, is not shown.
    {"system-notification-popup", "*", "notification dismissal: its outcome is not shown", "write "},
};

const OpenDialogGap *dialogGapFor(const QString &step, const QString &shape, const QString &fault) {
    for (const OpenDialogGap &gap : kOpenDialogGaps) {
        if (step != QLatin1String(gap.step))
            continue;
        const QString shapes = QString::fromUtf8(gap.shapes);
        if (shapes != QLatin1String("*") && !shapes.split(QLatin1Char(',')).contains(shape))
            continue;
        if (gap.faultContains && !(shape + QStringLiteral(": ") + fault).contains(QString::fromUtf8(gap.faultContains)))
            continue;
        return &gap;
    }
    return nullptr;
}

struct DialogSweepResult {
    QStringList dialogs;    // every step visited
    QStringList readSteps;  // the steps whose opening reads, beyond their route's own reads
    QSet<QString> reads;
    QStringList writeSteps; // the steps whose confirming writes
    QSet<QString> writes;
    QStringList faults;
    QSet<const OpenDialogGap *> gapsShown;

    void report(const QString &step, const QString &shape, const QStringList &found) {
        for (const QString &fault : found) {
            const QString line = QStringLiteral("%1 [%2]: %3").arg(step, shape, fault);
            if (const OpenDialogGap *gap = dialogGapFor(step, shape, fault)) {
                gapsShown.insert(gap);
                qInfo().noquote() << QStringLiteral("open (%1): %2").arg(QString::fromUtf8(gap->why), line);
                continue;
            }
            faults << line;
            qWarning().noquote() << line;
        }
    }

    // The gaps that name one of `shapes` and did not show: closed, to be taken off the list.
    QStringList closedGaps(const QStringList &shapes) const {
        QStringList out;
        for (const OpenDialogGap &gap : kOpenDialogGaps) {
            const QStringList named = QString::fromUtf8(gap.shapes).split(QLatin1Char(','));
            for (const QString &shape : shapes)
                if (named.contains(shape) && !gapsShown.contains(&gap))
                    out << QStringLiteral("%1 [%2] no longer shows: take it off the open gaps").arg(QString::fromUtf8(gap.step), shape);
        }
        return out;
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

// Types "1" into each empty field of the step's dialog, as a user fills a new form: a name, a
// count and a sum alike take it, so that an add form (a party, a workspace) can be confirmed.
void fillEmptyFields() {
    OverlayDialog *dialog = topDialog();
    if (!dialog)
        return;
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

// The step opened again with every read it makes of its own failing in each of `shapes`.
void sweepStepReads(const DialogVisit &step, QWidget *window, FakeBusinessServer &server, bool serverWorkspace,
                    const QList<FailureShape> &shapes, DialogSweepResult &result) {
    auto selects = std::make_shared<std::atomic_int>(0);
    step.reopen([&server, selects] {
        server.clearRequests();
        DatabaseHelper::instance().setStatementObserverForTests([selects](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT")))
                selects->fetch_add(1);
        });
    });
    DatabaseHelper::instance().setStatementObserverForTests({});
    const QStringList reads = serverReads(server);
    if (serverWorkspace ? reads.isEmpty() : selects->load() == 0)
        return;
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

// The step's dialog confirmed with its write's answer broken in each way that leaves the outcome
// unknown, then refused. A step whose confirming sends no write (a form left empty, a question
// that only closes) is no write step.
void sweepStepWrite(const DialogVisit &step, QWidget *window, FakeBusinessServer &server, DialogSweepResult &result) {
    if (step.confirmEndsTheSession)
        return;
    QList<FailureShape> shapes = unknownWriteShapes();
    // The dialog as opened, else filled in as a user fills a new form: the first that writes.
    bool fills = false;
    const auto confirmUnder = [&](const FailureShape &shape) {
        if (!step.reopen({}))
            return false;
        if (fills)
            fillEmptyFields();
        server.clearRequests();
        shape.arrange(server);
        return confirmDialog();
    };
    for (int i = 0; i < shapes.size(); ++i) {
        const FailureShape shape = shapes.at(i); // a copy: the list grows below
        bool confirmed = confirmUnder(shape);
        QStringList writes = serverWrites(server);
        if (i == 0 && writes.isEmpty()) {
            server.clearScripts();
            fills = true;
            confirmed = confirmUnder(shape);
            writes = serverWrites(server);
        }
        if (i == 0) {
            if (!confirmed || writes.isEmpty()) {
                server.clearScripts();
                return;
            }
            result.writeSteps << step.name;
            qInfo().noquote() << QStringLiteral("%1 writes %2").arg(step.name, writes.join(QLatin1Char(' ')));
            // A write that gives back its record: a success without it says nothing of what was
            // stored. A delete's success carries no record.
            const bool givesRecord = std::any_of(writes.begin(), writes.end(), [](const QString &w) {
                return !w.startsWith(QLatin1String("DELETE "));
            });
            if (givesRecord)
                shapes.append({QStringLiteral("success without the record"),
                               [](FakeBusinessServer &s) { scriptEveryWrite(s, FakeReply::ok(nullptr)); }});
            shapes.append({QStringLiteral("refusal"), [](FakeBusinessServer &s) {
                               scriptEveryWrite(s, FakeReply::error(400, kRefusal, QStringLiteral("VALIDATION_ERROR")));
                           }});
        }
        for (const QString &w : writes)
            result.writes.insert(w);
        const bool refusal = shape.name == QLatin1String("refusal");
        QStringList faults = refusal ? faultsAfterRefusal(window) : faultsAfterUnknownWrite(window);
        if (writes.isEmpty())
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

DialogSweepResult sweepDialogs(const SweepPlan &plan) {
    DialogSweepResult result;
    TourOptions options;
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
            sweepStepWrite(step, window, server, result);
    };
    ScreenTour::run(options, [](const QString &, QWidget *) {});
    return result;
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
    const QStringList closed = result.closedGaps(shapes);
    QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QLatin1Char('\n'))));
    QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n'))));
}

} // namespace

class TstDialogSweep : public QObject {
    Q_OBJECT
private slots:
    void init() { DatabaseHelper::instance().setStatementObserverForTests({}); }

    // A server workspace: every read shape but the time-out, one walk.
    void everyServerDialogReadFailsVisibly() {
        QList<FailureShape> reads = serverShapes();
        reads.removeIf([](const FailureShape &s) { return s.name == QLatin1String("time-out"); });
        const DialogSweepResult result = sweepDialogs({true, reads, false});
        expectSwept(result, shapeNames(reads));
        QVERIFY2(result.readSteps.size() > 5, qPrintable(result.readSteps.join(QLatin1Char(' '))));
    }

    // A server workspace: every write a dialog confirms, with each answer that leaves its outcome
    // unknown and with a refusal, one walk.
    void everyServerDialogWriteTellsItsOutcome() {
        const DialogSweepResult result = sweepDialogs({true, {}, true});
        QStringList shapes;
        QStringList writes = shapeNames(unknownWriteShapes());
        writes << QStringLiteral("success without the record") << QStringLiteral("refusal");
        for (const QString &w : writes)
            shapes << QStringLiteral("write ") + w;
        expectSwept(result, shapes);
        QVERIFY2(result.writeSteps.size() > 10, qPrintable(result.writeSteps.join(QLatin1Char(' '))));
    }

    // A silent server, waited out on each dialog's reads: a short limit, yet one that the walk's
    // answered requests meet on a busy machine.
    void everyServerDialogReadTimesOutVisibly() {
        QList<FailureShape> reads = serverShapes();
        reads.removeIf([](const FailureShape &s) { return s.name != QLatin1String("time-out"); });
        const DialogSweepResult result = sweepDialogs({true, reads, false, 1500ms});
        expectSwept(result, shapeNames(reads));
    }

    // A local workspace: every read of the file a dialog makes fails as a damaged disk fails it.
    void everyLocalDialogReadFailsVisibly() {
        const QList<FailureShape> reads{localReadFailure()};
        const DialogSweepResult result = sweepDialogs({false, reads, false});
        expectSwept(result, shapeNames(reads));
        QVERIFY2(!result.readSteps.isEmpty(), "no dialog read the file");
    }
};

QTEST_MAIN(TstDialogSweep)
#include "tst_dialog_sweep.moc"
