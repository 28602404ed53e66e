// The backup settings screen: a workspace never configured, the switches with their service
// calls and snack bars, the interval wheel, the slider, the manual backup, the countdown over
// the injected clock, the list's count on return, a failing preference write, closing the
// screen while the countdown runs, and timed runs that leave the scroll and the focus alone.

#include "backup_screen_fixture.h"
#include "feedback/snack_bar.h"
#include "files/file_write.h"
#include "screens/backup/auto_backup_screen.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "stub_routes.h"
#include "utils/detached.h"
#include "widgets/action_row.h"
#include "widgets/dialogs/progress_dialog.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/page_frame/settings_page_parts.h"
#include "widgets/pickers/wheel_picker_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 0, 0));
// The suffix of the current workspace's backup settings.
QString workspaceSuffix() {
    return QStringLiteral("_workspace_") + ApiService::instance().currentWorkspaceKey().value().storedForm();
}
} // namespace

class TstAutoBackupScreen : public QObject {
    Q_OBJECT

    BackupScreenFixture _f;
    std::unique_ptr<StubShell> _shell;

    // The signed-in user's local workspace 12, current.
    void localWorkspace() {
        _f.start(kNow);
        _f.localWorkspace();
    }
    AutoBackupScreen *open() {
        _shell = std::make_unique<StubShell>();
        auto *screen = new AutoBackupScreen(nullptr, _f.clock->clock(), 5ms);
        _shell->navigator->push(screen);
        [&] { QTRY_VERIFY(!screen->isLoading() && !label(screen, "backupPathLabel").isEmpty()); }();
        return screen;
    }
    static ToggleSwitch *toggle(AutoBackupScreen *s, const char *name) { return s->findChild<ToggleSwitch *>(name); }
    static QString label(AutoBackupScreen *s, const char *name) { return s->findChild<QLabel *>(name)->text(); }
    static QString listSubtitle(AutoBackupScreen *s) {
        return s->findChild<ActionRow *>("backupListRow")->subtitleLabel()->text();
    }
    QString snackBar() const {
        SnackBar *bar = SnackBar::current(_shell->window.get());
        return bar ? bar->message() : QStringLiteral("<none>");
    }
    WheelPickerDialog *openWheel(AutoBackupScreen *screen) {
        QTest::mouseClick(screen->findChild<QPushButton *>("intervalButton"), Qt::LeftButton);
        WheelPickerDialog *wheel = nullptr;
        [&] { QTRY_VERIFY((wheel = _shell->window->findChild<WheelPickerDialog *>()) && wheel->isVisible()); }();
        return wheel;
    }
    static std::optional<QString> pref(const QString &key) { return Preferences::instance().getString(key); }
    static QStringList calls() { return AutoBackupService::instance().calls(); }

private slots:
    void init() { SnackBar::setDurationScaleForTests(100.0); }
    void cleanup() {
        _shell.reset();
        _f.finish();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // A count that cannot be read says why, with "重试", never "当前有 0 个备份"; an automatic
    // backup that cannot run says why on the screen until one goes through.
    void failuresAreSaidOnTheScreen() {
        localWorkspace();
        const qint64 workspace = ApiService::instance().getWorkspaceId().value_or(0);
        ApiService::instance().setWorkspaceId(workspace + 1000, QStringLiteral("店"), QStringLiteral("local"));
        auto *screen = new AutoBackupScreen(nullptr, _f.clock->clock(), 5ms);
        _shell = std::make_unique<StubShell>();
        _shell->navigator->push(screen);
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("读取备份列表失败: 无法获取 Workspace 信息"));
        auto *retry = screen->findChild<QPushButton *>("backupCountRetry");
        QVERIFY(retry->isVisible());
        auto *problem = screen->findChild<QLabel *>("autoBackupProblem");
        QVERIFY(!problem->isVisible());

        QVERIFY(!await(AutoBackupService::instance().performAutoBackup()));
        QTRY_VERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("自动备份未能执行：无法获取 Workspace 信息"));

        ApiService::instance().setWorkspaceId(workspace, QStringLiteral("门市"), QStringLiteral("local"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 0 个备份"));
        QVERIFY(!retry->isVisible());
    }

    // Never configured: everything off, 20 kept, no backup yet, 15 minutes once timed backup
    // is on; switching it on writes the five keys of the workspace and starts the service.
    void aWorkspaceNeverConfigured() {
        localWorkspace();
        AutoBackupScreen *screen = open();
        for (const char *name : {"launchSwitch", "exitSwitch", "timedSwitch"})
            QVERIFY2(!toggle(screen, name)->isChecked(), name);
        QVERIFY(!screen->findChild<QWidget *>("scheduleBox")->isVisible());
        QCOMPARE(label(screen, "maxCountLabel"), QStringLiteral("20 个备份"));
        QCOMPARE(screen->findChild<QSlider *>("maxCountSlider")->value(), 20);
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 0 个备份"));
        // The folder's path can be selected and copied.
        auto *path = screen->findChild<QLabel *>("backupPathLabel");
        QCOMPARE(path->text(), _f.folder->path());
        QVERIFY(path->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(path->isVisible());

        screen->countdownTimer()->stop();
        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("自动备份已开启"));
        QVERIFY(screen->findChild<QWidget *>("scheduleBox")->isVisible());
        QCOMPARE(label(screen, "lastBackupLabel"), QStringLiteral("从未备份"));
        QCOMPARE(label(screen, "nextBackupLabel"), QStringLiteral("未启动"));
        QCOMPARE(screen->findChild<QPushButton *>("intervalButton")->text(), QStringLiteral("15 分钟"));
        QCOMPARE(calls(), QStringList{"start:15"});
        QCOMPARE(pref("auto_backup_enabled" + workspaceSuffix()), std::optional<QString>("true"));
        QCOMPARE(pref("auto_backup_on_launch" + workspaceSuffix()), std::optional<QString>("false"));
        QCOMPARE(pref("auto_backup_on_exit" + workspaceSuffix()), std::optional<QString>("false"));
        QCOMPARE(pref("auto_backup_interval" + workspaceSuffix()), std::optional<QString>("15"));
        QCOMPARE(pref("auto_backup_max_count" + workspaceSuffix()), std::optional<QString>("20"));
        QVERIFY(!Preferences::instance().contains("auto_backup_enabled"));
        QVERIFY(!Preferences::instance().contains("last_backup_time" + workspaceSuffix()));

        // The countdown follows the service's timer and the clock.
        screen->countdownTimer()->start();
        QTRY_COMPARE(label(screen, "nextBackupLabel"), QStringLiteral("15 分钟 0 秒"));
        _f.clock->advance(61s);
        QTRY_COMPARE(label(screen, "nextBackupLabel"), QStringLiteral("13 分钟 59 秒"));

        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("自动备份已关闭"));
        QCOMPARE(calls(), (QStringList{"start:15", "stop"}));
        QCOMPARE(pref("auto_backup_enabled" + workspaceSuffix()), std::optional<QString>("false"));
        QTRY_COMPARE(label(screen, "nextBackupLabel"), QStringLiteral("未启动"));

        // The two other switches only write.
        QTest::mouseClick(toggle(screen, "launchSwitch"), Qt::LeftButton);
        QTest::mouseClick(toggle(screen, "exitSwitch"), Qt::LeftButton);
        QTRY_COMPARE(pref("auto_backup_on_exit" + workspaceSuffix()), std::optional<QString>("true"));
        QCOMPARE(pref("auto_backup_on_launch" + workspaceSuffix()), std::optional<QString>("true"));
        QCOMPARE(calls(), (QStringList{"start:15", "stop"}));
    }

    // A next time stored far ahead (a clock that once ran ahead) would silence timed backups
    // for ages: switched on, the countdown says one interval, and the time is stored so.
    void aNextTimeStoredFarAheadCountsDownOneInterval() {
        localWorkspace();
        Preferences::instance().setString("auto_backup_next_time" + workspaceSuffix(), QStringLiteral("2199-12-31T23:59:59"));
        AutoBackupScreen *screen = open();
        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("自动备份已开启"));
        QTRY_COMPARE(label(screen, "nextBackupLabel"), QStringLiteral("15 分钟 0 秒"));
        QCOMPARE(pref("auto_backup_next_time" + workspaceSuffix()), std::optional<QString>(QStringLiteral("2025-03-05T14:15:00.000")));

        // The notes say what the pruning keeps, not that the oldest go.
        QStringList notes;
        for (QLabel *line : screen->findChildren<QLabel *>("infoLine"))
            notes << line->text();
        QVERIFY2(notes.contains(QStringLiteral("• 超过最大保留数量时，保留最新几份和近期每天、每周各一份，删除其余的自动备份")),
                 qPrintable(notes.join('\n')));
    }

    // Without a current workspace the bare keys are read and written.
    void withoutAWorkspaceTheBareKeys() {
        localWorkspace();
        ApiService::instance().clearWorkspaceId();
        Preferences::instance().setBool("auto_backup_enabled", true);
        Preferences::instance().setInt("auto_backup_interval", 60);
        Preferences::instance().setInt("auto_backup_max_count", 35);
        Preferences::instance().setString("last_backup_time", "2025-03-05T12:30:00");
        AutoBackupScreen *screen = open();
        QVERIFY(toggle(screen, "timedSwitch")->isChecked());
        QCOMPARE(screen->findChild<QPushButton *>("intervalButton")->text(), QStringLiteral("1 小时"));
        QCOMPARE(label(screen, "maxCountLabel"), QStringLiteral("35 个备份"));
        QCOMPARE(label(screen, "lastBackupLabel"), QStringLiteral("1 小时前"));
        QTest::mouseClick(toggle(screen, "exitSwitch"), Qt::LeftButton);
        QTRY_COMPARE(pref("auto_backup_on_exit"), std::optional<QString>("true"));
        QVERIFY(!Preferences::instance().contains(WorkspaceKey::local(12).preferenceKey(QStringLiteral("auto_backup_on_exit"))));
    }

    // The wheel opens on the current interval, also when it is not an option; "确定" unturned
    // changes nothing; a new choice is stored and, with timed backup on, re-times the service.
    void theIntervalWheel() {
        localWorkspace();
        Preferences::instance().setBool("auto_backup_enabled" + workspaceSuffix(), true);
        AutoBackupScreen *screen = open();
        WheelPickerDialog *wheel = openWheel(screen);
        QCOMPARE(wheel->windowTitle(), QStringLiteral("选择备份时间间隔"));
        QCOMPARE(wheel->wheel()->height(), 200);
        QStringList rows;
        for (int r = 0; r < wheel->wheel()->model()->rowCount(); ++r)
            if (const QString text = wheel->wheel()->model()->index(r, 0).data().toString(); !text.isEmpty())
                rows << text;
        QCOMPARE(rows, (QStringList{"1 分钟", "5 分钟", "10 分钟", "15 分钟", "20 分钟", "30 分钟", "1 小时", "2 小时", "6 小时"}));
        QCOMPARE(wheel->pickedIndex(), 3);
        QTest::mouseClick(wheel->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_VERIFY(!_shell->window->findChild<WheelPickerDialog *>());
        QCoreApplication::processEvents();
        QVERIFY(!Preferences::instance().contains("auto_backup_interval" + workspaceSuffix()));
        QCOMPARE(calls(), QStringList());
        QCOMPARE(snackBar(), QStringLiteral("<none>"));

        wheel = openWheel(screen);
        wheel->setPickedIndex(0);
        QTest::mouseClick(wheel->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("备份间隔已更新为 1 分钟"));
        QCOMPARE(pref("auto_backup_interval" + workspaceSuffix()), std::optional<QString>("1"));
        QCOMPARE(calls(), QStringList{"restart:1"});
        QCOMPARE(screen->findChild<QPushButton *>("intervalButton")->text(), QStringLiteral("1 分钟"));

        // "取消" gives nothing.
        wheel = openWheel(screen);
        QCOMPARE(wheel->pickedIndex(), 0);
        wheel->setPickedIndex(7);
        QTest::mouseClick(wheel->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!_shell->window->findChild<WheelPickerDialog *>());
        QCOMPARE(pref("auto_backup_interval" + workspaceSuffix()), std::optional<QString>("1"));

        // Timed backup off: stored without a word; switched on, the service starts with it.
        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("自动备份已关闭"));
        QVERIFY(!screen->findChild<QWidget *>("scheduleBox")->isVisible());
        detached(screen->showIntervalPicker(), QString());
        [&] { QTRY_VERIFY((wheel = _shell->window->findChild<WheelPickerDialog *>()) && wheel->isVisible()); }();
        QCOMPARE(wheel->wheel()->model()->rowCount(), 8 + 4);
        wheel->setPickedIndex(7);
        QTest::mouseClick(wheel->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_COMPARE(pref("auto_backup_interval" + workspaceSuffix()), std::optional<QString>("360"));
        QCoreApplication::processEvents();
        QCOMPARE(snackBar(), QStringLiteral("自动备份已关闭"));
        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        QTRY_COMPARE(calls(), (QStringList{"restart:1", "stop", "start:360"}));
    }

    // Exactly 5, 10, ... 50, each step saved; nothing pruned here.
    void theSliderKeepsStepsOfFive() {
        localWorkspace();
        const Json header{{"type", "auto_backup"}, {"username", _f.server->username().toStdString()}, {"workspaceId", 12}, {"workspaceName", "门市"}};
        for (int i = 0; i < 7; ++i)
            _f.folder->writeJson(QStringLiteral("auto_backup_门市_%1.json").arg(i), dataFile("backupInfo", header), kNow.addSecs(-i));
        AutoBackupScreen *screen = open();
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 7 个备份"));
        auto *slider = screen->findChild<QSlider *>("maxCountSlider");
        QCOMPARE(slider->minimum(), 5);
        QCOMPARE(slider->maximum(), 50);
        QList<int> offered;
        slider->setValue(5);
        offered << slider->value();
        for (int i = 0; i < 12; ++i) {
            slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            if (offered.last() != slider->value())
                offered << slider->value();
            QCOMPARE(pref("auto_backup_max_count" + workspaceSuffix()), std::optional<QString>(QString::number(slider->value())));
        }
        QCOMPARE(offered, (QList<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50}));
        slider->setValue(23);
        QCOMPARE(slider->value(), 25);
        QCOMPARE(label(screen, "maxCountLabel"), QStringLiteral("25 个备份"));
        QCOMPARE(label(screen, "maxCountValue"), QStringLiteral("25"));
        slider->setValue(5);
        QCOMPARE(pref("auto_backup_max_count" + workspaceSuffix()), std::optional<QString>("5"));
        QCOMPARE(_f.folder->names().size(), qsizetype(7));
    }

    // A manual backup behind a dialog an outside press does not close; then the settings and
    // the count read again. Refused while another run holds the service.
    void theManualBackup() {
        localWorkspace();
        Preferences::instance().setBool("auto_backup_enabled" + workspaceSuffix(), true);
        AutoBackupScreen *screen = open();
        QCOMPARE(label(screen, "lastBackupLabel"), QStringLiteral("从未备份"));
        QTest::mouseClick(screen->findChild<ActionRow *>("manualBackupRow"), Qt::LeftButton);
        ProgressDialog *progress = _shell->window->findChild<ProgressDialog *>();
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->text(), QStringLiteral("正在备份..."));
        QVERIFY(!progress->dismissOnOutsidePress());
        QTRY_COMPARE(snackBar(), QStringLiteral("手动备份成功"));
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 1 个备份"));
        QTRY_COMPARE(label(screen, "lastBackupLabel"), QStringLiteral("刚刚"));
        QVERIFY(!_shell->window->findChild<ProgressDialog *>() || !_shell->window->findChild<ProgressDialog *>()->isVisible());
        _f.clock->advance(2h);
        QTRY_COMPARE(label(screen, "lastBackupLabel"), QStringLiteral("2 小时前"));

        // The same books: no new file, and the words say so with the newest backup's time.
        QTest::mouseClick(screen->findChild<ActionRow *>("manualBackupRow"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("数据与最近一次备份相同，未另存新文件（最近一次备份：2025-03-05 14:00:00）"));
        QTRY_COMPARE(label(screen, "lastBackupLabel"), QStringLiteral("刚刚"));
        QCOMPARE(_f.folder->names().size(), qsizetype(1));
        QCOMPARE(listSubtitle(screen), QStringLiteral("当前有 1 个备份"));

        AutoBackupService::RunGuard running = await(AutoBackupService::instance().holdRunGuard());
        QTest::mouseClick(screen->findChild<ActionRow *>("manualBackupRow"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("备份失败：备份正在进行中"));
        running.release();
        QTRY_VERIFY(!_shell->window->findChild<ProgressDialog *>() || !_shell->window->findChild<ProgressDialog *>()->isVisible());
        QCOMPARE(listSubtitle(screen), QStringLiteral("当前有 1 个备份"));
    }

    // The open screen follows the timed runs: the last backup time and the count move with each.
    void theScreenFollowsTimedRuns() {
        localWorkspace();
        AutoBackupScreen *screen = open();
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 0 个备份"));
        await(AutoBackupService::instance().startAutoBackup(15));
        _f.timers->fire();
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 1 个备份"));
        QTRY_COMPARE(label(screen, "lastBackupLabel"), QStringLiteral("刚刚"));
        awaitBackupIdle();
        _f.clock->advance(6min);
        QTRY_COMPARE(label(screen, "lastBackupLabel"), QStringLiteral("6 分钟前"));
        execNow(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (?, 12, '新客户')"), {_f.server->userId()});
        _f.timers->fire();
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 2 个备份"));
        QTRY_COMPARE(label(screen, "lastBackupLabel"), QStringLiteral("刚刚"));
        await(AutoBackupService::instance().stopAutoBackup());
    }

    // A timed run puts its figures in place: the page never passes through its loading state,
    // and the scroll position and the focused control stay where the user had them; a timed run
    // that fails says so and leaves the page drawn whole, nothing blank.
    void aTimedRunKeepsTheScrollAndTheFocus() {
        localWorkspace();
        Preferences::instance().setBool("auto_backup_enabled" + workspaceSuffix(), true);
        AutoBackupScreen *screen = open();
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 0 个备份"));
        screen->countdownTimer()->stop();
        _shell->window->resize(800, 480);
        auto *scroll = screen->findChild<QScrollArea *>("scrollArea");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        auto *slider = screen->findChild<QSlider *>("maxCountSlider");
        scroll->ensureWidgetVisible(slider);
        slider->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(slider->hasFocus());
        const int position = scroll->verticalScrollBar()->value();
        QVERIFY(position > 0);
        bool loadingShown = false;
        connect(screen, &AutoBackupScreen::stateChanged, this, [&] { loadingShown |= screen->isLoading(); });
        QSignalSpy ends(&AutoBackupService::instance(), &AutoBackupService::runFinished);

        await(AutoBackupService::instance().startAutoBackup(15));
        _f.timers->fire();
        QTRY_COMPARE(ends.count(), 1);
        QCOMPARE(ends.takeFirst().at(0).value<AutoBackupService::RunOutcome>().kind, AutoBackupService::RunOutcome::Kind::written);
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 1 个备份"));
        QCOMPARE(label(screen, "lastBackupLabel"), QStringLiteral("刚刚"));
        QVERIFY(!loadingShown);
        QCOMPARE(scroll->verticalScrollBar()->value(), position);
        QVERIFY(slider->hasFocus());

        // The next timed run cannot read the workspace's record.
        awaitBackupIdle();
        execNow(QStringLiteral("DELETE FROM workspaces WHERE id = 12"));
        QTRY_COMPARE(_f.timers->active().size(), qsizetype(1));
        _f.timers->fire();
        QTRY_COMPARE(ends.count(), 1);
        QCOMPARE(ends.takeFirst().at(0).value<AutoBackupService::RunOutcome>().kind, AutoBackupService::RunOutcome::Kind::failed);
        auto *problem = screen->findChild<QLabel *>("autoBackupProblem");
        QTRY_VERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("自动备份未能执行：无法获取 Workspace 信息"));
        QTRY_VERIFY(screen->findChild<QPushButton *>("backupCountRetry")->isVisible());
        QVERIFY(!loadingShown);
        QCOMPARE(scroll->verticalScrollBar()->value(), position);
        QVERIFY(slider->hasFocus());
        QVERIFY(scroll->isVisible() && slider->isVisible());
        // What the window shows, as drawn on its backing store: the lower half of the page holds
        // the cards' text and controls, not a blank.
        QWidget *viewport = scroll->viewport();
        const QRect lowerHalf(viewport->mapTo(_shell->window.get(), QPoint(0, viewport->height() / 2)),
                              QSize(viewport->width(), viewport->height() / 2));
        const auto coloursShown = [&] {
            const QImage shown = _shell->window->windowHandle()->screen()->grabWindow(_shell->window->winId()).toImage();
            QSet<QRgb> colours;
            const QImage part = shown.copy(QRect(lowerHalf.topLeft() * shown.devicePixelRatio(), lowerHalf.size() * shown.devicePixelRatio()));
            for (int y = 0; y < part.height(); y += 2)
                for (int x = 0; x < part.width(); x += 2)
                    colours.insert(part.pixel(x, y));
            return colours.size();
        };
        QTRY_VERIFY2(coloursShown() > 8, qPrintable(QString::number(coloursShown())));
        await(AutoBackupService::instance().stopAutoBackup());
    }

    // Back from the list the count is read again; a save never writes the last backup time.
    void theListAndTheLastBackupTime() {
        localWorkspace();
        Preferences::instance().setString("last_backup_time" + workspaceSuffix(), "2025-03-05T13:00:00");
        AutoBackupScreen *screen = open();
        QTest::mouseClick(screen->findChild<ActionRow *>("backupListRow"), Qt::LeftButton);
        QTRY_COMPARE(_shell->navigator->top()->objectName(), QStringLiteral("/auto_backup_list"));
        const Json header{{"type", "auto_backup"}, {"username", _f.server->username().toStdString()}, {"workspaceId", 12}, {"workspaceName", "门市"}};
        _f.folder->writeJson(QStringLiteral("auto_backup_门市_1.json"), dataFile("backupInfo", header), kNow);
        // A timed backup stores a newer time meanwhile.
        Preferences::instance().setString("last_backup_time" + workspaceSuffix(), "2025-03-05T13:59:00");
        _shell->navigator->pop();
        QTRY_COMPARE(listSubtitle(screen), QStringLiteral("当前有 1 个备份"));
        QTest::mouseClick(toggle(screen, "launchSwitch"), Qt::LeftButton);
        QTRY_COMPARE(pref("auto_backup_on_launch" + workspaceSuffix()), std::optional<QString>("true"));
        QCOMPARE(pref("last_backup_time" + workspaceSuffix()), std::optional<QString>("2025-03-05T13:59:00"));
    }

    // The settings' file refuses the save (a full disk): the error stays the last word, each
    // control goes back to what the file holds, the store reads that too, no service call
    // follows, and the file is as it was.
    void aFailingWrite() {
        localWorkspace();
        AutoBackupScreen *screen = open();
        const QString file = Preferences::instance().fileOf("auto_backup_enabled" + workspaceSuffix());
        Preferences::instance().flush();
        const auto bytes = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        FileWrite::injectFailureForTests(file, FileWrite::InjectedFailure{FileWrite::SaveStep::Rename, 0, true});
        const QString said = QStringLiteral("保存设置失败: ") + FileWrite::diskFullText(file);

        QTest::mouseClick(toggle(screen, "launchSwitch"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), said);
        QVERIFY(!toggle(screen, "launchSwitch")->isChecked());
        QCOMPARE(pref("auto_backup_on_launch" + workspaceSuffix()), std::optional<QString>("false"));

        SnackBar::current(_shell->window.get())->dismiss();
        screen->findChild<QSlider *>("maxCountSlider")->setValue(40);
        QTRY_COMPARE(snackBar(), said);
        QCOMPARE(label(screen, "maxCountLabel"), QStringLiteral("20 个备份"));

        SnackBar::current(_shell->window.get())->dismiss();
        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), said);
        QVERIFY(!toggle(screen, "timedSwitch")->isChecked());
        QCOMPARE(pref("auto_backup_enabled" + workspaceSuffix()), std::optional<QString>("false"));
        QCOMPARE(calls(), QStringList());
        FileWrite::injectFailureForTests(file, std::nullopt);
        QCOMPARE(bytes(), before);

        // Once the disk takes it, the switch is saved and the service started.
        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        QTRY_COMPARE(calls(), QStringList{"start:15"});
        QVERIFY(toggle(screen, "timedSwitch")->isChecked());
        QCOMPARE(snackBar(), QStringLiteral("自动备份已开启"));
        await(AutoBackupService::instance().stopAutoBackup());
    }

    // Closing the screen stops its countdown; nothing runs on it afterwards.
    void closingStopsTheCountdown() {
        localWorkspace();
        AutoBackupScreen *screen = open();
        QPointer<QTimer> countdown = screen->countdownTimer();
        QVERIFY(countdown->isActive());
        QPointer<AutoBackupScreen> alive(screen);
        QTest::mouseClick(toggle(screen, "timedSwitch"), Qt::LeftButton);
        _shell->navigator->pop();
        QTRY_VERIFY(!alive);
        QVERIFY(!countdown);
        QCoreApplication::processEvents();
        QCOMPARE(_shell->stack(), QStringList{"/home"});
    }
};

QTEST_MAIN(TstAutoBackupScreen)
#include "tst_auto_backup_screen.moc"
