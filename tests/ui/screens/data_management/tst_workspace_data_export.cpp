// The export of the current workspace's data from the data management screen: the file handed
// to the save-or-share sheet, the missing-context stops and the failures.

#include "dual_mode_workspace.h"
#include "export_fakes.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar.h"
#include "screens/data_management/workspace_data_export.h"
#include "servers/signed_in_server.h"
#include "services/preferences.h"
#include "widgets/dialogs/progress_dialog.h"

#include "constants/app_version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The date and time carry no zone, so Qt reads them as local time. The texts expected below are
// local wall-clock strings too, which keeps them independent of the machine's time zone.
std::chrono::system_clock::time_point at(QTime time) {
    const QDateTime when(QDate(2024, 5, 1), time);
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}
} // namespace

// A case prepares a workspace, points the export service at the fakes, starts exportWorkspaceData
// on _screen, and then reads either what reached _share or the message in the snack bar.
class TstWorkspaceDataExport : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // A hundredfold duration keeps a message up long enough for a case to read it. The scale
        // is set through a static call and would carry over into later cases, so cleanup puts it
        // back.
        SnackBar::setDurationScaleForTests(100.0);
        // The cases compare the size of the shared list with 1 or expect it empty, so each needs a
        // fake with nothing in it.
        _share = std::make_shared<FakeShare>();
        _window = std::make_unique<QWidget>();
        _window->resize(800, 600);
        auto *layout = new QVBoxLayout(_window.get());
        _screen = new QWidget(_window.get());
        layout->addWidget(_screen);
        _window->show();
        // The dialog lookups below rely on isVisible(), which is false for a child of a window
        // that is not shown. A failure here makes Qt Test skip the case itself.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup() {
        // The window goes first because it owns the screen and the watchers installed on it.
        // _screen then dangles until the next init assigns it again.
        _window.reset();
        ExportService::resetEnvironmentForTests();
        SnackBar::setDurationScaleForTests(1.0);
    }

    void anEmptyLocalWorkspaceIsHandedOverExactly() {
        DualModeWorkspace ws(StorageMode::Local, QStringLiteral("u"));
        // The sign-in check asks the business server who is signed in.
        FakeBusinessServer server;
        // Port 0 asks for a free port, so the base URL can be read only after the start.
        server.start(0);
        const qint64 serverUser = server.addUser(QStringLiteral("u"), QStringLiteral("secret"));
        ApiService::instance().setBaseUrl(server.baseUrl());
        ApiService::instance().setToken(server.issueToken(serverUser));
        // The id 3 has to agree with the setWorkspaceId call below and with "workspaceId":3 in the
        // expected JSON. The owner is the local user of the workspace, not the id the server gave
        // its own user.
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (3, '门市', ?, 'local')"),
                {ws.userId()});
        ApiService::instance().setWorkspaceId(3, QStringLiteral("门市"), QStringLiteral("local"));
        _useEnvironment(ws.documentsPath());

        // The name's stamp is read from the clock again, a second later.
        int reads = 0;
        // The first read gives 13:45:12.500, which ends up in exportTime. Later reads give
        // 13:45:13.900, which ends up in the file name as 13-45-13: the fraction is cut off, not
        // rounded up. The lambda holds a reference to reads, so reads must outlive the export.
        const Clock clock = [&reads] {
            return ++reads == 1 ? at(QTime(13, 45, 12, 500)) : at(QTime(13, 45, 13, 900));
        };
        // The export cannot be awaited here: it stops at the sheet until a row is pressed, and
        // that press comes from _share_() on the next line.
        QCoro::Task<> running = exportWorkspaceData(_screen, clock);
        _share_();
        QTRY_COMPARE(_share->shared.size(), 1);
        QCOMPARE(QFileInfo(_share->shared.first().first).fileName(), QStringLiteral("u_门市数据_2024-05-01T13-45-13.json"));
        // The comparison is of the whole text, so key order, the lack of spaces and the empty
        // lists count as well. Adding a table or a header field to the export means changing this
        // string.
        QCOMPARE(QString::fromUtf8(fileBytes(_share->shared.first().first)),
                 QStringLiteral("{\"exportInfo\":{\"username\":\"u\",\"workspaceName\":\"门市\",\"workspaceId\":3,"
                                "\"exportTime\":\"2024-05-01T13:45:12.500\",\"version\":\"%1\",\"storageType\":\"local\"},\"data\":{\"products\":[],"
                                "\"suppliers\":[],\"customers\":[],\"employees\":[],\"purchases\":[],\"sales\":[],"
                                "\"returns\":[],\"income\":[],\"remittance\":[]}}")
                     .arg(QString::fromLatin1(AppVersion::version)));
        QVERIFY(!_progress());
    }

    // The first column picks the one thing the case takes away, the second is the message expected
    // for it. The "record" row keeps a workspace id set, but one that leads to no workspace.
    void missingContextStopsBeforeAnyRead_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("user") << "user" << QStringLiteral("请先登录");
        QTest::newRow("workspace") << "workspace" << QStringLiteral("请先选择 Workspace");
        QTest::newRow("unreadable workspace") << "record" << QStringLiteral("无法获取 Workspace 信息：Workspace 不存在");
    }
    void missingContextStopsBeforeAnyRead() {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the request log");
        _useEnvironment(ws.documentsPath());
        if (missing == QLatin1String("user"))
            Preferences::instance().remove(QStringLiteral("current_username"));
        else if (missing == QLatin1String("workspace"))
            ApiService::instance().clearWorkspaceId();
        else
            ApiService::instance().setWorkspaceId(9999, QStringLiteral("无"), QStringLiteral("server"));
        // Setting up the workspace may have sent requests of its own. Clearing the log here makes
        // the empty checks at the end speak of the export alone.
        ws.server().clearRequests();
        bool progressShown = false;
        _watchProgress(&progressShown);
        await(exportWorkspaceData(_screen, systemClock()));
        QCOMPARE(_snackBarText(), message);
        // These stops use the green that the import cases expect for a success, not the red of a
        // failed import.
        QCOMPARE(_snackBarColour(), QColor(0x4C, 0xAF, 0x50));
        QVERIFY(!progressShown);
        QVERIFY(ws.server().requestsTo("GET", QStringLiteral("/api/products")).isEmpty());
        QVERIFY(ws.server().requestsTo("GET", QStringLiteral("/api/auth/me")).isEmpty());
    }

    // One path fails while records are read, the other at the sign-in check. Both must end in the
    // same way for the user.
    void aFailureClosesTheProgressAndShowsItsTextForm_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("a record read") << QStringLiteral("/api/sales");
        QTest::newRow("the sign-in check") << QStringLiteral("/api/auth/me");
    }
    void aFailureClosesTheProgressAndShowsItsTextForm() {
        QFETCH(QString, path);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts a failing answer");
        _useEnvironment(ws.documentsPath());
        ws.server().script("GET", path, FakeReply::error(500, QStringLiteral("服务器故障"), QStringLiteral("BOOM")), -1);
        bool progressShown = false;
        _watchProgress(&progressShown);
        await(exportWorkspaceData(_screen, systemClock()));
        // This gives the next check its meaning: without proof that the dialog was up, finding
        // none afterwards would also pass for an export that stopped before showing it.
        QVERIFY(progressShown);
        QVERIFY(!_progress());
        // The message is the prefix plus the server's text; the code "BOOM" and the status 500
        // must not show.
        QCOMPARE(_snackBarText(), QStringLiteral("导出失败: 服务器故障"));
        QVERIFY(_share->shared.isEmpty());
        QVERIFY(!_window->findChild<QDialog *>(QStringLiteral("exportActionSheet")));
    }

    void aViewerCanExport() {
        SignedInServer env;
        const qint64 shared = env.workspaceWithRole(QStringLiteral("viewer"), QStringLiteral("合伙店"));
        ApiService::instance().setWorkspaceId(shared, QStringLiteral("合伙店"), QStringLiteral("server"));
        _useEnvironment(env.documentsPath());
        QCoro::Task<> running = exportWorkspaceData(_screen, systemClock());
        _share_();
        QTRY_COMPARE(_share->shared.size(), 1);
        // The real clock is in use here, so the name is checked only up to the time stamp.
        QVERIFY(QFileInfo(_share->shared.first().first).fileName().startsWith(env.username() + QStringLiteral("_合伙店数据_")));
    }

    void theProgressDialogCannotBeDismissed() {
        ProgressDialog *dialog = showProgressDialog(_screen, QStringLiteral("正在导出数据..."));
        QVERIFY(!dialog->dismissOnOutsidePress());
        // Escape rejects a plain QDialog, and a press at (5, 5) of the screen lands outside the
        // dialog. Neither may hide it; accept() called from code is what closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(_screen, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("progressText"))->text(), QStringLiteral("正在导出数据..."));
        dialog->accept();
        QVERIFY(!dialog->isVisible());
    }

private:
    // The export service writes its temporary files into the case's own folder.
    void _useEnvironment(const QString &documentsPath) {
        // Call this before starting an export. The service gets its own system clock here,
        // separate from the clock a case passes to exportWorkspaceData.
        const QString temp = QDir(documentsPath).filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        ExportService::setEnvironmentForTests({std::make_shared<FakeSaveDialog>(), _share, systemClock(), temp,
                                               [] { return ChineseFontLoader::Options(); }});
    }

    // Chooses "分享给其他应用" on the sheet once it shows.
    void _share_() {
        QDialog *sheet = nullptr;
        // A failed QTRY_VERIFY returns from this helper alone. The calling case runs on and then
        // fails on the number of shared files.
        QTRY_VERIFY((sheet = _visibleDialog(QStringLiteral("exportActionSheet"))));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("shareRow")), Qt::LeftButton);
    }

    // A closed dialog can still be a child of the window for a while, so the search goes through
    // those with the name and takes the first that is visible. With none visible the result is
    // null.
    QDialog *_visibleDialog(const QString &name) const {
        for (QDialog *dialog : _window->findChildren<QDialog *>(name))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    ProgressDialog *_progress() const {
        for (ProgressDialog *dialog : _window->findChildren<ProgressDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Notes whether a progress dialog "正在导出数据..." was ever shown over the window.
    void _watchProgress(bool *shown) {
        // The filter sits on the window, so it sees dialogs whose direct parent is the window. The
        // watcher is a child of the window as well and is deleted with it.
        _window->installEventFilter(new ChildWatcher(shown, _window.get()));
    }

    // The placeholder keeps "no bar" apart from a bar with an empty message. The colour lookup
    // below returns an invalid QColor for the same purpose.
    QString _snackBarText() const {
        SnackBar *bar = SnackBar::current(_window.get());
        return bar ? bar->message() : QStringLiteral("<none>");
    }
    QColor _snackBarColour() const {
        SnackBar *bar = SnackBar::current(_window.get());
        return bar ? bar->backgroundColor() : QColor();
    }

    class ChildWatcher : public QObject {
    public:
        ChildWatcher(bool *shown, QObject *parent) : QObject(parent), _shown(shown) {}
        bool eventFilter(QObject *, QEvent *event) override {
            // At ChildAdded the child may still be under construction and the cast to
            // ProgressDialog would fail, so the watcher waits for ChildPolished. Once set, the
            // flag stays set, even if a dialog with another text follows.
            if (event->type() == QEvent::ChildPolished) {
                auto *child = static_cast<QChildEvent *>(event)->child();
                if (auto *dialog = qobject_cast<ProgressDialog *>(child))
                    *_shown = *_shown || dialog->text() == QStringLiteral("正在导出数据...");
            }
            // False lets the event travel on to the window as usual.
            return false;
        }

    private:
        bool *_shown;
    };

    // The same object is handed to the export service by _useEnvironment, which is how a case sees
    // what the service shared.
    std::shared_ptr<FakeShare> _share;
    std::unique_ptr<QWidget> _window;
    QWidget *_screen = nullptr;
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TstWorkspaceDataExport)
#include "tst_workspace_data_export.moc"
