// Customers, suppliers and employees: one contract, run against the local database file and
// the fake server, for each of the three kinds.
#include "book_fixtures/current_record.h"
#include "dual_mode_workspace.h"
#include "repositories/audit_log_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"

#include <QTest>

#include <chrono>

// Runs the same contract for customers, suppliers and employees by hiding each repository behind
// PartyOps, a set of closures that partyOps() builds for a Kind. The data-driven tests cross the
// storage modes with the kinds, and each makes its workspace first and the operations second,
// since a repository picks up process-wide services when it is made. deletionCase() supplies the
// records and expected audit text for deletions, which differ by kind. Local runs go further and
// look at the SQL statements and audit rows, while some server cases look at requests or script
// answers on the fake server. A ticking clock, set before each test and removed after it, keeps
// local timestamps apart.
enum class Kind { Customer, Supplier, Employee };
// Lets Kind travel through QVariant as a test-data column. The macro has to stand at global scope,
// which is why the enum is outside the anonymous namespace.
Q_DECLARE_METATYPE(Kind)

namespace {

// The six operations of one kind under one interface, so each case runs for all three.
struct PartyOps {
    // Begins the messages the tests expect, as in 客户名称已存在 for a taken customer name.
    QString noun;
    // Serves as table name, as the path segment after /api/ and, less its last letter, as the
    // audit log's entity type.
    QString collection;
    std::function<QCoro::Task<QList<Party>>()> all;
    std::function<QCoro::Task<Party>(qint64)> get;
    std::function<QCoro::Task<Party>(PartyBody)> create;
    // An edit from a form opened right before it, and from one opened with `opened`.
    std::function<QCoro::Task<Party>(qint64, PartyBody)> update;
    std::function<QCoro::Task<Party>(Party opened, PartyBody)> updateOpened;
    // A delete from a list read right before it.
    std::function<QCoro::Task<>(qint64)> remove;
    // Counts the records that name the party, one figure per table.
    std::function<QCoro::Task<RelatedRecordCounts>(qint64)> related;
};

// The member pointer's type is deduced, so one template fits all three repositories. Everything is
// passed by value because the coroutine uses it after its first suspension.
template <typename Repo, typename Remove>
QCoro::Task<> removeFromNow(std::shared_ptr<Repo> r, Remove remove, QString collection, qint64 id) {
    const Party shown = co_await currentParty(collection, id);
    // std::nullopt hands over no related-record counts with the deletion.
    co_await ((*r).*remove)(shown, std::nullopt);
}

template <typename Repo, typename Update>
QCoro::Task<Party> updateFromNow(std::shared_ptr<Repo> r, Update update, QString collection, qint64 id, PartyBody b) {
    // Supplies the opened party that an update needs, so tests can edit by id alone.
    const Party opened = co_await currentParty(collection, id);
    co_return co_await ((*r).*update)(opened, std::move(b));
}

// Made after the workspace: a repository takes the process-wide services when it is made.
template <typename Repo, typename All, typename Get, typename Create, typename Update, typename Remove, typename Related>
PartyOps opsOf(QString noun, QString collection, All all, Get get, Create create, Update update, Remove remove, Related related) {
    // All the closures share this one repository, which lives until the last copy of them is gone.
    auto r = std::make_shared<Repo>();
    return PartyOps{noun,
                    collection,
                    [r, all] { return ((*r).*all)(); },
                    [r, get](qint64 id) { return ((*r).*get)(id); },
                    [r, create](PartyBody b) { return ((*r).*create)(std::move(b)); },
                    [r, update, collection](qint64 id, PartyBody b) { return updateFromNow(r, update, collection, id, std::move(b)); },
                    [r, update](Party opened, PartyBody b) { return ((*r).*update)(opened, std::move(b)); },
                    [r, remove, collection](qint64 id) { return removeFromNow(r, remove, collection, id); },
                    [r, related](qint64 id) { return ((*r).*related)(id); }};
}

// Call it only once the workspace of the test exists. The three branches differ in nothing but the
// names they plug into opsOf().
PartyOps partyOps(Kind kind) {
    switch (kind) {
    case Kind::Customer:
        return opsOf<CustomerRepository>(QStringLiteral("客户"), QStringLiteral("customers"),
                                         &CustomerRepository::getAllCustomers, &CustomerRepository::getCustomer,
                                         &CustomerRepository::createCustomer, &CustomerRepository::updateCustomer,
                                         &CustomerRepository::deleteCustomer, &CustomerRepository::getCustomerRelatedRecords);
    case Kind::Supplier:
        return opsOf<SupplierRepository>(QStringLiteral("供应商"), QStringLiteral("suppliers"),
                                         &SupplierRepository::getAllSuppliers, &SupplierRepository::getSupplier,
                                         &SupplierRepository::createSupplier, &SupplierRepository::updateSupplier,
                                         &SupplierRepository::deleteSupplier, &SupplierRepository::getSupplierRelatedRecords);
    case Kind::Employee:
        return opsOf<EmployeeRepository>(QStringLiteral("员工"), QStringLiteral("employees"),
                                         &EmployeeRepository::getAllEmployees, &EmployeeRepository::getEmployee,
                                         &EmployeeRepository::createEmployee, &EmployeeRepository::updateEmployee,
                                         &EmployeeRepository::deleteEmployee, &EmployeeRepository::getEmployeeRelatedRecords);
    }
    // Each enumerator returns above; a value outside the enum would be undefined behaviour here.
    Q_UNREACHABLE();
}

// Leaving out the note and giving an empty one are different requests: on an update, std::nullopt
// keeps the stored note and QString() replaces it with empty text.
PartyBody body(const QString &name, std::optional<QString> note = std::nullopt) { return PartyBody{name, std::move(note)}; }

// Two modes by three kinds give six rows, named like "local/customer" or "server/employee".
void addModesAndKinds() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<Kind>("kind");
    for (const auto &[modeName, mode] : {std::pair{"local", StorageMode::Local}, std::pair{"server", StorageMode::Server}})
        for (const auto &[kindName, kind] : {std::pair{"customer", Kind::Customer}, std::pair{"supplier", Kind::Supplier},
                                             std::pair{"employee", Kind::Employee}})
            QTest::addRow("%s/%s", modeName, kindName) << mode << kind;
}

// Compares the message and the code together. A mismatch marks the test as failed but returns only
// from this helper, so the calling test goes on.
void expectError(const ApiError &e, const QString &message, const char *code) {
    QCOMPARE(e.message, message);
    QCOMPARE(e.errorCode, std::optional<QString>(QString::fromLatin1(code)));
}

// A local clock that moves one second on every reading, so creation times differ.
void useTickingClock() {
    // Starts at midnight on 5 March 2024. The time is held by a shared pointer so that copies of
    // the clock function advance the same value.
    auto t = std::make_shared<std::chrono::system_clock::time_point>(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5});
    // The step is added before the value is returned: the first reading is 00:00:01, the second
    // 00:00:02.
    RepositoryBase::setClockForTests([t] { return *t += std::chrono::seconds(1); });
}

// What a deletion of each kind leaves behind: the records that name the party, how each one
// reads afterwards, and the audit-log data of the deletion.
struct Referrer {
    const char *collection;
    // Holds everything but the reference, so the same fields can be inserted with the party's id
    // or with null.
    Json fields; // the party's id goes under `key`
    const char *key;
    // 0 where the record keeps an "unknown party" mark, null where a product simply becomes
    // unassigned.
    Json expectedAfter; // 0 or null
};

struct DeletionCase {
    QList<Referrer> referrers;
    // Keyed by table name and including tables with a count of 0, which show that a table without
    // references is reported but not written.
    QList<std::pair<QString, qint64>> counts;
    QString cascadeInfo; // exact text, key order included
};

// Starting from an object makes an empty list give {} and not null. A repeated key keeps its last
// value.
Json fieldsOf(std::initializer_list<std::pair<const char *, Json>> pairs) {
    Json j = Json::object();
    for (const auto &[k, v] : pairs)
        j[k] = v;
    return j;
}

// The figures have to agree in three places: the number of referrers per table, the counts, and
// the affected_ numbers in the cascade text.
DeletionCase deletionCase(Kind kind) {
    const Json sale = fieldsOf({{"productName", "尿素"}, {"quantity", 1}});
    const Json income = fieldsOf({{"incomeDate", "2024-03-05"}, {"amount", 10.0}, {"paymentMethod", "现金"}});
    const Json remittance = fieldsOf({{"remittanceDate", "2024-03-05"}, {"amount", 10.0}, {"paymentMethod", "现金"}});
    const Json purchase = fieldsOf({{"productName", "磷肥"}, {"quantity", 2}}); // not one of the products below
    switch (kind) {
    case Kind::Customer:
        // Two sales and one income name the customer and no return does, so total_affected is 2 +
        // 0 + 1 = 3.
        return {{{"sales", sale, "customerId", 0}, {"sales", sale, "customerId", 0}, {"income", income, "customerId", 0}},
                {{"sales", 2}, {"returns", 0}, {"income", 1}},
                QStringLiteral(R"({"operation":"customer_delete_update_relations","affected_sales":2,"affected_returns":0,)"
                               R"("affected_income":1,"total_affected":3,"note":"关联记录的客户ID已设为0（未知客户）"})")};
    case Kind::Supplier:
        // One purchase and two products make the total 3. The products carry versions 7 and 3, so
        // a version that was raised or reset by the deletion would show.
        return {
            {{"purchases", purchase, "supplierId", 0},
             {"products", fieldsOf({{"name", "尿素"}, {"unit", "袋"}, {"stock", 5.0}, {"version", 7}}), "supplierId", nullptr},
             {"products", fieldsOf({{"name", "钾肥"}, {"unit", "袋"}, {"stock", 1.0}, {"version", 3}}), "supplierId", nullptr}},
            {{"purchases", 1}, {"products", 2}, {"remittance", 0}},
            QStringLiteral(R"({"operation":"supplier_delete_update_relations","affected_purchases":1,"affected_products":2,)"
                           R"("affected_remittance":0,"total_affected":3,)"
                           R"("note":"采购和汇款记录的供应商ID已设为0（未知供应商），产品的供应商ID已设为NULL（未分配）"})")};
    case Kind::Employee:
        // Two income records and one remittance, again 3 in all; every one of them ends with
        // employeeId 0.
        return {{{"income", income, "employeeId", 0},
                 {"income", income, "employeeId", 0},
                 {"remittance", remittance, "employeeId", 0}},
                {{"income", 2}, {"remittance", 1}},
                QStringLiteral(R"({"operation":"employee_delete_update_relations","affected_income":2,"affected_remittance":1,)"
                               R"("total_affected":3,"note":"关联记录的员工ID已设为0（未知员工）"})")};
    }
    Q_UNREACHABLE();
}

// The highest id is the newest entry. An empty table and a NULL old_data both give an empty
// string, so a comparison fails instead of reading a row that is not there.
QString lastLogOldData() {
    const Rows rows = queryNow(QStringLiteral("SELECT old_data FROM operation_logs ORDER BY id DESC LIMIT 1"));
    return rows.isEmpty() ? QString() : rows.first().text(QStringLiteral("old_data")).value_or(QString());
}

} // namespace

// Most cases take a mode and a kind from their data row; the last ones are tied to one mode or to
// particular repositories.
class TstPartyRepositories : public QObject {
    Q_OBJECT

private slots:
    void init() { useTickingClock(); }
    // The clock is process-wide, so it is taken away after every test function, failed ones
    // included.
    void cleanup() { RepositoryBase::setClockForTests({}); }

    void createListGetUpdate_data() { addModesAndKinds(); }
    void createListGetUpdate() {
        QFETCH(StorageMode, mode);
        QFETCH(Kind, kind);
        // Has to come before partyOps(), whose repository takes its services from this workspace.
        DualModeWorkspace ws(mode);
        const PartyOps ops = partyOps(kind);

        // Beta is created before Alpha, so a list in order of creation cannot pass for one ordered
        // by name.
        const Party beta = await(ops.create(body(QStringLiteral("Beta"), QStringLiteral("老客户"))));
        const Party alpha = await(ops.create(body(QStringLiteral("Alpha"))));
        QVERIFY(beta.id > 0 && alpha.id != beta.id);
        QCOMPARE(beta.userId, ws.userId());
        QCOMPARE(beta.note, QStringLiteral("老客户"));
        QCOMPARE(alpha.note, std::nullopt);
        // A new party has been given one time for both columns, not two readings of the clock;
        // with the ticking clock two readings would differ by a second.
        QVERIFY(beta.created_at && beta.created_at == beta.updated_at);
        QCOMPARE(await(ops.get(beta.id)), beta);
        // The exact order and the treatment of case are compared only where they are known for the
        // storage in use; elsewhere the names are sorted first.
        if (serverChoicesKnown(ws, "how names compare and the order of the list")) {
            // Case and blanks make another name.
            await(ops.create(body(QStringLiteral("alpha"))));
            await(ops.create(body(QStringLiteral("Alpha "))));
            QStringList names;
            for (const Party &p : await(ops.all()))
                names << p.name;
            // The order is by character code: "Alpha" comes before the longer "Alpha ", and
            // "alpha" comes last because lower-case letters follow all the upper-case ones.
            QCOMPARE(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Alpha "), QStringLiteral("Beta"),
                                         QStringLiteral("alpha")}));
        } else {
            QStringList names;
            for (const Party &p : await(ops.all()))
                names << p.name;
            names.sort();
            QCOMPARE(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        }

        const QString taken = ops.noun + QStringLiteral("名称已存在");
        expectError(errorOf(ops.create(body(QStringLiteral("Beta")))), taken, "DUPLICATE");
        // Here the name belongs to another party. Keeping one's own name, as further down, is no
        // duplicate.
        expectError(errorOf(ops.update(alpha.id, body(QStringLiteral("Beta")))), taken, "DUPLICATE");

        // Same name, no note: the note stays, nothing asks whether the name is free.
        StatementLog statements;
        const Party kept = await(ops.update(beta.id, body(QStringLiteral("Beta"))));
        QCOMPARE(kept.note, QStringLiteral("老客户"));
        // In local mode the update has to take a new time from the clock, which the ticking clock
        // makes different; a server's time is not held to that.
        QVERIFY(kept.updated_at != beta.updated_at || !ws.isLocal());
        // The query for a free name excludes the party itself with "id != ?"; its absence shows
        // that the query is skipped while the name stays the same.
        QVERIFY(statements.containing(QStringLiteral("id != ?")).isEmpty());
        // The optional holds a value, though an empty one, so this counts as a note given.
        const Party renamed = await(ops.update(beta.id, body(QStringLiteral("Gamma"), QString())));
        QCOMPARE(renamed.name, QStringLiteral("Gamma"));
        QCOMPARE(renamed.note, QString()); // an empty note replaces the stored one
        QCOMPARE(await(ops.get(beta.id)), renamed);

        if (ws.isServer()) {
            if (onFakeServer(ws, "the bodies as sent, from the fake's request log")) { // the bodies as sent, from the fake's request log
                const QString path = QStringLiteral("/api/") + ops.collection + QStringLiteral("/%1").arg(beta.id);
                const auto puts = ws.server().requestsTo("PUT", path);
                // The first PUT kept the name and gave no note: the key is left out of the body
                // altogether, not sent as null.
                QCOMPARE(puts.first().body, QByteArray(R"({"name":"Beta"})"));
                // The last PUT gave an empty note, which goes out as "" and so differs from
                // leaving the key out.
                QCOMPARE(puts.last().body, QByteArray(R"({"name":"Gamma","note":""})"));
            }
            return;
        }
        // The audit rows of the local writes: data under the column names, no time columns.
        const Rows logs = queryNow(QStringLiteral("SELECT operation_type, entity_type, entity_name, old_data, new_data FROM "
                                                  "operation_logs WHERE entity_id = ? ORDER BY id"),
                                   {beta.id});
        // One entry for the creation, one for the update under the same name and one for the
        // rename. The two refused calls add none for this party.
        QCOMPARE(logs.size(), 3);
        QCOMPARE(logs[0].text(QStringLiteral("new_data")),
                 QStringLiteral(R"({"id":%1,"userId":%2,"name":"Beta","note":"老客户"})").arg(beta.id).arg(ws.userId()));
        QCOMPARE(logs[2].text(QStringLiteral("operation_type")), QStringLiteral("UPDATE"));
        QCOMPARE(logs[2].text(QStringLiteral("entity_name")), QStringLiteral("Gamma"));
        // Dropping the last letter turns "customers" into "customer", the form the log uses.
        QCOMPARE(logs[2].text(QStringLiteral("entity_type")), ops.collection.chopped(1));
    }

    void otherWorkspaceIsNotFound_data() { addModesAndKinds(); }
    void otherWorkspaceIsNotFound() {
        QFETCH(StorageMode, mode);
        QFETCH(Kind, kind);
        DualModeWorkspace ws(mode);
        const PartyOps ops = partyOps(kind);
        const qint64 other = ws.addOtherWorkspace();
        // Inserted straight into the other workspace, as the repository under test works only in
        // its own.
        const qint64 id = ws.insertRecord(ops.collection, fieldsOf({{"name", "外店的"}}), other);

        // One message covers both a party that does not exist and one that belongs elsewhere, so a
        // caller cannot tell the two apart.
        const QString missing = ops.noun + QStringLiteral("不存在或无权限访问");
        expectError(errorOf(ops.get(id)), missing, "NOT_FOUND");
        expectError(errorOf(ops.update(id, body(QStringLiteral("改")))), missing, "NOT_FOUND");
        expectError(errorOf(ops.remove(id)), missing, "NOT_FOUND");
        QVERIFY(await(ops.all()).isEmpty());
        // The same name is free in this workspace.
        await(ops.create(body(QStringLiteral("外店的"))));
        // The refused update and deletion have not touched the other workspace's row: it still
        // exists under its name. The dumped JSON text includes the quotes.
        QCOMPARE(JsonUtils::dump(ws.record(ops.collection, id)["name"]), QStringLiteral(R"("外店的")"));
    }

    void deleteClearsReferences_data() { addModesAndKinds(); }
    void deleteClearsReferences() {
        QFETCH(StorageMode, mode);
        QFETCH(Kind, kind);
        DualModeWorkspace ws(mode);
        const PartyOps ops = partyOps(kind);
        const DeletionCase c = deletionCase(kind);
        const Party party = await(ops.create(body(QStringLiteral("甲"))));
        // Nothing will refer to this party; it serves the deletion without a cascade at the end.
        const Party bystander = await(ops.create(body(QStringLiteral("乙"))));

        // Runs parallel to c.referrers: ids[i] is the record made from referrers[i].
        QList<qint64> ids;
        for (const Referrer &r : c.referrers) {
            Json fields = r.fields;
            fields[r.key] = party.id;
            ids << ws.insertRecord(QString::fromLatin1(r.collection), fields);
        }
        // A record without a party is neither counted nor changed.
        Json unnamed = c.referrers.first().fields;
        // Null here, unlike the 0 that a cleared reference gets, so a deletion that swept up
        // records without a party would be noticed.
        unnamed[c.referrers.first().key] = nullptr;
        const qint64 unnamedId = ws.insertRecord(QString::fromLatin1(c.referrers.first().collection), unnamed);

        // Compared before the deletion, while the references are still in place, with the tables
        // of a count of 0 included.
        QCOMPARE(await(ops.related(party.id)), RelatedRecordCounts{c.counts});
        QList<Json> before;
        for (int i = 0; i < c.referrers.size(); ++i)
            before << ws.record(QString::fromLatin1(c.referrers[i].collection), ids[i]);
        // Started only now, so the inserts and reads made while preparing are not among the
        // statements looked at below.
        StatementLog statements;
        await(ops.remove(party.id));

        for (int i = 0; i < c.referrers.size(); ++i) {
            const Referrer &r = c.referrers[i];
            const Json after = ws.record(QString::fromLatin1(r.collection), ids[i]);
            // Comparing dumped text keeps 0 and null apart, and the -1 default makes an absent key
            // fail against either.
            QCOMPARE(JsonUtils::dump(after.value(r.key, Json(-1))), JsonUtils::dump(r.expectedAfter));
            if (r.fields.contains("version")) // a product keeps its version
                QCOMPARE(JsonUtils::dump(after.value("version", Json())), JsonUtils::dump(before[i].value("version", Json())));
        }
        const Json unnamedAfter = ws.record(QString::fromLatin1(c.referrers.first().collection), unnamedId);
        QVERIFY(unnamedAfter.value(c.referrers.first().key, Json(-1)).is_null());
        expectError(errorOf(ops.get(party.id)), ops.noun + QStringLiteral("不存在或无权限访问"), "NOT_FOUND");
        // The local form counts for any id; the server knows no deleted party.
        if (ws.isLocal())
            QCOMPARE(await(ops.related(party.id)).total(), 0);
        else
            expectError(errorOf(ops.related(party.id)), ops.noun + QStringLiteral("不存在或无权限访问"), "NOT_FOUND");

        // In both modes the deletion's entry carries what it did to the records.
        AuditLogFilter cascadeOnly;
        // Leaves out the two creation entries, so a total of 1 means exactly the deletion.
        cascadeOnly.cascadeOnly = true;
        const PaginatedResponse<AuditLog> cascades = await(AuditLogRepository().getAuditLogs(1, 20, cascadeOnly));
        QCOMPARE(cascades.total, 1);
        // cascade_info is nested as an object, not as a quoted string, and its keys must keep
        // their order for the texts to match. The note is null because the party was created
        // without one.
        QCOMPARE(JsonUtils::dump(cascades.items.first().old_data.value_or(Json())),
                 QStringLiteral(R"({"id":%1,"userId":%2,"name":"甲","note":null,"cascade_info":%3})")
                     .arg(party.id)
                     .arg(ws.userId())
                     .arg(c.cascadeInfo));
        if (!ws.isLocal())
            return;

        // The same content read straight from the column, to see the stored text itself and not
        // one rebuilt by the repository.
        QCOMPARE(lastLogOldData(), QStringLiteral(R"({"id":%1,"userId":%2,"name":"甲","note":null,"cascade_info":%3})")
                                       .arg(party.id)
                                       .arg(ws.userId())
                                       .arg(c.cascadeInfo));
        // Only the tables that named the party are written; enforcement of foreign keys stays off.
        for (const auto &[table, count] : c.counts)
            QCOMPARE(statements.containing(QStringLiteral("UPDATE %1 ").arg(table)).size(), count > 0 ? 1 : 0);
        QVERIFY(statements.containing(QStringLiteral("foreign_keys")).isEmpty());
        // The connection is asked directly, since a silent log alone would not tell how
        // enforcement is set.
        QCOMPARE(queryNow(QStringLiteral("PRAGMA foreign_keys")).first().at(0).toInt(), 0);

        // A party that nothing names: no update, no cascade_info.
        StatementLog quiet;
        await(ops.remove(bystander.id));
        QVERIFY(quiet.containing(QStringLiteral("UPDATE")).isEmpty());
        // The key is absent altogether when there was no cascade, not present with zero counts.
        QCOMPARE(lastLogOldData(),
                 QStringLiteral(R"({"id":%1,"userId":%2,"name":"乙","note":null})").arg(bystander.id).arg(ws.userId()));
    }

    // A failure half-way through a local deletion leaves every record as it was.
    void failedDeletionChangesNothing() {
        DualModeWorkspace ws(StorageMode::Local);
        CustomerRepository repo;
        const Customer customer = await(repo.createCustomer(body(QStringLiteral("甲"))));
        const qint64 sale = ws.insertRecord(QStringLiteral("sales"),
                                            fieldsOf({{"productName", "尿素"}, {"quantity", 1}, {"customerId", customer.id}}));
        // The trigger refuses the delete of the customer row itself, so any step of the deletion
        // done before it has to be rolled back.
        execNow(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON customers BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        const qint64 logsBefore = queryNow(QStringLiteral("SELECT COUNT(*) FROM operation_logs")).first().at(0).toLongLong();

        // 1811 is SQLite's extended code for a constraint raised by a trigger: 19 + 7 * 256. The
        // text before it comes from the trigger, behind the operation's own prefix.
        expectError(errorOf(repo.deleteCustomer(customer, std::nullopt)), QStringLiteral("删除客户失败：disk full (SQLite 1811)"), "UNKNOWN_ERROR");
        // The sale still names the customer, so clearing the references and deleting the party
        // stand or fall together.
        QCOMPARE(ws.record(QStringLiteral("sales"), sale)["customerId"].get<qint64>(), customer.id);
        QCOMPARE(await(repo.getCustomer(customer.id)), customer);
        // Compared with the earlier count instead of zero, because creating the customer has
        // written an entry already.
        QCOMPARE(queryNow(QStringLiteral("SELECT COUNT(*) FROM operation_logs")).first().at(0).toLongLong(), logsBefore);
    }

    void employeesPage_data() { addStorageModes(); }
    void employeesPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        EmployeeRepository repo;
        const PaginatedResponse<Employee> empty = await(repo.getEmployees());
        QVERIFY(empty.items.isEmpty());
        // No rows means no pages at all, not one empty page.
        QCOMPARE(empty.totalPages, 0);

        QStringList created;
        // Prepending turns the order of creation 甲, 乙, 丙 into 丙, 乙, 甲, which is what the page must
        // show. Locally the ticking clock gives each a creation time of its own.
        for (const char *name : {"甲", "乙", "丙"})
            created.prepend(await(repo.createEmployee(body(QString::fromUtf8(name)))).name);
        const PaginatedResponse<Employee> page = await(repo.getEmployees());
        QStringList names;
        for (const Employee &e : page.items)
            names << e.name;
        QCOMPARE(names, created); // newest first
        QCOMPARE(page.total, 3);
        QCOMPARE(page.page, 1);
        // The size used when the caller names none; three employees therefore fit on a single
        // page.
        QCOMPARE(page.pageSize, 10000);
        QCOMPARE(page.totalPages, 1);
        if (ws.isServer() && onFakeServer(ws, "the paging as sent, from the fake's request log"))
            QCOMPARE(ws.server().requestsTo("GET", "/api/employees").last().rawQuery, QStringLiteral("page=1&page_size=10000"));
    }

    // Server answers that the client reads by its own rules.
    void serverEnvelopes() {
        DualModeWorkspace ws(StorageMode::Server);
        // Scripted answers need the fake server, so the case is limited to it.
        FAKE_SERVER_ONLY(ws, "scripts its answers");
        FakeBusinessServer &server = ws.server();
        CustomerRepository customers;
        SupplierRepository suppliers;

        // A list that is not there is no empty list.
        server.script("GET", "/api/customers/all", FakeReply::ok(Json::object()));
        // An object without the "customers" key is reported as malformed, while the empty array
        // scripted next is a valid empty list.
        QCOMPARE(errorOf(customers.getAllCustomers()).message, QStringLiteral("获取客户列表失败：服务器的回答格式不对"));
        server.script("GET", "/api/customers/all", FakeReply::ok(Json::object({{"customers", Json::array()}})));
        QVERIFY(await(customers.getAllCustomers()).isEmpty());

        // Both an absent count (returns) and a null one (income) are read as 0, and the result
        // lists the kind's tables in their fixed order.
        server.script("GET", "/api/customers/4/related-records", FakeReply::ok(fieldsOf({{"sales", 2}, {"income", nullptr}})));
        QCOMPARE(JsonUtils::dump(await(customers.getCustomerRelatedRecords(4)).toJson()),
                 QStringLiteral(R"({"sales":2,"returns":0,"income":0})"));
        server.script("GET", "/api/suppliers/4/related-records", FakeReply::ok(fieldsOf({{"purchases", 1}, {"remittance", 3}})));
        QCOMPARE(JsonUtils::dump(await(suppliers.getSupplierRelatedRecords(4)).toJson()),
                 QStringLiteral(R"({"purchases":1,"products":0,"remittance":3})"));

        // Claims success yet has no record in it, and brings a message and a code that must not
        // reach the caller.
        Json envelope = fieldsOf({{"success", true}, {"message", "没有数据"}, {"error_code", "EMPTY"}});
        server.script("GET", "/api/customers/5", FakeReply::json(200, envelope));
        // A success without its record is a malformed answer, whatever its message says.
        expectError(errorOf(customers.getCustomer(5)), QStringLiteral("获取客户详情失败：服务器的回答格式不对"), "MALFORMED_ANSWER");

        // The snake_case user_id is read into userId, and absent optional fields become null
        // without making the answer malformed.
        server.script("GET", "/api/customers/6", FakeReply::ok(fieldsOf({{"id", 6}, {"user_id", 9}, {"name", "丙"}})));
        QCOMPARE(JsonUtils::dump(await(customers.getCustomer(6)).toJson()),
                 QStringLiteral(R"({"id":6,"userId":9,"name":"丙","note":null,"created_at":null,"updated_at":null})"));
        // Differs from the answer above by lacking user_id, which is required: without it the
        // whole record is refused.
        server.script("GET", "/api/customers/7", FakeReply::ok(fieldsOf({{"id", 7}, {"name", "丁"}})));
        expectError(errorOf(customers.getCustomer(7)), QStringLiteral("获取客户详情失败：服务器的回答格式不对"), "MALFORMED_ANSWER");

        server.script("DELETE", "/api/customers/8",
                      FakeReply::error(400, QStringLiteral("有关联记录"), QStringLiteral("HAS_RELATIONS")));
        // The delete reads the customer just before it.
        const Json stored = fieldsOf({{"id", 8}, {"user_id", 9}, {"name", "戊"}});
        server.script("GET", "/api/customers/8", FakeReply::ok(stored));
        const Customer shown = await(customers.getCustomer(8));
        // Scripted a second time because the getCustomer() call above has used one answer and the
        // deletion asks again.
        server.script("GET", "/api/customers/8", FakeReply::ok(stored));
        // The server's message and code come through unchanged, without the operation's prefix
        // that a malformed answer gets.
        expectError(errorOf(customers.deleteCustomer(shown, std::nullopt)), QStringLiteral("有关联记录"), "HAS_RELATIONS");
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstPartyRepositories)
#include "tst_party_repositories.moc"
