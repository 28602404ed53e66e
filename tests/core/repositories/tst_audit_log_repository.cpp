// Audit-log queries against the local database file and a business server: the same entries,
// the same filters, the same answers. Entries of fixed ids and times are the fake's; entries
// made by real writes meet the suite's server.
#include "book_fixtures/stock_record_ops.h"
#include "dual_mode_workspace.h"
#include "repositories/audit_log_repository.h"
#include "repositories/products/product_repository.h"

#include <QTest>

namespace {

// One audit-log entry for seed() to store. Entries are written as brace lists, so the member order
// is part of every table and call below: a new member belongs at the end with a default, as note
// and cascade have, or the existing lists would shift. The strings are literals and are not owned.
struct Entry {
    qint64 id;
    const char *operation;
    const char *entityType;
    qint64 entityId;
    const char *name;
    const char *time;
    const char *note = nullptr;
    bool cascade = false;
};

// Stores an entry as each store keeps it: JSON text in the local row, an object on the server.
void seed(DualModeWorkspace &ws, const Entry &e, std::optional<qint64> workspaceId = std::nullopt) {
    // The old_data of the entry. It holds cascade_info only when the cascade flag is set, so among
    // the day's entries only number 3 can match the cascade-only filter.
    Json data = Json::object();
    data["id"] = e.entityId;
    if (e.cascade)
        data["cascade_info"] = Json::object({{"operation", "customer_delete_update_relations"}});
    Json fields = Json::object();
    fields["id"] = e.id;
    fields["username"] = "alice";
    fields["operation_type"] = e.operation;
    fields["entity_type"] = e.entityType;
    fields["entity_id"] = e.entityId;
    fields["entity_name"] = e.name;
    // The local value is dumped to text and wrapped again as a JSON string, while the server gets
    // the nested object itself. The repository has to give the same old_data from both, which
    // filters() compares for entry 3.
    fields["old_data"] = ws.isLocal() ? Json(JsonUtils::toStd(JsonUtils::dump(data))) : data;
    fields["operation_time"] = e.time;
    // An entry without a note stores JSON null rather than an empty text. Json(e.note) must not be
    // reached with a null pointer, hence the test first.
    fields["note"] = e.note ? Json(e.note) : Json();
    ws.insertRecord(ws.isLocal() ? QStringLiteral("operation_logs") : QStringLiteral("audit_logs"), fields, workspaceId);
}

// The times sit on the edges the filters must get right: 1 is a second before the day, 2 its first
// second, 6 its last, 7 the next midnight; 3, 4 and 5 are the first second of 08:30, its last, and
// the first of 08:31. Ids rise with time, so newest first is simply descending ids. Entry 4 alone
// holds a percent sign (in its name) and an underscore (in its note). Changing an entry means
// going through every expected list in filters_data().
const QList<Entry> &dayEntries() {
    static const QList<Entry> entries{
        {1, "CREATE", "product", 11, "尿素", "2024-03-04 23:59:59"},
        {2, "UPDATE", "product", 11, "尿素", "2024-03-05 00:00:00"},
        {3, "DELETE", "customer", 12, "张三", "2024-03-05 08:30:00", nullptr, true},
        {4, "CREATE", "sale", 13, "Urea 100%", "2024-03-05 08:30:59", "批次_A"},
        {5, "UPDATE", "supplier", 14, "钾肥厂", "2024-03-05 08:31:00", "年底对账"},
        {6, "DELETE", "employee", 15, "李四", "2024-03-05 23:59:59"},
        {7, "CREATE", "income", 16, "UREA50", "2024-03-06 00:00:00"},
    };
    return entries;
}

// Keeps the order of the answer, so comparing with an expected list checks the sorting as well as
// the selection.
QList<qint64> idsOf(const QList<AuditLog> &logs) {
    QList<qint64> ids;
    for (const AuditLog &log : logs)
        ids << log.id;
    return ids;
}

// Lets a table row build its filter in one expression: set changes the fields it cares about and
// the others keep their defaults.
AuditLogFilter filterOf(std::function<void(AuditLogFilter &)> set) {
    AuditLogFilter f;
    set(f);
    return f;
}

} // namespace

// Needed for the filter to travel through a QTest data column. The macro has to stand at global
// scope, so it cannot move into the namespace above.
Q_DECLARE_METATYPE(AuditLogFilter)

class TstAuditLogRepository : public QObject {
    Q_OBJECT

private slots:
    void filters_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<AuditLogFilter>("filter");
        QTest::addColumn<QList<qint64>>("ids");
        using F = AuditLogFilter;
        // Expected ids are newest first. A time without seconds covers its whole minute: a start
        // of 08:30 means 08:30:00 and keeps entry 3, an end of 08:30 means 08:30:59 and keeps
        // entry 4 but not 5. Fractions are cut, not rounded: 08:30:59.500 as a start becomes
        // 08:30:59 and still finds entry 4. The percent sign and the underscore are searched as
        // plain characters; as LIKE wildcards they would match every entry instead of number 4.
        const std::pair<const char *, std::pair<F, QList<qint64>>> cases[] = {
            {"none", {F{}, {7, 6, 5, 4, 3, 2, 1}}},
            {"empty texts",
             {filterOf([](F &f) { f.operationType = f.entityType = f.search = f.username = QString(); }), {7, 6, 5, 4, 3, 2, 1}}},
            {"operation", {filterOf([](F &f) { f.operationType = QStringLiteral("DELETE"); }), {6, 3}}},
            {"entity type", {filterOf([](F &f) { f.entityType = QStringLiteral("customer"); }), {3}}},
            {"day with T times",
             {filterOf([](F &f) {
                  // The stored times have a space where these have a T. Compared as plain text,
                  // every entry of 5 March would sort before this start, because a space sorts
                  // below T, and the day would come back empty. Both forms therefore have to be
                  // brought together before comparing.
                  f.startTime = QStringLiteral("2024-03-05T00:00:00");
                  f.endTime = QStringLiteral("2024-03-05T23:59:59");
              }),
              {6, 5, 4, 3, 2}}},
            {"day as bare dates",
             {filterOf([](F &f) { f.startTime = f.endTime = QStringLiteral("2024-03-05"); }), {6, 5, 4, 3, 2}}},
            {"start at minute", {filterOf([](F &f) { f.startTime = QStringLiteral("2024-03-05 08:30"); }), {7, 6, 5, 4, 3}}},
            {"end at minute", {filterOf([](F &f) { f.endTime = QStringLiteral("2024-03-05 08:30"); }), {4, 3, 2, 1}}},
            {"start with fractions",
             {filterOf([](F &f) { f.startTime = QStringLiteral("2024-03-05T08:30:59.500"); }), {7, 6, 5, 4}}},
            {"search any case", {filterOf([](F &f) { f.search = QStringLiteral("urea"); }), {7, 4}}},
            {"search note", {filterOf([](F &f) { f.search = QStringLiteral("对账"); }), {5}}},
            {"search percent", {filterOf([](F &f) { f.search = QStringLiteral("%"); }), {4}}},
            {"search underscore", {filterOf([](F &f) { f.search = QStringLiteral("_"); }), {4}}},
            {"search quote", {filterOf([](F &f) { f.search = QStringLiteral("'"); }), {}}},
            {"search 10000 characters", {filterOf([](F &f) { f.search = QString(10000, QLatin1Char('x')); }), {}}},
            {"operator", {filterOf([](F &f) { f.username = QStringLiteral("alice"); }), {7, 6, 5, 4, 3, 2, 1}}},
            {"unknown operator", {filterOf([](F &f) { f.username = QStringLiteral("nobody"); }), {}}},
            {"cascade only", {filterOf([](F &f) { f.cascadeOnly = true; }), {3}}},
            {"combined",
             {filterOf([](F &f) {
                  // A bare date as start is mixed with a full T time as end. Both DELETE entries
                  // lie inside, number 6 on the very last second.
                  f.operationType = QStringLiteral("DELETE");
                  f.startTime = QStringLiteral("2024-03-05");
                  f.endTime = QStringLiteral("2024-03-05T23:59:59");
              }),
              {6, 3}}},
        };
        // Each case runs once per mode against the same expected ids, which is what holds the two
        // stores to the same answers. Rows are named like "local/none" and "server/none".
        for (const auto &[modeName, mode] : {std::pair{"local", StorageMode::Local}, std::pair{"server", StorageMode::Server}})
            for (const auto &[name, c] : cases)
                QTest::addRow("%s/%s", modeName, name) << mode << c.first << c.second;
    }
    void filters() {
        QFETCH(StorageMode, mode);
        QFETCH(AuditLogFilter, filter);
        QFETCH(QList<qint64>, ids);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "its entries are put into the store with fixed ids and times");
        for (const Entry &e : dayEntries())
            seed(ws, e);
        // Entry 8 lies in another workspace, at a time inside the filtered day and with a common
        // operation and type. No expected list contains it, so a query that forgot the workspace
        // would fail in the ids and in the total.
        seed(ws, {8, "CREATE", "product", 11, "尿素", "2024-03-05 09:00:00"}, ws.addOtherWorkspace());
        AuditLogRepository repo;
        // A page of 20 holds all seven entries, so the total must equal the number of expected
        // ids.
        const PaginatedResponse<AuditLog> page = await(repo.getAuditLogs(1, 20, filter));
        QCOMPARE(idsOf(page.items), ids);
        QCOMPARE(page.total, ids.size());
        // True for the "entity type" and "cascade only" rows, whose one result is the cascade
        // entry. The id comparison above has already returned on a mismatch, so first() has an
        // item here.
        if (ids == QList<qint64>{3}) // the entry's data reads the same from both stores
            QCOMPARE(JsonUtils::dump(page.items.first().old_data->at("cascade_info")),
                     QStringLiteral(R"({"operation":"customer_delete_update_relations"})"));
    }

    // 45 entries of one second: page 3 of 20 holds the last 5, and the pages neither repeat nor
    // skip an entry.
    void pagingWithinOneSecond_data() { addStorageModes(); }
    // With one time shared by all entries, sorting by time alone leaves their order open, and an
    // entry could appear on two pages or on none. The id has to break the tie: page 1 is 45 to 26,
    // page 2 is 25 to 6, page 3 is 5 to 1.
    void pagingWithinOneSecond() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "its entries are put into the store with fixed ids and times");
        for (int i = 1; i <= 45; ++i)
            seed(ws, {i, "CREATE", "product", i, "尿素", "2024-03-05 08:00:00"});
        AuditLogRepository repo;
        QList<qint64> seen;
        for (int page = 1; page <= 3; ++page) {
            const PaginatedResponse<AuditLog> p = await(repo.getAuditLogs(page, 20));
            // The total counts all matching entries, not those of the page, and the page count
            // rounds up: 45 entries in pages of 20 make 3.
            QCOMPARE(p.total, 45);
            QCOMPARE(p.totalPages, 3);
            QCOMPARE(p.page, page);
            QCOMPARE(p.items.size(), page == 3 ? 5 : 20);
            seen << idsOf(p.items);
        }
        // One comparison of the joined pages with 45 down to 1 catches a repeated, a skipped and a
        // misplaced entry alike.
        QList<qint64> expected;
        for (int i = 45; i >= 1; --i)
            expected << i;
        QCOMPARE(seen, expected);
    }

    // Entries made by real writes through the repositories, so the server mode meets any
    // server: each filter but the cascade one over them, newest first, and pages of 20 that
    // neither repeat nor skip an entry.
    void filtersAndPagesOfRealWrites_data() { addStorageModes(); }
    void filtersAndPagesOfRealWrites() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        ProductRepository products;
        // Returns the stored product, since its id is needed later for the update and the delete.
        // Each call also leaves one CREATE entry.
        const auto create = [&products](const QString &name) {
            ProductCreate body;
            body.name = name;
            body.stock = 10;
            body.unit = ProductUnit::bag;
            return await(products.createProduct(body));
        };
        const Product urea = create(QStringLiteral("Urea 100%"));
        create(QStringLiteral("复合肥_A"));
        ProductUpdate update;
        update.name = urea.name;
        update.stock = 12;
        update.unit = ProductUnit::bag;
        // The version comes from a fresh read of the product just before the update, not from an
        // assumed number.
        update.version = await(products.getProduct(urea.id)).version;
        await(products.updateProduct(urea.id, update));
        // Leaves two entries, the CREATE of the inner call and then the DELETE.
        await(products.deleteProduct(create(QStringLiteral("钾肥")), std::nullopt));
        // Made last, so its entry is the newest and all.first() below stands for it. The entry's
        // name is the product name with the quantity added, which is why searches for "urea" and
        // for the percent sign find the sale too.
        await(StockRecordOps::sales().create(recordBody(QStringLiteral("Urea 100%"), 2)));

        AuditLogRepository repo;
        // Turns the first page into lines such as "DELETE 钾肥". If the total differs from the
        // number of items, a line "total N" is added, so a wrong total fails the same list
        // comparison and shows up in its message.
        const auto entries = [&repo](const AuditLogFilter &filter) {
            const PaginatedResponse<AuditLog> page = await(repo.getAuditLogs(1, 20, filter));
            QStringList out;
            for (const AuditLog &log : page.items)
                out << log.operation_type.value() + QLatin1Char(' ') + log.entity_name.value_or(QString());
            if (page.total != out.size())
                out << QStringLiteral("total %1").arg(page.total);
            return out;
        };
        using F = AuditLogFilter;
        const QDate today = QDate::currentDate();
        // The six entries of the writes above, read from the last write back to the first. Adding
        // or reordering a write changes this list and the cases built on it.
        const QStringList all{"CREATE Urea 100% (数量: 2.0)", "DELETE 钾肥", "CREATE 钾肥", "UPDATE Urea 100%",
                              "CREATE 复合肥_A", "CREATE Urea 100%"};
        const std::pair<const char *, std::pair<F, QStringList>> cases[] = {
            {"none", {F{}, all}},
            {"operation", {filterOf([](F &f) { f.operationType = QStringLiteral("DELETE"); }), {"DELETE 钾肥"}}},
            {"entity type", {filterOf([](F &f) { f.entityType = QStringLiteral("sale"); }), {all.first()}}},
            {"search any case",
             {filterOf([](F &f) { f.search = QStringLiteral("urea"); }),
              {"CREATE Urea 100% (数量: 2.0)", "UPDATE Urea 100%", "CREATE Urea 100%"}}},
            {"search percent",
             {filterOf([](F &f) { f.search = QStringLiteral("%"); }),
              {"CREATE Urea 100% (数量: 2.0)", "UPDATE Urea 100%", "CREATE Urea 100%"}}},
            {"search underscore", {filterOf([](F &f) { f.search = QStringLiteral("_"); }), {"CREATE 复合肥_A"}}},
            {"operator", {filterOf([&ws](F &f) { f.username = ws.username(); }), all}},
            {"unknown operator", {filterOf([](F &f) { f.username = QStringLiteral("nobody"); }), {}}},
            // A day either side: a server in another time zone stamps today as it reads it.
            {"days around today",
             {filterOf([today](F &f) {
                  // Qt::ISODate gives a bare date, which as a start means the beginning of that
                  // day and as an end its last second.
                  f.startTime = today.addDays(-1).toString(Qt::ISODate);
                  f.endTime = today.addDays(1).toString(Qt::ISODate);
              }),
              all}},
            {"days before", {filterOf([today](F &f) { f.endTime = today.addDays(-2).toString(Qt::ISODate); }), {}}},
        };
        // These cases are not data rows, as all of them read the same set of real writes. The
        // message therefore carries the case name and the entries found.
        for (const auto &[name, c] : cases)
            QVERIFY2(entries(c.first) == c.second, qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") +
                                                              entries(c.first).join(QStringLiteral(" | "))));

        // 45 more, mostly of one second.
        for (int i = 1; i <= 45; ++i)
            create(QStringLiteral("产品%1").arg(i));
        // Operation and search together leave out the six earlier entries: none of their names
        // contains this text, so the total is exactly 45.
        F created;
        created.operationType = QStringLiteral("CREATE");
        created.search = QStringLiteral("产品");
        QStringList seen;
        for (int page = 1; page <= 3; ++page) {
            const PaginatedResponse<AuditLog> p = await(repo.getAuditLogs(page, 20, created));
            QCOMPARE(p.total, 45);
            QCOMPARE(p.totalPages, 3);
            QCOMPARE(p.page, page);
            QCOMPARE(p.items.size(), page == 3 ? 5 : 20);
            for (const AuditLog &log : p.items)
                seen << log.entity_name.value_or(QString());
        }
        // Compared by name, because ids given by a real server are not known beforehand. The names
        // were numbered in the order of creation, so newest first counts down from 45.
        QStringList expected;
        for (int i = 45; i >= 1; --i)
            expected << QStringLiteral("产品%1").arg(i);
        QCOMPARE(seen, expected);
    }

    void historyKeepsNewestHundred_data() { addStorageModes(); }
    // Odd ids are at 08:00 and even ids at 09:00, so sorting by id alone would give a different
    // list from sorting by time and then id. The 75 even entries come first, 150 down to 2, and
    // the remaining 25 places go to the odd ones, 149 down to 101.
    void historyKeepsNewestHundred() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "its entries are put into the store with fixed ids and times");
        for (int i = 1; i <= 150; ++i)
            seed(ws, {i, "UPDATE", "product", 7, "尿素", i % 2 ? "2024-03-05 08:00:00" : "2024-03-05 09:00:00"});
        // Same entity id, other entity type, and the latest time of all: it would head the history
        // if only the id were matched.
        seed(ws, {151, "UPDATE", "customer", 7, "张三", "2024-03-06 08:00:00"});
        AuditLogRepository repo;
        const QList<AuditLog> history = await(repo.getLogsByEntity(7, QStringLiteral("product")));
        QCOMPARE(history.size(), 100);
        // The later hour first (even ids, newest id first), then the earlier one.
        QCOMPARE(history.first().id, 150);
        QCOMPARE(history[74].id, 2);
        QCOMPARE(history[75].id, 149);
        QCOMPARE(history.last().id, 101);
        // In server mode the limit of 100 is asked of the server through page_size, along with
        // both the type and the id.
        if (!ws.isLocal())
            QCOMPARE(ws.server().requestsTo("GET", "/api/audit-logs").last().rawQuery,
                     QStringLiteral("entity_type=product&entity_id=7&page_size=100"));
        // Every entry carries the same username, and the list of operators names it once.
        QCOMPARE(await(repo.getOperatorUsernames()), QStringList{QStringLiteral("alice")});
    }

    // Every change made through the repositories leaves its entry, on the server as locally.
    void changesMadeThroughTheRepositoriesAreInTheHistory_data() { addStorageModes(); }
    void changesMadeThroughTheRepositoriesAreInTheHistory() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        ProductRepository products;
        ProductCreate create;
        create.name = QStringLiteral("尿素");
        create.stock = 10;
        create.unit = ProductUnit::bag;
        const Product p = await(products.createProduct(create));
        const StockRecord sale = await(StockRecordOps::sales().create(recordBody(QStringLiteral("尿素"), 2)));
        await(StockRecordOps::sales().remove(sale.id));
        ProductUpdate update;
        update.name = QStringLiteral("新尿素");
        update.stock = 12;
        update.unit = ProductUnit::bag;
        // Read after the sale and its removal, so the update rests on the product as those two
        // left it and not on the earlier copy in p.
        update.version = await(products.getProduct(p.id)).version;
        await(products.updateProduct(p.id, update));

        AuditLogRepository repo;
        const QList<AuditLog> saleHistory = await(repo.getLogsByEntity(sale.id, QStringLiteral("sale")));
        // The sale itself is gone by now, yet its history can still be read by its id: the removal
        // first, then the creation.
        QCOMPARE(saleHistory.size(), 2);
        QVERIFY(saleHistory[0].operation_type == OperationType::delete_);
        QVERIFY(saleHistory[1].operation_type == OperationType::create);
        QCOMPARE(saleHistory[0].entity_name, QStringLiteral("尿素 (数量: 2.0)"));
        QCOMPARE(saleHistory[0].userId, ws.userId());

        // Only the creation and the update count here. The stock moved by the sale and by its
        // removal is logged under the sale, not as further product entries.
        const QList<AuditLog> productHistory = await(repo.getLogsByEntity(p.id, QStringLiteral("product")));
        QCOMPARE(productHistory.size(), 2);
        const AuditLog renamed = productHistory.first();
        QVERIFY(renamed.operation_type == OperationType::update);
        QCOMPARE(renamed.entity_name, QStringLiteral("新尿素"));
        const Json changes = renamed.changes.value_or(Json());
        QCOMPARE(JsonUtils::dump(changes.value("name", Json())), QStringLiteral(R"({"old":"尿素","new":"新尿素"})"));
        // The old stock is 10 and not 8: the sale took 2 and its removal gave them back before the
        // update. Stocks are floating-point numbers, so they are dumped with a decimal point.
        QCOMPARE(JsonUtils::dump(changes.value("stock", Json())), QStringLiteral(R"({"old":10.0,"new":12.0})"));
        // The rename reached a deleted sale's product name in no record: no cascade.
        QVERIFY(!renamed.old_data.value_or(Json()).contains("cascade_info"));
    }

    void detailOfThisWorkspaceOnly_data() { addStorageModes(); }
    void detailOfThisWorkspaceOnly() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "its entries are put into the store with fixed ids and times");
        seed(ws, {1, "DELETE", "customer", 12, "张三", "2024-03-05 08:30:00", nullptr, true});
        seed(ws, {2, "CREATE", "product", 11, "尿素", "2024-03-05 09:00:00"}, ws.addOtherWorkspace());
        AuditLogRepository repo;
        const AuditLog log = await(repo.getAuditLogDetail(1));
        QCOMPARE(log.entity_name, QStringLiteral("张三"));
        QCOMPARE(log.userId, ws.userId());
        QVERIFY(log.operation_type == OperationType::delete_);
        QVERIFY(log.entity_type == EntityType::customer);
        // Entry 2 does exist, but in the other workspace. The answer is a plain "not found", which
        // does not reveal that the id is in use elsewhere.
        const ApiError e = errorOf(repo.getAuditLogDetail(2));
        QCOMPARE(e.message, QStringLiteral("日志不存在"));
        QCOMPARE(e.errorCode, QStringLiteral("NOT_FOUND"));
    }

    // Local rows: another user's entry in the workspace, damaged JSON, names by user id.
    void localReaders() {
        // The rows are written with SQL because seed() can make neither an entry of another user
        // nor damaged JSON.
        DualModeWorkspace ws(StorageMode::Local);
        execNow(QStringLiteral("INSERT INTO operation_logs (id, userId, workspaceId, username, operation_type, entity_type, "
                               "entity_id, changes, operation_time) VALUES (1, 99, ?, 'bob', 'UPDATE', 'product', 7, "
                               "'{\"stock\":{\"old\":1,\"new\":2}}', '2024-03-05 08:00:00')"),
                {ws.workspaceId()});
        execNow(QStringLiteral("INSERT INTO operation_logs (id, userId, workspaceId, username, operation_type, entity_type, "
                               "entity_id, changes, operation_time) VALUES (2, ?, ?, 'alice', 'UPDATE', 'product', 7, "
                               "'{broken', '2024-03-05 09:00:00')"),
                {ws.userId(), ws.workspaceId()});
        AuditLogRepository repo;
        // The detail is looked up within the workspace, whoever made the entry.
        QCOMPARE(await(repo.getAuditLogDetail(1)).username, QStringLiteral("bob"));

        // Both rows belong to product 7 in this workspace, but the local history gives only the
        // current user's row and leaves out bob's. Damaged changes are read as absent here, so one
        // bad row does not cost the user the history.
        const QList<AuditLog> history = await(repo.getLogsByEntity(7, QStringLiteral("product")));
        QCOMPARE(idsOf(history), QList<qint64>{2});
        QVERIFY(!history.first().changes);
        // The paged list is stricter than the history: the same damaged row fails the whole call.
        // Position 2 is the letter after the opening brace, where a quoted key would have to
        // begin.
        const ApiError e = errorOf(repo.getAuditLogs(1, 20));
        // The damaged row's cause follows the failure text.
        QCOMPARE(e.message, QStringLiteral("获取操作日志失败：JSON 解析失败，位置 2"));
        QCOMPARE(e.errorCode, QStringLiteral("UNKNOWN_ERROR"));
        QCOMPARE(errorOf(repo.getAuditLogs(1, 0)).errorCode, QStringLiteral("UNKNOWN_ERROR"));

        // User 99 appears nowhere but in the log row inserted above, so the name comes from there.
        // A user id without an entry gives no value rather than an empty name.
        QCOMPARE(await(repo.getUsernameByUserId(99, ws.workspaceId())), QStringLiteral("bob"));
        QCOMPARE(await(repo.getUsernameByUserId(98, ws.workspaceId())), std::nullopt);
    }

    // What the server is sent and how its answers are read.
    void serverRequestsAndReplies() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts its answers and reads its request log");
        FakeBusinessServer &server = ws.server();
        AuditLogRepository repo;
        AuditLogFilter filter;
        filter.startTime = QStringLiteral("2024-03-01T00:00:00");
        // A search that is set but empty must be left out of the query, as the expected text below
        // shows.
        filter.search = QString();
        await(repo.getAuditLogs(2, 20, filter));
        QCOMPARE(server.requests().last().query.toString(QUrl::FullyDecoded),
                 QStringLiteral("page=2&page_size=20&start_time=2024-03-01T00:00:00"));
        filter.cascadeOnly = true;
        await(repo.getAuditLogs(1, 20, filter));
        // The earlier request, made with the flag unset, had no cascade_only parameter at all; it
        // is sent only when wanted.
        QCOMPARE(server.requests().last().queryValue(QStringLiteral("cascade_only")), QStringLiteral("true"));

        // The list is empty while the total says 41, so the checks below can pass only if total,
        // page size and page count are taken from the answer and not worked out from the items.
        Json data = Json::object({{"logs", Json::array()}, {"total", 41}, {"page", 3}, {"pageSize", 20}, {"totalPages", 3}});
        server.script("GET", "/api/audit-logs", FakeReply::ok(data));
        const PaginatedResponse<AuditLog> page = await(repo.getAuditLogs(3, 20));
        QVERIFY(page.items.isEmpty());
        QCOMPARE(page.total, 41);
        QCOMPARE(page.pageSize, 20);
        QCOMPARE(page.totalPages, 3);

        server.script("GET", "/api/audit-logs", FakeReply::error(400, QStringLiteral("参数错误"), QStringLiteral("BAD_QUERY")));
        // The server's own error code reaches the caller of getAuditLogs, whereas getLogsByEntity
        // below turns the same answer into an empty list.
        QCOMPARE(errorOf(repo.getAuditLogs(1, 20)).errorCode, QStringLiteral("BAD_QUERY"));
        server.script("GET", "/api/audit-logs", FakeReply::error(400, QStringLiteral("参数错误"), QStringLiteral("BAD_QUERY")));
        QVERIFY(await(repo.getLogsByEntity(1, QStringLiteral("product"))).isEmpty());
        // Its failing twin says why.
        server.script("GET", "/api/audit-logs", FakeReply::error(400, QStringLiteral("参数错误"), QStringLiteral("BAD_QUERY")));
        QCOMPARE(errorOf(repo.readLogsByEntity(1, QStringLiteral("product"))).errorCode, QStringLiteral("BAD_QUERY"));

        // A server out of reach: the operators and the history are empty, nothing is raised.
        ApiService::instance().setBaseUrl(closedPortUrl());
        // The base URL was changed on the shared ApiService, so requests from here on reach no
        // server. Checks that need an answer have to stay above this point.
        QVERIFY(await(repo.getOperatorUsernames()).isEmpty());
        QVERIFY(await(repo.getLogsByEntity(1, QStringLiteral("product"))).isEmpty());
        // These two still raise the failure, so a caller who must tell an unreachable server from
        // an empty history uses readLogsByEntity.
        QVERIFY(errorOf(repo.readLogsByEntity(1, QStringLiteral("product"))).isNetworkError());
        QVERIFY(errorOf(repo.getAuditLogDetail(1)).isNetworkError());
    }

    // The local filter's time form.
    void normaliseTime_data() {
        // isEnd matters only for the parts that are missing: they are filled with the first or the
        // last moment of the day or minute. A time with seconds comes out the same for both ends.
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("isEnd");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date start") << "2024-03-05" << false << "2024-03-05 00:00:00";
        QTest::newRow("date end") << "2024-03-05" << true << "2024-03-05 23:59:59";
        QTest::newRow("minute start") << "2024-03-05 08:30" << false << "2024-03-05 08:30:00";
        QTest::newRow("minute end") << "2024-03-05T08:30" << true << "2024-03-05 08:30:59";
        QTest::newRow("seconds") << "2024-03-05T08:30:07" << true << "2024-03-05 08:30:07";
        QTest::newRow("fractions") << "2024-03-05T08:30:07.123456" << false << "2024-03-05 08:30:07";
    }
    void normaliseTime() {
        QFETCH(QString, time);
        QFETCH(bool, isEnd);
        QFETCH(QString, expected);
        QCOMPARE(AuditLogRepository::normaliseTime(time, isEnd), expected);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. As the Q_OBJECT class is
// defined in a .cpp file, its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TstAuditLogRepository)
#include "tst_audit_log_repository.moc"
