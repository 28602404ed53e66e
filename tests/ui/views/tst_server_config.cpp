// The server-address screen and dialog: validation, connection test verdicts (the healthy one
// from the suite's server's own probe), save, storage rules and the quick-address highlight.
#include "constants/server_defaults.h"
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "feedback/snack_bar.h"
#include "files/file_write.h"
#include "rules/server_url_rules.h"
#include "screens/settings/server_config_screen.h"
#include "servers/silent_tls_server.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/server_addresses.h"
#include "services/server_health_check.h"
#include "styling/app_theme_applier.h"
#include "tab_walk.h"
#include "test_support.h"
#include "views/server/connection_test_result_box.h"
#include "views/server/server_config_dialog.h"
#include "views/server/server_url_field.h"
#include "widgets/busy_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using QuickConfig = ServerUrlRules::QuickConfig;

namespace {
// The forms under test use this same store, so a case sets up its starting state here before it
// makes a screen, and reads the outcome here afterwards.
Preferences &prefs() { return Preferences::instance(); }

// How the fake server answers "/health" (or where the address points).
using Setup = std::function<QString(FakeBusinessServer &)>;

// The scripted reply has to serve more than one probe: verdicts() tests the same address first
// from the screen and then from the dialog.
QString scripted(FakeBusinessServer &server, const FakeReply &reply) {
    server.script("GET", QStringLiteral("/health"), reply, -1);
    return server.baseUrl();
}

FakeJson parsed(const char *text) { return FakeJson::parse(text); }

// Finds the dialog among the top-level widgets, because collect() keeps no pointer to it. The
// visibility check matters: a dialog that has been closed can still exist until its deferred
// deletion runs, and must not be taken for an open one. The result is null when none is open,
// which dialogSaveReturnsTrueAndCloses() uses as its proof of closing.
ServerConfigDialog *openDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ServerConfigDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Types the text as key events, so the field sees a user's edit and QLineEdit emits textEdited as
// well as textChanged. The clear() before it is a programmatic change and emits textChanged alone.
// With an empty text no key is sent, so the call merely clears the field.
void setField(ServerUrlField *field, const QString &text) {
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
}
} // namespace

// Lets QTest hold the function in a data column, for addColumn and QFETCH in verdicts(). It stands
// outside the unnamed namespace because the macro specialises a Qt template and must be used at
// global scope.
Q_DECLARE_METATYPE(Setup)

class TstServerConfig : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    // Made anew for each case, so the request counts that the cases compare start from zero.
    std::unique_ptr<FakeBusinessServer> _server;
    // Parent of the screens and context of the dialogs; destroying it destroys whatever screen a
    // case has left in it.
    std::unique_ptr<QWidget> _window;
    // The base address in use once the stored addresses are forgotten. Cases compare against it to
    // show that a test or an edit of a quick address has not switched the server.
    QString _baseAtStart;

    // A screen in a shown window, with a test time limit that a loaded CI machine (two cores,
    // sanitizers) still answers within; a case against a silent server passes a short one.
    ServerConfigScreen *makeScreen(std::chrono::milliseconds limit = kAnsweredRequestLimit) {
        // The window owns the screen, so callers keep a plain pointer and delete nothing. The
        // layout it is added to is the one init() installs; without that, layout() would be null
        // here.
        auto *screen = new ServerConfigScreen(limit, _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        return screen;
    }

    // Searches all descendants by object name, not just direct children, so a case need not know
    // how deeply the screen nests its labels and chips.
    template <typename T>
    T *child(QObject *parent, const char *name) {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            failCase(QStringLiteral("no widget ") + QLatin1String(name));
        return w;
    }

    // Opens the dialog through showServerConfigDialog; `result` receives its answer.
    struct OpenDialog {
        std::optional<std::optional<bool>> result;
        QCoro::Task<> runner;
    };
    // Runs the dialog and stores its answer in two levels. While the outer optional is empty the
    // dialog is still open; an outer value holding an empty inner one means closed without saving;
    // an inner true means saved. The coroutine writes through the pointer when the dialog ends, so
    // a case has to wait for `result` before its local variable goes out of scope.
    static QCoro::Task<> collect(QWidget *context, std::optional<std::optional<bool>> *result,
                                 std::chrono::milliseconds limit = kAnsweredRequestLimit) {
        const std::optional<bool> answer = co_await showServerConfigDialog(context, limit);
        *result = answer;
    }

private slots:
    void init() {
        // The environment comes first and goes last in cleanup(), so the preferences and the
        // server are used only while it exists.
        _env = std::make_unique<TestEnvironment>();
        // These forms are about the stored addresses and their defaults, so every case starts
        // with none stored; a case probes only an address it names itself.
        forgetServerAddresses();
        // Read after the addresses are forgotten; read earlier, it could hold an address that no
        // case starts with.
        _baseAtStart = ApiService::instance().baseUrl();
        AppStyleService::resetForTests();
        // A scale of 1.0 leaves the bars' durations unscaled, as several cases read a bar's
        // message after the click that caused it.
        SnackBar::setDurationScaleForTests(1.0);
        _server = std::make_unique<FakeBusinessServer>();
        _server->start();
        _window = std::make_unique<QWidget>();
        _window->resize(900, 800);
        // Constructing the layout with the window as parent installs it there; makeScreen() relies
        // on finding it.
        new QVBoxLayout(_window.get());
        _window->show();
        // The focus and geometry checks of later cases need a window that is really on screen, so
        // a case does not begin before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    // Takes down in the reverse order of init(): the window goes first, so its forms are destroyed
    // while the server and the environment they worked with still exist.
    void cleanup() {
        _window.reset();
        _server.reset();
        _env.reset();
    }

    void validation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "请输入服务器地址";
        QTest::newRow("blanks") << "   " << "请输入服务器地址";
        QTest::newRow("upper-case scheme") << "HTTPS://a" << "地址必须以 http:// 或 https:// 开头";
        QTest::newRow("other scheme") << "ftp://a.b" << "地址必须以 http:// 或 https:// 开头";
        QTest::newRow("javascript") << "javascript:alert(1)" << "地址必须以 http:// 或 https:// 开头";
        QTest::newRow("no host") << "https://" << "请输入有效的服务器地址";
        QTest::newRow("bad form") << "http://a b" << "地址格式不正确";
        // Blanks around the address are no error, since the forms trim them before storing; a port
        // and a path are accepted too.
        QTest::newRow("blanks around") << "  https://h:8443/api/  " << "";
        QTest::newRow("lan") << "http://192.168.1.5:9000" << "";
    }
    void validation() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // An accepted address gives no value, which becomes the empty string here, so accepted and
        // refused rows share one comparison.
        QCOMPARE(ServerUrlRules::validate(text).value_or(QString()), error);
    }

    // The built-in addresses are hints only: no field holds one, no address is in use.
    void openingOffersDefaultsAsHintsAndStoresNothing() {
        auto *screen = makeScreen();
        QCOMPARE(screen->form()->addressField()->text(), QString());
        QCOMPARE(screen->form()->httpsField()->text(), QString());
        QCOMPARE(screen->form()->lanField()->text(), QString());
        QCOMPARE(screen->form()->httpsField()->lineEdit()->placeholderText(), ServerDefaults::httpsUrl);
        QCOMPARE(screen->form()->lanField()->lineEdit()->placeholderText(), ServerDefaults::lanUrl);
        QVERIFY(!screen->form()->currentSection()->isVisible());
        QCOMPARE(screen->form()->selectedQuickConfig(), QuickConfig::none);
        // contains() and not getString(): a key that is stored empty and a key that is absent both
        // read as an empty string, and this case claims that nothing was written at all.
        QVERIFY(!prefs().contains(QStringLiteral("https_url")));
        QVERIFY(!prefs().contains(QStringLiteral("lan_url")));
        QVERIFY(!prefs().contains(QStringLiteral("server_url")));
    }

    // An empty quick address is simply not set: it blocks neither the test nor the save, and
    // the save leaves it as it was (stored empty, or not stored at all).
    void emptyQuickAddressesAreValidAndLeftAsStored() {
        // The two quick addresses start in the two possible empty states: https_url is stored as
        // an empty text and lan_url is absent. The checks after the save expect each to be still
        // in its own state.
        prefs().setString(QStringLiteral("https_url"), QString());
        prefs().setString(QStringLiteral("server_url"), _server->baseUrl());
        auto *screen = makeScreen();
        QCOMPARE(screen->form()->httpsField()->text(), QString());
        QCOMPARE(child<QLabel>(screen, "infoHttpsLine")->text(), QStringLiteral("• HTTPS 地址：未设置（内网穿透）"));
        // Nothing is typed into the address field: the probe counted below goes to the server_url
        // stored above, which the screen has loaded.
        QTest::mouseClick(screen->form()->testButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->form()->testResult().has_value());
        QCOMPARE(screen->form()->httpsField()->errorText(), QString());
        QCOMPARE(screen->form()->lanField()->errorText(), QString());
        // Exactly one request: the test asks the address field's server and does not go on to the
        // quick addresses.
        QCOMPARE(_server->requests().size(), 1);
        QTest::mouseClick(screen->form()->saveButton(), Qt::LeftButton);
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), _server->baseUrl());
        QCOMPARE(prefs().getString(QStringLiteral("https_url")), QString());
        QVERIFY(!prefs().contains(QStringLiteral("lan_url")));
        // A quick address that is typed must still be an address.
        setField(screen->form()->lanField(), QStringLiteral("192.168.1.5"));
        QTest::mouseClick(screen->form()->saveButton(), Qt::LeftButton);
        QCOMPARE(screen->form()->lanField()->errorText(), QStringLiteral("地址必须以 http:// 或 https:// 开头"));
    }

    void verdicts_data() {
        // A column holds a function and not an address because QTest runs this data function
        // before init() creates the server of a row. The test calls the function later, with the
        // server that belongs to that row.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("screenVerdict");
        QTest::addColumn<QString>("dialogVerdict");
        QTest::addColumn<bool>("green");
        // The suite's server when one is named: its health probe as it answers.
        QTest::newRow("healthy") << Setup([](FakeBusinessServer &s) { return DualModeWorkspace::externalServerUrl().value_or(s.baseUrl()); })
                                 << "连接成功！服务器运行正常" << "连接成功！" << true;
        // An HTTP 200 with another status word still counts as a success. The screen repeats the
        // server's word, while the dialog's shorter text leaves it out.
        QTest::newRow("other status") << Setup([](FakeBusinessServer &s) {
            return scripted(s, FakeReply::json(200, parsed(R"({"status":"degraded"})")));
        }) << "连接成功，但服务器状态异常：degraded" << "连接成功，但状态异常" << true;
        // A missing status is reported as the word "null" and counts as abnormal, unlike a status
        // of the wrong type in the next row.
        QTest::newRow("no status") << Setup([](FakeBusinessServer &s) {
            return scripted(s, FakeReply::json(200, parsed(R"({"ok":true})")));
        }) << "连接成功，但服务器状态异常：null" << "连接成功，但状态异常" << true;
        // A number is not a status word, so the verdict falls back to the HTTP code, the same text
        // a body that is not JSON gets.
        QTest::newRow("status not a text") << Setup([](FakeBusinessServer &s) {
            return scripted(s, FakeReply::json(200, parsed(R"({"status":1})")));
        }) << "连接成功！服务器响应正常（状态码：200）" << "连接成功！" << true;
        QTest::newRow("not JSON") << Setup([](FakeBusinessServer &s) {
            return scripted(s, FakeReply::raw(200, "OK"));
        }) << "连接成功！服务器响应正常（状态码：200）" << "连接成功！" << true;
        // A 503 is green although it is an HTTP error: the server was reached and says itself that
        // it is unhealthy. The 404 below is red, so it is not the answer alone that makes a
        // success.
        QTest::newRow("503") << Setup([](FakeBusinessServer &s) {
            return scripted(s, FakeReply::json(503, parsed(R"({"status":"unhealthy"})")));
        }) << "连接成功，但服务器健康检查失败（数据库可能未连接）" << "连接成功，数据库未连接" << true;
        QTest::newRow("404") << Setup([](FakeBusinessServer &s) { return scripted(s, FakeReply::raw(404, "")); })
                             << "连接失败：服务器返回错误（状态码：404）" << "连接失败：状态码 404" << false;
        // Here the connection is accepted but no reply follows, so the row ends by the time limit.
        // A refused connection, in the next row, fails at once and gets a different text.
        QTest::newRow("silent") << Setup([](FakeBusinessServer &s) { return scripted(s, FakeReply::silence()); })
                                << "连接失败：请求超时，请检查服务器地址和网络连接" << "连接超时" << false;
        QTest::newRow("refused") << Setup([](FakeBusinessServer &) { return closedPortUrl(); })
                                 << "连接失败：无法连接到服务器，请检查：\n1. 服务器地址是否正确\n"
                                    "2. 是否与服务器在同一网络（内网）\n3. 防火墙是否阻止连接"
                                 << "无法连接到服务器" << false;
        // Any other failure: the dialog's short word says why too.
        // A certificate nobody vouches for.
        QTest::newRow("untrusted certificate") << Setup([](FakeBusinessServer &) {
            // Owned by the application object, so the server outlives this function: the address
            // is probed twice later on, from the screen and from the dialog.
            return (new SilentTlsServer(SilentTlsServer::Protocol::http11, qApp))->url();
        }) << "连接失败：安全连接（SSL）建立失败" << "连接失败：安全连接（SSL）建立失败" << false;
    }
    void verdicts() {
        QFETCH(Setup, setup);
        QFETCH(QString, screenVerdict);
        QFETCH(QString, dialogVerdict);
        QFETCH(bool, green);
        const QString address = setup(*_server);
        // The silent row has to sit out its whole limit twice, so it alone gets the short one.
        // Wrapping the name in QByteArray makes this a comparison of contents; two plain char
        // pointers would be compared by address.
        const std::chrono::milliseconds limit =
            QTest::currentDataTag() == QByteArray("silent") ? kUnansweredRequestLimit : kAnsweredRequestLimit;

        auto *screen = makeScreen(limit);
        setField(screen->form()->addressField(), address);
        QTest::mouseClick(screen->form()->testButton(), Qt::LeftButton);
        // The busy state is read straight after the click, before QTRY_VERIFY runs the event loop
        // that brings the answer. While testing, the address is locked but saving stays possible.
        QVERIFY(screen->form()->isTesting());
        QCOMPARE(screen->form()->testButton()->text(), QStringLiteral("测试中..."));
        QVERIFY(!screen->form()->addressField()->isEnabled());
        QVERIFY(screen->form()->saveButton()->isEnabled());
        QTRY_VERIFY(!screen->form()->isTesting());
        QCOMPARE(screen->form()->testResult(), screenVerdict);
        auto *box = screen->form()->resultBox();
        QVERIFY(box->isVisible());
        QCOMPARE(box->isSuccess(), green);
        // The elapsed time differs from run to run, so the text is checked at both ends around it:
        // the verdict with " (" in front and "s)" behind.
        QVERIFY(box->text().startsWith(screenVerdict + QStringLiteral(" (")));
        QVERIFY(box->text().endsWith(QStringLiteral("s)")));
        QCOMPARE(screen->form()->testButton()->text(), QStringLiteral("测试连接"));
        // The test stores nothing and leaves the base address alone.
        QVERIFY(!prefs().contains(QStringLiteral("server_url")));
        QCOMPARE(ApiService::instance().baseUrl(), _baseAtStart); // untouched

        // Stored only now, because the screen half has just shown that a test leaves server_url
        // absent. The dialog then opens with the address filled in and nothing needs typing.
        prefs().setString(QStringLiteral("server_url"), address);
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result, limit);
        // No wait is needed: the coroutine runs up to its first suspension inside the call to
        // collect(), and by then the dialog is shown.
        ServerConfigDialog *dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->form()->testButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog->form()->testResult().has_value());
        QCOMPARE(*dialog->form()->testResult(), dialogVerdict);
        QCOMPARE(dialog->form()->resultBox()->isSuccess(), green);
        QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        // The outer value has arrived and the inner one is empty: closing with the cross is no
        // answer, even after a successful test.
        QVERIFY(!result->has_value());
    }

    // "测试连接" pressed with Space keeps the focus through the test, on the screen and in the
    // dialog: the next Space tests again and saves nothing.
    void testKeepsTheFocus() {
        prefs().setString(QStringLiteral("server_url"), _server->baseUrl());
        auto *screen = makeScreen();
        std::optional<std::optional<bool>> result;
        for (const bool inDialog : {false, true}) {
            // Declared inside the loop so that it lives until the dialog of this round has
            // answered; in the screen's round it stays an empty task.
            QCoro::Task<> runner;
            ServerConfigForm *form = screen->form();
            if (inDialog) {
                runner = collect(_window.get(), &result);
                QVERIFY(openDialog());
                form = openDialog()->form();
            }
            // The added slash makes the typed address differ from the stored one. Were a Space to
            // trigger the save, server_url would end in "/" and the comparison after the rounds
            // would fail.
            setField(form->addressField(), _server->baseUrl() + QStringLiteral("/"));
            form->testButton()->setFocus(Qt::TabFocusReason);
            for (int round = 0; round < 2; ++round) {
                QTest::keyClick(form->testButton(), Qt::Key_Space);
                QVERIFY2(form->isTesting(), inDialog ? "dialog" : "screen");
                QTRY_VERIFY(!form->isTesting());
                QVERIFY(form->resultBox()->isSuccess());
                // Qt takes the focus from a widget that is disabled or hidden, which is the risk
                // while a test runs. The key above is sent to the button whatever has the focus,
                // so this check is what proves that the focus stayed.
                QVERIFY2(form->testButton()->hasFocus(), qPrintable(stopName(QApplication::focusWidget())));
            }
            QCOMPARE(prefs().getString(QStringLiteral("server_url")), _server->baseUrl()); // nothing saved
            if (inDialog) {
                QVERIFY(openDialog());
                // The dialog is closed and its answer awaited inside the round, since the
                // coroutine still holds a pointer to `result`.
                openDialog()->reject();
                QTRY_VERIFY(result.has_value());
            }
        }
        // Moved on during a test, the focus stays where the user put it.
        auto *elsewhere = new QPushButton(QStringLiteral("别处"), _window.get());
        _window->layout()->addWidget(elsewhere);
        ServerConfigForm *form = screen->form();
        form->testButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->testButton(), Qt::Key_Space);
        elsewhere->setFocus(Qt::TabFocusReason);
        // Makes sure the focus moved while the test was still running; had the test ended already,
        // the last check would prove nothing.
        QVERIFY(form->isTesting());
        QTRY_VERIFY(!form->isTesting());
        QVERIFY(elsewhere->hasFocus());
    }

    void probeIsPlainAndKeepsTrailingSlash() {
        auto *screen = makeScreen();
        // A token is held on purpose: without one, the missing Authorization header further down
        // would say nothing about how the probe is built.
        ApiService::instance().setToken(QStringLiteral("secret-token"));
        setField(screen->form()->addressField(), QStringLiteral("  ") + _server->baseUrl() + QStringLiteral("/ "));
        QTest::mouseClick(screen->form()->testButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->form()->isTesting());
        const auto requests = _server->requests();
        QCOMPARE(requests.size(), 1);
        // The address is probed as typed ("<address>/" + "/health"); Qt's HTTP client sends the
        // doubled slash as one.
        QCOMPARE(requests.first().path, QStringLiteral("/health"));
        // The probe asks for JSON and carries none of the headers for the token, the client
        // version or the workspace, so it is the same request whether or not a user is signed in.
        QCOMPARE(requests.first().header("Accept"), QByteArray("application/json"));
        QVERIFY(!requests.first().hasHeader("Authorization"));
        QVERIFY(!requests.first().hasHeader("X-Client-Version"));
        QVERIFY(!requests.first().hasHeader("X-Workspace-ID"));
    }

    // The probes of sign-in and of the account fallback share the verdicts' notion of success.
    void reachableMeansASuccessfulTest_data() {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("200 healthy") << 200 << QByteArray(R"({"status":"healthy"})") << QNetworkReply::NoError << true;
        QTest::newRow("200 plain") << 200 << QByteArray("OK") << QNetworkReply::NoError << true;
        QTest::newRow("503") << 503 << QByteArray() << QNetworkReply::NoError << true;
        QTest::newRow("500") << 500 << QByteArray() << QNetworkReply::NoError << false;
        // A 204 is a 2xx code and still not reachable: of the codes in this table just 200 and 503
        // count.
        QTest::newRow("204") << 204 << QByteArray() << QNetworkReply::NoError << false;
        QTest::newRow("refused") << 0 << QByteArray() << QNetworkReply::ConnectionRefusedError << false;
        QTest::newRow("bad address") << 0 << QByteArray() << QNetworkReply::ProtocolUnknownError << false;
        QTest::newRow("other") << 0 << QByteArray() << QNetworkReply::SslHandshakeFailedError << false;
    }
    void reachableMeansASuccessfulTest() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(bool, reachable);
        HttpResult http;
        // Status 0 stands for no answer in the table, so this flag is derived from it: 503 gives
        // true, and the three failed connections give false.
        http.answered = status != 0;
        http.status = status;
        http.body = body;
        http.error = error;
        // Both routes from one HTTP result to a yes or no are checked against the same column. If
        // they drifted apart, the sign-in could pass over a server that the connection test shows
        // in green.
        QCOMPARE(ServerHealthCheck::isReachable(http), reachable);
        QCOMPARE(HealthCheckResult::fromHttp(http).isSuccess(), reachable);
    }

    void elapsedTimeHasOneDecimal() {
        // The argument is in milliseconds: 1234 is 1.234 s and shows as 1.2. The decimal is kept
        // when it is zero, as in 0.0 and 10.0.
        QCOMPARE(HealthCheckResult::elapsedSuffix(1234), QStringLiteral(" (1.2s)"));
        QCOMPARE(HealthCheckResult::elapsedSuffix(0), QStringLiteral(" (0.0s)"));
        QCOMPARE(HealthCheckResult::elapsedSuffix(10000), QStringLiteral(" (10.0s)"));
        ConnectionTestResultBox box;
        box.setResult(QStringLiteral("连接成功！服务器运行正常"), true, 1234);
        QCOMPARE(box.text(), QStringLiteral("连接成功！服务器运行正常 (1.2s)"));
        QVERIFY(box.isSuccess());
    }

    void serverTextIsPlain() {
        ConnectionTestResultBox box;
        // Without an elapsed time the box adds no suffix, so its text equals the message exactly.
        box.setResult(QStringLiteral("连接成功，但服务器状态异常：<b>x</b>"), true, std::nullopt);
        // A QLabel left at its default format would render the tags as bold text. The status word
        // comes from the server's reply, so it has to be shown literally.
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("testResultText"))->textFormat(), Qt::PlainText);
        QCOMPARE(box.text(), QStringLiteral("连接成功，但服务器状态异常：<b>x</b>"));
    }

    void screenSave() {
        auto *screen = makeScreen();
        setField(screen->form()->addressField(), QStringLiteral(" https://h/ "));
        setField(screen->form()->lanField(), QStringLiteral("http://10.0.0.2:9000 "));
        QTest::mouseClick(screen->form()->saveButton(), Qt::LeftButton);
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), QStringLiteral("https://h/"));
        QVERIFY(!prefs().contains(QStringLiteral("https_url"))); // never touched
        QCOMPARE(prefs().getString(QStringLiteral("lan_url")), QStringLiteral("http://10.0.0.2:9000"));
        QCOMPARE(ApiService::instance().baseUrl(), QStringLiteral("https://h"));
        QCOMPARE(screen->form()->currentServerUrl(), QStringLiteral("https://h/"));
        QCOMPARE(child<QLabel>(screen, "currentServerUrl")->text(), QStringLiteral("https://h/"));
        SnackBar *bar = SnackBar::current(_window.get());
        QVERIFY(bar);
        QCOMPARE(bar->message(), QStringLiteral("服务器地址已保存"));
        QVERIFY(screen->isVisible()); // the screen stays
        // There is no wait between the click and these checks: the save is complete by the time
        // mouseClick returns.
        QVERIFY(!screen->form()->isSaving());
        QVERIFY(screen->form()->saveButton()->isEnabled());
    }

    // A save the settings file refuses (a full disk) says why, on the screen and in the dialog
    // alike; the dialog stays open.
    void refusedSaveSaysWhy_data() {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("screen") << false;
        QTest::newRow("dialog") << true;
    }
    void refusedSaveSaysWhy() {
        QFETCH(bool, dialog);
        std::optional<std::optional<bool>> result;
        QCoro::Task<> runner;
        if (dialog)
            runner = collect(_window.get(), &result);
        ServerConfigForm *form = dialog ? openDialog()->form() : makeScreen()->form();
        setField(form->addressField(), QStringLiteral("https://h/"));
        const QString file = prefs().fileOf(QStringLiteral("server_url"));
        // Armed after the typing and for the file that holds server_url, so it is the save that
        // meets the failure and not an earlier write.
        FileWrite::injectFailureForTests(file, FileWrite::InjectedFailure{FileWrite::SaveStep::Flush, 0, true});
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // Disarmed right after the click, which has already tried the write, so that no later
        // write to the same file fails.
        FileWrite::injectFailureForTests(file, std::nullopt);
        // The bar belongs to whatever the user is looking at: the dialog while that is open,
        // otherwise the window.
        SnackBar *bar = SnackBar::current(dialog ? static_cast<QWidget *>(openDialog()) : _window.get());
        QVERIFY(bar);
        QCOMPARE(bar->message(), QStringLiteral("保存失败：") + FileWrite::diskFullText(file));
        // Still empty in the dialog row because a refused save does not close the dialog. In the
        // screen row nothing ever fills it.
        QVERIFY(!result.has_value());
        if (dialog) {
            openDialog()->reject();
            QTRY_VERIFY(result.has_value());
        }
    }

    void screenStoresQuickAddressesAsTyped() {
        // Stored beforehand so that the field opens with a text to delete further down.
        prefs().setString(QStringLiteral("lan_url"), QStringLiteral("http://10.0.0.3:9000"));
        auto *screen = makeScreen();
        // On the screen an edit of a quick address is stored at once, trimmed and without the save
        // button. In the dialog the same edit waits for the save, as
        // dialogStoresNothingUntilSaved() checks.
        setField(screen->form()->httpsField(), QStringLiteral(" https://new.example "));
        QCOMPARE(prefs().getString(QStringLiteral("https_url")), QStringLiteral("https://new.example"));
        QCOMPARE(child<QLabel>(screen, "infoHttpsLine")->text(),
                 QStringLiteral("• HTTPS 地址：https://new.example（内网穿透）"));
        // Selecting and deleting is an edit by key, as a user makes it; setField() with an empty
        // text would only clear the field from code.
        screen->form()->lanField()->lineEdit()->selectAll();
        QTest::keyClick(screen->form()->lanField()->lineEdit(), Qt::Key_Delete);
        QCOMPARE(prefs().getString(QStringLiteral("lan_url")), QString()); // emptied, stored empty
        QVERIFY(!prefs().contains(QStringLiteral("server_url")));
        QCOMPARE(ApiService::instance().baseUrl(), _baseAtStart); // untouched
    }

    void screenHighlight() {
        prefs().setString(QStringLiteral("lan_url"), QStringLiteral("http://10.0.0.9:9000"));
        auto *screen = makeScreen();
        auto *form = screen->form();
        auto *lanChip = child<QPushButton>(screen, "lanChip");
        auto *httpsChip = child<QPushButton>(screen, "httpsChip");
        // No address in use.
        QCOMPARE(form->selectedQuickConfig(), QuickConfig::none);
        QVERIFY(!httpsChip->property("selected").toBool());
        // One digit short of the stored LAN address, so nothing matches yet. The single 0 typed
        // next completes ":9000" and the highlight appears, which shows that the screen compares
        // again on each change.
        setField(form->addressField(), QStringLiteral("http://10.0.0.9:900"));
        QCOMPARE(form->selectedQuickConfig(), QuickConfig::none);
        QTest::keyClick(form->addressField()->lineEdit(), Qt::Key_0);
        QCOMPARE(form->selectedQuickConfig(), QuickConfig::lan);
        QVERIFY(lanChip->property("selected").toBool());
        QVERIFY(!httpsChip->property("selected").toBool());
        // A chip takes its field's text; the chip of an emptied field empties the address field
        // (the built-in address is only the field's hint).
        setField(form->lanField(), QString());
        QTest::mouseClick(lanChip, Qt::LeftButton);
        QCOMPARE(form->addressField()->text(), QString());
        // An empty address beside an empty HTTPS field highlighted nothing when the screen opened.
        // Here the address and the LAN field are equally empty, yet the LAN chip is highlighted
        // because it was pressed.
        QCOMPARE(form->selectedQuickConfig(), QuickConfig::lan);
        setField(form->httpsField(), QStringLiteral(" https://shop.example "));
        QTest::mouseClick(httpsChip, Qt::LeftButton);
        QCOMPARE(form->addressField()->text(), QStringLiteral("https://shop.example"));
        QCOMPARE(form->selectedQuickConfig(), QuickConfig::https);
        // Picked, it is stored only by the save.
        QVERIFY(!prefs().contains(QStringLiteral("server_url")));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), QStringLiteral("https://shop.example"));
    }

    void dialogHighlightAtOpeningAndNotWhileTyping_data() {
        QTest::addColumn<bool>("serverIsLan");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("server_url is the LAN address") << true;
    }
    void dialogHighlightAtOpeningAndNotWhileTyping() {
        QFETCH(bool, serverIsLan);
        if (serverIsLan) {
            prefs().setString(QStringLiteral("lan_url"), QStringLiteral("http://10.0.0.9:9000"));
            prefs().setString(QStringLiteral("server_url"), QStringLiteral("http://10.0.0.9:9000"));
        }
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result);
        ServerConfigDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *form = dialog->form();
        // Expected both at opening and after typing: the dialog works out its highlight once, and
        // afterwards pressing a quick button changes it.
        const QuickConfig expected = serverIsLan ? QuickConfig::lan : QuickConfig::none;
        QCOMPARE(form->selectedQuickConfig(), expected);
        auto *lanButton = dialog->findChild<QPushButton *>(QStringLiteral("lanQuickButton"));
        QCOMPARE(lanButton->property("selected").toBool(), serverIsLan);
        // No HTTPS address is stored in either row, so this text is empty and the call clears the
        // address field. In the LAN row the address then no longer matches, and the highlight must
        // stay all the same.
        setField(form->addressField(), form->httpsField()->text());
        QCOMPARE(form->selectedQuickConfig(), expected); // typing leaves it
        // In the first row the press moves the highlight from none to LAN. In the second it brings
        // the cleared address back from the LAN field.
        QTest::mouseClick(lanButton, Qt::LeftButton);
        QCOMPARE(form->selectedQuickConfig(), QuickConfig::lan);
        // An empty LAN field empties the address field: its built-in address is only a hint.
        QCOMPARE(form->addressField()->text(), serverIsLan ? QStringLiteral("http://10.0.0.9:9000") : QString());
        dialog->reject();
        QTRY_VERIFY(result.has_value());
    }

    void dialogSaveReturnsTrueAndCloses() {
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result);
        ServerConfigDialog *dialog = openDialog();
        QVERIFY(dialog);
        setField(dialog->form()->addressField(), QStringLiteral("https://h/"));
        setField(dialog->form()->httpsField(), QStringLiteral("https://h/ "));
        QTest::mouseClick(dialog->form()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<bool>(true));
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), QStringLiteral("https://h/"));
        QCOMPARE(prefs().getString(QStringLiteral("https_url")), QStringLiteral("https://h/"));
        // The LAN field was not touched: nothing of it is stored, the built-in address least.
        QVERIFY(!prefs().contains(QStringLiteral("lan_url")));
        QCOMPARE(ApiService::instance().baseUrl(), QStringLiteral("https://h"));
        QVERIFY(!openDialog());
        // The bar is looked up on the window, since the dialog that did the saving has gone by
        // now.
        SnackBar *bar = SnackBar::current(_window.get());
        QVERIFY(bar);
        QCOMPARE(bar->message(), QStringLiteral("服务器地址已保存"));
    }

    // The user saves two addresses, both down. What the form saved is all that is ever asked:
    // the save that left the LAN field alone stores no LAN address, and neither sign-in nor
    // the automatic sign-in with the stored token reaches a built-in address. The proxy takes
    // every request bound for a host off this machine, so it counts what the user did not
    // choose, and nothing leaves.
    void onlyAddressesTheUserSavedAreAsked() {
        // Set up before the first request of the case, so that no request can leave without being
        // recorded.
        RecordingProxy proxy;
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result);
        ServerConfigDialog *dialog = openDialog();
        QVERIFY(dialog);
        const QString down = closedPortUrl();
        setField(dialog->form()->addressField(), down);
        // Same closed port but another path: the second address is just as dead, yet it can be
        // told from the first in the list of candidates.
        setField(dialog->form()->httpsField(), down + QStringLiteral("/https"));
        QTest::mouseClick(dialog->form()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!prefs().contains(QStringLiteral("lan_url")));
        // The address in use comes first, then the HTTPS one. The LAN address, which is not
        // stored, is left out and not replaced by its default.
        QCOMPARE(ServerAddresses::candidates(), (QStringList{down, down + QStringLiteral("/https")}));

        // The automatic sign-in needs a stored token to have something to try; without one its
        // empty result would not show that the addresses were asked.
        ApiService::instance().setToken(QStringLiteral("secret-token"));
        QCOMPARE(await(AuthService::instance().autoLogin()), std::nullopt);
        QVERIFY(ApiService::instance().getToken()); // no server could be asked: kept
        QCOMPARE(errorOf(AuthService::instance().login(QStringLiteral("alice"), QStringLiteral("pw"))).message,
                 QStringLiteral("登录失败：服务器地址不可达"));
        QCOMPARE(proxy.requestLines(), QStringList());
        // Neither failed sign-in has changed the stored choice of server.
        QCOMPARE(prefs().getString(QStringLiteral("server_url")), down);

        // Typed in, the built-in address is asked (here it reaches the proxy only).
        auto *screen = makeScreen();
        setField(screen->form()->addressField(), ServerDefaults::httpsUrl);
        QTest::mouseClick(screen->form()->testButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->form()->testResult().has_value());
        // An HTTPS request through a proxy begins with CONNECT to the host and port 443. This one
        // line also shows that the recording works, which gives the empty list above its meaning.
        QCOMPARE(proxy.requestLines(),
                 QStringList{QStringLiteral("CONNECT %1:443 HTTP/1.1").arg(QUrl(ServerDefaults::httpsUrl).host())});
    }

    void dialogStoresNothingUntilSaved_data() {
        QTest::addColumn<bool>("outside");
        QTest::newRow("close button") << false;
        QTest::newRow("press outside") << true;
    }
    void dialogStoresNothingUntilSaved() {
        QFETCH(bool, outside);
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result);
        ServerConfigDialog *dialog = openDialog();
        QVERIFY(dialog);
        setField(dialog->form()->httpsField(), QStringLiteral("https://edited.example"));
        setField(dialog->form()->lanField(), QStringLiteral("http://10.1.1.1:9000"));
        // The point (5, 5) lies outside the dialog: centred in a 900 wide window at a width of
        // 480, it begins about 210 from the left.
        if (outside)
            QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        QVERIFY(!prefs().contains(QStringLiteral("https_url")));
        QVERIFY(!prefs().contains(QStringLiteral("lan_url")));
        QVERIFY(!prefs().contains(QStringLiteral("server_url")));
    }

    void closedWhileTestingDropsTheVerdict() {
        FakeReply slow = FakeReply::json(200, parsed(R"({"status":"healthy"})"));
        // The delay keeps the answer away long enough to remove the screen, and later the dialog,
        // while the test is running.
        slow.delayMs = 250;
        _server->script("GET", QStringLiteral("/health"), slow, -1);
        QPointer<ServerConfigScreen> screen = makeScreen();
        // A QPointer turns null when its object is destroyed, so the form can be checked after the
        // screen has been deleted; a plain pointer would dangle.
        QPointer<ServerConfigForm> form = screen->form();
        setField(screen->form()->addressField(), _server->baseUrl());
        QTest::mouseClick(screen->form()->testButton(), Qt::LeftButton);
        QVERIFY(form->isTesting());
        // Deleted outright and not merely closed, so the form is gone before the answer can come
        // in.
        delete screen.data();
        // The request still reaches the server after the screen has gone, so there really is a
        // late answer to deal with.
        QTRY_COMPARE(_server->requests().size(), 1);
        QVERIFY(waitForNoWorkInFlight()); // the answer arrives after the screen has gone
        QCoreApplication::processEvents();
        QVERIFY(!form);
        QVERIFY(!SnackBar::current(_window.get()));

        // The dialog, closed by a press outside while its test runs.
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result);
        QPointer<ServerConfigDialog> dialog = openDialog();
        QVERIFY(dialog);
        setField(dialog->form()->addressField(), _server->baseUrl());
        QTest::mouseClick(dialog->form()->testButton(), Qt::LeftButton);
        QVERIFY(dialog->form()->isTesting());
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        // Deferred deletions wait for a suitable turn of the event loop. Sending them here makes
        // the null check below independent of timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog); // deleted once closed
        QVERIFY(waitForNoWorkInFlight()); // its test's answer arrives after it has gone
        QCoreApplication::processEvents();
    }

    // The keyboard user's path: the address field first, Tab top to bottom within the dialog
    // (the close cross of the header comes round last), each stop with a visible focus mark,
    // and a Tab aimed at the window behind moves on inside the dialog.
    void dialogTabOrder() {
        // The walk also reports stops without a visible focus mark, and those marks depend on the
        // applied theme.
        AppThemeApplier::apply(AppStyleService::instance().getCurrentTheme());
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result);
        ServerConfigDialog *dialog = openDialog();
        QVERIFY(dialog);
        QLineEdit *address = dialog->form()->addressField()->lineEdit();
        // The dialog may receive the focus a little after it is shown, so this waits; the walk has
        // to start from the address field.
        QTRY_COMPARE(QApplication::focusWidget(), address);
        const TabWalk walk = walkTabChain(address);
        const QStringList expected{"serverUrlField", "testButton", "saveButton",  "httpsQuickButton",
                                   "lanQuickButton", "httpsUrlField", "lanUrlField", "closeButton"};
        QCOMPARE(walk.stops, expected);
        QCOMPARE(QApplication::focusWidget(), address); // round again
        QCOMPARE(walk.unmarked, QStringList());
        // The key goes to the window behind while the address field has the focus. It must lead to
        // the next stop after that field, the test button, and not into the window.
        QTest::keyClick(_window.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->form()->testButton());
        dialog->reject();
        QTRY_VERIFY(result.has_value());
    }

    // Resizing or moving the window takes the dialog along: centred, 90 % of a narrow window's
    // width, the dim layer over the whole window.
    void dialogStaysCentredOverItsWindow() {
        std::optional<std::optional<bool>> result;
        auto runner = collect(_window.get(), &result);
        ServerConfigDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *scrim = _window->findChild<QWidget *>(QStringLiteral("dialogScrim"));
        QVERIFY(scrim);
        // Computed anew on each call, as both windows move during the case. The dialog is a
        // top-level widget with screen coordinates, so the window's rectangle is mapped to the
        // screen before the centres are compared.
        const auto offCentre = [&] {
            const QRect window(_window->mapToGlobal(QPoint(0, 0)), _window->size());
            return dialog->geometry().center() - window.center();
        };
        // The tolerance covers rounding: centres are whole pixels, and an odd difference in size
        // can put each axis off by one, which makes 2 in the summed distance.
        QVERIFY(offCentre().manhattanLength() <= 2);
        // 90 % of the 900 wide window would be 810, so here the dialog stops at its full width of
        // 480.
        QCOMPARE(dialog->width(), 480);

        _window->resize(400, 560);
        // The window system may apply a new size late, so the case waits for it before measuring.
        QTRY_COMPARE(_window->size(), QSize(400, 560));
        QVERIFY(offCentre().manhattanLength() <= 2);
        // Now the share of the window decides: 90 % of 400 is 360, below the full 480.
        QCOMPARE(dialog->width(), 360);
        // The dialog must also fit in height with at least 32 pixels to spare: at most 528 in a
        // window of 560.
        QVERIFY(dialog->height() <= 560 - 32);
        QCOMPARE(scrim->geometry(), _window->rect());

        const QPoint before = _window->pos();
        _window->move(before + QPoint(70, 40));
        QTRY_COMPARE(_window->pos(), before + QPoint(70, 40));
        QVERIFY(offCentre().manhattanLength() <= 2);
        dialog->reject();
        QTRY_VERIFY(result.has_value());
    }
};

QTEST_MAIN(TstServerConfig)
#include "tst_server_config.moc"
