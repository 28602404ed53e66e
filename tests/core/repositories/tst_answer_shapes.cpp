// What the repositories make of a success answer of the wrong shape and of a local read that
// fails: a failure the user can read (the malformed-answer text, the number-range text, the
// database's cause), never records, never empty books, never the envelope's "ok".
#include "book_fixtures/current_record.h"
#include "database/db.h"
#include "dual_mode_workspace.h"
#include "repositories/audit_log_repository.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "repositories/workspace_repository.h"
#include "test_support.h"
#include "utils/read_all_pages.h"

#include <QtTest>

#include <functional>

namespace {

// One read of a repository, reduced to "it failed with this error" (or no error).
struct ShapeRead {
    QString path; // the route the answer is scripted on; "{product}" and "{workspace}" are filled in
    std::function<std::optional<ApiError>(qint64 productId, qint64 workspaceId)> run;
};

template <typename Task>
std::optional<ApiError> failureOfRead(Task &&task) {
    try {
        await(std::forward<Task>(task));
        return std::nullopt;
    } catch (const ApiError &e) {
        return e;
    }
}

// Reads every page of a paged read.
template <typename Repo, typename Read>
std::optional<ApiError> failureOfWholeRead(Read read) {
    Repo r;
    auto page = [&r, read](int p) { return read(r, p); };
    return failureOfRead(readAllPages(page, 20));
}

// The reads every shape is tried on: lists of each kind of record, whole and paged, single
// records, and the workspace's own lists.
QMap<QString, ShapeRead> shapeReads() {
    return {
        {QStringLiteral("sales page"),
         {QStringLiteral("/api/sales"), [](qint64, qint64) { SaleRepository r; return failureOfRead(r.getSales(1, 20)); }}},
        {QStringLiteral("every sale"),
         {QStringLiteral("/api/sales"),
          [](qint64, qint64) { return failureOfWholeRead<SaleRepository>([](SaleRepository &r, int p) { return r.getSales(p, 20); }); }}},
        {QStringLiteral("every purchase"),
         {QStringLiteral("/api/purchases"), [](qint64, qint64) {
              return failureOfWholeRead<PurchaseRepository>([](PurchaseRepository &r, int p) { return r.getPurchases(p, 20); });
          }}},
        {QStringLiteral("every return"),
         {QStringLiteral("/api/returns"), [](qint64, qint64) {
              return failureOfWholeRead<ReturnRepository>([](ReturnRepository &r, int p) { return r.getReturns(p, 20); });
          }}},
        {QStringLiteral("every income"),
         {QStringLiteral("/api/income"), [](qint64, qint64) {
              return failureOfWholeRead<IncomeRepository>([](IncomeRepository &r, int p) { return r.getIncomes(p, 20); });
          }}},
        {QStringLiteral("every remittance"),
         {QStringLiteral("/api/remittance"), [](qint64, qint64) {
              return failureOfWholeRead<RemittanceRepository>([](RemittanceRepository &r, int p) { return r.getRemittances(p, 20); });
          }}},
        {QStringLiteral("every product"),
         {QStringLiteral("/api/products"), [](qint64, qint64) {
              return failureOfWholeRead<ProductRepository>([](ProductRepository &r, int p) { return r.getProducts(p, 20); });
          }}},
        {QStringLiteral("every customer"),
         {QStringLiteral("/api/customers/all"), [](qint64, qint64) { CustomerRepository r; return failureOfRead(r.getAllCustomers()); }}},
        {QStringLiteral("every supplier"),
         {QStringLiteral("/api/suppliers/all"), [](qint64, qint64) { SupplierRepository r; return failureOfRead(r.getAllSuppliers()); }}},
        {QStringLiteral("every employee"),
         {QStringLiteral("/api/employees/all"), [](qint64, qint64) { EmployeeRepository r; return failureOfRead(r.getAllEmployees()); }}},
        {QStringLiteral("audit log page"),
         {QStringLiteral("/api/audit-logs"), [](qint64, qint64) { AuditLogRepository r; return failureOfRead(r.getAuditLogs(1, 20)); }}},
        {QStringLiteral("one product"),
         {QStringLiteral("/api/products/{product}"), [](qint64 id, qint64) { ProductRepository r; return failureOfRead(r.getProduct(id)); }}},
        {QStringLiteral("workspace overview"),
         {QStringLiteral("/api/workspaces/{workspace}/overview"),
          [](qint64, qint64 workspace) { WorkspaceRepository r; return failureOfRead(r.getWorkspaceOverview(workspace)); }}},
        // A map of counts that may each be left out; one with none of them is no count (the
        // parties' delete questions read theirs alike, swept with their dialogs).
        {QStringLiteral("product related records"),
         {QStringLiteral("/api/products/{product}/related-records"),
          [](qint64 id, qint64) { ProductRepository r; return failureOfRead(r.getProductRelatedRecords(id)); }}},
        {QStringLiteral("workspace members"),
         {QStringLiteral("/api/workspaces/{workspace}/members"),
          [](qint64, qint64 workspace) { WorkspaceRepository r; return failureOfRead(r.getWorkspaceMembers(workspace)); }}},
    };
}

} // namespace

class TstAnswerShapes : public QObject {
    Q_OBJECT
private slots:
    void wrongShapesAreFailures_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // what the message ends with
        const QString malformed = QStringLiteral("服务器的回答格式不对");
        for (const QString &read : shapeReads().keys()) {
            const QByteArray r = read.toUtf8();
            QTest::newRow(r + ": data null") << read << QByteArray(R"({"success":true,"message":"ok","data":null})") << malformed;
            QTest::newRow(r + ": no data") << read << QByteArray(R"({"success":true,"message":"ok"})") << malformed;
            QTest::newRow(r + ": empty envelope") << read << QByteArray("{}") << malformed;
            if (read != QStringLiteral("one product"))
                QTest::newRow(r + ": list member missing") << read << QByteArray(R"({"success":true,"data":{}})") << malformed;
            if (read != QStringLiteral("one product") && !read.endsWith(QStringLiteral("related records"))) {
                QTest::newRow(r + ": list member null")
                    << read
                    << QByteArray(R"({"success":true,"data":{"items":null,"customers":null,"suppliers":null,)"
                                  R"("employees":null,"logs":null,"total":0}})")
                    << malformed;
                QTest::newRow(r + ": list member not a list")
                    << read
                    << QByteArray(R"({"success":true,"data":{"items":{},"customers":{},"suppliers":{},)"
                                  R"("employees":{},"logs":{},"total":0}})")
                    << malformed;
            }
        }
        // Figures beyond the books, on a list and on one record.
        QTest::newRow("sales page: 1.7e308")
            << "sales page"
            << QByteArray(R"({"success":true,"data":{"items":[{"id":1,"userId":1,"productName":"尿素","quantity":1,)"
                          R"("totalSalePrice":1.7e308}],"total":1,"page":1,"page_size":20,"total_pages":1}})")
            << QStringLiteral("服务器的回答中字段 totalSalePrice 的数值超出范围");
        QTest::newRow("one product: stock -1e16")
            << "one product" << QByteArray(R"({"success":true,"data":{"id":1,"userId":1,"name":"尿素","stock":-1e16}})")
            << QStringLiteral("服务器的回答中字段 stock 的数值超出范围");
    }
    void wrongShapesAreFailures() {
        QFETCH(QString, read);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts hostile answers");
        const qint64 product = ws.addProduct(QStringLiteral("尿素"), 100);
        const ShapeRead shape = shapeReads().value(read);
        QString path = shape.path;
        path.replace(QStringLiteral("{product}"), QString::number(product));
        path.replace(QStringLiteral("{workspace}"), QString::number(ws.workspaceId()));
        ws.server().script("GET", path, FakeReply::raw(200, body, "application/json"), -1);
        const std::optional<ApiError> e = shape.run(product, ws.workspaceId());
        QVERIFY2(e, "a wrong shape was taken as data");
        QVERIFY2(e->message.endsWith(text), qPrintable(e->message));
        QVERIFY(e->isMalformedAnswer());
        QVERIFY(!e->message.contains(QStringLiteral("ok")));
    }

    // The same reads in both storage modes give the stored records when the answer is whole.
    void wholeAnswersAreRead_data() { addStorageModes(); }
    void wholeAnswersAreRead() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 product = ws.addProduct(QStringLiteral("尿素"), 100);
        ws.insertRecord(QStringLiteral("sales"), Json{{"productName", "尿素"}, {"quantity", 2}});
        ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        for (const ShapeRead &shape : shapeReads()) {
            if (ws.isLocal() && shape.path.contains(QStringLiteral("{workspace}")))
                continue; // the members of a workspace live on the server
            const std::optional<ApiError> e = shape.run(product, ws.workspaceId());
            QVERIFY2(!e, e ? qPrintable(e->diagnostic()) : "");
        }
    }

    // A write whose success answer cannot be read may well have been applied: its outcome is
    // unknown (the user reloads rather than records it twice). A refusal stays a refusal.
    void unreadableWriteAnswersLeaveTheOutcomeUnknown_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("unknown");
        for (const QByteArray &method : {QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE")}) {
            QTest::newRow(method + ": empty envelope") << method << QByteArray("{}") << true;
            QTest::newRow(method + ": refusal") << method << QByteArray(R"({"success":false,"message":"库存不足"})") << false;
            if (method != "DELETE") {
                QTest::newRow(method + ": ok without data") << method << QByteArray(R"({"success":true,"message":"ok"})") << true;
                QTest::newRow(method + ": record of the wrong shape")
                    << method << QByteArray(R"({"success":true,"data":{"id":"x"}})") << true;
            }
        }
    }
    void unreadableWriteAnswersLeaveTheOutcomeUnknown() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(bool, unknown);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts hostile answers");
        const qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const QString path = method == "POST" ? QStringLiteral("/api/customers") : QStringLiteral("/api/customers/%1").arg(customer);
        ws.server().script(method, path, FakeReply::raw(200, body, "application/json"));
        CustomerRepository repo;
        const CustomerUpdate changed{QStringLiteral("李四"), std::nullopt};
        std::optional<ApiError> e;
        if (method == "POST")
            e = failureOfRead(repo.createCustomer(changed));
        else if (method == "PUT")
            e = failureOfRead(repo.updateCustomer(await(currentParty(QStringLiteral("customers"), customer)), changed));
        else
            e = failureOfRead(repo.deleteCustomer(await(currentParty(QStringLiteral("customers"), customer)), std::nullopt));
        QVERIFY2(e, "an unreadable answer was taken as a success");
        QCOMPARE(e->isOutcomeUnknown(), unknown);
        if (unknown)
            QCOMPARE(e->message, QStringLiteral("服务器的回答格式不对，无法确定操作是否成功，请刷新后查看结果"));
        else
            QVERIFY2(e->message.endsWith(QStringLiteral("库存不足")), qPrintable(e->message));
    }

    // A figure in the local file that no arithmetic of typed figures makes (an infinity, 1e300,
    // written by a damaged disk) fails the read with the field it is in, as the same figure in a
    // server's answer does; never "¥ Infinity" or 301 digits.
    void localFiguresBeyondTheBooksFailTheRead_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("change"); // SQL run on the local file before the read
        QTest::addColumn<QString>("field");
        QTest::newRow("sale total 1e300") << "every sale" << "UPDATE sales SET totalSalePrice = 1e300" << "totalSalePrice";
        QTest::newRow("sale quantity infinite") << "sales page" << "UPDATE sales SET quantity = 9e999" << "quantity";
        QTest::newRow("product stock 1e16") << "every product" << "UPDATE products SET stock = 1e16" << "stock";
        QTest::newRow("one product, stock -1e16") << "one product" << "UPDATE products SET stock = -1e16" << "stock";
        QTest::newRow("income amount infinite") << "every income" << "UPDATE income SET amount = -9e999" << "amount";
        QTest::newRow("change amount 1e300")
            << "audit log page"
            << R"(UPDATE operation_logs SET changes = '{"stock":{"old":1,"new":2,"delta":1e300}}')" << "stock.delta";
    }
    void localFiguresBeyondTheBooksFailTheRead() {
        QFETCH(QString, read);
        QFETCH(QString, change);
        QFETCH(QString, field);
        DualModeWorkspace ws(StorageMode::Local);
        const qint64 product = ws.addProduct(QStringLiteral("尿素"), 100);
        ws.insertRecord(QStringLiteral("sales"), Json{{"productName", "尿素"}, {"quantity", 2}, {"totalSalePrice", 10}});
        ws.insertRecord(QStringLiteral("income"), Json{{"amount", 10}, {"incomeDate", "2024-03-05"}, {"paymentMethod", "现金"}});
        CustomerRepository customers;
        await(customers.createCustomer({QStringLiteral("张三"), std::nullopt})); // an audit-log entry
        auto damage = [change](Db &d) { d.exec(change); };
        await(DatabaseHelper::instance().run(damage));
        const std::optional<ApiError> e = shapeReads().value(read).run(product, ws.workspaceId());
        QVERIFY2(e, "a figure beyond the books was read");
        QVERIFY2(e->message.contains(QStringLiteral("字段 %1 的数值超出范围").arg(field)), qPrintable(e->message));
        QVERIFY2(e->message.startsWith(QStringLiteral("获取")), qPrintable(e->message));
    }

    // A local read that fails keeps its cause where the user reads it.
    void localReadFailureKeepsItsCause() {
        DualModeWorkspace ws(StorageMode::Local);
        auto dropSales = [](Db &d) { d.exec(QStringLiteral("DROP TABLE sales")); };
        await(DatabaseHelper::instance().run(dropSales));
        SaleRepository repo;
        const ApiError e = errorOf(repo.getSales(1, 20));
        QVERIFY2(e.message.contains(QStringLiteral("no such table")), qPrintable(e.message));
        QVERIFY2(e.message.contains(QStringLiteral("SQLite")), qPrintable(e.message));
        QVERIFY(e.message.startsWith(QStringLiteral("获取")));
    }
};

QTEST_GUILESS_MAIN(TstAnswerShapes)
#include "tst_answer_shapes.moc"
