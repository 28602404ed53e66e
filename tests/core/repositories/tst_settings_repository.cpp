// The user's settings on the server: defaults for absent fields, strict flags, partial
// updates, and a secret that stays off the console.
#include "repositories/settings_repository.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"

#include <QtTest>

// Each test talks to the server held in _env through a SettingsRepository of its own, while the
// sign-in and the current workspace are reached through the ApiService singleton. Tests that
// script an answer must do so before the call that is to receive it.
class TstSettingsRepository : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    FakeBusinessServer &server() { return _env->server(); }

private slots:
    // QtTest runs init and cleanup around each test and each data row, so scripted answers and
    // logged requests start anew with the next server.
    void init() { _env = std::make_unique<SignedInServer>(); }
    void cleanup() { _env.reset(); }

    void absentFieldsTakeTheirDefaults() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        server().script("GET", "/api/settings", FakeReply::ok(FakeJson::parse(R"({"id":3,"user_id":8})")));
        const UserSettings s = await(SettingsRepository().getUserSettings());
        QCOMPARE(s.id, 3);
        QCOMPARE(s.userId, 8);
        // The key has no default: it stays unset, and the JSON below leaves it out altogether
        // instead of writing null.
        QVERIFY(!s.deepseek_api_key);
        QCOMPARE(s.deepseek_model, QStringLiteral("deepseek-chat"));
        QCOMPARE(s.deepseek_temperature, 0.4);
        QCOMPARE(s.deepseek_max_tokens, 4000);
        // These six flags are on when absent; the workspace invite is off.
        for (bool flag : {s.show_online_devices, s.show_online_users, s.notify_device_online, s.notify_device_offline,
                          s.notify_workspace_updates, s.show_reasoning_content})
            QVERIFY(flag);
        QCOMPARE(s.allow_workspace_invite, false);
        QCOMPARE(s.auto_backup_interval, 15);
        QCOMPARE(s.auto_backup_max_count, 20);
        // The form written differs from the form read: user_id comes in, userId goes out, and
        // flags are written as 0 or 1, never as booleans.
        QCOMPARE(JsonUtils::dump(s.toJson()),
                 QStringLiteral(R"({"id":3,"userId":8,"deepseek_model":"deepseek-chat","deepseek_temperature":0.4,)"
                                R"("deepseek_max_tokens":4000,"dark_mode":0,"auto_backup_enabled":0,"auto_backup_interval":15,)"
                                R"("auto_backup_max_count":20,"show_online_devices":1,"show_online_users":1,)"
                                R"("notify_device_online":1,"notify_device_offline":1,"notify_workspace_updates":1,)"
                                R"("allow_workspace_invite":0,"show_reasoning_content":1})"));
    }

    void reading_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("readable");
        // An integer is accepted where a double is held, and this row also gives the user id in
        // camelCase.
        QTest::newRow("integer temperature") << QByteArray(R"({"id":1,"userId":2,"deepseek_temperature":1})") << true;
        // One flag sent as true instead of 1 makes the whole record unreadable; it is not replaced
        // by a default.
        QTest::newRow("boolean flag") << QByteArray(R"({"id":1,"user_id":2,"show_online_users":true})") << false;
        QTest::newRow("no id") << QByteArray(R"({"user_id":2})") << false;
        // deepseekModel is not a known spelling, so it is ignored and the model keeps its default.
        QTest::newRow("camelCase only for the user id") << QByteArray(R"({"id":1,"user_id":2,"deepseekModel":"x"})") << true;
    }
    void reading() {
        QFETCH(QByteArray, data);
        QFETCH(bool, readable);
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        server().script("GET", "/api/settings", FakeReply::ok(FakeJson::parse(data.constData())));
        // A failed read changes nothing on the server, so it is reported as a malformed answer;
        // the same fault after an update is reported as an unknown outcome.
        if (!readable) {
            const ApiError e = errorOf(SettingsRepository().getUserSettings());
            QCOMPARE(e.message, QStringLiteral("获取用户设置失败：服务器的回答格式不对"));
            QCOMPARE(e.errorCode, QStringLiteral("MALFORMED_ANSWER"));
            return;
        }
        const UserSettings s = await(SettingsRepository().getUserSettings());
        QCOMPARE(s.deepseek_model, QStringLiteral("deepseek-chat"));
        // The integer 1 is held as a double and dumps as 1.0; the camelCase row gives no
        // temperature and dumps the default 0.4.
        QCOMPARE(JsonUtils::dump(s.toJson()["deepseek_temperature"]), s.deepseek_temperature == 1.0 ? "1.0" : "0.4");
    }

    void updateSendsOnlyTheSetFields() {
        SettingsRepository repo;
        // The bodies as sent, from the fake's request log.
        const auto lastBody = [this] { return server().requestsTo("PUT", "/api/settings").last().body; };
        UserSettingsUpdate none;
        // An update with nothing set is still sent, as an empty object.
        await(repo.updateUserSettings(none));
        if (onFakeServer(*_env, "the body as sent, from the fake's request log"))
            QCOMPARE(lastBody(), QByteArray("{}"));

        UserSettingsUpdate invite;
        // Set to false is not the same as not set: it must go out as 0.
        invite.allow_workspace_invite = false;
        await(repo.updateUserSettings(invite));
        if (onFakeServer(*_env, "the body as sent, from the fake's request log"))
            QCOMPARE(lastBody(), QByteArray(R"({"allow_workspace_invite":0})"));

        // The fields are set in another order than they are sent: the body puts the temperature
        // first, and writes the integer 1 as 1.0.
        UserSettingsUpdate switches;
        switches.show_online_users = false;
        switches.deepseek_temperature = 1;
        switches.notify_device_offline = false;
        const UserSettings stored = await(repo.updateUserSettings(switches));
        if (onFakeServer(*_env, "the body as sent, from the fake's request log"))
            QCOMPARE(lastBody(), QByteArray(R"({"deepseek_temperature":1.0,"show_online_users":0,"notify_device_offline":0})"));
        // The server kept the rest and answered the whole record.
        QCOMPARE(stored.show_online_users, false);
        QCOMPARE(stored.notify_device_offline, false);
        // Not part of this update, so it must still be on, unlike its offline counterpart.
        QCOMPARE(stored.notify_device_online, true);
        QCOMPARE(stored.deepseek_temperature, 1.0);
        QCOMPARE(stored.userId, _env->userId());
    }

    // The settings go to the server whatever the current workspace; the key is never printed.
    void apiKeyStaysOffTheConsoleInALocalWorkspace() {
        ApiService::instance().setWorkspaceId(5, QStringLiteral("本地"), QStringLiteral("local"));
        const QString key = QStringLiteral("sk-very-secret-key");
        // Must exist before the calls, or what they print would be missed.
        LogCapture log;
        UserSettingsUpdate update;
        update.deepseek_api_key = key;
        update.deepseek_model = QStringLiteral("deepseek-reasoner");
        SettingsRepository repo;
        // The answer carries the key as well, so both the request and the reply are chances to
        // print it.
        QCOMPARE(await(repo.updateUserSettings(update)).deepseek_api_key, key);
        QCOMPARE(await(repo.getUserSettings()).deepseek_model, QStringLiteral("deepseek-reasoner"));
        // Without any captured line, the missing key below would prove nothing.
        QVERIFY(!log.lines().isEmpty());
        QVERIFY(!log.contains(key));
    }

    void failuresOfTheServerPassUnchanged() {
        FAKE_SERVER_ONLY(*_env, "scripts its answers");
        server().script("PUT", "/api/settings", FakeReply::error(400, QStringLiteral("温度超出范围"), QStringLiteral("VALIDATION_ERROR")));
        UserSettingsUpdate update;
        // The value goes out unchecked: the refusal compared below is the server's own text and
        // status.
        update.deepseek_temperature = 9;
        ApiError e = errorOf(SettingsRepository().updateUserSettings(update));
        QCOMPARE(e.message, QStringLiteral("温度超出范围"));
        QCOMPARE(e.statusCode, 400);

        // A success whose dark_mode is a boolean, unreadable for the same reason as the "boolean
        // flag" row above.
        server().script("PUT", "/api/settings", FakeReply::ok(FakeJson::parse(R"({"id":1,"user_id":2,"dark_mode":false})")));
        // A record that cannot be read: the change may have been stored, so its outcome is unknown.
        e = errorOf(SettingsRepository().updateUserSettings(update));
        QCOMPARE(e.message, QStringLiteral("服务器的回答格式不对，无法确定操作是否成功，请刷新后查看结果"));
        QVERIFY(e.isOutcomeUnknown());
    }

    void withoutTokenTheServerRefuses() {
        // Drops the token from the shared ApiService, so the request goes out unsigned; the next
        // test signs in again through init.
        ApiService::instance().clearToken();
        QCOMPARE(errorOf(SettingsRepository().getUserSettings()).errorCode, QStringLiteral("UNAUTHORIZED"));
    }
};

// Needs an event loop for the requests but no GUI, hence the guiless main.
QTEST_GUILESS_MAIN(TstSettingsRepository)
#include "tst_settings_repository.moc"
