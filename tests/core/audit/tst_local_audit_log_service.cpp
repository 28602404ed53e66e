// Audit-log entries: the rows the local writer puts into operation_logs, its change map, its
// silent failures, and the entry model's texts and JSON.
#include "audit/local_audit_log_service.h"
#include "dual_mode_workspace.h"
#include "models/audit_log.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "test_support.h"

#include <QtTest>

namespace {

// The writer is one instance for the whole process, so the state behind it, such as the test
// clock, outlives a single test.
LocalAuditLogService &writer() { return LocalAuditLogService::instance(); }

Json json(const char *text) { return JsonUtils::parse(QByteArray(text)); }

// Goes through milliseconds since the epoch, so the local time given here is expected back in
// operation_time whatever the machine's time zone.
std::chrono::system_clock::time_point at(const QDateTime &local) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Adds a customer and, in the same job, its audit entry; the entry's id (0: not written).
qint64 addCustomerWithEntry(Db &d, qint64 userId, qint64 workspaceId) {
    d.exec(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (?, ?, '甲')"), {userId, workspaceId});
    AuditEntry entry;
    // The id must be read before the entry is logged: that adds a row of its own to operation_logs
    // and would change the last inserted id.
    entry.entityId = d.lastInsertRowId();
    entry.newData = Json::object();
    return LocalAuditLogService::logInTransaction(d, entry, userId, QStringLiteral("alice"), workspaceId);
}

// Shows SQL NULL as "<NULL>", so a column left NULL can be told from one holding an empty string.
QString text(const Row &row, const char *column) { return row.text(QString::fromLatin1(column)).value_or(QStringLiteral("<NULL>")); }

} // namespace

// The writer takes the current user and workspace from shared settings that the workspace fixture
// fills, unless an actor is passed. Tests write through the writer, then read operation_logs back,
// since a failed write shows as id 0 and a log line instead of an exception.
class TstLocalAuditLogService : public QObject {
    Q_OBJECT
    std::unique_ptr<DualModeWorkspace> _ws;

private slots:
    void init() {
        // A new local workspace for every run, data rows included, so row counts and ids start
        // afresh.
        _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
        // The single-digit hour, minute and second check the zero padding, and the 120 ms must
        // vanish: the stored text is "04:07:09".
        LocalAuditLogService::setClockForTests([] { return at(QDateTime(QDate(2024, 3, 5), QTime(4, 7, 9, 120))); });
    }
    void cleanup() {
        // The clock hook is static, so leaving it set would carry the fixed time beyond this test.
        LocalAuditLogService::setClockForTests(nullptr);
        _ws.reset();
    }

    void createUpdateAndDeleteRows() {
        const qint64 created = await(writer().logCreate(5, QStringLiteral("尿素 (数量: 5.0)"), EntityType::sale,
                                                        json(R"({"id":5,"name":"A","qty":5.0})")));
        // An update without a real difference still writes its row; what it lacks is content in
        // the change map.
        const qint64 unchanged = await(writer().logUpdate(5, QStringLiteral("A"), EntityType::sale, json(R"({"id":5})"),
                                                          json(R"({"id":5.0})")));
        // The new data comes before the old data in this call: "B" is the new name and "A" the old
        // one, as the old_data and changes checks below confirm.
        const qint64 updated = await(writer().logUpdate(5, QStringLiteral("B"), EntityType::return_,
                                                        json(R"({"id":5,"name":"B"})"), json(R"({"id":5,"name":"A"})")));
        const qint64 deleted = await(writer().logDelete(5, QStringLiteral("B"), EntityType::customer, json(R"({"id":5})")));
        // Ids count up from row to row and 0 stands for "not written", so this one chain shows
        // that all four writes succeeded, in order.
        QVERIFY(created > 0 && unchanged > created && updated > unchanged && deleted > updated);

        const Rows rows = _ws->auditRows();
        // Guards the indexing of rows[0] to rows[3] below.
        QCOMPARE(rows.size(), 4);
        const Row &c = rows[0];
        QCOMPARE(c.integer(QStringLiteral("userId")), std::optional<qint64>(_ws->userId()));
        QCOMPARE(c.integer(QStringLiteral("workspaceId")), std::optional<qint64>(_ws->workspaceId()));
        QCOMPARE(text(c, "username"), QStringLiteral("alice"));
        QCOMPARE(text(c, "operation_type"), QStringLiteral("CREATE"));
        QCOMPARE(text(c, "entity_type"), QStringLiteral("sale"));
        QCOMPARE(c.integer(QStringLiteral("entity_id")), std::optional<qint64>(5));
        QCOMPARE(text(c, "entity_name"), QStringLiteral("尿素 (数量: 5.0)"));
        QCOMPARE(text(c, "old_data"), QStringLiteral("<NULL>"));
        // Compared as text, so the key order and the ".0" of 5.0 must survive storage.
        QCOMPARE(text(c, "new_data"), QStringLiteral(R"({"id":5,"name":"A","qty":5.0})"));
        // A create has nothing to compare, so changes is NULL, whereas the unchanged update stores
        // an empty map.
        QCOMPARE(text(c, "changes"), QStringLiteral("<NULL>"));
        QCOMPARE(text(c, "ip_address"), QStringLiteral("<NULL>"));
        QCOMPARE(text(c, "device_info"), QStringLiteral("<NULL>"));
        QCOMPARE(text(c, "operation_time"), QStringLiteral("2024-03-05 04:07:09"));
        QCOMPARE(text(c, "note"), QStringLiteral("<NULL>"));

        QCOMPARE(text(rows[1], "changes"), QStringLiteral("{}")); // 5 equals 5.0
        QCOMPARE(text(rows[2], "operation_type"), QStringLiteral("UPDATE"));
        // The enumerator is return_ because return is a C++ keyword; the stored text has no
        // underscore.
        QCOMPARE(text(rows[2], "entity_type"), QStringLiteral("return"));
        QCOMPARE(text(rows[2], "old_data"), QStringLiteral(R"({"id":5,"name":"A"})"));
        QCOMPARE(text(rows[2], "changes"), QStringLiteral(R"({"name":{"old":"A","new":"B"}})"));
        QCOMPARE(text(rows[3], "operation_type"), QStringLiteral("DELETE"));
        // A delete keeps the data it was given as the old side and leaves the new side NULL.
        QCOMPARE(text(rows[3], "old_data"), QStringLiteral(R"({"id":5})"));
        QCOMPARE(text(rows[3], "new_data"), QStringLiteral("<NULL>"));
        QCOMPARE(text(rows[3], "changes"), QStringLiteral("<NULL>"));
    }

    void coverEntryWithGivenActorAndNote() {
        AuditEntry entry;
        entry.entityId = 9;
        entry.entityName = QStringLiteral("导入");
        entry.entityType = EntityType::workspace_data;
        entry.operationType = OperationType::cover;
        entry.note = QStringLiteral("覆盖 3 条");
        entry.oldData = json(R"({"cascade_info":{"n":1}})");
        // A user name of no local row is taken as given when the id is given too.
        const AuditActor actor{99, QStringLiteral("other"), 12};
        QVERIFY(await(writer().logOperation(entry, actor)) > 0);
        const Row row = _ws->auditRows().first();
        // The actor's 99 and 12 are stored instead of the fixture's own ids, so a given actor
        // replaces the current session.
        QCOMPARE(row.integer(QStringLiteral("userId")), std::optional<qint64>(99));
        QCOMPARE(row.integer(QStringLiteral("workspaceId")), std::optional<qint64>(12));
        QCOMPARE(text(row, "username"), QStringLiteral("other"));
        QCOMPARE(text(row, "operation_type"), QStringLiteral("COVER"));
        QCOMPARE(text(row, "entity_type"), QStringLiteral("workspace_data"));
        QCOMPARE(text(row, "note"), QStringLiteral("覆盖 3 条"));
        // The writer keeps cascade_info inside old_data; taking it out is left to the code that
        // displays the entry.
        QVERIFY(text(row, "old_data").contains(QStringLiteral("\"cascade_info\"")));
    }

    void compareData_data() {
        QTest::addColumn<QString>("oldData");
        QTest::addColumn<QString>("newData");
        QTest::addColumn<QString>("changes");
        QTest::newRow("equal numbers, changed text") << R"({"name":"A","stock":5})" << R"({"name":"B","stock":5.0})"
                                                     << R"({"name":{"old":"A","new":"B"}})";
        // A key that disappeared is recorded with null as its new side, and its nested value is
        // copied whole.
        QTest::newRow("key only in old") << R"({"id":1,"cascade_info":{"n":2}})" << R"({"id":1})"
                                         << R"({"cascade_info":{"old":{"n":2},"new":null}})";
        // A key that newly appears with null equals its absence in the old data, so it is no
        // change.
        QTest::newRow("new null key absent from old") << R"({"id":1})" << R"({"id":1,"note":null})" << "{}";
        // The reverse case is not symmetric: a key gone from the new data is recorded even though
        // both sides read null.
        QTest::newRow("old null key absent from new") << R"({"id":1,"note":null})" << R"({"id":1})"
                                                      << R"({"note":{"old":null,"new":null}})";
        // Maps and lists are recorded even when both sides hold the same content, so an entry in
        // the change map doesn't prove a difference for them.
        QTest::newRow("nested values always count") << R"({"m":{"a":1},"l":[1]})" << R"({"m":{"a":1},"l":[1]})"
                                                    << R"({"m":{"old":{"a":1},"new":{"a":1}},"l":{"old":[1],"new":[1]}})";
        // Equality across types holds between integers and reals, as in 5 and 5.0. A boolean, a
        // text or a null set against a number counts as a change.
        QTest::newRow("types differ") << R"({"a":true,"b":"1","c":null})" << R"({"a":1,"b":1,"c":0})"
                                      << R"({"a":{"old":true,"new":1},"b":{"old":"1","new":1},"c":{"old":null,"new":0}})";
        // Keys of the new data come first in their own order, z then b, and those found only in
        // the old data follow.
        QTest::newRow("new keys first, in new order") << R"({"gone":1,"b":1})" << R"({"z":1,"b":2})"
                                                      << R"({"z":{"old":null,"new":1},"b":{"old":1,"new":2},"gone":{"old":1,"new":null}})";
    }
    void compareData() {
        QFETCH(QString, oldData);
        QFETCH(QString, newData);
        QFETCH(QString, changes);
        // Dumping to text makes the order of the keys part of the check. The old data comes first
        // in this call, the opposite of logUpdate.
        QCOMPARE(JsonUtils::dump(LocalAuditLogService::compareData(JsonUtils::parse(oldData), JsonUtils::parse(newData))),
                 changes);
    }

    // Walks through the three conditions in the order the writer tests them, satisfying one more
    // at each step, and tells them apart by their log message since all return 0.
    void skipsWithoutWorkspaceUserOrUserRow() {
        LogCapture log;
        // Workspace and user name are both missing for the first attempt, so the message about the
        // workspace shows which one is checked first.
        ApiService::instance().clearWorkspaceId();
        Preferences::instance().remove(QStringLiteral("current_username"));
        QCOMPARE(await(writer().logCreate(1, QStringLiteral("x"), EntityType::sale, json("{}"))), qint64(0));
        QVERIFY(log.contains(QStringLiteral("未选择workspace，跳过日志记录")));

        // The workspace is back and the user name still missing, so the next refusal is about the
        // login.
        ApiService::instance().setWorkspaceId(_ws->workspaceId(), QStringLiteral("店"), QStringLiteral("local"));
        QCOMPARE(await(writer().logCreate(1, QStringLiteral("x"), EntityType::sale, json("{}"))), qint64(0));
        QVERIFY(log.contains(QStringLiteral("未登录，跳过日志记录")));

        // A name is set now, but no user row carries it, so the user id can't be found.
        Preferences::instance().setString(QStringLiteral("current_username"), QStringLiteral("nobody"));
        QCOMPARE(await(writer().logCreate(1, QStringLiteral("x"), EntityType::sale, json("{}"))), qint64(0));
        QVERIFY(log.contains(QStringLiteral("用户不存在，跳过日志记录")));
        // None of the three refusals may leave a row behind.
        QCOMPARE(_ws->auditRows().size(), 0);
    }

    void failedInsertInsideTransactionLeavesTheCallersStatements() {
        // RAISE(ABORT) undoes the failing statement alone and leaves the transaction open, so the
        // caller can go on and commit.
        execNow(QStringLiteral("CREATE TRIGGER refuse_logs BEFORE INSERT ON operation_logs "
                               "BEGIN SELECT RAISE(ABORT, 'log refused'); END"));
        LogCapture log;
        const qint64 userId = _ws->userId();
        const qint64 workspaceId = _ws->workspaceId();
        auto job = [userId, workspaceId](Db &d) {
            const qint64 id = addCustomerWithEntry(d, userId, workspaceId);
            // Inserting a second customer after the refused entry shows that the transaction can
            // still be used.
            d.exec(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (?, ?, '乙')"), {userId, workspaceId});
            return id;
        };
        // The job returns the entry's id, and 0 comes through without an exception: the failed log
        // entry didn't fail the job.
        QCOMPARE(await(DatabaseHelper::instance().transaction(job)), qint64(0));
        QVERIFY(log.contains(QStringLiteral("记录本地操作日志失败: log refused")));
        // Both 甲, inserted before the refusal, and 乙, inserted after it, were committed.
        QCOMPARE(queryNow(QStringLiteral("SELECT name FROM customers ORDER BY id")).size(), 2);
        QCOMPARE(_ws->auditRows().size(), 0);

        // On its own, too.
        QCOMPARE(await(writer().logDelete(1, QStringLiteral("x"), EntityType::customer, json("{}"))), qint64(0));
    }

    // A failure after which SQLite has ended the whole transaction (as it may on a full disk):
    // the caller's job ends with that failure, not with a COMMIT that finds no transaction.
    void insertFailureThatEndedTheTransactionEndsTheJob() {
        // RAISE(ROLLBACK), unlike ABORT, ends the whole transaction, so the customer inserted
        // before the entry is lost too and reporting id 0 as success would be false.
        execNow(QStringLiteral("CREATE TRIGGER end_all BEFORE INSERT ON operation_logs "
                               "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END"));
        const qint64 userId = _ws->userId();
        const qint64 workspaceId = _ws->workspaceId();
        auto job = [userId, workspaceId](Db &d) { return addCustomerWithEntry(d, userId, workspaceId); };
        // Stays empty if nothing is thrown, so the comparison below also fails when the job
        // wrongly succeeds.
        QString failure;
        try {
            await(DatabaseHelper::instance().transaction(job));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        QCOMPARE(failure, QStringLiteral("database or disk is full"));
        // The rollback took the customer 甲 with it.
        QCOMPARE(queryNow(QStringLiteral("SELECT name FROM customers")).size(), 0);
    }

    void typesFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("operation");
        // Every text goes through both parsers: "return" is an entity type but no operation, so
        // the operation falls back to CREATE.
        QTest::newRow("return") << "return" << "return" << "CREATE";
        // Matching is case-sensitive. "Product" gives product through the fallback, not through a
        // match, just as "cover" below gives CREATE.
        QTest::newRow("capital P falls back") << "Product" << "product" << "CREATE";
        QTest::newRow("lower-case cover") << "cover" << "product" << "CREATE";
        QTest::newRow("exact texts") << "workspace_data" << "workspace_data" << "CREATE";
        QTest::newRow("operation texts") << "COVER" << "product" << "COVER";
        QTest::newRow("empty") << "" << "product" << "CREATE";
    }
    void typesFromText() {
        QFETCH(QString, text);
        QFETCH(QString, entity);
        QFETCH(QString, operation);
        QCOMPARE(EntityType::fromString(text).value(), entity);
        QCOMPARE(OperationType::fromString(text).value(), operation);
    }

    void displayNames() {
        QStringList shown;
        // Steps through the enumerators as consecutive numbers, so their order is checked along
        // with the names, and a value added between the two ends would show up here.
        for (int v = EntityType::product; v <= EntityType::workspace_data; ++v)
            shown << EntityType(EntityType::Value(v)).displayName();
        QCOMPARE(shown.join(QLatin1Char(',')), QStringLiteral("产品,客户,供应商,员工,采购,销售,退货,进账,汇款,全域"));
    }

    void changesSummary_data() {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("summary");
        QTest::newRow("none") << "{}" << "";
        QTest::newRow("null shown as 空") << R"({"price":{"old":null,"new":3}})" << "price: 空 → 3";
        // The integer delta 5 prints as "+5.0", while a zero delta and an entry that isn't a map
        // are left out.
        QTest::newRow("deltas") << R"({"stock":{"delta":5},"qty":{"delta":0},"x":7})" << "stock: +5.0";
        QTest::newRow("negative delta") << R"({"stock":{"delta":-2.5}})" << "stock: -2.5";
        // Strings appear without quotes, a whole real keeps its ".0", and a nested map is written
        // out inline.
        QTest::newRow("texts, reals, nested") << R"({"a":{"old":"x","new":2.0},"b":{"old":{"k":[1,true]},"new":false}})"
                                              << "a: x → 2.0, b: {k: [1, true]} → false";
        // A delta given as text is not converted; the entry has no old or new side to show either,
        // so it is skipped and t alone remains.
        QTest::newRow("delta not a number") << R"({"s":{"delta":"5"},"t":{"old":1,"new":2}})" << "t: 1 → 2";
    }
    void changesSummary() {
        QFETCH(QString, changes);
        QFETCH(QString, summary);
        AuditLog log;
        log.changes = JsonUtils::parse(changes);
        QCOMPARE(log.changesSummary(), summary);
    }

    void formattedTime_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("audit form") << "2024-03-05 14:07:09" << "2024-03-05 14:07:09";
        QTest::newRow("T and milliseconds") << "2024-03-05T14:07:09.120" << "2024-03-05 14:07:09";
        // 14:07:09 at +08:00 is 06:07:09 in UTC, and the offset itself is dropped.
        QTest::newRow("zoned, in UTC") << "2024-03-05T14:07:09+08:00" << "2024-03-05 06:07:09";
        // A bare date gains midnight here, unlike the detail dialog's time values, where it stays
        // as it is.
        QTest::newRow("date alone") << "2024-03-05" << "2024-03-05 00:00:00";
        // Text that can't be read as a date comes back untouched, with its surrounding blanks.
        QTest::newRow("no date") << " 昨天 " << " 昨天 ";
    }
    void formattedTime() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        AuditLog log;
        log.operation_time = stored;
        QCOMPARE(log.formattedTime(), shown);
    }

    void fromJsonFallbacksAndFailures() {
        // The input uses the alternative spellings user_id, entityId, oldData and operationTime.
        // toJson writes userId, entity_id, old_data and operation_time instead and leaves out
        // fields that have no value.
        const AuditLog log = AuditLog::fromJson(json(
            R"({"id":3,"user_id":4,"username":"u","operation_type":"DELETE","entity_type":"sale","entityId":8,)"
            R"("oldData":{"a":1},"operationTime":"2024-03-05 14:07:09"})"));
        QCOMPARE(log.userId, qint64(4));
        QCOMPARE(log.entity_id, std::optional<qint64>(8));
        QCOMPARE(log.operation_type.value(), QStringLiteral("DELETE"));
        QCOMPARE(JsonUtils::dump(log.toJson()),
                 QStringLiteral(R"({"id":3,"userId":4,"username":"u","operation_type":"DELETE","entity_type":"sale",)"
                                R"("entity_id":8,"old_data":{"a":1},"operation_time":"2024-03-05 14:07:09"})"));

        // After the missing time come a missing user id, old_data given as text instead of a map,
        // and an id given as text. None of them is repaired or replaced by a default.
        const char *failing[] = {
            R"({"id":3,"userId":4,"username":"u","operation_type":"DELETE","entity_type":"sale"})", // no time
            R"({"id":3,"username":"u","operation_type":"DELETE","entity_type":"sale","operation_time":"t"})",
            R"({"id":3,"userId":4,"username":"u","operation_type":"DELETE","entity_type":"sale","operation_time":"t","old_data":"{}"})",
            R"({"id":"3","userId":4,"username":"u","operation_type":"DELETE","entity_type":"sale","operation_time":"t"})",
        };
        for (const char *text : failing)
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, AuditLog::fromJson(json(text)));
    }
};

QTEST_GUILESS_MAIN(TstLocalAuditLogService)
#include "tst_local_audit_log_service.moc"
