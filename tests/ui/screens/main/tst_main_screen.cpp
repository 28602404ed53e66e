// The workspace screen against the fake server: tiles and page badges, the cover tag, the bell,
// when it polls the unread counts, what a failed workspace load clears, and a close mid-load;
// the badges of a member's writes as the suite's server counts them.
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/route_table.h"
#include "backup/auto_backup_service.h"
#include "database_test_support.h"
#include "notifications/notification_settings_service.h"
#include "notifications/system_notification_service.h"
#include "screens/main/main_screen.h"
#include "screens/main/main_tiles.h"
#include "screens/workspaces/workspace_card_model.h"
#include "screens/workspaces/workspace_detail_screen.h"
#include "screens/workspaces/workspace_form_dialogs.h"
#include "screens/workspaces/workspace_list_screen.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "views/notifications/member_notification_banner.h"
#include "views/notifications/shell_notification_owners.h"
#include "views/notifications/system_notification_popup.h"
#include "widgets/count_badge.h"
#include "widgets/page_frame/custom_bottom_navigation.h"
#include "widgets/page_frame/notification_icon.h"
#include "widgets/plain_tool_tip.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScopeGuard>
#include <QListView>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include "widget_events.h"

#include <memory>

using namespace std::chrono_literals;

namespace {
const QString countPath = QStringLiteral("/api/notifications/count-by-type");

FakeJson counts(int total, const FakeJson &byType) {
    FakeJson data = FakeJson::object();
    data["total"] = total;
    data["byType"] = byType;
    return data;
}
} // namespace

class TstMainScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    std::unique_ptr<QStackedWidget> _stack;
    Navigator *_navigator = nullptr;
    qint64 _workspace = 0;

    FakeBusinessServer &server() { return _env->server(); }
    int countPolls() { return int(server().requestsTo("GET", countPath).size()); }

    // A workspace of `storage` with the signed-in user and `others` more members, made current.
    // A server workspace as what is kept for it names it: on the server of this case.
    static WorkspaceKey onServer(qint64 id) { return WorkspaceKey::server(id, ApiService::instance().baseUrl()); }

    void makeWorkspace(const QString &storage, int others, const QString &name = QStringLiteral("合伙账本")) {
        _workspace = _env->state().addWorkspace(_env->userId(), name, storage)["id"].get<qint64>();
        for (int i = 0; i < others; ++i) {
            const qint64 user = server().addUser(QStringLiteral("member%1").arg(i), QStringLiteral("secret"));
            _env->state().addMember(_workspace, user, QStringLiteral("editor"));
        }
        ApiService::instance().setWorkspaceId(_workspace, QStringLiteral("缓存账本"), storage);
    }
    void answerCounts(const FakeJson &data) { server().script("GET", countPath, FakeReply::ok(data), -1); }

    MainScreen *open(std::chrono::milliseconds polling = 1h) {
        MainScreen::Intervals intervals;
        intervals.notificationPolling = polling;
        intervals.indicator = {1h, 1h, 1h};
        auto *screen = new MainScreen(nullptr, intervals);
        _navigator->push(screen);
        return screen;
    }
    static QWidget *tile(MainScreen *screen, const QString &route) {
        return screen->findChild<QWidget *>(QStringLiteral("tile:") + route);
    }
    static QString tileBadge(MainScreen *screen, const QString &route) {
        auto *badge = tile(screen, route)->findChild<QLabel *>("tileBadge");
        return badge->isVisibleTo(badge->parentWidget()) ? badge->text() : QString();
    }
    static bool tileCover(MainScreen *screen, const QString &route) {
        return tile(screen, route)->findChild<QLabel *>("tileCoverTag")->isVisibleTo(tile(screen, route));
    }
    static CustomBottomNavigation *bottomBar(MainScreen *screen) { return screen->findChild<CustomBottomNavigation *>(); }
    static QString navBadge(MainScreen *screen, int index) {
        CountBadge *badge = bottomBar(screen)->badge(index);
        return badge->isVisibleTo(screen) ? badge->text() : QString();
    }
    static bool bellShown(MainScreen *screen) {
        return screen->findChild<NotificationIcon *>("notificationBell")->isVisibleTo(screen);
    }
    void chooseFromMenu(MainScreen *screen, const char *entry) {
        QTest::mouseClick(screen->findChild<QToolButton *>("workspaceTitle"), Qt::LeftButton);
        auto *menu = screen->findChild<QMenu *>("workspaceMenu");
        QVERIFY(menu);
        QStringList texts;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(texts, (QStringList{"返回我的工作台", "切换 Workspace"}));
        menu->findChild<QAction *>(entry)->trigger();
        menu->close();
    }
    // "切换 Workspace", a tap on the card named `name` (made current in place), and back.
    void chooseAndGoBack(MainScreen *screen, const QString &name) {
        chooseFromMenu(screen, "switch");
        QTRY_VERIFY(qobject_cast<WorkspaceListScreen *>(_navigator->top()));
        auto *listScreen = static_cast<WorkspaceListScreen *>(_navigator->top());
        QTRY_VERIFY(!listScreen->isLoading() && listScreen->model()->rowOfName(name) >= 0);
        QListView *list = listScreen->list();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex card = listScreen->model()->index(listScreen->model()->rowOfName(name), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(card).topLeft() + QPoint(40, 40));
        QTRY_COMPARE(ApiService::instance().getCachedWorkspaceName(), std::optional<QString>(name));
        _navigator->pop();
        QTRY_COMPARE(_navigator->top(), screen);
    }
    void setUpdates(bool on) {
        auto task = NotificationSettingsService::instance().setNotifyWorkspaceUpdates(on);
        QTRY_COMPARE(NotificationSettingsService::instance().notifyWorkspaceUpdates(), on);
    }

private slots:
    void init() {
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::OwnFake);
        NotificationSettingsService::resetForTests();
        SystemNotificationService::resetForTests();
        AutoBackupService::resetForTests();
        ShellNotificationOwners::resetForTests();
        SystemNotificationPopup::reset();
        _stack = std::make_unique<QStackedWidget>();
        _stack->resize(480, 800);
        _navigator = new Navigator(_stack.get(), RouteTable::application());
        _stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(_stack.get()));
    }
    void cleanup() {
        MemberNotificationBanner::hide();
        SystemNotificationPopup::reset();
        deleteOpenDialogs();
        _stack.reset();
        // Loads of the closed screen still on their way end before the server and services go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(waitForNoWorkInFlight());
        _env.reset();
    }

    // Three members: the title, the bell with the total, the tile and page badges, and the
    // cover tag only on the nine record tiles.
    void countsTable_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("byType");
        QTest::addColumn<QString>("saleBadge");
        QTest::addColumn<QString>("page1");
        QTest::addColumn<QString>("page3");
        QTest::addColumn<bool>("cover");
        QTest::newRow("workspace_data alone") << 2 << R"({"workspace_data": 2})" << "" << "" << "2" << true;
        QTest::newRow("999") << 999 << R"({"sale": 999})" << "999" << "999" << "" << false;
        QTest::newRow("1000") << 1000 << R"({"sale": 1000})" << "999+" << "999+" << "" << false;
        QTest::newRow("0") << 0 << R"({"sale": 0})" << "" << "" << "" << false;
        QTest::newRow("record and import")
            << 5 << R"({"sale": 3, "product": 1, "workspace_data_import": 1})" << "3" << "4" << "1" << true;
    }
    void countsTable() {
        QFETCH(int, total);
        QFETCH(QString, byType);
        makeWorkspace(QStringLiteral("server"), 2);
        answerCounts(counts(total, FakeJson::parse(byType.toStdString())));
        MainScreen *screen = open();
        QTRY_COMPARE(screen->memberCount(), 3);
        QTRY_VERIFY(!screen->isLoadingNotifications());
        QCOMPARE(screen->findChild<QLabel *>("workspaceTitleText")->text(), QStringLiteral("合伙账本"));
        QVERIFY(bellShown(screen));
        QCOMPARE(screen->findChild<NotificationIcon *>("notificationBell")->count(), total);
        QTEST(tileBadge(screen, "/sales"), "saleBadge");
        QTEST(navBadge(screen, 0), "page1");
        QCOMPARE(navBadge(screen, 1), QString());
        QTEST(navBadge(screen, 2), "page3");
        QFETCH(bool, cover);
        for (const char *route : {"/purchases", "/sales", "/returns", "/income", "/remittance", "/products", "/customers",
                                  "/suppliers", "/employees"})
            QCOMPARE(tileCover(screen, route), cover);
        for (const char *route : {"/workspace-data-management", "/auto_backup", "/audit-logs", "/stock_report"}) {
            QVERIFY(!tileCover(screen, route));
        }
        QCOMPARE(tileBadge(screen, "/workspace-data-management"), QString(byType.contains("import") ? "1" : ""));
        QCOMPARE(tileBadge(screen, "/auto_backup"), QString());
        QVERIFY(screen->isPolling());
    }

    // Another member's writes in a workspace of three: the title, the member count, the bell's
    // total and the badges by kind, as the server counts them; polling goes on. The workspace,
    // its members and the writes are made through the API: this case follows the suite's server.
    void membersWritesBadgeTheTiles() {
        _env.reset(); // its end resets the server client
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::FromEnvironment);
        // Made afresh with the new server client, as in init(): the old ones keep the dropped one.
        NotificationSettingsService::resetForTests();
        SystemNotificationService::resetForTests();
        _workspace = _env->makeWorkspace(QStringLiteral("合伙账本"));
        for (const char *name : {"bob", "carol"})
            _env->inviteNewMember(_workspace, QString::fromLatin1(name), QStringLiteral("editor"));
        const ApiSeeder bob = _env->apiAs(QStringLiteral("bob"));
        bob.post(QStringLiteral("/api/products"), Json::parse(R"({"name":"尿素","stock":10,"unit":"袋"})"), _workspace);
        for (int i = 0; i < 2; ++i)
            bob.post(QStringLiteral("/api/sales"), Json::parse(R"({"productName":"尿素","quantity":1,"saleDate":"2024-05-01"})"), _workspace);
        ApiService::instance().setWorkspaceId(_workspace, QStringLiteral("缓存账本"), QStringLiteral("server"));

        MainScreen *screen = open(50ms);
        QTRY_COMPARE(screen->memberCount(), 3);
        QTRY_VERIFY(!screen->isLoadingNotifications());
        QCOMPARE(screen->findChild<QLabel *>("workspaceTitleText")->text(), QStringLiteral("合伙账本"));
        QVERIFY(bellShown(screen));
        QTRY_COMPARE(screen->findChild<NotificationIcon *>("notificationBell")->count(), 3);
        QCOMPARE(tileBadge(screen, "/sales"), QStringLiteral("2"));
        QCOMPARE(tileBadge(screen, "/products"), QStringLiteral("1"));
        QCOMPARE(navBadge(screen, 0), QStringLiteral("3"));
        QCOMPARE(tileCover(screen, "/sales"), false);
        QVERIFY(screen->isPolling());
    }

    // A local workspace and a server workspace of one member: no bell, no badges, no polling,
    // whatever the server would report; three members poll every period.
    void pollingRules_data() {
        QTest::addColumn<QString>("storage");
        QTest::addColumn<int>("others");
        QTest::addColumn<bool>("polls");
        QTest::newRow("local") << "local" << 2 << false;
        QTest::newRow("server, one member") << "server" << 0 << false;
        QTest::newRow("server, three members") << "server" << 2 << true;
    }
    void pollingRules() {
        QFETCH(QString, storage);
        QFETCH(int, others);
        QFETCH(bool, polls);
        makeWorkspace(storage, others);
        answerCounts(counts(4, {{"sale", 4}}));
        MainScreen *screen = open(30ms);
        QTRY_COMPARE(screen->currentWorkspace().has_value(), true);
        QTRY_VERIFY(!screen->isLoadingNotifications());
        // The start-up loads (workspace, members and counts, settings) all end first.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(screen->isPolling(), polls);
        QCOMPARE(bellShown(screen), polls);
        QCOMPARE(tileBadge(screen, "/sales"), QString(polls ? "4" : ""));
        QCOMPARE(navBadge(screen, 0), QString(polls ? "4" : ""));
        if (polls) {
            QTRY_VERIFY(countPolls() >= 4);
        } else {
            // Only the members-and-counts loads of a server workspace ask, never a poll: no
            // polling timer was made.
            const int settled = countPolls();
            QCoreApplication::processEvents();
            QCOMPARE(countPolls(), settled);
            if (storage == "local")
                QCOMPARE(settled, 0);
            QVERIFY(!screen->findChild<QWidget *>("onlineUsersIndicator")->findChild<QWidget *>()->isVisibleTo(screen) ||
                    storage != "local");
        }
    }

    // A local workspace whose database file cannot be used says so once, on the main screen,
    // with what is wrong and what to do, and offers to try again; nothing of the workspace is
    // asked of the server in its place.
    void unusableLocalDatabaseIsToldOnce_data() {
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << false << "数据库文件是只读的，无法保存数据，请检查文件的写入权限: ";
        QTest::newRow("foreign file") << true << "数据库文件已损坏或不是本程序的数据库，无法读取。";
    }
    void unusableLocalDatabaseIsToldOnce() {
        QFETCH(bool, foreign);
        QFETCH(QString, reason);
        makeWorkspace(QStringLiteral("local"), 0);
        const QString path = useDocumentsFolder(_env->documentsPath());
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (foreign)
                file.write(QByteArray(8192, '\x5a'));
        }
        if (!foreign)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        const auto restore = qScopeGuard([path] { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); });
        MainScreen *screen = open();
        auto *bar = screen->findChild<QWidget *>("workspaceRetryBar");
        QTRY_VERIFY(bar->isVisibleTo(screen));
        const QString text = screen->findChild<QLabel *>("workspaceRetryText")->text();
        QVERIFY2(text.startsWith(QStringLiteral("本地数据库无法使用: ") + reason), qPrintable(text));
        QVERIFY2(text.endsWith(path), qPrintable(text));
        QVERIFY(!screen->currentWorkspace());
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(server().requestsTo("GET", QStringLiteral("/api/workspaces/%1").arg(_workspace)).size(), 0);
    }

    // Switching workspace updates off clears every badge and the cover tag and stops polling;
    // on again fetches members and counts and polls again.
    void toggleWorkspaceUpdates() {
        makeWorkspace(QStringLiteral("server"), 2);
        answerCounts(counts(3, {{"sale", 1}, {"workspace_data", 2}}));
        MainScreen *screen = open(30ms);
        QTRY_VERIFY(screen->isPolling());
        QTRY_COMPARE(tileBadge(screen, "/sales"), QStringLiteral("1"));
        setUpdates(false);
        QTRY_VERIFY(!screen->isPolling());
        QCOMPARE(tileBadge(screen, "/sales"), QString());
        QVERIFY(!tileCover(screen, "/sales"));
        QCOMPARE(navBadge(screen, 2), QString());
        QVERIFY(!bellShown(screen));
        // The polling timer is gone; a poll already on its way lands.
        QVERIFY(waitForNoWorkInFlight());
        const int before = countPolls();
        QCoreApplication::processEvents();
        QCOMPARE(countPolls(), before);
        QVERIFY(!screen->isPolling());
        const int memberLoads = int(server().requestsTo("GET", QStringLiteral("/api/workspaces/%1/members").arg(_workspace)).size());
        setUpdates(true);
        QTRY_VERIFY(screen->isPolling());
        QTRY_COMPARE(tileBadge(screen, "/sales"), QStringLiteral("1"));
        QVERIFY(server().requestsTo("GET", QStringLiteral("/api/workspaces/%1/members").arg(_workspace)).size() > memberLoads);
        QTRY_VERIFY(countPolls() > before + 2);
    }

    // A tile pushes its route by name; the stand-in page shows the tile's name.
    void tilesOpenTheirRoutes() {
        makeWorkspace(QStringLiteral("server"), 0);
        MainScreen *screen = open();
        QTRY_COMPARE(screen->memberCount(), 1);
        screen->setCurrentPageIndex(2);
        CustomBottomNavigation *bar = bottomBar(screen);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
        QCOMPARE(screen->currentPageIndex(), 1);
        QCOMPARE(bar->currentIndex(), 1);
        QCOMPARE(screen->findChild<QStackedWidget *>("mainPages")->currentIndex(), 1);
        QTest::mouseClick(qobject_cast<QToolButton *>(tile(screen, "/sales_report")), Qt::LeftButton);
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(_navigator->top()->property("routeName").toString(), QStringLiteral("/sales_report"));
        QVERIFY(!_navigator->top()->findChildren<QLabel *>().isEmpty());
        _navigator->pop();
        QCOMPARE(_navigator->top(), screen);
        QCOMPARE(screen->currentPageIndex(), 1);
        // Every tile has a page behind it.
        for (const auto &page : mainTilePages())
            for (const MainTileGroup &group : page)
                for (const MainTile &tile : group.items)
                    QVERIFY2(_navigator->routes().contains(tile.route), qPrintable(tile.route));
    }

    // A tile that has the keyboard focus opens with Space, Return or the keypad's Enter.
    void tilesOpenFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void tilesOpenFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        makeWorkspace(QStringLiteral("server"), 0);
        MainScreen *screen = open();
        QTRY_COMPARE(screen->memberCount(), 1);
        QWidget *sales = tile(screen, "/sales");
        sales->setFocus(Qt::TabFocusReason);
        QVERIFY(sales->hasFocus());
        QTest::keyClick(sales, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(_navigator->top()->property("routeName").toString(), QStringLiteral("/sales"));
    }

    // No current workspace: the cached name or "选择Workspace", no bell, nothing fetched.
    // A workspace's name is its members' text: shown and hinted as written, never as markup.
    void workspaceNameIsPlainText() {
        const QString name = QStringLiteral("<b>合伙</b>账本");
        makeWorkspace(QStringLiteral("server"), 0, name);
        MainScreen *screen = open();
        QTRY_VERIFY(screen->currentWorkspace().has_value());
        auto *title = screen->findChild<QLabel *>("workspaceTitleText");
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), name);
        QCOMPARE(title->toolTip(), plainToolTip(name));
    }

    void noWorkspace() {
        ApiService::instance().clearWorkspaceId();
        MainScreen *screen = open();
        QCoreApplication::processEvents();
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(screen->findChild<QLabel *>("workspaceTitleText")->text(), QStringLiteral("选择Workspace"));
        QVERIFY(!bellShown(screen));
        QVERIFY(!screen->isPolling());
        QCOMPARE(countPolls(), 0);
    }

    // A refused or unknown workspace is forgotten; a lost connection keeps it and offers a retry.
    void failedWorkspaceLoad_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("not found") << 404 << true;
        QTest::newRow("refused") << 403 << true;
        QTest::newRow("connection lost") << 0 << false;
    }
    void failedWorkspaceLoad() {
        QFETCH(int, status);
        QFETCH(bool, cleared);
        makeWorkspace(QStringLiteral("server"), 2);
        const QString path = QStringLiteral("/api/workspaces/%1").arg(_workspace);
        // The online-members chip reads the workspace too: every read fails until the retry.
        server().script("GET", path, status ? FakeReply::error(status, QStringLiteral("无权访问")) : FakeReply::dropped(), -1);
        MainScreen *screen = open();
        auto *retryBar = screen->findChild<QWidget *>("workspaceRetryBar");
        QTRY_VERIFY(cleared ? !ApiService::instance().getWorkspaceId().has_value() : retryBar->isVisibleTo(screen));
        QVERIFY(!screen->currentWorkspace());
        QVERIFY(!bellShown(screen));
        if (cleared) {
            QVERIFY(!retryBar->isVisibleTo(screen));
            QVERIFY(!ApiService::instance().getCachedWorkspaceName());
            return;
        }
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(_workspace));
        QCOMPARE(ApiService::instance().getCachedWorkspaceName(), std::optional<QString>(QStringLiteral("缓存账本")));
        QCOMPARE(screen->findChild<QLabel *>("workspaceTitleText")->text(), QStringLiteral("缓存账本"));
        server().clearScripts();
        QTest::mouseClick(screen->findChild<QPushButton *>("workspaceRetryButton"), Qt::LeftButton);
        QTRY_VERIFY(screen->currentWorkspace().has_value());
        QTRY_COMPARE(screen->memberCount(), 3);
        QVERIFY(!retryBar->isVisibleTo(screen));
        QVERIFY(bellShown(screen));
    }

    // The unread counts cannot be read: no badge shows a count (never one of 0, "nothing
    // unread"), the line under the title says why, and "重试" reads them again.
    void failedCountReadShowsNoCount() {
        makeWorkspace(QStringLiteral("server"), 2);
        server().script("GET", countPath, FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        MainScreen *screen = open();
        auto *retryBar = screen->findChild<QWidget *>("workspaceRetryBar");
        QTRY_VERIFY(retryBar->isVisibleTo(screen));
        QCOMPARE(screen->findChild<QLabel *>("workspaceRetryText")->text(),
                 QStringLiteral("加载成员数和通知失败: 服务器内部错误"));
        QVERIFY(!bellShown(screen));
        QCOMPARE(tileBadge(screen, "/sales"), QString());

        server().clearScripts();
        answerCounts(counts(3, {{"sale", 3}}));
        QTest::mouseClick(screen->findChild<QPushButton *>("workspaceRetryButton"), Qt::LeftButton);
        QTRY_COMPARE(tileBadge(screen, "/sales"), QStringLiteral("3"));
        QVERIFY(bellShown(screen));
        QVERIFY(!retryBar->isVisibleTo(screen));
    }

    // A banner shows only while the screen's own setting for it is 1: here online 0, offline 1.
    void bannersFollowSettings() {
        makeWorkspace(QStringLiteral("server"), 2);
        FakeJson settings = FakeJson::object();
        settings["id"] = 1;
        settings["user_id"] = _env->userId();
        settings["notify_device_online"] = 0;
        settings["notify_device_offline"] = 1;
        server().script("GET", QStringLiteral("/api/settings"), FakeReply::ok(settings), -1);
        const QString details = QStringLiteral("/api/workspaces/%1/members/online-details").arg(_workspace);
        auto presence = [](bool online) {
            FakeJson m = FakeJson::object();
            m["user_id"] = 900;
            m["username"] = "bob";
            m["role"] = "editor";
            m["is_online"] = online;
            m["device_count"] = online ? 1 : 0;
            m["devices"] = FakeJson::array();
            return FakeJson::array({m});
        };
        server().script("GET", details, FakeReply::ok(presence(false)));
        server().script("GET", details, FakeReply::ok(presence(true)));
        server().script("GET", details, FakeReply::ok(presence(false)), -1);
        MainScreen::Intervals intervals;
        intervals.notificationPolling = 1h;
        intervals.indicator = {150ms, 1h, 1h};
        auto *screen = new MainScreen(nullptr, intervals);
        _navigator->push(screen);
        QTRY_VERIFY(!screen->notifyDeviceOnline());
        QVERIFY(screen->notifyDeviceOffline());
        // bob comes online (not shown), then goes offline (shown).
        QTRY_VERIFY(MemberNotificationBanner::current());
        QCOMPARE(MemberNotificationBanner::current()->message(), QStringLiteral("bob 已离线"));
    }

    // "返回我的工作台": the exit backup of the workspace, then the timer stopped, and only then
    // the home screen, on tab 0.
    void returnToDashboard() {
        makeWorkspace(QStringLiteral("server"), 0);
        Preferences::instance().setBool(onServer(_workspace).preferenceKey(QStringLiteral("auto_backup_on_exit")), true);
        RouteTable routes = RouteTable::application();
        QStringList callsWhenHomeMade;
        routes.add(QStringLiteral("/home"), [&callsWhenHomeMade](const QVariant &tab) -> QWidget * {
            callsWhenHomeMade = AutoBackupService::instance().calls();
            auto *page = new QLabel(QStringLiteral("首页"));
            page->setProperty("tab", tab);
            return page;
        });
        _stack = std::make_unique<QStackedWidget>();
        _stack->resize(480, 800);
        _navigator = new Navigator(_stack.get(), routes);
        _stack->show();
        MainScreen *screen = open();
        QTRY_VERIFY(screen->currentWorkspace().has_value());
        chooseFromMenu(screen, "dashboard");
        QTRY_COMPARE(_navigator->top()->property("routeName").toString(), QStringLiteral("/home"));
        QCOMPARE(_navigator->depth(), 1);
        QWidget *home = _navigator->top();
        QCOMPARE(home->property("tab").toInt(), 0);
        // The home screen slides in from the left over 280 ms and comes to rest in place.
        auto *slide = home->findChild<QPropertyAnimation *>("slideFromLeft");
        QVERIFY(slide);
        QCOMPARE(slide->duration(), 280);
        QCOMPARE(slide->startValue().toPoint(), QPoint(-home->width(), 0));
        QTRY_COMPARE(slide->state(), QAbstractAnimation::Stopped);
        QCOMPARE(home->pos(), QPoint(0, 0));
        const QString exit = QStringLiteral("exit:%1(backup)").arg(onServer(_workspace).storedForm());
        QCOMPARE(callsWhenHomeMade, (QStringList{"check", exit, "stop"}));
    }

    // "切换 Workspace": B chosen where A was -> the exit hook for A, then the launch hook for B,
    // and B's workspace and members loaded; back without a choice -> no hook runs.
    void switchWorkspace_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("B chosen") << true;
        QTest::newRow("back without a choice") << false;
    }
    void switchWorkspace() {
        QFETCH(bool, choose);
        makeWorkspace(QStringLiteral("server"), 2);
        const qint64 a = _workspace;
        const qint64 b = _env->state().addWorkspace(_env->userId(), QStringLiteral("家里账本"), QStringLiteral("server"))["id"].get<qint64>();
        Preferences &prefs = Preferences::instance();
        prefs.setBool(onServer(b).preferenceKey(QStringLiteral("auto_backup_on_launch")), true);
        prefs.setBool(onServer(b).preferenceKey(QStringLiteral("auto_backup_enabled")), true);
        prefs.setInt(onServer(b).preferenceKey(QStringLiteral("auto_backup_interval")), 20);
        // A polls every few milliseconds; B's members answer late, so ticks would fall inside
        // B's member load if the poll outlived the switch.
        answerCounts(counts(2, {{"sale", 2}}));
        MainScreen *screen = open(5ms);
        QTRY_COMPARE(screen->memberCount(), 3);
        QTRY_VERIFY(screen->isPolling());
        server().fault("GET", QStringLiteral("/api/workspaces/%1/members").arg(b), FakeFault::slow(300));
        chooseFromMenu(screen, "switch");
        QTRY_VERIFY(qobject_cast<WorkspaceListScreen *>(_navigator->top()));
        auto *listScreen = static_cast<WorkspaceListScreen *>(_navigator->top());
        QTRY_COMPARE(listScreen->model()->rowCount(), 2);
        if (!choose) {
            // The list made no choice: the switch ends at once, before any hook.
            _navigator->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(waitForNoWorkInFlight());
            QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(a));
            QCOMPARE(AutoBackupService::instance().calls(), QStringList{"check"});
            QCOMPARE(screen->currentWorkspace()->id, a);
            return;
        }
        // A tap makes B current and leaves the list open; going back returns to the screen.
        const int row = listScreen->model()->rowOfName(QStringLiteral("家里账本"));
        QVERIFY(row >= 0);
        QListView *list = listScreen->list();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(listScreen->model()->index(row, 0)).topLeft() + QPoint(40, 40));
        QTRY_COMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(b));
        QCOMPARE(_navigator->top(), listScreen);
        _navigator->pop();
        QTRY_COMPARE(_navigator->top(), screen);
        QTRY_VERIFY(screen->currentWorkspace() && screen->currentWorkspace()->id == b);
        QTRY_COMPARE(screen->memberCount(), 1);
        QTRY_COMPARE(AutoBackupService::instance().calls(),
                     (QStringList{"check", QStringLiteral("exit:%1").arg(onServer(a).storedForm()), "stop", "check", "perform", "start:20"}));
        QCOMPARE(screen->findChild<QLabel *>("workspaceTitleText")->text(), QStringLiteral("家里账本"));
        QVERIFY(!screen->isPolling());
        QVERIFY(!screen->isLoadingNotifications());
        QVERIFY(!screen->findChild<QWidget *>("notificationSpinner")->isVisibleTo(screen));
        QVERIFY(!bellShown(screen));
        QCOMPARE(screen->totalUnreadCount(), 0);
        QVERIFY(!server().requestsTo("GET", QStringLiteral("/api/workspaces/%1/members").arg(b)).isEmpty());
    }

    // Switching from a server workspace to a local one: the online-members chip goes with the
    // server workspace, and no member count or poll is left behind.
    void switchToALocalWorkspace() {
        makeWorkspace(QStringLiteral("server"), 2);
        const qint64 server = _workspace;
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {_env->userId(), _env->username()});
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (900, '本地账本', ?, 'local')"),
                {_env->userId()});
        answerCounts(counts(1, {{"sale", 1}}));
        MainScreen *screen = open();
        auto *indicator = screen->findChild<OnlineUsersIndicator *>("onlineUsersIndicator");
        QTRY_COMPARE(screen->memberCount(), 3);
        QTRY_VERIFY(indicator->isServerWorkspace() && !indicator->isLoading());
        QVERIFY(indicator->findChild<QWidget *>("onlineUsersChip")->isVisibleTo(screen));
        // The rows scroll beneath the chip, never under it (its arrow over a row's arrow); once
        // it is gone the page has its whole height again.
        const auto rowsBelowChip = [&] {
            auto *page = qobject_cast<QAbstractScrollArea *>(screen->findChild<QStackedWidget *>("mainPages")->currentWidget());
            const int rowsTop = page->viewport()->mapTo(screen, QPoint(0, 0)).y();
            return indicator->height() > 0 ? rowsTop - indicator->mapTo(screen, QPoint(0, indicator->height())).y()
                                           : rowsTop - page->mapTo(screen, QPoint(0, 0)).y();
        };
        QTRY_VERIFY(rowsBelowChip() >= 0 && indicator->height() > 0);
        chooseAndGoBack(screen, QStringLiteral("本地账本"));
        QTRY_COMPARE(AutoBackupService::instance().calls(), (QStringList{"check", QStringLiteral("exit:%1").arg(onServer(server).storedForm()), "stop", "check"}));
        QTRY_VERIFY(screen->currentWorkspace() && screen->currentWorkspace()->isLocal());
        QCOMPARE(screen->findChild<QLabel *>("workspaceTitleText")->text(), QStringLiteral("本地账本"));
        QCOMPARE(screen->memberCount(), 0);
        QCOMPARE(screen->totalUnreadCount(), 0);
        QVERIFY(!screen->isPolling());
        QTRY_VERIFY(!indicator->isServerWorkspace() && !indicator->isLoading());
        QVERIFY(!indicator->findChild<QWidget *>("onlineUsersChip")->isVisibleTo(screen));
        QTRY_COMPARE(rowsBelowChip(), 0);
    }

    // A server workspace that shares its id with the local one left is another workspace: the
    // switch runs the exit and launch hooks.
    void switchBetweenWorkspacesOfOneId() {
        makeWorkspace(QStringLiteral("server"), 0, QStringLiteral("云端账本"));
        const qint64 id = _workspace;
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {_env->userId(), _env->username()});
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (?, '本地账本', ?, 'local')"),
                {id, _env->userId()});
        ApiService::instance().setWorkspaceId(id, QStringLiteral("本地账本"), QStringLiteral("local"));
        MainScreen *screen = open();
        QTRY_VERIFY(screen->currentWorkspace());
        chooseAndGoBack(screen, QStringLiteral("云端账本"));
        QCOMPARE(ApiService::instance().getWorkspaceStorageType(), std::optional<QString>(QStringLiteral("server")));
        QTRY_COMPARE(AutoBackupService::instance().calls(), (QStringList{"check", QStringLiteral("exit:%1").arg(WorkspaceKey::local(id).storedForm()), "stop", "check"}));
    }

    // The current workspace deleted from its details on the way: there is nothing left to back
    // up on leaving it; the backup timer still stops and the screen is left without a workspace.
    void switchAfterTheCurrentWorkspaceWasDeleted() {
        makeWorkspace(QStringLiteral("server"), 0);
        Preferences::instance().setBool(onServer(_workspace).preferenceKey(QStringLiteral("auto_backup_on_exit")), true);
        MainScreen *screen = open();
        QTRY_COMPARE(screen->memberCount(), 1);
        chooseFromMenu(screen, "switch");
        QTRY_VERIFY(qobject_cast<WorkspaceListScreen *>(_navigator->top()));
        auto *listScreen = static_cast<WorkspaceListScreen *>(_navigator->top());
        QTRY_COMPARE(listScreen->model()->rowCount(), 1);
        QListView *list = listScreen->list();
        QTRY_VERIFY(list->isVisible());
        const QRect card = list->visualRect(listScreen->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          listScreen->delegate()->partRect(card, WorkspaceCardDelegate::Part::Info).center());
        WorkspaceDetailScreen *details = nullptr;
        QTRY_VERIFY((details = qobject_cast<WorkspaceDetailScreen *>(_navigator->top())));
        QTRY_VERIFY(!details->isLoading());
        details->findChild<QMenu *>("ownerMenu")->findChild<QAction *>("delete")->trigger();
        PasswordConfirmDialog *password = nullptr;
        QTRY_VERIFY((password = _stack->findChild<PasswordConfirmDialog *>()));
        password->passwordField()->setText(QStringLiteral("secret"));
        QTest::mouseClick(password->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(_navigator->top(), listScreen);
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::nullopt);
        _navigator->pop();
        QTRY_COMPARE(AutoBackupService::instance().calls(), (QStringList{"check", "stop"}));
        QTRY_VERIFY(!screen->currentWorkspace());
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(AutoBackupService::instance().calls(), (QStringList{"check", "stop"}));
    }

    // The workspace screen set up last receives the heartbeat's count, and a fetch of new
    // system notifications opens the pop-up over it.
    void systemNotificationPopsUpOverMainScreen() {
        FakeJson notice = FakeJson::object();
        notice["id"] = 7;
        notice["title"] = "维护通知";
        notice["content"] = "今晚维护";
        notice["priority"] = "normal";
        server().state().addSystemNotification(notice);
        ApiService::instance().clearWorkspaceId();
        MainScreen *screen = open();
        QVERIFY(UserStatusService::instance().onSystemNotificationCount);
        UserStatusService::instance().onSystemNotificationCount(1);
        QCOMPARE(SystemNotificationService::instance().unreadCount(), 1);
        QTRY_COMPARE(SystemNotificationPopup::queueContext(), static_cast<QWidget *>(screen));
    }

    // The banner settings are read again every (shortened) period: a change on the server
    // reaches the screen without reopening it.
    void settingsReloadedEveryPeriod() {
        ApiService::instance().clearWorkspaceId();
        MainScreen::Intervals intervals;
        intervals.settingsReload = 40ms;
        intervals.notificationPolling = 1h;
        intervals.indicator = {1h, 1h, 1h};
        auto *screen = new MainScreen(nullptr, intervals);
        _navigator->push(screen);
        const QString path = QStringLiteral("/api/settings");
        QTRY_VERIFY(screen->notifyDeviceOnline());
        _env->state().settingsOf(_env->userId())["notify_device_online"] = 0;
        QTRY_VERIFY(!screen->notifyDeviceOnline());
        QVERIFY(screen->notifyDeviceOffline());
        const int reads = int(server().requestsTo("GET", path).size());
        QTRY_VERIFY(server().requestsTo("GET", path).size() >= reads + 2);
        // Closed: the screen goes with its reload timer, so no more reads.
        const QPointer<MainScreen> guard(screen);
        _navigator->replace(new QLabel(QStringLiteral("别处")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QVERIFY(waitForNoWorkInFlight());
        const int afterClose = int(server().requestsTo("GET", path).size());
        QCoreApplication::processEvents();
        QCOMPARE(int(server().requestsTo("GET", path).size()), afterClose);
    }

    // Closed while the workspace answer is held back: no crash, no write, nothing shown.
    void closedWhileLoading() {
        makeWorkspace(QStringLiteral("server"), 2);
        FakeReply held = FakeReply::error(404, QStringLiteral("不存在"), QStringLiteral("NOT_FOUND"));
        held.delayMs = 150;
        server().script("GET", QStringLiteral("/api/workspaces/%1").arg(_workspace), held, -1);
        MainScreen *screen = open();
        const QString workspacePath = QStringLiteral("/api/workspaces/%1").arg(_workspace);
        QTRY_VERIFY(!server().requestsTo("GET", workspacePath).isEmpty());
        QPointer<MainScreen> guard(screen);
        _navigator->pushNamed(QStringLiteral("/sales"));
        _navigator->pop();
        _navigator->replace(new QLabel(QStringLiteral("别处")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        // The held answer lands after the close.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        // The answer came after the close: the current workspace was not touched.
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(_workspace));
        QCOMPARE(countPolls(), 0);
    }
};

QTEST_MAIN(TstMainScreen)
#include "tst_main_screen.moc"
