// The account page against the fake server: the user line, the invitation switch, the password
// form, the sign-out sequence (with the server up and down) and the account deletion; the
// switch and a password change kept by the suite's server.
#include "app/main_window.h"
#include "backup/auto_backup_service.h"
#include "models/user_info.h"
#include "notifications/system_notification_service.h"
#include "save_outcomes.h"
#include "screen_dialogs.h"
#include "screens/auth/login_screen.h"
#include "screens/personal_center/account_settings_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "system_notification_fixture.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/fields/validated_line_field.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/settings_page_parts.h"

#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// These paths are used both to script the fake server's replies and to look up the requests it
// received, so a check for "no request" means something only while the constant matches the path
// the client really uses.
const QString kSettings = QStringLiteral("/api/settings");
const QString kMe = QStringLiteral("/api/auth/me");
const QString kHeartbeat = QStringLiteral("/api/users/heartbeat");
const QString kLogout = QStringLiteral("/api/auth/logout");
const QString kDelete = QStringLiteral("/api/auth/account/delete");
const QString kChange = QStringLiteral("/api/auth/change-password");

// Passing nullopt leaves the key out altogether, which is a different answer from 0:
// settingsWith(0) holds "allow_workspace_invite": 0, settingsWith(std::nullopt) has only the two
// ids.
FakeJson settingsWith(std::optional<int> invite) {
    FakeJson s = FakeJson::object();
    s["id"] = 1;
    s["user_id"] = 1;
    if (invite)
        s["allow_workspace_invite"] = *invite;
    return s;
}
} // namespace

// Each case works on a shell built by open() around the fixture's server, while the services are
// singletons that outlive a case, so init() resets them. The usual order is to script the server
// and prepare the services first, call open(), wait until isLoadingInviteSetting() is false where
// the setting matters, then act through the widgets and compare snack text, received requests and
// service state.
class TstAccountSettings : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;

    // Builds a new shell that starts on "/home" and pushes the account page over it, so the page
    // has a screen beneath it and a later depth of 1 shows that the stack was replaced. The page
    // starts reading its setting here, so replies to that read must be scripted before the call.
    // The result is null if another screen ended up on top.
    AccountSettingsScreen *open() {
        RouteTable routes = stubRoutes();
        routes.add(QStringLiteral("/account"), [](const QVariant &) -> QWidget * { return new AccountSettingsScreen(); });
        _fixture.shell = std::make_unique<StubShell>(std::move(routes), QStringLiteral("/home"));
        _fixture.shell->navigator->pushNamed(QStringLiteral("/account"));
        return qobject_cast<AccountSettingsScreen *>(_fixture.shell->navigator->top());
    }
    QWidget *window() { return _fixture.shell->window.get(); }
    // The POSTs received, in order (the sign-in screen may probe the server with GETs).
    QStringList paths() {
        // An entry has the form "POST /api/auth/logout", so one list comparison checks the path,
        // the number and the order of the calls.
        QStringList out;
        for (const FakeRequest &r : _fixture.server->requests())
            if (r.method == "POST")
                out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        return out;
    }
    static ValidatedLineField *field(QWidget *s, const char *name) { return s->findChild<ValidatedLineField *>(QString::fromLatin1(name)); }
    // Looks for QAbstractButton so that any kind of button is found by its object name. The
    // QVERIFY2 returns from this helper alone: the test is marked as failed, but the caller goes
    // on with its next line.
    void clickButton(QWidget *parent, const char *name) {
        auto *button = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Ends with the click on the confirm button and does not wait for the sign-out itself, so the
    // caller must wait for the sign-in screen before checking any state.
    void signOut(AccountSettingsScreen *s) {
        clickButton(s, "logoutButton");
        QDialog *confirm = nullptr;
        // QTRY_VERIFY evaluates the assignment again and again while events are processed, so
        // confirm holds the dialog from the last lookup. The inner parentheses mark the assignment
        // as intended.
        QTRY_VERIFY((confirm = openDialog(QStringLiteral("logoutDialog"))));
        QCOMPARE(confirm->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要退出登录吗？"));
        clickButton(confirm, "confirmButton");
    }

private slots:
    void init() {
        _fixture.start();
        // Both durations are a minute, far longer than a case waits, so that timed work does not
        // mix with the requests being counted. deletionAccepted sets its own shorter value.
        UserStatusService::resetForTests({60000ms, 60000ms});
        AutoBackupService::resetForTests();
    }
    void cleanup() {
        // Stopped before the fixture so that no heartbeat is started against a server that is
        // going away. Qt Test runs cleanup() after a failed case too, which covers a test that
        // returned early with the heartbeat running.
        UserStatusService::instance().stopHeartbeat();
        _fixture.stop();
    }

    // No stored name, no cached record and the server down: "未登录" and no id.
    void userLineWithNothingKnown() {
        // The name and the addresses must be changed before open(), because the page fills its
        // user line and starts its requests from then on.
        Preferences::instance().remove(QStringLiteral("current_username"));
        pointAddressesAtClosedPort();
        AccountSettingsScreen *s = open();
        auto *line = s->findChild<QLabel *>("userLine");
        // The loading flag drops after a failed read as well as a good one, so this wait also ends
        // with the server down.
        QTRY_VERIFY(!s->isLoadingInviteSetting());
        QCOMPARE(plainText(line), QStringLiteral("当前用户  未登录"));
        QVERIFY(!s->allowWorkspaceInvite());
    }

    // A cached record gives the id without any request; without one it comes from the server.
    void userLineIdSource_data() {
        QTest::addColumn<bool>("cached");
        QTest::newRow("cached record") << true;
        QTest::newRow("from the server") << false;
    }
    void userLineIdSource() {
        QFETCH(bool, cached);
        // The cached record and the server's answer differ in both name and id (小王 and 42, u and
        // 7), so the text of the line tells which source was used.
        if (cached)
            AuthService::instance().cacheUserInfo(UserInfo{42, QStringLiteral("小王"), std::nullopt, std::nullopt});
        FakeJson me = FakeJson::object();
        me["id"] = 7;
        me["username"] = "u";
        // Scripted in the cached case too: a page that asked the server anyway would get a valid
        // answer, and the request count at the end would show it.
        _fixture.server->script("GET", kMe, FakeReply::ok(me));
        AccountSettingsScreen *s = open();
        auto *line = s->findChild<QLabel *>("userLine");
        QTRY_VERIFY(plainText(line).contains(QStringLiteral("ID: ")));
        QCOMPARE(plainText(line), cached ? QStringLiteral("当前用户  小王 (ID: 42)") : QStringLiteral("当前用户  u (ID: 7)"));
        // Compares two booleans: with a cached record the list of requests must be empty (true and
        // true), without one it must hold at least one request (false and false).
        QCOMPARE(_fixture.server->requestsTo("GET", kMe).isEmpty(), cached);
    }

    // Only 1 is on.
    void inviteSwitchLoad_data() {
        QTest::addColumn<int>("answer"); // -1 absent
        QTest::addColumn<bool>("on");
        QTest::newRow("absent") << -1 << false;
        // A value other than 0 and 1 must read as off, which rules out a plain "not zero" test in
        // the page.
        QTest::newRow("2") << 2 << false;
        QTest::newRow("1") << 1 << true;
    }
    void inviteSwitchLoad() {
        QFETCH(int, answer);
        QFETCH(bool, on);
        _fixture.server->script("GET", kSettings,
                                FakeReply::ok(settingsWith(answer == -1 ? std::nullopt : std::optional<int>(answer))));
        AccountSettingsScreen *s = open();
        QTRY_VERIFY(!s->isLoadingInviteSetting());
        auto *toggle = s->findChild<ToggleSwitch *>("inviteSwitch");
        QVERIFY(toggle->isVisibleTo(s));
        QVERIFY(toggle->isEnabled());
        QCOMPARE(toggle->isChecked(), on);
        // A missing key or an odd value is still a successful read: the switch stays usable, with
        // no failure bar and no snack. Only a failed request brings the bar, as
        // failedInviteSettingRead shows.
        QVERIFY(!s->findChild<LoadFailureBar *>()->isVisibleTo(s));
        QCOMPARE(snackText(window()), QString());
    }

    // A failed read shows no value and takes no input (an "off" sent now would overwrite the
    // stored setting unseen): the line above says why, and "重试" reads it again.
    void failedInviteSettingRead() {
        _fixture.server->script("GET", kSettings, FakeReply::error(400, QStringLiteral("请求无效")), -1);
        AccountSettingsScreen *s = open();
        QTRY_VERIFY(!s->isLoadingInviteSetting());
        auto *toggle = s->findChild<ToggleSwitch *>("inviteSwitch");
        auto *bar = s->findChild<LoadFailureBar *>();
        QVERIFY(bar->isVisibleTo(s));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("加载设置失败: 请求无效"));
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(s->findChild<SwitchRow *>("inviteRow")->subtitleLabel()->text(), QStringLiteral("未能读取此设置"));

        // The error reply is cleared before the good one is scripted, so that the retry cannot be
        // answered by the old script.
        _fixture.server->clearScripts();
        _fixture.server->script("GET", kSettings, FakeReply::ok(settingsWith(1)), -1);
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!s->isLoadingInviteSetting());
        QVERIFY(toggle->isEnabled());
        QVERIFY(toggle->isChecked());
        QVERIFY(!bar->isVisibleTo(s));
        // Neither the failed read nor the retry may write: setting the switch from a value just
        // read must not be taken for a press by the user.
        QVERIFY(_fixture.server->requestsTo("PUT", kSettings).isEmpty());
    }

    // Flipping on sends that one key and confirms; a failed save puts the switch back.
    void inviteSwitchSave() {
        // Starts from a stored 0, so the first click is a change to on and the second a change
        // back to off.
        _fixture.server->script("GET", kSettings, FakeReply::ok(settingsWith(0)));
        AccountSettingsScreen *s = open();
        QTRY_VERIFY(!s->isLoadingInviteSetting());
        auto *toggle = s->findChild<ToggleSwitch *>("inviteSwitch");
        QTest::mouseClick(toggle, Qt::LeftButton);
        // Checked straight after the click, before the snack is awaited: the switch moves at once
        // and does not wait for the server's answer.
        QVERIFY(toggle->isChecked());
        QTRY_COMPARE(snackText(window()), QStringLiteral("已开启被邀请功能"));
        const QList<FakeRequest> puts = _fixture.server->requestsTo("PUT", kSettings);
        QCOMPARE(puts.size(), qsizetype(1));
        // Comparing the whole body as text pins the number 1 rather than true, and shows that the
        // other settings, such as id and user_id, are not sent back.
        QCOMPARE(puts.first().json().dump(), std::string(R"({"allow_workspace_invite":1})"));

        _fixture.server->script("PUT", kSettings, FakeReply::error(400, QStringLiteral("设置无效")));
        QTest::mouseClick(toggle, Qt::LeftButton); // off, refused
        QTRY_COMPARE(snackText(window()), QStringLiteral("更新设置失败: 设置无效"));
        // The snack is awaited first, since the switch shows off until the refusal arrives. Both
        // the widget and the page's own value must be back to on, or the two would disagree at the
        // next press.
        QVERIFY(toggle->isChecked());
        QVERIFY(s->allowWorkspaceInvite());
    }

    void passwordForm_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("errors");
        // The errors are listed in the order current, new, confirmation, and an empty string means
        // that the field shows no error.
        QTest::newRow("all empty") << "" << "" << "" << QStringList{"请输入当前密码", "请输入新密码", "请确认新密码"};
        // "ab" has 2 characters, below the minimum of 3, and its confirmation matches, so the
        // length error stands alone. In the next row "abc" has exactly 3 and passes, which leaves
        // the mismatch with "abd" as the one error.
        QTest::newRow("two characters") << "old" << "ab" << "ab" << QStringList{"", "密码长度至少为3个字符", ""};
        QTest::newRow("one character off") << "old" << "abc" << "abd" << QStringList{"", "", "两次输入的密码不一致"};
    }
    void passwordForm() {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QStringList, errors);
        AccountSettingsScreen *s = open();
        field(s, "currentPassword")->setText(current);
        field(s, "newPassword")->setText(fresh);
        field(s, "confirmPassword")->setText(confirm);
        clickButton(s, "updatePasswordButton");
        // The extra parentheses keep the commas inside the braces from being read by the
        // preprocessor as further macro arguments.
        QCOMPARE((QStringList{field(s, "currentPassword")->errorText(), field(s, "newPassword")->errorText(),
                              field(s, "confirmPassword")->errorText()}),
                 errors);
        // Waiting until nothing is in flight comes before the check that no request was sent;
        // without it a request still on its way would be missed.
        QVERIFY(waitForNoWorkInFlight());
        QVERIFY(_fixture.server->requestsTo("POST", kChange).isEmpty());
    }

    // Sent as typed; success empties the fields, a refusal keeps them.
    void passwordChange() {
        AccountSettingsScreen *s = open();
        _fixture.server->script("POST", kChange, FakeReply::error(400, QStringLiteral("当前密码错误")));
        // The spaces around "old" must survive both in the field and in the request, since
        // trimming would change the password the user typed.
        field(s, "currentPassword")->setText(QStringLiteral(" old "));
        field(s, "newPassword")->setText(QStringLiteral("abc"));
        field(s, "confirmPassword")->setText(QStringLiteral("abc"));
        clickButton(s, "updatePasswordButton");
        QTRY_COMPARE(snackText(window()), QStringLiteral("更新密码失败: 当前密码错误"));
        QCOMPARE(field(s, "currentPassword")->text(), QStringLiteral(" old "));
        const FakeJson sent = _fixture.server->requestsTo("POST", kChange).first().json();
        QCOMPARE(sent["old_password"].get<std::string>(), std::string(" old "));
        QCOMPARE(sent["new_password"].get<std::string>(), std::string("abc"));

        _fixture.server->script("POST", kChange, FakeReply::ok(FakeJson(), QStringLiteral("修改成功")));
        // Nothing is typed again: the second press works from the fields that the refusal left
        // filled, and only then does success empty them.
        clickButton(s, "updatePasswordButton");
        QTRY_COMPARE(snackText(window()), QStringLiteral("密码已更新"));
        for (const char *name : {"currentPassword", "newPassword", "confirmPassword"})
            QCOMPARE(field(s, name)->text(), QString());
        QVERIFY(s->findChild<QPushButton *>("updatePasswordButton")->isEnabled());
    }

    // The switch and the password as the server keeps them: the invitation setting read back, a
    // wrong current password refused with the server's message and the fields kept, the right
    // one changed so that the new password signs in. This case follows the suite's server.
    void switchAndPasswordKeptByTheServer() {
        _fixture.followSuiteServer();
        const ApiSeeder api = _fixture.account->apiAs(QStringLiteral("u"));
        // Reads the setting through a separate client, not through the page, so the comparison
        // shows what was stored. A missing key counts as 0, so an account that never saved the
        // setting reads as off.
        const auto inviteSetting = [&api] { return api.get(kSettings).value("allow_workspace_invite", FakeJson(0)); };
        QCOMPARE(inviteSetting(), FakeJson(0));
        AccountSettingsScreen *s = open();
        QTRY_VERIFY(!s->isLoadingInviteSetting());
        QVERIFY(plainText(s->findChild<QLabel *>("userLine")).contains(_fixture.account->username()));
        auto *toggle = s->findChild<ToggleSwitch *>("inviteSwitch");
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_COMPARE(snackText(window()), QStringLiteral("已开启被邀请功能"));
        QCOMPARE(inviteSetting(), FakeJson(1));

        field(s, "currentPassword")->setText(QStringLiteral("not it"));
        field(s, "newPassword")->setText(QStringLiteral("abc"));
        field(s, "confirmPassword")->setText(QStringLiteral("abc"));
        clickButton(s, "updatePasswordButton");
        QTRY_VERIFY(snackText(window()).startsWith(QStringLiteral("更新密码失败: ")));
        // The message after the prefix is the server's own and its wording is not fixed here; the
        // test only requires that some text follows.
        QVERIFY(snackText(window()).size() > QStringLiteral("更新密码失败: ").size());
        QCOMPARE(field(s, "currentPassword")->text(), QStringLiteral("not it"));
        // Only the current password is replaced. The new password and its confirmation still hold
        // "abc" from the refused attempt, which is what the login below then uses.
        field(s, "currentPassword")->setText(QStringLiteral("secret"));
        clickButton(s, "updatePasswordButton");
        QTRY_COMPARE(snackText(window()), QStringLiteral("密码已更新"));
        QCOMPARE(field(s, "newPassword")->text(), QString());
        Json login = Json::object();
        login["username"] = _fixture.account->username().toStdString();
        login["password"] = "abc";
        QVERIFY(!ApiSeeder(_fixture.account->baseUrl(), QString()).post(QStringLiteral("/api/auth/login"), login).is_null());
    }

    // Cancelling changes nothing: the heartbeat runs on and the user stays signed in.
    void signOutCancelled() {
        // Started before the page opens, so that the later check for an active heartbeat shows
        // that cancelling left it running.
        await(UserStatusService::instance().startHeartbeat());
        AccountSettingsScreen *s = open();
        clickButton(s, "logoutButton");
        QDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = openDialog(QStringLiteral("logoutDialog"))));
        clickButton(confirm, "cancelButton");
        QCoreApplication::processEvents(); // the page takes the dialog's answer
        QVERIFY(waitForNoWorkInFlight());
        QVERIFY(!openDialog(QStringLiteral("logoutDialog")));
        QVERIFY(UserStatusService::instance().isHeartbeatActive());
        QVERIFY(AuthService::instance().isLoggedIn());
        QCOMPARE(_fixture.shell->navigator->top(), s);
        // The exit backup belongs to a confirmed sign-out, so opening and cancelling the dialog
        // must not have called the backup service at all.
        QVERIFY(AutoBackupService::instance().calls().isEmpty());
    }

    // Exit backup, last heartbeat (without the count), heartbeat and backup timer stopped,
    // sign-out on the server; then the sign-in screen alone. Down or up, the same end.
    void signOut_data() {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("server up") << true;
        QTest::newRow("server down") << false;
    }
    void signOut() {
        QFETCH(bool, serverUp);
        const qint64 workspace = 5;
        ApiService::instance().setWorkspaceId(workspace, QStringLiteral("账本"), QStringLiteral("server"));
        await(UserStatusService::instance().startHeartbeat());
        // Gives the service a count of 3 beforehand, so the 0 expected after the sign-out can only
        // come from a reset.
        SystemNotificationService::instance().onHeartbeatNotificationCount(3);
        AccountSettingsScreen *s = open();
        QTRY_VERIFY(!s->isLoadingInviteSetting());
        // The heartbeat started above and the page's own reads have reached the server by now.
        // Clearing them leaves paths() with the requests of the sign-out alone.
        _fixture.server->clearRequests();
        if (!serverUp)
            pointAddressesAtClosedPort();
        // The workspace of the server signed out from: the address the client has then.
        const WorkspaceKey left = WorkspaceKey::server(workspace, ApiService::instance().baseUrl());
        // The preference is stored under the key of this workspace and address, so the key has to
        // be built after the address was switched for the "server down" case; otherwise the
        // sign-out would look under another key.
        Preferences::instance().setBool(left.preferenceKey(QStringLiteral("auto_backup_on_exit")), true);
        QPointer<AccountSettingsScreen> guard(s);
        signOut(s);
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_fixture.shell->navigator->top()));
        QCOMPARE(_fixture.shell->navigator->depth(), 1);
        QVERIFY(!_fixture.shell->navigator->canPop());
        // The order matters as well as the content: the exit backup for this workspace is called
        // first, then the backup timer is stopped.
        QCOMPARE(AutoBackupService::instance().calls(), (QStringList{QStringLiteral("exit:%1(backup)").arg(left.storedForm()), "stop"}));
        QVERIFY(!UserStatusService::instance().isHeartbeatActive());
        QVERIFY(!AuthService::instance().isLoggedIn());
        QVERIFY(!AuthService::instance().getCachedUserInfo());
        QCOMPARE(SystemNotificationService::instance().unreadCount(), 0);
        // Signing out keeps the selected workspace, here 5, whereas deleting the account clears
        // it, as deletionAccepted checks.
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(workspace));
        // With the server down the requests go to a closed port and do not reach the fake, so its
        // list can be compared only in the other case.
        if (serverUp) {
            QCOMPARE(paths(), (QStringList{"POST " + kHeartbeat, "POST " + kLogout}));
            QCOMPARE(_fixture.server->requestsTo("POST", kHeartbeat).first().json()["include_system_notification_count"], FakeJson(false));
        }
        // The sign-in screen slides in from the left.
        auto *slide = _fixture.shell->navigator->top()->findChild<QPropertyAnimation *>("slideFromLeft");
        QVERIFY(slide);
        QCOMPARE(slide->duration(), 280);
        // The old page must really be deleted and not just covered. The guard turns null when that
        // happens, and the check is retried because it may come later than the change of screen.
        QTRY_VERIFY(!guard);
    }

    // "确认注销" with an empty field, or Enter in it: the dialog stays; a refusal keeps the
    // user signed in on the page.
    void deletionRefused() {
        AccountSettingsScreen *s = open();
        clickButton(s, "deleteAccountButton");
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("deleteAccountDialog"))));
        auto *password = dialog->findChild<QLineEdit *>("deletePassword");
        // The field is still empty, so both ways of submitting are tried before any reply is
        // scripted; the same hint must follow and the dialog must stay open.
        QTest::keyClick(password, Qt::Key_Return);
        clickButton(dialog, "confirmButton");
        QCOMPARE(snackText(window()), QStringLiteral("请输入密码"));
        QVERIFY(dialog->isVisible());
        _fixture.server->script("POST", kDelete, FakeReply::error(400, QStringLiteral("密码错误")));
        QTest::keyClicks(password, QStringLiteral(" pw"));
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE(snackText(window()), QStringLiteral("注销账户失败: 密码错误"));
        QVERIFY(!openDialog(QStringLiteral("deleteProgressDialog")));
        // This also covers the two empty attempts: had one of them been sent, the first request
        // would carry an empty password instead of " pw". The leading space must arrive untrimmed.
        QCOMPARE(_fixture.server->requestsTo("POST", kDelete).first().json()["password"].get<std::string>(), std::string(" pw"));
        QVERIFY(AuthService::instance().isLoggedIn());
        QCOMPARE(_fixture.shell->navigator->top(), s);
    }

    // "确认注销" on its way: "注销中..." with both buttons off, Escape ignored, the progress
    // dialog over it. A failure (500) shows "注销账户失败: " with the server's message and keeps
    // the dialog with the password, so "确认注销" sends it again.
    void deletionHeldUntilItEnds_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("slow") << QStringLiteral("slow");
        QTest::newRow("500") << QStringLiteral("500");
    }
    void deletionHeldUntilItEnds() {
        QFETCH(QString, outcome);
        AccountSettingsScreen *s = open();
        scriptSaveOutcome(*_fixture.server, "POST", kDelete, outcome);
        clickButton(s, "deleteAccountButton");
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("deleteAccountDialog"))));
        // The dialog may be deleted once the deletion goes through, so later checks ask this guard
        // first and do not touch the raw pointer on its own.
        QPointer<QDialog> held(dialog);
        auto *password = dialog->findChild<QLineEdit *>("deletePassword");
        auto *confirm = dialog->findChild<QPushButton *>("confirmButton");
        auto *cancel = dialog->findChild<QPushButton *>("cancelButton");
        QTest::keyClicks(password, QStringLiteral("p"));
        clickButton(dialog, "confirmButton");
        QVERIFY(openDialog(QStringLiteral("deleteProgressDialog")));
        expectDialogSaveOnItsWay(dialog, confirm, cancel, QStringLiteral("注销中..."));
        // A failed check inside a helper returns from the helper only, so the test has to stop
        // itself here before it works on dialogs in an unexpected state.
        if (QTest::currentTestFailed())
            return;
        if (outcome == QLatin1String("500")) {
            QTRY_COMPARE(snackText(window()), QStringLiteral("注销账户失败: 服务器内部错误"));
            QVERIFY(held && dialog->isVisible());
            QVERIFY(!openDialog(QStringLiteral("deleteProgressDialog")));
            QCOMPARE(password->text(), QStringLiteral("p"));
            QCOMPARE(confirm->text(), QStringLiteral("确认注销"));
            QVERIFY(confirm->isEnabled());
            QVERIFY(cancel->isEnabled());
            QVERIFY(AuthService::instance().isLoggedIn());
            // The password is not typed again; this second press must send the same body as the
            // first, which the comparison of the last and first request confirms.
            clickButton(dialog, "confirmButton");
        }
        QDialog *done = nullptr;
        QTRY_VERIFY((done = openDialog(QStringLiteral("accountDeletedDialog"))));
        QVERIFY(!held || !held->isVisible());
        const QList<FakeRequest> sent = _fixture.server->requestsTo("POST", kDelete);
        // "slow" is one request that is answered late. "500" is the failed request plus the
        // repeated one, so 2.
        QCOMPARE(sent.size(), qsizetype(outcome == QLatin1String("500") ? 2 : 1));
        QCOMPARE(sent.last().body, sent.first().body);
        clickButton(done, "okButton");
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_fixture.shell->navigator->top()));
    }

    // Accepted: the timers stop and the notification state is reset before the login screen;
    // no sign-out step runs; "账户已注销" leaves only through "确定".
    void deletionAccepted() {
        ApiService::instance().setWorkspaceId(5, QStringLiteral("账本"), QStringLiteral("server"));
        // Replaces the durations set in init() before the heartbeat starts. With 100 ms a
        // heartbeat that was not stopped would soon show up in the request count.
        UserStatusService::resetForTests({100ms, 60000ms});
        await(UserStatusService::instance().startHeartbeat());
        SystemNotificationService::instance().onHeartbeatNotificationCount(2);
        AccountSettingsScreen *s = open();
        _fixture.server->script("POST", kDelete, FakeReply::ok(FakeJson(), QStringLiteral("账户已注销")));
        clickButton(s, "deleteAccountButton");
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("deleteAccountDialog"))));
        QTest::keyClicks(dialog->findChild<QLineEdit *>("deletePassword"), QStringLiteral("p"));
        clickButton(dialog, "confirmButton");
        QDialog *done = nullptr;
        QTRY_VERIFY((done = openDialog(QStringLiteral("accountDeletedDialog"))));
        // A heartbeat sent just before the timers stopped may still be on its way.
        QVERIFY(waitForNoWorkInFlight());
        // The count is taken once nothing is in flight, as a baseline: the later check asks for no
        // further heartbeat, not for a fixed number, which would depend on timing.
        const int heartbeats = int(_fixture.server->requestsTo("POST", kHeartbeat).size());
        QVERIFY(!UserStatusService::instance().isHeartbeatActive());
        // Only the timer is stopped. An "exit:" entry, as in signOut, would mean that a backup was
        // tried for an account that no longer exists.
        QCOMPARE(AutoBackupService::instance().calls(), QStringList{"stop"});
        QCOMPARE(SystemNotificationService::instance().unreadCount(), 0);
        QVERIFY(!AuthService::instance().isLoggedIn());
        QVERIFY(!ApiService::instance().getWorkspaceId());
        // Neither Escape nor a press outside closes it.
        QTest::keyClick(done, Qt::Key_Escape);
        // The point (5, 5) lies in the corner of the main window, away from the dialog; events are
        // then processed so that a close caused by either input would have taken effect.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(done->isVisible());
        // No heartbeat follows: its timer is gone, not merely paused.
        QVERIFY(!UserStatusService::instance().heartbeatTimer());
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(int(_fixture.server->requestsTo("POST", kHeartbeat).size()), heartbeats);
        QVERIFY(_fixture.server->requestsTo("POST", kLogout).isEmpty());
        clickButton(done, "okButton");
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_fixture.shell->navigator->top()));
        QCOMPARE(_fixture.shell->navigator->depth(), 1);
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so the moc output has to
// be included after it for the test's meta-object code to be built.
QTEST_MAIN(TstAccountSettings)
#include "tst_account_settings.moc"
