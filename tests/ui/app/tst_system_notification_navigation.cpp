// In-app targets of system notifications: the alias table, the routes that need a current
// workspace, the tab routes that replace the stack, and refused targets.
#include "feedback/snack_bar.h"
#include "services/api_service.h"
#include "stub_routes.h"
#include "test_support.h"
#include "views/notifications/system_notification_navigation.h"

#include <QtTest>

#include <optional>

// Checks how the text target of a system notification becomes a route and what opening it does to
// the page stack. The normalizing rows test the text mapping alone. The navigating rows start the
// coroutine from the top page of a stub shell, then compare the stack, the snack bar text and the
// awaited result. Rows without a workspace never clear one themselves, so they need the
// environment made before each row to start with none.
class TstSystemNotificationNavigation : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;

    // Gives an empty text when no bar is showing, so an expected "" also covers the case of no
    // snack bar at all.
    static QString snack(QWidget *window) {
        SnackBar *bar = SnackBar::current(window);
        return bar ? bar->message() : QString();
    }

private slots:
    void init() { _env = std::make_unique<TestEnvironment>(); }
    void cleanup() { _env.reset(); }

    void normalizeTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("route");
        QTest::newRow("blanks around") << " products " << "/products";
        QTest::newRow("outside the table") << "stock_report" << "/stock_report";
        // Only the slash is added and the dash stays. navigate_data refuses this spelling, while
        // "feature_tools" opens its tab.
        QTest::newRow("dashed, no slash") << "feature-tools" << "/feature-tools";
        QTest::newRow("personal center tab") << "/personal-center" << "/personal-center-tab";
        QTest::newRow("dashboard tab") << "/workspace-dashboard" << "/workspace-dashboard-tab";
        QTest::newRow("dashed alias") << "/data-compare" << "/data_compare";
        QTest::newRow("case matters") << "Products" << "/Products";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks") << " \t " << "";
    }
    void normalizeTarget() {
        QFETCH(QString, target);
        QFETCH(QString, route);
        QCOMPARE(SystemNotificationNavigation::normalizeTarget(target), route);
    }

    void aliasTable() {
        // Pins the sizes only: a route added to or dropped from either table fails here until the
        // number is changed with it.
        QCOMPARE(SystemNotificationNavigation::aliases().size(), 66);
        QCOMPARE(SystemNotificationNavigation::workspaceBoundRoutes().size(), 14);
    }

    void navigate_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("snackText");
        const QString noWorkspace = QStringLiteral("请先进入一个工作台，再使用该通知入口");
        const QStringList dashboard{"/workspace-dashboard-tab"};
        QTest::newRow("products, workspace") << " products " << true << true << QStringList{"/home", "/products"} << "";
        QTest::newRow("products, none") << " products " << false << false << dashboard << noWorkspace;
        // With "products" above, these 13 make up the 14 workspace-bound routes. Each is expected
        // to end on the dashboard tab alone, with the result false.
        for (const char *bound : {"/customers", "/suppliers", "/employees", "/purchases", "/sales", "/returns", "/income",
                                  "/remittance", "workspace_data_management", "/data-assistant", "audit_logs", "/auto_backup",
                                  "/auto-backup-list"})
            QTest::newRow(bound) << bound << false << false << dashboard << noWorkspace;
        QTest::newRow("backup list, workspace") << "/auto-backup-list" << true << true << QStringList{"/home", "/auto_backup_list"} << "";
        QTest::newRow("help, none") << "help" << false << true << QStringList{"/home", "/help"} << "";
        QTest::newRow("personal center") << "/personal-center" << false << true << QStringList{"/personal-center-tab"} << "";
        QTest::newRow("feature tools tab") << "feature_tools" << true << true << QStringList{"/feature_tools"} << "";
        // The message quotes the target as it was given, so " javascript:x " keeps its blanks and
        // "main" gets no slash.
        for (const char *refused : {"feature-tools", "stock_report", "main", "/purchase_report", " javascript:x "})
            QTest::newRow(refused) << refused << true << false << QStringList{"/home"}
                                   << QStringLiteral("暂不支持的应用内跳转：") + QString::fromUtf8(refused);
        // A blank target is refused silently: false, the stack untouched and no message.
        QTest::newRow("blank") << "  " << true << false << QStringList{"/home"} << "";
    }
    void navigate() {
        QFETCH(QString, target);
        QFETCH(bool, workspace);
        QFETCH(bool, result);
        QFETCH(QStringList, stack);
        QFETCH(QString, snackText);
        if (workspace)
            ApiService::instance().setWorkspaceId(7, QStringLiteral("店"), QStringLiteral("server"));
        StubShell shell;
        std::optional<bool> got;
        // The lambda needs a name: its coroutine reads the captures through the closure after
        // suspending, and a temporary closure would be gone by then.
        auto run = [&]() -> QCoro::Task<> { got = co_await SystemNotificationNavigation::navigate(shell.navigator->top(), target); };
        run();
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions pending, so they are sent here, before the
        // stack is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(shell.stack(), stack);
        QCOMPARE(snack(shell.window.get()), snackText);
        if (stack.size() == 2) { // pushed: the result comes when the page closes again
            QVERIFY(!got);
            shell.navigator->pop();
        }
        // A stack of one page, replaced or refused, must yield its result without any pop.
        QTRY_VERIFY(got);
        QCOMPARE(*got, result);
        if (stack == QStringList{"/personal-center-tab"})
            QCOMPARE(shell.navigator->top()->property("tabIndex").toInt(), 2);
        if (stack == QStringList{"/workspace-dashboard-tab"})
            QCOMPARE(shell.navigator->top()->property("tabIndex").toInt(), 0);
    }

    // A route of the alias table that this build has no screen for is refused like an unknown one.
    void aliasWithoutScreen() {
        // With only "/home" registered, "help" is refused here although the "help, none" row opens
        // it.
        RouteTable routes;
        routes.add(QStringLiteral("/home"), [](const QVariant &) { return new QLabel(); });
        StubShell shell(routes);
        std::optional<bool> got;
        auto run = [&]() -> QCoro::Task<> { got = co_await SystemNotificationNavigation::navigate(shell.navigator->top(), "help"); };
        run();
        QTRY_VERIFY(got);
        QVERIFY(!*got);
        QCOMPARE(snack(shell.window.get()), QStringLiteral("暂不支持的应用内跳转：help"));
        // Still one page deep: the refusal pushed nothing over home.
        QCOMPARE(shell.navigator->depth(), 1);
    }
};

QTEST_MAIN(TstSystemNotificationNavigation)
#include "tst_system_notification_navigation.moc"
