// Every local write and its audit-log row share one transaction: a failing audit insert is
// undone alone (the change commits and the failure is printed), while a crash between the
// change and the audit insert leaves neither.
#include "audit/local_audit_log_service.h"
#include "book_fixtures/current_record.h"
#include "book_fixtures/stock_record_ops.h"
#include "dual_mode_workspace.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "test_support.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Shared by the product and stock fixtures: the sale has to name the product that was added, or
// the write under test would find no stock to move and no record to rename.
const QString kUrea = QStringLiteral("尿素");

// operation_logs belongs to the list, so comparing everything() also proves that no audit row was
// left behind. The names are spliced into SQL as they stand.
const QStringList kTables{QStringLiteral("products"),  QStringLiteral("sales"),     QStringLiteral("purchases"),
                          QStringLiteral("returns"),   QStringLiteral("customers"), QStringLiteral("suppliers"),
                          QStringLiteral("employees"), QStringLiteral("income"),    QStringLiteral("remittance"),
                          QStringLiteral("operation_logs")};

// Every row of a table as text, NULL told apart from the empty text.
QString tableText(const QString &table) {
    QStringList lines;
    // Ordering by id keeps two snapshots of unchanged rows identical; without it SQLite promises
    // no row order.
    for (const Row &row : queryNow(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table))) {
        QStringList values;
        for (const QVariant &v : row.values())
            values << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
        lines << values.join(QLatin1Char('|'));
    }
    // The table's name leads its rows, so a mismatch in the joined text of everything() shows
    // where it happened, even for an empty table.
    return table + QLatin1Char(':') + lines.join(QLatin1Char('\n'));
}

QString everything() {
    QStringList out;
    for (const QString &table : kTables)
        out << tableText(table);
    return out.join(QLatin1Char('\n'));
}

qint64 auditRowCount() { return DualModeWorkspace::auditRows().size(); }

// The task's end without its result; `keep` (the repository it runs on) lives until then.
template <typename T>
QCoro::Task<> finished(QCoro::Task<T> task, [[maybe_unused]] std::shared_ptr<void> keep = {}) {
    // The result is dropped but a failure is not: it passes through this await to whoever awaits
    // the outer task.
    co_await std::move(task);
}

// Some writes carry their operation's failure text, others the failure itself: any will do.
bool fails(QCoro::Task<> task) {
    try {
        // The task is run to its end here; a failure comes out as an exception. One that is not a
        // std::exception is not counted as a failed write and leaves this function.
        await(std::move(task));
    } catch (const std::exception &) {
        return true;
    }
    return false;
}

// One local write, its records already in place: `run` starts it; `table` is where it lands.
struct Write {
    QString table;
    // A function rather than a task, so nothing starts before the snapshot is taken, and the crash
    // test can start the same write twice.
    std::function<QCoro::Task<>()> run;
};

using Prepare = std::function<Write(DualModeWorkspace &)>;

Write stockWrite(const QString &what, DualModeWorkspace &ws) {
    const StockRecordOps *sales = &StockRecordOps::sales();
    // The product goes in before the sale that names it, with enough stock (10) for the quantity
    // of 2 used below.
    ws.addProduct(kUrea, 10);
    const qint64 id = ws.addRecord(QStringLiteral("sales"), kUrea);
    if (what == "create") {
        const StockRecordBody body = recordBody(kUrea, 2);
        return {QStringLiteral("sales"), [sales, body] { return finished(sales->create(body)); }};
    }
    if (what == "remove")
        return {QStringLiteral("sales"), [sales, id] { return sales->remove(id); }};
    // The stored quantity is 1: quantity 2 moves stock, a note alone does not.
    const StockRecordBody body = what == "note" ? recordBody(kUrea, 1, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("改"))
                                                : recordBody(kUrea, 2);
    // Both "stock" and "note" arrive here; only the body chosen above tells them apart.
    return {QStringLiteral("sales"), [sales, id, body] { return finished(sales->update(id, body)); }};
}

Write productWrite(const QString &what, DualModeWorkspace &ws) {
    // The closures below hold this pointer, so the repository lives as long as the returned Write
    // and serves each run of it.
    auto repo = std::make_shared<ProductRepository>();
    const qint64 id = ws.addProduct(kUrea, 10);
    ws.addRecord(QStringLiteral("sales"), kUrea); // a record for the rename and the deletion to reach
    if (what == "create") {
        const ProductCreate body{QStringLiteral("钾肥"), std::nullopt, 3, ProductUnit::bag, std::nullopt};
        return {QStringLiteral("products"), [repo, body] { return finished(repo->createProduct(body)); }};
    }
    if (what == "remove")
        return {QStringLiteral("products"), [repo, id]() -> QCoro::Task<> {
                    // Read when the run starts, not while preparing, so a second run after the
                    // rolled-back one works from a fresh row. The captures stay valid across the
                    // suspension because the closure sits inside the Write that the test holds.
                    const Product shown = co_await currentProduct(id);
                    co_await repo->deleteProduct(shown, std::nullopt);
                }};
    // Reached for "rename": the name changes from 尿素 to 尿素46 while the stock figure repeats the 10
    // given to addProduct.
    const ProductUpdate body{QStringLiteral("尿素46"), std::nullopt, 10, ProductUnit::bag, std::nullopt, 1, false};
    return {QStringLiteral("products"), [repo, id, body] { return finished(repo->updateProduct(id, body)); }};
}

// A party kind's create, update and delete, by their typed names.
template <typename Repo>
struct PartyCalls {
    // Member pointers let partyWrite serve three repositories whose methods differ in name but
    // share these signatures.
    QCoro::Task<Party> (Repo::*create)(PartyBody);
    QCoro::Task<Party> (Repo::*update)(const Party &, PartyBody);
    QCoro::Task<> (Repo::*remove)(const Party &, std::optional<RelatedRecordCounts>);
};

// An edit from a form opened right before it.
template <typename Repo>
QCoro::Task<> partyUpdateNow(std::shared_ptr<Repo> repo, PartyCalls<Repo> calls, QString collection, qint64 id, PartyBody body) {
    // The parameters are taken by value because they are still needed after this suspension, when
    // the caller's own variables may be gone.
    const Party opened = co_await currentParty(collection, id);
    co_await ((*repo).*calls.update)(opened, body);
}

// A delete from a list read right before it.
template <typename Repo>
QCoro::Task<> partyDeleteNow(std::shared_ptr<Repo> repo, PartyCalls<Repo> calls, QString collection, qint64 id) {
    const Party shown = co_await currentParty(collection, id);
    // std::nullopt means that no related-record counts are handed over with the deletion.
    co_await ((*repo).*calls.remove)(shown, std::nullopt);
}

// Adds one party, then returns the chosen write on it. Anything other than "create" and "remove"
// is an update, which changes both the name and the note.
template <typename Repo>
Write partyWrite(const QString &collection, PartyCalls<Repo> calls, const QString &what, DualModeWorkspace &ws) {
    auto repo = std::make_shared<Repo>();
    const qint64 id = ws.addParty(collection, QStringLiteral("张三"));
    if (collection == QStringLiteral("customers"))
        ws.addRecord(QStringLiteral("sales"), kUrea, id); // for the deletion's cascade to reach
    // The new name differs from the stored 张三, since a name already taken in the workspace is
    // refused.
    if (what == "create") {
        const PartyBody body{QStringLiteral("李四"), QStringLiteral("新")};
        return {collection, [repo, calls, body] { return finished(((*repo).*calls.create)(body)); }};
    }
    if (what == "remove")
        return {collection, [repo, calls, collection, id] { return partyDeleteNow(repo, calls, collection, id); }};
    const PartyBody body{QStringLiteral("张三丰"), QStringLiteral("老客户")};
    return {collection, [repo, calls, collection, id, body] { return partyUpdateNow(repo, calls, collection, id, body); }};
}

const PartyCalls<CustomerRepository> kCustomers{&CustomerRepository::createCustomer, &CustomerRepository::updateCustomer,
                                                &CustomerRepository::deleteCustomer};
const PartyCalls<SupplierRepository> kSuppliers{&SupplierRepository::createSupplier, &SupplierRepository::updateSupplier,
                                                &SupplierRepository::deleteSupplier};
const PartyCalls<EmployeeRepository> kEmployees{&EmployeeRepository::createEmployee, &EmployeeRepository::updateEmployee,
                                                &EmployeeRepository::deleteEmployee};

// Income or remittance: the record's keys and its repository's create, update and delete.
struct MoneyKind {
    QString table;
    QString partyCollection;
    // The keys differ by kind (incomeDate and customerId against remittanceDate and supplierId),
    // so moneyWrite can fill either record from the same code.
    const char *dateKey;
    const char *partyKey;
    // Takes the id of a party, while update and remove take the id of an existing record.
    std::function<QCoro::Task<>(qint64 party)> create;
    std::function<QCoro::Task<>(qint64 id)> update;
    std::function<QCoro::Task<>(qint64 id)> remove;
};

// Every case gets a stored record of amount 10, even "create", which ignores it and adds a second
// one for the same party. The closures copy `kind`, so they do not depend on the caller's object.
Write moneyWrite(const MoneyKind &kind, const QString &what, DualModeWorkspace &ws) {
    const qint64 party = ws.addParty(kind.partyCollection, QStringLiteral("张三"));
    Json fields = Json::object();
    fields[kind.dateKey] = "2024-03-05";
    fields[kind.partyKey] = party;
    fields["amount"] = 10.0;
    fields["paymentMethod"] = "现金";
    const qint64 id = ws.insertRecord(kind.table, fields);
    if (what == "create")
        return {kind.table, [kind, party] { return kind.create(party); }};
    if (what == "remove")
        return {kind.table, [kind, id] { return kind.remove(id); }};
    return {kind.table, [kind, id] { return kind.update(id); }};
}

const MoneyKind kIncome{
    QStringLiteral("income"), QStringLiteral("customers"), "incomeDate", "customerId",
    [](qint64 party) {
        // This lambda is no coroutine and returns while the task may still be running, so the
        // repository is passed on to finished(), whose frame keeps it alive.
        auto repo = std::make_shared<IncomeRepository>();
        const IncomeCreate body({.incomeDate = QStringLiteral("2024-03-06"), .customerId = party, .amount = 50});
        return finished(repo->createIncome(body), repo);
    },
    [](qint64 id) {
        // The inner lambda captures nothing and gets the id as a parameter, which is copied into
        // the coroutine frame. A capture would dangle, as the lambda object is destroyed as soon
        // as this return completes.
        return [](qint64 id) -> QCoro::Task<> {
            IncomeRepository repo;
            // The amount goes from the stored 10 to 20 and a note is added, so the table text is
            // bound to differ afterwards.
            const IncomeUpdate body({.amount = 20, .note = QStringLiteral("改")});
            const Income opened = co_await currentIncome(id);
            co_await repo.updateIncome(opened, body);
        }(id);
    },
    [](qint64 id) {
        return [](qint64 id) -> QCoro::Task<> {
            const Income shown = co_await currentIncome(id);
            // The temporary repository lives until the whole co_await expression is done,
            // suspension included.
            co_await IncomeRepository().deleteIncome(shown);
        }(id);
    }};

// The same three shapes as kIncome, with a supplier as the party; the lifetime rules given there
// hold here too.
const MoneyKind kRemittance{
    QStringLiteral("remittance"), QStringLiteral("suppliers"), "remittanceDate", "supplierId",
    [](qint64 party) {
        auto repo = std::make_shared<RemittanceRepository>();
        const RemittanceCreate body({.remittanceDate = QStringLiteral("2024-03-06"), .supplierId = party, .amount = 50});
        return finished(repo->createRemittance(body), repo);
    },
    [](qint64 id) {
        return [](qint64 id) -> QCoro::Task<> {
            RemittanceRepository repo;
            const RemittanceUpdate body({.amount = 20, .note = QStringLiteral("改")});
            const Remittance opened = co_await currentRemittance(id);
            co_await repo.updateRemittance(opened, body);
        }(id);
    },
    [](qint64 id) {
        return [](qint64 id) -> QCoro::Task<> {
            const Remittance shown = co_await currentRemittance(id);
            co_await RemittanceRepository().deleteRemittance(shown);
        }(id);
    }};

// Each entry binds everything but the workspace, so records are put in place only when a test
// passes its own workspace to the entry. A row's position is its identity in the test data.
const QList<std::pair<const char *, Prepare>> &writes() {
    using namespace std::placeholders;
    static const QList<std::pair<const char *, Prepare>> all{
        {"sale create", std::bind(stockWrite, QStringLiteral("create"), _1)},
        {"sale update moving stock", std::bind(stockWrite, QStringLiteral("stock"), _1)},
        {"sale update of the note only", std::bind(stockWrite, QStringLiteral("note"), _1)},
        {"sale delete", std::bind(stockWrite, QStringLiteral("remove"), _1)},
        {"product create", std::bind(productWrite, QStringLiteral("create"), _1)},
        {"product rename", std::bind(productWrite, QStringLiteral("rename"), _1)},
        {"product delete", std::bind(productWrite, QStringLiteral("remove"), _1)},
        {"customer create", std::bind(partyWrite<CustomerRepository>, QStringLiteral("customers"), kCustomers, QStringLiteral("create"), _1)},
        {"customer update", std::bind(partyWrite<CustomerRepository>, QStringLiteral("customers"), kCustomers, QStringLiteral("update"), _1)},
        {"customer delete", std::bind(partyWrite<CustomerRepository>, QStringLiteral("customers"), kCustomers, QStringLiteral("remove"), _1)},
        {"supplier create", std::bind(partyWrite<SupplierRepository>, QStringLiteral("suppliers"), kSuppliers, QStringLiteral("create"), _1)},
        {"supplier update", std::bind(partyWrite<SupplierRepository>, QStringLiteral("suppliers"), kSuppliers, QStringLiteral("update"), _1)},
        {"employee create", std::bind(partyWrite<EmployeeRepository>, QStringLiteral("employees"), kEmployees, QStringLiteral("create"), _1)},
        {"employee update", std::bind(partyWrite<EmployeeRepository>, QStringLiteral("employees"), kEmployees, QStringLiteral("update"), _1)},
        {"income create", std::bind(moneyWrite, kIncome, QStringLiteral("create"), _1)},
        {"income update", std::bind(moneyWrite, kIncome, QStringLiteral("update"), _1)},
        {"income delete", std::bind(moneyWrite, kIncome, QStringLiteral("remove"), _1)},
        {"remittance create", std::bind(moneyWrite, kRemittance, QStringLiteral("create"), _1)},
        {"remittance update", std::bind(moneyWrite, kRemittance, QStringLiteral("update"), _1)},
        {"remittance delete", std::bind(moneyWrite, kRemittance, QStringLiteral("remove"), _1)},
    };
    return all;
}

void addWrites() {
    // The column carries an index into writes() instead of the function itself, which keeps the
    // test data to a plain int.
    QTest::addColumn<int>("write");
    for (qsizetype i = 0; i < writes().size(); ++i)
        QTest::newRow(writes()[i].first) << int(i);
}

} // namespace

// Each test runs once per entry of writes(): prepare the records, take a snapshot, disturb the
// audit insert, run the write and compare.
class TstLocalWriteAudit : public QObject {
    Q_OBJECT
    std::unique_ptr<DualModeWorkspace> _ws;

    // Valid only inside a running data row, with _ws already made by init(). It changes the
    // database, so snapshots have to be taken after it.
    Write prepared() {
        QFETCH(int, write);
        return writes()[write].second(*_ws);
    }

private slots:
    // QtTest calls this before each data row, so every write starts from a workspace of its own
    // and row counts begin at zero.
    void init() { _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local); }
    void cleanup() {
        // The hook is static and outlives the workspace. A failed QVERIFY returns early from a
        // test, so it is cleared here as well.
        LocalAuditLogService::setBeforeInsertInTransactionHookForTests(nullptr);
        _ws.reset();
    }

    void failingAuditInsertKeepsTheChange_data() { addWrites(); }
    void failingAuditInsertKeepsTheChange() {
        const Write w = prepared();
        const QString before = tableText(w.table);
        // RAISE(ABORT) undoes only the refused statement and leaves the surrounding transaction
        // open, which is what allows the change itself to commit.
        execNow(QStringLiteral("CREATE TRIGGER refuse_logs BEFORE INSERT ON operation_logs "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        LogCapture log;
        // Must not throw: the refused audit row is not reported to the caller as a failed write.
        await(w.run());
        QVERIFY(tableText(w.table) != before);
        QCOMPARE(auditRowCount(), 0);
        // One line exactly, carrying the trigger's own text, so the failure is neither swallowed
        // nor printed twice.
        QCOMPARE(log.lines().filter(QStringLiteral("记录本地操作日志失败: refused")).size(), 1);
    }

    void crashBetweenChangeAndAuditLeavesNeither_data() { addWrites(); }
    void crashBetweenChangeAndAuditLeavesNeither() {
        const Write w = prepared();
        const QString before = everything();
        const QString tableBefore = tableText(w.table);
        // The hook holds its own share of the counter, and the counter is atomic, so it can be
        // raised from another thread than the one reading it.
        auto reached = std::make_shared<std::atomic<int>>(0);
        LocalAuditLogService::setBeforeInsertInTransactionHookForTests([reached] {
            ++*reached;
            // Stands in for the crash: the exception ends the job after the change and before the
            // audit row is inserted.
            throw std::runtime_error("killed before the audit insert");
        });
        QVERIFY(fails(w.run()));
        // Cleared before the second run below, which would otherwise be ended in the same way.
        LocalAuditLogService::setBeforeInsertInTransactionHookForTests(nullptr);
        QCOMPARE(reached->load(), 1); // the change had been made when the job ended
        // Covers all the tables, so side effects such as moved stock or cleared references must be
        // gone too, not just the row in w.table.
        QCOMPARE(everything(), before);

        // Without the crash the same write commits its change with exactly one audit row.
        await(w.run());
        // Compared with the one table's text, because everything() would differ through the new
        // audit row alone.
        QVERIFY(tableText(w.table) != tableBefore);
        QCOMPARE(auditRowCount(), 1);
    }
};

QTEST_MAIN(TstLocalWriteAudit)
#include "tst_local_write_audit.moc"
