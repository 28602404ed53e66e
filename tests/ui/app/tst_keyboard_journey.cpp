// A shop owner without a mouse: from the sign-in screen to a saved sale, into the workspace
// screen and back to the dashboard, and through the comparison report, with Tab, the arrows,
// Enter, Space and Escape only. Every key goes to the focused control, as the keyboard sends it.
#include "shop_seed.h"

#include "api_seeder.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/startup.h"
#include "dual_mode_workspace.h"
#include "feedback/snack_bar.h"
#include "notifications/notification_settings_service.h"
#include "notifications/system_notification_service.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/preferences.h"
#include "services/server_addresses.h"
#include "services/user_status_service.h"
#include "test_support.h"
#include "views/notifications/system_notification_popup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

class TstKeyboardJourney : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signInToASavedSaleAndThroughTheComparison();

private:
    QWidget *focused() const { return QApplication::focusWidget(); }
    // The focused control is `name`, or lies inside the control of that name (a field's input).
    bool focusIsAt(const QString &name) const;
    // Presses one key on the focused control and lets what it started end.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString &text);
    // Presses Tab (or Shift+Tab) until the focus is at `name`.
    bool tabTo(const QString &name, bool backwards = false);
    QString topScreen() const;

    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<DualModeWorkspace> _ws;
    std::unique_ptr<ShopSeed> _shop;
    std::unique_ptr<MainWindow> _window;
};

void TstKeyboardJourney::init() {
    _env = std::make_unique<TestEnvironment>(fastTimeouts(20s));
    AppStyleService::resetForTests();
    SnackBar::setDurationScaleForTests(100.0);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, QStringLiteral("alice"), TestServer::OwnFake);
    // Made afresh with the workspace's server client: ones made before would hold the client
    // the workspace replaced.
    NotificationSettingsService::resetForTests();
    UserStatusService::resetForTests({3600s, 3600s});
    SystemNotificationService::resetForTests();
    SystemNotificationPopup::reset();
    _shop = std::make_unique<ShopSeed>(*_ws, 3);
    // A second, empty workspace, "新店": what the comparison sets against the shop (the second
    // of the sorted list, after "店").
    const qint64 other = _ws->addOtherWorkspace();
    ApiSeeder(_ws->server().baseUrl(), ApiService::instance().getToken().value_or(QString()))
        .put(QStringLiteral("/api/workspaces/%1").arg(other), Json{{"name", "新店"}});
    // Signed out, with the shop's server as the address in use: the sign-in screen comes first.
    ApiService::instance().clearToken();
    ServerAddresses::setInUse(_ws->server().baseUrl());
}

void TstKeyboardJourney::cleanup() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != _window.get() && w->isVisible())
            w->hide();
    _window.reset();
    QVERIFY(waitForNoWorkInFlight());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UserStatusService::instance().stopOnlineUsersUpdate();
    UserStatusService::instance().stopHeartbeat();
    _shop.reset();
    _ws.reset();
    _env.reset();
}

bool TstKeyboardJourney::focusIsAt(const QString &name) const {
    int depth = 0;
    for (const QWidget *w = focused(); w && depth < 4; w = w->parentWidget(), ++depth)
        if (w->objectName() == name)
            return true;
    return false;
}

void TstKeyboardJourney::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget *target = focused();
    if (!target)
        failCase(QStringLiteral("keyboard journey: no control has the focus"));
    QTest::keyClick(target, key, modifiers);
    QVERIFY(waitForNoWorkInFlight());
    QCoreApplication::processEvents();
}

void TstKeyboardJourney::type(const QString &text) {
    QWidget *target = focused();
    if (!target)
        failCase(QStringLiteral("keyboard journey: no control has the focus to type in"));
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(target, text);
        return;
    }
    // What a Chinese input method hands over: the composed text, committed.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

bool TstKeyboardJourney::tabTo(const QString &name, bool backwards) {
    for (int i = 0; i < 60; ++i) {
        if (focusIsAt(name))
            return true;
        press(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    qWarning().noquote() << QStringLiteral("Tab did not reach %1; the focus is at %2")
                                .arg(name, focused() ? focused()->objectName() : QStringLiteral("(none)"));
    return false;
}

QString TstKeyboardJourney::topScreen() const {
    QWidget *top = _window ? _window->pages()->currentWidget() : nullptr;
    return top ? QString::fromLatin1(top->metaObject()->className()) : QString();
}

void TstKeyboardJourney::signInToASavedSaleAndThroughTheComparison() {
    await(AppStyleService::instance().initialize());
    _window = Startup::createApplicationWindow();
    _window->show();
    QApplication::setActiveWindow(_window.get());
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    QVERIFY(waitForNoWorkInFlight());
    QCOMPARE(topScreen(), QStringLiteral("LoginScreen"));

    // Sign in: the name, Tab, the password, Enter.
    QVERIFY(tabTo(QStringLiteral("usernameField")));
    focused()->setProperty("text", QString());
    type(QStringLiteral("alice"));
    QVERIFY(tabTo(QStringLiteral("passwordField")));
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    QTRY_COMPARE(topScreen(), QStringLiteral("HomeScreen"));
    QVERIFY(waitForNoWorkInFlight());

    // The dashboard: the workspace's card, its "进入" button (Right twice), Enter.
    auto *dashboardList = _window->findChild<QAbstractItemView *>(QStringLiteral("workspaceCards"));
    QVERIFY(dashboardList);
    QTRY_VERIFY2(dashboardList->isVisible(), qPrintable(QString::number(dashboardList->model()->rowCount())));
    QVERIFY(tabTo(QStringLiteral("workspaceCards")));
    auto *cards = qobject_cast<QAbstractItemView *>(focused());
    QVERIFY(cards);
    QTRY_VERIFY(cards->model()->rowCount() > 0);
    press(Qt::Key_Home);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    QTRY_COMPARE(topScreen(), QStringLiteral("MainScreen"));
    QVERIFY(waitForNoWorkInFlight());

    // The workspace screen: the "销售" tile, the sales list, its "+".
    QVERIFY(tabTo(QStringLiteral("tile:/sales")));
    press(Qt::Key_Return);
    QTRY_COMPARE(topScreen(), QStringLiteral("GoodsListScreen"));
    QCOMPARE(_window->pages()->currentWidget()->objectName(), QStringLiteral("salesScreen"));
    QVERIFY(waitForNoWorkInFlight());
    const qsizetype salesBefore = _ws->server().requestsTo("POST", QStringLiteral("/api/sales")).size();
    QVERIFY(tabTo(QStringLiteral("addButton")));
    press(Qt::Key_Return);
    // The sale's dialog: the window with the product picker.
    const auto inSaleDialog = [] {
        QWidget *active = QApplication::activeWindow();
        return active && active->findChild<QWidget *>(QStringLiteral("productPicker"));
    };
    QTRY_VERIFY(inSaleDialog());

    // The sale: a customer and a product picked from their lists, the quantity and the price as
    // a Chinese input method types them.
    for (const char *picker : {"customerPicker", "productPicker"}) {
        QVERIFY(tabTo(QString::fromLatin1(picker)));
        press(Qt::Key_Return);
        QTRY_VERIFY(!inSaleDialog());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_VERIFY(inSaleDialog());
    }
    QVERIFY(tabTo(QStringLiteral("quantityField")));
    type(QStringLiteral("２"));
    QVERIFY(tabTo(QStringLiteral("unitPriceField")));
    type(QStringLiteral("１２。５"));
    QVERIFY(tabTo(QStringLiteral("saveButton")));
    press(Qt::Key_Return);
    QTRY_COMPARE(_ws->server().requestsTo("POST", QStringLiteral("/api/sales")).size(), salesBefore + 1);
    const Json sent = Json::parse(_ws->server().requestsTo("POST", QStringLiteral("/api/sales")).last().body.toStdString());
    QCOMPARE(sent.value("quantity", 0.0), 2.0);
    QCOMPARE(sent.value("totalSalePrice", 0.0), 25.0);
    QTRY_VERIFY(QApplication::activeWindow() == _window.get());

    // Back to the workspace screen, then to the dashboard through the title's menu.
    QVERIFY(tabTo(QStringLiteral("backButton")));
    press(Qt::Key_Return);
    QTRY_COMPARE(topScreen(), QStringLiteral("MainScreen"));
    QVERIFY(tabTo(QStringLiteral("workspaceTitle")));
    press(Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QTest::keyClick(menu, Qt::Key_Down);
    if (!menu->activeAction() || menu->activeAction()->objectName() != QStringLiteral("dashboard"))
        QTest::keyClick(menu, Qt::Key_Up);
    QCOMPARE(menu->activeAction()->objectName(), QStringLiteral("dashboard"));
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(topScreen(), QStringLiteral("HomeScreen"));
    QVERIFY(waitForNoWorkInFlight());

    // The comparison: the tools page from the bottom bar, "数据对比", the run, a table's
    // section, an entry's details, Escape.
    QVERIFY(tabTo(QStringLiteral("navItem1")));
    press(Qt::Key_Return);
    QVERIFY(tabTo(QStringLiteral("dataCompareCard")));
    press(Qt::Key_Return);
    QTRY_COMPARE(topScreen(), QStringLiteral("DataCompareScreen"));
    QVERIFY(waitForNoWorkInFlight());
    QVERIFY(tabTo(QStringLiteral("runButton")));
    press(Qt::Key_Return);
    QTRY_VERIFY(_window->findChild<QWidget *>(QStringLiteral("summaryCard")));
    QVERIFY(waitForNoWorkInFlight());
    bool opened = false;
    for (int section = 0; section < 12 && !opened; ++section) {
        QVERIFY(tabTo(QStringLiteral("sectionHeader")));
        press(Qt::Key_Space);
        QWidget *card = focused()->parentWidget() ? focused()->parentWidget()->parentWidget() : nullptr;
        auto *list = card ? card->findChild<QAbstractItemView *>(QStringLiteral("entryList")) : nullptr;
        opened = list && list->isVisible();
        if (!opened)
            press(Qt::Key_Tab);
    }
    QVERIFY2(opened, qPrintable([this] {
        QStringList chips;
        for (auto *label : _window->findChildren<QLabel *>())
            if (label->objectName().endsWith(QStringLiteral("Chip")) || label->objectName() == QStringLiteral("summaryLine"))
                chips << label->text();
        return chips.join(QStringLiteral(" | ")) + QStringLiteral(" focus at ") + (focused() ? focused()->objectName() : QString());
    }()));
    QVERIFY(tabTo(QStringLiteral("entryList")));
    press(Qt::Key_Return);
    QTRY_VERIFY(QApplication::activeWindow() && QApplication::activeWindow() != _window.get());
    press(Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activeWindow() == _window.get());
}

QTEST_MAIN(TstKeyboardJourney)
#include "tst_keyboard_journey.moc"
