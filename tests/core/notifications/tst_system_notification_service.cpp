// System notifications: the strict reader, the unread holder fed by heartbeat counts, marks,
// dismissals, history pages and the reset at sign-out, against the fake server.
#include "fake_business_server.h"
#include "notifications/system_notification.h"
#include "notifications/system_notification_service.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "test_support.h"

#include <QtTest>

namespace {
// Drives the process-wide notification service against a fake server that is built anew around
// each case. A case stores notices or scripts a reply, then moves the service by a heartbeat count
// or a direct call, and compares three things: the held unread list and count, the values told to
// listeners, and the requests the server recorded. Work is asynchronous, so cases either await the
// call or poll until the state arrives, and a delayed reply keeps a fetch open where timing
// matters. The reader and popup order cases use plain values and make no requests of their own.
FakeJson notice(qint64 id, const char *title = "标题") {
    FakeJson n = FakeJson::object();
    n["id"] = id;
    n["title"] = title;
    n["content"] = "正文";
    n["category"] = "update";
    n["priority"] = "normal";
    n["created_at"] = "2024-03-05T01:30:00";
    return n;
}
// Used both to script replies and to count requests, so the two cannot drift apart.
const QString kUnread = QStringLiteral("/api/system-notifications/unread");
} // namespace

// Qt runs init and cleanup around each case and also around each row of a data-driven case, so no
// row inherits state from the one before.
class TstSystemNotificationService : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    // Declared after _env, so it is destroyed first even when cleanup has not run.
    std::unique_ptr<FakeBusinessServer> _server;
    // Lives as long as the test object, so the listener added in init is not lost through its
    // owner's end; a case that sees it go silent has proved that the service dropped it.
    QObject _owner;
    // The counts heard by the listener from init, in order of arrival. Cases compare the whole
    // list, so a repeated or an extra call shows up as well as a wrong number.
    QList<int> _told;

    // Asks for the instance on each use, so no case holds a reference across resetForTests.
    SystemNotificationService &service() { return SystemNotificationService::instance(); }
    // Counts from zero in each case because the server, and with it the request record, is new.
    int unreadFetches() const { return int(_server->requestsTo("GET", kUnread).size()); }

private slots:
    // The order matters: the server needs the environment, and the listener comes last because a
    // reset of the service drops listeners. _told is cleared before the listener can write to it.
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _server = startSignedInFakeServer();
        SystemNotificationService::resetForTests();
        _told.clear();
        service().addUnreadCountListener(&_owner, [this](int n) { _told.append(n); });
    }
    void cleanup() {
        service().onNewNotifications = {}; // it points at the finished case's locals
        // A request still running would otherwise finish in the next case or after the server is
        // gone. QTRY_COMPARE keeps the event loop turning while it waits, which lets the answers
        // arrive.
        QTRY_COMPARE(SystemNotificationService::requestsInFlight(), 0);
        SystemNotificationService::resetForTests();
        // Taken down in the reverse order of init, server before environment.
        _server.reset();
        _env.reset();
    }

    // A row holds one JSON object, the name of one field of the result and that field's expected
    // text. The rows cover values the reader tolerates: it replaces them by a default instead of
    // throwing.
    void reader_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The fallback depends on the field: an unknown category becomes announcement, while an
        // unknown or null priority becomes normal.
        QTest::newRow("unknown category") << QByteArray(R"({"id":1,"category":"news"})") << "category" << "announcement";
        QTest::newRow("null priority") << QByteArray(R"({"id":1,"priority":null})") << "priority" << "normal";
        QTest::newRow("urgent") << QByteArray(R"({"id":1,"priority":"urgent"})") << "priority" << "urgent";
        // Names match by exact case, so "Urgent" is an unknown priority and not the urgent one.
        QTest::newRow("priority case") << QByteArray(R"({"id":1,"priority":"Urgent"})") << "priority" << "normal";
        // Only the JSON value true marks a notice as read; the number 1 and the text "true" both
        // leave it unread.
        QTest::newRow("is_read 1") << QByteArray(R"({"id":1,"is_read":1})") << "isRead" << "false";
        QTest::newRow("is_read text") << QByteArray(R"({"id":1,"is_read":"true"})") << "isRead" << "false";
        QTest::newRow("is_read true") << QByteArray(R"({"id":1,"is_read":true})") << "isRead" << "true";
        QTest::newRow("tags text") << QByteArray(R"({"id":1,"tags":"x"})") << "tags" << "";
        // Elements that are not text are converted, not dropped: [1,"x"] gives two tags, joined
        // here as 1|x. A value that is no array gives an empty list, as in the row above.
        QTest::newRow("tags mixed") << QByteArray(R"({"id":1,"tags":[1,"x"]})") << "tags" << "1|x";
        QTest::newRow("action link") << QByteArray(R"({"id":1,"action_type":"link"})") << "actionType" << "link";
        QTest::newRow("action other") << QByteArray(R"({"id":1,"action_type":"open"})") << "actionType" << "none";
        // Title and creation time default to empty text, action value and publishing time to
        // absent. The four parts joined by bars are therefore two empty ones and two times "none".
        QTest::newRow("defaults") << QByteArray(R"({"id":1})") << "texts" << "||none|none";
    }
    void reader() {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const SystemNotification n = SystemNotification::fromJson(JsonUtils::parse(json));
        // Turns the fields to text so that one data column can check any of them. A field name
        // missing from this table would read as empty text, so the names in the rows must match
        // these keys.
        const QHash<QString, QString> got{
            {"category", n.category.name()},
            {"priority", n.priority.name()},
            {"isRead", n.isRead ? "true" : "false"},
            {"tags", n.tags.join('|')},
            {"actionType", n.actionType.name()},
            {"texts", n.title + '|' + n.createdAt + '|' + (n.actionValue ? *n.actionValue : "none") + '|' +
                          (n.publishedAt ? *n.publishedAt : "none")},
        };
        QCOMPARE(got.value(field), expected);
    }

    // The counterpart of the tolerant rows: a missing, textual or fractional id, a wrongly typed
    // title or action label, and a value that is no object make the reader throw. A new field
    // needs a decision on which of the two sides it belongs to.
    void unreadableObjects() {
        for (const char *json : {R"({"title":"x"})", R"({"id":"1"})", R"({"id":1,"title":5})", R"({"id":1,"action_label":true})",
                                 R"({"id":1.5})", "[1]"}) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, SystemNotification::fromJson(JsonUtils::parse(QByteArray(json))));
        }
    }

    // The order has three levels: higher priority first, then later publishing time with untimed
    // notices last, then the order of arrival.
    void popupOrder_data() {
        QTest::addColumn<QStringList>("input"); // "id:priority:published" ("-" for none)
        QTest::addColumn<QList<qint64>>("order");
        // Notice 2 leads although it is the oldest, because it is urgent; among the normal ones
        // 11:00 comes before 10:00.
        QTest::newRow("urgent first, later first")
            << QStringList{"1:normal:2024-03-05T10:00", "2:urgent:2024-03-05T09:00", "3:normal:2024-03-05T11:00"}
            << QList<qint64>{2, 3, 1};
        // This set appears twice, once in each input order, so the result cannot come from leaving
        // the input alone.
        QTest::newRow("timed before untimed") << QStringList{"1:normal:-", "2:normal:2024-03-05T10:00"} << QList<qint64>{2, 1};
        QTest::newRow("timed before untimed, other way") << QStringList{"2:normal:2024-03-05T10:00", "1:normal:-"} << QList<qint64>{2, 1};
        // Priority outweighs time: the important notice of 1 March stands before normal ones of 5
        // March.
        QTest::newRow("important over older normal")
            << QStringList{"1:normal:2024-03-05T10:00", "2:normal:2024-03-05T12:00", "3:important:2024-03-01T00:00"}
            << QList<qint64>{3, 2, 1};
        // "high" is read as normal, so both notices have the same priority and the later day
        // decides.
        QTest::newRow("unknown priority as normal") << QStringList{"1:high:2024-03-06", "2:normal:2024-03-05"} << QList<qint64>{1, 2};
        // The ids fall from 5 to 4 and stay so, which shows that the id is no tie-breaker and that
        // the sort is stable.
        QTest::newRow("equal keys keep arrival") << QStringList{"5:normal:-", "4:normal:-"} << QList<qint64>{5, 4};
    }
    void popupOrder() {
        QFETCH(QStringList, input);
        QFETCH(QList<qint64>, order);
        QList<SystemNotification> list;
        for (const QString &spec : input) {
            // The time contains a colon too, so only the first two pieces come from split and the
            // rest is taken whole from the second colon on. "1:normal:2024-03-05T10:00" gives "1",
            // "normal" and "2024-03-05T10:00".
            const QStringList p = spec.split(':').mid(0, 2) << spec.section(':', 2);
            SystemNotification n;
            n.id = p[0].toLongLong();
            n.priority = NotificationPriority::fromString(p[1]);
            // A dash leaves the publishing time absent, which is not the same as an empty text.
            if (p[2] != "-")
                n.publishedAt = p[2];
            list.append(n);
        }
        // The same set in any input order gives the same order (equal keys aside).
        QList<SystemNotification> reversed(list.rbegin(), list.rend());
        // Sorts in place; the reversed copy had to be made before this.
        sortForPopup(list);
        QList<qint64> ids;
        for (const auto &n : list)
            ids.append(n.id);
        QCOMPARE(ids, order);
        // With equal keys a stable sort keeps the reversed arrival, 4 before 5, so that row has no
        // order independent of its input.
        if (QTest::currentDataTag() != QStringLiteral("equal keys keep arrival")) {
            sortForPopup(reversed);
            // No row has more than three notices, so a correct first and last id also fix the one
            // between.
            QCOMPARE(reversed.first().id, order.first());
            QCOMPARE(reversed.last().id, order.last());
        }
    }

    // The held count is 0 after the reset, so a heartbeat of 0 brings no news: no request and no
    // call to the listener.
    void equalCountDoesNothing() {
        service().onHeartbeatNotificationCount(0);
        QCOMPARE(unreadFetches(), 0);
        QVERIFY(_told.isEmpty());
    }

    // A heartbeat passes its count on at once and starts a fetch; the length of the fetched list
    // then replaces that count. Here the heartbeat says 3 and the list holds 2, so listeners hear
    // 3 and then 2.
    void countUpFetchesOnce() {
        _server->state().addSystemNotification(notice(1));
        _server->state().addSystemNotification(notice(2));
        QList<SystemNotification> handed;
        int calls = 0;
        service().onNewNotifications = [&](const QList<SystemNotification> &l) {
            handed = l;
            ++calls;
        };
        FakeJson data = FakeJson::object();
        data["notifications"] = FakeJson::array({notice(1), notice(2)});
        FakeReply held = FakeReply::ok(data);
        // Keeps the fetch open long enough for the second heartbeat to arrive while it is running.
        held.delayMs = 150;
        _server->script("GET", kUnread, held);
        service().onHeartbeatNotificationCount(3);
        // Checked without waiting: the listener is called inside the heartbeat call, before the
        // answer is there.
        QCOMPARE(_told, QList<int>{3});
        QVERIFY(service().isFetching());
        // The same count during a running fetch must neither tell listeners again nor send a
        // second request.
        service().onHeartbeatNotificationCount(3);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(unreadFetches(), 1);
        QCOMPARE(service().unreadCount(), 2);
        QCOMPARE(_told, (QList<int>{3, 2}));
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed[1].id, 2);
        QVERIFY(!service().isFetching());

        // An empty list: 0, told, no callback.
        _server->script("GET", kUnread, FakeReply::ok(FakeJson::parse(R"({"notifications":[]})")));
        await(service().fetchUnreadNotifications());
        QCOMPARE(service().unreadCount(), 0);
        QCOMPARE(_told.last(), 0);
        QCOMPARE(calls, 1);
    }

    // A refused answer, null data, a server error and a list with one unreadable notice must each
    // leave the earlier list of one in place. One bad notice thus rejects the whole answer, not
    // just itself.
    void failedFetchesChangeNothing() {
        _server->state().addSystemNotification(notice(1));
        await(service().fetchUnreadNotifications());
        QCOMPARE(service().unreadCount(), 1);
        // Forgets what the first fetch told, so that the final check sees only the failures.
        _told.clear();
        for (const FakeReply &reply : {FakeReply::json(200, FakeJson::parse(R"({"success":false,"data":{"notifications":[]}})")),
                                       FakeReply::ok(nullptr), FakeReply::error(500, QStringLiteral("坏了")),
                                       FakeReply::ok(FakeJson::parse(R"({"notifications":[{"id":2,"title":7}]})"))}) {
            // A new capture in each round keeps the message of one failure from satisfying the
            // check of the next.
            LogCapture log;
            _server->script("GET", kUnread, reply, 2); // a 500 is asked twice
            await(service().fetchUnreadNotifications());
            QCOMPARE(service().unreadCount(), 1);
            QCOMPARE(service().unreadNotifications().size(), 1);
            QVERIFY(!service().isFetching());
            // An answer with status 200 is asked for once, so its second scripted copy is still
            // queued and would be served to the next round.
            _server->clearScripts();
            // The log text is checked for the server error and the unreadable notice; the other
            // two replies are held only to the unchanged state.
            if (reply.status == 500 || reply.body.contains("\"title\":7"))
                QVERIFY(log.contains(QStringLiteral("获取系统通知失败: ")));
        }
        QVERIFY(_told.isEmpty());
    }

    // Follows one list through successes and failures. Marking and dismissing both shrink it once
    // the server has agreed, but they differ for an id that is not held: marking stays silent,
    // dismissing still tells the length.
    void marksAndDismissals() {
        for (qint64 id : {1, 2, 3})
            _server->state().addSystemNotification(notice(id));
        await(service().fetchUnreadNotifications());
        for (qint64 id : {77, 99}) // on the server, not in the list fetched
            _server->state().addSystemNotification(notice(id));
        _told.clear();

        await(service().markAsRead(99)); // not in the list: nobody told
        QVERIFY(_told.isEmpty());
        // The list of 1, 2 and 3 loses 1, so the listener hears 2.
        await(service().markAsRead(1));
        QCOMPARE(_told, QList<int>{2});
        QCOMPARE(_server->requestsTo("POST", "/api/system-notifications/1/read").size(), 1);

        await(service().dismissNotification(77)); // not in the list: still told the length
        QCOMPARE(_told, (QList<int>{2, 2}));

        LogCapture log;
        _server->script("POST", "/api/system-notifications/2/dismiss", FakeReply::error(500, QStringLiteral("坏了")));
        await(service().dismissNotification(2));
        QVERIFY(log.contains(QStringLiteral("关闭系统通知失败: ")));
        // A failed POST is not repeated, unlike the GET for unread notices, which is asked again
        // after a 500.
        QCOMPARE(_server->requestsTo("POST", "/api/system-notifications/2/dismiss").size(), 1);
        QCOMPARE(service().unreadCount(), 2);
        _server->script("POST", "/api/system-notifications/2/read", FakeReply::error(500, QStringLiteral("坏了")));
        await(service().markAsRead(2));
        QVERIFY(log.contains(QStringLiteral("标记系统通知已读失败: ")));
        QCOMPARE(service().unreadNotifications().size(), 2);
        // Neither failure told anybody; the two entries are from marking 1 and dismissing 77.
        QCOMPARE(_told, (QList<int>{2, 2}));

        await(service().dismissNotification(3));
        QCOMPARE(service().unreadCount(), 1);
        // Of the five notices on the server, 99 and 1 were read, 77 and 3 dismissed, and both
        // requests for 2 failed.
        QCOMPARE(_server->state().unreadSystemNotifications(_server->state().users.firstKey()), 1); // only 2 left
    }

    // Signing out can overtake a fetch. The reset must tell listeners 0 before it drops them, and
    // the answer that comes later must not refill the list.
    void resetDropsListenersAndLateFetches() {
        _server->state().addSystemNotification(notice(1));
        int calls = 0;
        service().onNewNotifications = [&](const QList<SystemNotification> &) { ++calls; };
        FakeJson data = FakeJson::object();
        data["notifications"] = FakeJson::array({notice(1)});
        FakeReply held = FakeReply::ok(data);
        held.delayMs = 150;
        _server->script("GET", kUnread, held);
        service().onHeartbeatNotificationCount(1);
        // Waits until the server has the request; a reset before that would not test a late
        // answer.
        QTRY_COMPARE(unreadFetches(), 1);
        service().reset();
        QCOMPARE(_told, (QList<int>{1, 0}));
        QVERIFY(!service().isFetching());
        // The held-back answer lands after the reset.
        QVERIFY(waitForNoWorkInFlight());
        // The network being idle is not enough: the service must also have finished handling the
        // answer before the unchanged state proves anything.
        QTRY_COMPARE(SystemNotificationService::requestsInFlight(), 0);
        QCOMPARE(service().unreadCount(), 0);
        QVERIFY(service().unreadNotifications().isEmpty());
        QCOMPARE(calls, 0);
        // 4 differs from the held 0, so a remaining listener would have been called.
        service().onHeartbeatNotificationCount(4);
        QCOMPARE(_told, (QList<int>{1, 0})); // no listener left
    }

    // A badge that is gone hears nothing more; one without an owner stays until removed.
    void listenersOfGoneOwners() {
        QList<int> gone, kept;
        // Held by pointer so that the case can end the owner's life at a chosen moment.
        auto owner = std::make_unique<QObject>();
        service().addUnreadCountListener(owner.get(), [&](int n) { gone.append(n); });
        const auto id = service().addUnreadCountListener(nullptr, [&](int n) { kept.append(n); });
        // Equal to the held count, so neither listener hears it and both lists start empty.
        service().onHeartbeatNotificationCount(0);
        owner.reset();
        _server->script("GET", kUnread, FakeReply::ok(FakeJson::parse(R"({"notifications":[]})")));
        // The owner is gone by now. The other listener hears 2 from the heartbeat and 0 from the
        // empty list fetched.
        service().onHeartbeatNotificationCount(2);
        QTRY_COMPARE(kept, (QList<int>{2, 0}));
        QVERIFY(gone.isEmpty());
        service().removeUnreadCountListener(id);
        // A changed count again, so the unchanged length shows that the removal by id worked.
        service().onHeartbeatNotificationCount(5);
        QCOMPARE(kept.size(), 2);
    }

    // Signing out must clear the local state even when the server answers the logout with an
    // error, otherwise the next user would see the notices of the last one.
    void logoutEndsEmpty() {
        _server->state().addSystemNotification(notice(1));
        await(service().fetchUnreadNotifications());
        QCOMPARE(service().unreadCount(), 1);
        int hookCalls = 0;
        AuthService::setPopupResetHook([&] { ++hookCalls; });
        _server->script("POST", "/api/auth/logout", FakeReply::error(500, QStringLiteral("坏了")));
        await(AuthService::instance().logout());
        // The hook refers to a local of this case and is not part of the service's reset, so it is
        // taken out here.
        AuthService::setPopupResetHook({});
        QCOMPARE(service().unreadCount(), 0);
        QVERIFY(service().unreadNotifications().isEmpty());
        QCOMPARE(_told.last(), 0);
        QCOMPARE(hookCalls, 1);
    }

    // 25 notices at 20 to a page make two pages, with 5 notices on the second.
    void history() {
        for (qint64 id = 1; id <= 25; ++id)
            _server->state().addSystemNotification(notice(id));
        const auto page = await(service().getNotificationHistory(2));
        QVERIFY(page);
        const auto requests = _server->requestsTo("GET", "/api/system-notifications");
        QCOMPARE(requests.last().rawQuery, QStringLiteral("page=2&page_size=20"));
        QCOMPARE((*page)["notifications"].size(), size_t(5));
        QCOMPARE((*page)["total_pages"].get<int>(), 2);

        // The id is a text, which the strict reader would reject. History pages bypass that reader
        // and come back as the server sent them, extra members included.
        FakeJson odd = FakeJson::parse(R"({"notifications":[{"id":"x"}],"extra":[1,2]})");
        _server->script("GET", "/api/system-notifications", FakeReply::ok(odd));
        QCOMPARE(JsonUtils::dump(*await(service().getNotificationHistory(1))), JsonUtils::dump(odd));

        LogCapture log;
        // Scripted twice because a GET is asked again after a 500; with one copy the second try
        // would get the server's regular page.
        _server->script("GET", "/api/system-notifications", FakeReply::error(500, QStringLiteral("坏了")), 2);
        QVERIFY(!await(service().getNotificationHistory(1)));
        QVERIFY(log.contains(QStringLiteral("获取系统通知历史失败: ")));
        _server->script("GET", "/api/system-notifications", FakeReply::json(200, FakeJson::parse(R"({"success":false})")));
        // A refusal with status 200 gives no page either, so callers have a single check for
        // failure.
        QVERIFY(!await(service().getNotificationHistory(1)));
    }
};

// Provides an application object and event loop for the network and timers, without needing a
// display.
QTEST_GUILESS_MAIN(TstSystemNotificationService)
#include "tst_system_notification_service.moc"
