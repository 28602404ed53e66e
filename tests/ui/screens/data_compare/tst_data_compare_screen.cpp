// The data comparison screen: its workspace list (with the local fallback), the default and
// initial selections with the one automatic run, the source cards, the picker sheet, the swap,
// picking data files through the open-file seam, the run button and closing during a run.
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "fake_open_file_dialog.h"
#include "feedback/snack_bar.h"
#include "screens/data_compare/data_compare_screen.h"
#include "screens/data_compare/workspace_picker_sheet.h"
#include "services/preferences.h"
#include "stub_routes.h"
#include "widgets/busy_button.h"
#include "widgets/lists/load_failure_bar.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// A picked file that carries its bytes and no path. The opposite case, a path without bytes, is
// built by hand in pickingByPath.
PickedFile fileOf(const QString &name, const QByteArray &bytes) { return PickedFile{name, bytes, std::nullopt}; }

// The content of a data file with a single product in stock once. The name decides the result: 尿素
// matches the product some tests add to their workspace, 化肥 differs from it.
Json dataFile(const QString &productName) {
    Json products = Json::array();
    products.push_back(Json{{"name", JsonUtils::toStd(productName)}, {"unit", "袋"}, {"stock", 1}});
    return Json{{"exportInfo", Json{{"username", "alice"}}}, {"data", Json{{"products", products}}}};
}

// A row of the local workspaces table, with an id no server workspace of the case has.
qint64 addLocalWorkspace(qint64 ownerId, const QString &name, const QString &type = QStringLiteral("local")) {
    // The id and the date both come from the number of rows: with one workspace there, n is 2, the
    // id 502 and the date 2024-01-02. The pattern has one digit for the day, so n has to stay
    // below 10.
    const int n = queryNow(QStringLiteral("SELECT COUNT(*) FROM workspaces")).first().at(0).toInt() + 1;
    execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type, created_at) VALUES (?, ?, ?, ?, ?)"),
            {500 + n, name, ownerId, type, QStringLiteral("2024-01-0%1").arg(n)});
    return 500 + n;
}
} // namespace

// Each test first sets up its workspace or environment, then open() pushes the screen onto a shell
// and waits for the workspace list. From there the helpers click inside one source card, hand over
// files through the fake dialog, start a run and wait for its end. Results are read from the
// screen's report, the labels of the cards and the snack bar.
class TstDataCompareScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<StubShell> _shell;
    std::shared_ptr<FakeOpenFileDialog> _files;

    // Pushes the given screen, or a new default one, and returns it once its workspace list has
    // loaded. The shell is made here and not in init(), so that a test can prepare its data before
    // any window exists. A second call in the same test uses the same shell.
    DataCompareScreen *open(DataCompareScreen *screen = nullptr) {
        if (!_shell)
            _shell = std::make_unique<StubShell>();
        if (!screen)
            screen = new DataCompareScreen();
        _shell->navigator->push(screen);
        // On failure QTRY_VERIFY leaves with a plain return, which does not compile in a function
        // that returns a pointer; the lambda gives it a void function to leave.
        [&] { QTRY_VERIFY(!screen->isLoadingWorkspaces()); }();
        return screen;
    }
    // Both cards hold widgets with the same names, so each search has to start from the card of
    // one side.
    QWidget *card(DataCompareScreen *screen, bool left) {
        return screen->findChild<QWidget *>(left ? "leftSourceCard" : "rightSourceCard");
    }
    QString text(DataCompareScreen *screen, bool left, const char *name) {
        auto *label = card(screen, left)->findChild<QLabel *>(name);
        return label ? label->text() : QString("<none>");
    }
    // A failed QVERIFY leaves only this helper; the calling test goes on to its next line with the
    // failure already recorded.
    void click(DataCompareScreen *screen, bool left, const char *name) {
        auto *button = card(screen, left)->findChild<QPushButton *>(name);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString snackBar() const {
        SnackBar *bar = SnackBar::current(_shell->window.get());
        return bar ? bar->message() : QStringLiteral("<none>");
    }
    // Starts a comparison and waits until it is over, whichever way it ended. Tests look at
    // report() or snackBar() afterwards to learn how.
    void run(DataCompareScreen *screen) {
        auto *button = screen->findChild<BusyButton *>("runButton");
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!screen->isRunning());
    }
    // Turns the side to a file and answers its picker; nullopt stands for a cancelled dialog. It
    // waits only until the dialog has been asked, not until the file is read, so callers wait for
    // the label or the message themselves.
    void pick(DataCompareScreen *screen, bool left, std::optional<PickedFile> file) {
        _files->answerWith(std::move(file));
        const int before = _files->calls;
        click(screen, left, "jsonTypeButton");
        click(screen, left, "jsonPickerButton");
        QTRY_COMPARE(_files->calls, before + 1);
    }

private slots:
    // The fake has to be in place before any screen opens a picker. Both settings are static and
    // outlive a test, which is why cleanup() puts them back.
    void init() {
        SnackBar::setDurationScaleForTests(100.0);
        _files = FakeOpenFileDialog::install();
    }
    // The shell goes first, so its screens are gone before the file dialog they use is put back.
    void cleanup() {
        _shell.reset();
        OpenFileDialog::resetForTests();
        SnackBar::setDurationScaleForTests(1.0);
    }

    void initialDataRunsOnceAfterTheFirstFrame() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "counts the requests");
        ws.addProduct("尿素", 1);
        // Drops the requests made while setting up, so that the counts below contain only what the
        // screen asks for.
        ws.server().clearRequests();
        const QString key = QStringLiteral("server:%1").arg(ws.workspaceId());
        // The last argument asks for an automatic run. The screen is not in a shell yet, which
        // separates loading the list from the first frame.
        auto *screen = new DataCompareScreen(key, dataFile("尿素"), QStringLiteral("backup.json"), true);
        // Not shown yet: the list loads, nothing runs before the first frame.
        QTRY_VERIFY(!screen->isLoadingWorkspaces());
        // The list has arrived and the run still has not begun: it has asked for no products.
        QVERIFY(ws.server().requestsTo("GET", "/api/products").isEmpty());
        open(screen);
        QTRY_VERIFY(screen->report().has_value());
        QCOMPARE(screen->left().workspaceKey, std::optional(key));
        QVERIFY(screen->right().type == CompareSourceType::jsonFile);
        QCOMPARE(text(screen, false, "jsonLabel"), QStringLiteral("backup.json"));
        // A workspace is labelled with its name and where it is stored, a file with its name
        // alone.
        QCOMPARE((*screen->report())["leftLabel"], Json("店（云端）"));
        QCOMPARE((*screen->report())["rightLabel"], Json("backup.json"));
        // The one product is the same in the workspace and in the file, so it counts as unchanged.
        QCOMPARE((*screen->report())["summary"]["unchanged"], Json(1));
        // Gives a second automatic run the chance to start; counting straight away could miss it.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(ws.server().requestsTo("GET", "/api/products").size(), 1);
        // Comparing must only read, so nothing but GET may have reached the server.
        for (const FakeRequest &r : ws.server().requests())
            QCOMPARE(r.method, QByteArray("GET"));
    }

    void anUnlistedInitialKeyIsReportedAndNothingRuns() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "counts the requests");
        const qint64 other = ws.otherWorkspaceId();
        ws.server().clearRequests();
        // The key is in no list, while the data and the automatic run are still asked for. The
        // left side falls back to the current workspace, the data is not put on the right, and the
        // run is dropped, since it would compare something the caller did not mean.
        DataCompareScreen *screen = open(new DataCompareScreen("server:99999", dataFile("x"), "backup.json", true));
        QTRY_COMPARE(snackBar(), QStringLiteral("未在列表中找到当前 Workspace，请在数据对比中手动选择左侧数据源"));
        QCOMPARE(screen->left().workspaceKey, std::optional(QStringLiteral("server:%1").arg(ws.workspaceId())));
        // The right side takes the other listed workspace (both are named "店", listed in the server's order).
        QVERIFY(screen->right().type == CompareSourceType::workspace);
        // The right side takes the second workspace listed. If the list is current, other, that is
        // the other one; if it is other, current, both sides hold the same key. Both orders are
        // accepted.
        QVERIFY(screen->right().workspaceKey == QStringLiteral("server:%1").arg(other) ||
                screen->right().workspaceKey == screen->left().workspaceKey);
        QVERIFY(ws.server().requestsTo("GET", "/api/products").isEmpty());
        QVERIFY(!screen->report());
        QCOMPARE(text(screen, true, "workspaceName"), QStringLiteral("店"));
        QCOMPARE(text(screen, true, "storageBadge"), QStringLiteral("云端"));
    }

    void theServerListFailingFallsBackToTheLocalOne() {
        // The server address refuses connections: the user's own local workspaces stand in.
        DualModeWorkspace ws(StorageMode::Local);
        // The new user receives the next id, userId + 1, which the following line uses as the
        // owner of a workspace that must not be listed.
        execNow(QStringLiteral("INSERT INTO users (username, password) VALUES ('bob', '')"));
        addLocalWorkspace(ws.userId() + 1, QStringLiteral("别人的"));
        // Owned by the right user but stored on the server, so it must be left out of the local
        // list as well.
        addLocalWorkspace(ws.userId(), QStringLiteral("云上的"), QStringLiteral("server"));
        addLocalWorkspace(ws.userId(), QStringLiteral("仓库"));
        DataCompareScreen *screen = open();
        QStringList names;
        for (const Workspace &w : screen->workspaces())
            names << w.name;
        QCOMPARE(names, QStringList({"仓库", "店"}));
        QCOMPARE(text(screen, true, "workspaceName"), QStringLiteral("店"));
        QCOMPARE(text(screen, true, "storageBadge"), QStringLiteral("本地"));
        // The current workspace is second in the list: the right side shows it as well.
        QCOMPARE(text(screen, false, "workspaceName"), QStringLiteral("店"));
    }

    // The server's list failing leaves the local workspaces listed under a line that says the
    // server's could not be read, with its reason; "重试" once the server answers lists both and
    // drops the line.
    void aFailedServerListIsSaidAndRetried() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts a failure");
        // In server mode the account is known to the server, so the local database is given a user
        // with the same id and name to own the local workspace.
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {ws.userId(), ws.username()});
        addLocalWorkspace(ws.userId(), QStringLiteral("门市"));
        // The failure is scripted for two answers, yet a single click on "重试" succeeds. The first
        // load therefore has to use up both, by asking again after the first error.
        ws.server().script("GET", "/api/workspaces", FakeReply::error(500, QStringLiteral("服务器出错了")), 2);
        DataCompareScreen *screen = open();
        // Name and storage together, to show from which of the two lists a workspace came.
        const auto names = [screen] {
            QStringList out;
            for (const Workspace &w : screen->workspaces())
                out << w.name + QLatin1Char('/') + w.storage_type;
            return out;
        };
        QCOMPARE(names(), QStringList{"门市/local"});
        auto *bar = screen->findChild<LoadFailureBar *>("loadFailureBar");
        QVERIFY(bar && bar->isVisibleTo(screen));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("云端 Workspace 列表获取失败，仅列出本地 Workspace：服务器出错了"));
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        // The click starts loading at once and takes the line away in the same step, so the old
        // failure is not shown while the new answer is awaited.
        QVERIFY(screen->isLoadingWorkspaces());
        QVERIFY(!bar->isVisibleTo(screen));
        QTRY_VERIFY(!screen->isLoadingWorkspaces());
        QVERIFY(!bar->isVisibleTo(screen));
        QCOMPARE(names(), (QStringList{"门市/local", "店/server"}));
    }

    void anEmptyListShowsNothingChosenAndReloads() {
        TestEnvironment env;
        DataCompareScreen *screen = open();
        QVERIFY(screen->workspaces().isEmpty());
        QCOMPARE(text(screen, true, "workspaceName"), QStringLiteral("未选择"));
        QCOMPARE(text(screen, false, "workspaceName"), QStringLiteral("未选择"));
        // With no workspace the same button has another text and another effect, so its text is
        // checked before and after the click.
        auto *button = card(screen, true)->findChild<QPushButton *>("workspacePickerButton");
        QCOMPARE(button->text(), QStringLiteral("选择 WS"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The button reloads the list instead of opening the sheet.
        QVERIFY(screen->isLoadingWorkspaces());
        QCOMPARE(button->text(), QStringLiteral("加载中..."));
        QVERIFY(!_shell->window->findChild<WorkspacePickerSheet *>());
        QTRY_VERIFY(!screen->isLoadingWorkspaces());
        // The run button works without a choice too. Neither side has a workspace, and the message
        // names the left one.
        run(screen);
        QCOMPARE(snackBar(), QStringLiteral("对比失败：左侧数据源尚未选择 Workspace"));
        QVERIFY(!screen->report());

        // Builds the sheet directly with an empty list, since the button does not open it in this
        // state. The text tells a list still loading from one that is really empty.
        for (const auto &[loading, expected] : {std::pair{false, "暂无可用 WS"}, {true, "加载中..."}}) {
            WorkspacePickerSheet sheet(screen, {}, std::nullopt, loading);
            QCOMPARE(sheet.findChild<QLabel *>("emptyText")->text(), QString::fromUtf8(expected));
            // isHidden looks at the widget's own flag, so it works although the sheet is never
            // shown.
            QVERIFY(sheet.findChild<QListView *>("workspaceList")->isHidden());
        }
    }

    void thePickerSheetSetsTheSide() {
        DualModeWorkspace ws(StorageMode::Local);
        addLocalWorkspace(ws.userId(), QStringLiteral("仓库"));
        DataCompareScreen *screen = open();
        click(screen, true, "workspacePickerButton");
        WorkspacePickerSheet *sheet = nullptr;
        // The assignment inside the condition repeats the search on each try, as the sheet may
        // appear only after some turns of the event loop.
        QTRY_VERIFY((sheet = _shell->window->findChild<WorkspacePickerSheet *>()) && sheet->isVisible());
        auto *list = sheet->findChild<QListView *>("workspaceList");
        QCOMPARE(list->model()->rowCount(), 2);
        // The side's workspace is outlined.
        QVERIFY(list->model()->index(1, 0).data(WorkspacePickerModel::selectedRole).toBool());
        // Row 0 is "仓库" and row 1 is "店", the side's present choice, so this click has to change
        // the side.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_COMPARE(text(screen, true, "workspaceName"), QStringLiteral("仓库"));
    }

    void thePickerSheetListsTenThousandWorkspacesAsRows() {
        TestEnvironment env;
        _shell = std::make_unique<StubShell>();
        QList<Workspace> many;
        // Ids start at 1 and storage alternates, beginning with local. The selected key "local:1"
        // is therefore the first row.
        for (int i = 0; i < 10000; ++i) {
            Workspace w;
            w.id = i + 1;
            w.name = QStringLiteral("门市%1").arg(i);
            w.storage_type = i % 2 ? QStringLiteral("server") : QStringLiteral("local");
            many.append(w);
        }
        // The time covers building the sheet, showing it and one turn of the event loop, so layout
        // and painting are part of it.
        QElapsedTimer timer;
        timer.start();
        auto *sheet = new WorkspacePickerSheet(_shell->window.get(), many, QStringLiteral("local:1"), false);
        sheet->showOverWindow();
        QCoreApplication::processEvents();
        QVERIFY2(timer.elapsed() < kNoStallMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(sheet->findChild<QListView *>("workspaceList")->model()->rowCount(), 10000);
        // A handful of labels for 10000 workspaces shows that the rows are painted by the list and
        // are not widgets.
        QVERIFY(sheet->findChildren<QLabel *>().size() < 5);
        sheet->reject();
        delete sheet;
    }

    void swapExchangesTheSidesAndDropsTheReport() {
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct("尿素", 2);
        DataCompareScreen *screen = open();
        // The file has 化肥 where the workspace has 尿素. It goes to the right side, so that the swap
        // has two different kinds of source to exchange.
        pick(screen, false, fileOf("backup.json", JsonUtils::dumpUtf8(dataFile("化肥"))));
        QTRY_COMPARE(text(screen, false, "jsonLabel"), QStringLiteral("backup.json"));
        run(screen);
        QVERIFY(screen->report());
        QCOMPARE((*screen->report())["leftLabel"], Json("店（本地）"));
        auto *swap = screen->findChild<QToolButton *>("swapButton");
        QTest::mouseClick(swap, Qt::LeftButton);
        // The old report calls the workspace "left", which is no longer true after the swap, so it
        // must not stay on the screen.
        QVERIFY(!screen->report());
        QVERIFY(screen->left().type == CompareSourceType::jsonFile);
        QCOMPARE(screen->right().workspaceKey, std::optional(QStringLiteral("local:%1").arg(ws.workspaceId())));
        QCOMPARE(text(screen, true, "jsonLabel"), QStringLiteral("backup.json"));
        run(screen);
        // The second run follows the new order: the file is now the left side of the report.
        QCOMPARE((*screen->report())["leftLabel"], Json("backup.json"));

        // A side switched to the file and back keeps both its workspace and its file.
        click(screen, true, "wsTypeButton");
        QVERIFY(!screen->report());
        // The swap moved the whole source, including the workspace the right side had before its
        // file was picked. There is only one workspace, so the name is "店" again.
        QCOMPARE(text(screen, true, "workspaceName"), QStringLiteral("店"));
        click(screen, true, "jsonTypeButton");
        QCOMPARE(text(screen, true, "jsonLabel"), QStringLiteral("backup.json"));
        QVERIFY(screen->left().workspaceKey.has_value());
    }

    void pickingADataFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        // A UTF-8 byte-order mark before the text must not make the JSON unreadable.
        QTest::newRow("byte-order mark") << "备份.json" << QByteArray("\xEF\xBB\xBF{\"data\":{}}") << "备份.json" << "<none>";
        // A path with backslashes is cut down to its last part, whatever the platform's own
        // separator is.
        QTest::newRow("folder dropped") << "C:\\backups\\a.json" << QByteArray("{}") << "a.json" << "<none>";
        // This is valid JSON, so it passes the parser and is refused only for its root being a
        // list.
        QTest::newRow("a list") << "a.json" << QByteArray("[{}]") << "未选择" << "文件格式错误：根节点必须是 JSON 对象";
        // Positions count from 1: the brace is 1, and the "o" where a quoted name or a closing
        // brace had to stand is 2.
        QTest::newRow("not JSON") << "a.json" << QByteArray("{oops") << "未选择" << "读取 JSON 失败：JSON 解析失败，位置 2";
    }
    void pickingADataFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QString, message);
        TestEnvironment env;
        DataCompareScreen *screen = open();
        pick(screen, true, fileOf(name, bytes));
        QTRY_COMPARE(text(screen, true, "jsonLabel"), label);
        // Both waits are needed. For a refused file the label reads "未选择" from the start and
        // passes at once, so only the message shows that reading is over.
        QTRY_COMPARE(snackBar(), message);
        // The data is kept exactly when there was no message; a refused file leaves nothing behind
        // on the side.
        QCOMPARE(bool(screen->left().jsonData), message == "<none>");
    }

    void pickingByPath() {
        TestEnvironment env;
        QTemporaryDir dir;
        const QString path = dir.filePath("数据.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"data\":{\"products\":[]}}");
        file.close();
        DataCompareScreen *screen = open();
        // No bytes this time, only a path, so the screen has to read the file itself.
        pick(screen, false, PickedFile{"数据.json", std::nullopt, path});
        QTRY_COMPARE(text(screen, false, "jsonLabel"), QStringLiteral("数据.json"));
        // No such file exists in the folder. The failed read gives a message, and the last check
        // of this test shows that the earlier file stays chosen.
        pick(screen, false, PickedFile{"gone.json", std::nullopt, dir.filePath("gone.json")});
        QTRY_VERIFY(snackBar().startsWith(QStringLiteral("读取 JSON 失败：")));
        // A cancelled picker changes nothing.
        pick(screen, false, std::nullopt);
        QCOMPARE(text(screen, false, "jsonLabel"), QStringLiteral("数据.json"));
    }

    void theRunButtonWhileRunning() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "slows an answer down");
        // Slows the products down by 150 ms, long enough to look at the button while the run is
        // still going on.
        ws.server().fault("GET", "/api/products", FakeFault::slow(150));
        DataCompareScreen *screen = open();
        auto *button = screen->findChild<BusyButton *>("runButton");
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked without waiting: the click itself must lock the button, or a quick second click
        // could start another run.
        QVERIFY(screen->isRunning());
        QCOMPARE(button->text(), QStringLiteral("正在对比"));
        QVERIFY(!button->isEnabled());
        // Swapping is locked during a run, while the cards stay usable.
        QVERIFY(!screen->findChild<QToolButton *>("swapButton")->isEnabled());
        QVERIFY(card(screen, true)->findChild<QPushButton *>("jsonTypeButton")->isEnabled());
        // A side changed while the run goes on: the finished report is still kept.
        click(screen, false, "jsonTypeButton");
        QTRY_VERIFY(!screen->isRunning());
        QVERIFY(screen->report());
        QCOMPARE(button->text(), QStringLiteral("开始对比"));
        QVERIFY(screen->findChild<QToolButton *>("swapButton")->isEnabled());
    }

    void theFailureThatCameFirstIsShown() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "delays a failure");
        // A local workspace of the same user, listed after the server's.
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {ws.userId(), ws.username()});
        const qint64 local = addLocalWorkspace(ws.userId(), QStringLiteral("门市"));
        // The server side fails on every request (-1 sets no limit), and the next line makes that
        // failure arrive late.
        ws.server().script("GET", "/api/products", FakeReply::error(500, QStringLiteral("左侧故障"), QStringLiteral("BOOM")), -1);
        ws.server().fault("GET", "/api/products", FakeFault::slow(kLateAnswerMs), -1);
        DataCompareScreen *screen = open();
        QCOMPARE(screen->left().workspaceKey, std::optional(QStringLiteral("server:%1").arg(ws.workspaceId())));
        screen->updateSource(false, screen->right().copyWith(std::nullopt, QStringLiteral("local:%1").arg(local)));
        // The local side now fails at once, the server side later.
        Preferences::instance().setString(QStringLiteral("current_username"), QStringLiteral("nobody"));
        // The left failure comes first in order, the right one first in time. The message has to
        // be the right one's, which also shows that the run does not wait for the slower side
        // before it picks a reason.
        run(screen);
        QCOMPARE(snackBar(), QStringLiteral("对比失败：无法确定当前本地用户"));
        QVERIFY(!screen->report());
        // The reason stays under the button with "重试", which runs the comparison again.
        auto *bar = screen->findChild<LoadFailureBar *>("compareFailureBar");
        QVERIFY(bar->isVisibleTo(screen));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("对比失败：无法确定当前本地用户"));
        // All causes are removed before the retry: the local user is known again and the server
        // answers properly and at once. One of them left over would make the second run fail too.
        Preferences::instance().setString(QStringLiteral("current_username"), ws.username());
        ws.server().clearScripts();
        ws.server().clearFaults();
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->report());
        QVERIFY(!bar->isVisibleTo(screen));
    }

    void aWorkspaceAgainstItselfIsUnchanged() {
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct("尿素", 2);
        // The arguments are evaluated first, so the customer exists before the sale that refers to
        // it.
        ws.addRecord("sales", "尿素", ws.addParty("customers", "张三"));
        DataCompareScreen *screen = open();
        // With a single workspace in the list both sides fall back to it, so nothing has to be
        // chosen.
        QCOMPARE(screen->left().workspaceKey, screen->right().workspaceKey);
        run(screen);
        QVERIFY(screen->report());
        // A reference into the report held by the screen, valid until the next run, swap or change
        // of a side replaces or drops it.
        const Json &summary = (*screen->report())["summary"];
        QCOMPARE(summary["added"], Json(0));
        QCOMPARE(summary["removed"], Json(0));
        QCOMPARE(summary["modified"], Json(0));
        // One product, one customer and one sale make 3.
        QCOMPARE(summary["unchanged"], Json(3));
    }

    void closingDuringARunShowsNothing() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "fails an answer late");
        // A refusal is not tried again: once no request is left, the run has ended.
        ws.server().script("GET", "/api/products", FakeReply::error(400, QStringLiteral("故障")), -1);
        ws.server().fault("GET", "/api/products", FakeFault::slow(100), -1);
        DataCompareScreen *screen = open();
        // Turns null when the screen is deleted, which makes it possible to wait for that without
        // touching a dead pointer.
        QPointer<DataCompareScreen> guard(screen);
        QTest::mouseClick(screen->findChild<BusyButton *>("runButton"), Qt::LeftButton);
        QVERIFY(screen->isRunning());
        // Leaves the screen while the delayed answer is still on its way.
        QVERIFY(_shell->navigator->pop());
        QTRY_VERIFY(!guard);
        // Waits until the late refusal has arrived. Checking the snack bar sooner would pass
        // merely because nothing had happened yet.
        QVERIFY(waitForNoWorkInFlight());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The snack bar belongs to the shell's window, which outlives the screen, so a message
        // from the abandoned run could still have appeared there.
        QCOMPARE(snackBar(), QStringLiteral("<none>"));
    }
};

QTEST_MAIN(TstDataCompareScreen)
#include "tst_data_compare_screen.moc"
