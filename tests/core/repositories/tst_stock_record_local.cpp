// Sales, purchases and returns in a local workspace: the preamble, scoping and paging of the
// frame, the version guard and atomicity of the stock transaction, the audit-log rows, and
// hostile input.
#include "audit/local_audit_log_service.h"
#include "book_fixtures/stock_record_ops.h"
#include "database/database_error.h"
#include "dual_mode_workspace.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/products/product_repository.h"
#include "services/preferences.h"
#include "test_support.h"

#include <QCoroFuture>
#include <QPromise>
#include <QtTest>

namespace {

// Chinese product names, so the tests that use them also carry non-ASCII text through SQL, JSON
// and the error messages.
const QString kUrea = QStringLiteral("尿素");
const QString kCompound = QStringLiteral("复合肥");

// Turns a QDateTime into the type the audit clock returns, by way of milliseconds since the epoch.
// A QDateTime built from a plain date and time is local time, so the log text expected below, in
// local time too, does not depend on the machine's time zone.
std::chrono::system_clock::time_point at(const QDateTime &local) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Counts the whole table with no filter on the workspace, so rows of other workspaces are
// included. The table name is joined into the SQL as it stands, so pass a fixed name.
int countOf(const QString &table) { return int(queryNow(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).first().integer(QStringLiteral("n")).value()); }

// Gives SQL NULL a visible marker, so that a comparison tells a missing value from an empty text.
// Expected values below use the same marker.
QString column(const Row &row, const char *name) { return row.text(QString::fromLatin1(name)).value_or(QStringLiteral("<NULL>")); }

// Makes one kind of statement on one table fail from now on: "INSERT" and "sales" give a trigger
// refuse_INSERT_sales that runs before each inserted row. RAISE(ABORT) undoes just the failing
// statement and leaves an open transaction open, so undoing earlier statements is up to the code
// under test.
void refuse(const QString &when, const QString &table) {
    execNow(QStringLiteral("CREATE TRIGGER refuse_%2_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table, when));
}

// A competing change of the product between the read and the transaction: an edit of its
// stock through the product repository, made in full with the version it reads.
QCoro::Task<> competingProductEdit(qint64 productId) {
    // Unhooks itself first, so the edit is made once even if the hook's point is reached again.
    // The id is passed by value and lives in the coroutine's frame, so it stays valid when the
    // lambda that supplied it is replaced.
    StockRecordRepository::setBeforeStockMoveHookForTests(nullptr);
    ProductRepository repo;
    const Product product = co_await repo.getProduct(productId);
    ProductUpdate body;
    body.name = product.name;
    // The added 5 is the trace the edit leaves: versionGuard looks for exactly this difference in
    // the stock and for one step of the version.
    body.stock = product.stock + 5;
    body.unit = product.unit;
    body.supplierId = product.supplierId;
    body.version = product.version;
    co_await repo.updateProduct(productId, body);
}

} // namespace

// Drives the repositories through StockRecordOps, which offers the same list, create, update and
// remove for sales, purchases and returns, so one test body can serve several kinds. Each test
// gets its own workspace and then checks four things that must agree: the stock, the product's
// version, the record tables and operation_logs. In these tests a new product has version 1 and
// each stock move adds one, which is how a move that left no net change in the stock is still
// noticed.
class TstStockRecordLocal : public QObject {
    Q_OBJECT
    std::unique_ptr<DualModeWorkspace> _ws;

private slots:
    // Runs before each test function and before each data row, so stock, versions and log counts
    // start afresh. The fixed clock makes operation_time comparable as text.
    void init() {
        _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
        LocalAuditLogService::setClockForTests([] { return at(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 1))); });
    }
    // Runs after a failed test too. The hook and the clock are static and would otherwise reach
    // into the next test; a leftover hook would even keep that test's captured state.
    void cleanup() {
        StockRecordRepository::setBeforeStockMoveHookForTests(nullptr);
        LocalAuditLogService::setClockForTests(nullptr);
        _ws.reset();
    }

    void preambleFailsBeforeAnyTable() {
        const StockRecordOps &sales = StockRecordOps::sales();
        const StockRecordBody body = recordBody(kUrea, 1);
        // Builds all four errors before comparing the first, so each operation runs against the
        // same preferences. These errors carry neither a code nor a status. A failing QCOMPARE
        // leaves just this lambda, so the test is marked failed but runs on.
        auto expectAll = [&](const QString &message) {
            for (const ApiError &error : {errorOf(sales.list(1, 10)), errorOf(sales.create(body)), errorOf(sales.update(1, body)),
                                          errorOf(sales.remove(1))}) {
                QCOMPARE(error.message, message);
                QCOMPARE(error.errorCode, std::nullopt);
                QCOMPARE(error.statusCode, std::nullopt);
            }
        };
        // With a valid product in stock, the create call has nothing else to fail on, and a move
        // made too early would show in the stock at the end.
        _ws->addProduct(kUrea, 10);
        Preferences &prefs = Preferences::instance();
        // The workspace is tested first, even when nobody is signed in.
        prefs.remove(QStringLiteral("current_username"));
        prefs.remove(QStringLiteral("current_workspace_id")); // its storage type "local" stays
        expectAll(QStringLiteral("未选择 Workspace"));
        // Puts back the workspace alone, which makes the missing user name the next check to fail.
        // The three stages rely on this order, as each one removes the cause of the error before
        // it.
        prefs.setInt(QStringLiteral("current_workspace_id"), _ws->workspaceId());
        expectAll(QStringLiteral("未登录"));
        // A name with no matching user is told apart from no name at all.
        prefs.setString(QStringLiteral("current_username"), QStringLiteral("ghost"));
        expectAll(QStringLiteral("用户不存在"));
        QCOMPARE(*_ws->stockOf(kUrea), 10.0);
        QCOMPARE(countOf(QStringLiteral("sales")), 0);
        QCOMPARE(countOf(QStringLiteral("operation_logs")), 0);
    }

    void badPagesFailWithTheListText() {
        _ws->addProduct(kUrea, 10);
        for (const StockRecordOps *ops : {&StockRecordOps::sales(), &StockRecordOps::purchases(), &StockRecordOps::returns()}) {
            const StockRecordBody body = recordBody(kUrea, 1);
            // One stored record of each kind, so the list has something to return and the refusal
            // comes from the page arguments.
            await(ops->create(body));
            // Pages count from 1 and the size must be at least 1; each pair breaks one of the two,
            // at zero and below it. The first element spells out std::pair because the bare braces
            // after it cannot name a type.
            for (auto [page, size] : {std::pair{1, 0}, {0, 10}, {-1, 10}, {1, -5}}) {
                const ApiError error = errorOf(ops->list(page, size));
                QCOMPARE(error.message, ops->kind->listFailureText());
                QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("UNKNOWN_ERROR")));
            }
        }
        // The loop compares the message with the function that supplies it, so one text is pinned
        // here as a literal.
        QCOMPARE(StockRecordKind::sales().listFailureText(), QStringLiteral("获取销售记录列表失败"));
    }

    void recordsOfOtherWorkspacesAreInvisible() {
        _ws->addProduct(kUrea, 10);
        const qint64 other = _ws->addOtherWorkspace();
        Json sale = Json::object();
        sale["productName"] = JsonUtils::toStd(kUrea);
        sale["quantity"] = 2.0;
        // Written by the fixture and not through the repository, since the signed-in workspace
        // could not create a record for another one.
        const qint64 foreign = _ws->insertRecord(QStringLiteral("sales"), sale, other);
        const qint64 foreignCustomer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("外人"), other);
        const StockRecordOps &sales = StockRecordOps::sales();
        QCOMPARE(await(sales.list(1, 10)).total, 0);
        // The customer is foreign as well, yet the update must complain about the record: the
        // record is looked up before the party it names.
        const StockRecordBody body = recordBody(kUrea, 1, foreignCustomer);
        for (const ApiError &error : {errorOf(sales.update(foreign, body)), errorOf(sales.remove(foreign))}) {
            QCOMPARE(error.message, QStringLiteral("销售记录不存在或无权限访问"));
        }
        // Here there is no record to look up, so the foreign customer is what stops the sale,
        // before any stock has moved.
        const ApiError error = errorOf(sales.create(body));
        QCOMPARE(error.message, QStringLiteral("客户不存在或无权限访问"));
        // The one row is the foreign sale inserted above, as countOf looks across workspaces.
        QCOMPARE(countOf(QStringLiteral("sales")), 1);
        QCOMPARE(*_ws->stockOf(kUrea), 10.0);
    }

    // A change of the product between the read and the transaction fails the operation and
    // leaves the record and the stock as the competing change left them.
    void versionGuard_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("create") << "create";
        QTest::newRow("quantity update") << "update";
        // The move case puts the sale on a second product, so two stocks are involved and neither
        // may keep half of the change.
        QTest::newRow("product move") << "move";
        QTest::newRow("delete") << "delete";
    }
    void versionGuard() {
        QFETCH(QString, op);
        const qint64 urea = _ws->addProduct(kUrea, 10);
        _ws->addProduct(kCompound, 10);
        const StockRecordOps &sales = StockRecordOps::sales();
        const StockRecordBody original = recordBody(kUrea, 2);
        // Stored before the hook is set, so this sale goes through undisturbed and leaves stock 8
        // at version 2. After the competing edit the expected values are 13 and 3.
        const StockRecord stored = await(sales.create(original));
        const double stockBefore = *_ws->stockOf(kUrea);
        const qint64 versionBefore = _ws->versionOf(kUrea);
        const int logsBefore = countOf(QStringLiteral("operation_logs"));

        StockRecordRepository::setBeforeStockMoveHookForTests([urea] { return competingProductEdit(urea); });
        std::optional<ApiError> error;
        if (op == QLatin1String("create")) {
            const StockRecordBody body = recordBody(kUrea, 1);
            error = errorOf(sales.create(body));
        } else if (op == QLatin1String("update")) {
            const StockRecordBody body = recordBody(kUrea, 3);
            error = errorOf(sales.update(stored.id, body));
        } else if (op == QLatin1String("move")) {
            // If it went through, this would give 2 back to the first product and take 3 from the
            // second. The second must therefore still stand at 10 and version 1 below.
            const StockRecordBody body = recordBody(kCompound, 3);
            error = errorOf(sales.update(stored.id, body));
        } else {
            error = errorOf(sales.remove(stored.id));
        }
        // Stops the test here if the operation succeeded, since the next lines dereference the
        // optional.
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("产品库存已被其他操作修改，请刷新后重试"));
        QCOMPARE(error->errorCode, std::optional<QString>(QStringLiteral("VERSION_CONFLICT")));
        QCOMPARE(error->statusCode, std::optional<int>(409));

        // Only the product edit is reflected; the sales are as they were.
        QCOMPARE(*_ws->stockOf(kUrea), stockBefore + 5);
        QCOMPARE(_ws->versionOf(kUrea), versionBefore + 1);
        QCOMPARE(*_ws->stockOf(kCompound), 10.0);
        QCOMPARE(_ws->versionOf(kCompound), qint64(1));
        const auto records = await(sales.list(1, 10));
        QCOMPARE(records.total, 1);
        QCOMPARE(records.items.first().productName, kUrea);
        QCOMPARE(records.items.first().quantity, 2.0);
        const Rows logs = _ws->auditRows();
        // The one new row belongs to the product edit; the refused operation must not log
        // anything.
        QCOMPARE(logs.size(), logsBefore + 1);
        QCOMPARE(column(logs.list().last(), "entity_type"), QStringLiteral("product"));
    }

    // The other way round: a sale between a product edit's read and its write makes the edit
    // fail with VERSION_CONFLICT, and the sale's move stands.
    void productEditAfterASaleConflicts() {
        const qint64 urea = _ws->addProduct(kUrea, 10);
        ProductRepository products;
        // Read at version 1. The sale then takes the stock to 8 and the version to 2, so the edit
        // arrives with an outdated version and its 50 is not written.
        const Product read = await(products.getProduct(urea));
        const StockRecordBody body = recordBody(kUrea, 2);
        await(StockRecordOps::sales().create(body));
        ProductUpdate edit;
        edit.name = read.name;
        edit.stock = 50;
        edit.unit = read.unit;
        edit.version = read.version;
        const ApiError error = errorOf(products.updateProduct(urea, edit));
        QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("VERSION_CONFLICT")));
        QCOMPARE(*_ws->stockOf(kUrea), 8.0);
        QCOMPARE(_ws->versionOf(kUrea), qint64(2));
    }

    // Both read the product before either writes: exactly one wins, the other fails with
    // VERSION_CONFLICT, and the stock is that of the winner alone.
    void saleAndPurchaseReadingTogether() {
        _ws->addProduct(kUrea, 10);
        // Shared pointers let every copy of the hook count on the same number and wait for the
        // same promise.
        auto arrived = std::make_shared<int>(0);
        auto bothRead = std::make_shared<QPromise<void>>();
        bothRead->start();
        // A meeting point: the first operation to arrive suspends on the future, and the second
        // finishes the promise and goes on, so both have read version 1 before either writes. A
        // coroutine lambda keeps its captures in the closure and not in its frame, so the hook
        // stays installed until cleanup, after both have passed.
        StockRecordRepository::setBeforeStockMoveHookForTests([arrived, bothRead]() -> QCoro::Task<> {
            if (++*arrived == 2) {
                bothRead->finish();
                co_return;
            }
            co_await bothRead->future();
        });
        // Both bodies are named because the tasks are awaited in later statements, by which time a
        // temporary would be gone.
        const StockRecordBody saleBody = recordBody(kUrea, 2);
        const StockRecordBody purchaseBody = recordBody(kUrea, 5);
        // A QCoro task starts running when it is called, so both operations are under way before
        // the first await. Awaiting one before creating the other would leave it stuck in the
        // hook.
        auto sale = StockRecordOps::sales().create(saleBody);
        auto purchase = StockRecordOps::purchases().create(purchaseBody);
        std::optional<ApiError> saleError, purchaseError;
        // Either side may lose, so each await has its own try. An exception from the first must
        // not keep the second from being awaited.
        try {
            await(std::move(sale));
        } catch (const ApiError &e) {
            saleError = e;
        }
        try {
            await(std::move(purchase));
        } catch (const ApiError &e) {
            purchaseError = e;
        }
        // Shows that both really met in the hook; without this the test could pass with the two
        // running one after the other.
        QCOMPARE(*arrived, 2);
        QCOMPARE(int(bool(saleError)) + int(bool(purchaseError)), 1);
        const ApiError &lost = saleError ? *saleError : *purchaseError;
        QCOMPARE(lost.errorCode, std::optional<QString>(QStringLiteral("VERSION_CONFLICT")));
        QCOMPARE(lost.statusCode, std::optional<int>(409));
        // If the sale lost, the purchase alone counts: 10 + 5 = 15. Otherwise the sale alone
        // counts: 10 - 2 = 8.
        QCOMPARE(*_ws->stockOf(kUrea), saleError ? 15.0 : 8.0);
        QCOMPARE(_ws->versionOf(kUrea), qint64(2));
        QCOMPARE(countOf(QStringLiteral("sales")) + countOf(QStringLiteral("purchases")), 1);
        QCOMPARE(countOf(QStringLiteral("operation_logs")), 1);
    }

    // Many writes started together with nothing to order them: whatever reported success is
    // in the stock and the version, everything else failed with VERSION_CONFLICT.
    void concurrentWritesKeepTheStockConsistent() {
        _ws->addProduct(kUrea, 10);
        const StockRecordBody saleBody = recordBody(kUrea, 1);
        const StockRecordBody purchaseBody = recordBody(kUrea, 2);
        // Eight tasks are started before any is awaited, and no hook arranges their order. The
        // test therefore fixes no outcome and checks the sums against what each task reported.
        std::vector<QCoro::Task<StockRecord>> sales, purchases;
        for (int i = 0; i < 4; ++i) {
            sales.push_back(StockRecordOps::sales().create(saleBody));
            purchases.push_back(StockRecordOps::purchases().create(purchaseBody));
        }
        int soldOk = 0, boughtOk = 0;
        for (auto *list : {&sales, &purchases})
            for (auto &task : *list) {
                try {
                    await(std::move(task));
                    // The address of the list tells which counter the success belongs to.
                    ++(list == &sales ? soldOk : boughtOk);
                } catch (const ApiError &e) {
                    // A conflict is the one failure allowed here. An exception of another type is
                    // not caught and fails the test.
                    QCOMPARE(e.errorCode, std::optional<QString>(QStringLiteral("VERSION_CONFLICT")));
                }
            }
        QVERIFY(soldOk + boughtOk >= 1);
        // If all eight succeed, this is 10 - 4 + 2 * 4 = 14 at version 9; if a single sale does,
        // it is 9 at version 2.
        QCOMPARE(*_ws->stockOf(kUrea), 10.0 - soldOk + 2.0 * boughtOk);
        QCOMPARE(_ws->versionOf(kUrea), qint64(1 + soldOk + boughtOk));
        QCOMPARE(countOf(QStringLiteral("sales")), soldOk);
        QCOMPARE(countOf(QStringLiteral("purchases")), boughtOk);
        QCOMPARE(countOf(QStringLiteral("operation_logs")), soldOk + boughtOk);
    }

    // The stored stock keeps the digits of what moved it and no residue of binary addition:
    // purchases of 0.1 and 0.2 make 0.3, and a sale of 0.3 leaves exactly nothing, through
    // creating, changing and deleting alike.
    void stockMovesLeaveNoResidue() {
        _ws->addProduct(kUrea, 0);
        const StockRecordOps &purchases = StockRecordOps::purchases();
        const StockRecordOps &sales = StockRecordOps::sales();
        await(purchases.create(recordBody(kUrea, 0.1)));
        await(purchases.create(recordBody(kUrea, 0.2)));
        QCOMPARE(*_ws->stockOf(kUrea), 0.3);
        const StockRecord sold = await(sales.create(recordBody(kUrea, 0.3)));
        // This is the strict check. QCOMPARE allows doubles a tiny relative difference, but none
        // against zero. Plain binary addition gives 0.1 + 0.2 = 0.30000000000000004, and taking
        // 0.3 from that leaves about 5.6e-17, which would fail here.
        QCOMPARE(*_ws->stockOf(kUrea), 0.0);
        // Lowering the sale from 0.3 to 0.1 gives 0.2 back, and deleting it gives back the
        // remaining 0.1.
        await(sales.update(sold.id, recordBody(kUrea, 0.1)));
        QCOMPARE(*_ws->stockOf(kUrea), 0.2);
        await(sales.remove(sold.id));
        QCOMPARE(*_ws->stockOf(kUrea), 0.3);
    }

    void failingRecordWriteRollsBackTheStockMove() {
        _ws->addProduct(kUrea, 10);
        const StockRecordOps &sales = StockRecordOps::sales();
        const StockRecordBody body = recordBody(kUrea, 2);
        const StockRecord stored = await(sales.create(body));
        const int logs = countOf(QStringLiteral("operation_logs"));

        // Set after the first sale, which needs its insert to work. Only the record's own
        // statements are refused, so the product's stock can still be written and has to be rolled
        // back.
        refuse(QStringLiteral("INSERT"), QStringLiteral("sales"));
        refuse(QStringLiteral("DELETE"), QStringLiteral("sales"));
        // The database's own failure reaches the caller as it is.
        DatabaseError error = errorOf<DatabaseError>(sales.create(body));
        // The text comes from the trigger's RAISE. The error is a DatabaseError and not an
        // ApiError, so it was not turned into one on its way up.
        QCOMPARE(error.message(), QStringLiteral("refused"));
        error = errorOf<DatabaseError>(sales.remove(stored.id));

        QCOMPARE(*_ws->stockOf(kUrea), 8.0);
        // The version is the telling check. If both stock moves had stood without their records,
        // the create would have taken 2 and the delete given 2 back, leaving 8 all the same, but
        // the version would be 4.
        QCOMPARE(_ws->versionOf(kUrea), qint64(2));
        QCOMPARE(countOf(QStringLiteral("sales")), 1);
        QCOMPARE(countOf(QStringLiteral("operation_logs")), logs);
    }

    void failingAuditInsertKeepsTheChange() {
        _ws->addProduct(kUrea, 10);
        // The log row is not part of what must succeed together: losing it costs a warning, while
        // the record and the stock stay changed.
        refuse(QStringLiteral("INSERT"), QStringLiteral("operation_logs"));
        LogCapture log;
        const StockRecordOps &sales = StockRecordOps::sales();
        const StockRecordBody body = recordBody(kUrea, 2);
        const StockRecord created = await(sales.create(body));
        const StockRecordBody noted = recordBody(kUrea, 2, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("改"));
        QCOMPARE(await(sales.update(created.id, noted)).note, std::optional<QString>(QStringLiteral("改")));
        await(sales.remove(created.id));
        QCOMPARE(*_ws->stockOf(kUrea), 10.0);
        // The create and the delete each move the stock, taking the version from 1 to 3. The
        // update between them changes just the note and leaves the product alone.
        QCOMPARE(_ws->versionOf(kUrea), qint64(3));
        QCOMPARE(countOf(QStringLiteral("operation_logs")), 0);
        // One warning for each of the three writes, so a lost log row does not go unnoticed.
        QCOMPARE(log.lines().filter(QStringLiteral("记录本地操作日志失败: refused")).size(), 3);
    }

    // Each write leaves exactly one row, with the record's data in the kind's key order.
    void everyWriteLogsOneRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("entityType");
        QTest::addColumn<QString>("data"); // %1 id, %2 product, %3 quantity, %4 party, %5 note
        // The marker %6, which the note above leaves out, is the user's id. Sales and returns put
        // the party before the date, purchases the date before the party; the texts are compared
        // character by character, so this order counts.
        QTest::newRow("sales") << "sales" << "sale"
                               << R"({"id":%1,"userId":%6,"productName":"%2","quantity":%3,"customerId":%4,)"
                                  R"("saleDate":"2024-03-05","totalSalePrice":12.5,"note":"%5"})";
        QTest::newRow("purchases") << "purchases" << "purchase"
                                   << R"({"id":%1,"userId":%6,"productName":"%2","quantity":%3,"purchaseDate":"2024-03-05",)"
                                      R"("supplierId":%4,"totalPurchasePrice":12.5,"note":"%5"})";
        QTest::newRow("returns") << "returns" << "return"
                                 << R"({"id":%1,"userId":%6,"productName":"%2","quantity":%3,"customerId":%4,)"
                                    R"("returnDate":"2024-03-05","totalReturnPrice":12.5,"note":"%5"})";
    }
    void everyWriteLogsOneRow() {
        QFETCH(QString, kind);
        QFETCH(QString, entityType);
        QFETCH(QString, data);
        const StockRecordOps &ops = StockRecordOps::named(kind);
        _ws->addProduct(kUrea, 100);
        _ws->addProduct(kCompound, 100);
        const qint64 party = _ws->addParty(ops.kind->partyTable, QStringLiteral("甲"));
        // Every optional field is filled, so each key of the expected data has a value to show.
        const StockRecordBody body = recordBody(kUrea, 5, party, QStringLiteral("2024-03-05"), 12.5, QStringLiteral("备注"));
        const qint64 id = await(ops.create(body)).id;
        // QString::arg fills the lowest marker still left, so the order of the calls matters: the
        // id takes %1, the two-argument call %2 and %3 together, then the party %4, the note %5
        // and the user %6. The quantity is passed as text to keep its "5.0" form.
        const auto dataOf = [&](const QString &product, const char *quantity, const char *note) {
            return data.arg(id).arg(product, QLatin1String(quantity)).arg(party).arg(QString::fromUtf8(note)).arg(_ws->userId());
        };
        struct Expected {
            const char *operation;
            QString name, oldData, newData, changes;
        };
        // Takes the total number of rows expected so far and examines the last one. As the total
        // grows by one with each call, a missing or a second row for a write is caught at once.
        const auto check = [&](int rows, const Expected &e) {
            const Rows logs = _ws->auditRows();
            QCOMPARE(logs.size(), rows);
            const Row &row = logs.list().last();
            QCOMPARE(row.integer(QStringLiteral("userId")), std::optional<qint64>(_ws->userId()));
            QCOMPARE(row.integer(QStringLiteral("workspaceId")), std::optional<qint64>(_ws->workspaceId()));
            QCOMPARE(column(row, "username"), QStringLiteral("alice"));
            QCOMPARE(column(row, "operation_type"), QString::fromLatin1(e.operation));
            QCOMPARE(column(row, "entity_type"), entityType);
            QCOMPARE(row.integer(QStringLiteral("entity_id")), std::optional<qint64>(id));
            QCOMPARE(column(row, "entity_name"), e.name);
            QCOMPARE(column(row, "old_data"), e.oldData);
            QCOMPARE(column(row, "new_data"), e.newData);
            QCOMPARE(column(row, "changes"), e.changes);
            QCOMPARE(column(row, "ip_address"), QStringLiteral("<NULL>"));
            QCOMPARE(column(row, "operation_time"), QStringLiteral("2024-03-05 09:30:01"));
        };
        const QString null = QStringLiteral("<NULL>");
        // A create has no old data and no list of changes. The whole quantity 5 appears as 5.0 in
        // the name and in the data.
        check(1, {"CREATE", QStringLiteral("尿素 (数量: 5.0)"), null, dataOf(kUrea, "5.0", "备注"), null});

        // Party, date and price are left out here, yet the expected new data still holds them: a
        // field that is not given keeps its stored value and does not appear among the changes.
        const StockRecordBody noted = recordBody(kUrea, 5, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("新"));
        await(ops.update(id, noted));
        check(2, {"UPDATE", QStringLiteral("尿素 (数量: 5.0)"), dataOf(kUrea, "5.0", "备注"), dataOf(kUrea, "5.0", "新"),
                  QStringLiteral(R"({"note":{"old":"备注","new":"新"}})")});

        const StockRecordBody more = recordBody(kUrea, 6);
        await(ops.update(id, more));
        check(3, {"UPDATE", QStringLiteral("尿素 (数量: 6.0)"), dataOf(kUrea, "5.0", "新"), dataOf(kUrea, "6.0", "新"),
                  QStringLiteral(R"({"quantity":{"old":5.0,"new":6.0}})")});

        // The entity is named after the product the record now belongs to, while the old data
        // keeps the former one.
        const StockRecordBody moved = recordBody(kCompound, 6);
        await(ops.update(id, moved));
        check(4, {"UPDATE", QStringLiteral("复合肥 (数量: 6.0)"), dataOf(kUrea, "6.0", "新"), dataOf(kCompound, "6.0", "新"),
                  QStringLiteral(R"({"productName":{"old":"尿素","new":"复合肥"}})")});

        await(ops.remove(id));
        // A delete mirrors the create: the old data is the record as it last stood, and new data
        // and changes are NULL.
        check(5, {"DELETE", QStringLiteral("复合肥 (数量: 6.0)"), dataOf(kCompound, "6.0", "新"), null, null});
    }

    // A record whose product is gone keeps its name: deleting it moves no stock and is logged;
    // a stock-moving update needs the product.
    void recordsOfADeletedProduct() {
        _ws->addProduct(kUrea, 100);
        _ws->addProduct(kCompound, 100);
        for (const StockRecordOps *ops : {&StockRecordOps::sales(), &StockRecordOps::purchases(), &StockRecordOps::returns()}) {
            const StockRecordBody body = recordBody(kUrea, 2);
            // Three equal records of each kind, one for each part of the loop below: the first is
            // edited in place, the second moved, the third deleted. Being equal, they can be
            // listed in any order.
            for (int i = 0; i < 3; ++i)
                await(ops->create(body));
        }
        _ws->removeProduct(kUrea);
        const double compound = *_ws->stockOf(kCompound);
        for (const StockRecordOps *ops : {&StockRecordOps::sales(), &StockRecordOps::purchases(), &StockRecordOps::returns()}) {
            const auto ids = await(ops->list(1, 10)).items;
            QCOMPARE(ids.size(), 3);
            const int logs = countOf(QStringLiteral("operation_logs"));

            // Same product and quantity, so no stock has to move and the missing product is not
            // needed. Changing the quantity to 3 does need it and is refused.
            const StockRecordBody noted = recordBody(kUrea, 2, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("n"));
            QCOMPARE(await(ops->update(ids[0].id, noted)).note, std::optional<QString>(QStringLiteral("n")));
            const StockRecordBody more = recordBody(kUrea, 3);
            const ApiError error = errorOf(ops->update(ids[0].id, more));
            QCOMPARE(error.message, QStringLiteral("产品不存在: 尿素"));
            QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("NOT_FOUND")));

            // Moved onto an existing product: only that one moves.
            const StockRecordBody toCompound = recordBody(kCompound, 1);
            await(ops->update(ids[1].id, toCompound));

            await(ops->remove(ids[2].id));
            QCOMPARE(await(ops->list(1, 10)).total, 2);
            const Rows rows = _ws->auditRows();
            // Three rows for the note, the move and the delete; the refused update adds none.
            QCOMPARE(rows.size(), logs + 3);
            QCOMPARE(column(rows.list().last(), "operation_type"), QStringLiteral("DELETE"));
            QCOMPARE(rows.list().last().integer(QStringLiteral("entity_id")), std::optional<qint64>(ids[2].id));
            QCOMPARE(column(rows.list().last(), "entity_name"), QStringLiteral("尿素 (数量: 2.0)"));
        }
        // The sale moved onto this product takes 1, and the purchase and the return each add 1, so
        // 100 becomes 101. Nothing comes back for the deleted product.
        QCOMPARE(*_ws->stockOf(kCompound), compound - 1 + 1 + 1);
    }

    void hostileTextIsPlainText() {
        const QString sqlName = QStringLiteral("尿素'); DROP TABLE sales; --");
        _ws->addProduct(sqlName, 10);
        const QString longText(100000, QLatin1Char('x'));
        const StockRecordOps &sales = StockRecordOps::sales();
        // A date of SQL is refused as no day; the note and the product's name are kept as text.
        const StockRecordBody hostileDate = recordBody(sqlName, 1, std::nullopt, QStringLiteral("' OR 1=1 --"));
        // The refused create must leave the stock alone: the sale that follows brings it from 10
        // to 9, not to 8.
        QCOMPARE(errorOf(sales.create(hostileDate)).errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
        const StockRecordBody body = recordBody(sqlName, 1, std::nullopt, QStringLiteral("2024-03-05"), std::nullopt, longText);
        const StockRecord created = await(sales.create(body));
        const StockRecord listed = await(sales.list(1, 10)).items.first();
        QCOMPARE(listed.productName, sqlName);
        QCOMPARE(listed.note, std::optional<QString>(longText));
        QCOMPARE(listed.date, std::optional<QString>(QStringLiteral("2024-03-05")));
        QCOMPARE(*_ws->stockOf(sqlName), 9.0);
        // Had the name been run as SQL, the table would be gone.
        QVERIFY(schemaNames().contains(QStringLiteral("sales")));

        // Now the long text is the product's name. No such product exists, and the message repeats
        // the name in full.
        const StockRecordBody longName = recordBody(longText, 1);
        const ApiError error = errorOf(sales.create(longName));
        QCOMPARE(error.message, QStringLiteral("产品不存在: ") + longText);
        QCOMPARE(countOf(QStringLiteral("sales")), 1);
        // The single log row holds the whole note, so its data is longer than the note's 100000
        // characters.
        QVERIFY(column(_ws->auditRows().first(), "new_data").size() > 100000);
        QCOMPARE(created.id, listed.id);
    }
};

// Creates a QCoreApplication without a GUI, which gives the awaited tasks an event loop. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstStockRecordLocal)
#include "tst_stock_record_local.moc"
