// The personalization page (styles, the five toggles over their service) and the older
// settings page (its own three switches and the password form) against the fake server; the
// switches of both as the suite's server keeps them.
#include "files/file_write.h"
#include "notifications/notification_settings_service.h"
#include "screen_dialogs.h"
#include "screens/personal_center/online_users_badge_widget.h"
#include "screens/personal_center/personal_center_screen.h"
#include "screens/personal_center/personalization_settings_screen.h"
#include "screens/settings/settings_screen.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "system_notification_fixture.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/fields/validated_line_field.h"
#include "widgets/lists/load_failure_bar.h"

#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Reads and saves share this path; the scripts and the recorded requests are told apart by "GET"
// and "PUT".
const QString kSettings = QStringLiteral("/api/settings");

// The values are 1 and 0, not booleans, as in the bodies the pages send. Four plain ints are easy
// to swap: the order is show devices, show users, notify online, notify offline. The older page
// has no switch for the second.
FakeJson settings(int showDevices, int showUsers, int online, int offline) {
    FakeJson s = FakeJson::object();
    s["id"] = 1;
    s["user_id"] = 1;
    s["show_online_devices"] = showDevices;
    s["show_online_users"] = showUsers;
    s["notify_device_online"] = online;
    s["notify_device_offline"] = offline;
    return s;
}
} // namespace

// The services reset in init() and cleanup() are shared by the whole process, so a style or
// setting left by one test would otherwise reach the next.
class TstPersonalSettings : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;

    // Pushes the screen on top of "/home" in a new shell. Replacing the shell destroys the
    // previous one with its screens, so pointers from an earlier open() must not be used after a
    // second call.
    template <typename Screen>
    Screen *open() {
        _fixture.shell = std::make_unique<StubShell>(stubRoutes(), QStringLiteral("/home"));
        auto *screen = new Screen();
        _fixture.shell->navigator->push(screen);
        return screen;
    }
    QWidget *window() { return _fixture.shell->window.get(); }
    // Both pages name their switches alike: "showOnlineDevices" finds "showOnlineDevicesSwitch". A
    // wrong name gives null, which the callers do not check.
    static ToggleSwitch *toggle(QWidget *s, const char *name) {
        return s->findChild<ToggleSwitch *>(QString::fromLatin1(name) + QStringLiteral("Switch"));
    }

private slots:
    // The settings service is reset but not read here, so the first read is made by the page under
    // test and meets whatever answer the test has scripted.
    void init() {
        _fixture.start();
        UserStatusService::resetForTests({60000ms, 60000ms});
        NotificationSettingsService::resetForTests();
        AppStyleService::resetForTests();
    }
    // The shared poll ends before the server does. The style is reset as well, since styles()
    // leaves Fluent as the current one.
    void cleanup() {
        UserStatusService::instance().stopOnlineUsersUpdate();
        _fixture.stop();
        AppStyleService::resetForTests();
    }

    // The style already current: only the message. Another: restyled at once and stored.
    void styles() {
        auto *s = open<PersonalizationSettingsScreen>();
        QTRY_VERIFY(!s->isLoading());
        QWidget *cupertino = s->findChild<QWidget *>("style:Cupertino");
        QWidget *fluent = s->findChild<QWidget *>("style:Fluent");
        // The tag's visibility is asked relative to its own row, so the answer does not depend on
        // whether the window is shown.
        QVERIFY(cupertino->findChild<QLabel *>("currentTag")->isVisibleTo(cupertino));
        QTest::mouseClick(cupertino, Qt::LeftButton);
        QTRY_COMPARE(snackText(window()), QStringLiteral("界面风格已切换为 Cupertino"));
        QCOMPARE(AppStyleService::instance().currentStyle(), AppStyle::cupertino);
        // Clicking the current style stores nothing: the preference still has no value, although
        // the message has appeared.
        QVERIFY(!Preferences::instance().getInt(QStringLiteral("app_style")));
        QTest::mouseClick(fluent, Qt::LeftButton);
        QTRY_COMPARE(snackText(window()), QStringLiteral("界面风格已切换为 Fluent"));
        QCOMPARE(AppStyleService::instance().currentStyle(), AppStyle::fluent);
        // The style is stored as the enum's number, so reordering AppStyle would change the
        // meaning of values already stored.
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("app_style")), std::optional<qint64>(int(AppStyle::fluent)));
        QVERIFY(fluent->findChild<QLabel *>("currentTag")->isVisibleTo(fluent));
        QVERIFY(!cupertino->findChild<QLabel *>("currentTag")->isVisibleTo(cupertino));
    }

    // A style the settings' file refuses (a full disk): the error, and the style that stands
    // stays current, selected and stored.
    void aRefusedStyle() {
        auto *s = open<PersonalizationSettingsScreen>();
        QTRY_VERIFY(!s->isLoading());
        // The failure is set for the one file that holds this key, found through fileOf(), so that
        // writes to other files still go through.
        const QString file = Preferences::instance().fileOf(QStringLiteral("app_style"));
        FileWrite::injectFailureForTests(file, FileWrite::InjectedFailure{FileWrite::SaveStep::Flush, 0, true});
        QWidget *fluent = s->findChild<QWidget *>("style:Fluent");
        QTest::mouseClick(fluent, Qt::LeftButton);
        QTRY_COMPARE(snackText(window()), QStringLiteral("保存设置失败: ") + FileWrite::diskFullText(file));
        // The failure is lifted as soon as the message has been seen, so that it cannot reach
        // later writes to the same file.
        FileWrite::injectFailureForTests(file, std::nullopt);
        QCOMPARE(AppStyleService::instance().currentStyle(), AppStyle::cupertino);
        // Unlike after the click on the current style in styles(), a number is expected here: the
        // refused change leaves the style that stands as a stored value.
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("app_style")), std::optional<qint64>(int(AppStyle::cupertino)));
        QVERIFY(!fluent->findChild<QLabel *>("currentTag")->isVisibleTo(fluent));
    }

    // "显示在线设备提示" off hides the personal center's badge before the server answers; a
    // refused save brings both back with "保存设置失败" and the server's reason. The loaded
    // toggles are not read again.
    void devicesBadgeFollowsTheSwitch() {
        // The shell is built by hand because the badge and the switch have to live side by side.
        // open() would replace the shell and destroy the personal center with its badge.
        _fixture.shell = std::make_unique<StubShell>(stubRoutes(), QStringLiteral("/home"));
        auto *center = new PersonalCenterScreen();
        _fixture.shell->navigator->push(center);
        auto *badge = center->onlineUsersBadge();
        QTRY_VERIFY(!badge->isLoading());
        QTRY_VERIFY(NotificationSettingsService::instance().isInitialized());
        // The center's other loads end and their answers are shown before the reads are counted.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QVERIFY(!badge->isHidden());
        // The number of settings reads before the second page opens. It must be the same once that
        // page has its toggles, which shows that it took them from the service.
        const int reads = int(_fixture.server->requestsTo("GET", kSettings).size());
        auto *s = new PersonalizationSettingsScreen();
        _fixture.shell->navigator->push(s);
        // The page may be ready as soon as it is pushed, because the service is already loaded;
        // the wait is for the case where it is not.
        QVERIFY(!s->isLoading() || QTest::qWaitFor([s] { return !s->isLoading(); }, kPatientWaitMs));
        QCOMPARE(int(_fixture.server->requestsTo("GET", kSettings).size()), reads);

        FakeReply refused = FakeReply::error(400, QStringLiteral("设置无效"));
        // The delay leaves time to see the switch off and the badge hidden while the save is still
        // unanswered. With an instant refusal that state could be gone before it is checked.
        refused.delayMs = 150;
        _fixture.server->script("PUT", kSettings, refused);
        ToggleSwitch *devices = toggle(s, "showOnlineDevices");
        QVERIFY(devices->isChecked());
        QTest::mouseClick(devices, Qt::LeftButton);
        QVERIFY(!devices->isChecked());
        QVERIFY(badge->isHidden());
        QTRY_COMPARE(snackText(window()), QStringLiteral("保存设置失败: 设置无效"));
        // Neither check waits, so the switch and the badge must both be back by the time the
        // message shows.
        QVERIFY(devices->isChecked());
        QVERIFY(!badge->isHidden());
    }

    // The older page: no input before the first load, nor after a failed one, which says why
    // above the switches; "重试" reads again and lets them take input.
    void olderSwitchesWaitForTheLoad() {
        // Without a stored name the page must say "未登录". This is checked right after opening, so
        // the key has to go before the page is built.
        Preferences::instance().remove(QStringLiteral("current_username"));
        // Scripted without -1, so it answers one read. The retry below then gets the server's own
        // answer with nothing cleared.
        _fixture.server->script("GET", kSettings, FakeReply::error(400, QStringLiteral("请求无效")));
        auto *s = open<SettingsScreen>();
        QCOMPARE(s->findChild<QLabel *>("userLine")->text(), QStringLiteral("当前用户: 未登录"));
        QVERIFY(!toggle(s, "notifyDeviceOnline")->isEnabled());
        auto *bar = s->findChild<LoadFailureBar *>();
        QTRY_VERIFY(bar->isVisibleTo(s));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("加载设置失败: 请求无效"));
        for (const char *name : {"showOnlineDevices", "notifyDeviceOnline", "notifyDeviceOffline"})
            QVERIFY(!toggle(s, name)->isEnabled());
        QTest::mouseClick(toggle(s, "notifyDeviceOnline"), Qt::LeftButton);
        // A missing request proves something only when nothing is under way any more, so the test
        // waits for that before it looks for a PUT.
        QVERIFY(waitForNoWorkInFlight());
        QVERIFY(_fixture.server->requestsTo("PUT", kSettings).isEmpty());

        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(toggle(s, "notifyDeviceOnline")->isEnabled());
        QVERIFY(!bar->isVisibleTo(s));
    }

    // The personalization page alike: toggles never read show no value and take no input.
    void personalizationTogglesWaitForARead() {
        _fixture.server->script("GET", kSettings, FakeReply::error(500, QStringLiteral("服务器错误")), -1);
        auto *s = open<PersonalizationSettingsScreen>();
        // Loading also ends after a failure, so this wait alone says nothing about success; the
        // bar and the disabled toggle below do.
        QVERIFY(QTest::qWaitFor([s] { return !s->isLoading(); }, kPatientWaitMs));
        auto *bar = s->findChild<LoadFailureBar *>();
        QVERIFY(bar->isVisibleTo(s));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("加载设置失败: 服务器错误"));
        QVERIFY(!toggle(s, "showOnlineDevices")->isEnabled());
        // An unread toggle looks the same as one that is off. Only its disabled state tells the
        // two apart, which is why both are checked.
        QVERIFY(!toggle(s, "showOnlineDevices")->isChecked());

        // With the lasting error cleared, the server's own answer serves the retry.
        _fixture.server->clearScripts();
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(toggle(s, "showOnlineDevices")->isEnabled());
        QVERIFY(!bar->isVisibleTo(s));
    }

    // The first switch is "show_online_devices"; a switch sends its own setting alone; a failed
    // save reads the server's values back.
    void olderSwitchesSave() {
        // Only the first value is 0. A first switch bound to any of the other three settings would
        // therefore show as on and fail the check below.
        _fixture.server->script("GET", kSettings, FakeReply::ok(settings(0, 1, 1, 1)));
        auto *s = open<SettingsScreen>();
        QTRY_VERIFY(toggle(s, "notifyDeviceOnline")->isEnabled());
        QVERIFY(!toggle(s, "showOnlineDevices")->isChecked());
        QTest::mouseClick(toggle(s, "notifyDeviceOnline"), Qt::LeftButton);
        QTRY_COMPARE(_fixture.server->requestsTo("PUT", kSettings).size(), qsizetype(1));
        // The whole body is compared as text, so any further setting sent along would fail the
        // test, and so would false in place of 0.
        QCOMPARE(_fixture.server->requestsTo("PUT", kSettings).first().json().dump(), std::string(R"({"notify_device_online":0})"));

        _fixture.server->script("PUT", kSettings, FakeReply::error(400, QStringLiteral("设置无效")));
        // Scripted for the read that follows the refused save. It holds 0 for
        // "notify_device_online", the value saved a moment ago, so the switches can be checked
        // against a full set of server values.
        _fixture.server->script("GET", kSettings, FakeReply::ok(settings(0, 1, 0, 1)));
        QTest::mouseClick(toggle(s, "showOnlineDevices"), Qt::LeftButton);
        // The switch moves with the click, before the server has answered.
        QVERIFY(toggle(s, "showOnlineDevices")->isChecked());
        QTRY_COMPARE(snackText(window()), QStringLiteral("保存设置失败: 设置无效"));
        QCOMPARE(_fixture.server->requestsTo("PUT", kSettings).last().json().dump(), std::string(R"({"show_online_devices":1})"));
        // This one has a wait because the message comes from the refused save, while the old value
        // returns only with the read after it. The two switches checked next are set by that same
        // read.
        QTRY_VERIFY(!toggle(s, "showOnlineDevices")->isChecked());
        QVERIFY(!toggle(s, "notifyDeviceOnline")->isChecked());
        QVERIFY(toggle(s, "notifyDeviceOffline")->isChecked());
    }

    // A switch of each page, flipped, is what the server then holds, and the older page opens on
    // it. This case follows the suite's server.
    void switchesKeptByTheServer() {
        // No reset of the settings service is needed after the switch, because init() has left it
        // unread.
        _fixture.followSuiteServer();
        const ApiSeeder api = _fixture.account->apiAs(QStringLiteral("u"));
        // Asks the server directly, past the app and its services, so a value held only by the
        // page cannot pass. A missing key gives null, which equals no number and so fails the
        // comparison.
        const auto setting = [&api](const char *key) { return api.get(kSettings).value(key, FakeJson()); };

        auto *older = open<SettingsScreen>();
        QTRY_VERIFY(toggle(older, "notifyDeviceOnline")->isEnabled());
        // The starting value is taken from the page and not assumed. Each later check is made
        // against its opposite.
        const bool notifyWasOn = toggle(older, "notifyDeviceOnline")->isChecked();
        QCOMPARE(setting("notify_device_online"), FakeJson(int(notifyWasOn)));
        QTest::mouseClick(toggle(older, "notifyDeviceOnline"), Qt::LeftButton);
        // The save has to be finished before the server is asked, or the old value could still be
        // read.
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(setting("notify_device_online"), FakeJson(int(!notifyWasOn)));
        // A save that went through is silent; a message here would mean that it was refused.
        QCOMPARE(snackText(window()), QString());

        auto *s = new PersonalizationSettingsScreen();
        _fixture.shell->navigator->push(s);
        QTRY_VERIFY(!s->isLoading());
        ToggleSwitch *devices = toggle(s, "showOnlineDevices");
        const bool devicesWereOn = devices->isChecked();
        QCOMPARE(setting("show_online_devices"), FakeJson(int(devicesWereOn)));
        QTest::mouseClick(devices, Qt::LeftButton);
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(setting("show_online_devices"), FakeJson(int(!devicesWereOn)));

        // Opened again, the older page shows both as the server now holds them.
        auto *again = open<SettingsScreen>();
        // The second open() has destroyed the earlier pages, so from here on only the two bools
        // copied from them are used.
        QTRY_VERIFY(toggle(again, "notifyDeviceOnline")->isEnabled());
        QCOMPARE(toggle(again, "notifyDeviceOnline")->isChecked(), !notifyWasOn);
        QCOMPARE(toggle(again, "showOnlineDevices")->isChecked(), !devicesWereOn);
    }

    // The older page's password form: 2 characters fail, 3 pass; a refusal keeps the fields.
    void olderPasswordForm() {
        auto *s = open<SettingsScreen>();
        auto *fresh = s->findChild<ValidatedLineField *>("newPassword");
        // All three fields are filled and the two new ones agree, so the length is the one thing
        // wrong in the first try.
        s->findChild<ValidatedLineField *>("currentPassword")->setText(QStringLiteral("old"));
        fresh->setText(QStringLiteral("ab"));
        s->findChild<ValidatedLineField *>("confirmPassword")->setText(QStringLiteral("ab"));
        QTest::mouseClick(s->findChild<QPushButton *>("updatePasswordButton"), Qt::LeftButton);
        // The error stands right after the click, with no wait, so the length is checked on the
        // page and not by the server.
        QCOMPARE(fresh->errorText(), QStringLiteral("密码长度至少为3个字符"));
        // The server's refusal is scripted only for the second try, as the first one is expected
        // to stop at the page's own check.
        _fixture.server->script("POST", QStringLiteral("/api/auth/change-password"), FakeReply::error(400, QStringLiteral("当前密码错误")));
        fresh->setText(QStringLiteral("abc"));
        s->findChild<ValidatedLineField *>("confirmPassword")->setText(QStringLiteral("abc"));
        QTest::mouseClick(s->findChild<QPushButton *>("updatePasswordButton"), Qt::LeftButton);
        // The earlier length error must be gone as soon as the longer password passes, before the
        // server's answer arrives.
        QCOMPARE(fresh->errorText(), QString());
        QTRY_COMPARE(snackText(window()), QStringLiteral("更新密码失败: 当前密码错误"));
        // The refused password stays in its field, so the user can correct the current one and
        // send again.
        QCOMPARE(fresh->text(), QStringLiteral("abc"));
    }
};

QTEST_MAIN(TstPersonalSettings)
#include "tst_personal_settings.moc"
