// The home screen: the bottom bar's tap table and badges, the three tabs made at once, the
// workspace badge under the notify toggle (and from a member's writes on the suite's server),
// and who receives the system-notification pop-ups.
#include "fake_business_server.h"
#include "notifications/notification_settings_service.h"
#include "notifications/system_notification_service.h"
#include "screens/dashboard/workspace_dashboard_screen.h"
#include "screens/home/home_screen.h"
#include "services/api_service.h"
#include "services/user_status_service.h"
#include "system_notification_fixture.h"
#include "views/notifications/shell_notification_owners.h"
#include "widgets/count_badge.h"
#include "widgets/page_frame/custom_bottom_navigation.h"

#include <QStackedWidget>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Puts the real home screen in a stub shell and follows counts and notices from their source to
// what the user sees. openHome() registers one route per starting tab and leaves the shell with
// the fixture, which keeps the returned screen alive. Counts enter through the notification
// service, the heartbeat hook, the dashboard's callback or a server, and badgeText() reads the
// result from the bottom bar. The services are shared singletons, so init() resets them before a
// home is built. Cases that count requests or report counts by hand call settle() first. The bar
// and badge cases need no home at all.
SystemNotification notice(qint64 id) {
    FakeJson n = FakeJson::object();
    n["id"] = id;
    n["title"] = QStringLiteral("通知%1").arg(id).toStdString();
    n["content"] = "内容";
    n["priority"] = "normal";
    return SystemNotification::fromJson(n);
}

// isVisibleTo(bar) asks whether the badge would show if the bar did, so the result does not depend
// on the window being on screen. A hidden badge gives an empty string.
QString badgeText(CustomBottomNavigation *bar, int index) {
    CountBadge *badge = bar->badge(index);
    return badge->isVisibleTo(bar) ? badge->text() : QString();
}
} // namespace

class TstHomeScreen : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;

    HomeScreen *openHome(const QString &route = QStringLiteral("/home")) {
        RouteTable routes = stubRoutes();
        // The tab number is captured by value because the route's factory runs later, when the
        // loop variables are gone.
        for (const auto &[name, tab] : {std::pair{"/home", 0}, {"/feature_tools", 1}})
            routes.add(QString::fromLatin1(name), [tab](const QVariant &) -> QWidget * { return new HomeScreen(tab); });
        _fixture.shell = std::make_unique<StubShell>(std::move(routes), route);
        return qobject_cast<HomeScreen *>(_fixture.shell->navigator->top());
    }
    // Page 0 is reached by index, so this works whichever tab is current. It gives null if that
    // page is not the dashboard.
    WorkspaceDashboardScreen *dashboard(HomeScreen *home) { return qobject_cast<WorkspaceDashboardScreen *>(home->page(0)); }
    // Every load that opening the home started has ended, the settings' first load and the
    // badge's reload included, and so have the database reads that follow the answers (the
    // workspace list merges the local books after its request): none of them can land in the
    // middle of what a case does next, whatever order a loaded machine answers them in.
    static void settle() {
        QVERIFY(waitForNoWorkInFlight());
    }

private slots:
    // The owners are reset here as well as in cleanup(), so a notice or owner left by one case
    // cannot reach the next.
    void init() {
        _fixture.start();
        UserStatusService::resetForTests({10000ms, 60000ms});
        NotificationSettingsService::resetForTests();
        ShellNotificationOwners::resetForTests();
    }
    // The online-users update is stopped while the fixture is still up. The owners are reset last,
    // after the fixture has been stopped, so nothing registered or kept until then survives.
    void cleanup() {
        UserStatusService::instance().stopOnlineUsersUpdate();
        _fixture.stop();
        ShellNotificationOwners::resetForTests();
    }

    void tappedIndexTable_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("index");
        // Three items over a width of 900 take 300 each: 299 still belongs to item 0 and 300
        // starts item 1. The right edge, 900 / 300 = 3, is held to the last index 2, and -20 is
        // held to 0.
        for (const auto &[x, index] : {std::pair{0.0, 0}, {299.0, 0}, {300.0, 1}, {599.0, 1}, {600.0, 2}, {900.0, 2}, {-20.0, 0}})
            QTest::addRow("three items, x %g", x) << 3 << x << index;
        // With a single item both edges and the middle give 0.
        for (double x : {0.0, 450.0, 900.0})
            QTest::addRow("one item, x %g", x) << 1 << x << 0;
    }
    void tappedIndexTable() {
        QFETCH(int, count);
        QFETCH(double, x);
        QFETCH(int, index);
        QCOMPARE(CustomBottomNavigation::calculateTappedIndex(count, x, 900), index);
    }

    void tapsReportEveryIndexAlsoTheSelectedOne() {
        QList<int> taps;
        // Item 1 starts selected, so the clicks at 310 and 450 both land on the item already
        // chosen and must still be reported.
        CustomBottomNavigation bar(1, [&](int i) { taps << i; }, {{QIcon(), 0}, {QIcon(), 0}, {QIcon(), 0}});
        bar.resize(900, 88);
        bar.show();
        for (int x : {10, 310, 450, 890})
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(x, 40));
        QCOMPARE(taps, (QList<int>{0, 1, 1, 2}));
        QCOMPARE(bar.currentIndex(), 1); // the screen moves it, not the bar
    }

    // From the keyboard: Tab reaches each item, which shows a ring while focused; Enter or Space
    // chooses it, Right and Left go to its neighbours.
    void itemsTakeTheKeyboard() {
        QList<int> taps;
        QWidget window;
        auto *bar = new CustomBottomNavigation(0, [&](int i) { taps << i; }, {{QIcon(), 0}, {QIcon(), 0}, {QIcon(), 0}}, &window);
        bar->resize(600, 88);
        window.resize(600, 88);
        window.show();
        // A widget has keyboard focus only in the active window, so the hasFocus() checks below
        // depend on this activation and the wait for it.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *first = bar->findChild<QWidget *>(QStringLiteral("navItem0"));
        auto *second = bar->findChild<QWidget *>(QStringLiteral("navItem1"));
        QVERIFY(first && second);
        QVERIFY(first->focusPolicy() & Qt::TabFocus);
        // Taken before anything is focused. The same item is grabbed again once Right has moved
        // the focus to it, and a differing image shows that the ring was drawn.
        const QImage unfocused = second->grab().toImage();
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Right);
        QVERIFY(second->hasFocus());
        QVERIFY(second->grab().toImage() != unfocused);
        QTest::keyClick(second, Qt::Key_Return);
        QTest::keyClick(second, Qt::Key_Left);
        QVERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Space);
        // Two entries for four keys: Return chose item 1 and Space item 0, while Right and Left
        // moved the focus without choosing.
        QCOMPARE(taps, (QList<int>{1, 0}));
    }

    void badgeTexts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QString>("text");
        // A count equal to the cap is shown in full; the plus sign starts one above it, so 1000
        // with a cap of 999 reads "999+".
        QTest::newRow("999") << 999 << 999 << "999";
        QTest::newRow("1000") << 1000 << 999 << "999+";
        QTest::newRow("0") << 0 << 999 << "";
        QTest::newRow("99 of 99") << 99 << 99 << "99";
        QTest::newRow("100 of 99") << 100 << 99 << "99+";
    }
    void badgeTexts() {
        QFETCH(int, count);
        QFETCH(int, cap);
        QFETCH(QString, text);
        CountBadge badge(cap);
        badge.setCount(count);
        QCOMPARE(badge.text(), text);
        // isHidden() reads the badge's own state, which lets this check work on a badge with no
        // parent.
        QCOMPARE(!badge.isHidden(), count > 0);
    }

    void tabBarSwitchesPagesAndShowsUnreadFromTheStart() {
        // Pushed before the home exists, so the bar must read the current count while being built.
        SystemNotificationService::instance().onHeartbeatNotificationCount(1000);
        HomeScreen *home = openHome();
        QVERIFY(home);
        QCOMPARE(badgeText(home->bottomNavigation(), 1), QStringLiteral("999+"));
        QCOMPARE(badgeText(home->bottomNavigation(), 0), QString());
        QCOMPARE(badgeText(home->bottomNavigation(), 2), QString());
        auto *pages = home->findChild<QStackedWidget *>(QStringLiteral("homePages"));
        QCOMPARE(pages->currentIndex(), 0);
        // Five pixels from the right edge falls in the last item whatever width the shell gave the
        // bar.
        QTest::mouseClick(home->bottomNavigation(), Qt::LeftButton, {}, QPoint(home->bottomNavigation()->width() - 5, 20));
        // The bar only reports a tap; the home then moves the page stack and the bar, so all three
        // indexes have to agree.
        QCOMPARE(home->currentIndex(), 2);
        QCOMPARE(pages->currentIndex(), 2);
        QCOMPARE(home->bottomNavigation()->currentIndex(), 2);
        // Tab 2 is current here: the tools badge must follow the service while its own page is not
        // showing.
        SystemNotificationService::instance().onHeartbeatNotificationCount(7);
        QCOMPARE(badgeText(home->bottomNavigation(), 1), QStringLiteral("7"));
    }

    void openedOnToolsTabStillStartsTheOtherTabs() {
        HomeScreen *home = openHome(QStringLiteral("/feature_tools"));
        QCOMPARE(home->currentIndex(), 1);
        settle();
        // The dashboard has never been in front, yet its workspace list and the online users have
        // each been asked for exactly once.
        QCOMPARE(_fixture.server->requestsTo("GET", QStringLiteral("/api/workspaces")).size(), 1);
        QCOMPARE(_fixture.server->requestsTo("GET", QStringLiteral("/api/users/online")).size(), 1);
        QVERIFY(dashboard(home)->isLoaded());
        QTest::mouseClick(home->bottomNavigation(), Qt::LeftButton, {}, QPoint(5, 20));
        QCOMPARE(home->findChild<QStackedWidget *>(QStringLiteral("homePages"))->currentWidget(), dashboard(home));
        // Still one request: the tap brings up the page already loaded and does not load it again.
        QCOMPARE(_fixture.server->requestsTo("GET", QStringLiteral("/api/workspaces")).size(), 1);
    }

    void workspaceBadgeFollowsTheNotifyToggle() {
        HomeScreen *home = openHome();
        settle();
        QVERIFY(dashboard(home)->isLoaded());
        // Calling the dashboard's own callback feeds in chosen totals without any server answer
        // behind them.
        auto report = dashboard(home)->onTotalNotificationCountChanged;
        report(5);
        QCOMPARE(badgeText(home->bottomNavigation(), 0), QStringLiteral("5"));
        NotificationSettingsService &settings = NotificationSettingsService::instance();
        QVERIFY(QCoro::waitFor(settings.setNotifyWorkspaceUpdates(false)));
        QCOMPARE(badgeText(home->bottomNavigation(), 0), QString());
        report(8);
        // With the toggle off, a reported 8 is dropped and not merely hidden, so there is no
        // stored count to come back later.
        QCOMPARE(home->workspaceNotificationCount(), 0);
        // Emptied so that the check below counts only requests caused by switching the toggle on.
        _fixture.server->clearRequests();
        QVERIFY(QCoro::waitFor(settings.setNotifyWorkspaceUpdates(true)));
        // Neither the 5 nor the 8 returns, and no workspace reload is made; the badge stays empty
        // until the dashboard reports again, here with 3.
        QCOMPARE(badgeText(home->bottomNavigation(), 0), QString());
        QCOMPARE(_fixture.server->requestsTo("GET", QStringLiteral("/api/workspaces")).size(), 0);
        report(3);
        QCOMPARE(badgeText(home->bottomNavigation(), 0), QStringLiteral("3"));
    }

    // Another member's writes in a shared workspace: the workspaces tab's badge counts them as
    // the server does. The workspace, the member and the writes are made through the API: this
    // case follows the suite's server.
    void workspaceBadgeFromAMembersWrites() {
        _fixture.followSuiteServer();
        // Made afresh after the change of server, since the service from init() would keep the
        // client of the earlier one.
        NotificationSettingsService::resetForTests();
        const qint64 workspace = _fixture.account->makeWorkspace(QStringLiteral("合伙账本"));
        _fixture.account->inviteNewMember(workspace, QStringLiteral("bob"), QStringLiteral("editor"));
        const ApiSeeder bob = _fixture.account->apiAs(QStringLiteral("bob"));
        // Bob's two customers are written before the home opens, so its first load must bring a
        // badge of exactly 2; creating the workspace and inviting him add nothing to it.
        for (const char *name : {"张三", "李四"}) {
            Json customer = Json::object();
            customer["name"] = name;
            bob.post(QStringLiteral("/api/customers"), customer, workspace);
        }
        HomeScreen *home = openHome();
        QTRY_VERIFY(dashboard(home)->isLoaded());
        QTRY_COMPARE(badgeText(home->bottomNavigation(), 0), QStringLiteral("2"));
        settle();
    }

    void heartbeatCountReachesTheServiceAndFetchPopsUpOverHome() {
        // The notice has to be on the server before the count is raised, because the raised count
        // sets off the fetch that reads it.
        _fixture.server->state().addSystemNotification(notice(1).toJson());
        HomeScreen *home = openHome();
        QVERIFY(UserStatusService::instance().onSystemNotificationCount);
        // Called by hand in place of a heartbeat. The count reaches the service at once, but the
        // fetch it starts is asynchronous, so the pop-up is waited for.
        UserStatusService::instance().onSystemNotificationCount(1);
        QCOMPARE(SystemNotificationService::instance().unreadCount(), 1);
        QTRY_COMPARE(SystemNotificationPopup::queueContext(), static_cast<QWidget *>(home));
    }

    void listWithNoShellScreenIsKeptForTheNext() {
        openHome();
        _fixture.shell.reset(); // the owner is gone, the next not yet made
        SystemNotificationService::instance().onNewNotifications({notice(4)});
        // With no screen to show it over, the list is held as one pending entry.
        QCOMPARE(ShellNotificationOwners::pending().size(), 1);
        _fixture.server->state().addSystemNotification(notice(4).toJson());
        HomeScreen *home = openHome();
        QTRY_COMPARE(SystemNotificationPopup::queueContext(), static_cast<QWidget *>(home));
        // The new home has taken over the held list, so it cannot be shown a second time by a
        // later screen.
        QVERIFY(ShellNotificationOwners::pending().isEmpty());
    }
};

QTEST_MAIN(TstHomeScreen)
#include "tst_home_screen.moc"
