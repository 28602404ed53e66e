// The data management screen: the role that opens the import, the import's checks and
// confirmation dialog, the overwrite of a server workspace and of a local one with the marker
// of the user's own cover, the comparison opened above the dialog, and the failures.
#include "backup/auto_backup_service.h"
#include "backup/self_cover_marker.h"
#include "database_test_support.h"
#include "export_fakes.h"
#include "exporting/export_service.h"
#include "fake_open_file_dialog.h"
#include "feedback/snack_bar.h"
#include "screens/data_compare/data_compare_screen.h"
#include "screens/data_management/import_confirm_dialog.h"
#include "screens/data_management/workspace_data_management_screen.h"
#include "servers/signed_in_server.h"
#include "services/preferences.h"
#include "stub_routes.h"
#include "widgets/action_row.h"
#include "widgets/dialogs/progress_dialog.h"
#include "widgets/lists/load_failure_bar.h"

#include "widgets/dialogs/choice_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QtTest>

namespace {
// The current workspace as its markers name it.
WorkspaceKey currentKey() { return ApiService::instance().currentWorkspaceKey().value(); }

// The screen gets this as its clock. The cases expect exactly 1714541112500 in the self-cover
// marker, which shows that the marker's time comes from the injected clock and not from the
// system.
const std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1714541112500)};

// Builds a file that the import accepts without notes: the product's supplierId 7 is among the
// suppliers. There is no "returns" list, so the cases also cover a file without one. The counts
// are 1 product, 1 supplier, 2 customers and 0 for the rest, which the dialog shows as
// 1|1|2|0|0|0|0|0|0.
Json exportFile(const QString &username, qint64 workspaceId, const QString &workspaceName = QStringLiteral("总店")) {
    Json info = Json::object();
    // An empty name leaves the key out altogether instead of writing an empty text; the dialog
    // then shows the user as "未知".
    if (!username.isEmpty())
        info["username"] = JsonUtils::toStd(username);
    info["workspaceName"] = JsonUtils::toStd(workspaceName);
    info["workspaceId"] = workspaceId;
    info["exportTime"] = "2024-05-01T13:45:12.500";
    info["version"] = "2.4.0";
    Json data = Json::object();
    data["products"] = Json::array({Json{{"id", 1}, {"name", "尿素"}, {"stock", 5}, {"unit", "袋"}, {"supplierId", 7}}});
    data["suppliers"] = Json::array({Json{{"id", 7}, {"name", "甲"}}});
    // Two customers against the single old one of localWorkspace(): after a local import 2 rows
    // mean replaced, while 3 would mean merged.
    data["customers"] = Json::array({Json{{"id", 8}, {"name", "乙"}}, Json{{"id", 9}, {"name", "丙"}}});
    data["employees"] = Json::array();
    data["purchases"] = Json::array();
    data["sales"] = Json::array();
    data["income"] = Json::array();
    data["remittance"] = Json::array();
    return Json{{"exportInfo", info}, {"data", data}};
}

// Joins the display texts of one row, so a single comparison covers the cells and their order. A
// row the model does not have gives empty cells, not a crash.
QString tableRow(QTableView *table, int row) {
    QStringList cells;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        cells << table->model()->index(row, c).data().toString();
    return cells.join('|');
}
} // namespace

// A case first calls serverWorkspace() or localWorkspace(), then open(), then usually
// startImport(). The order matters: the screen settles the user's role while it loads, and
// startImport() needs both the loaded screen and the shell that open() makes.
class TstWorkspaceDataManagementScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInServer> _server;
    // Owns the window that the dialogs and snack bars are looked up in, and the navigator that
    // carries the screen. It outlives a popped screen, so a case can still check what is shown
    // afterwards.
    std::unique_ptr<StubShell> _shell;
    std::shared_ptr<FakeOpenFileDialog> _files;
    // Set by the two workspace helpers and built into the request paths, so posts() makes sense
    // only after one of them has run.
    qint64 _workspaceId = 0;

    // The signed-in user's server workspace, where the user has `role` ("owner" makes it theirs),
    // made through the REST API.
    void serverWorkspace(const QString &role) {
        // The workspace is made and the role given on the server first, because the id it returns
        // is what the current workspace is set to.
        _server = std::make_unique<SignedInServer>();
        _workspaceId = _server->workspaceWithRole(role, QStringLiteral("总店"));
        ApiService::instance().setWorkspaceId(_workspaceId, QStringLiteral("总店"), QStringLiteral("server"));
        Preferences::instance().setString(QStringLiteral("current_username"), _server->username());
    }
    // A local workspace whose row is owned by `owner` (the signed-in user when none).
    void localWorkspace(std::optional<qint64> owner = std::nullopt) {
        // Even a local workspace needs a running server: with the server out of reach the screen
        // cannot settle the role and refuses the import.
        _server = std::make_unique<SignedInServer>();
        // The local users row takes over the server's id for the user, so that ownerId below
        // matches the person signed in.
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {_server->userId(), _server->username()});
        // The 12 is repeated in the SQL here, in the local cases' files and in their queries.
        // Change them together.
        _workspaceId = 12;
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (12, '门市', ?, 'local')"),
                {owner.value_or(_server->userId())});
        // This is the row an import has to remove. It lets the local cases tell a replaced
        // workspace from one that was merely added to.
        execNow(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (?, 12, '旧客户')"), {_server->userId()});
        ApiService::instance().setWorkspaceId(_workspaceId, QStringLiteral("门市"), QStringLiteral("local"));
        Preferences::instance().setString(QStringLiteral("current_username"), _server->username());
    }

    WorkspaceDataManagementScreen *open() {
        _shell = std::make_unique<StubShell>();
        auto *screen = new WorkspaceDataManagementScreen(nullptr, [] { return kNow; });
        _shell->navigator->push(screen);
        // On failure QTRY_VERIFY runs a plain return, which does not compile in a function with a
        // result, so it sits in a lambda returning void. A timeout therefore ends only the lambda:
        // the case is marked as failed, but open() still returns the screen.
        [&] { QTRY_VERIFY(!screen->isLoading()); }();
        return screen;
    }
    // Takes the import as far as the confirmation dialog and returns it. Use it for files that
    // pass the first checks: for a refused file no dialog comes, the wait times out and the result
    // may be null.
    ImportConfirmDialog *startImport(WorkspaceDataManagementScreen *screen, const QByteArray &bytes) {
        // The answer has to be in place before the press that opens the picker. The content is
        // given directly and the path left out; anUnreadableFileIsReadAgain does the reverse.
        _files->answerWith(PickedFile{QStringLiteral("备份.json"), bytes, std::nullopt});
        QTest::mouseClick(screen->findChild<ActionRow *>("importEntry"), Qt::LeftButton);
        ImportConfirmDialog *dialog = nullptr;
        // findChild may still return the hidden dialog of an earlier import in the same case. The
        // visibility check keeps the wait going until the one found is on show.
        [&] { QTRY_VERIFY((dialog = _shell->window->findChild<ImportConfirmDialog *>()) && dialog->isVisible()); }();
        return dialog;
    }
    // Looks at the shell's window and not at the screen, so it also works once the screen has been
    // closed.
    QString snackBar() const {
        SnackBar *bar = SnackBar::current(_shell->window.get());
        return bar ? bar->message() : QStringLiteral("<none>");
    }
    QColor snackBarColour() const {
        SnackBar *bar = SnackBar::current(_shell->window.get());
        return bar ? bar->backgroundColor() : QColor();
    }
    QList<FakeRequest> posts() { return _server->server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(_workspaceId)); }

private slots:
    void init() {
        SnackBar::setDurationScaleForTests(100.0);
        // The fake takes the place of the file picker until cleanup resets it, so a press on the
        // import row opens no real dialog.
        _files = FakeOpenFileDialog::install();
    }
    void cleanup() {
        // Some cases leave requests running on purpose. They have to end while the shell and the
        // server still exist.
        if (_server)
            QVERIFY(waitForNoWorkInFlight());
        // The shell goes before the server because the screen inside it works against that server.
        _shell.reset();
        _server.reset();
        OpenFileDialog::resetForTests();
        SnackBar::setDurationScaleForTests(1.0);
        // ApiService is a singleton, so a workspace left set here would be the current one in the
        // next case.
        ApiService::instance().clearWorkspaceId();
    }

    // Owner and admin may import, editor and viewer may not. The two rows where the role cannot be
    // read are refused as well, but the test below expects another text and a retry button for
    // them.
    void theRoleDecidesTheImportEntry_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("local owner") << "local owner" << true;
        QTest::newRow("another user's local workspace") << "local other" << false;
        QTest::newRow("local owner, server unreachable") << "local offline" << false;
        QTest::newRow("server owner") << "owner" << true;
        QTest::newRow("server admin") << "admin" << true;
        QTest::newRow("server editor") << "editor" << false;
        QTest::newRow("server viewer") << "viewer" << false;
        QTest::newRow("server member list unreadable") << "members unread" << false;
    }
    void theRoleDecidesTheImportEntry() {
        QFETCH(QString, setup);
        QFETCH(bool, allowed);
        if (setup.startsWith("local")) {
            // Without a value the signed-in user owns the row; 999 stands for some other user's
            // id.
            localWorkspace(setup == "local other" ? std::optional<qint64>(999) : std::nullopt);
            // The address changes after the workspace is set up, which needs the working server,
            // and before open(), which reads the role.
            if (setup == "local offline")
                ApiService::instance().setBaseUrl(closedPortUrl());
        } else if (setup == "members unread") {
            // A readable editor role would give the ordinary refusal. Getting the "无法确认" text
            // instead shows that the failed member read is being reported and not the role.
            serverWorkspace(QStringLiteral("editor"));
            _server->server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(_workspaceId),
                                     FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        } else {
            // The remaining setup names are the roles themselves and are passed on as they are.
            serverWorkspace(setup);
        }
        WorkspaceDataManagementScreen *screen = open();
        QCOMPARE(screen->canImportData(), allowed);
        // The two import rows exclude each other: with the right to import the normal row shows,
        // without it the refused row does. The refused row stays disabled in both situations.
        QCOMPARE(screen->findChild<ActionRow *>("importEntry")->isVisible(), allowed);
        auto *refused = screen->findChild<ActionRow *>("importEntryRefused");
        QCOMPARE(refused->isVisible(), !allowed);
        QVERIFY(!refused->isEnabled());
        // A role that could not be read (the server out of reach) is no refusal: it says why,
        // with "重试".
        const bool unread = setup == "local offline" || setup == "members unread";
        // For an unread role only the start of the text is compared, since the rest depends on the
        // error that occurred.
        const QString why = refused->findChild<QLabel *>("actionSubtitle")->text();
        if (unread)
            QVERIFY2(why.startsWith(QStringLiteral("无法确认导入权限: ")), qPrintable(why));
        else
            QCOMPARE(why, QStringLiteral("只有 Workspace 拥有者和管理员可以导入数据（覆盖）"));
        QCOMPARE(screen->findChild<QPushButton *>("roleRetryButton")->isVisible(), unread);
        // The role governs the import alone; the export row stays enabled in each of these setups,
        // a viewer's and an unreadable role included.
        QVERIFY(screen->findChild<ActionRow *>("exportEntry")->isEnabled());
        QCOMPARE(screen->findChild<QLabel *>("cardNote")->text(), QStringLiteral("仅针对当前 Workspace 的数据进行导入和导出"));
    }

    void theExportEntryExportsTheWorkspace() {
        serverWorkspace("viewer");
        FAKE_SERVER_ONLY(*_server, "slows the workspace read and counts the requests");
        auto share = std::make_shared<FakeShare>();
        const QString temp = QDir(_server->documentsPath()).filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        ExportService::setEnvironmentForTests({std::make_shared<FakeSaveDialog>(), share, systemClock(), temp,
                                               [] { return ChineseFontLoader::Options(); }});
        WorkspaceDataManagementScreen *screen = open();
        auto *entry = screen->findChild<ActionRow *>("exportEntry");
        // The workspace is read before the progress dialog covers the screen: a second press
        // meanwhile starts no second export.
        const QString workspacePath = QStringLiteral("/api/workspaces/%1").arg(_workspaceId);
        // Opening the screen may already have read the workspace. Clearing the log makes the
        // counts below start with the press.
        _server->server().clearRequests();
        // Holding the answer back freezes the export inside its workspace read. That is the gap in
        // which a second press could still reach the row.
        _server->server().fault("GET", workspacePath, FakeFault::heldBack());
        QTest::mouseClick(entry, Qt::LeftButton);
        // Waiting for the request proves that the first press has got as far as the read before
        // the second one is tried.
        QTRY_COMPARE(_server->server().requestsTo("GET", workspacePath).size(), 1);
        QVERIFY(!entry->isEnabled());
        QTest::mouseClick(entry, Qt::LeftButton);
        _server->server().releaseHeld();
        QDialog *sheet = nullptr;
        QTRY_VERIFY((sheet = _shell->window->findChild<QDialog *>(QStringLiteral("exportActionSheet"))) && sheet->isVisible());
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("shareRow")), Qt::LeftButton);
        QTRY_COMPARE(share->shared.size(), 1);
        QVERIFY(QFileInfo(share->shared.first().first).fileName().contains(QStringLiteral("总店数据_")));
        // The row is enabled again once the export is over. The count that follows therefore
        // covers both presses, and 1 means the second started nothing.
        QTRY_VERIFY(entry->isEnabled());
        QCOMPARE(_server->server().requestsTo("GET", workspacePath).size(), 1);
        ExportService::resetEnvironmentForTests();
    }

    // Follows one import through the dialog, the request, the message and the marker. Other cases
    // vary single steps of this path.
    void aServerImportEndToEnd() {
        serverWorkspace("owner");
        FAKE_SERVER_ONLY(*_server, "reads the request log");
        WorkspaceDataManagementScreen *screen = open();
        const Json file = exportFile(_server->username(), _workspaceId);
        ImportConfirmDialog *dialog = startImport(screen, JsonUtils::dumpUtf8(file));
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("确认导入（覆盖）数据"));
        auto *info = dialog->findChild<QTableView *>("backupInfoTable");
        QCOMPARE(tableRow(info, 0), QStringLiteral("用户|") + _server->username());
        QCOMPARE(tableRow(info, 1), QStringLiteral("Workspace|总店"));
        QCOMPARE(tableRow(info, 2), QStringLiteral("备份时间|2024-05-01T13:45:12.500"));
        QCOMPARE(tableRow(info, 3), QStringLiteral("版本|2.4.0"));
        auto *counts = dialog->findChild<QTableView *>("countsTable");
        QCOMPARE(tableRow(counts, 0), QStringLiteral("产品|供应商|客户|员工|采购|销售|退货|进账|汇款"));
        // The file has no "returns" list, and its column shows 0 like the lists that are present
        // but empty.
        QCOMPARE(tableRow(counts, 1), QStringLiteral("1|1|2|0|0|0|0|0|0"));
        QCOMPARE(counts->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded); // a bar only with something to scroll
        // Same user, same workspace: only the two fixed paragraphs.
        QVERIFY(!dialog->findChild<QLabel *>("otherUserWarning"));
        QVERIFY(!dialog->findChild<QLabel *>("otherWorkspaceWarning"));
        QVERIFY(dialog->findChild<QLabel *>("replaceWarning"));
        QVERIFY(dialog->findChild<QLabel *>("idWarning"));
        // Showing the dialog must send nothing: the overwrite starts with the confirm button.
        QVERIFY(posts().isEmpty());

        QTest::mouseClick(dialog->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        // isImporting() turning false marks the end of the run, so the message, the request log
        // and the marker can be read without further waiting.
        QTRY_VERIFY(!screen->isImporting());
        // The message lists suppliers first and products fourth, unlike the table in the dialog.
        // The numbers come from the server's answer: anAnswerWithoutCountsAndAFailure gets the
        // same text without them.
        QCOMPARE(snackBar(), QStringLiteral("数据导入成功！\n供应商: 1, 客户: 2, 员工: 0, 产品: 1, 采购: 0, 销售: 0, 退货: 0, 进账: 0, 汇款: 0"));
        QCOMPARE(snackBarColour(), QColor(0x4C, 0xAF, 0x50));
        QCOMPARE(posts().size(), 1);
        // The body is compared as JSON with the file that was picked. The import may thus not add
        // the missing "returns" list or drop fields on the way.
        QCOMPARE(posts().first().json(), file);
        QCOMPARE(SelfCoverMarker::read(currentKey()), std::optional<qint64>(1714541112500));
        // The closed dialog may be gone already or still exist hidden, and both are fine.
        QVERIFY(!_shell->window->findChild<ProgressDialog *>() || !_shell->window->findChild<ProgressDialog *>()->isVisible());
    }

    void theImportWaitsForABackupInProgress() {
        serverWorkspace("owner");
        FAKE_SERVER_ONLY(*_server, "reads the request log");
        // The service is a singleton, and a guard left over from another case would block the hold
        // on the next lines.
        AutoBackupService::resetForTests();
        // A backup run (or a restore) holds the run guard.
        AutoBackupService::RunGuard backup = await(AutoBackupService::instance().holdRunGuard());
        WorkspaceDataManagementScreen *screen = open();
        QTest::mouseClick(startImport(screen, JsonUtils::dumpUtf8(exportFile(_server->username(), _workspaceId)))
                              ->findChild<QPushButton *>("confirmButton"),
                          Qt::LeftButton);
        ProgressDialog *progress = nullptr;
        // The progress dialog is up during the wait for the guard, not just during the request, so
        // the user sees that the import is pending.
        QTRY_VERIFY((progress = _shell->window->findChild<ProgressDialog *>()) && progress->isVisible());
        // A few rounds of the event loop give a wrongly early request the chance to go out.
        // Without them the empty log would prove little.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(posts().isEmpty());
        backup.release();
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(posts().size(), 1);
        QVERIFY(snackBar().startsWith(QStringLiteral("数据导入成功！")));
        // The import let the guard go: a backup run may start again.
        AutoBackupService::RunGuard next = await(AutoBackupService::instance().holdRunGuard());
        // Had the import kept the guard, this second hold could not have been granted.
        QVERIFY(next.holds());
    }

    // A local import that waits for a backup goes on after its screen is closed, from what it
    // took before the wait, and shows nothing.
    void aWaitingLocalImportOutlivesItsScreen() {
        // The case checks that the running import does not lean on the screen, so from the pop
        // onwards it works only with the QPointer, the marker and the tables.
        localWorkspace();
        AutoBackupService::resetForTests();
        AutoBackupService::RunGuard backup = await(AutoBackupService::instance().holdRunGuard());
        WorkspaceDataManagementScreen *screen = open();
        // Turns null when the screen is deleted, which is how the case knows the screen has really
        // gone and is not just off the navigator.
        QPointer<WorkspaceDataManagementScreen> alive(screen);
        QTest::mouseClick(startImport(screen, JsonUtils::dumpUtf8(exportFile(_server->username(), 12)))
                              ->findChild<QPushButton *>("confirmButton"),
                          Qt::LeftButton);
        // The import has started at this point, but it cannot replace anything while the case
        // holds the guard.
        QTRY_VERIFY(_shell->window->findChild<ProgressDialog *>());
        QVERIFY(_shell->navigator->pop());
        // Deletion may come a little after the pop. The guard is released only when the screen is
        // gone, otherwise the import might finish while it still exists.
        QTRY_VERIFY(!alive);
        backup.release();
        // With the screen gone there is no isImporting() to ask, so the marker serves as the sign
        // of the end. The rows are read straight after it, which relies on the marker being
        // written after the data.
        QTRY_COMPARE(SelfCoverMarker::read(currentKey()), std::optional<qint64>(1714541112500));
        QCOMPARE(queryNow("SELECT name FROM customers WHERE workspaceId = 12 ORDER BY name").size(), 2);
        QCOMPARE(snackBar(), QStringLiteral("<none>"));
    }

    void anAnswerWithoutCountsAndAFailure() {
        serverWorkspace("admin");
        FAKE_SERVER_ONLY(*_server, "scripts the answers");
        const QString path = QStringLiteral("/api/workspaces/%1/import-data").arg(_workspaceId);
        // An empty object is a success without counts. The message then ends right after its line
        // break.
        _server->server().script("POST", path, FakeReply::ok(Json::object()));
        WorkspaceDataManagementScreen *screen = open();
        const QByteArray bytes = JsonUtils::dumpUtf8(exportFile(_server->username(), _workspaceId));
        QTest::mouseClick(startImport(screen, bytes)->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(snackBar(), QStringLiteral("数据导入成功！\n"));
        // The first import has left a marker. It is removed so that the last marker check can show
        // that the refused import wrote none.
        Preferences::instance().remove(SelfCoverMarker::key(currentKey()));

        // The second answer is scripted only now, so the first import cannot use it up.
        _server->server().script("POST", path, FakeReply::error(403, QStringLiteral("无权导入"), QStringLiteral("FORBIDDEN")));
        QTest::mouseClick(startImport(screen, bytes)->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(snackBar(), QStringLiteral("导入失败: 无权导入"));
        QCOMPARE(snackBarColour(), QColor(0xF4, 0x43, 0x36));
        QVERIFY(!SelfCoverMarker::read(currentKey()));
        // Two imports may have left two dialogs in the window, so the loop checks each one instead
        // of the first that findChild would return.
        for (ProgressDialog *p : _shell->window->findChildren<ProgressDialog *>())
            QVERIFY(!p->isVisible());
    }

    void aLocalImportReplacesTheWorkspace() {
        localWorkspace();
        WorkspaceDataManagementScreen *screen = open();
        QTest::mouseClick(startImport(screen, JsonUtils::dumpUtf8(exportFile(_server->username(), 12)))
                              ->findChild<QPushButton *>("confirmButton"),
                          Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        // A local import reports success without an exclamation mark and without counts, unlike
        // one on the server.
        QCOMPARE(snackBar(), QStringLiteral("数据导入成功"));
        // The old customer is gone and the file's two are in: 1 - 1 + 2 = 2.
        QCOMPARE(queryNow("SELECT name FROM customers WHERE workspaceId = 12 ORDER BY name").size(), 2);
        QCOMPARE(SelfCoverMarker::read(currentKey()), std::optional<qint64>(1714541112500));

        // A row the local tables refuse: everything rolls back, no marker.
        Preferences::instance().remove(SelfCoverMarker::key(currentKey()));
        Json bad = exportFile(_server->username(), 12);
        // The list of sales holds the number 5 where an object belongs. It has index 0, and the
        // message counts rows from 1, hence "第 1 条".
        bad["data"]["sales"] = Json::array({5});
        QTest::mouseClick(startImport(screen, JsonUtils::dumpUtf8(bad))->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        // Refused by the check of the whole file, naming the table and the row.
        QCOMPARE(snackBar(), QStringLiteral("导入失败: 第 1 条销售记录不是对象"));
        QCOMPARE(snackBarColour(), QColor(0xF4, 0x43, 0x36));
        // Still the two customers of the first import. Had the old rows been deleted before the
        // refusal, the count would be 0.
        QCOMPARE(queryNow("SELECT name FROM customers WHERE workspaceId = 12 ORDER BY name").size(), 2);
        QVERIFY(!SelfCoverMarker::read(currentKey()));
    }

    // A bad file (a sale of 1e16 and one of 1e300, beyond what any arithmetic of typed figures
    // makes, beside a sale of 1e-13 and an income of 5e-324 the books can hold) is refused whole
    // with its first faulty row; a file naming a party that is not in it is imported, and
    // the screen says what was mapped. Both storage modes.
    void aBadFileIsRefusedWithItsRowAndNotesAreShown_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("local") << false;
        QTest::newRow("server") << true;
    }
    // The two halves run on one screen, so the second also shows that a refused file leaves the
    // import usable.
    void aBadFileIsRefusedWithItsRowAndNotesAreShown() {
        QFETCH(bool, server);
        if (server)
            serverWorkspace("owner");
        else
            localWorkspace();
        WorkspaceDataManagementScreen *screen = open();
        Json bad = exportFile(_server->username(), _workspaceId);
        // The message must name row 3. Row 2 with 1e-13 is small but allowed, row 3 with 1e16 is
        // the first beyond the range, and row 4 with 1e300 is not reported because the first fault
        // ends the check. Rows 1 and 2 also show that a sale may come without a customer or a
        // price.
        bad["data"]["sales"] = Json::array({Json{{"productName", "尿素"}, {"quantity", 2}},
                                            Json{{"productName", "尿素"}, {"quantity", 1e-13}},
                                            Json{{"productName", "尿素"}, {"quantity", 1e16}, {"customerId", 8}, {"totalSalePrice", 240}},
                                            Json{{"productName", "尿素"}, {"quantity", 1e300}}});
        // 5e-324 is the smallest positive double. It has to pass through the JSON text and back
        // without becoming zero or a parse error.
        bad["data"]["income"] = Json::array({Json{{"incomeDate", "2024-03-05"}, {"amount", 5e-324}}});
        QTest::mouseClick(startImport(screen, JsonUtils::dumpUtf8(bad))->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(snackBar(), QStringLiteral("导入失败: 第 3 条销售记录的数量的数值超出范围"));
        QVERIFY(!SelfCoverMarker::read(currentKey()));
        // The request log can be read on the fake server only. There it shows that the file was
        // refused before anything was sent.
        if (server && onFakeServer(*_server, "no import request was sent"))
            QVERIFY(posts().isEmpty());

        // Takes away the failure message, so it is not still up while the second file is imported.
        SnackBar::current(_shell->window.get())->dismiss();
        Json odd = exportFile(_server->username(), _workspaceId);
        // The file's customers have the ids 8 and 9, so customer 3 is the one reference that leads
        // nowhere. That makes exactly one note.
        odd["data"]["sales"] = Json::array({Json{{"productName", "尿素"}, {"quantity", 1}, {"customerId", 3}}});
        QTest::mouseClick(startImport(screen, JsonUtils::dumpUtf8(odd))->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        ChoiceDialog *notes = nullptr;
        QTRY_VERIFY((notes = _shell->window->findChild<ChoiceDialog *>("importNotesDialog")) && notes->isVisible());
        // Only the end is compared because the beginning differs by storage: the server's text has
        // an exclamation mark and the counts, the local one has not. The check after it covers the
        // start the two share.
        QVERIFY2(notes->textLabel()->text().endsWith(QStringLiteral("文件中有 1 处已按原样保留或改记：\n"
                                                                    "第 1 条销售记录的客户（编号 3）在文件中找不到，已记为已删除")),
                 qPrintable(notes->textLabel()->text()));
        QVERIFY(notes->textLabel()->text().startsWith(QStringLiteral("数据导入成功")));
        // The marker is there while the notes are still on show, so it does not wait for the user
        // to close them.
        QVERIFY(SelfCoverMarker::read(currentKey()));
        QTest::mouseClick(notes->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
    }

    void badFilesAreRefusedBeforeAnything_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Without "exportInfo" the file is taken for another kind of backup, and its message has
        // no "导入失败" prefix. The rows after it fail at later points: the parsing, the type of the
        // whole, the type of "data" and the type of a list in it.
        QTest::newRow("a backup header") << QByteArray("{\"backupInfo\":{}}") << "文件格式错误，请选择正确的备份文件";
        QTest::newRow("not JSON") << QByteArray("{oops") << "导入失败: JSON 解析失败，位置 2";
        QTest::newRow("a list") << QByteArray("[]") << "导入失败: 文件内容必须是 JSON 对象";
        QTest::newRow("data not an object") << QByteArray("{\"exportInfo\":{},\"data\":[]}") << "导入失败: data 必须是 JSON 对象";
        QTest::newRow("returns not a list") << QByteArray("{\"exportInfo\":{},\"data\":{\"returns\":1}}")
                                            << "导入失败: returns 必须是 JSON 数组";
        // EF BB BF is the UTF-8 byte-order mark. The text behind it has the right shape, so the
        // refusal is due to the mark alone, which the parser does not skip.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"exportInfo\":{},\"data\":{}}") << "导入失败: JSON 解析失败，位置 0";
    }
    void badFilesAreRefusedBeforeAnything() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        serverWorkspace("owner");
        FAKE_SERVER_ONLY(*_server, "reads the request log");
        WorkspaceDataManagementScreen *screen = open();
        // startImport() cannot be used here, because it waits for a confirmation dialog that must
        // not appear.
        _files->answerWith(PickedFile{QStringLiteral("x.json"), bytes, std::nullopt});
        QTest::mouseClick(screen->findChild<ActionRow *>("importEntry"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(snackBar(), message);
        // Refusals before the dialog appear in green. Red is kept for imports that fail after the
        // confirmation.
        QCOMPARE(snackBarColour(), QColor(0x4C, 0xAF, 0x50));
        // The lookup would find a hidden dialog as well, so this says more than that none is
        // visible.
        QVERIFY(!_shell->window->findChild<ImportConfirmDialog *>());
        QVERIFY(posts().isEmpty());

        // A cancelled picker: nothing at all.
        SnackBar::current(_shell->window.get())->dismiss();
        _files->answerWith(std::nullopt);
        QTest::mouseClick(screen->findChild<ActionRow *>("importEntry"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(snackBar(), QStringLiteral("<none>"));
    }

    // A chosen file that cannot be read says why with "重试", which reads the same file again; a
    // file read whole whose content is refused gets no "重试".
    void anUnreadableFileIsReadAgain() {
        // A local workspace will do, since this is about reading the file and no import is
        // confirmed.
        localWorkspace();
        WorkspaceDataManagementScreen *screen = open();
        auto *bar = screen->findChild<LoadFailureBar *>("importFailureBar");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("备份.json"));
        // The content is missing and a path is given, so the screen has to open the file itself.
        // The folder exists, but nothing has been written at that path yet.
        _files->answerWith(PickedFile{QStringLiteral("备份.json"), std::nullopt, path});
        QTest::mouseClick(screen->findChild<ActionRow *>("importEntry"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        // isVisibleTo() asks whether the bar would show with its screen, whatever the state of the
        // window around it.
        QVERIFY(bar->isVisibleTo(screen));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("导入失败: 文件不存在：") + path);

        // The file now appears under the very path that failed, so a retry of the same choice can
        // succeed.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(JsonUtils::dumpUtf8(exportFile(_server->username(), 12)));
        // Closing writes out what is still buffered; otherwise the retry could read a file cut
        // short.
        file.close();
        _files->answerWith(std::nullopt); // "重试" opens no picker: it reads the file chosen
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        ImportConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _shell->window->findChild<ImportConfirmDialog *>()) && dialog->isVisible());
        // A read that succeeds takes the failure bar away, even though the import has not been
        // confirmed yet.
        QVERIFY(!bar->isVisibleTo(screen));
        QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());

        // This content arrives whole and is refused by the parser. Reading it again would give the
        // same result, so the message goes to the snack bar and the bar with the retry stays
        // hidden.
        _files->answerWith(PickedFile{QStringLiteral("x.json"), QByteArray("{oops"), std::nullopt});
        QTest::mouseClick(screen->findChild<ActionRow *>("importEntry"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(snackBar(), QStringLiteral("导入失败: JSON 解析失败，位置 2"));
        QVERIFY(!bar->isVisibleTo(screen));
    }

    void theDialogWarnsAndCanBeLeft() {
        serverWorkspace("owner");
        FAKE_SERVER_ONLY(*_server, "reads the request log");
        WorkspaceDataManagementScreen *screen = open();
        // The empty name leaves the user out of the file, and the id differs by 100, so both
        // warnings are due at once.
        Json file = exportFile(QString(), _workspaceId + 100, QStringLiteral("别的店"));
        file["data"].erase("returns");
        ImportConfirmDialog *dialog = startImport(screen, JsonUtils::dumpUtf8(file));
        QCOMPARE(tableRow(dialog->findChild<QTableView *>("backupInfoTable"), 0), QStringLiteral("用户|未知"));
        // A file that names no user is treated as another user's, not as the current one's.
        QCOMPARE(dialog->findChild<QLabel *>("otherUserWarning")->text(), QStringLiteral("备份文件来自其他用户（未知）"));
        QCOMPARE(dialog->findChild<QLabel *>("otherWorkspaceWarning")->text(), QStringLiteral("备份文件来自其他 Workspace（别的店）"));
        // Row 1 holds the numbers, and column 6, counted from 0, is "退货": a missing list reads as
        // 0.
        QCOMPARE(dialog->findChild<QTableView *>("countsTable")->model()->index(1, 6).data().toString(), QStringLiteral("0"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());

        // A press outside closes it without a result as well.
        dialog = startImport(screen, JsonUtils::dumpUtf8(file));
        // The point (3, 3) is in the corner of the window, beside the dialog.
        QTest::mouseClick(_shell->window.get(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!screen->isImporting());
        // Checked once for both ways of leaving: neither the cancel button nor the press outside
        // may send the import.
        QVERIFY(posts().isEmpty());
        QCOMPARE(snackBar(), QStringLiteral("<none>"));
    }

    void theComparisonOpensAboveTheDialogAndComesBack() {
        serverWorkspace("owner");
        FAKE_SERVER_ONLY(*_server, "reads the request log");
        WorkspaceDataManagementScreen *screen = open();
        const Json file = exportFile(_server->username(), _workspaceId);
        ImportConfirmDialog *dialog = startImport(screen, JsonUtils::dumpUtf8(file));
        QTest::mouseClick(dialog->findChild<QPushButton *>("compareButton"), Qt::LeftButton);
        // There is no waiting here: the press has to put the comparison on top at once. The cast
        // gives null for another screen, which the next check catches.
        auto *compare = qobject_cast<DataCompareScreen *>(_shell->navigator->top());
        QVERIFY(compare);
        QVERIFY(compare->autoRun);
        // The comparison starts with the current workspace, written as storage type, colon and id,
        // and with the picked file's name as its label. With autoRun set it needs no further
        // press.
        QCOMPARE(compare->initialWorkspaceKey, std::optional(QStringLiteral("server:%1").arg(_workspaceId)));
        QCOMPARE(compare->initialJsonLabel, std::optional(QStringLiteral("备份.json")));
        // The dialog stays alive under the comparison, hidden and marked as covered. The import is
        // still waiting for its answer, so closing it here would end the import.
        QVERIFY(dialog->isCovered());
        QVERIFY(!dialog->isVisible());
        // The comparison runs asynchronously, so its report is waited for. The workspace is on the
        // left and the file on the right.
        QTRY_VERIFY(compare->report().has_value());
        QCOMPARE((*compare->report())["rightLabel"], Json("备份.json"));
        QCOMPARE((*compare->report())["leftLabel"], Json("总店（云端）"));

        QVERIFY(_shell->navigator->pop());
        // The same dialog object is back on show, and its counts are still there without the file
        // being picked again.
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isCovered());
        QCOMPARE(tableRow(dialog->findChild<QTableView *>("countsTable"), 1), QStringLiteral("1|1|2|0|0|0|0|0|0"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isImporting());
        QCOMPARE(posts().size(), 1);
        // The detour through the comparison must not alter what is imported: the body is still the
        // file as picked.
        QCOMPARE(posts().first().json(), file);
    }

    void theProgressDialogHoldsAndClosingTheScreenShowsNothing() {
        serverWorkspace("owner");
        FAKE_SERVER_ONLY(*_server, "slows the import down");
        // The held answer keeps the import running while the case tries to dismiss the dialog and
        // then closes the screen. It is set up before the import starts, so the request cannot
        // slip past it.
        _server->server().fault("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(_workspaceId), FakeFault::heldBack());
        WorkspaceDataManagementScreen *screen = open();
        QPointer<WorkspaceDataManagementScreen> guard(screen);
        QTest::mouseClick(startImport(screen, JsonUtils::dumpUtf8(exportFile(_server->username(), _workspaceId)))
                              ->findChild<QPushButton *>("confirmButton"),
                          Qt::LeftButton);
        ProgressDialog *progress = nullptr;
        QTRY_VERIFY((progress = _shell->window->findChild<ProgressDialog *>()) && progress->isVisible());
        QCOMPARE(progress->text(), QStringLiteral("正在导入数据..."));
        // Escape and a press outside are the two ways of leaving the confirmation dialog and the
        // sheets; here they must do nothing, since the request is already on its way.
        QTest::keyClick(progress, Qt::Key_Escape);
        QTest::mouseClick(_shell->window.get(), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(progress->isVisible());
        // Unlike the dialog, the screen can be closed from code during the import. The request
        // then finishes with no screen to report to.
        QVERIFY(_shell->navigator->pop());
        QTRY_VERIFY(!guard);
        _server->server().releaseHeld(); // the import ends after its screen has gone
        // The window is checked only after the answer has been dealt with. Checked earlier, a late
        // message or a dialog left open would go unnoticed.
        QVERIFY(waitForNoWorkInFlight());
        QTRY_VERIFY(!_shell->window->findChild<ProgressDialog *>() || !_shell->window->findChild<ProgressDialog *>()->isVisible());
        // Even a successful import says nothing once its screen is closed.
        QCOMPARE(snackBar(), QStringLiteral("<none>"));
    }
};

QTEST_MAIN(TstWorkspaceDataManagementScreen)
#include "tst_workspace_data_management_screen.moc"
