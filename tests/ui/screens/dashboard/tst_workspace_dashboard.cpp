// The workspace dashboard against the fake server: role badges, unread counts and the total,
// the filter chip, creating, switching, entering and the details page with its results. The
// filter chip, creating, switching and entering follow the suite's server, with workspaces made
// through the API.
#include "database/database_error.h"
#include "save_outcomes.h"
#include "screens/dashboard/workspace_dashboard_screen.h"
#include "screens/main/main_screen.h"
#include "screens/workspaces/workspace_card_model.h"
#include "screens/workspaces/workspace_detail_screen.h"
#include "screens/workspaces/workspace_form_dialogs.h"
#include "widgets/fields/text_field_with_counter.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "workspace_screen_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include "type_text.h"

namespace {
const QString batchPath = QStringLiteral("/api/notifications/batch-count");

FakeReply batchCounts(std::initializer_list<std::pair<qint64, int>> counts) {
    FakeJson map = FakeJson::object();
    for (const auto &[id, count] : counts)
        map[std::to_string(id)] = count;
    FakeJson data = FakeJson::object();
    data["counts"] = map;
    return FakeReply::ok(data);
}
} // namespace

class TstWorkspaceDashboard : public QObject {
    Q_OBJECT
    WorkspaceScreenFixture f;
    QList<int> _totals;

    WorkspaceDashboardScreen *open() {
        _totals.clear();
        auto *screen = new WorkspaceDashboardScreen([this](int total) { _totals << total; });
        f.navigator->push(screen);
        (void)QTest::qWaitFor([screen] { return screen->isLoaded(); }, kPatientWaitMs);
        return screen;
    }
    static int rowOf(WorkspaceDashboardScreen *screen, const QString &name) { return screen->model()->rowOfName(name); }
    static QVariant cell(WorkspaceDashboardScreen *screen, const QString &name, int role) {
        return screen->model()->index(rowOf(screen, name)).data(role);
    }
    static void clickPart(WorkspaceDashboardScreen *screen, const QString &name, WorkspaceCardDelegate::Part part) {
        QListView *list = screen->list();
        QTRY_VERIFY(list->isVisible());
        const QRect item = list->visualRect(screen->model()->index(rowOf(screen, name)));
        const QPoint at = part == WorkspaceCardDelegate::Part::Card ? item.topLeft() + QPoint(40, 40)
                                                                    : screen->delegate()->partRect(item, part).center();
        WorkspaceScreenFixture::clickAt(list, at);
    }
    static QString chip(WorkspaceDashboardScreen *screen) { return screen->findChild<QPushButton *>("filterChip")->text(); }
    static bool emptyShown(WorkspaceDashboardScreen *screen) {
        return screen->findChild<QWidget *>("emptyState")->isVisible();
    }
    WorkspaceCreateDialog *openCreate(WorkspaceDashboardScreen *screen) {
        QTest::mouseClick(screen->findChild<QPushButton *>("createButton"), Qt::LeftButton);
        WorkspaceCreateDialog *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = screen->window()->findChild<WorkspaceCreateDialog *>())); }();
        return dialog;
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Owned: "拥有者" with the first display of the list; a member's role after its member list;
    // none where the list fails or lacks the user; never for a local workspace.
    void roleBadges() {
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        f.addCloud(QStringLiteral("自己的"));
        const qint64 shared = f.addCloud(QStringLiteral("合伙的"), bob);
        f.state().addMember(shared, f.userId(), QStringLiteral("editor"));
        const qint64 failing = f.addCloud(QStringLiteral("出错的"), bob);
        f.state().addMember(failing, f.userId(), QStringLiteral("viewer"));
        f.addLocal(QStringLiteral("本地账本"));
        FakeReply slow = FakeReply::ok(FakeJson::array());
        slow.delayMs = 150; // well within one attempt's time limit, so it is not asked again
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(shared), slow);
        // Both attempts of the one request fail.
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(failing), FakeReply::error(500, QStringLiteral("服务器错误")), 2);
        WorkspaceDashboardScreen *screen = open();
        // The owner's badge came with the list; the member's list is still on its way.
        QCOMPARE(cell(screen, QStringLiteral("自己的"), WorkspaceCardModel::RoleNameRole).toString(), QStringLiteral("拥有者"));
        QCOMPARE(cell(screen, QStringLiteral("合伙的"), WorkspaceCardModel::RoleNameRole).toString(), QString());
        // The slow answer lacks the user: no badge; the next load reads the real list.
        QTRY_COMPARE(f.requests("GET", QStringLiteral("/api/workspaces/%1/members").arg(shared)), 1);
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(cell(screen, QStringLiteral("合伙的"), WorkspaceCardModel::RoleNameRole).toString(), QString());
        QCOMPARE(cell(screen, QStringLiteral("出错的"), WorkspaceCardModel::RoleNameRole).toString(), QString());
        QCOMPARE(cell(screen, QStringLiteral("自己的"), WorkspaceCardModel::RoleNameRole).toString(), QStringLiteral("拥有者"));
        QTest::mouseClick(screen->findChild<QToolButton *>("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(cell(screen, QStringLiteral("合伙的"), WorkspaceCardModel::RoleNameRole).toString(), QStringLiteral("编辑者"));
        QTRY_COMPARE(cell(screen, QStringLiteral("出错的"), WorkspaceCardModel::RoleNameRole).toString(), QStringLiteral("查看者"));
        QCOMPARE(cell(screen, QStringLiteral("本地账本"), WorkspaceCardModel::RoleNameRole).toString(), QString());
    }

    // Counts {a: 1000, b: 0, c: 999}: "999+", none, "999"; the total 1999 goes to the callback.
    // Toggle off: no badge, total 0; on again: counts asked at once.
    void unreadCountsAndTheToggle() {
        const qint64 a = f.addCloud(QStringLiteral("甲"));
        const qint64 b = f.addCloud(QStringLiteral("乙"));
        const qint64 c = f.addCloud(QStringLiteral("丙"));
        f.server().script("GET", batchPath, batchCounts({{a, 1000}, {b, 0}, {c, 999}}), -1);
        WorkspaceDashboardScreen *screen = open();
        QTRY_COMPARE(cell(screen, QStringLiteral("甲"), WorkspaceCardModel::UnreadTextRole).toString(), QStringLiteral("999+"));
        QCOMPARE(cell(screen, QStringLiteral("乙"), WorkspaceCardModel::UnreadTextRole).toString(), QString());
        QCOMPARE(cell(screen, QStringLiteral("丙"), WorkspaceCardModel::UnreadTextRole).toString(), QStringLiteral("999"));
        QCOMPARE(_totals, QList<int>{1999});
        const FakeRequest batch = f.server().requestsTo("GET", batchPath).first();
        QCOMPARE(batch.queryValue("workspace_ids").split(',').size(), 3);

        NotificationSettingsService &settings = NotificationSettingsService::instance();
        QVERIFY(await(settings.setNotifyWorkspaceUpdates(false)));
        QTRY_COMPARE(cell(screen, QStringLiteral("甲"), WorkspaceCardModel::UnreadTextRole).toString(), QString());
        QCOMPARE(_totals.last(), 0);
        const int asked = f.requests("GET", batchPath);
        QVERIFY(await(settings.setNotifyWorkspaceUpdates(true)));
        QTRY_COMPARE(f.requests("GET", batchPath), asked + 1);
        QTRY_COMPARE(cell(screen, QStringLiteral("甲"), WorkspaceCardModel::UnreadTextRole).toString(), QStringLiteral("999+"));
        QCOMPARE(_totals.last(), 1999);
    }

    // No cloud workspace: total 0 and no batch request; no workspace at all: no role, count or
    // total.
    void countsWithoutCloudWorkspaces_data() {
        QTest::addColumn<bool>("local");
        QTest::newRow("only local") << true;
        QTest::newRow("none") << false;
    }
    void countsWithoutCloudWorkspaces() {
        QFETCH(bool, local);
        f.followSuiteServer();
        if (local)
            f.addLocal(QStringLiteral("本地账本"));
        WorkspaceDashboardScreen *screen = open();
        QVERIFY(waitForNoWorkInFlight());
        if (f.onFake("no count asked for, from the fake's request log"))
            QCOMPARE(f.requests("GET", batchPath), 0);
        QCOMPARE(_totals, local ? QList<int>{0} : QList<int>{});
        QCOMPARE(emptyShown(screen), !local);
        if (!local)
            QCOMPARE(screen->findChild<QLabel *>("emptyTitle")->text(), QStringLiteral("还没有 Workspace"));
    }

    // Three cloud and two local: 全部(5), 云端(3), 本地(2); a local filter with no local workspace
    // shows the empty state although cloud workspaces exist.
    // Two local workspaces of one name, made on two servers, would look the same: each says its
    // server. A name no other local workspace has, and a cloud workspace, say none.
    void sameNamedLocalWorkspacesSayTheirServers() {
        const auto workspace = [](qint64 id, const QString &name, const char *storage, std::optional<QString> origin) {
            Workspace w;
            w.id = id;
            w.name = name;
            w.storage_type = QString::fromLatin1(storage);
            w.serverOrigin = std::move(origin);
            return w;
        };
        WorkspaceCardModel model;
        model.setWorkspaces({workspace(1, QStringLiteral("门店"), "local", QStringLiteral("http://192.168.1.5:8080")),
                             workspace(2, QStringLiteral("门店"), "local", QStringLiteral("https://shop.example.com")),
                             workspace(3, QStringLiteral("门店"), "local", std::nullopt),
                             workspace(4, QStringLiteral("仓库"), "local", QStringLiteral("http://10.0.0.2:80")),
                             workspace(5, QStringLiteral("仓库"), "server", std::nullopt)});
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row).data(WorkspaceCardModel::ServerTextRole).toString();
        QCOMPARE(texts, (QStringList{QStringLiteral("服务器 192.168.1.5:8080"), QStringLiteral("服务器 shop.example.com"),
                                     QStringLiteral("服务器未知"), QString(), QString()}));
    }

    void filterCycle() {
        f.followSuiteServer();
        for (const char *name : {"云一", "云二", "云三"})
            f.makeCloud(QString::fromUtf8(name));
        f.addLocal(QStringLiteral("本地一"));
        f.addLocal(QStringLiteral("本地二"));
        WorkspaceDashboardScreen *screen = open();
        QCOMPARE(chip(screen), QStringLiteral("全部(5)"));
        QCOMPARE(screen->model()->rowCount(), 5);
        QTest::mouseClick(screen->findChild<QPushButton *>("filterChip"), Qt::LeftButton);
        QCOMPARE(chip(screen), QStringLiteral("云端(3)"));
        QCOMPARE(screen->model()->rowCount(), 3);
        QTest::mouseClick(screen->findChild<QPushButton *>("filterChip"), Qt::LeftButton);
        QCOMPARE(chip(screen), QStringLiteral("本地(2)"));
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(cell(screen, QStringLiteral("本地一"), WorkspaceCardModel::StorageTextRole).toString(), QStringLiteral("本地"));
        QTest::mouseClick(screen->findChild<QPushButton *>("filterChip"), Qt::LeftButton);
        QCOMPARE(chip(screen), QStringLiteral("全部(5)"));
    }
    void localFilterWithoutLocalWorkspaces() {
        f.followSuiteServer();
        f.makeCloud(QStringLiteral("云一"));
        WorkspaceDashboardScreen *screen = open();
        QTest::mouseClick(screen->findChild<QPushButton *>("filterChip"), Qt::LeftButton);
        QTest::mouseClick(screen->findChild<QPushButton *>("filterChip"), Qt::LeftButton);
        QCOMPARE(chip(screen), QStringLiteral("本地(0)"));
        QVERIFY(emptyShown(screen));
    }

    // A blank name keeps the dialog; a description of blanks is sent absent; the storage switch
    // chooses "storage_type"; two quick presses of "创建" send one POST; the new workspace
    // appears, "创建 Workspace 成功", and does not become current.
    void createSendsOnePostPerConfirmedDialog_data() {
        QTest::addColumn<bool>("local");
        QTest::newRow("cloud") << false;
        QTest::newRow("local") << true;
    }
    void createSendsOnePostPerConfirmedDialog() {
        QFETCH(bool, local);
        f.followSuiteServer();
        WorkspaceDashboardScreen *screen = open();
        WorkspaceCreateDialog *dialog = openCreate(screen);
        QPushButton *confirm = dialog->confirmButton();
        typeText(dialog->fields().name->editor(), QStringLiteral("   "));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(f.snackText(), QStringLiteral("请输入 Workspace 名称"));
        QVERIFY(dialog->isVisible());
        dialog->fields().name->setText(QStringLiteral("  新账本 "));
        dialog->fields().description->setText(QStringLiteral("   "));
        if (local)
            QTest::mouseClick(dialog->storageSwitch(), Qt::LeftButton, {}, QPoint(dialog->storageSwitch()->width() - 20, 10));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("创建 Workspace 成功"));
        if (f.onFake("one POST and its body, from the fake's request log")) {
            const QList<FakeRequest> posts = f.server().requestsTo("POST", QStringLiteral("/api/workspaces"));
            QCOMPARE(posts.size(), qsizetype(1));
            const FakeJson body = posts.first().json();
            QCOMPARE(QString::fromStdString(body["name"].get<std::string>()), QStringLiteral("新账本"));
            QVERIFY(!body.contains("description"));
            QCOMPARE(QString::fromStdString(body["storage_type"].get<std::string>()), local ? QStringLiteral("local") : QStringLiteral("server"));
        }
        QCOMPARE(cell(screen, QStringLiteral("新账本"), WorkspaceCardModel::StorageTextRole).toString(),
                 local ? QStringLiteral("本地") : QStringLiteral("云端"));
        QVERIFY(rowOf(screen, QStringLiteral("新账本")) >= 0);
        QVERIFY(!cell(screen, QStringLiteral("新账本"), WorkspaceCardModel::CurrentRole).toBool());
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::nullopt);
    }

    // A refusal naming the name ("名为") opens "创建失败" over the dialog, which keeps what was
    // typed; created again under another name while the connection closes after the request went
    // out, the dialog closes, the list reloads and the snack bar says the outcome is unknown.
    void createFailures() {
        f.addCloud(QStringLiteral("重复的"));
        WorkspaceDashboardScreen *screen = open();
        WorkspaceCreateDialog *dialog = openCreate(screen);
        QPointer<WorkspaceCreateDialog> held(dialog);
        dialog->fields().name->setText(QStringLiteral("重复的"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QWidget *notice = nullptr;
        QTRY_VERIFY((notice = screen->window()->findChild<QWidget *>("failureNotice")));
        QCOMPARE(notice->windowTitle(), QStringLiteral("创建失败"));
        QVERIFY(notice->findChild<QLabel *>("dialogContent")->text().contains(QStringLiteral("名为")));
        QCOMPARE(notice->findChild<QPushButton *>("okButton")->text(), QStringLiteral("知道了"));
        QTest::mouseClick(notice->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QVERIFY(held && dialog->isVisible());
        QCOMPARE(dialog->fields().name->text(), QStringLiteral("重复的"));

        f.server().script("POST", QStringLiteral("/api/workspaces"), FakeReply::dropped());
        dialog->fields().name->setText(QStringLiteral("另一个"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("连接在请求发出后中断，无法确定操作是否成功，已重新加载列表"));
        QTRY_VERIFY(!held);
        QVERIFY(!screen->window()->findChild<QWidget *>("failureNotice"));
        QCOMPARE(f.server().requestsTo("POST", QStringLiteral("/api/workspaces")).size(), qsizetype(2)); // one per create
        QVERIFY(rowOf(screen, QStringLiteral("重复的")) >= 0);
    }

    // "创建" on its way: "创建中...", both buttons off, Escape ignored. A failure (500) shows
    // "创建 Workspace 失败: " with the server's message and keeps the dialog as typed, the
    // storage type included; "创建" then sends the same body again.
    void createHeldUntilTheSaveEnds_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("slow") << QStringLiteral("slow");
        QTest::newRow("500") << QStringLiteral("500");
    }
    void createHeldUntilTheSaveEnds() {
        QFETCH(QString, outcome);
        const QString path = QStringLiteral("/api/workspaces");
        WorkspaceDashboardScreen *screen = open();
        WorkspaceCreateDialog *dialog = openCreate(screen);
        QPointer<WorkspaceCreateDialog> held(dialog);
        dialog->fields().name->setText(QStringLiteral("新账本"));
        dialog->fields().description->setText(QStringLiteral("门市用"));
        QTest::mouseClick(dialog->storageSwitch(), Qt::LeftButton, {}, QPoint(dialog->storageSwitch()->width() - 20, 10));
        scriptSaveOutcome(f.server(), "POST", path, outcome);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        expectDialogSaveOnItsWay(dialog, dialog->confirmButton(), dialog->cancelButton(), QStringLiteral("创建中..."));
        if (QTest::currentTestFailed())
            return;
        if (outcome == QLatin1String("500")) {
            QTRY_COMPARE(f.snackText(), QStringLiteral("创建 Workspace 失败: 服务器内部错误"));
            QVERIFY(held && dialog->isVisible());
            QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("创建"));
            QVERIFY(dialog->confirmButton()->isEnabled());
            QVERIFY(dialog->cancelButton()->isEnabled());
            QCOMPARE(dialog->fields().name->text(), QStringLiteral("新账本"));
            QCOMPARE(dialog->fields().description->text(), QStringLiteral("门市用"));
            QCOMPARE(dialog->storageSwitch()->storageType(), QStringLiteral("local"));
            QVERIFY(rowOf(screen, QStringLiteral("新账本")) < 0);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(f.snackText(), QStringLiteral("创建 Workspace 成功"));
        QTRY_VERIFY(!held);
        QVERIFY(rowOf(screen, QStringLiteral("新账本")) >= 0);
        const QList<FakeRequest> posts = f.server().requestsTo("POST", path);
        QCOMPARE(posts.size(), qsizetype(outcome == QLatin1String("500") ? 2 : 1));
        QCOMPARE(posts.last().body, posts.first().body);
        QCOMPARE(QString::fromStdString(posts.last().json()["storage_type"].get<std::string>()), QStringLiteral("local"));
    }

    // A tap moves only the current marking; "进入" replaces the page with the workspace screen.
    void switchAndEnter() {
        f.followSuiteServer();
        const qint64 a = f.makeCloud(QStringLiteral("甲"));
        const qint64 local = f.addLocal(QStringLiteral("本地账本"));
        ApiService::instance().setWorkspaceId(a, QStringLiteral("甲"), QStringLiteral("server"));
        WorkspaceDashboardScreen *screen = open();
        QVERIFY(cell(screen, QStringLiteral("甲"), WorkspaceCardModel::CurrentRole).toBool());
        const bool fake = f.onFake("no reload on a switch, from the fake's request log");
        const int loads = fake ? f.requests("GET", QStringLiteral("/api/workspaces")) : 0;
        clickPart(screen, QStringLiteral("本地账本"), WorkspaceCardDelegate::Part::Card);
        QCOMPARE(f.snackText(), QStringLiteral("已切换到 本地账本"));
        QVERIFY(cell(screen, QStringLiteral("本地账本"), WorkspaceCardModel::CurrentRole).toBool());
        QVERIFY(!cell(screen, QStringLiteral("甲"), WorkspaceCardModel::CurrentRole).toBool());
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(local));
        QCOMPARE(ApiService::instance().getWorkspaceStorageType(), std::optional<QString>("local"));
        if (fake)
            QCOMPARE(f.requests("GET", QStringLiteral("/api/workspaces")), loads);
        QCOMPARE(f.navigator->top(), screen);

        const int depth = f.navigator->depth();
        clickPart(screen, QStringLiteral("甲"), WorkspaceCardDelegate::Part::Enter);
        QTRY_VERIFY(qobject_cast<MainScreen *>(f.navigator->top()));
        QCOMPARE(f.navigator->depth(), depth);
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(a));
    }

    // The card's buttons from the keyboard: Right rings "详情", then "进入" (a ring drawn only
    // there), Left goes back; Enter presses the ringed button. Enter with no ring switches, as a
    // click on the card does.
    void cardButtonsFromTheKeyboard() {
        f.followSuiteServer();
        const qint64 a = f.makeCloud(QStringLiteral("甲"));
        WorkspaceDashboardScreen *screen = open();
        QListView *list = screen->list();
        QTRY_VERIFY(list->isVisible());
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(screen->model()->index(rowOf(screen, QStringLiteral("甲"))));
        using Part = WorkspaceCardDelegate::Part;
        const QRect item = list->visualRect(list->currentIndex());
        const auto lookOf = [&](Part part) { return list->viewport()->grab(screen->delegate()->partRect(item, part).adjusted(-4, -4, 4, 4)).toImage(); };
        const QImage enterPlain = lookOf(Part::Enter);
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(screen->delegate()->keyboardPart(), Part::Details);
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(screen->delegate()->keyboardPart(), Part::Enter);
        QTest::keyClick(list, Qt::Key_Right); // the last button stays
        QCOMPARE(screen->delegate()->keyboardPart(), Part::Enter);
        QVERIFY(lookOf(Part::Enter) != enterPlain);
        QTest::keyClick(list, Qt::Key_Left);
        QTest::keyClick(list, Qt::Key_Left);
        QCOMPARE(screen->delegate()->keyboardPart(), Part::Card);
        QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key_Right);
        const int depth = f.navigator->depth();
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<MainScreen *>(f.navigator->top()));
        QCOMPARE(f.navigator->depth(), depth);
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(a));
    }

    // Back from the details (no result) and true reload the dashboard; false does not.
    void detailResults_data() {
        QTest::addColumn<int>("result"); // -1: back
        QTest::addColumn<int>("reloads");
        QTest::newRow("true") << 1 << 1;
        QTest::newRow("false") << 0 << 0;
        QTest::newRow("back") << -1 << 1;
    }
    void detailResults() {
        QFETCH(int, result);
        QFETCH(int, reloads);
        f.addCloud(QStringLiteral("甲"));
        WorkspaceDashboardScreen *screen = open();
        clickPart(screen, QStringLiteral("甲"), WorkspaceCardDelegate::Part::Details);
        QTRY_VERIFY(qobject_cast<WorkspaceDetailScreen *>(f.navigator->top()));
        auto *detail = static_cast<WorkspaceDetailScreen *>(f.navigator->top());
        QTRY_VERIFY(!detail->isLoading());
        const int before = f.requests("GET", QStringLiteral("/api/workspaces"));
        if (result < 0)
            f.navigator->pop();
        else
            f.navigator->pop(QVariant(result == 1));
        // The result reaches the dashboard through a queued call; a reload it starts marks the
        // dashboard loading at once.
        QCoreApplication::processEvents();
        QTRY_VERIFY(screen->isLoaded() && !screen->isLoading());
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(f.requests("GET", QStringLiteral("/api/workspaces")) - before, reloads);
    }

    // Two of the three answer at once, the user fails after 200 ms: the list shows before the
    // snack bar, which names the failure; the list stays.
    void failedFullLoadKeepsWhatLoaded() {
        f.addCloud(QStringLiteral("甲"));
        // The first attempt's failure comes after the list is shown; its retry's at once.
        f.server().script("GET", QStringLiteral("/api/auth/me"), FakeReply::error(500, QStringLiteral("服务器开小差")), -1);
        f.server().fault("GET", QStringLiteral("/api/auth/me"), FakeFault::heldBack());
        auto *screen = new WorkspaceDashboardScreen();
        f.navigator->push(screen);
        QTRY_COMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(f.snackText(), QString());
        f.server().releaseHeld();
        QTRY_COMPARE(f.snackText(), QStringLiteral("加载数据失败: 服务器开小差"));
        QVERIFY(!screen->isLoading());
        QVERIFY(screen->list()->isVisible());
        QVERIFY(screen->findChild<LoadFailureBar *>()->isVisible());
        QCOMPARE(f.requests("GET", batchPath), 0);
    }

    // A list that does not come shows why, with "重试": never "还没有 Workspace" or "全部(0)".
    // "重试" once the server answers again shows the cards.
    void failedFirstLoadShowsTheFailure() {
        f.addCloud(QStringLiteral("甲"));
        f.server().script("GET", QStringLiteral("/api/workspaces"), FakeReply::error(500, QStringLiteral("服务器开小差")), -1);
        WorkspaceDashboardScreen *screen = open();
        auto *failed = screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
        QVERIFY(failed->isVisible());
        QCOMPARE(failed->errorLabel()->text(), QStringLiteral("加载数据失败: 服务器开小差"));
        QVERIFY(!emptyShown(screen));
        QCOMPARE(chip(screen), QStringLiteral("全部"));

        f.server().clearScripts();
        QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->model()->rowCount(), 1);
        QTRY_VERIFY(screen->list()->isVisible());
        QCOMPARE(chip(screen), QStringLiteral("全部(1)"));
        QVERIFY(!screen->findChild<LoadFailureBar *>()->isVisible());
    }

    // The local workspaces are part of the list: a local file that cannot be read fails the
    // load with its cause, never "全部(0) | 还没有 Workspace" or a list without them.
    void unreadableLocalFileShowsTheFailure() {
        f.addCloud(QStringLiteral("甲"));
        DatabaseHelper::instance().setStatementObserverForTests([](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT")))
                throw DatabaseError(QStringLiteral("磁盘读取失败"), 10);
        });
        const auto noObserver = qScopeGuard([] { DatabaseHelper::instance().setStatementObserverForTests({}); });
        WorkspaceDashboardScreen *screen = open();
        auto *failed = screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
        QTRY_VERIFY(failed->isVisible());
        // The cause follows the operation: the file's own problem in its user's words.
        const QString shown = failed->errorLabel()->text();
        QVERIFY2(shown.startsWith(QStringLiteral("加载数据失败: ")) && shown.size() > 10, qPrintable(shown));
        QVERIFY(!emptyShown(screen));
        QCOMPARE(chip(screen), QStringLiteral("全部"));
    }

    // A thousand workspaces: one model, painted rows only; it opens and scrolls to the end.
    void thousandWorkspaces() {
        for (int i = 0; i < 1000; ++i)
            f.state().addWorkspace(f.userId(), QStringLiteral("账本%1").arg(i), QStringLiteral("server"));
        WorkspaceDashboardScreen *screen = open();
        QCOMPARE(screen->model()->rowCount(), 1000);
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QListView *list = screen->list();
        list->scrollToBottom();
        QTRY_VERIFY(list->indexAt(QPoint(20, list->viewport()->height() - 30)).row() >= 990);
        QCOMPARE(chip(screen), QStringLiteral("全部(1000)"));
    }

    // Alone on its route, without the callback.
    void ownRoute() {
        f.addCloud(QStringLiteral("甲"));
        QVERIFY(f.navigator->pushNamed(QStringLiteral("/workspace-dashboard")));
        auto *screen = qobject_cast<WorkspaceDashboardScreen *>(f.navigator->top());
        QVERIFY(screen);
        QVERIFY(!screen->onTotalNotificationCountChanged);
        QTRY_COMPARE(screen->model()->rowCount(), 1);
    }
};

QTEST_MAIN(TstWorkspaceDashboard)
#include "tst_workspace_dashboard.moc"
