// Named routes and the page stack: the route table, push, replace, push-and-clear, pop with a
// result, unknown names.
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/page_guard.h"
#include "app/route_table.h"
#include "fake_business_server.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "test_support.h"

#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Class names in stack order, bottom page first. className() gives the runtime class, so a page
// held as a plain QWidget pointer still shows which screen it is.
QStringList classNames(const QList<QWidget *> &pages) {
    QStringList out;
    for (const QWidget *p : pages)
        out << QString::fromLatin1(p->metaObject()->className());
    return out;
}

// A table of plain pages whose builders show the arguments they were given.
RouteTable labelRoutes() {
    // Each builder captures `name` by value, because the table outlives the loop that fills it.
    // The name also becomes the page's objectName, which the cases read to tell "/a" from "/b".
    RouteTable t;
    for (const QString &name : {QStringLiteral("/a"), QStringLiteral("/b")})
        t.add(name, [name](const QVariant &arguments) -> QWidget * {
            auto *label = new QLabel(name + QLatin1Char(':') + arguments.toString());
            label->setObjectName(name);
            return label;
        });
    return t;
}

// The plain pages, and "/bar": a page with a back arrow and a search input.
RouteTable barRoutes() {
    RouteTable t = labelRoutes();
    t.add(QStringLiteral("/bar"), [](const QVariant &) -> QWidget * {
        auto *page = new QWidget();
        page->setObjectName(QStringLiteral("/bar"));
        auto *column = new QVBoxLayout(page);
        column->addWidget(new PageAppBar(QStringLiteral("标题"), page));
        auto *search = new QLineEdit(page);
        search->setObjectName(QStringLiteral("search"));
        column->addWidget(search);
        return page;
    });
    return t;
}

// Runs one push-for-result to its end and stores what came back in `out`, which must outlive the
// wait. The two optionals say different things: the outer one is set once the wait has ended, the
// inner one only if the page handed back a result. `name` is taken by value so that the coroutine
// keeps its own copy while suspended.
QCoro::Task<> collect(Navigator *navigator, QString name, std::optional<std::optional<QVariant>> *out) {
    const QVariant noArguments;
    *out = co_await navigator->pushNamedForResult(name, noArguments);
}
} // namespace

// Each case that needs pages calls useRoutes first, then drives `_navigator` and compares its list
// of pages with the window's own stacked widget.
class TstNavigator : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;
    std::unique_ptr<MainWindow> _window;
    // Set by useRoutes and left as it is by cleanup, so it is good only after useRoutes in the
    // same case.
    Navigator *_navigator = nullptr;

    // Builds a new window and a navigator over its page stack. The stack starts empty: a case's
    // first push gives depth 1.
    void useRoutes(RouteTable routes) {
        _window = std::make_unique<MainWindow>();
        _navigator = new Navigator(_window->pages(), std::move(routes));
        _window->show();
    }

private slots:
    void init() {
        // The environment comes first and goes last; the preferences and the server are set up
        // inside it.
        _env = std::make_unique<TestEnvironment>();
        // The sign-in screen probes its addresses as it opens: a server that answers.
        _server = std::make_unique<FakeBusinessServer>();
        _server->start();
        // All three address settings point at the one fake server, so whichever of them a screen
        // tries gets an answer.
        for (const char *key : {"server_url", "https_url", "lan_url"})
            Preferences::instance().setString(QString::fromLatin1(key), _server->baseUrl());
        // The home screen's tabs load as they open: their requests are answered here too.
        ApiService::instance().setBaseUrl(_server->baseUrl());
    }
    void cleanup() {
        // Does nothing for a case that made no window, such as the one that only reads the route
        // table.
        _window.reset();
        // The loads of the screens that went are answered before the server goes.
        QVERIFY(waitForNoWorkInFlight());
        _server.reset();
        _env.reset();
    }

    void everyRouteOpensItsScreen_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("className");
        // QTest stores a string literal as a QString, which is why these rows fit the QString
        // columns.
        QTest::newRow("/") << "/" << "LoginScreen";
        QTest::newRow("/server_config") << "/server_config" << "ServerConfigScreen";
        QTest::newRow("/data_compare") << "/data_compare" << "DataCompareScreen";
        QTest::newRow("/workspace-data-management") << "/workspace-data-management" << "WorkspaceDataManagementScreen";
        QTest::newRow("/model_settings") << "/model_settings" << "ModelSettingsScreen";
        QTest::newRow("/personal-center") << "/personal-center" << "PersonalCenterScreen";
        QTest::newRow("/account-settings") << "/account-settings" << "AccountSettingsScreen";
        QTest::newRow("/settings") << "/settings" << "SettingsScreen";
        QTest::newRow("/version_info") << "/version_info" << "VersionInfoScreen";
        QTest::newRow("/help") << "/help" << "HelpScreen";
        // Four names share one screen class, so the class name alone can't show which of them was
        // opened; the routeName check in the case does that.
        for (const char *route : {"/home", "/workspace-dashboard-tab", "/feature_tools", "/personal-center-tab"})
            QTest::newRow(route) << route << "HomeScreen";
    }
    void everyRouteOpensItsScreen() {
        QFETCH(QString, route);
        QFETCH(QString, className);
        useRoutes(RouteTable::application());
        QVERIFY(_navigator->pushNamed(route));
        // The same name again must add a second page, not bring the first one back: depth 2, with
        // two different widgets of one class.
        QVERIFY(_navigator->pushNamed(route));
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(classNames(_navigator->pages()), (QStringList{className, className}));
        QVERIFY(_navigator->pages().at(0) != _navigator->pages().at(1)); // a fresh screen per push
        // The navigator's own idea of the top page and the page the window shows must be the same
        // widget.
        QCOMPARE(_window->pages()->currentWidget(), _navigator->top());
        QCOMPARE(_navigator->top()->property("routeName").toString(), route);
    }

    void tableHoldsOnlyBuiltScreens() {
        // The comparison covers order too, and the list is sorted by character code:
        // "/purchase_report" stands before "/purchases" because '_' sorts before 's'. A new route
        // has to be added here at its sorted place.
        const QStringList expected = {"/", "/account-settings", "/audit-logs", "/auto_backup", "/auto_backup_list", "/customers", "/data_assistant", "/data_compare", "/employees", "/feature_tools", "/financial_statistics", "/help", "/home", "/income", "/main", "/model_settings", "/personal-center", "/personal-center-tab", "/products", "/purchase_remittance_analysis", "/purchase_report", "/purchases", "/remittance", "/returns", "/returns_report", "/sales", "/sales_income_analysis", "/sales_report", "/server_config", "/settings", "/stock_report", "/suppliers", "/system_notifications", "/total_sales_report", "/version_info", "/workspace-dashboard", "/workspace-dashboard-tab", "/workspace-data-management"};
        QCOMPARE(RouteTable::application().names(), expected);
    }

    void unknownNameGoesNowhere() {
        useRoutes(labelRoutes());
        QVERIFY(_navigator->pushNamed(QStringLiteral("/a")));
        QWidget *top = _navigator->top();
        // "/products" is a name of the application's table but not of this one: a navigator knows
        // only the table it was given.
        QVERIFY(!_navigator->pushNamed(QStringLiteral("/products")));
        QVERIFY(!_navigator->replaceNamed(QStringLiteral("/nope")));
        // An empty name counts as unknown as well. A push-and-clear that fails must not clear
        // anything, which the depth and the unchanged top page show.
        QVERIFY(!_navigator->pushNamedAndRemoveAll(QStringLiteral("")));
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(_navigator->top(), top);
    }

    void argumentsReachTheBuilder() {
        useRoutes(labelRoutes());
        _navigator->pushNamed(QStringLiteral("/a"), 7);
        // The integer 7 travels as a QVariant and the builder turns it into text, hence "/a:7"; a
        // push without arguments would give "/a:".
        QCOMPARE(qobject_cast<QLabel *>(_navigator->top())->text(), QStringLiteral("/a:7"));
    }

    void replaceAndPushAndClear() {
        useRoutes(labelRoutes());
        _navigator->pushNamed(QStringLiteral("/a"));
        _navigator->pushNamed(QStringLiteral("/b"));
        // A QPointer turns null when its widget is deleted, so the case can tell a page that is
        // closed but still there from one that is gone.
        QPointer<QWidget> replaced = _navigator->top();
        QVERIFY(_navigator->replaceNamed(QStringLiteral("/a")));
        QCOMPARE(_navigator->depth(), 2);
        QVERIFY(!PageGuard(replaced.data())); // counts as closed at once
        QTRY_VERIFY(!replaced);               // and is deleted soon after

        // Kept only to compare addresses. These pages are taken off by the next call, so nothing
        // may be read through the pointers afterwards.
        const QList<QWidget *> before = _navigator->pages();
        QVERIFY(_navigator->pushNamedAndRemoveAll(QStringLiteral("/b")));
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(_navigator->top()->objectName(), QStringLiteral("/b"));
        // The old pages must leave the window's stacked widget within the call, not only the
        // navigator's list.
        QCOMPARE(_window->pages()->count(), 1);
        QVERIFY(!before.contains(_navigator->top()));
    }

    void popHandsBackItsResult() {
        useRoutes(labelRoutes());
        _navigator->pushNamed(QStringLiteral("/a"));
        QVERIFY(!_navigator->pop()); // the last page stays
        std::optional<std::optional<QVariant>> result;
        // The coroutine runs up to its first wait before the call returns, so "/b" is already on
        // the stack in the next line while `result` is still empty.
        auto waiting = collect(_navigator, QStringLiteral("/b"), &result);
        QCOMPARE(_navigator->depth(), 2);
        QVERIFY(!result);
        QVERIFY(_navigator->pop(QVariant(true)));
        // The waiting coroutine may go on only once the event loop runs, so this polls instead of
        // checking at once.
        QTRY_VERIFY(result.has_value());
        // The first star opens "the wait has ended", the second "there is a result".
        QCOMPARE(**result, QVariant(true));
        QCOMPARE(_navigator->depth(), 1);

        // Taken off without a result: none.
        auto again = collect(_navigator, QStringLiteral("/b"), &result);
        // Clears the true left from the first round; otherwise the check below would pass on the
        // old value. It can follow the call because that wait is still open.
        result.reset();
        _navigator->pushNamedAndRemoveAll(QStringLiteral("/a"));
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());

        // An unknown name: none at once.
        result.reset();
        // Here the reset has to come before the call: an unknown name opens no page, so the wait
        // may end, and fill `result`, within this line.
        auto unknown = collect(_navigator, QStringLiteral("/zz"), &result);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        QCOMPARE(_navigator->depth(), 1);
    }

    // Escape and Alt+Left do what the back arrow does, from a search input as from nowhere;
    // never past a dialog, on a page without a back arrow, or off the last page.
    void backKeys() {
        useRoutes(barRoutes());
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        _navigator->pushNamed(QStringLiteral("/a"));
        // Puts "/bar" on top of "/a" (depth 2) with the focus in its input and "ab" typed, so the
        // cursor stands at 2. Each key below therefore starts from an input that holds text.
        const auto pushBar = [this] {
            _navigator->pushNamed(QStringLiteral("/bar"));
            auto *search = _navigator->top()->findChild<QLineEdit *>(QStringLiteral("search"));
            search->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(search, "ab");
            return search;
        };

        QTest::keyClick(pushBar(), Qt::Key_Escape);
        QCOMPARE(_navigator->depth(), 1);
        QTest::keyClick(pushBar(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(_navigator->depth(), 1);
        // With the focus taken from the input, the key goes to the window itself.
        pushBar()->clearFocus();
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        QCOMPARE(_navigator->depth(), 1);
        // Left alone moves the cursor in the input and goes nowhere.
        QLineEdit *search = pushBar();
        QTest::keyClick(search, Qt::Key_Left);
        // From 2, after "ab", one step left gives 1.
        QCOMPARE(search->cursorPosition(), 1);
        QCOMPARE(_navigator->depth(), 2);

        // An open dialog takes Escape: it closes, the page stays; the next Escape goes back.
        auto *dialog = new OverlayDialog(_navigator->top(), true);
        new QVBoxLayout(dialog);
        dialog->layout()->addWidget(new QLabel(QStringLiteral("内容"), dialog));
        dialog->showOverWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        QSignalSpy closed(dialog, &QDialog::finished);
        // The dialog is the active window now, so the focused widget is looked up afresh. Alt+Left
        // must neither close the dialog nor reach the page below it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(_navigator->depth(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(_navigator->depth(), 2);
        dialog->deleteLater();
        // The main window has to be active again before the next key. `search` is still valid,
        // because its page stayed on the stack.
        QTRY_VERIFY(_window->isActiveWindow());
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(_navigator->depth(), 1);

        // No back arrow, no way back.
        _navigator->pushNamed(QStringLiteral("/b"));
        // "/b" is a bare label without an app bar, so both keys leave the depth at 2 although "/a"
        // lies below it.
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        QTest::keyClick(_window.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(_navigator->depth(), 2);

        // The last page stays, back arrow or not.
        _navigator->pushNamedAndRemoveAll(QStringLiteral("/bar"));
        // This page has a back arrow but is the only one, and the last page is not popped.
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(_navigator->top()->objectName(), QStringLiteral("/bar"));
    }

    void pageFindsItsNavigator() {
        useRoutes(labelRoutes());
        _navigator->pushNamed(QStringLiteral("/a"));
        // A widget inside a page finds the navigator that holds the page; one without a parent,
        // like `stray`, gets null.
        auto *inner = new QWidget(_navigator->top());
        QCOMPARE(Navigator::of(inner), _navigator);
        QWidget stray;
        QCOMPARE(Navigator::of(&stray), nullptr);
    }
};

// Supplies main() with an application object and runs the private slots, with init and cleanup
// around each case and each data row.
QTEST_MAIN(TstNavigator)
#include "tst_navigator.moc"
