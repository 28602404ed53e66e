// Start-up: base address, automatic sign-in with a stored token (accepted and refused by the
// suite's server), the application window, a style change at run time, and the built
// application starting and quitting.
#include "api_seeder.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/startup.h"
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "notifications/notification_settings_service.h"
#include "screens/auth/login_screen.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "test_support.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
Preferences &prefs() { return Preferences::instance(); }
ApiService &api() { return ApiService::instance(); }

QString topClass(const MainWindow &window) {
    return QString::fromLatin1(window.pages()->currentWidget()->metaObject()->className());
}
} // namespace

class TstStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;

    void storeToken(qint64 userId) {
        prefs().setString(QStringLiteral("current_username"), QStringLiteral("alice"));
        api().setToken(_server->issueToken(userId));
    }
    // The suite's server (VALDRIN_TEST_SERVER_URL), whereupon this case's fake takes no part;
    // else this case's fake.
    QString suiteServer() {
        if (const std::optional<QString> other = DualModeWorkspace::externalServerUrl()) {
            _server.reset();
            return *other;
        }
        return _server->baseUrl();
    }

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        AppStyleService::resetForTests();
        UserStatusService::resetForTests(UserStatusService::Intervals{});
        // The home screen reached after sign-in reads the notification toggles over this case's server.
        NotificationSettingsService::resetForTests();
        Startup::setAutoLoginUserForTests(std::nullopt);
        _server = std::make_unique<FakeBusinessServer>();
        _server->start();
        _server->addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
    }
    void cleanup() {
        // The home screen's loads are answered and handled before their services are replaced.
        for (int round = 0; round < 2 && _server; ++round) {
            QTRY_COMPARE(_server->replies().size(), _server->requests().size());
            QCoreApplication::processEvents();
        }
        UserStatusService::resetForTests(UserStatusService::Intervals{});
        _server.reset();
        _env.reset();
    }

    void baseAddress_data() {
        QTest::addColumn<QVariant>("serverUrl"); // null: not stored
        QTest::addColumn<QVariant>("httpsUrl");
        QTest::addColumn<QString>("expectedBase");
        QTest::addColumn<QString>("line");
        const QString configured = QStringLiteral("API 服务已初始化，优先使用配置的服务器地址: ");
        const QString savedHttps = QStringLiteral("API 服务已初始化，使用保存的 HTTPS 地址: ");
        // No address the user saved: no base address at all, never a built-in one.
        const QString none = QStringLiteral("API 服务已初始化，尚未设置服务器地址");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QString() << none;
        QTest::newRow("server_url") << QVariant("http://10.0.0.1:9000/") << QVariant("https://h")
                                    << "http://10.0.0.1:9000" << configured + "http://10.0.0.1:9000/";
        QTest::newRow("server_url empty, https_url") << QVariant("") << QVariant("https://h") << "https://h"
                                                     << savedHttps + "https://h";
        QTest::newRow("https_url stored empty") << QVariant() << QVariant("") << QString() << none;
        QTest::newRow("both stored empty") << QVariant("") << QVariant("") << QString() << none;
    }
    void baseAddress() {
        QFETCH(QVariant, serverUrl);
        QFETCH(QVariant, httpsUrl);
        QFETCH(QString, expectedBase);
        QFETCH(QString, line);
        forgetServerAddresses();
        if (!serverUrl.isNull())
            prefs().setString(QStringLiteral("server_url"), serverUrl.toString());
        if (!httpsUrl.isNull())
            prefs().setString(QStringLiteral("https_url"), httpsUrl.toString());
        LogCapture log;
        await(Startup::initializeApiService());
        QCOMPARE(api().baseUrl(), expectedBase);
        QVERIFY(log.lines().contains(line));
    }

    void noTokenMakesNoRequest() {
        prefs().setString(QStringLiteral("server_url"), _server->baseUrl());
        LogCapture log;
        await(Startup::prepare());
        QVERIFY(_server->requests().isEmpty());
        QVERIFY(!Startup::autoLoginUser());
        QVERIFY(!log.contains(QStringLiteral("检测到已保存的 Token")));
        QVERIFY(log.contains(QStringLiteral("SQLite 引擎可用")));
    }

    // The token of a user registered through the API signs that user in. This case follows the
    // suite's server.
    void acceptedTokenParksTheUser() {
        const QString url = suiteServer();
        prefs().setString(QStringLiteral("server_url"), url);
        const QString name = uniqueUsername(QStringLiteral("alice"));
        prefs().setString(QStringLiteral("current_username"), name);
        api().setToken(ApiSeeder::registerUser(url, name, QStringLiteral("pw1")).token);
        LogCapture log;
        await(Startup::initializeApiService());
        QVERIFY(log.lines().contains(QStringLiteral("检测到已保存的 Token，尝试自动登录（将尝试多个服务器地址）...")));
        QVERIFY(log.lines().contains(QStringLiteral("自动登录成功，用户: ") + name));
        QCOMPARE(Startup::autoLoginUser()->username, name);
        QVERIFY(api().getToken().has_value());
        // Taken once.
        QCOMPARE(Startup::takeAutoLoginUser()->username, name);
        QVERIFY(!Startup::takeAutoLoginUser());
    }

    // This case follows the suite's server.
    void refusedTokenIsRemovedWithTheName() {
        prefs().setString(QStringLiteral("server_url"), suiteServer());
        api().setToken(QStringLiteral("not-a-token"));
        prefs().setString(QStringLiteral("current_username"), QStringLiteral("alice"));
        LogCapture log;
        await(Startup::initializeApiService());
        QVERIFY(log.lines().contains(QStringLiteral("自动登录失败：Token 无效或所有服务器地址都不可用")));
        QVERIFY(!api().getToken());
        QVERIFY(!prefs().contains(QStringLiteral("current_username")));
        QVERIFY(!Startup::autoLoginUser());
    }

    // Servers that cannot be reached have not refused the token: it stays for the next start,
    // which signs in once a server answers.
    void unreachableServersKeepTheToken() {
        // Only the silent server's probe runs into this limit.
        ApiService::resetForTests(fastTimeouts(kUnansweredRequestLimit));
        SilentServer silent;
        prefs().setString(QStringLiteral("server_url"), closedPortUrl());
        prefs().setString(QStringLiteral("https_url"), silent.baseUrl());
        prefs().setString(QStringLiteral("lan_url"), closedPortUrl());
        storeToken(1);
        const std::optional<QString> token = api().getToken();
        await(Startup::initializeApiService());
        QCOMPARE(api().getToken(), token);
        QCOMPARE(prefs().getString(QStringLiteral("current_username")), QStringLiteral("alice"));
        QVERIFY(!Startup::autoLoginUser());

        ApiService::resetForTests(fastTimeouts());
        prefs().setString(QStringLiteral("server_url"), _server->baseUrl());
        await(Startup::initializeApiService());
        QCOMPARE(Startup::autoLoginUser()->username, QStringLiteral("alice"));
    }

    void windowOpensAtSignIn() {
        prefs().setString(QStringLiteral("server_url"), _server->baseUrl());
        await(Startup::prepare());
        auto window = Startup::createApplicationWindow();
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Valdrin"));
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
        // Qt's own words in its file dialog, also those its translation file lacks.
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
                 QStringLiteral("文件夹"));
        QCOMPARE(window->pages()->count(), 1);
        QCOMPARE(topClass(*window), QStringLiteral("LoginScreen"));
        QCOMPARE(window->pages()->currentWidget()->property("routeName").toString(), QStringLiteral("/"));
        const QStringList families = QApplication::font().families();
        QVERIFY(families.contains(QStringLiteral("Noto Sans SC")));
        QVERIFY(families.contains(QStringLiteral("Noto Sans CJK SC")));
        // The sign-in screen's start-up work (queued until it is on its stack) runs and its
        // requests end: none of them checks a token.
        QCoreApplication::processEvents();
        QVERIFY(waitForNoWorkInFlight());
        QVERIFY(_server->requestsTo("GET", QStringLiteral("/api/auth/me")).isEmpty());
    }

    void storedTokenGoesHomeWithoutAsking() {
        prefs().setString(QStringLiteral("server_url"), _server->baseUrl());
        storeToken(1);
        await(Startup::prepare());
        QCOMPARE(_server->requestsTo("GET", QStringLiteral("/api/auth/me")).size(), 1);
        auto window = Startup::createApplicationWindow();
        window->show();
        QTRY_COMPARE(topClass(*window), QStringLiteral("HomeScreen"));
        QCOMPARE(window->pages()->count(), 1);
        // Not checked again; the home screen's workspace dashboard and personal center each read
        // the record at most once.
        QVERIFY(_server->requestsTo("GET", QStringLiteral("/api/auth/me")).size() <= 3);
        QCOMPARE(_server->requestsTo("POST", QStringLiteral("/api/auth/login")).size(), 0);
        QCOMPARE(_server->requestsTo("POST", QStringLiteral("/api/users/heartbeat")).size(), 1);
        QVERIFY(!Startup::autoLoginUser());

        // Signed out later in the same process: a fresh sign-in screen finds no parked user.
        api().clearToken();
        Navigator *navigator = Navigator::of(window->pages()->currentWidget());
        navigator->pushAndRemoveAll(new LoginScreen);
        // Its queued hand-off of the automatic sign-in runs, and what it sends ends.
        QCoreApplication::processEvents();
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(topClass(*window), QStringLiteral("LoginScreen"));
        QCOMPARE(navigator->depth(), 1);
    }

    void styleChangeRestylesTheOpenScreen() {
        prefs().setString(QStringLiteral("server_url"), _server->baseUrl());
        await(Startup::prepare());
        auto window = Startup::createApplicationWindow();
        window->show();
        QWidget *screen = window->pages()->currentWidget();
        auto *button = screen->findChild<QPushButton *>(QStringLiteral("submitButton"));
        const auto fill = [button] {
            const QImage image = button->grab().toImage();
            return image.pixelColor(image.width() / 8, image.height() / 2);
        };
        QCOMPARE(fill(), QColor(QStringLiteral("#4CAF50"))); // cupertino: white on green
        const QString sheetBefore = qApp->styleSheet();
        await(AppStyleService::instance().setStyle(AppStyle::material));
        QCOMPARE(window->pages()->currentWidget(), screen); // the same screen
        QCOMPARE(fill(), QColor(Qt::white)); // the other styles: green on white
        QVERIFY(qApp->styleSheet() != sheetBefore);
    }

    void applicationStartsAndQuits() {
        QTemporaryDir home;
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Long enough for the sign-in screen's first probe of the closed addresses to end on a
        // loaded machine: a quit with the probe still on its way leaves its request suspended,
        // which the sanitizer build reports as leaked.
        environment.insert(QStringLiteral("VALDRIN_QUIT_AFTER_MS"), QStringLiteral("6000"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        // The sign-in screen probes the stored addresses at once: keep them on this machine.
        {
            QSettings settings(home.path() + QStringLiteral("/config/Valdrin/Valdrin.conf"), QSettings::IniFormat);
            const QString closed = closedPortUrl();
            for (const char *key : {"server_url", "https_url", "lan_url"})
                settings.setValue(QString::fromLatin1(key), closed);
        }
        app.setProcessEnvironment(environment);
        // ctest names the built application, so that this program is the same in every build folder.
        const QString appPath = qEnvironmentVariable("VALDRIN_APP_PATH");
        QVERIFY2(!appPath.isEmpty(), "VALDRIN_APP_PATH is not set: run through ctest");
        app.start(appPath, {});
        QVERIFY(app.waitForStarted());
        QVERIFY(app.waitForFinished(20000));
        const QString output = QString::fromUtf8(app.readAllStandardError() + app.readAllStandardOutput());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("API 服务已初始化，优先使用配置的服务器地址: http://127.0.0.1:")),
                 qPrintable(output));
#ifndef Q_OS_WIN
        // Every file the run left (settings, the database, caches of the libraries it loads) is
        // its owner's alone: made so from its first byte, or taken back at start (the settings
        // file written above by this test).
        QStringList open;
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString file = files.next();
            ++count;
            if (QFile::permissions(file) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
                open << file;
        }
        QVERIFY(count >= 1); // at least the settings
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char('\n'))));
#endif
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
