// The five shared toggles against the fake server: optimistic changes with rollback, reloads
// that never overwrite a change on its way, the first load, listeners that go away, and a
// settings record (with its assistant key) that stays off the console; each toggle saved and
// read back on the suite's server.
#include "notifications/notification_settings_service.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
using Service = NotificationSettingsService;

struct Setter {
    const char *key;
    QCoro::Task<ToggleSave> (Service::*set)(bool);
    bool (Service::*get)() const;
};
const Setter kSetters[] = {
    {"show_online_devices", &Service::setShowOnlineDevices, &Service::showOnlineDevices},
    {"show_online_users", &Service::setShowOnlineUsers, &Service::showOnlineUsers},
    {"notify_device_online", &Service::setNotifyDeviceOnline, &Service::notifyDeviceOnline},
    {"notify_device_offline", &Service::setNotifyDeviceOffline, &Service::notifyDeviceOffline},
    {"notify_workspace_updates", &Service::setNotifyWorkspaceUpdates, &Service::notifyWorkspaceUpdates},
};

const QString kApiKey = QStringLiteral("sk-test-0123456789abcdef");
} // namespace

Q_DECLARE_METATYPE(Setter)

class TstNotificationSettingsService : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    std::unique_ptr<QObject> _owner;
    int _notified = 0;
    FakeBusinessServer &server() { return _env->server(); }
    Service &service() { return Service::instance(); }
    bool allOn() {
        for (const Setter &s : kSetters)
            if (!(service().*s.get)())
                return false;
        return true;
    }
    qsizetype gets() { return server().requestsTo("GET", "/api/settings").size(); }
    qsizetype puts() { return server().requestsTo("PUT", "/api/settings").size(); }
    FakeReply settingsReply(const char *flags) {
        FakeJson s = FakeJson::parse(R"({"id":1,"user_id":1})");
        s["deepseek_api_key"] = kApiKey.toStdString();
        s.update(FakeJson::parse(flags));
        return FakeReply::ok(s);
    }
    void setters_data() {
        QTest::addColumn<Setter>("setter");
        for (const Setter &s : kSetters)
            QTest::newRow(s.key) << s;
    }

private slots:
    void init() {
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::OwnFake);
        // Saves and reads held back must not time out.
        ApiService::resetForTests(fastTimeouts());
        ApiService::instance().setBaseUrl(server().baseUrl());
        _env->state().settingsOf(_env->userId())["deepseek_api_key"] = kApiKey.toStdString();
        Service::resetForTests();
        _owner = std::make_unique<QObject>();
        _notified = 0;
        service().addListener(_owner.get(), [this] { ++_notified; });
    }
    void cleanup() {
        _owner.reset();
        Service::resetForTests();
        _env.reset();
    }

    void unchangedValueSendsNothing_data() { setters_data(); }
    void unchangedValueSendsNothing() {
        QFETCH(Setter, setter);
        QVERIFY(await((service().*setter.set)(true)));
        QCOMPARE(puts(), 0);
        QCOMPARE(_notified, 0);
    }

    // A save sends its one key and tells the listeners once; a failed one (500, not sent again:
    // a write's answer stands) puts the old value back and tells them again, printing nothing.
    void saveAndRollback_data() { setters_data(); }
    void saveAndRollback() {
        QFETCH(Setter, setter);
        QVERIFY(await((service().*setter.set)(false)));
        QCOMPARE(server().requestsTo("PUT", "/api/settings").last().body, QByteArray("{\"") + setter.key + "\":0}");
        QCOMPARE(_notified, 1);
        QVERIFY(!(service().*setter.get)());
        QCOMPARE(_env->state().settingsOf(_env->userId())[setter.key].get<int>(), 0);

        server().script("PUT", "/api/settings", FakeReply::error(500, QStringLiteral("内部错误")));
        LogCapture log;
        QVERIFY(!await((service().*setter.set)(true)));
        QVERIFY(!(service().*setter.get)());
        QCOMPARE(_notified, 3); // change, rollback
        QCOMPARE(puts(), 2);
        // The request loop reports its attempts; the service itself says nothing.
        QCOMPARE(log.lines().filter(QStringLiteral("设置")), QStringList());
    }

    // A save whose answer is no whole answer may have been stored or not: neither value is put
    // back on a guess, the toggles are read again and show what the server holds, and the result
    // says that the outcome is unknown (not that it failed).
    void unknownOutcomeReadsTheServerAgain_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored, then the connection dropped") << true;
        QTest::newRow("dropped before it was stored") << false;
    }
    void unknownOutcomeReadsTheServerAgain() {
        QFETCH(bool, stored);
        await(service().initialize());
        QVERIFY(service().showOnlineUsers());
        if (stored)
            server().fault("PUT", "/api/settings", FakeFault::dropped());
        else
            server().script("PUT", "/api/settings", FakeReply::dropped());
        const qsizetype getsBefore = gets();
        const ToggleSave save = await(service().setShowOnlineUsers(false));
        QVERIFY(!save);
        QVERIFY(save.unknownOutcome.has_value());
        QVERIFY2(save.unknownOutcome->contains(QStringLiteral("无法确定")), qPrintable(*save.unknownOutcome));
        QCOMPARE(puts(), 1);
        QCOMPARE(gets(), getsBefore + 1);
        QCOMPARE(service().showOnlineUsers(), !stored);
    }

    // Each toggle, turned off, is what the server then holds, and a service started afresh reads
    // it back; turned on again, likewise. The user is registered through the API: this case
    // follows the suite's server.
    void savedAndReadBack_data() { setters_data(); }
    void savedAndReadBack() {
        QFETCH(Setter, setter);
        Service::resetForTests();
        _env.reset(); // its end resets the server client
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::FromEnvironment);
        const ApiSeeder api = _env->apiAs(QStringLiteral("alice"));
        const auto stored = [&] { return api.get(QStringLiteral("/api/settings")).value(setter.key, Json()); };
        const auto startAfresh = [this] {
            Service::resetForTests();
            await(service().initialize());
        };
        startAfresh();
        QVERIFY((service().*setter.get)()); // a new user's toggles are on
        QVERIFY(await((service().*setter.set)(false)));
        QCOMPARE(stored(), Json(0));
        startAfresh();
        QVERIFY(!(service().*setter.get)());
        QVERIFY(await((service().*setter.set)(true)));
        QCOMPARE(stored(), Json(1));
        startAfresh();
        QVERIFY((service().*setter.get)());
    }

    // While a save is held back, a reload sends nothing, and an answer to an earlier reload
    // that arrives meanwhile is dropped.
    void reloadWaitsForPendingSaves() {
        server().fault("PUT", "/api/settings", FakeFault::heldBack());
        server().script("GET", "/api/settings", [&] {
            FakeReply r = settingsReply(R"({"show_online_users":1})");
            r.delayMs = 50;
            return r;
        }());
        auto earlier = service().reload();
        auto save = service().setShowOnlineUsers(false);
        await(service().reload());
        await(std::move(earlier));
        QCOMPARE(gets(), 1);
        QVERIFY(!service().showOnlineUsers());
        QCOMPARE(_notified, 1);
        server().releaseHeld();
        QVERIFY(await(std::move(save)));
        QVERIFY(!service().showOnlineUsers());
        QCOMPARE(_notified, 1);

        // Pending no more: a reload goes out again.
        await(service().reload());
        QCOMPARE(gets(), 2);
        QCOMPARE(_notified, 2);
    }

    // The same early answer, arriving after the save ended, is applied.
    void reloadAnswerAfterTheSaveIsApplied() {
        server().script("GET", "/api/settings", settingsReply(R"({"show_online_users":1,"notify_device_online":0})"));
        server().fault("GET", "/api/settings", FakeFault::heldBack());
        auto earlier = service().reload();
        QVERIFY(await(service().setShowOnlineUsers(false)));
        server().releaseHeld();
        await(std::move(earlier));
        QVERIFY(service().showOnlineUsers());
        QVERIFY(!service().notifyDeviceOnline());
        QCOMPARE(_notified, 2);
    }

    // The first load's answer, arriving while a save is held back, is dropped as a reload's
    // would be: the toggle keeps the value being saved, and the load still counts as done.
    void firstLoadAnswerDuringASaveIsDropped() {
        server().fault("PUT", "/api/settings", FakeFault::heldBack());
        server().script("GET", "/api/settings", [&] {
            FakeReply r = settingsReply(R"({"show_online_users":1})");
            r.delayMs = 50;
            return r;
        }());
        auto first = service().initialize();
        auto save = service().setShowOnlineUsers(false);
        await(std::move(first));
        QVERIFY(service().isInitialized());
        QVERIFY(!service().showOnlineUsers());
        QCOMPARE(_notified, 1);
        server().releaseHeld();
        QVERIFY(await(std::move(save)));
        QVERIFY(!service().showOnlineUsers());
        QCOMPARE(_notified, 1);
    }

    // Only 1 is on; an absent key is on.
    void storedValues() {
        server().script("GET", "/api/settings", settingsReply(R"({"notify_workspace_updates":0,"show_online_devices":-1})"));
        await(service().reload());
        QVERIFY(!service().notifyWorkspaceUpdates());
        QVERIFY(!service().showOnlineDevices());
        server().script("GET", "/api/settings", settingsReply(R"({"show_online_users":2})"));
        await(service().reload());
        QVERIFY(!service().showOnlineUsers());
        QVERIFY(service().notifyWorkspaceUpdates());
        QVERIFY(service().showOnlineDevices());
        QCOMPARE(_notified, 2);
    }

    void firstLoadFailing() {
        LogCapture log;
        ApiService::instance().setBaseUrl(closedPortUrl());
        await(service().initialize());
        QVERIFY(service().isInitialized());
        QVERIFY(allOn());
        QCOMPARE(_notified, 0);
        QVERIFY(log.contains(QStringLiteral("加载通知设置失败: ")));

        ApiService::instance().setBaseUrl(server().baseUrl());
        _env->state().settingsOf(_env->userId())["show_online_users"] = 0;
        await(service().initialize());
        QCOMPARE(gets(), 0);
        QVERIFY(service().showOnlineUsers());
        await(service().reload()); // only a reload brings the stored values
        QVERIFY(!service().showOnlineUsers());
    }

    void reloadBeforeInitialize() {
        _env->state().settingsOf(_env->userId())["notify_device_offline"] = 0;
        await(service().reload());
        QVERIFY(!service().notifyDeviceOffline());
        QCOMPARE(_notified, 1);
        QVERIFY(!service().isInitialized());
        await(service().initialize());
        QCOMPARE(gets(), 2);
        QVERIFY(service().isInitialized());
        QCOMPARE(_notified, 2);
        await(service().initialize());
        QCOMPARE(gets(), 2);
    }

    // Whatever goes wrong, the console names the failure, never the record or its key.
    void settingsRecordStaysOffTheConsole() {
        LogCapture log;
        await(service().reload());
        server().script("GET", "/api/settings", settingsReply(R"({"show_online_users":true})"), 2);
        await(service().reload());
        await(service().initialize());
        server().script("PUT", "/api/settings", settingsReply(R"({"show_online_users":"yes"})"));
        QVERIFY(!await(service().setShowOnlineUsers(false)));
        QVERIFY(log.contains(QStringLiteral("重新加载通知设置失败: ")));
        QVERIFY(log.contains(QStringLiteral("加载通知设置失败: ")));
        for (const QString &line : log.lines()) {
            QVERIFY2(!line.contains(kApiKey), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("deepseek")), qPrintable(line));
        }
    }

    // A listener whose owner is gone is not called; a removed one neither.
    void listenersOfGoneOwners() {
        int widgetCalls = 0, removedCalls = 0;
        auto widget = std::make_unique<QObject>();
        service().addListener(widget.get(), [&] { ++widgetCalls; });
        const auto removed = service().addListener(nullptr, [&] { ++removedCalls; });
        service().removeListener(removed);
        server().fault("PUT", "/api/settings", FakeFault::slow(100));
        auto save = service().setNotifyDeviceOffline(false);
        QCOMPARE(widgetCalls, 1);
        widget.reset();
        QVERIFY(await(std::move(save)));
        await(service().reload());
        QVERIFY(await(service().setNotifyDeviceOffline(true)));
        QCOMPARE(widgetCalls, 1);
        QCOMPARE(removedCalls, 0);
        QCOMPARE(_notified, 3);
    }

    // A listener that throws is printed and passed over: the other listeners are still told,
    // and neither the first load, a reload nor a setter raises to its caller; a save that fails
    // while it throws during the rollback still ends as no longer pending.
    void throwingListenerRaisesNothing() {
        service().addListener(_owner.get(), [] { throw std::runtime_error("listener failed"); });
        LogCapture log;
        await(service().initialize());
        QCOMPARE(_notified, 1);
        await(service().reload());
        QCOMPARE(_notified, 2);
        for (const Setter &s : kSetters)
            QVERIFY(await((service().*s.set)(false)));
        QCOMPARE(_notified, 7);
        server().script("PUT", "/api/settings", FakeReply::error(500, QStringLiteral("内部错误")));
        QVERIFY(!await(service().setShowOnlineDevices(true)));
        QVERIFY(!service().showOnlineDevices());
        QCOMPARE(_notified, 9);
        await(service().reload());
        QCOMPARE(gets(), 3);
        QVERIFY(log.contains(QStringLiteral("通知设置监听器出错: listener failed")));
    }
};

QTEST_GUILESS_MAIN(TstNotificationSettingsService)
#include "tst_notification_settings_service.moc"
