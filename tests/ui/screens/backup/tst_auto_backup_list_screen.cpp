// The backup list screen: the grouped model and its painted cards, the role that enables the
// restore, the restore flow end to end in a local and a server workspace, deleting one and
// all, the comparison opened from "差异", the failures, and a list of 10,000 backups.

#include "backup/self_cover_marker.h"
#include "backup_screen_fixture.h"
#include "feedback/snack_bar.h"
#include "screens/backup/auto_backup_list_screen.h"
#include "screens/backup/backup_card_delegate.h"
#include "screens/backup/backup_list_model.h"
#include "screens/data_compare/data_compare_screen.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "stub_routes.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/progress_dialog.h"
#include "widgets/lists/load_state_view.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The current workspace as its markers name it.
WorkspaceKey currentKey() { return ApiService::instance().currentWorkspaceKey().value(); }

// Wednesday 2025-03-05 14:00, local time.
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 0, 0));

// Flattens the model into one string per row, so a single comparison checks grouping, order and
// counts together. A header row becomes "[title count]", such as "[今天 共 1 个备份]", and a card row
// becomes its bare file name.
QStringList rowTexts(const QAbstractItemModel *model) {
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, 0);
        rows << (i.data(BackupListModel::IsHeaderRole).toBool()
                     ? QStringLiteral("[%1 %2]").arg(i.data().toString(), i.data(BackupListModel::CountTextRole).toString())
                     : i.data(BackupListModel::FileNameRole).toString());
    }
    return rows;
}
} // namespace

// A test first makes a workspace current, then writes backup files, then calls open(), and after
// that works on the screen through real clicks and keys. The order matters: backup() reads the
// workspace fields and the current key, and the dialog helpers search the window that open()
// creates.
class TstAutoBackupListScreen : public QObject {
    Q_OBJECT

    BackupScreenFixture _f;
    // Created by open(), so shown(), confirmation() and snackBar() can be used only after it.
    // cleanup() destroys it before the fixture is finished.
    std::unique_ptr<StubShell> _shell;
    // Goes into the header of the files backupTaken() writes and into the scripted routes and
    // queries, so it has to be the id of the workspace the test made current.
    qint64 _workspaceId = 0;
    // The name written into backup headers. Changing it affects just the files written afterwards,
    // not the workspace ApiService holds as current; one test uses this to write a file under a
    // foreign name.
    QString _workspaceName;

    // The signed-in user's server workspace "总店", where the user has `role`, made through the
    // REST API.
    void serverWorkspace(const QString &role) {
        // The fixture has to be started before anything else here, since the next lines already
        // need its server.
        _f.start(kNow);
        _workspaceName = QStringLiteral("总店");
        _workspaceId = _f.server->workspaceWithRole(role, _workspaceName);
        // Makes the new workspace the current one. currentKey() calls value() on the key, so it
        // needs this step to have happened.
        ApiService::instance().setWorkspaceId(_workspaceId, _workspaceName, QStringLiteral("server"));
    }
    // A local workspace "门市" owned by `owner` (the signed-in user when none), with one customer.
    void localWorkspace(std::optional<qint64> owner = std::nullopt) {
        // The clock starts at kNow, the moment from which the tests count the ages of their
        // backups.
        _f.start(kNow);
        _f.localWorkspace(owner);
        // The same 12 appears in the INSERT below and in the queries of the tests on local
        // workspaces, so these places have to change together.
        _workspaceId = 12;
        _workspaceName = QStringLiteral("门市");
        // The old customer shows whether a restore took place: backup files hold "新客户" by default,
        // so finding "旧客户" afterwards means the data was not replaced.
        execNow(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (?, 12, '旧客户')"), {_f.server->userId()});
    }
    // How a file names its workspace: as this version writes it, or by id alone as an earlier
    // version did.
    enum class Format { current, earlierVersion };
    // A backup of the current workspace by the signed-in user, taken and modified at `modified`.
    QString backup(const QString &name, const QDateTime &modified, const QString &user = {}, std::optional<Json> tables = {},
                   Format format = Format::current) {
        // Passing one time twice makes the header and the file agree; tests that need them to
        // differ call backupTaken() directly.
        return backupTaken(name, modified, modified, user, std::move(tables), format);
    }
    // The same, taken at `taken` (none: no time in its header) and modified at `modified`.
    QString backupTaken(const QString &name, std::optional<QDateTime> taken, const QDateTime &modified, const QString &user = {},
                        std::optional<Json> tables = {}, Format format = Format::current) {
        // Builds the header field by field so that parts can be left out: the time when `taken` is
        // empty, and the workspace key fields for the earlier format.
        Json header = Json::object();
        header["type"] = "auto_backup";
        // An empty `user` stands for the signed-in user; passing another name makes the file
        // someone else's backup.
        header["username"] = JsonUtils::toStd(user.isEmpty() ? _f.server->username() : user);
        header["workspaceId"] = _workspaceId;
        header["workspaceName"] = JsonUtils::toStd(_workspaceName);
        if (taken)
            header["backupTime"] = JsonUtils::toStd(taken->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        // This is the whole difference between the two formats. Without the key fields the file
        // names its workspace by id and name alone, which a local and a server workspace can
        // share.
        if (format == Format::current)
            currentKey().writeTo(header);
        // The tables start with one customer, id 5. Tests rely on that id, for example when a sale
        // refers to customer 1 and must not find it.
        Json data = Json::object();
        data["customers"] = Json::array({Json{{"id", 5}, {"name", "新客户"}}});
        // The update replaces tables of the same name and adds the others, so a test that passes
        // just products and sales still gets the default customer.
        if (tables)
            data.update(*tables);
        // Returns the full path of the written file, which tests use to delete it or to check that
        // it exists. Writing an existing name again replaces that file.
        return _f.folder->writeJson(name, dataFile("backupInfo", header, data), modified);
    }

    // Shows the screen in a new shell window and returns once both the list and the user's role
    // are loaded, so that callers can read the model and the restore permission straight away. A
    // failed load also ends the waiting.
    AutoBackupListScreen *open() {
        _shell = std::make_unique<StubShell>();
        // The screen gets the fixture's clock, so texts such as "2 小时前" and the day groups depend
        // on kNow and not on the day the test runs.
        auto *screen = new AutoBackupListScreen(nullptr, _f.clock->clock());
        _shell->navigator->push(screen);
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in a
        // function that returns a value. The lambda gives it a void function to leave; after a
        // timeout the failure is recorded and open() still returns the screen.
        [&] { QTRY_VERIFY(!screen->isLoading() && screen->roleLoaded()); }();
        return screen;
    }
    // Finds the card by file name and returns the rectangle of one painted button, in the
    // coordinates of the list's viewport. The result is a null rectangle when no row has that file
    // name.
    QRect buttonAt(AutoBackupListScreen *screen, const QString &fileName, const QString &button) {
        BackupListModel *model = screen->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex i = model->index(r, 0);
            if (i.data(BackupListModel::FileNameRole).toString() == fileName) {
                // The layout is forced now and the card scrolled into view before the rectangle is
                // asked for, because both steps decide where the button lies. A card further down
                // would otherwise give a point outside the viewport.
                screen->listView()->doItemsLayout();
                screen->listView()->scrollTo(i);
                return screen->delegate()->buttonRectIn(screen->listView(), i, button);
            }
        }
        return {};
    }
    // Presses a painted button. The buttons are no widgets, so the press goes to the viewport at
    // the button's centre, and the list has to work out which button was hit.
    void click(AutoBackupListScreen *screen, const QString &fileName, const QString &button) {
        const QRect rect = buttonAt(screen, fileName, button);
        // A card that is not listed fails here, with its file name as the message. The check
        // leaves this helper alone, so the calling test runs on to its next check.
        QVERIFY2(rect.isValid(), qPrintable(fileName));
        QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Returns the first visible dialog of the given type under the shell's window, or null. Hidden
    // ones are passed over, so a closed dialog that still exists does not count as shown.
    template <typename Dialog>
    Dialog *shown() const {
        for (Dialog *d : _shell->window->findChildren<Dialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Waits for a confirmation, since it may open some time after the click. It takes whichever
    // one is visible, so a test expecting a second question must first wait until the first has
    // closed. It returns null when none appears in time.
    ConfirmDialog *confirmation() {
        ConfirmDialog *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = shown<ConfirmDialog>())); }();
        return dialog;
    }
    QString snackBar() const {
        SnackBar *bar = SnackBar::current(_shell->window.get());
        return bar ? bar->message() : QStringLiteral("<none>");
    }

private slots:
    // Snack bars last a hundred times longer during a test, so a slow machine can still read a
    // message before it goes. cleanup() sets the scale back to 1.
    void init() { SnackBar::setDurationScaleForTests(100.0); }
    // Runs after each test, also after a failed one. Work still in flight is waited for first,
    // then the window goes, and the fixture that the screen depends on goes last.
    void cleanup() {
        // The server is missing when a test ended before the fixture was started; then there is no
        // work to wait for.
        if (_f.server)
            QVERIFY(waitForNoWorkInFlight());
        _shell.reset();
        _f.finish();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // Groups by calendar day over the screen's clock, in display order, empty groups left out;
    // the model passes Qt's model checks.
    void groupsByCalendarDay() {
        localWorkspace();
        // Two hours before 14:00 is 12:00 on the same day, which gives both the relative text and
        // the full time checked below.
        backup(QStringLiteral("a.json"), kNow.addSecs(-2 * 3600));                 // 今天
        // This is just 14 hours and 10 minutes before now, yet it belongs to yesterday: the date
        // decides, not the hours passed.
        backup(QStringLiteral("b.json"), QDateTime(QDate(2025, 3, 4), QTime(23, 50))); // 昨天
        backup(QStringLiteral("c.json"), QDateTime(QDate(2025, 3, 3), QTime(23, 0)));  // 本周
        // This Thursday lies in the previous Monday-to-Sunday week but still belongs to "本周", so
        // that group reaches back by days and does not start on Monday.
        backup(QStringLiteral("d.json"), QDateTime(QDate(2025, 2, 27), QTime(9, 0)));  // 本周, 6 days
        backup(QStringLiteral("e.json"), kNow.addDays(-30));                       // 更早
        AutoBackupListScreen *screen = open();
        // The tester inspects the model now and again on its change signals; in QtTest mode a
        // broken model rule fails the test.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rowTexts(screen->model()), (QStringList{"[今天 共 1 个备份]", "a.json", "[昨天 共 1 个备份]", "b.json",
                                                         "[本周 共 2 个备份]", "c.json", "d.json", "[更早 共 1 个备份]", "e.json"}));
        // No file falls into "本月", so its header must be missing altogether and not appear with a
        // count of 0.
        QVERIFY(!screen->model()->headerOf(QStringLiteral("本月")).isValid());
        // Row 0 is the header of the first group, so the first card is row 1.
        const QModelIndex first = screen->model()->index(1, 0);
        QCOMPARE(first.data().toString(), QStringLiteral("2 小时前"));
        QCOMPARE(first.data(BackupListModel::FullTimeRole).toString(), QStringLiteral("2025-03-05 12:00:00"));
        // The expected size is read from the file itself, so the check holds when the layout of
        // the written JSON changes, as long as the file is small enough to be shown in bytes.
        QCOMPARE(first.data(BackupListModel::SizeTextRole).toString(),
                 QStringLiteral("大小: ") + QString::number(QFile(_f.folder->filePath("a.json")).size()) + QStringLiteral(" B"));
        // Counting the headers, the rows are: 0 今天, 1 a, 2 昨天, 3 b, 4 本周, 5 c, 6 d. A backup of
        // this age shows its date and time, no longer a relative text.
        QCOMPARE(screen->model()->index(6, 0).data().toString(), QStringLiteral("2025-02-27 09:00"));
        QVERIFY(screen->findChild<QToolButton *>("deleteAllButton")->isVisible());
        QCOMPARE(screen->findChild<QStackedWidget *>()->currentWidget(), screen->listView());
        // Each card is painted: the rows are no widgets.
        QVERIFY(screen->listView()->findChildren<QPushButton *>().isEmpty());
    }

    // An empty folder leads to the empty state with its hint, and the button for deleting
    // everything is hidden.
    void noBackupsShowTheEmptyState() {
        localWorkspace();
        AutoBackupListScreen *screen = open();
        QCOMPARE(screen->findChild<QLabel *>("emptyTitle")->text(), QStringLiteral("暂无备份"));
        QCOMPARE(screen->findChild<QLabel *>("emptyHint")->text(), QStringLiteral("开启自动备份后将在这里显示"));
        QVERIFY(screen->findChild<QLabel *>("emptyTitle")->isVisible());
        QVERIFY(!screen->findChild<QToolButton *>("deleteAllButton")->isVisible());
        // The button is hidden, so the method is called directly to show that it answers with a
        // message and does not ask to delete nothing.
        await(screen->deleteAllBackups());
        QCOMPARE(snackBar(), QStringLiteral("没有备份可删除"));
    }

    // Backups exist, but the workspace cannot be read: which files are its own is not known, so
    // the list says why, with the server's own reason, and "重试", never "暂无备份 /
    // 开启自动备份后将在这里显示".
    void anUnreadableWorkspaceIsNoEmptyList() {
        serverWorkspace(QStringLiteral("owner"));
        FAKE_SERVER_ONLY(*_f.server, "scripted failure");
        // A backup must exist here, or an empty list would be the correct answer and the test
        // would prove nothing.
        backup(QStringLiteral("auto_backup_总店_20250301_090000.json"), kNow.addDays(-1));
        // Scripted before open(), because the screen reads the workspace while it loads.
        _f.server->server().script("GET", QStringLiteral("/api/workspaces/%1").arg(_workspaceId),
                                   FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        AutoBackupListScreen *screen = open();
        auto *failed = screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(failed->errorLabel()->text(), QStringLiteral("加载备份列表失败: 无法获取 Workspace 信息：服务器内部错误"));
        QVERIFY(failed->retryButton()->isVisible());
        QVERIFY(!screen->findChild<QLabel *>("emptyTitle")->isVisible());

        // With the script gone the same request succeeds, so "重试" must load the one backup without
        // the screen being opened anew.
        _f.server->server().clearScripts();
        QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->backups().size(), qsizetype(1));
    }

    // Owner and admin restore; anyone else sees a grey button with the refusal as its tooltip,
    // and a role that cannot be read one that says why; deleting and comparing stay open to all.
    void theRoleDecidesTheRestoreButton_data() {
        // The text selects the set-up: values starting with "local" make a local workspace,
        // "members refused" a server workspace with a failing member list, and the others are
        // passed on as the user's role.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("local owner") << "local owner" << true;
        QTest::newRow("another user's local workspace") << "local other" << false;
        QTest::newRow("server unreachable") << "local offline" << false;
        QTest::newRow("server owner") << "owner" << true;
        QTest::newRow("server admin") << "admin" << true;
        QTest::newRow("server editor") << "editor" << false;
        QTest::newRow("server viewer") << "viewer" << false;
        QTest::newRow("server, member list refused") << "members refused" << false;
    }
    void theRoleDecidesTheRestoreButton() {
        QFETCH(QString, setup);
        QFETCH(bool, allowed);
        // Only "local other" passes an owner, 999, who is not the signed-in user. "local offline"
        // keeps the user as owner, so its refusal comes from the unreachable server and not from
        // ownership.
        if (setup.startsWith("local"))
            localWorkspace(setup == "local other" ? std::optional<qint64>(999) : std::nullopt);
        else
            serverWorkspace(setup == "members refused" ? QStringLiteral("admin") : setup);
        // The user is an admin here, who could restore if the role were readable. The grey button
        // therefore comes from the failed request alone.
        if (setup == "members refused") {
            FAKE_SERVER_ONLY(*_f.server, "scripts a refused member list");
        }
        const QString file = QStringLiteral("auto_backup_x.json");
        backup(file, kNow.addSecs(-60));
        // In place before open(), since the role is read while the screen opens.
        if (setup == "members refused")
            _f.server->server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(_workspaceId),
                                     FakeReply::error(500, QStringLiteral("出错了")), 2);
        // Held by a pointer so that the log is captured in the offline case alone, and from before
        // the screen opens until the test ends.
        std::unique_ptr<LogCapture> log;
        if (setup == "local offline") {
            log = std::make_unique<LogCapture>();
            // The address changes after the workspace and the file are set up, so the set-up
            // itself still reaches the server and the screen's request is the one to fail.
            ApiService::instance().setBaseUrl(closedPortUrl());
        }
        AutoBackupListScreen *screen = open();
        QCOMPARE(screen->canRestore(), allowed);
        // The delegate keeps its own flag for painting and clicks, so both are checked: if they
        // differed, the button would look or act against the screen's permission.
        QCOMPARE(screen->delegate()->canRestore(), allowed);
        if (log)
            QVERIFY(log->contains(QStringLiteral("加载用户角色失败: ")));
        const QModelIndex card = screen->model()->index(1, 0);
        // The positions are fixed: 0 is "差异", 1 is "删除", 2 is "恢复". The checks below and the
        // keyboard menu rely on this order.
        const QList<CardButtonsDelegate::Button> buttons = screen->delegate()->buttons(card);
        QCOMPARE(buttons.size(), qsizetype(3));
        QCOMPARE(buttons.at(0).toolTip, QStringLiteral("差异"));
        QVERIFY(buttons.at(0).enabled && buttons.at(1).enabled);
        QCOMPARE(buttons.at(2).enabled, allowed);
        QCOMPARE(buttons.at(1).toolTip, QStringLiteral("删除"));
        // An unread role is no refusal.
        const bool unread = setup == "local offline" || setup == "members refused";
        // Three cases: a known role gives the plain refusal, a refused member list gives the
        // server's reason, and offline takes the actual tooltip, since the network error's wording
        // is not fixed. For that last case the prefix check below is what really tests the text.
        const QString off = !unread ? QStringLiteral("只有拥有者和管理员可以恢复备份")
                            : setup == "members refused" ? QStringLiteral("无法确认恢复权限: 出错了")
                                                         : buttons.at(2).toolTip;
        QVERIFY2(!unread || off.startsWith(QStringLiteral("无法确认恢复权限: ")), qPrintable(off));
        QCOMPARE(buttons.at(2).toolTip, allowed ? QStringLiteral("恢复") : off);
        // The tooltip the user sees over the grey button.
        const QRect restore = buttonAt(screen, file, BackupCardDelegate::restoreButton);
        // The help event is sent directly to the viewport, which shows the tooltip without having
        // to hover and wait for Qt's delay.
        QHelpEvent help(QEvent::ToolTip, restore.center(), screen->listView()->viewport()->mapToGlobal(restore.center()));
        QApplication::sendEvent(screen->listView()->viewport(), &help);
        if (!allowed) {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), off);
            // A press on the grey button starts nothing.
            click(screen, file, BackupCardDelegate::restoreButton);
            // Lets queued events run first, so that a dialog opened with a delay would be visible
            // by the next check.
            QCoreApplication::processEvents();
            QVERIFY(!shown<ConfirmDialog>());
        }
        QToolTip::hideText();
        // Deleting is tried for every row of the table, refused roles included, and must reach its
        // question each time. It is then cancelled.
        click(screen, file, BackupCardDelegate::deleteButton);
        QCOMPARE(confirmation()->windowTitle(), QStringLiteral("确认删除"));
        QTest::mouseClick(confirmation()->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!shown<ConfirmDialog>());
    }

    // The whole restore: the question naming the file, the blocking dialog while it runs, the
    // marker in milliseconds, and "确定" of the success dialog closing the list.
    void aRestoreEndToEnd_data() {
        QTest::addColumn<QString>("storage");
        QTest::newRow("local") << "local";
        QTest::newRow("server") << "server";
    }
    void aRestoreEndToEnd() {
        QFETCH(QString, storage);
        if (storage == "local")
            localWorkspace();
        else
            serverWorkspace(QStringLiteral("owner"));
        const QString file = QStringLiteral("auto_backup_店_20250305_130000.json");
        // The file is one hour older than the clock, so the marker checked below cannot be
        // mistaken for the backup's own time.
        backup(file, kNow.addSecs(-3600));
        AutoBackupListScreen *screen = open();
        QVERIFY(screen->canRestore());

        click(screen, file, BackupCardDelegate::restoreButton);
        ConfirmDialog *question = confirmation();
        QCOMPARE(question->windowTitle(), QStringLiteral("确认恢复"));
        QCOMPARE(question->findChild<QLabel *>("dialogContent")->text(),
                 QStringLiteral("确定要恢复到这个备份吗？当前数据将被覆盖，此操作不可撤销！\n") + file);
        QCOMPARE(question->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("恢复"));
        QCOMPARE(question->findChild<QLabel *>("dialogContent")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // While the workspace is overwritten the blocking dialog is up and stays up.
        QString blocking;
        // Starts as true, so the check after the restore fails if the hook never ran or found no
        // progress dialog.
        bool dismissible = true;
        // The progress dialog is gone by the time the success dialog can be checked, so its state
        // is copied from inside the restore, at the moment the success line is logged.
        OnConsoleLine during(QStringLiteral("恢复备份成功"), [&] {
            if (auto *progress = shown<ProgressDialog>()) {
                blocking = progress->text();
                dismissible = progress->dismissOnOutsidePress();
            }
        });
        // Moves the clock between the question and its answer. The marker must be kNow plus 1500
        // ms, which shows that it is taken when the restore runs and is not rounded to seconds.
        _f.clock->advance(1500ms);
        QTest::mouseClick(question->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        ChoiceDialog *done = nullptr;
        QTRY_VERIFY((done = shown<ChoiceDialog>()));
        QCOMPARE(blocking, QStringLiteral("正在恢复数据..."));
        QVERIFY(!dismissible);
        QVERIFY(!shown<ProgressDialog>());
        QCOMPARE(done->titleLabel()->text(), QStringLiteral("恢复成功"));
        QCOMPARE(done->textLabel()->text(), QStringLiteral("数据已恢复！"));
        QCOMPARE(SelfCoverMarker::read(currentKey()),
                 std::optional<qint64>(kNow.toMSecsSinceEpoch() + 1500));
        // Checks the stored form as well as the parsed one: a string of decimal milliseconds under
        // the workspace's own key.
        QCOMPARE(Preferences::instance().getString(SelfCoverMarker::key(currentKey())),
                 std::optional<QString>(QString::number(kNow.toMSecsSinceEpoch() + 1500)));
        if (storage == "local") {
            // Exactly one customer, the new one, shows that the restore replaces the table. Had it
            // merged, the old customer would still be there as a second row.
            const Rows customers = queryNow(QStringLiteral("SELECT name FROM customers WHERE workspaceId = 12"));
            QCOMPARE(customers.size(), qsizetype(1));
            QCOMPARE(customers.first().value(QStringLiteral("name")).toString(), QStringLiteral("新客户"));
        } else {
            // In server mode the result is read back through the REST API, so it shows what the
            // server holds and not what the screen believes.
            const Json customers = _f.server->apiAs(QStringLiteral("alice"))
                                       .get(QStringLiteral("/api/customers?page=1&page_size=10"), _workspaceId)["items"];
            QCOMPARE(customers.size(), size_t(1));
            QCOMPARE(customers[0]["name"].get<std::string>(), std::string("新客户"));
        }
        // The list is still open behind the success dialog; it is "确定" that closes it.
        QCOMPARE(_shell->navigator->top(), screen);
        QTest::mouseClick(done->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_COMPARE(_shell->stack(), QStringList{"/home"});
    }

    // A file of an earlier version where the user has a local and a server workspace of the
    // same id and name: listed with a note, and restored only once the user says it is this
    // workspace's, after a question naming both.
    void anUndecidedBackupIsRestoredOnlyOnceConfirmed() {
        // The set-up is done by hand because the helpers make one workspace each, and this case
        // needs two that share an id.
        _f.start(kNow);
        _workspaceName = QStringLiteral("门市");
        // The server chooses the id, and the local workspace below is then inserted with that same
        // id, name and owner.
        _workspaceId = _f.server->workspaceWithRole(QStringLiteral("owner"), _workspaceName);
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {_f.server->userId(), _f.server->username()});
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (?, '门市', ?, 'local')"),
                {_workspaceId, _f.server->userId()});
        // The local workspace becomes the current one, while the server's stays a possible owner
        // of the file.
        ApiService::instance().setWorkspaceId(_workspaceId, _workspaceName, QStringLiteral("local"));
        execNow(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (?, ?, '旧客户')"), {_f.server->userId(), _workspaceId});
        const QString file = QStringLiteral("auto_backup_门市_20240101_080000.json");
        // Id, name and user all fit both workspaces, and the earlier format has nothing else to
        // tell them apart, so the entry must be marked undecided.
        backup(file, kNow.addSecs(-3600), {}, {}, Format::earlierVersion);
        AutoBackupListScreen *screen = open();
        QCOMPARE(screen->backups().size(), qsizetype(1));
        QVERIFY(screen->backups().first().undecided);
        QCOMPARE(screen->model()->index(1, 0).data(BackupListModel::OwnerNoteRole).toString(),
                 QStringLiteral("旧版本备份，所属 Workspace 待确认"));

        // Queries the table anew on each call, so it can be used before and after the restore.
        const auto customers = [this] {
            QStringList names;
            for (const auto &row : queryNow(QStringLiteral("SELECT name FROM customers WHERE workspaceId = ?"), {_workspaceId}))
                names << row.value(QStringLiteral("name")).toString();
            return names;
        };
        // The first pass refuses and the second confirms. The old customer must survive both,
        // because confirming the owner merely leads to the restore's own question.
        for (const char *answer : {"cancelButton", "confirmButton"}) {
            click(screen, file, BackupCardDelegate::restoreButton);
            ConfirmDialog *owner = confirmation();
            QCOMPARE(owner->windowTitle(), QStringLiteral("确认备份所属 Workspace"));
            const QString text = owner->findChild<QLabel *>("dialogContent")->text();
            // The names are equal, so the text has to tell the workspaces apart by their kind,
            // local or cloud.
            QVERIFY2(text.contains(QStringLiteral("「门市（本地）」")) && text.contains(QStringLiteral("「门市（云端）」")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("只有确认它是当前 Workspace「门市（本地）」的备份时才恢复")));
            QVERIFY2(text.contains(QStringLiteral("备份用户：") + _f.server->username()) &&
                         text.contains(QStringLiteral("备份时间：2025-03-05 13:00:00")),
                     qPrintable(text));
            QCOMPARE(owner->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("是当前 Workspace 的备份"));
            QTest::mouseClick(owner->findChild<QPushButton *>(answer), Qt::LeftButton);
            // Waits for this very dialog to close, or confirmation() in the next pass could return
            // it again.
            QTRY_VERIFY(!owner->isVisible());
            QCOMPARE(customers(), QStringList{"旧客户"});
        }
        // Then the restore's own question, and the restore.
        ConfirmDialog *question = nullptr;
        // Waits for the title too, since any visible confirmation would satisfy the first half of
        // the condition.
        QTRY_VERIFY((question = shown<ConfirmDialog>()) && question->windowTitle() == QStringLiteral("确认恢复"));
        QTest::mouseClick(question->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(shown<ChoiceDialog>());
        QCOMPARE(customers(), QStringList{"新客户"});
    }


    // An earlier version's backup of another server's workspace, whose id and user match the
    // local workspace's (the first user and workspace of every server are alike): nothing in the
    // file tells it apart, so the restore asks first, naming the file's workspace, user and
    // time; "取消" restores nothing and asks nothing more.
    void anotherServersEarlierBackupIsAskedAbout() {
        localWorkspace();
        // The name is changed just while the file is written. The header then says "云端总店" with id
        // 12 and the signed-in user, while the current workspace remains "门市".
        _workspaceName = QStringLiteral("云端总店");
        const QString file = QStringLiteral("auto_backup_云端总店_20250305_130000.json");
        backup(file, kNow.addSecs(-3600), {}, {}, Format::earlierVersion);
        _workspaceName = QStringLiteral("门市");
        AutoBackupListScreen *screen = open();
        QCOMPARE(screen->backups().size(), qsizetype(1));
        QVERIFY(screen->backups().first().undecided);

        click(screen, file, BackupCardDelegate::restoreButton);
        ConfirmDialog *owner = confirmation();
        QCOMPARE(owner->windowTitle(), QStringLiteral("确认备份所属 Workspace"));
        const QString text = owner->findChild<QLabel *>("dialogContent")->text();
        // The user can decide only by what the question names, so each part is checked: workspace
        // with id, user, time, current workspace and file name. 13:00 is kNow less one hour.
        for (const QString &named : {QStringLiteral("备份中的 Workspace：「云端总店」（编号 12）"),
                                     QStringLiteral("备份用户：") + _f.server->username(),
                                     QStringLiteral("备份时间：2025-03-05 13:00:00"),
                                     QStringLiteral("只有确认它是当前 Workspace「门市（本地）」的备份时才恢复"), file})
            QVERIFY2(text.contains(named), qPrintable(text));
        QTest::mouseClick(owner->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!owner->isVisible());
        // Gives a wrongly opened second question or success dialog the chance to appear before
        // both are ruled out.
        QCoreApplication::processEvents();
        QVERIFY(!shown<ConfirmDialog>());
        QVERIFY(!shown<ChoiceDialog>());
        const Rows customers = queryNow(QStringLiteral("SELECT name FROM customers WHERE workspaceId = 12"));
        QCOMPARE(customers.size(), qsizetype(1));
        QCOMPARE(customers.first().value(QStringLiteral("name")).toString(), QStringLiteral("旧客户"));
        // No marker may be left either, since it records a restore that did not happen.
        QCOMPARE(SelfCoverMarker::read(currentKey()), std::optional<qint64>());
    }

    // Each backup shows the time its header holds, not the file's (a copied file is new by its
    // time); a header without one shows the file's time and says so. The list is ordered and
    // grouped by those times.
    void theListShowsEachBackupsOwnTime() {
        localWorkspace();
        // By its file time this would be one minute old and first under "今天". Its header says 1
        // March, four days back, so it belongs to "本周" and comes last.
        backupTaken(QStringLiteral("copied.json"), QDateTime(QDate(2025, 3, 1), QTime(9, 0, 0)), kNow.addSecs(-60));
        backupTaken(QStringLiteral("fresh.json"), kNow.addSecs(-2 * 3600), kNow.addSecs(-2 * 3600));
        // Without a time in the header the file's own time is used, which puts it under "昨天".
        backupTaken(QStringLiteral("timeless.json"), std::nullopt, QDateTime(QDate(2025, 3, 4), QTime(10, 0, 0)));
        AutoBackupListScreen *screen = open();
        QCOMPARE(rowTexts(screen->model()), (QStringList{"[今天 共 1 个备份]", "fresh.json", "[昨天 共 1 个备份]", "timeless.json",
                                                         "[本周 共 1 个备份]", "copied.json"}));
        // With three headers the cards are rows 1, 3 and 5, so the copied file is row 5.
        const QModelIndex copied = screen->model()->index(5, 0);
        QCOMPARE(copied.data().toString(), QStringLiteral("2025-03-01 09:00"));
        QCOMPARE(copied.data(BackupListModel::FullTimeRole).toString(), QStringLiteral("2025-03-01 09:00:00"));
        // The suffix tells the user that this time comes from the file and not from the backup.
        QCOMPARE(screen->model()->index(3, 0).data(BackupListModel::FullTimeRole).toString(),
                 QStringLiteral("2025-03-04 10:00:00（文件修改时间）"));
    }

    // "全部删除" deletes the backups its question counted: one a timed run writes while the
    // question is open (the list reloads under it) is not among them and stays.
    void deletingAllLeavesABackupWrittenDuringTheQuestion() {
        localWorkspace();
        const QString first = backup(QStringLiteral("auto_backup_门市_1.json"), kNow.addSecs(-120));
        const QString second = backup(QStringLiteral("auto_backup_门市_2.json"), kNow.addSecs(-60));
        AutoBackupListScreen *screen = open();
        QTest::mouseClick(screen->findChild<QToolButton *>("deleteAllButton"), Qt::LeftButton);
        ConfirmDialog *question = confirmation();
        QCOMPARE(question->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要删除所有 2 个备份吗？此操作不可撤销！"));
        _f.clock->advance(5s);
        // Runs a backup while the question is still open. The list grows to 3, but the question
        // has counted 2.
        QVERIFY(await(AutoBackupService::instance().performAutoBackup()));
        QTRY_COMPARE(screen->backups().size(), qsizetype(3));
        // The newest backup comes first, so this is the file just written; the next line makes
        // sure it is neither of the two older ones.
        const QString written = screen->backups().first().path;
        QVERIFY(written != first && written != second);
        QTest::mouseClick(question->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        // The count must be 2 although 3 are listed by now: the set to delete was fixed when the
        // question was asked.
        QTRY_COMPARE(snackBar(), QStringLiteral("已删除 2 个备份"));
        QVERIFY(!QFile::exists(first) && !QFile::exists(second));
        QVERIFY(QFile::exists(written));
        QTRY_COMPARE(screen->backups().size(), qsizetype(1));
    }

    // The open list follows a timed run that wrote a file, in place: no loading state, the
    // cards in sight and the keyboard's card stay where they were, the list keeps the focus.
    void theListFollowsTimedRunsInPlace() {
        localWorkspace();
        // A limit of 50 leaves room for the 30 files and the one the timed run adds, so the list
        // can grow to 31.
        Preferences::instance().setInt(currentKey().preferenceKey(QStringLiteral("auto_backup_max_count")), 50);
        // The files are one hour apart, with 01 the newest. Number 14 falls on midnight today and
        // 15 on 23:00 yesterday, so the list has two groups and is longer than the viewport.
        for (int i = 1; i <= 30; ++i)
            backup(QStringLiteral("auto_backup_门市_%1.json").arg(i, 2, 10, QLatin1Char('0')), kNow.addSecs(-3600 * i));
        AutoBackupListScreen *screen = open();
        QCOMPARE(screen->backups().size(), qsizetype(30));
        QListView *list = screen->listView();
        QScrollBar *bar = list->verticalScrollBar();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        const QModelIndex chosen = screen->model()->rowOfPath(_f.folder->filePath(QStringLiteral("auto_backup_门市_12.json")));
        list->setCurrentIndex(chosen);
        list->scrollTo(chosen, QAbstractItemView::PositionAtCenter);
        // The list must be scrolled away from the top, because the new card is inserted above the
        // ones in sight. At position 0 the test could not show that the view is held in place.
        QTRY_VERIFY(bar->value() > 0);
        // Describes what is visible as file name plus top edge in pixels, sampled every 20 pixels
        // down the viewport. Equal lists before and after mean that no visible card moved.
        const auto inSight = [&] {
            QStringList names;
            for (int y = 0; y < list->viewport()->height(); y += 20)
                if (const QString name = list->indexAt(QPoint(10, y)).data(BackupListModel::FileNameRole).toString();
                    !name.isEmpty() && !names.contains(name))
                    names << name + QLatin1Char('@') + QString::number(list->visualRect(list->indexAt(QPoint(10, y))).top());
            return names;
        };
        const QStringList before = inSight();
        QVERIFY(!before.isEmpty());
        bool loadingShown = false;
        // Remembers any loading state seen at a change signal, so one that came and went before
        // the final check is still noticed.
        connect(screen, &AutoBackupListScreen::stateChanged, this, [&] { loadingShown |= screen->isLoading(); });
        // Listens before the run starts, so its end cannot be missed.
        QSignalSpy ends(&AutoBackupService::instance(), &AutoBackupService::runFinished);

        await(AutoBackupService::instance().startAutoBackup(15));
        // Fires the timer by hand, so the run starts at once and no real time has to pass.
        _f.timers->fire();
        QTRY_COMPARE(ends.count(), 1);
        QTRY_COMPARE(screen->backups().size(), qsizetype(31));
        QVERIFY(!loadingShown);
        QCOMPARE(inSight(), before);
        // The current index is compared by file name, because the row number changes when a card
        // is inserted above.
        QCOMPARE(list->currentIndex().data(BackupListModel::FileNameRole).toString(), QStringLiteral("auto_backup_门市_12.json"));
        QVERIFY(list->hasFocus());
        QVERIFY(list->isVisible());
        // Ends the schedule in the shared service, which outlives this test.
        await(AutoBackupService::instance().stopAutoBackup());
    }

    // The success dialog closed otherwise leaves the list open.
    void closingTheSuccessDialogOtherwiseKeepsTheList() {
        localWorkspace();
        const QString file = QStringLiteral("auto_backup_门市_1.json");
        backup(file, kNow.addSecs(-60));
        AutoBackupListScreen *screen = open();
        click(screen, file, BackupCardDelegate::restoreButton);
        QTest::mouseClick(confirmation()->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        ChoiceDialog *done = nullptr;
        QTRY_VERIFY((done = shown<ChoiceDialog>()));
        QTest::keyClick(done, Qt::Key_Escape);
        QTRY_VERIFY(!shown<ChoiceDialog>());
        // If closing the dialog wrongly closed the list too, that could happen in a queued event,
        // so those are run before the check.
        QCoreApplication::processEvents();
        QCOMPARE(_shell->navigator->top(), screen);
    }

    // A file removed after listing, a failed sign-in check, and "取消": nothing restored.
    void aFailedRestoreChangesNothing_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("file removed") << "removed" << "恢复失败: 备份文件不存在";
        QTest::newRow("sign-in check fails") << "me" << "恢复失败: 服务暂不可用";
        QTest::newRow("cancelled") << "cancel" << "<none>";
    }
    // Each row stops the restore at a different point: at the user's answer, at the sign-in check,
    // or at reading the file. The checks at the end are the same for all of them.
    void aFailedRestoreChangesNothing() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        localWorkspace();
        if (failure == "me") {
            FAKE_SERVER_ONLY(*_f.server, "scripts a failed sign-in check");
        }
        const QString file = QStringLiteral("auto_backup_门市_1.json");
        const QString path = backup(file, kNow.addSecs(-60));
        AutoBackupListScreen *screen = open();
        // Removed after open(), so the card is still listed and can be clicked.
        if (failure == "removed")
            QFile::remove(path);
        // Scripted after open(), so the screen loads normally and the failure meets the restore
        // itself.
        if (failure == "me")
            _f.server->server().script("GET", QStringLiteral("/api/auth/me"), FakeReply::error(500, QStringLiteral("服务暂不可用"), "SERVER_ERROR"), 2);
        click(screen, file, BackupCardDelegate::restoreButton);
        ConfirmDialog *question = confirmation();
        QTest::mouseClick(question->findChild<QPushButton *>(failure == "cancel" ? "cancelButton" : "confirmButton"), Qt::LeftButton);
        if (failure == "cancel")
            QTRY_VERIFY(!shown<ConfirmDialog>());
        else
            QTRY_COMPARE(snackBar(), message);
        QVERIFY(!shown<ProgressDialog>());
        QVERIFY(!shown<ChoiceDialog>());
        // The marker must stay unset, because it is to be found only after a restore that
        // succeeded.
        QCOMPARE(SelfCoverMarker::read(currentKey()), std::optional<qint64>());
        const Rows customers = queryNow(QStringLiteral("SELECT name FROM customers WHERE workspaceId = 12"));
        QCOMPARE(customers.size(), qsizetype(1));
        QCOMPARE(customers.first().value(QStringLiteral("name")).toString(), QStringLiteral("旧客户"));
        QCOMPARE(_shell->navigator->top(), screen);
    }

    // A file the books could not hold is refused with its reason and row, in both modes, and
    // nothing is replaced; a restored file's notes are shown in the success dialog.
    void aRefusedRestoreShowsItsReasonAndRowAndNotesAreShown_data() {
        QTest::addColumn<QString>("storage");
        QTest::newRow("local") << "local";
        QTest::newRow("server") << "server";
    }
    void aRefusedRestoreShowsItsReasonAndRowAndNotesAreShown() {
        QFETCH(QString, storage);
        if (storage == "local")
            localWorkspace();
        else
            serverWorkspace(QStringLiteral("owner"));
        const Json product = Json::array({Json{{"id", 1}, {"name", "尿素"}, {"stock", 5}}});
        const QString bad = QStringLiteral("auto_backup_门市_1.json");
        // The quantity of the second sale is the text "3" and not a number, so the whole file is
        // refused. The message counts from 1 and therefore names record 2, although the first sale
        // is fine.
        backup(bad, kNow.addSecs(-120), {},
               Json{{"products", product},
                    {"sales", Json::array({Json{{"productName", "尿素"}, {"quantity", 1}},
                                           Json{{"productName", "尿素"}, {"quantity", "3"}, {"totalSalePrice", 240}}})}});
        const QString odd = QStringLiteral("auto_backup_门市_2.json");
        // The sale refers to customer 1, but the file's only customer is the default one with id
        // 5. That is no reason to refuse: the restore goes through and reports one note.
        backup(odd, kNow.addSecs(-60), {},
               Json{{"products", product},
                    {"sales", Json::array({Json{{"productName", "尿素"}, {"quantity", 1}, {"customerId", 1}}})}});
        AutoBackupListScreen *screen = open();

        click(screen, bad, BackupCardDelegate::restoreButton);
        QTest::mouseClick(confirmation()->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("恢复失败: 第 2 条销售记录的数量不是数字"));
        QVERIFY(!shown<ChoiceDialog>());
        QCOMPARE(SelfCoverMarker::read(currentKey()), std::optional<qint64>());
        if (storage == "local")
            QCOMPARE(queryNow(QStringLiteral("SELECT name FROM customers WHERE workspaceId = 12")).first().value(QStringLiteral("name")).toString(),
                     QStringLiteral("旧客户"));

        // The second restore runs on the same screen, which shows that a refusal leaves the list
        // usable.
        click(screen, odd, BackupCardDelegate::restoreButton);
        QTest::mouseClick(confirmation()->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        ChoiceDialog *done = nullptr;
        QTRY_VERIFY((done = shown<ChoiceDialog>()));
        QCOMPARE(done->objectName(), QStringLiteral("restoreDoneDialog"));
        QCOMPARE(done->textLabel()->text(), QStringLiteral("数据已恢复！\n\n文件中有 1 处已按原样保留或改记：\n"
                                                          "第 1 条销售记录的客户（编号 1）在文件中找不到，已记为已删除"));
        // The notes can carry text from the file, so the label must show it as it is and not
        // interpret it as markup.
        QCOMPARE(done->textLabel()->textFormat(), Qt::PlainText);
        QTest::mouseClick(done->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    }

    // Without a mouse: the list takes the focus, the arrows choose a card, Delete asks to delete
    // it and the menu key lists its buttons by name, "恢复" among them.
    void theCardsButtonsAreReachedFromTheKeyboard() {
        localWorkspace();
        backup(QStringLiteral("auto_backup_门市_1.json"), kNow.addSecs(-60));
        AutoBackupListScreen *screen = open();
        QListView *list = screen->listView();
        QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        // Row 0 is the group's header, so the first card the arrow reaches is row 1.
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Delete);
        ConfirmDialog *question = confirmation();
        QCOMPARE(question->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要删除这个备份吗？\nauto_backup_门市_1.json"));
        QTest::keyClick(question, Qt::Key_Escape);
        // The first question has to be gone, as the last check below asks confirmation() for a new
        // one.
        QTRY_VERIFY(!question->isVisible());

        QTest::keyClick(list, Qt::Key_Menu);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = list->findChild<QMenu *>(QStringLiteral("cardButtonsMenu"))) && menu->isVisible());
        QStringList names;
        for (QAction *action : menu->actions())
            names << action->text();
        QCOMPARE(names, (QStringList{"差异", "删除", "恢复"}));
        // Position 2 is "恢复", as the list of names has just shown. Triggering it must lead to the
        // same question as a click on the card's button.
        menu->actions().at(2)->trigger();
        QTRY_VERIFY(confirmation()->windowTitle() == QStringLiteral("确认恢复"));
    }

    // Deletes one of two backups through its question, checks the list and the folder, and then
    // tries the remaining card after its file has disappeared.
    void deletingOne() {
        localWorkspace();
        const QString keep = backup(QStringLiteral("auto_backup_门市_2.json"), kNow.addSecs(-60));
        const QString gone = backup(QStringLiteral("auto_backup_门市_1.json"), kNow.addSecs(-120));
        AutoBackupListScreen *screen = open();
        click(screen, QStringLiteral("auto_backup_门市_1.json"), BackupCardDelegate::deleteButton);
        ConfirmDialog *question = confirmation();
        QCOMPARE(question->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要删除这个备份吗？\nauto_backup_门市_1.json"));
        QCOMPARE(question->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("删除"));
        QTest::mouseClick(question->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("删除成功"));
        QTRY_COMPARE(rowTexts(screen->model()), (QStringList{"[今天 共 1 个备份]", "auto_backup_门市_2.json"}));
        QVERIFY(!QFile::exists(gone) && QFile::exists(keep));
        // A file already gone is refused, saying why.
        QFile::remove(keep);
        // The list has not been reloaded since the file was removed, so its card can still be
        // clicked and the refusal has to come from the deletion itself.
        click(screen, QStringLiteral("auto_backup_门市_2.json"), BackupCardDelegate::deleteButton);
        QTest::mouseClick(confirmation()->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("删除失败：备份文件不存在"));
    }

    // Five listed, one of which the service refuses meanwhile: four deleted, one left.
    void deletingAll() {
        // A viewer may delete although restoring is refused, so this also shows that deleting does
        // not depend on the role.
        serverWorkspace(QStringLiteral("viewer"));
        QStringList names;
        for (int i = 1; i <= 5; ++i)
            names << QStringLiteral("auto_backup_总店_%1.json").arg(i);
        // The files are one to five minutes old, in the order of their names, so the fifth is the
        // last in the list.
        for (int i = 0; i < 5; ++i)
            backup(names.at(i), kNow.addSecs(-60 * (i + 1)));
        AutoBackupListScreen *screen = open();
        QCOMPARE(screen->backups().size(), qsizetype(5));
        // The last one becomes another user's once the first has gone, and is its user's again
        // after the service has passed it by ("删除备份成功" four times, then the line that says
        // the file changed since it was listed).
        const QDateTime lastTime = kNow.addSecs(-300);
        // Counts the logged deletion lines; the hook below uses it to choose whose backup the last
        // file is.
        int lines = 0;
        QString blocking;
        // Runs inside the deletion, whenever such a line is logged. This is also the one moment at
        // which the text of the progress dialog can be read.
        OnConsoleLine meanwhile(QStringLiteral("删除备份"), [&] {
            if (auto *progress = shown<ProgressDialog>())
                blocking = progress->text();
            backup(names.last(), lastTime, ++lines <= 4 ? QStringLiteral("bob") : QString());
        });
        QTest::mouseClick(screen->findChild<QToolButton *>("deleteAllButton"), Qt::LeftButton);
        ConfirmDialog *question = confirmation();
        QCOMPARE(question->windowTitle(), QStringLiteral("删除全部备份"));
        QCOMPARE(question->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要删除所有 5 个备份吗？此操作不可撤销！"));
        QTest::mouseClick(question->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(snackBar(), QStringLiteral("已删除 4 个备份"));
        QCOMPARE(blocking, QStringLiteral("正在删除..."));
        QTRY_COMPARE(rowTexts(screen->model()), (QStringList{"[今天 共 1 个备份]", names.last()}));
        QVERIFY(!shown<ProgressDialog>());
    }

    // "差异": the current workspace on the left, the backup on the right, run at once; the
    // list waits until the comparison is closed.
    void theDifferenceOpensTheComparison_data() {
        QTest::addColumn<QString>("storage");
        QTest::newRow("local") << "local";
        QTest::newRow("server") << "server";
    }
    // In server mode the user is an editor, who may not restore, so this shows that comparing
    // needs no such right.
    void theDifferenceOpensTheComparison() {
        QFETCH(QString, storage);
        if (storage == "local")
            localWorkspace();
        else
            serverWorkspace(QStringLiteral("editor"));
        const QString file = QStringLiteral("auto_backup_bom.json");
        const QString path = backup(file, kNow.addSecs(-60));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Puts the three bytes of a UTF-8 byte order mark before the JSON. The comparison has to
        // open such a file like any other.
        const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + f.readAll();
        f.close();
        // Written back under the same name and time, so the listing differs in nothing but the
        // file's bytes.
        _f.folder->write(file, bytes, kNow.addSecs(-60));
        AutoBackupListScreen *screen = open();
        click(screen, file, BackupCardDelegate::diffButton);
        DataCompareScreen *compare = nullptr;
        QTRY_VERIFY((compare = qobject_cast<DataCompareScreen *>(_shell->navigator->top())));
        // The key is the storage kind and the id joined by a colon, for example "local:12".
        QCOMPARE(compare->initialWorkspaceKey, std::optional<QString>(storage + QStringLiteral(":") + QString::number(_workspaceId)));
        QCOMPARE(compare->initialJsonLabel, std::optional<QString>(file));
        QVERIFY(compare->autoRun);
        // Checked before the JSON is dereferenced below; a missing value ends the test here.
        QVERIFY(compare->initialJson);
        QCOMPARE((*compare->initialJson)["backupInfo"]["username"].get<std::string>(), _f.server->username().toStdString());
        QCOMPARE((*compare->initialJson)["data"]["customers"][0]["name"].get<std::string>(), std::string("新客户"));
        // Nothing is pressed on the comparison screen, so a report can come only from its
        // automatic run.
        QTRY_VERIFY(compare->report().has_value());
        QCOMPARE(compare->left().workspaceKey, compare->initialWorkspaceKey);
        QCOMPARE(compare->right().jsonLabel, std::optional<QString>(file));
        _shell->navigator->pop();
        QTRY_COMPARE(_shell->navigator->top(), screen);
    }

    // The cases cover the file's content, a missing file and a missing workspace. The message for
    // broken JSON is just a prefix, because the parser's own reason follows it.
    void theDifferenceRefusesBadInput_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("root is a list") << "list" << "备份文件格式错误：根节点必须是 JSON 对象";
        QTest::newRow("no data") << "no data" << "备份文件格式错误：缺少 data 节点";
        QTest::newRow("file removed") << "removed" << "备份文件不存在";
        QTest::newRow("not JSON") << "broken" << "打开差异对比失败：";
        QTest::newRow("no workspace") << "no workspace" << "未选择 Workspace，无法查看差异";
        QTest::newRow("no workspace record") << "no record" << "无法获取当前 Workspace 信息";
    }
    void theDifferenceRefusesBadInput() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        localWorkspace();
        const QString file = QStringLiteral("auto_backup_门市_1.json");
        const QString path = backup(file, kNow.addSecs(-60));
        AutoBackupListScreen *screen = open();
        // The damage is done after open(), when the valid file is already listed; a file that was
        // broken from the start might never get a card to click.
        if (setup == "list")
            _f.folder->write(file, "[1, 2]", kNow.addSecs(-60));
        else if (setup == "no data")
            _f.folder->write(file, R"({"backupInfo":{}})", kNow.addSecs(-60));
        else if (setup == "broken")
            _f.folder->write(file, "{\"backupInfo\":", kNow.addSecs(-60));
        else if (setup == "removed")
            QFile::remove(path);
        else if (setup == "no workspace")
            ApiService::instance().clearWorkspaceId();
        else if (setup == "no record")
            execNow(QStringLiteral("DELETE FROM workspaces WHERE id = 12"));
        click(screen, file, BackupCardDelegate::diffButton);
        // Compares the beginning only, which fits the full messages as well as the one that ends
        // in a colon.
        QTRY_VERIFY(snackBar().startsWith(message));
        // For broken JSON the text must go on after the prefix, so that it gives a reason. The
        // other cases pass through the second half of the condition.
        QVERIFY(snackBar().size() > message.size() || setup != "broken");
        QCOMPARE(_shell->navigator->top(), screen);
    }

    // Pull-to-refresh (here its F5) reads the folder again.
    void refreshingReadsTheFolderAgain() {
        localWorkspace();
        backup(QStringLiteral("auto_backup_门市_1.json"), kNow.addSecs(-60));
        AutoBackupListScreen *screen = open();
        // Written straight into the folder while the list is open, so it stays unknown to the list
        // until the refresh.
        backup(QStringLiteral("auto_backup_门市_2.json"), kNow.addSecs(-30));
        screen->listView()->setFocus();
        QTest::keyClick(screen->listView(), Qt::Key_F5);
        QTRY_COMPARE(screen->backups().size(), qsizetype(2));
        QCOMPARE(screen->listView()->isVisible(), true);
    }

    // 10,000 backups: one model, painted rows, scrolled from end to end.
    void tenThousandBackupsScroll() {
        localWorkspace();
        AutoBackupListScreen *screen = open();
        QList<AutoBackupService::BackupEntry> entries;
        // The entries go straight into the model and their paths need not exist. At ten minutes
        // apart they cover about 69 days, so the rows are spread over several groups.
        for (int i = 0; i < 10000; ++i)
            entries.append({QStringLiteral("/nowhere/%1.json").arg(i), QStringLiteral("%1.json").arg(i), kNow.addSecs(-i * 600), 2048});
        QElapsedTimer timer;
        timer.start();
        screen->model()->setEntries(entries);
        // At least 10,000, because the group headers are rows as well.
        QVERIFY(screen->model()->rowCount() >= 10000);
        QScrollBar *bar = screen->listView()->verticalScrollBar();
        screen->listView()->scrollToBottom();
        QApplication::processEvents();
        QVERIFY(bar->value() > 0);
        screen->listView()->scrollToTop();
        QApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        // The number of child widgets must stay small whatever the number of backups; a widget per
        // card would exceed this at once.
        QVERIFY(screen->listView()->findChildren<QWidget *>().size() < 20);
        // The limit covers filling the model and both scrolls. It is wide enough for a slow
        // machine and catches work that grows far out of proportion to the row count.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }
};

// Supplies main() with an application object and runs the private slots as tests. The class is
// declared in a .cpp file with Q_OBJECT, so the generated .moc has to be included after it.
QTEST_MAIN(TstAutoBackupListScreen)
#include "tst_auto_backup_list_screen.moc"
