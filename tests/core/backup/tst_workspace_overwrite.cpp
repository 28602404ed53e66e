// The overwriting import of a workspace: the local run (remapping, coercions, the "COVER"
// audit entry, all or nothing), the server import and the marker of the user's own cover.

#include "backup/self_cover_marker.h"
#include "backup/workspace_data_check.h"
#include "backup/workspace_data_file.h"
#include "backup/workspace_overwrite_service.h"
#include "book_fixtures/seeded_workspace.h"
#include "case_guard.h"
#include "dual_mode_workspace.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "services/preferences.h"

#include <QDateTime>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The nine data tables, for looking for rows of another user. The audit table operation_logs is
// not among them; its entries are read through coverRows().
const char *const kTables[] = {"suppliers", "customers", "employees", "products", "purchases",
                               "sales",     "returns",   "income",    "remittance"};

// The moment is captured by value, so the clock stays valid after this function returns and gives
// the same time at each call. That lets the tests compare stored timestamps exactly.
Clock fixedClock() {
    const QDateTime when(QDate(2024, 6, 1), QTime(9, 30, 0));
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
    return [at] { return at; };
}
// The moment of fixedClock() in the text form the tables store; the two have to be changed
// together.
const QString kNow = QStringLiteral("2024-06-01T09:30:00.000");

Json parse(const char *text) { return JsonUtils::parse(QByteArray(text)); }

// Ordered by id, so index 0 is the earliest import and the last row the latest. The tests that
// import several times rely on this.
Rows coverRows() {
    return queryNow(QStringLiteral("SELECT * FROM operation_logs WHERE operation_type = 'COVER' ORDER BY id"));
}

// An empty result goes to failCase with the SQL, so the report names the query that found nothing.
// No order is added to the query, so callers pass ones that match a single row.
Row firstRow(const QString &sql, const QVariantList &params = {}) {
    const Rows rows = queryNow(sql, params);
    if (rows.isEmpty())
        failCase(QStringLiteral("no row for ") + sql);
    return rows.first();
}

// A coroutine with its parameters by value: the data lives in the coroutine's frame even when the
// caller passed a temporary. Awaiting here, instead of handing back the service's own task, keeps
// the local service alive until the import has finished. The outcome with its notes is dropped;
// tests that need it call the service themselves.
QCoro::Task<> importLocal(qint64 workspaceId, Json data, OverwriteVariant variant = OverwriteVariant::import) {
    WorkspaceOverwriteService service(fixedClock());
    co_await service.overwriteLocal(workspaceId, std::move(data), variant);
}
} // namespace

// Each case builds its own DualModeWorkspace or TestEnvironment, so none depends on rows left by
// another. Checks that need the request log or a scripted answer run against the fake server
// alone.
class TstWorkspaceOverwrite : public QObject {
    Q_OBJECT
private slots:
    // The import gives suppliers new ids and has to carry the references along: the product names
    // supplier 9, so after the import it must name whatever id 乙 received.
    void referencesAreMappedToTheNewIds() {
        DualModeWorkspace ws(StorageMode::Local);
        const Json data = parse(R"({
            "suppliers": [{"id": 7, "name": "甲"}, {"id": 9, "name": "乙"}],
            "products": [{"id": 1, "name": "尿素", "unit": "袋", "supplierId": 9}],
            "purchases": [{"productName": "尿素", "quantity": 1.0, "supplierId": 0}],
            "sales": [{"productName": "尿素", "quantity": 1.0, "customerId": 0}]})");
        await(importLocal(ws.workspaceId(), data));
        const qint64 newNine = firstRow(QStringLiteral("SELECT id FROM suppliers WHERE name = '乙'")).integer(QStringLiteral("id")).value();
        // Guards the next check: if 乙 had happened to get id 9 again, the comparison would pass
        // without any mapping.
        QVERIFY(newNine != 9);
        QCOMPARE(firstRow(QStringLiteral("SELECT supplierId FROM products")).value(QStringLiteral("supplierId")).toLongLong(), newNine);
        // The file has no supplier 0, so the purchase's 0 names nobody and is stored as null,
        // unlike the customer 0 of a sale below.
        QVERIFY(firstRow(QStringLiteral("SELECT supplierId FROM purchases")).value(QStringLiteral("supplierId")).isNull());
        // A sale's customer 0 is what a customer delete leaves: it stays 0.
        QCOMPARE(firstRow(QStringLiteral("SELECT customerId FROM sales")).value(QStringLiteral("customerId")), QVariant(qint64(0)));
    }

    // Ids written as reals (7.0, as some tools write every number) name their rows, in the
    // local run and through the business server alike.
    void realIdsNameTheirRows() {
        // Written with a decimal point, 7.0 and 1.0 are parsed as floating-point values, not as
        // integers. An id lookup that accepts integers alone would miss the supplier.
        const char *text = R"({"suppliers": [{"id": 7.0, "name": "甲"}],
                               "products": [{"id": 1.0, "name": "尿素", "unit": "袋", "supplierId": 7.0}]})";
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
            DualModeWorkspace ws(mode);
            if (mode == StorageMode::Local) {
                await(importLocal(ws.workspaceId(), parse(text)));
            } else {
                // Braced pairs that begin with a string become a JSON object. The workspace id is
                // a double as well, so the header has to get through with a real number too.
                const Json document{{"exportInfo", {{"username", "x"}, {"workspaceId", double(ws.workspaceId())}}},
                                    {"data", parse(text)}};
                // The temporary service lives until the end of the full expression, and await()
                // finishes the import within it.
                await(WorkspaceOverwriteService().overwriteServer(ws.workspaceId(), document));
            }
            SupplierRepository suppliers;
            const QList<Supplier> supplierList = await(suppliers.getAllSuppliers());
            QCOMPARE(supplierList.size(), 1);
            ProductRepository products;
            const QList<Product> productList = await(products.getProducts(1, 100)).items;
            QCOMPARE(productList.size(), 1);
            // Compared with the id just read back, because the two stores number their rows on
            // their own and 7 need not survive in either.
            QCOMPARE(productList.first().supplierId, std::optional<qint64>(supplierList.first().id));
        }
    }

    // A fractional id names no row: the file is refused, naming the table, the row and the
    // field, before anything is replaced or sent.
    void aFractionalIdRefusesTheFile() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the request log");
        // Empties the log after the setup, so that finding no POST below says something about this
        // import.
        ws.server().clearRequests();
        const Json document{{"exportInfo", {{"username", "x"}}},
                            {"data", parse(R"({"products": [{"name": "尿素", "supplierId": 7.5}]})")}};
        const ApiError e = errorOf(WorkspaceOverwriteService().overwriteServer(ws.workspaceId(), document));
        // Rows are counted from 1 in the messages.
        QCOMPARE(e.message, QStringLiteral("第 1 条产品的供应商不是整数"));
        QVERIFY(ws.server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId())).isEmpty());
    }

    // An import takes 0 as an ordinary id if the file has a supplier with that id, so the product
    // follows it to its new number. A restore reads 0 as "no supplier" even then and stores null.
    void aSupplierOfIdZeroIsNamedOnlyByTheImport() {
        const Json data = parse(R"({"suppliers": [{"id": 0, "name": "零号"}],
                                    "products": [{"name": "尿素", "unit": "袋", "supplierId": 0}]})");
        for (const OverwriteVariant variant : {OverwriteVariant::import, OverwriteVariant::restore}) {
            DualModeWorkspace ws(StorageMode::Local);
            await(importLocal(ws.workspaceId(), data, variant));
            const QVariant supplier = firstRow(QStringLiteral("SELECT supplierId FROM products")).value(QStringLiteral("supplierId"));
            if (variant == OverwriteVariant::import)
                QCOMPARE(supplier.toLongLong(), firstRow(QStringLiteral("SELECT id FROM suppliers")).integer(QStringLiteral("id")).value());
            else
                QVERIFY(supplier.isNull());
        }
    }

    void valuesAreCoercedAsTheTablesRequire() {
        DualModeWorkspace ws(StorageMode::Local);
        // Each value here exercises one rule. The unit 吨 is not a known one and the second unit is
        // null: both become 公斤. The file's version 5 and its created_at give way to 1 and the
        // clock's time. 支付宝 and a null payment method become 现金, while the known 银行卡 stays.
        const Json data = parse(R"({
            "products": [{"name": "甲", "unit": "吨", "stock": 12, "version": 5, "created_at": "2020-01-01"},
                         {"name": "乙", "unit": null}],
            "income": [{"incomeDate": "2024-05-01", "amount": 10, "paymentMethod": "支付宝"},
                       {"incomeDate": "2024-05-02", "amount": 20, "paymentMethod": null}],
            "remittance": [{"remittanceDate": "2024-05-03", "amount": 30, "paymentMethod": "银行卡"}]})");
        await(importLocal(ws.workspaceId(), data));
        const Rows products = queryNow(QStringLiteral("SELECT name, unit, stock, typeof(stock) AS t, version, created_at, "
                                                      "updated_at, userId FROM products ORDER BY id"));
        QCOMPARE(products.size(), 2);
        QCOMPARE(products[0].value(QStringLiteral("unit")).toString(), QStringLiteral("公斤"));
        QCOMPARE(products[1].value(QStringLiteral("unit")).toString(), QStringLiteral("公斤"));
        QCOMPARE(products[0].value(QStringLiteral("t")).toString(), QStringLiteral("real"));
        QCOMPARE(products[0].value(QStringLiteral("stock")).toDouble(), 12.0);
        QCOMPARE(products[0].value(QStringLiteral("version")).toLongLong(), 1);
        QCOMPARE(products[0].value(QStringLiteral("created_at")).toString(), kNow);
        QCOMPARE(products[0].value(QStringLiteral("updated_at")).toString(), kNow);
        QCOMPARE(products[0].value(QStringLiteral("userId")).toLongLong(), ws.userId());
        // UNION ALL keeps duplicates; a plain UNION would merge the two 现金 rows into one and leave
        // no third row to check. The income rows come first, then the remittance.
        const Rows methods = queryNow(QStringLiteral(
            "SELECT paymentMethod FROM income UNION ALL SELECT paymentMethod FROM remittance"));
        QCOMPARE(methods[0].value(QStringLiteral("paymentMethod")).toString(), QStringLiteral("现金"));
        QCOMPARE(methods[1].value(QStringLiteral("paymentMethod")).toString(), QStringLiteral("现金"));
        QCOMPARE(methods[2].value(QStringLiteral("paymentMethod")).toString(), QStringLiteral("银行卡"));
    }

    // The counts before the import cover the whole workspace, whoever owns the rows, since the
    // import removes them all. Those after it come from the file: 2 suppliers, 1 customer, 3
    // products, 2 purchases and 1 sale make the 9 in the note.
    void theCoverEntryCountsBothUsersRowsBeforeAndTheFileAfter() {
        DualModeWorkspace ws(StorageMode::Local);
        SeededWorkspace::seed(ws);
        SeededWorkspace::addSecondUser(ws);
        const Json data = parse(R"({
            "suppliers": [{"id": 1, "name": "甲"}, {"id": 2, "name": "乙"}], "customers": [{"id": 1, "name": "丙"}],
            "products": [{"name": "a", "unit": "袋"}, {"name": "b", "unit": "袋"}, {"name": "c", "unit": "袋"}],
            "purchases": [{"productName": "a", "quantity": 1}, {"productName": "b", "quantity": 2}],
            "sales": [{"productName": "a", "quantity": 1, "customerId": 1}]})");
        await(importLocal(ws.workspaceId(), data));

        Rows covers = coverRows();
        QCOMPARE(covers.size(), 1);
        const Row &cover = covers.first();
        QCOMPARE(cover.value(QStringLiteral("entity_name")).toString(), QStringLiteral("数据导入"));
        QCOMPARE(cover.value(QStringLiteral("entity_type")).toString(), QStringLiteral("workspace_data"));
        QCOMPARE(cover.value(QStringLiteral("entity_id")).toLongLong(), ws.workspaceId());
        QCOMPARE(cover.value(QStringLiteral("note")).toString(),
                 QStringLiteral("导入数据（覆盖）：供应商 2，客户 1，员工 0，产品 3，采购 2，销售 1，退货 0，进账 0，汇款 0，总计 9 条"));
        // Seeded rows plus bob's supplier, product and sale.
        const Json oldData = JsonUtils::parse(cover.value(QStringLiteral("old_data")).toString());
        // The texts are compared, not the values, which fixes the key order as well. The nine
        // counts 3+1+1+3+1+2+1+1+1 give the total of 14.
        QCOMPARE(QString::fromUtf8(JsonUtils::dumpUtf8(oldData)),
                 QStringLiteral("{\"workspaceId\":%1,\"import_counts\":{\"suppliers\":3,\"customers\":1,\"employees\":1,"
                                "\"products\":3,\"purchases\":1,\"sales\":2,\"returns\":1,\"income\":1,\"remittance\":1},"
                                "\"total_count\":14}")
                     .arg(ws.workspaceId()));
        // Only the importing user's rows are left.
        for (const char *table : kTables)
            QCOMPARE(queryNow(QStringLiteral("SELECT 1 FROM %1 WHERE userId != ?").arg(QLatin1String(table)), {ws.userId()}).size(), 0);

        // A second import counts the first one's rows; the restore has its own words.
        await(importLocal(ws.workspaceId(), data, OverwriteVariant::restore));
        // The reference cover belongs to the earlier contents of covers and is not read after this
        // assignment.
        covers = coverRows();
        QCOMPARE(covers.size(), 2);
        // Nothing changed the workspace in between, so what the second import finds must equal,
        // character for character, what the first one recorded as its result. Both fields
        // therefore have to be built in the same form.
        QCOMPARE(covers[1].value(QStringLiteral("old_data")).toString(), covers[0].value(QStringLiteral("new_data")).toString());
        QCOMPARE(covers[1].value(QStringLiteral("entity_name")).toString(), QStringLiteral("备份恢复"));
        QVERIFY(covers[1].value(QStringLiteral("note")).toString().startsWith(QStringLiteral("恢复备份（覆盖）：供应商 2，")));

        // An all-empty file empties the workspace.
        await(importLocal(ws.workspaceId(), Json::object()));
        // An object without any table key counts as nine empty tables and is not refused, so the
        // old rows go and nothing replaces them.
        QVERIFY(workspaceTableDump(ws.workspaceId()).isEmpty());
        // The third import's entry is the last one. It still lists each table, with a count of 0,
        // instead of leaving the empty ones out.
        const Json newData = JsonUtils::parse(coverRows().list().last().value(QStringLiteral("new_data")).toString());
        QCOMPARE(newData["total_count"], Json(0));
        for (const auto &[key, count] : newData["import_counts"].items())
            QCOMPARE(count, Json(0));
    }

    void aFailingRowLeavesEverythingAsItWas_data() {
        QTest::addColumn<QString>("change");
        // In this row and in "sale not an object" the first record is acceptable and the second is
        // at fault, so an import that wrote as it went would leave the first behind.
        QTest::newRow("repeated supplier name") << R"({"suppliers": [{"id": 1, "name": "甲"}, {"id": 2, "name": "甲"}]})";
        QTest::newRow("income without date") << R"({"income": [{"amount": 1, "paymentMethod": "现金"}]})";
        QTest::newRow("sale not an object") << R"({"sales": [{"productName": "a", "quantity": 1}, 5]})";
        // Ids must be numbers: the text "7" is not converted, though it could be read as one.
        QTest::newRow("supplier id as text") << R"({"suppliers": [{"id": "7", "name": "甲"}]})";
        QTest::newRow("customerId as text") << R"({"sales": [{"productName": "a", "quantity": 1, "customerId": "1"}]})";
        QTest::newRow("fractional supplier id") << R"({"suppliers": [{"id": 7.5, "name": "甲"}]})";
        QTest::newRow("fractional customerId") << R"({"sales": [{"productName": "a", "quantity": 1, "customerId": 1.5}]})";
    }
    void aFailingRowLeavesEverythingAsItWas() {
        QFETCH(QString, change);
        DualModeWorkspace ws(StorageMode::Local);
        SeededWorkspace::seed(ws);
        const QStringList before = workspaceTableDump(ws.workspaceId());
        // Counts the whole audit table, not just the COVER entries, so an entry of another kind
        // written on the way to the failure is noticed too.
        const qint64 logsBefore = queryNow(QStringLiteral("SELECT 1 FROM operation_logs")).size();
        bool failed = false;
        // Any standard exception will do, since the point here is what the failure leaves behind.
        // The exact messages are checked in aFileTheBooksCannotHoldIsRefusedWhole().
        try {
            await(importLocal(ws.workspaceId(), JsonUtils::parse(change)));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(workspaceTableDump(ws.workspaceId()), before);
        QCOMPARE(coverRows().size(), 0);
        QCOMPARE(queryNow(QStringLiteral("SELECT 1 FROM operation_logs")).size(), logsBefore);
    }

    // The whole file is checked before anything is written, in both modes: the refusal names
    // the table, the row and the field, the workspace keeps its rows and a server is not asked.
    void aFileTheBooksCannotHoldIsRefusedWhole_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        // A fragment without its outer braces: the cases append further tables after a comma, and
        // the loop at the end adds the braces. The product has to be in it, because a sale of a
        // product that the file lacks is refused for that reason and would hide the fault being
        // tested.
        const QString products = QStringLiteral(R"("products": [{"id": 1, "name": "尿素", "stock": 100, "unit": "袋"}],
                                                   "customers": [{"id": 1, "name": "张三"}])");
        // What the books can hold passes (a residue, a zero quantity, 2e12); only a figure no
        // arithmetic of typed figures makes is refused.
        const QString range = QStringLiteral("的数值超出范围");
        // Each pair is a file and the message that refuses it. In the case with three sales, the
        // quantities 2 and 1e-13 pass and 2e15 does not, so the message must name row 3; a check
        // that objected to the tiny residue would name row 2. Texts such as "3" or "Infinity" are
        // not converted to numbers.
        const QList<std::pair<QString, QString>> cases{
            {products + QStringLiteral(R"(, "sales": [{"productName": "尿素", "quantity": 1}, {"productName": "尿素", "quantity": "3"}])"),
             QStringLiteral("第 2 条销售记录的数量不是数字")},
            {QStringLiteral(R"("products": [{"name": "尿素", "stock": "5"}])"), QStringLiteral("第 1 条产品的库存不是数字")},
            {products + QStringLiteral(R"(, "sales": [{"productName": "尿素", "quantity": 1, "saleDate": 20240315}])"),
             QStringLiteral("第 1 条销售记录的日期不是文本")},
            {QStringLiteral(R"("products": [{"name": 5}])"), QStringLiteral("第 1 条产品的名称不是文本")},
            {QStringLiteral(R"("income": [{"incomeDate": "2024-03-15", "amount": true}])"), QStringLiteral("第 1 条进账记录的金额不是数字")},
            {QStringLiteral(R"("income": [{"incomeDate": "2024-03-15", "amount": "Infinity"}])"),
             QStringLiteral("第 1 条进账记录的金额不是数字")},
            {QStringLiteral(R"("income": [{"incomeDate": "2024-03-15", "amount": -1e16}])"), QStringLiteral("第 1 条进账记录的金额") + range},
            {products + QStringLiteral(R"(, "sales": [{"productName": "尿素", "quantity": 2}, {"productName": "尿素", "quantity": 1e-13},
                                          {"productName": "尿素", "quantity": 2e15}])"),
             QStringLiteral("第 3 条销售记录的数量") + range},
            {QStringLiteral(R"("products": [{"name": "尿素", "stock": -1e300}])"), QStringLiteral("第 1 条产品的库存") + range},
            {products + QStringLiteral(R"(, "income": [{"incomeDate": "2024-03-15", "amount": 1, "customerId": "1"}])"),
             QStringLiteral("第 1 条进账记录的客户不是整数")},
            {QStringLiteral(R"("products": [{"name": "复合肥"}, {"name": "尿素"}, {"name": "复合肥"}])"),
             QStringLiteral("第 3 条产品的名称“复合肥”与第 1 条重复")},
            {QStringLiteral(R"("customers": [{"name": " "}])"), QStringLiteral("第 1 条客户的名称不能为空")},
            {QStringLiteral(R"("sales": [{"productName": "钾肥", "quantity": 1}])"),
             QStringLiteral("第 1 条销售记录的产品名称在文件的产品中找不到: 钾肥")},
            {QStringLiteral(R"("remittance": [{"amount": 1}])"), QStringLiteral("第 1 条汇款记录的日期不能为空")},
        };
        // Rows are named by mode and position, such as "<mode>/0" for the first case. A case
        // inserted in the middle renumbers those after it; one added at the end does not.
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server})
            for (qsizetype i = 0; i < cases.size(); ++i)
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(storageModeName(mode)).arg(i)))
                    << int(mode) << QStringLiteral("{%1}").arg(cases[i].first) << cases[i].second;
    }
    // Both modes must give the same message and code for the same file, which is why the local run
    // receives the "data" part of the very document that the server run would send.
    void aFileTheBooksCannotHoldIsRefusedWhole() {
        QFETCH(int, mode);
        QFETCH(QString, data);
        QFETCH(QString, message);
        DualModeWorkspace ws{StorageMode(mode)};
        SeededWorkspace::seed(ws);
        const bool fake = ws.hasFakeServer();
        if (fake)
            ws.server().clearRequests();
        // The dump reads the local tables, so in server mode there is nothing to compare; there
        // the absence of a POST shows that the rows were left alone.
        const QStringList before = ws.isServer() ? QStringList() : workspaceTableDump(ws.workspaceId());
        const Json document{{"exportInfo", {{"username", "x"}}}, {"data", JsonUtils::parse(data.toUtf8())}};
        const ApiError e = ws.isServer() ? errorOf(WorkspaceOverwriteService().overwriteServer(ws.workspaceId(), document))
                                         : errorOf(importLocal(ws.workspaceId(), document["data"]));
        QCOMPARE(e.message, message);
        // The refusal carries a code of its own, which tells it apart from failures such as a
        // missing login, where errorCode is empty.
        QCOMPARE(e.errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
        if (!ws.isServer()) {
            QCOMPARE(workspaceTableDump(ws.workspaceId()), before);
            QCOMPARE(coverRows().size(), 0);
        } else if (fake) {
            QVERIFY(ws.server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId())).isEmpty());
        }
        // The workspace still reads.
        QVERIFY(!await(ProductRepository().getProducts(1, 100)).items.isEmpty());
    }

    // A note quotes a value by its beginning: a date field of 10 MB makes a note of a line.
    void aHugeValueIsQuotedByItsBeginning() {
        Json data = parse(R"({"products": [{"id": 1, "name": "尿素"}], "sales": [{"productName": "尿素", "quantity": 1}]})");
        // Set after parsing, as ten million characters have no place in a literal. The value is in
        // the wrong form for a date but still a text, so it leads to a note and not to a refusal.
        data["sales"][0]["saleDate"] = std::string(10 * 1024 * 1024, 'x');
        // Calls the check directly, without workspace or service. The note must quote 50
        // characters followed by an ellipsis, however long the value is.
        const QStringList notes = WorkspaceDataCheck::checkAndMap(data);
        QCOMPARE(notes, QStringList{QStringLiteral("第 1 条销售记录的日期“%1…”不是 yyyy-MM-dd 日期，已原样保留")
                                        .arg(QString(50, QLatin1Char('x')))});
    }

    // What the books can already hold is taken as it stands, in both modes: date texts a
    // server or an earlier version stored are kept, references to parties missing from the
    // file become what a party delete leaves (0; a product's supplier none), and the outcome
    // says so row by row. A server is sent the mapped document.
    void whatTheBooksHoldIsKeptAndSaid_data() { addStorageModes(); }
    // Local and server imports are given nearly the same file and must return the same notes. The
    // file mixes references that resolve (customer 2) with ones that do not (supplier 9, customer
    // 1, employee 4), so a note for a resolved one would also fail the comparison.
    void whatTheBooksHoldIsKeptAndSaid() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        // The fake server, like the business server, takes only days that exist.
        const bool local = mode == StorageMode::Local;
        Json data = parse(R"({
            "customers": [{"id": 2, "name": "张三"}],
            "products": [{"id": 1, "name": "尿素", "stock": 5, "unit": "袋", "supplierId": 9},
                         {"id": 3, "name": "复合肥", "unit": "箱"}],
            "sales": [{"productName": "尿素", "quantity": 1, "customerId": 1, "saleDate": "2024-03-05 "},
                      {"productName": "尿素", "quantity": 2, "customerId": 2, "saleDate": "2024-03-05T10:00:00 CST"}],
            "income": [{"incomeDate": "2024-03-06", "amount": 8, "customerId": 2, "employeeId": 4, "paymentMethod": "支付宝"}]})");
        // 2024-02-30 has the right form but is no real day, which brings out the other wording of
        // the note. The fake server would refuse it, so the server run keeps the text with a time
        // and zone.
        if (local)
            data["sales"][1]["saleDate"] = "2024-02-30";
        const QString secondDate = local ? QStringLiteral("2024-02-30") : QStringLiteral("2024-03-05T10:00:00 CST");
        // The order matters: products, then sales, then income, and within a sale the date before
        // the customer. Rearranging the checks changes this list.
        const QStringList expected{
            QStringLiteral("第 1 条产品的供应商（编号 9）在文件中找不到，已记为未分配"),
            QStringLiteral("第 2 条产品的单位“箱”不在单位列表中，已记为公斤"),
            QStringLiteral("第 1 条销售记录的日期“2024-03-05 ”不是 yyyy-MM-dd 日期，已原样保留"),
            QStringLiteral("第 1 条销售记录的客户（编号 1）在文件中找不到，已记为已删除"),
            QStringLiteral("第 2 条销售记录的日期“%1”%2，已原样保留")
                .arg(secondDate, local ? QStringLiteral("不是日历上的日期") : QStringLiteral("不是 yyyy-MM-dd 日期")),
            QStringLiteral("第 1 条进账记录的经手人（编号 4）在文件中找不到，已记为已删除"),
            QStringLiteral("第 1 条进账记录的付款方式“支付宝”不在付款方式列表中，已记为现金"),
        };
        if (ws.hasFakeServer())
            ws.server().clearRequests();
        const Json document{{"exportInfo", {{"username", "x"}}}, {"data", data}};
        // The local run uses the restore variant, whose notes must be the same as those of the
        // server import.
        const OverwriteOutcome outcome = local ? await(WorkspaceOverwriteService().overwriteLocal(ws.workspaceId(), data,
                                                                                                  OverwriteVariant::restore))
                                               : await(WorkspaceOverwriteService().overwriteServer(ws.workspaceId(), document));
        QCOMPARE(outcome.notes, expected);
        if (ws.hasFakeServer()) {
            const auto posts = ws.server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId()));
            QCOMPARE(posts.size(), 1);
            // Parsed from the body that was posted, so these checks see what left the client and
            // not what the server made of it. Customer 1 and employee 4 became 0, while the
            // product's supplier 9 became null.
            const Json sent = JsonUtils::parse(posts.first().body)["data"];
            QCOMPARE(sent["sales"][0]["customerId"], Json(0));
            QVERIFY(sent["products"][0]["supplierId"].is_null());
            QCOMPARE(sent["income"][0]["employeeId"], Json(0));
            QCOMPARE(sent["products"][1]["unit"], Json("公斤"));
            QCOMPARE(sent["income"][0]["paymentMethod"], Json("现金"));
        }
        // Read back as kept: the dates as stored, and locally the references as a delete leaves
        // them (a server stores the 0 it was sent in its own way).
        const QList<Sale> sales = await(SaleRepository().getSales(1, 10)).items;
        QCOMPARE(sales.size(), 2);
        // The dates are collected and sorted on both sides, because the order in which getSales()
        // returns the two sales is not what is being tested.
        QStringList dates;
        for (const Sale &sale : sales) {
            dates << sale.saleDate.value_or(QString());
            // The quantity tells the sales apart: 1 is the sale whose customer was missing from
            // the file, 2 the one whose customer is there.
            if (local && sale.quantity == 1)
                QCOMPARE(sale.customerId, std::optional<qint64>(0));
        }
        dates.sort();
        QStringList expectedDates{QStringLiteral("2024-03-05 "), secondDate};
        expectedDates.sort();
        QCOMPARE(dates, expectedDates);
        const Income income = await(IncomeRepository().getIncomes(1, 10)).items.first();
        if (local)
            QCOMPARE(income.employeeId, std::optional<qint64>(0));
        // Whichever product comes first has no supplier: 尿素 lost its unknown supplier 9 and 复合肥
        // named none.
        QCOMPARE(await(ProductRepository().getProducts(1, 10)).items.first().supplierId, std::optional<qint64>());
    }

    // The audit entry comes second to the data: if it cannot be written, the failure goes to the
    // log and the import still succeeds. A failing data row, by contrast, undoes everything, as
    // aFailingRowLeavesEverythingAsItWas() shows.
    void aFailingAuditInsertAloneKeepsTheNewData() {
        DualModeWorkspace ws(StorageMode::Local);
        SeededWorkspace::seed(ws);
        // RAISE(ABORT) undoes just the statement that fired the trigger and leaves the surrounding
        // transaction open, so the imported rows can still be committed.
        execNow(QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON operation_logs "
                               "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
        // Has to exist before the import runs, or the logged failure would not be captured.
        LogCapture log;
        await(importLocal(ws.workspaceId(), parse(R"({"suppliers": [{"id": 1, "name": "新"}]})")));
        // One line is the new supplier alone: the seeded rows are gone, so the import took effect
        // in full.
        QCOMPARE(workspaceTableDump(ws.workspaceId()).size(), 1);
        QCOMPARE(coverRows().size(), 0);
        QVERIFY2(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("audit refused")),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
    }

    void noUserFailsBeforeAnyStatement_data() {
        QTest::addColumn<QString>("username"); // empty: none stored
        QTest::addColumn<QString>("message");
        QTest::newRow("no user name") << QString() << QStringLiteral("未登录");
        QTest::newRow("unknown user") << QStringLiteral("nobody") << QStringLiteral("用户不存在");
    }
    // With no name stored the import stops as not logged in; with an unknown name it stops after
    // looking the user up. An empty file is enough, as neither run gets as far as its contents.
    void noUserFailsBeforeAnyStatement() {
        QFETCH(QString, username);
        QFETCH(QString, message);
        DualModeWorkspace ws(StorageMode::Local);
        if (username.isEmpty())
            Preferences::instance().remove(QStringLiteral("current_username"));
        else
            Preferences::instance().setString(QStringLiteral("current_username"), username);
        // Created after the workspace, so the statements of the setup are not recorded.
        StatementLog statements;
        const ApiError e = errorOf(importLocal(ws.workspaceId(), Json::object()));
        QCOMPARE(e.message, message);
        // These refusals carry no error code, unlike those for faulty data.
        QVERIFY(!e.errorCode);
        const QStringList seen = statements.statements();
        // The lookup of the user is the one statement allowed. With no name stored the list may be
        // empty, and the loop then passes with nothing to check.
        for (const QString &sql : seen)
            QVERIFY2(sql.startsWith(QStringLiteral("SELECT id FROM users")), qPrintable(sql));
    }

    void aReadDuringTheImportSeesAllOldOrAllNewRows() {
        DualModeWorkspace ws(StorageMode::Local);
        SeededWorkspace::seed(ws);
        Json products = Json::array();
        // Enough rows to keep the import busy for a while, and a number that cannot be mistaken
        // for the 2 seeded products.
        for (int i = 0; i < 5000; ++i)
            products.push_back(Json{{"name", JsonUtils::toStd(QStringLiteral("产品%1").arg(i))}, {"unit", "袋"}});
        Json data = Json::object();
        data["products"] = products;
        std::optional<int> seen;
        // The captures of a lambda coroutine live in the lambda object, not in the coroutine's
        // frame. Keeping it in the named variable read, declared after seen, keeps both valid
        // until the task is awaited below.
        auto read = [&]() -> QCoro::Task<> {
            ProductRepository repo;
            seen = int((co_await repo.getProducts(1, 10000)).items.size());
        };
        // QCoro tasks start when they are called, so the read is under way before the import has
        // been awaited. Awaiting the import first and calling read() afterwards would test
        // nothing.
        QCoro::Task<> importing = importLocal(ws.workspaceId(), data);
        QCoro::Task<> reading = read();
        await(std::move(importing));
        await(std::move(reading));
        // Any other number means that the read saw the old rows deleted or the new ones half
        // written. If the read stored nothing, the empty optional equals neither number and the
        // check fails.
        QVERIFY(seen == 2 || seen == 5000);
    }

    void theServerImportIsPostedOnceAsRead() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the request log");
        // The workspace id in the header need not be that of the target: the target is in the
        // request's path, and the header is sent as it was read.
        const Json document = parse(R"({"exportInfo": {"username": "x", "workspaceId": 1},
                                        "data": {"suppliers": [{"id": 4, "name": "甲", "note": null}], "products": []}})");
        ws.server().clearRequests();
        WorkspaceOverwriteService service;
        const Json answer = await(service.overwriteServer(ws.workspaceId(), document)).answer;
        QVERIFY(answer.contains("counts"));
        const auto posts = ws.server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId()));
        QCOMPARE(posts.size(), 1);
        // Nothing in this file needs mapping, so the body must equal the document byte for byte,
        // with the null note and the empty product list still there.
        QCOMPARE(posts.first().body, JsonUtils::dumpUtf8(document));
        // A read afterwards sees the file's rows.
        SupplierRepository suppliers;
        // Reads through the repository after the import, so supplier data kept from before it
        // would show here.
        const QList<Supplier> after = await(suppliers.getAllSuppliers());
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().name, QStringLiteral("甲"));
    }

    void theServersRefusalCarriesItsMessageAndCode() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the refusal");
        const QString path = QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId());
        ws.server().script("POST", path, FakeReply::error(403, QStringLiteral("无权限"), QStringLiteral("FORBIDDEN")));
        WorkspaceOverwriteService service;
        // An empty header and empty data pass the client's own check, so the request is really
        // sent and the refusal is the server's.
        const ApiError e = errorOf(service.overwriteServer(ws.workspaceId(), parse(R"({"exportInfo": {}, "data": {}})")));
        QCOMPARE(e.message, QStringLiteral("无权限"));
        QCOMPARE(e.errorCode, std::optional<QString>(QStringLiteral("FORBIDDEN")));
    }

    void aSlowImportWithinItsOwnLimitSucceedsWithOnePost() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "delays the answer");
        // Three limits are at work: 200 ms for ordinary requests, an answer after 600 ms, and 5 s
        // for the import. It succeeds only if its own limit replaces the ordinary one, as 600 lies
        // above 200 and below 5000.
        ws.useTimeouts(fastTimeouts(200ms));
        const QString path = QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId());
        ws.server().fault("POST", path, FakeFault::slow(600));
        ws.server().clearRequests();
        WorkspaceOverwriteService service;
        const Json answer = await(service.overwriteServer(ws.workspaceId(), parse(R"({"exportInfo": {}, "data": {}})"), 5s)).answer;
        QVERIFY(answer.contains("counts"));
        QCOMPARE(ws.server().requestsTo("POST", path).size(), 1);
        // Past its own limit it fails, still after one POST, and the server may have applied it.
        ws.server().fault("POST", path, FakeFault::slow(600));
        ws.server().clearRequests();
        // Now the import's limit of 300 ms ends before the answer comes at 600 ms. The client
        // cannot know whether the data was replaced, so the error has to say that the outcome is
        // unknown.
        const ApiError e = errorOf(service.overwriteServer(ws.workspaceId(), parse(R"({"exportInfo": {}, "data": {}})"), 300ms));
        QVERIFY(e.isOutcomeUnknown());
        // A timed-out import is not sent again by itself: a second POST could overwrite changes
        // made after the first one took effect.
        QCOMPARE(ws.server().requestsTo("POST", path).size(), 1);
    }

    void theMarkerIsWrittenAndReadThroughItsOwner() {
        TestEnvironment env;
        const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1715000000000));
        const WorkspaceKey local = WorkspaceKey::local(3);
        // Before the first write there is no marker, which reads as an empty optional and not as
        // time 0.
        QVERIFY(!SelfCoverMarker::read(local));
        SelfCoverMarker::write(local, [at] { return at; });
        QCOMPARE(SelfCoverMarker::read(local), std::optional<qint64>(1715000000000));
        // The stored form is milliseconds since the epoch, under a key made of the storage mode
        // and the workspace id. Changing the key would make markers already stored unreadable.
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("last_self_cover_time_local_3")), std::optional<qint64>(1715000000000));
        QVERIFY(!SelfCoverMarker::read(WorkspaceKey::local(4)));
        // The same number 3 on a server is a different workspace, so a local marker must not
        // answer for it.
        QVERIFY(!SelfCoverMarker::read(WorkspaceKey::server(3, closedPortUrl())));
    }
};

QTEST_GUILESS_MAIN(TstWorkspaceOverwrite)
#include "tst_workspace_overwrite.moc"
