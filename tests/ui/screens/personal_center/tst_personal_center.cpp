// The personal center: the user card's times in China time whatever the machine's zone (this
// test also runs under a second TZ), the card from the suite's server, the cached record against
// a failing server, the devices badge and its dialog, and the shared poll with its settings
// reload per answer.
#include "feedback/snack_bar.h"
#include "models/user_info.h"
#include "notifications/notification_settings_service.h"
#include "screens/data_assistant/model_settings_screen.h"
#include "screens/personal_center/account_settings_screen.h"
#include "screens/personal_center/online_users_badge_widget.h"
#include "screens/personal_center/personal_center_screen.h"
#include "screens/personal_center/personalization_settings_screen.h"
#include "screens/personal_center/version_info_screen.h"
#include "screens/settings/server_config_screen.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "system_notification_fixture.h"
#include "widgets/action_row.h"
#include "widgets/lists/load_failure_bar.h"

#include <QDialog>
#include <QListView>
#include <QtTest>

#include <optional>

using namespace std::chrono_literals;
using Badge = _OnlineUsersBadgeWidget;
namespace {
// A time passed as nullopt leaves its key out of the record altogether instead of sending null. So
// user("2024-03-01T02:30:00Z", std::nullopt) has no "last_login_at" at all, the case in which the
// card must show no last sign-in.
FakeJson user(std::optional<const char *> createdAt, std::optional<const char *> lastLogin) {
    FakeJson u = FakeJson::object();
    u["id"] = 1;
    u["username"] = "alice";
    if (createdAt)
        u["created_at"] = *createdAt;
    if (lastLogin)
        u["last_login_at"] = *lastLogin;
    return u;
}

// The count is given apart from the list and never derived from it, so a test can send a count of
// 3 with one device and see which of the two a text was built from.
FakeJson online(int count, FakeJson list) {
    FakeJson data = FakeJson::object();
    data["online_users"] = std::move(list);
    data["count"] = count;
    return data;
}

// An empty name stands for a device without one. The platform key is set here in any case, so a
// test of a missing platform has to erase it afterwards. All devices built here share the id "d1".
FakeJson device(const char *name, const char *platform) {
    FakeJson d = FakeJson::object();
    d["user_id"] = 1;
    d["device_id"] = "d1";
    d["username"] = "alice";
    d["last_heartbeat"] = "2024-03-01T02:30:00";
    d["device_name"] = name;
    d["platform"] = platform;
    return d;
}

// Reads a label as the user would: a hidden one counts as empty, whatever text it still holds. It
// asks isHidden() and not isVisible(), so the result does not depend on the window being on
// screen. The label must exist, as a null one would be dereferenced.
QString shown(QLabel *label) { return label->isHidden() ? QString() : label->text(); }
} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data table,
// so every row starts with a fresh fixture and reset services. The fixture's shell owns the screen
// under test, while the two services are shared instances that outlive it.
class TstPersonalCenter : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;
    const QString kOnline = QStringLiteral("/api/users/online");
    const QString kSettings = QStringLiteral("/api/settings");

    // Puts a new shell in place of the fixture's, with the personal center as its first route. The
    // screen starts its reads by itself, so a test scripts the server's answers before calling
    // this. The cast gives null if another screen is on top.
    PersonalCenterScreen *open() {
        RouteTable routes = stubRoutes();
        routes.add(QStringLiteral("/pc"), [](const QVariant &) -> QWidget * { return new PersonalCenterScreen(); });
        _fixture.shell = std::make_unique<StubShell>(std::move(routes), QStringLiteral("/pc"));
        return qobject_cast<PersonalCenterScreen *>(_fixture.shell->navigator->top());
    }
    QLabel *label(PersonalCenterScreen *s, const char *name) { return s->findChild<QLabel *>(QString::fromLatin1(name)); }
    // Counts the GET requests the server has recorded for a path; saves by PUT to the same path
    // are not among them. Tests compare it with an earlier count, or clear the record first.
    int hits(const QString &path) { return int(_fixture.server->requestsTo("GET", path).size()); }

private slots:
    // The fixture comes first because initialize() reads the settings from its server, and waiting
    // for that read means the settings are loaded before a screen opens. With intervals of 60
    // seconds the poll does not tick by itself during a short test, so request counts stay
    // predictable.
    void init() {
        _fixture.start();
        UserStatusService::resetForTests({60000ms, 60000ms});
        NotificationSettingsService::resetForTests();
        QCoro::waitFor(NotificationSettingsService::instance().initialize());
    }
    // The poll belongs to a shared service and is not ended by closing the screen. It is stopped
    // before the fixture, so that no tick asks a server that is already gone.
    void cleanup() {
        UserStatusService::instance().stopOnlineUsersUpdate();
        _fixture.stop();
    }

    // A time without a zone is read as UTC: 02:30 plus 8 hours gives 10:30, the same as with "Z".
    // The row with "+08:00" is already China time and keeps its 10:30. Text that is no time comes
    // back unchanged, and empty text stays empty.
    void formatDateTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zone-less server time") << "2024-03-01 02:30:00" << "2024-03-01 10:30:00";
        QTest::newRow("UTC with Z") << "2024-03-01T02:30:00Z" << "2024-03-01 10:30:00";
        QTest::newRow("offset") << "2024-03-01T10:30:00+08:00" << "2024-03-01 10:30:00";
        QTest::newRow("not a time") << "abc" << "abc";
        QTest::newRow("empty") << "" << "";
    }
    // The function is static, so neither a screen nor a scripted answer is needed. The fetched
    // variable "shown" hides the helper of that name within this body.
    void formatDateTime() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(PersonalCenterScreen::formatDateTime(text), shown);
    }

    // "abc" as the last sign-in must appear as it came, behind its caption, while a record without
    // that key must leave the line empty or hidden, caption included.
    void userCardShowsTheServerRecord_data() {
        QTest::addColumn<FakeJson>("record");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("lastLogin");
        QTest::newRow("both times") << user("2024-03-01 02:30:00", "abc") << "注册时间：2024-03-01 10:30:00" << "上次登录：abc";
        QTest::newRow("no last sign-in") << user("2024-03-01T02:30:00Z", std::nullopt) << "注册时间：2024-03-01 10:30:00" << "";
    }
    void userCardShowsTheServerRecord() {
        QFETCH(FakeJson, record);
        QFETCH(QString, created);
        QFETCH(QString, lastLogin);
        _fixture.server->script("GET", QStringLiteral("/api/auth/me"), FakeReply::ok(record));
        PersonalCenterScreen *s = open();
        // Only the registration time is waited for. The name and the last sign-in are compared
        // right after it without a wait, so the screen has to fill all three labels in one step.
        QTRY_COMPARE(shown(label(s, "userCreatedAt")), created);
        QCOMPARE(shown(label(s, "userName")), QStringLiteral("alice"));
        QCOMPARE(shown(label(s, "userLastLogin")), lastLogin);
    }

    // The signed-in user's record as the server keeps it: the name and the registration time,
    // shown in China time. This case follows the suite's server.
    void userCardFromTheServer() {
        // init() has already loaded the settings service before this switch of servers, so the
        // service is reset and read again, and the screen is opened only after that.
        _fixture.followSuiteServer();
        NotificationSettingsService::resetForTests();
        QCoro::waitFor(NotificationSettingsService::instance().initialize());
        PersonalCenterScreen *s = open();
        QTRY_VERIFY(!shown(label(s, "userCreatedAt")).isEmpty());
        QCOMPARE(shown(label(s, "userName")), _fixture.account->username());
        const QString created = shown(label(s, "userCreatedAt"));
        QVERIFY2(created.startsWith(QStringLiteral("注册时间：")), qPrintable(created));
        // The caption "注册时间：" is 5 characters long, four and the full-width colon, so mid(5)
        // leaves the bare time. Its value depends on the account, which is why only its form is
        // checked.
        QVERIFY2(QDateTime::fromString(created.mid(5), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(), qPrintable(created));
    }

    // A failed read of the user's record says why under the banner, with "重试": a cached record
    // stays under that line, and without one no name is made up. "重试" reads it again.
    void failedUserReadShowsItsReason_data() {
        QTest::addColumn<bool>("cached");
        QTest::newRow("over a cached record") << true;
        QTest::newRow("without a cached record") << false;
    }
    // Both rows run the same failure and retry; they differ in the name expected while the read
    // fails, the cached one or none.
    void failedUserReadShowsItsReason() {
        QFETCH(bool, cached);
        if (cached) {
            UserInfo record;
            record.id = 1;
            record.username = QStringLiteral("缓存用户");
            AuthService::instance().cacheUserInfo(record);
        } else {
            // Removing this one key is enough to make the service report no cached record, which
            // the next check confirms before the screen opens.
            Preferences::instance().remove(QStringLiteral("cached_user_id"));
            QVERIFY(!AuthService::instance().getCachedUserInfo());
        }
        // The -1 keeps this answer in force for every read until clearScripts(). A script without
        // it serves one request, and a further read could then succeed and take the bar away.
        _fixture.server->script("GET", QStringLiteral("/api/auth/me"), FakeReply::error(500, QStringLiteral("服务器错误")), -1);
        PersonalCenterScreen *s = open();
        // The lookup is by type without a name, here and in the device test below. A second bar of
        // this type on the screen would leave it open which one is found.
        auto *bar = s->findChild<LoadFailureBar *>();
        QTRY_VERIFY(bar->isVisibleTo(s));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("加载个人信息失败: 服务器错误"));
        QCOMPARE(shown(label(s, "userName")), cached ? QStringLiteral("缓存用户") : QString());
        // The reason belongs in the bar alone; a snack bar as well would tell the same failure
        // twice.
        QVERIFY(!SnackBar::current(_fixture.shell->window.get()));

        // The lasting failure is cleared before the good answer is scripted, so the read started
        // by the retry button cannot meet it again.
        _fixture.server->clearScripts();
        _fixture.server->script("GET", QStringLiteral("/api/auth/me"), FakeReply::ok(user("2024-03-01 02:30:00", std::nullopt)), -1);
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(shown(label(s, "userName")), QStringLiteral("alice"));
        QVERIFY(!bar->isVisibleTo(s));
        QVERIFY(!s->userLoadFailure());
    }

    // A failed read of the devices shows no count (never "设备: 0") and says why; "重试" reads
    // them again.
    void failedDeviceReadShowsNoCount() {
        // Only the devices' read fails here. The user's record is left to the server's own answer,
        // so the text in the bar can come from the devices alone.
        _fixture.server->script("GET", kOnline, FakeReply::error(500, QStringLiteral("服务器错误")), -1);
        PersonalCenterScreen *s = open();
        auto *bar = s->findChild<LoadFailureBar *>();
        QTRY_VERIFY(bar->isVisibleTo(s));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("获取在线用户列表失败: 服务器错误"));
        // The dash tells "not known" from a real zero, which emptyAnswerShowsZeroWithoutArrow()
        // expects as "设备: 0".
        QCOMPARE(s->onlineUsersBadge()->textLabel()->text(), QStringLiteral("设备: —"));

        _fixture.server->clearScripts();
        _fixture.server->script("GET", kOnline, FakeReply::ok(online(1, FakeJson::array({device("前台电脑", "Windows")}))), -1);
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(s->onlineUsersBadge()->textLabel()->text(), QStringLiteral("设备: 1"));
        // The bar has a wait of its own, because the badge's new count may show before the bar
        // goes.
        QTRY_VERIFY(!bar->isVisibleTo(s));
    }

    void quickActionsPushTheirScreens() {
        PersonalCenterScreen *s = open();
        const QList<std::pair<QString, QString>> actions = {{"账户", "AccountSettingsScreen"},
                                                            {"个性", "PersonalizationSettingsScreen"},
                                                            {"模型", "ModelSettingsScreen"},
                                                            {"服务器", "ServerConfigScreen"},
                                                            {"关于", "VersionInfoScreen"}};
        // Within the loop "label" is the caption and hides the member function of that name. The
        // caption is also the end of the row's object name, as in "quickAction_账户", so renaming an
        // action means changing it here too.
        for (const auto &[label, className] : actions) {
            auto *row = s->findChild<ActionRow *>(QStringLiteral("quickAction_") + label);
            QVERIFY(row);
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            // Compared right after the click, so the screen has to be pushed during the click
            // itself. The class name must match exactly.
            QCOMPARE(QString::fromLatin1(_fixture.shell->navigator->top()->metaObject()->className()), className);
            // Going back puts the personal center on top again, as the next row to be clicked is
            // on it.
            QVERIFY(_fixture.shell->navigator->pop());
        }
    }

    void emptyAnswerShowsZeroWithoutArrow() {
        _fixture.server->script("GET", kOnline, FakeReply::ok(online(0, FakeJson::array())));
        PersonalCenterScreen *s = open();
        Badge *badge = s->onlineUsersBadge();
        QTRY_VERIFY(!badge->isLoading());
        QCOMPARE(badge->textLabel()->text(), QStringLiteral("设备: 0"));
        QVERIFY(badge->findChild<QLabel *>(QStringLiteral("onlineUsersBadgeArrow"))->isHidden());
        // The call returns the dialog while it is open and does not block, so its labels can be
        // read here. It is closed with reject() before the shell goes.
        QDialog *dialog = badge->showOnlineUsersDialog();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("onlineDevicesTitle"))->text(), QStringLiteral("在线设备 (0)"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("noOnlineDevices"))->text(), QStringLiteral("暂无在线设备"));
        dialog->reject();
    }

    // The answer says 3 but lists one device. The badge and the dialog's title must show 3, and
    // the list must have 1 row.
    void countComesFromTheAnswerAndRowsFromTheDevices() {
        FakeJson list = FakeJson::array();
        list.push_back(device("", "Windows"));
        _fixture.server->script("GET", kOnline, FakeReply::ok(online(3, list)));
        PersonalCenterScreen *s = open();
        Badge *badge = s->onlineUsersBadge();
        QTRY_COMPARE(badge->textLabel()->text(), QStringLiteral("设备: 3"));
        QVERIFY(!badge->findChild<QLabel *>(QStringLiteral("onlineUsersBadgeArrow"))->isHidden());
        QDialog *dialog = badge->showOnlineUsersDialog();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("onlineDevicesTitle"))->text(), QStringLiteral("在线设备 (3)"));
        QAbstractItemModel *model = dialog->findChild<QListView *>(QStringLiteral("onlineDevicesList"))->model();
        QCOMPARE(model->rowCount(), 1);
        // A row's text is its title and its subtitle joined by a line break. The device has no
        // name, so the platform moves up to the title and "在线" is left below it.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Windows\n在线"));
        dialog->reject();
    }

    // The title is the name, else the platform, else "未知平台". The subtitle has the platform only
    // when a name took the title, followed by the current action, or "在线" without one. So the
    // named macOS device gives "macOS" and "查看销售", while the unnamed Windows one gives just "在线".
    void deviceRows_data() {
        QTest::addColumn<FakeJson>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("subtitle");
        QTest::addColumn<int>("icon");
        FakeJson named = device("工作电脑", "macOS");
        named["current_action"] = "查看销售";
        FakeJson noPlatform = device("", "x");
        noPlatform.erase("platform");
        QTest::newRow("no name") << device("", "Windows") << "Windows" << QStringList{"在线"} << int(Badge::DeviceIcon::computer);
        QTest::newRow("named") << named << "工作电脑" << QStringList{"macOS", "查看销售"} << int(Badge::DeviceIcon::computer);
        QTest::newRow("phone") << device("手机", "iOS") << "手机" << QStringList{"iOS", "在线"} << int(Badge::DeviceIcon::phone);
        QTest::newRow("no platform") << noPlatform << "未知平台" << QStringList{"在线"} << int(Badge::DeviceIcon::devices);
    }
    void deviceRows() {
        QFETCH(FakeJson, json);
        QFETCH(QString, title);
        QFETCH(QStringList, subtitle);
        QFETCH(int, icon);
        // The JSON passes through the model's own parser first, so a row also fails if a key is
        // read wrongly. No widget or server takes part.
        const Badge::DeviceRow row = Badge::deviceRow(OnlineUser::fromJson(json));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(int(row.icon), icon);
    }

    void hiddenBadgeKeepsPollingAndReturnsWithTheLatestValues() {
        // Replaces the 60 second interval from init() with 30 ms, so the poll really ticks in this
        // test. It must come before the screen opens and starts the poll.
        UserStatusService::resetForTests({60000ms, 30ms});
        _fixture.server->script("GET", kOnline, FakeReply::ok(online(2, FakeJson::array())), -1);
        PersonalCenterScreen *s = open();
        Badge *badge = s->onlineUsersBadge();
        QTRY_VERIFY(!badge->isLoading());
        NotificationSettingsService &settings = NotificationSettingsService::instance();
        QVERIFY(QCoro::waitFor(settings.setShowOnlineDevices(false)));
        // A settings read sent before the save may still land after it and is applied, as any
        // late answer is: the badge shows again until the read after the next poll.
        QTRY_VERIFY(badge->isHidden());
        const int before = hits(kOnline);
        // Two more requests are asked for, not one: the first may have been due before the badge
        // was hidden, the second shows that the poll goes on.
        QTRY_VERIFY(hits(kOnline) >= before + 2);
        QVERIFY(badge->isHidden());
        _fixture.server->clearScripts();
        _fixture.server->script("GET", kOnline, FakeReply::ok(online(5, FakeJson::array())), -1);
        const int later = hits(kOnline);
        // From a count of 7, say, this waits for 9, so that at least one of the requests is sent
        // after the new answer was scripted.
        QTRY_VERIFY(hits(kOnline) >= later + 2);
        // Asked for is not yet read: under load the answers may still be on their way.
        QTRY_COMPARE(UserStatusService::instance().onlineCount(), 5);
        QVERIFY(badge->isHidden());
        // Told in the same turn of the event loop as the badge: it shows the polled values at
        // once, with no request in between. Only that first telling counts: a settings read sent
        // earlier may still land after the save and is applied then, as any late answer is.
        std::optional<QString> textWhenShown;
        // Declared after textWhenShown, so it is destroyed before the variable that the callback
        // writes to.
        QObject listenerOwner;
        // The badge has to be up to date by the time this callback runs. Were it still hidden
        // then, the empty text would be kept and the comparison below would fail.
        settings.addListener(&listenerOwner, [&] {
            if (!textWhenShown)
                textWhenShown = badge->isHidden() ? QString() : badge->textLabel()->text();
        });
        QVERIFY(QCoro::waitFor(settings.setShowOnlineDevices(true)));
        // If the callback was never called, value_or() gives an empty text and the test fails with
        // a readable comparison.
        QCOMPARE(textWhenShown.value_or(QString()), QStringLiteral("设备: 5"));
    }

    void eachAnswerReloadsTheSettingsOnlyWhileTheBadgeIsShown() {
        // Drops the settings read made in init(), so the counts below start from zero: 1 after the
        // screen's first answer, 2 after the next one asked for by hand.
        _fixture.server->clearRequests();
        PersonalCenterScreen *s = open();
        QTRY_VERIFY(!s->onlineUsersBadge()->isLoading());
        QTRY_COMPARE(hits(kSettings), 1);
        QCoro::waitFor(UserStatusService::instance().getOnlineUsers());
        QTRY_COMPARE(hits(kSettings), 2);
        _fixture.shell.reset(); // the badge goes with its screen; the shared poll's callback stays
        // The callback now runs for a badge that no longer exists, so it must notice this and
        // neither touch the badge nor read the settings.
        QCoro::waitFor(UserStatusService::instance().getOnlineUsers());
        QCoro::waitFor(UserStatusService::instance().getOnlineUsers());
        QCOMPARE(hits(kSettings), 2);
    }
};

// The class is declared in this .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TstPersonalCenter)
#include "tst_personal_center.moc"
