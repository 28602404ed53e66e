// Which rows a record list tints, condensed from the unread notifications the fake server
// lists: merged operations, the cover rule around its boundary, the user's own later cover,
// and a failing fetch; the tints of another member's real changes on the suite's server. Runs
// with TZ=Asia/Shanghai (zone-less times are local).
#include "api_seeder.h"
#include "backup/self_cover_marker.h"
#include "notifications/notification_service.h"
#include "servers/signed_in_server.h"
#include "services/preferences.h"

#include <QtTest>

namespace {
// One notification for the list; `time` is its operation time.
FakeJson note(const char *operation, const char *entityType, std::optional<qint64> entityId,
              const char *time = "2024-05-01 09:00:00", bool isNew = true) {
    FakeJson n = FakeJson::object();
    n["userId"] = 1;
    n["workspaceId"] = 1;
    n["operatorUsername"] = "bob";
    n["operationType"] = operation;
    n["entityType"] = entityType;
    if (entityId)
        n["entityId"] = *entityId;
    n["operationTime"] = time;
    n["isNew"] = isNew;
    return n;
}
FakeJson cover(const char *time, bool isNew = true) { return note("COVER", "workspace_data", std::nullopt, time, isNew); }

QByteArray list(std::initializer_list<FakeJson> items) { return QByteArray::fromStdString(FakeJson(items).dump()); }

constexpr qint64 kCoverMs = 1714528800000; // 2024-05-01 10:00:00 in Shanghai
const QString kAbsent;

QString shown(const std::optional<QString> &op) { return op.value_or(kAbsent); }
} // namespace

class TstHighlightInfo : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    qint64 _workspace = 0;
    // The workspace as its markers name it: a server workspace on the server asked.
    WorkspaceKey serverKey() const { return WorkspaceKey::server(_workspace, ApiService::instance().baseUrl()); }

    HighlightInfo load(const QByteArray &notifications, const QString &entityType) {
        FakeState &state = _env->state();
        for (FakeJson n : FakeJson::parse(notifications.constData())) {
            n["userId"] = _env->userId();
            n["workspaceId"] = _workspace;
            state.addNotification(n);
        }
        return await(NotificationService().getHighlightedEntityIds(_workspace, entityType));
    }

private slots:
    void initTestCase() { QCOMPARE(QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toMSecsSinceEpoch(), kCoverMs); }
    void init() {
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::OwnFake);
        _workspace = _env->state().addWorkspace(_env->userId(), QStringLiteral("W"), QStringLiteral("server"))["id"].get<qint64>();
    }
    void cleanup() { _env.reset(); }

    // Without a cover: operations merged per id, "CREATE" winning; what takes no part.
    void operations_data() {
        QTest::addColumn<QByteArray>("notifications");
        QTest::addColumn<QString>("expected"); // for product 5
        QTest::addColumn<bool>("postCoverChanges");
        QTest::newRow("update then create") << list({note("UPDATE", "product", 5), note("CREATE", "product", 5)}) << "CREATE" << false;
        QTest::newRow("create then update") << list({note("CREATE", "product", 5), note("UPDATE", "product", 5)}) << "CREATE" << false;
        QTest::newRow("update twice") << list({note("UPDATE", "product", 5), note("UPDATE", "product", 5)}) << "UPDATE" << false;
        QTest::newRow("read") << list({note("CREATE", "product", 5, "2024-05-01 09:00:00", false)}) << kAbsent << false;
        QTest::newRow("delete") << list({note("DELETE", "product", 5)}) << kAbsent << false;
        QTest::newRow("cover of a product") << list({note("COVER", "product", 5)}) << kAbsent << false;
        QTest::newRow("other operation") << list({note("MERGE", "product", 5)}) << kAbsent << false;
        QTest::newRow("other entity type") << list({note("CREATE", "sale", 5)}) << kAbsent << false;
        QTest::newRow("no id") << list({note("CREATE", "product", std::nullopt)}) << kAbsent << false;
        QTest::newRow("read cover: no cover")
            << list({cover("2024-05-01 10:00:00", false), note("UPDATE", "product", 5)}) << "UPDATE" << false;
        QTest::newRow("sale changed after the cover")
            << list({cover("2024-05-01 10:00:00"), note("UPDATE", "sale", 5, "2024-05-01 10:00:01")}) << "CREATE" << true;
        QTest::newRow("sale changed at the cover")
            << list({cover("2024-05-01 10:00:00"), note("UPDATE", "sale", 5, "2024-05-01 10:00:00")}) << "CREATE" << false;
        QTest::newRow("read change after the cover")
            << list({cover("2024-05-01 10:00:00"), note("UPDATE", "sale", 5, "2024-05-01 11:00:00", false)}) << "CREATE" << false;
        QTest::newRow("deletion after the cover")
            << list({cover("2024-05-01 10:00:00"), note("DELETE", "sale", 5, "2024-05-01 11:00:00")}) << "CREATE" << false;
    }
    void operations() {
        QFETCH(QByteArray, notifications);
        QFETCH(QString, expected);
        QFETCH(bool, postCoverChanges);
        const HighlightInfo info = load(notifications, QStringLiteral("product"));
        QCOMPARE(shown(info.getHighlightOp(5, QStringLiteral("2024-05-01T01:00:00"))), expected);
        QCOMPARE(info.hasPostCoverChanges(), postCoverChanges);
        QVERIFY(!info.operations().contains(6));
    }

    // Another member makes one product and changes another: the first tints as made (its
    // change merged into the making), the second as changed, a third not at all. The
    // workspace, the member and the changes go through the API: this case follows the suite's
    // server.
    void tintsOfAMembersChanges() {
        _env.reset(); // its end resets the server client
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::FromEnvironment);
        const ApiSeeder alice = _env->apiAs(QStringLiteral("alice"));
        _workspace = _env->makeWorkspace(QStringLiteral("W"));
        const auto product = [&](const ApiSeeder &as, const char *name) {
            Json body = Json::parse(R"({"stock":10,"unit":"袋"})");
            body["name"] = name;
            return as.post(QStringLiteral("/api/products"), body, _workspace)["id"].get<qint64>();
        };
        const qint64 changed = product(alice, "磷肥");
        const qint64 untouched = product(alice, "钾肥");
        _env->inviteNewMember(_workspace, QStringLiteral("bob"), QStringLiteral("editor"));
        const ApiSeeder bob = _env->apiAs(QStringLiteral("bob"));
        const qint64 made = product(bob, "尿素");
        bob.put(QStringLiteral("/api/products/%1").arg(made), Json::parse(R"({"name":"尿素","stock":7,"unit":"袋","version":1})"), _workspace);
        bob.put(QStringLiteral("/api/products/%1").arg(changed), Json::parse(R"({"name":"磷肥","stock":8,"unit":"袋","version":1})"), _workspace);

        const HighlightInfo info = await(NotificationService().getHighlightedEntityIds(_workspace, QStringLiteral("product")));
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
        QCOMPARE(shown(info.getHighlightOp(made, now)), QStringLiteral("CREATE"));
        QCOMPARE(shown(info.getHighlightOp(changed, now)), QStringLiteral("UPDATE"));
        QCOMPARE(shown(info.getHighlightOp(untouched, now)), kAbsent);
        QVERIFY(!info.hasPostCoverChanges());
        // Sales are another kind: none of these tint them.
        QVERIFY(await(NotificationService().getHighlightedEntityIds(_workspace, QStringLiteral("sale"))).operations().isEmpty());
    }

    // Under an unread cover at 10:00 local time, a record's times plus 8 hours decide.
    void coverTimes_data() {
        QTest::addColumn<QByteArray>("notifications");
        QTest::addColumn<QString>("createdAt"); // "" absent
        QTest::addColumn<QString>("updatedAt"); // "" absent
        QTest::addColumn<QString>("expected");
        const QByteArray plain = list({cover("2024-05-01 10:00:00")});
        const QByteArray changedAfter = list({cover("2024-05-01 10:00:00"), note("CREATE", "customer", 9, "2024-05-01 11:00:00")});
        QTest::newRow("created after") << plain << "2024-05-01T02:30:00" << "" << kAbsent;
        QTest::newRow("created before") << plain << "2024-05-01T01:00:00" << "" << "CREATE";
        QTest::newRow("created exactly at") << plain << "2024-05-01T02:00:00" << "" << "CREATE";
        QTest::newRow("created a millisecond after") << plain << "2024-05-01T02:00:00.001" << "" << kAbsent;
        QTest::newRow("created after, in UTC") << plain << "2024-04-30T18:30:00Z" << "" << kAbsent;
        QTest::newRow("created, blank separator") << plain << "2024-05-01 01:00:00" << "" << "CREATE";
        QTest::newRow("creation not a date") << plain << "not a date" << "" << "CREATE";
        QTest::newRow("no creation time") << plain << "" << "" << "CREATE";
        QTest::newRow("held as update") << list({cover("2024-05-01 10:00:00"), note("UPDATE", "sale", 5)})
                                        << "2024-05-01T02:30:00" << "" << "CREATE";
        QTest::newRow("updated after, nothing changed since") << plain << "2024-05-01T01:00:00" << "2024-05-01T03:00:00" << kAbsent;
        QTest::newRow("updated after, changes since")
            << changedAfter << "2024-05-01T01:00:00" << "2024-05-01T03:00:00" << "CREATE";
        QTest::newRow("updated before") << plain << "2024-05-01T01:00:00" << "2024-05-01T01:00:00" << "CREATE";
        QTest::newRow("update not a date") << plain << "2024-05-01T01:00:00" << "gestern" << "CREATE";
        QTest::newRow("first cover decides")
            << list({cover("2024-05-01 12:00:00"), cover("2024-05-01 10:00:00")}) << "2024-05-01T03:00:00" << "" << "CREATE";
        QTest::newRow("unreadable cover") << list({cover("bald")}) << "2024-05-01T02:30:00" << "" << "CREATE";
        QTest::newRow("no unread notifications") << list({cover("2024-05-01 10:00:00", false)}) << "2024-05-01T01:00:00" << ""
                                                 << kAbsent;
    }
    void coverTimes() {
        QFETCH(QByteArray, notifications);
        QFETCH(QString, createdAt);
        QFETCH(QString, updatedAt);
        QFETCH(QString, expected);
        const auto given = [](const QString &t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); };
        const HighlightInfo info = load(notifications, QStringLiteral("sale"));
        QCOMPARE(shown(info.getHighlightOp(5, given(createdAt), given(updatedAt))), expected);
    }

    // The user's own overwrite after the other member's drops the cover; rows are then
    // answered from the operations alone.
    void ownCover_data() {
        QTest::addColumn<QVariant>("preference"); // invalid: not stored
        QTest::addColumn<QString>("coverTime");
        QTest::addColumn<bool>("coverKept");
        QTest::newRow("own cover later") << QVariant(kCoverMs + 1) << "2024-05-01 10:00:00" << false;
        QTest::newRow("own cover at the same instant") << QVariant(kCoverMs) << "2024-05-01 10:00:00" << true;
        QTest::newRow("own cover earlier") << QVariant(kCoverMs - 60000) << "2024-05-01 10:00:00" << true;
        QTest::newRow("no own cover") << QVariant() << "2024-05-01 10:00:00" << true;
        QTest::newRow("own cover unreadable") << QVariant(QStringLiteral("gestern")) << "2024-05-01 10:00:00" << true;
        QTest::newRow("cover time unreadable") << QVariant(kCoverMs + 1) << "bald" << true;
    }
    void ownCover() {
        QFETCH(QVariant, preference);
        QFETCH(QString, coverTime);
        QFETCH(bool, coverKept);
        const QString key = SelfCoverMarker::key(serverKey());
        QCOMPARE(key, QStringLiteral("last_self_cover_time_") + serverKey().storedForm());
        if (preference.typeId() == QMetaType::QString)
            Preferences::instance().setString(key, preference.toString());
        else if (preference.isValid())
            Preferences::instance().setInt(key, preference.toLongLong());
        const QByteArray coverTimeUtf8 = coverTime.toUtf8();
        const HighlightInfo info =
            load(list({cover(coverTimeUtf8.constData()), note("UPDATE", "product", 5)}), QStringLiteral("product"));
        QCOMPARE(bool(info.coverTime()), coverKept);
        QCOMPARE(shown(info.getHighlightOp(5, QStringLiteral("2024-05-01T01:00:00"))), coverKept ? "CREATE" : "UPDATE");
        QCOMPARE(shown(info.getHighlightOp(6, QStringLiteral("2024-05-01T01:00:00"))), coverKept ? "CREATE" : kAbsent);
    }

    // The marker's owner writes the time of the user's own cover; the tinting reads it back.
    // 2024-05-06 20:53:20 in Shanghai: a cover a second earlier is the user's own, one a
    // second later another member's.
    void ownCoverWrittenThroughTheMarker_data() {
        QTest::addColumn<QByteArray>("coverTime");
        QTest::addColumn<bool>("coverKept");
        QTest::newRow("cover before") << QByteArray("2024-05-06 20:53:19") << false;
        QTest::newRow("cover after") << QByteArray("2024-05-06 20:53:21") << true;
    }
    void ownCoverWrittenThroughTheMarker() {
        QFETCH(QByteArray, coverTime);
        QFETCH(bool, coverKept);
        const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1715000000000));
        SelfCoverMarker::write(serverKey(), [at] { return at; });
        QCOMPARE(SelfCoverMarker::read(serverKey()), std::optional<qint64>(1715000000000));
        QCOMPARE(bool(load(list({cover(coverTime.constData())}), QStringLiteral("product")).coverTime()), coverKept);
    }

    // A list that cannot be had tints nothing and raises nothing.
    void failingFetchTintsNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("server error") << 500 << QByteArray();
        QTest::newRow("unreadable item") << 200 << QByteArray(R"({"notifications":[{"id":"12"}]})");
        QTest::newRow("refused envelope") << 403 << QByteArray();
    }
    void failingFetchTintsNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, data);
        _env->server().script("GET", "/api/notifications",
                              status == 200 ? FakeReply::ok(FakeJson::parse(data.constData()))
                                            : FakeReply::error(status, QStringLiteral("失败")),
                              -1);
        const HighlightInfo info = load(list({cover("2024-05-01 10:00:00"), note("CREATE", "product", 5)}), QStringLiteral("product"));
        QVERIFY(info.operations().isEmpty());
        QVERIFY(!info.coverTime());
        QVERIFY(!info.hasPostCoverChanges());
        QVERIFY(!info.getHighlightOp(5, QStringLiteral("2024-05-01T01:00:00")));
        QVERIFY(!HighlightInfo::empty().getHighlightOp(5, std::nullopt, QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(TstHighlightInfo)
#include "tst_highlight_info.moc"
