// An overlay dialog under a page pushed above its screen: hidden with its scrim and its hold on
// presses while covered, shown again unchanged on return, closed when its screen goes.
#include "app/page_guard.h"
#include "stub_routes.h"
#include "test_support.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

class TstOverlayDialogCover : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<StubShell> _shell;

    OverlayDialog *openDialog(QWidget *screen) {
        auto *dialog = new OverlayDialog(screen, true);
        auto *layout = new QVBoxLayout(dialog);
        auto *text = new QLabel(QStringLiteral("确认"), dialog);
        text->setObjectName(QStringLiteral("text"));
        layout->addWidget(text);
        dialog->showOverWindow();
        return dialog;
    }
    QWidget *scrim() const { return _shell->window->findChild<QWidget *>(QStringLiteral("dialogScrim")); }

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _shell = std::make_unique<StubShell>();
    }
    void cleanup() {
        _shell.reset();
        _env.reset();
    }

    void hiddenWhileCoveredAndBackUnchanged() {
        QWidget *screen = _shell->navigator->top();
        OverlayDialog *dialog = openDialog(screen);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->hideWhileCovered(screen);
        QVERIFY(dialog->isVisible());
        QVERIFY(_shell->navigator->pushNamed(QStringLiteral("/data_compare")));
        QVERIFY(dialog->isCovered());
        QVERIFY(!dialog->isVisible());
        QVERIFY(!scrim()->isVisible());
        // A press on the page above is the page's own: the dialog beneath stays open.
        QTest::mouseClick(_shell->window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(PageGuard(dialog));
        QCOMPARE(finished.count(), 0);

        QVERIFY(_shell->navigator->pop());
        QVERIFY(dialog->isVisible());
        QVERIFY(scrim()->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("text"))->text(), QStringLiteral("确认"));
        // Again the dialog's own: a press outside dismisses it.
        QTest::mouseClick(_shell->window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        delete dialog;
    }

    void closedWhenItsScreenGoes() {
        QWidget *screen = _shell->navigator->top();
        OverlayDialog *dialog = openDialog(screen);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->hideWhileCovered(screen);
        QVERIFY(_shell->navigator->pushNamed(QStringLiteral("/data_compare")));
        QVERIFY(_shell->navigator->pushNamedAndRemoveAll(QStringLiteral("/home")));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!dialog->isVisible());
        delete dialog;
    }
};

QTEST_MAIN(TstOverlayDialogCover)
#include "tst_overlay_dialog_cover.moc"
