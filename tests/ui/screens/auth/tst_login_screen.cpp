// The sign-in screen against the fake server: hand-off of an automatic sign-in, input checks,
// sign-in and registration outcomes, the reachability line and its dialogs; a refused sign-in
// and a registration on the suite's server.
#include "api_seeder.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/page_guard.h"
#include "app/route_table.h"
#include "app/startup.h"
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "feedback/snack_bar.h"
#include "notifications/notification_settings_service.h"
#include "screens/auth/connection_failed_dialog.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/update_required_dialog.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "styling/app_theme_applier.h"
#include "tab_walk.h"
#include "test_support.h"
#include "views/server/server_config_dialog.h"
#include "views/server/server_config_form.h"
#include "views/server/server_url_field.h"
#include "widgets/busy_button.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
Preferences &prefs() { return Preferences::instance(); }

template <typename T>
T *visibleDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

void setAddresses(const QString &server, const QString &https, const QString &lan) {
    prefs().setString(QStringLiteral("server_url"), server);
    prefs().setString(QStringLiteral("https_url"), https);
    prefs().setString(QStringLiteral("lan_url"), lan);
}

// A server that answers is never timed out, however loaded the machine: only the cases with a
// silent server wait out a time limit, and they take the short ones (`silentServerTimings`).
LoginScreen::Timings fastTimings() {
    LoginScreen::Timings t;
    t.probeTimeout = 20s;
    t.guideDelay = 300ms;
    t.serverTestTimeout = 20s;
    return t;
}

// The connection-failed dialog planned the moment a probe fails, so that it shows at the next
// turn of the event loop: a case that expects none needs no wait for the delay.
LoginScreen::Timings immediateGuide() {
    LoginScreen::Timings t = fastTimings();
    t.guideDelay = 0ms;
    return t;
}

// For a silent server: the screen's probe gives up after 200 ms.
LoginScreen::Timings silentServerTimings(LoginScreen::Timings t = fastTimings()) {
    t.probeTimeout = 200ms;
    t.serverTestTimeout = 300ms;
    return t;
}

// For a silent server: the server client, made anew, gives up its own requests (the sign-in's
// probe and attempts) after a second.
void shortenRequestLimits() { ApiService::resetForTests(fastTimeouts(1000ms)); }

FakeJson parsed(const char *text) { return FakeJson::parse(text); }
} // namespace

class TstLoginScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;
    std::unique_ptr<MainWindow> _window;
    Navigator *_navigator = nullptr;
    QPointer<LoginScreen> _screen;

    // Opens the sign-in screen at the bottom of a page stack, as the application does.
    void open(LoginScreen::Timings timings = fastTimings()) {
        _window = std::make_unique<MainWindow>();
        _navigator = new Navigator(_window->pages(), RouteTable::application());
        _screen = new LoginScreen(timings);
        _navigator->push(_screen);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    template <typename T>
    T *child(const char *name) {
        T *w = _screen->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            failCase(QStringLiteral("no widget ") + QLatin1String(name));
        return w;
    }
    QLineEdit *field(const char *name) { return child<QLineEdit>(name); }
    QString status() { return child<QLabel>("connectionStatusText")->text(); }
    QString snack() {
        SnackBar *bar = SnackBar::current(_window.get());
        return bar ? bar->message() : QString();
    }
    void submit() { QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton); }
    int requestsTo(const char *method, const char *path) {
        return _server->requestsTo(method, QString::fromLatin1(path)).size();
    }
    void fill(const QString &user, const QString &password) {
        field("usernameField")->setText(user);
        field("passwordField")->setText(password);
    }

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>(fastTimeouts(20s));
        AppStyleService::resetForTests();
        UserStatusService::resetForTests(UserStatusService::Intervals{});
        // The home screen reached after sign-in reads the notification toggles over this case's server.
        NotificationSettingsService::resetForTests();
        Startup::setAutoLoginUserForTests(std::nullopt);
        SnackBar::setDurationScaleForTests(1.0);
        _server = std::make_unique<FakeBusinessServer>();
        _server->start();
        // One candidate address: the fake server.
        setAddresses(_server->baseUrl(), _server->baseUrl(), _server->baseUrl());
        _server->addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
    }
    void cleanup() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                delete w;
        // The home screen's loads are sent, answered and handled before their services are replaced.
        if (_server && _window && _window->findChild<QWidget *>(QStringLiteral("homeScreen")))
            QTRY_VERIFY(!_server->requestsTo("GET", QStringLiteral("/api/users/online")).isEmpty());
        _window.reset();
        for (int round = 0; round < 2 && _server; ++round) {
            QTRY_COMPARE(_server->replies().size(), _server->requests().size());
            QCoreApplication::processEvents();
        }
        UserStatusService::resetForTests(UserStatusService::Intervals{});
        // A heartbeat of the dropped service still on its way ends before the server goes.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _server.reset();
        _env.reset();
    }

    void parkedUserGoesHomeWithoutAsking() {
        UserInfo user;
        user.id = 1;
        user.username = QStringLiteral("alice");
        // As start-up leaves it: the base address set, the token accepted.
        ApiService::instance().setBaseUrl(_server->baseUrl());
        ApiService::instance().setToken(_server->issueToken(1));
        Startup::setAutoLoginUserForTests(user);
        open();
        QTRY_COMPARE(QString::fromLatin1(_navigator->top()->metaObject()->className()), QStringLiteral("HomeScreen"));
        QCOMPARE(_navigator->depth(), 1);
        QVERIFY(!Startup::autoLoginUser()); // taken
        QCOMPARE(requestsTo("POST", "/api/auth/login"), 0);
        // The user is not checked again; the home screen's personal center and its workspace
        // dashboard's full load read the record once each.
        QVERIFY(requestsTo("GET", "/api/auth/me") <= 2);
        QCOMPARE(requestsTo("POST", "/api/users/heartbeat"), 1);
        QVERIFY(UserStatusService::instance().isHeartbeatActive());
        QTRY_VERIFY(!_screen); // the sign-in screen is gone
    }

    void storedTokenWithoutParkedUserSignsInItself() {
        ApiService::instance().setToken(_server->issueToken(1));
        open();
        QTRY_COMPARE(QString::fromLatin1(_navigator->top()->metaObject()->className()), QStringLiteral("HomeScreen"));
        // The sign-in screen's own check, and at most one read each of the home screen's personal
        // center and its workspace dashboard.
        const int checks = requestsTo("GET", "/api/auth/me");
        QVERIFY2(checks >= 1 && checks <= 3, qPrintable(QString::number(checks)));
        QCOMPARE(requestsTo("POST", "/api/users/heartbeat"), 1);
    }

    void formShowsLastUsername_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("focused");
        QTest::newRow("a name") << "bob " << "passwordField";
        QTest::newRow("none") << "" << "usernameField";
    }
    void formShowsLastUsername() {
        QFETCH(QString, last);
        QFETCH(QString, focused);
        prefs().setString(QStringLiteral("last_username"), last);
        open();
        QTRY_COMPARE(field("usernameField")->text(), last);
        QTRY_COMPARE(stopName(QApplication::focusWidget()), focused);
        QCOMPARE(field("passwordField")->text(), QString());
        QCOMPARE(field("passwordField")->echoMode(), QLineEdit::Password);
        QVERIFY(!field("confirmPasswordField")->isVisible());
        QCOMPARE(child<QPushButton>("submitButton")->text(), QStringLiteral("登录"));
    }

    void inputChecksSendNothing_data() {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("sign-in, no name") << false << "" << "pw" << "" << "请输入用户名和密码";
        QTest::newRow("sign-in, no password") << false << "alice" << "" << "" << "请输入用户名和密码";
        QTest::newRow("register, empty confirmation") << true << "carol" << "abc" << "" << "请填写所有字段";
        QTest::newRow("register, too short") << true << "carol" << "ab" << "ab" << "密码长度至少为3个字符";
        QTest::newRow("register, mismatch before length") << true << "carol" << "ab" << "cd" << "两次输入的密码不一致";
    }
    void inputChecksSendNothing() {
        QFETCH(bool, registration);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        open();
        if (registration)
            QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton);
        fill(user, password);
        field("confirmPasswordField")->setText(confirmation);
        submit();
        QCOMPARE(snack(), message);
        QCOMPARE(SnackBar::current(_window.get())->backgroundColor(), QColor(0x4C, 0xAF, 0x50)); // the plain bar
        // The bar ends beside the server button instead of covering it.
        auto *serverButton = child<QToolButton>("serverConfigButton");
        QVERIFY(!SnackBar::current(_window.get())->geometry().intersects(serverButton->geometry()));
        QVERIFY(!_screen->isBusy());
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(requestsTo("POST", "/api/auth/login"), 0);
        QCOMPARE(requestsTo("POST", "/api/auth/register"), 0);
    }

    void shortPasswordSignsIn() {
        open();
        fill(QStringLiteral("alice"), QStringLiteral("pw"));
        submit();
        QTRY_COMPARE(requestsTo("POST", "/api/auth/login"), 1);
    }

    void signInSucceeds() {
        open();
        fill(QStringLiteral("Alice"), QStringLiteral("pw1"));
        QTest::keyClick(field("passwordField"), Qt::Key_Return);
        QVERIFY(_screen->isBusy());
        QVERIFY(child<QStackedWidget>("actionArea")->currentIndex() == 1); // the spinner
        QTRY_COMPARE(QString::fromLatin1(_navigator->top()->metaObject()->className()), QStringLiteral("HomeScreen"));
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(snack(), QStringLiteral("登录成功！"));
        QCOMPARE(prefs().getString(QStringLiteral("last_username")), QStringLiteral("Alice")); // as typed
        QCOMPARE(requestsTo("POST", "/api/users/heartbeat"), 1);
        QVERIFY(UserStatusService::instance().isHeartbeatActive());
        QVERIFY(ApiService::instance().getToken().has_value());
    }

    void registrationSucceeds() {
        open();
        QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton);
        fill(QStringLiteral("carol"), QStringLiteral("abc"));
        field("confirmPasswordField")->setText(QStringLiteral("abc"));
        // Enter in the password field does nothing in this mode; in the confirmation it registers.
        QTest::keyClick(field("passwordField"), Qt::Key_Return);
        QVERIFY(!_screen->isBusy());
        QTest::keyClick(field("confirmPasswordField"), Qt::Key_Return);
        QTRY_COMPARE(QString::fromLatin1(_navigator->top()->metaObject()->className()), QStringLiteral("HomeScreen"));
        QCOMPARE(snack(), QStringLiteral("注册成功！"));
        QCOMPARE(prefs().getString(QStringLiteral("last_username")), QStringLiteral("carol"));
        QCOMPARE(requestsTo("POST", "/api/auth/register"), 1);
        QCOMPARE(requestsTo("POST", "/api/auth/login"), 0);
    }

    // A name the server does not know is refused with its 401 text; registered as typed, the
    // user reaches the home screen and can sign in with that password. This case follows the
    // suite's server (a name of its own there), else its own fake.
    void refusedThenRegisteredOnTheSuiteServer() {
        const std::optional<QString> other = DualModeWorkspace::externalServerUrl();
        if (other)
            _server.reset(); // this case's fake takes no part
        const QString url = other.value_or(_server ? _server->baseUrl() : QString());
        setAddresses(url, url, url);
        const QString name = other ? uniqueUsername(QStringLiteral("carol")) : QStringLiteral("carol");
        open();
        fill(name, QStringLiteral("abc"));
        submit();
        QTRY_VERIFY(!_screen->isBusy());
        QTRY_COMPARE(snack(), QStringLiteral("用户名或密码错误"));
        QCOMPARE(_navigator->top(), _screen.data());

        QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton);
        fill(name, QStringLiteral("abc"));
        field("confirmPasswordField")->setText(QStringLiteral("abc"));
        submit();
        QTRY_COMPARE(QString::fromLatin1(_navigator->top()->metaObject()->className()), QStringLiteral("HomeScreen"));
        QCOMPARE(snack(), QStringLiteral("注册成功！"));
        QCOMPARE(prefs().getString(QStringLiteral("last_username")), name);
        QVERIFY(ApiService::instance().getToken().has_value());
        Json login = Json::object();
        login["username"] = name.toStdString();
        login["password"] = "abc";
        QVERIFY(ApiSeeder(url, QString()).post(QStringLiteral("/api/auth/login"), login).contains("token"));
        // The home screen's loads end before the window goes.
        QVERIFY(waitForNoWorkInFlight());
    }

    void signInFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("unreachable"); // every address refuses the connection
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << 401 << QByteArray(R"({"success":false,"message":"x"})") << false << false
                                        << "用户名或密码错误";
        QTest::newRow("time-out") << 0 << QByteArray() << true << false
                                  << "连接超时，请检查：\n1. 是否与服务器在同一网络\n2. 服务器地址是否正确\n3. 网络连接是否正常";
        QTest::newRow("server's message") << 403 << QByteArray(R"({"success":false,"message":"账户已停用"})") << false
                                          << false << "账户已停用";
        // The advice, then the cause: no address answered.
        QTest::newRow("no address answers")
            << 0 << QByteArray() << false << true
            << "网络连接失败，请检查：\n1. 是否与服务器在同一网络\n2. 服务器地址是否正确\n3. 防火墙是否阻止连接\n"
               "登录失败：服务器地址不可达";
    }
    void signInFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(bool, unreachable);
        QFETCH(QString, message);
        _server->script("POST", QStringLiteral("/api/auth/login"),
                        silent ? FakeReply::silence() : FakeReply::raw(status, body, "application/json"));
        if (silent)
            shortenRequestLimits();
        LoginScreen::Timings timings = silent ? silentServerTimings() : fastTimings();
        if (unreachable) {
            setAddresses(closedPortUrl(), closedPortUrl(), closedPortUrl());
            timings.guideDelay = 1h; // no connection-failed dialog over the form
        }
        open(timings);
        fill(QStringLiteral("alice"), QStringLiteral("wrong"));
        submit();
        QTRY_VERIFY(!_screen->isBusy());
        QCOMPARE(snack(), message);
        QCOMPARE(SnackBar::current(_window.get())->durationMs(), 5000);
        QCOMPARE(SnackBar::current(_window.get())->backgroundColor(), QColor(0xF4, 0x43, 0x36));
        QCOMPARE(_navigator->top(), _screen.data());
        QVERIFY(!prefs().contains(QStringLiteral("last_username")));
        QCOMPARE(requestsTo("POST", "/api/users/heartbeat"), 0);
    }

    void clientTooOldOpensUpdateDialog() {
        _server->setMinimumClientVersion(QStringLiteral("2.5.0"));
        open();
        fill(QStringLiteral("alice"), QStringLiteral("pw1"));
        submit();
        QTRY_VERIFY(visibleDialog<UpdateRequiredDialog>());
        UpdateRequiredDialog *dialog = visibleDialog<UpdateRequiredDialog>();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("需要更新"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("minVersion"))->text(), QStringLiteral("最低要求版本：v2.5.0"));
        auto *content = dialog->findChild<QLabel *>(QStringLiteral("dialogContent"));
        QCOMPARE(content->text(), QStringLiteral("您的客户端版本过低，请更新到最新版本")); // the server's own text
        QCOMPARE(content->textFormat(), Qt::PlainText);
        QVERIFY(snack().isEmpty());
        // A press outside does not close it; "知道了" does, and the form is usable again.
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_VERIFY(!visibleDialog<UpdateRequiredDialog>());
        QVERIFY(!_screen->isBusy());
        QVERIFY(child<QPushButton>("submitButton")->isVisible());
        QVERIFY(child<QPushButton>("submitButton")->isEnabled());
        QCOMPARE(_server->requestsTo("GET", QStringLiteral("/health")).size() >= 1, true);
    }

    void modeSwitchEmptiesOnlyTheConfirmation() {
        open();
        QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton);
        QCOMPARE(_screen->mode(), LoginScreen::Mode::registration);
        QVERIFY(field("confirmPasswordField")->isVisible());
        QCOMPARE(child<QPushButton>("submitButton")->text(), QStringLiteral("注册"));
        fill(QStringLiteral("dave"), QStringLiteral("secret"));
        field("confirmPasswordField")->setText(QStringLiteral("secret"));
        QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton); // the current mode: nothing
        QCOMPARE(field("confirmPasswordField")->text(), QStringLiteral("secret"));
        QTest::mouseClick(child<QPushButton>("signInModeButton"), Qt::LeftButton);
        QVERIFY(!field("confirmPasswordField")->isVisible());
        QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton);
        QCOMPARE(field("confirmPasswordField")->text(), QString());
        QCOMPARE(field("usernameField")->text(), QStringLiteral("dave"));
        QCOMPARE(field("passwordField")->text(), QStringLiteral("secret"));
    }

    void visibilityToggle() {
        open();
        auto *toggle = _screen->findChild<QAction *>(QStringLiteral("passwordVisibilityToggle"));
        QVERIFY(toggle);
        toggle->trigger();
        QCOMPARE(field("passwordField")->echoMode(), QLineEdit::Normal);
        QCOMPARE(field("confirmPasswordField")->echoMode(), QLineEdit::Password);
        toggle->trigger();
        QCOMPARE(field("passwordField")->echoMode(), QLineEdit::Password);
    }

    void unhealthyServerCountsAsConnected() {
        _server->script("GET", QStringLiteral("/health"), FakeReply::json(503, parsed(R"({"status":"unhealthy"})")), -1);
        open(immediateGuide());
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        QVERIFY(_screen->isConnected());
        QVERIFY(!child<QToolButton>("connectionHelpButton")->isVisible());
        QCOMPARE(requestsTo("GET", "/health"), 1); // one address, probed once
        QCoreApplication::processEvents();
        QVERIFY(!visibleDialog<ConnectionFailedDialog>());
    }

    void probeSkipsEmptyAndRepeatedAddresses() {
        setAddresses(QString(), _server->baseUrl(), _server->baseUrl());
        _server->script("GET", QStringLiteral("/health"), FakeReply::raw(404, ""), -1);
        open();
        QTRY_COMPARE(status(), QStringLiteral("服务器未连接"));
        QCOMPARE(requestsTo("GET", "/health"), 1);
    }

    void silentServersThenConnectionFailedDialog() {
        SilentServer a, b;
        prefs().remove(QStringLiteral("server_url"));
        prefs().setString(QStringLiteral("https_url"), a.baseUrl());
        prefs().setString(QStringLiteral("lan_url"), b.baseUrl());
        shortenRequestLimits();
        open(silentServerTimings());
        QTRY_COMPARE(status(), QStringLiteral("检查连接中..."));
        QVERIFY(_screen->isChecking());
        QTRY_COMPARE(status(), QStringLiteral("服务器未连接"));
        QVERIFY(child<QToolButton>("connectionHelpButton")->isVisible());
        QCOMPARE(a.connectionCount(), 1);
        QCOMPARE(b.connectionCount(), 1);
        QVERIFY(!visibleDialog<ConnectionFailedDialog>()); // not before the delay
        QTRY_VERIFY(visibleDialog<ConnectionFailedDialog>());
        ConnectionFailedDialog *dialog = visibleDialog<ConnectionFailedDialog>();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("服务器连接失败"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("服务器连接失败"));
        // A press outside closes it; the help mark opens it again.
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!visibleDialog<ConnectionFailedDialog>());
        QTest::mouseClick(child<QToolButton>("connectionHelpButton"), Qt::LeftButton);
        QTRY_VERIFY(visibleDialog<ConnectionFailedDialog>());
        QTest::mouseClick(visibleDialog<ConnectionFailedDialog>()->findChild<QPushButton *>(QStringLiteral("okButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!visibleDialog<ConnectionFailedDialog>());
    }

    // A first start: no address at all. Nothing failed; the guide says no server is set and
    // leads to the server-address dialog, whose save probes the new address.
    void firstStartWithoutAnAddressLeadsToTheServerSetting() {
        setAddresses(QString(), QString(), QString());
        open(immediateGuide());
        QTRY_COMPARE(status(), QStringLiteral("尚未设置服务器"));
        QTRY_VERIFY(visibleDialog<ConnectionFailedDialog>());
        ConnectionFailedDialog *guide = visibleDialog<ConnectionFailedDialog>();
        QCOMPARE(guide->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("尚未设置服务器"));
        QVERIFY(!guide->findChild<QPushButton *>(QStringLiteral("okButton")));
        QTest::mouseClick(guide->findChild<QPushButton *>(QStringLiteral("configureServerButton")), Qt::LeftButton);
        QTRY_VERIFY(visibleDialog<ServerConfigDialog>());
        ServerConfigDialog *dialog = visibleDialog<ServerConfigDialog>();
        dialog->form()->addressField()->lineEdit()->setText(_server->baseUrl());
        QTest::mouseClick(dialog->form()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!visibleDialog<ServerConfigDialog>());
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), _server->baseUrl());
    }

    void noConnectionDialogWhileSigningIn() {
        SilentServer silent;
        setAddresses(silent.baseUrl(), silent.baseUrl(), silent.baseUrl());
        shortenRequestLimits();
        open(silentServerTimings(immediateGuide()));
        fill(QStringLiteral("alice"), QStringLiteral("pw1"));
        submit(); // its own probe of the silent address outlasts the screen's
        QVERIFY(_screen->isBusy());
        QTRY_COMPARE(status(), QStringLiteral("服务器未连接"));
        QVERIFY(_screen->isBusy());
        QTRY_VERIFY(!_screen->isBusy());
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QVERIFY(!visibleDialog<ConnectionFailedDialog>());
    }

    void savedAddressIsProbedAgain() {
        open();
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        const int probes = requestsTo("GET", "/health");
        QTest::mouseClick(child<QToolButton>("serverConfigButton"), Qt::LeftButton);
        QTRY_VERIFY(visibleDialog<ServerConfigDialog>());
        ServerConfigDialog *dialog = visibleDialog<ServerConfigDialog>();
        QTest::mouseClick(dialog->form()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!visibleDialog<ServerConfigDialog>());
        QCOMPARE(snack(), QStringLiteral("服务器地址已保存"));
        QTRY_COMPARE(requestsTo("GET", "/health"), probes + 1);
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));

        // Closed without saving: no new probe.
        QTest::mouseClick(child<QToolButton>("serverConfigButton"), Qt::LeftButton);
        QTRY_VERIFY(visibleDialog<ServerConfigDialog>());
        visibleDialog<ServerConfigDialog>()->reject();
        QCoreApplication::processEvents(); // the screen takes the dialog's answer
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(requestsTo("GET", "/health"), probes + 1);
    }

    // The status line follows the latest word from the server: a sign-in that cannot reach it
    // after a probe that did turns it to "服务器未连接", one that the server answers back.
    void statusFollowsTheLatestSignIn() {
        open();
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        _server->script("POST", QStringLiteral("/api/auth/login"), FakeReply::dropped(), -1);
        fill(QStringLiteral("alice"), QStringLiteral("pw1"));
        submit();
        QTRY_VERIFY(!_screen->isBusy());
        QCOMPARE(status(), QStringLiteral("服务器未连接"));
        _server->clearScripts();
        _server->script("POST", QStringLiteral("/api/auth/login"),
                        FakeReply::json(401, parsed(R"({"success":false,"message":"x"})")), -1);
        submit();
        QTRY_VERIFY(!_screen->isBusy());
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        QVERIFY(waitForNoWorkInFlight());
    }

    // A registration is a request too: one that cannot reach the server turns the line red.
    void statusFollowsTheLatestRegistration() {
        open();
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        _server->script("POST", QStringLiteral("/api/auth/register"), FakeReply::dropped(), -1);
        QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton);
        fill(QStringLiteral("bob"), QStringLiteral("abc"));
        field("confirmPasswordField")->setText(QStringLiteral("abc"));
        submit();
        QTRY_VERIFY(requestsTo("POST", "/api/auth/register") >= 1);
        QTRY_VERIFY(!_screen->isBusy());
        QCOMPARE(status(), QStringLiteral("服务器未连接"));
        QVERIFY(waitForNoWorkInFlight());
    }

    void closedDuringSignInShowsNothing() {
        FakeReply slow = FakeReply::json(401, parsed(R"({"success":false,"message":"x"})"));
        slow.delayMs = 150; // within the client's time limit
        _server->script("POST", QStringLiteral("/api/auth/login"), slow);
        open();
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        fill(QStringLiteral("alice"), QStringLiteral("wrong"));
        submit();
        QTRY_COMPARE(requestsTo("POST", "/api/auth/login"), 1);
        _navigator->pushAndRemoveAll(new QWidget); // the screen goes while the answer is on its way
        QVERIFY(!PageGuard(_screen.data()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!_screen);
        QVERIFY(waitForNoWorkInFlight()); // the answer arrives after the screen has gone
        QCoreApplication::processEvents();
        QVERIFY(snack().isEmpty());
        QVERIFY(!visibleDialog<UpdateRequiredDialog>());
    }

    void dialogOverAnotherTakesItsPresses() {
        open();
        auto *update = new UpdateRequiredDialog(QStringLiteral("请更新"), std::nullopt, _screen);
        update->showOverWindow();
        QVERIFY(!update->findChild<QLabel *>(QStringLiteral("minVersion"))); // no version known
        auto *failed = new ConnectionFailedDialog(_screen);
        failed->showOverWindow();
        // Keys aimed at the dialog beneath act in the top one: Escape closes it, not the
        // update dialog, which gets the focus back.
        auto *updateOk = update->findChild<QPushButton *>(QStringLiteral("okButton"));
        QTRY_COMPARE(QApplication::focusWidget(), failed->findChild<QPushButton *>(QStringLiteral("okButton")));
        QTest::keyClick(updateOk, Qt::Key_Escape);
        QVERIFY(!failed->isVisible());
        QVERIFY(update->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), updateOk);
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(update->isVisible());
        QTest::mouseClick(update->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(!update->isVisible());
    }

    // With the update dialog open after a sign-in, keys aimed at the password field behind act
    // in the dialog: Escape leaves it open (it must be answered), Tab stays in it, Enter is
    // "知道了". No second sign-in starts, and the focus goes back to the password field.
    void keysBehindUpdateDialogNeverSignInAgain() {
        _server->script("POST", QStringLiteral("/api/auth/login"),
                        FakeReply::json(426, parsed(R"({"message":"请更新","min_version":"2.5.0"})")), -1);
        open();
        fill(QStringLiteral("alice"), QStringLiteral("pw1"));
        QLineEdit *password = field("passwordField");
        password->setFocus();
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY(visibleDialog<UpdateRequiredDialog>());
        UpdateRequiredDialog *dialog = visibleDialog<UpdateRequiredDialog>();
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        QTRY_COMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(password, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QTest::keyClick(password, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY(!visibleDialog<UpdateRequiredDialog>());
        QTRY_COMPARE(QApplication::focusWidget(), password);
        QCoreApplication::processEvents();
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(requestsTo("POST", "/api/auth/login"), 1);
        QVERIFY(!_screen->isBusy());
    }

    // The server-address dialog opened from the keyboard: Enter aimed at the filled-in form
    // behind signs nobody in, Escape closes the dialog, and the focus is back on its button.
    void keysBehindServerDialogNeverSignIn() {
        open();
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        fill(QStringLiteral("alice"), QStringLiteral("pw1"));
        auto *serverButton = child<QToolButton>("serverConfigButton");
        serverButton->setFocus();
        QTest::keyClick(serverButton, Qt::Key_Space);
        QTRY_VERIFY(visibleDialog<ServerConfigDialog>());
        ServerConfigDialog *dialog = visibleDialog<ServerConfigDialog>();
        QTRY_COMPARE(QApplication::focusWidget(), dialog->form()->addressField()->lineEdit());
        QTest::keyClick(field("passwordField"), Qt::Key_Return);
        QTest::keyClick(field("usernameField"), Qt::Key_Escape);
        QTRY_VERIFY(!visibleDialog<ServerConfigDialog>());
        QTRY_COMPARE(QApplication::focusWidget(), serverButton);
        QCoreApplication::processEvents();
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(requestsTo("POST", "/api/auth/login"), 0);
    }

    // Saved from the keyboard, the address dialog hands the focus to the user name: signing in
    // comes next. Even a filled-in name takes it.
    void savedAddressLeadsToTheUserName() {
        open();
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        fill(QStringLiteral("alice"), QString());
        auto *serverButton = child<QToolButton>("serverConfigButton");
        serverButton->setFocus();
        QTest::keyClick(serverButton, Qt::Key_Space);
        QTRY_VERIFY(visibleDialog<ServerConfigDialog>());
        ServerConfigDialog *dialog = visibleDialog<ServerConfigDialog>();
        QTRY_COMPARE(QApplication::focusWidget(), dialog->form()->addressField()->lineEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->form()->saveButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!visibleDialog<ServerConfigDialog>());
        QCOMPARE(snack(), QStringLiteral("服务器地址已保存"));
        QTRY_COMPARE(QApplication::focusWidget(), field("usernameField"));
        // It stays there once the saved address has been probed again.
        QTRY_COMPARE(status(), QStringLiteral("服务器已连接"));
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), field("usernameField"));
    }

    // Tab goes through the form top to bottom, then the help mark (while no server answers)
    // and the server button, and comes round; every stop shows a focus mark.
    void tabOrder_data() {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("sign-in, no server")
            << false << false
            << QStringList{"signInModeButton", "registerModeButton", "usernameField",        "passwordField",
                           "passwordVisibilityToggle", "submitButton", "connectionHelpButton", "serverConfigButton"};
        QTest::newRow("registration, server answers")
            << true << true
            << QStringList{"signInModeButton", "registerModeButton",   "usernameField",         "passwordField",
                           "passwordVisibilityToggle", "confirmPasswordField", "confirmVisibilityToggle", "submitButton",
                           "serverConfigButton"};
    }
    void tabOrder() {
        QFETCH(bool, registration);
        QFETCH(bool, reachable);
        QFETCH(QStringList, stops);
        AppThemeApplier::apply(AppStyleService::instance().getCurrentTheme());
        if (!reachable)
            setAddresses(closedPortUrl(), closedPortUrl(), closedPortUrl());
        LoginScreen::Timings timings = fastTimings();
        timings.guideDelay = 1h; // no connection-failed dialog over the form
        open(timings);
        QTRY_COMPARE(status(), reachable ? QStringLiteral("服务器已连接") : QStringLiteral("服务器未连接"));
        if (registration)
            QTest::mouseClick(child<QPushButton>("registerModeButton"), Qt::LeftButton);
        const TabWalk walk = walkTabChain(child<QPushButton>("signInModeButton"));
        QCOMPARE(walk.stops, stops);
        QCOMPARE(walk.unmarked, QStringList());
        // The eye button works from the keyboard.
        QTest::keyClick(child<QToolButton>("passwordVisibilityToggle"), Qt::Key_Space);
        QCOMPARE(field("passwordField")->echoMode(), QLineEdit::Normal);
    }

    void closedDuringProbeShowsNothing() {
        SilentServer silent;
        setAddresses(silent.baseUrl(), silent.baseUrl(), silent.baseUrl());
        shortenRequestLimits();
        open(silentServerTimings(immediateGuide()));
        QTRY_COMPARE(silent.connectionCount(), 1);
        delete _screen.data();
        QVERIFY(waitForNoWorkInFlight()); // the probe runs out its time limit
        QCoreApplication::processEvents();
        QVERIFY(!visibleDialog<ConnectionFailedDialog>());
    }
};

QTEST_MAIN(TstLoginScreen)
#include "tst_login_screen.moc"
