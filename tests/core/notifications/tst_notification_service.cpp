// Workspace-activity notifications against the fake server: the requests each call sends,
// strict reading of the answers, and the calls that never raise; another member's changes
// round trip on the suite's server.
#include "api_seeder.h"
#include "notifications/notification_service.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"

#include <QtTest>

namespace {
// A notification as the server lists it; `patch` replaces or adds keys.
FakeJson notification(qint64 id, const char *patch = "{}") {
    FakeJson n = FakeJson::parse(R"({"id":0,"userId":1,"workspaceId":1,"operatorUsername":"bob",
        "operationType":"CREATE","entityType":"product","entityId":5,"entityName":"尿素",
        "operationTime":"2024-05-01 10:00:00","note":null,"isNew":true})");
    n["id"] = id;
    n.update(FakeJson::parse(patch));
    return n;
}

FakeJson data(const char *json) { return FakeJson::parse(json); }

using Counts = QMap<qint64, int>;
using ByType = QMap<QString, int>;
} // namespace

Q_DECLARE_METATYPE(FakeReply)

class TstNotificationService : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    qint64 _workspace = 0;
    FakeBusinessServer &server() { return _env->server(); }
    FakeState &state() { return _env->state(); }

private slots:
    void init() {
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::OwnFake);
        _workspace = state().addWorkspace(_env->userId(), QStringLiteral("合伙账本"), QStringLiteral("server"))["id"].get<qint64>();
    }
    void cleanup() { _env.reset(); }

    // The list names its workspace even when another one is current; the batch count asks
    // under the current one, with the ids in list order.
    void requestsNameTheirWorkspace() {
        ApiService::instance().setWorkspaceId(99, QStringLiteral("别的"), QStringLiteral("server"));
        await(NotificationService().getNotifications(_workspace));
        const FakeRequest list = server().requestsTo("GET", "/api/notifications").last();
        QCOMPARE(list.rawQuery, QStringLiteral("limit=10000"));
        QCOMPARE(list.header("X-Workspace-ID"), QByteArray::number(_workspace));

        await(NotificationService().getBatchUnreadCount({3, 7, 12}));
        FakeRequest batch = server().requestsTo("GET", "/api/notifications/batch-count").last();
        QCOMPARE(batch.queryValue(QStringLiteral("workspace_ids")), QStringLiteral("3,7,12"));
        QCOMPARE(batch.header("X-Workspace-ID"), QByteArray("99"));

        ApiService::instance().clearWorkspaceId();
        await(NotificationService().getBatchUnreadCount({12, 3}));
        batch = server().requestsTo("GET", "/api/notifications/batch-count").last();
        QCOMPARE(batch.queryValue(QStringLiteral("workspace_ids")), QStringLiteral("12,3"));
        QVERIFY(!batch.hasHeader("X-Workspace-ID"));

        for (const char *path : {"/api/notifications/count-by-type"}) {
            await(NotificationService().getCountByType(_workspace));
            QCOMPARE(server().requestsTo("GET", path).last().header("X-Workspace-ID"), QByteArray::number(_workspace));
        }
        await(NotificationService().markAllAsRead(_workspace));
        await(NotificationService().clearHistory(_workspace));
        for (const char *path : {"/api/notifications/mark-read", "/api/notifications/clear"}) {
            const FakeRequest post = server().requestsTo("POST", path).last();
            QCOMPARE(post.header("X-Workspace-ID"), QByteArray::number(_workspace));
            QVERIFY(post.body.isEmpty());
        }
    }

    void batchCounts() {
        server().script("GET", "/api/notifications/batch-count",
                        FakeReply::ok(data(R"({"counts":{"5":3,"x":2,"7":null}})")), -1);
        // Text keys are no workspace; a null count is none.
        QCOMPARE(await(NotificationService().getBatchUnreadCount({5, 7})), (Counts{{5, 3}, {7, 0}}));
    }

    // A count read that fails, in any way, is a failure with its reason: never counts of 0, which
    // the badges would show as "nothing unread".
    void failedCountReadsFail_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        const QString batch = QStringLiteral("/api/notifications/batch-count");
        const QString byType = QStringLiteral("/api/notifications/count-by-type");
        const QString malformed = QStringLiteral("获取未读通知数量失败：服务器的回答格式不对");
        QTest::newRow("batch: a count as text") << batch << FakeReply::ok(data(R"({"counts":{"7":1,"5":"3"}})")) << malformed;
        QTest::newRow("batch: no counts") << batch << FakeReply::ok(data(R"({})")) << malformed;
        QTest::newRow("batch: counts not an object") << batch << FakeReply::ok(data(R"({"counts":[1]})")) << malformed;
        QTest::newRow("batch: null data") << batch << FakeReply::ok(nullptr) << malformed;
        QTest::newRow("batch: server error") << batch << FakeReply::error(500, QStringLiteral("内部错误"))
                                             << QStringLiteral("内部错误");
        QTest::newRow("by type: a null count") << byType
                                               << FakeReply::ok(data(R"({"total":4,"byType":{"product":4,"sale":null}})"))
                                               << malformed;
        QTest::newRow("by type: null data") << byType << FakeReply::ok(nullptr) << malformed;
        QTest::newRow("by type: refused envelope")
            << byType << FakeReply::json(200, data(R"({"success":false,"data":{"total":4}})")) << malformed;
        QTest::newRow("by type: server error") << byType << FakeReply::error(500, QStringLiteral("内部错误"))
                                               << QStringLiteral("内部错误");
    }
    void failedCountReadsFail() {
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        server().script("GET", path, reply, -1);
        const ApiError e = path.endsWith(QLatin1String("batch-count"))
                               ? errorOf(NotificationService().getBatchUnreadCount({5, 7}))
                               : errorOf(NotificationService().getCountByType(_workspace));
        QVERIFY2(e.message.contains(message), qPrintable(e.message));
    }

    void batchCountOfNoWorkspaceAsksNothing() {
        QCOMPARE(await(NotificationService().getBatchUnreadCount({})), (Counts{}));
        QVERIFY(server().requestsTo("GET", "/api/notifications/batch-count").isEmpty());
    }

    void countByType_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("total");
        QTest::addColumn<ByType>("byType");
        QTest::newRow("counted") << FakeReply::ok(data(R"({"total":4,"byType":{"product":4}})")) << 4
                                 << ByType{{QStringLiteral("product"), 4}};
        QTest::newRow("no byType") << FakeReply::ok(data(R"({"total":4})")) << 4 << ByType{};
    }
    void countByType() {
        QFETCH(FakeReply, reply);
        QFETCH(int, total);
        QFETCH(ByType, byType);
        server().script("GET", "/api/notifications/count-by-type", reply, -1);
        const NotificationCountByType counts = await(NotificationService().getCountByType(_workspace));
        QCOMPARE(counts.total, total);
        QCOMPARE(counts.byType, byType);
    }

    // Keys absent or null take their defaults; a value of another type anywhere makes the
    // whole list unreadable.
    void reading_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("readable");
        const auto list = [](const FakeJson &item) {
            FakeJson d = FakeJson::object();
            d["notifications"] = FakeJson::array({item});
            d["total"] = 1;
            return QByteArray::fromStdString(d.dump());
        };
        QTest::newRow("complete") << list(notification(1)) << true;
        QTest::newRow("id as text") << list(notification(1, R"({"id":"12"})")) << false;
        QTest::newRow("no operationTime") << list(notification(1, R"({"operationTime":null})")) << false;
        QTest::newRow("entityId as text") << list(notification(1, R"({"entityId":"5"})")) << false;
        QTest::newRow("changes as a list") << list(notification(1, R"({"changes":[1]})")) << false;
        QTest::newRow("isNew as a number") << list(notification(1, R"({"isNew":1})")) << false;
        QTest::newRow("newCount as text") << QByteArray(R"({"notifications":[],"total":0,"newCount":"2"})") << false;
        QTest::newRow("newCount null") << QByteArray(R"({"notifications":[],"total":0,"newCount":null})") << true;
        QTest::newRow("notifications as an object") << QByteArray(R"({"notifications":{}})") << false;
        QTest::newRow("data as a list") << QByteArray(R"([])") << false;
    }
    void reading() {
        QFETCH(QByteArray, data);
        QFETCH(bool, readable);
        server().script("GET", "/api/notifications", FakeReply::ok(FakeJson::parse(data.constData())));
        if (readable) {
            await(NotificationService().getNotifications(_workspace));
            return;
        }
        const ApiError e = errorOf(NotificationService().getNotifications(_workspace));
        QCOMPARE(e.message, QStringLiteral("获取通知失败：服务器的回答格式不对"));
        QCOMPARE(e.errorCode, QStringLiteral("MALFORMED_ANSWER"));
    }

    void defaultsOfAbsentKeys() {
        FakeJson d = FakeJson::object();
        d["notifications"] = FakeJson::array({notification(1, R"({"operatorUsername":null,"isNew":null,"entityId":null})")});
        server().script("GET", "/api/notifications", FakeReply::ok(d));
        const NotificationResponse r = await(NotificationService().getNotifications(_workspace));
        QCOMPARE(r.total, 0);
        QCOMPARE(r.notifications.size(), 1);
        QCOMPARE(r.notifications[0].operatorUsername, QStringLiteral("未知用户"));
        QCOMPARE(r.notifications[0].isNew, false);
        QVERIFY(!r.notifications[0].entityId);

        // A list that is not there is no empty list.
        server().script("GET", "/api/notifications", FakeReply::ok(data(R"({"total":7})")));
        QCOMPARE(errorOf(NotificationService().getNotifications(_workspace)).message,
                 QStringLiteral("获取通知失败：服务器的回答格式不对"));
    }

    void refusedEnvelopesRaiseTheirOwnMessage() {
        // A refusal that says nothing, and a success without its data, are malformed answers.
        server().script("GET", "/api/notifications", FakeReply::json(200, data(R"({"success":false})")));
        ApiError e = errorOf(NotificationService().getNotifications(_workspace));
        QCOMPARE(e.message, QStringLiteral("获取通知失败：服务器的回答格式不对"));

        server().script("GET", "/api/notifications", FakeReply::json(200, data(R"({"success":true,"message":"无数据"})")));
        e = errorOf(NotificationService().getNotifications(_workspace));
        QCOMPARE(e.message, QStringLiteral("获取通知失败：服务器的回答格式不对"));

        server().script("POST", "/api/notifications/clear",
                        FakeReply::json(200, data(R"({"success":false,"message":"不能清除","error_code":"BUSY"})")));
        e = errorOf(NotificationService().clearHistory(_workspace));
        QCOMPARE(e.message, QStringLiteral("不能清除"));
        QCOMPARE(e.errorCode, QStringLiteral("BUSY"));

        server().script("POST", "/api/notifications/clear", FakeReply::raw(200, "not json", "application/json"));
        e = errorOf(NotificationService().clearHistory(_workspace));
        QVERIFY(!e.message.isEmpty());
    }

    // A failed mark-read is not raised, and the POST is not sent a second time.
    void markAllAsReadIgnoresFailures() {
        server().script("POST", "/api/notifications/mark-read", FakeReply::error(500, QStringLiteral("内部错误")), -1);
        await(NotificationService().markAllAsRead(_workspace));
        QCOMPARE(server().requestsTo("POST", "/api/notifications/mark-read").size(), 1);
    }

    // The whole round: another member's changes arrive as unread notifications, counted per
    // type and per workspace, then marked read and cleared; a stranger is refused. The
    // workspaces, the member and the changes are made through the API: this case follows the
    // suite's server.
    void anotherMembersChangesRoundTrip() {
        _env.reset(); // its end resets the server client
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::FromEnvironment);
        _workspace = _env->makeWorkspace(QStringLiteral("合伙账本"));
        _env->inviteNewMember(_workspace, QStringLiteral("bob"), QStringLiteral("editor"));
        const ApiSeeder asBob = _env->apiAs(QStringLiteral("bob"));
        const qint64 stranger = asBob.post(QStringLiteral("/api/workspaces"), data(R"({"name":"别人的","storage_type":"server"})"))["id"].get<qint64>();
        const qint64 product = asBob.post(QStringLiteral("/api/products"), data(R"({"name":"尿素","stock":10})"), _workspace)["id"].get<qint64>();
        asBob.put(QStringLiteral("/api/products/%1").arg(product), data(R"({"name":"尿素","stock":7,"version":1})"), _workspace);

        NotificationService service;
        NotificationResponse list = await(service.getNotifications(_workspace));
        QCOMPARE(list.total, 2);
        QCOMPARE(list.notifications[0].operationType, QStringLiteral("UPDATE")); // newest first
        QCOMPARE(list.notifications[1].operationType, QStringLiteral("CREATE"));
        QCOMPARE(list.notifications[1].operatorUsername, _env->nameOf(QStringLiteral("bob")));
        QCOMPARE(list.notifications[1].entityId, product);
        QVERIFY(list.notifications[1].isNew);
        QCOMPARE(await(service.getCountByType(_workspace)).byType.value(QStringLiteral("product")), 2);
        const Counts batch = await(service.getBatchUnreadCount({_workspace, stranger}));
        QCOMPARE(batch.value(_workspace), 2);
        // A workspace the caller is not in: left out or counted 0, as the server decides.
        if (serverChoicesKnown(*_env, "how a workspace the caller is not in is counted (left out)"))
            QCOMPARE(batch, (Counts{{_workspace, 2}}));
        QVERIFY(asBob.get(QStringLiteral("/api/notifications?limit=10"), _workspace)["notifications"].empty());

        await(service.markAllAsRead(_workspace));
        QCOMPARE(await(service.getCountByType(_workspace)).total, 0);
        QVERIFY(!await(service.getNotifications(_workspace)).notifications[0].isNew);
        await(service.clearHistory(_workspace));
        QVERIFY(await(service.getNotifications(_workspace)).notifications.isEmpty());

        const ApiError e = errorOf(service.getNotifications(stranger));
        QCOMPARE(e.statusCode, 403);
    }
};

QTEST_GUILESS_MAIN(TstNotificationService)
#include "tst_notification_service.moc"
