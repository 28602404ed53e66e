// Sales, purchases and returns in a server workspace: what is sent, how answers are read, and
// which server errors become the stock errors.
#include "book_fixtures/stock_record_ops.h"
#include "dual_mode_workspace.h"
#include "models/records/purchase.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "test_support.h"

#include <QtTest>

#include <cmath>

namespace {

FakeJson parsed(const char *text) { return FakeJson::parse(text); }

// The envelope is the whole response body, success flag included, so status and flag vary
// independently: the "refused" case below is a 200 whose body says success false.
FakeReply answer(int status, const char *envelope) { return FakeReply::json(status, parsed(envelope)); }

// A stored record of that id for an edit to find right before its PUT.
void storeRecord(DualModeWorkspace &ws, const QString &collection, qint64 id) {
    // The same three fields serve all the collections used here, because the tests compare the
    // scripted answer or the sent body and not this row. The id has to match the one in the
    // request path, 5 or 12 in these tests.
    Json fields = Json::object();
    fields["id"] = id;
    fields["productName"] = "尿素";
    fields["quantity"] = 1;
    ws.insertRecord(collection, fields);
}

} // namespace

// Most tests script an answer for one method and path, run an operation through StockRecordOps,
// then compare the error, the record read or the request the server logged. Qt Test runs init()
// and cleanup() around each test function and each data row, so scripts and logged requests do not
// carry over from one to the next.
class TstStockRecordServer : public QObject {
    Q_OBJECT
    std::unique_ptr<DualModeWorkspace> _ws;
    // Valid only between init() and cleanup(), since the server belongs to the workspace they
    // create and drop.
    FakeBusinessServer &server() { return _ws->server(); }

private slots:
    void init() { _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server); }
    // Dropping the workspace here ends it before the next one is built. The assignment in init()
    // alone would construct the new workspace while the old one was still alive.
    void cleanup() { _ws.reset(); }

    // Qt Test pairs this with errorMapping() by name. Nine forms with three answers each give 27
    // rows, named like "sales/update/409".
    void errorMapping_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("result"); // "stock", "conflict" or "passes"
        const QString shortText = QStringLiteral("库存不足，当前库存：1.0，需要：2.0");
        struct Form {
            const char *kind, *form, *onShort, *onConflict;
        };
        // onShort is the expected result for a 400 with the shortage text, onConflict the one for
        // a 409. No create turns a 409 into a conflict, and a shortage passes unchanged for a
        // sale's delete, a purchase's delete and a return's create. A purchase's create can run
        // short: its quantity may be negative, as the -4 sent further down shows.
        const Form forms[] = {
            {"sales", "create", "stock", "passes"},     {"sales", "update", "stock", "conflict"},
            {"sales", "delete", "passes", "conflict"},  {"purchases", "create", "stock", "passes"},
            {"purchases", "update", "stock", "conflict"}, {"purchases", "delete", "passes", "conflict"},
            {"returns", "create", "passes", "passes"},  {"returns", "update", "stock", "conflict"},
            {"returns", "delete", "stock", "conflict"},
        };
        for (const Form &f : forms) {
            const QString name = QStringLiteral("%1/%2/").arg(QLatin1String(f.kind), QLatin1String(f.form));
            QTest::newRow(qPrintable(name + QStringLiteral("400 short"))) << f.kind << f.form << 400 << shortText << f.onShort;
            QTest::newRow(qPrintable(name + QStringLiteral("409"))) << f.kind << f.form << 409 << QStringLiteral("冲突") << f.onConflict;
            // Same status and error code as the "400 short" row with a different message, so the
            // pair shows that a shortage is recognised by its text and not by the 400 alone.
            QTest::newRow(qPrintable(name + QStringLiteral("400 other"))) << f.kind << f.form << 400 << QStringLiteral("参数错误")
                                                                           << "passes";
        }
    }
    void errorMapping() {
        FAKE_SERVER_ONLY(*_ws, "scripts its answers and reads its request log");
        QFETCH(QString, kind);
        QFETCH(QString, form);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, result);
        const StockRecordOps &ops = StockRecordOps::named(kind);
        FakeJson envelope = FakeJson::object();
        envelope["success"] = false;
        envelope["message"] = message.toStdString();
        // This code and the details below are markers: an error that passes must still carry both,
        // while a mapped one must have its own code and no details.
        envelope["error_code"] = "SRV";
        envelope["details"] = parsed(R"({"k":1})");
        // Method and path must match what the operation sends, or the scripted answer is not the
        // one it gets. For example, sales with update gives PUT /api/sales/5, while a create posts
        // to /api/sales with no id.
        const QByteArray method = form == QLatin1String("create") ? "POST" : form == QLatin1String("update") ? "PUT" : "DELETE";
        const QString path = QStringLiteral("/api/") + kind + (form == QLatin1String("create") ? QString() : QStringLiteral("/5"));
        server().script(method, path, FakeReply::json(status, envelope));
        storeRecord(*_ws, kind, 5);

        const StockRecordBody body = recordBody(QStringLiteral("尿素"), 2);
        const ApiError error = form == QLatin1String("create")   ? errorOf(ops.create(body))
                               : form == QLatin1String("update") ? errorOf(ops.update(5, body))
                                                                 : errorOf(ops.remove(5));
        // The status survives the mapping: a version conflict still reports 409 and a shortage
        // 400.
        QCOMPARE(error.statusCode, std::optional<int>(status));
        if (result == QLatin1String("passes")) {
            QCOMPARE(error.message, message);
            QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("SRV")));
            QVERIFY(error.details);
            return;
        }
        // A shortage keeps the server's message, which holds the current and needed stock figures.
        // A conflict's message is replaced by a fixed text that asks for a refresh, so "冲突" must
        // not come through.
        QCOMPARE(error.message, result == QLatin1String("stock") ? message : QStringLiteral("产品库存已被其他操作修改，请刷新后重试"));
        QCOMPARE(error.errorCode, std::optional<QString>(result == QLatin1String("stock") ? QStringLiteral("INSUFFICIENT_STOCK")
                                                                                       : QStringLiteral("VERSION_CONFLICT")));
        QVERIFY(!error.details);
    }

    void answersAreReadWithTheirFallbacks() {
        FAKE_SERVER_ONLY(*_ws, "scripts its answers and reads its request log");
        const StockRecordBody body = recordBody(QStringLiteral("尿素"), 2);
        // The answer uses snake_case keys, a null note and an unknown key "extra", where other
        // answers here use userId and productName. Both spellings must be read, the null must
        // become an empty optional, and the extra key must not make the read fail.
        server().script("POST", QStringLiteral("/api/sales"),
                        answer(200, R"({"success":true,"message":"ok","data":{"id":9,"user_id":3,"product_name":"尿素",)"
                                    R"("quantity":2,"customer_id":4,"sale_date":"2024-03-01","total_sale_price":10,)"
                                    R"("note":null,"created_at":"2024-03-01T08:00:00.000","extra":true}})"));
        const StockRecord read = await(StockRecordOps::sales().create(body));
        QCOMPARE(read.userId, qint64(3));
        QCOMPARE(read.productName, QStringLiteral("尿素"));
        QCOMPARE(read.quantity, 2.0);
        QCOMPARE(read.partyId, std::optional<qint64>(4));
        QCOMPARE(read.date, std::optional<QString>(QStringLiteral("2024-03-01")));
        QCOMPARE(read.total, std::optional<double>(10));
        QCOMPARE(read.note, std::nullopt);

        struct Case {
            const char *name;
            QByteArray method;
            const char *path;
            const char *envelope;
            const char *message;
            const char *code;
        };
        // A write answered with a success that cannot be read may have been stored: its outcome is
        // unknown. A read of the wrong shape is a malformed answer.
        const char *unknown = "服务器的回答格式不对，无法确定操作是否成功，请刷新后查看结果";
        // All of these are sent with status 200, so the outcome rests on the body. "success
        // without data" loses its own message and NO_DATA code, because the write may have
        // happened. "refused" is a definite no and keeps the server's text and code. "bad item"
        // fails on an id given as the string "1".
        const Case cases[] = {
            {"no user id", "POST", "/api/sales", R"({"success":true,"data":{"id":9,"productName":"尿素"}})", unknown,
             "OUTCOME_UNKNOWN"},
            {"data not an object", "PUT", "/api/purchases/5", R"({"success":true,"data":[1]})", unknown, "OUTCOME_UNKNOWN"},
            {"success without data", "POST", "/api/returns", R"({"success":true,"message":"没有数据","error_code":"NO_DATA"})",
             unknown, "OUTCOME_UNKNOWN"},
            {"refused", "DELETE", "/api/returns/5", R"({"success":false,"message":"不行","error_code":"NOPE"})", "不行", "NOPE"},
            {"bad item", "GET", "/api/sales", R"({"success":true,"data":{"items":[{"id":"1"}],"total":1}})",
             "获取销售记录列表失败：服务器的回答格式不对", "MALFORMED_ANSWER"},
        };
        for (const Case &c : cases) {
            server().script(c.method, QString::fromLatin1(c.path), answer(200, c.envelope));
            // The collection is the third piece between slashes, counted from 0 as index 2:
            // "/api/returns/5" splits into "", "api", "returns" and "5", which gives "returns".
            const QString path = QString::fromLatin1(c.path);
            if (c.method == "PUT" || c.method == "DELETE")
                storeRecord(*_ws, path.section(QLatin1Char('/'), 2, 2), 5);
            const StockRecordOps &ops = StockRecordOps::named(path.section(QLatin1Char('/'), 2, 2));
            std::optional<ApiError> error;
            if (c.method == "POST")
                error = errorOf(ops.create(body));
            else if (c.method == "PUT")
                error = errorOf(ops.update(5, body));
            else if (c.method == "DELETE")
                error = errorOf(ops.remove(5));
            else
                error = errorOf(ops.list(1, 10));
            QVERIFY2(error, c.name);
            QCOMPARE(error->message, QString::fromUtf8(c.message));
            QCOMPARE(error->errorCode, std::optional<QString>(QString::fromLatin1(c.code)));
        }
    }

    // The bodies are compared as bytes, so key order and number format count as well as the
    // values: a quantity of 2 must go out as 2.0.
    void requestsCarryTheBodiesInOrder() {
        FAKE_SERVER_ONLY(*_ws, "scripts its answers and reads its request log");
        // One minimal record answers all three writes. It needs its userId: without one the answer
        // could not be read and the call would end as OUTCOME_UNKNOWN, as in the "no user id" case
        // above.
        const char *stored = R"({"success":true,"data":{"id":1,"userId":1,"productName":"尿素","quantity":1}})";
        server().script("POST", QStringLiteral("/api/purchases"), answer(200, stored));
        server().script("POST", QStringLiteral("/api/sales"), answer(200, stored));
        server().script("PUT", QStringLiteral("/api/returns/12"), answer(200, stored));
        storeRecord(*_ws, QStringLiteral("returns"), 12);

        PurchaseCreate purchase;
        purchase.productName = QStringLiteral("尿素");
        // Negative figures and a supplier id of 0 must be sent as given; 0 is a value here and
        // does not mean absent.
        purchase.quantity = -4;
        purchase.purchaseDate = QStringLiteral("2024-03-01");
        purchase.supplierId = 0;
        purchase.totalPurchasePrice = -20;
        purchase.note = QStringLiteral("退");
        await(StockRecordOps::purchases().create(purchase.toBody()));
        QCOMPARE(server().requestsTo("POST", QStringLiteral("/api/purchases")).last().body,
                 QByteArray(R"({"productName":"尿素","quantity":-4.0,"purchaseDate":"2024-03-01","supplierId":0,)"
                            R"("totalPurchasePrice":-20.0,"note":"退"})"));

        // Fields that were not set are left out of the request body, unlike in a record's
        // toJson(), which writes them as null.
        const StockRecordBody bare = recordBody(QStringLiteral("尿素"), 2);
        await(StockRecordOps::sales().create(bare));
        QCOMPARE(server().requestsTo("POST", QStringLiteral("/api/sales")).last().body,
                 QByteArray(R"({"productName":"尿素","quantity":2.0})"));

        // The body is the same type for all kinds, and the kind's operations choose the keys: for
        // returns the party 3 goes out as customerId, the date as returnDate and 9.9 as
        // totalReturnPrice.
        const StockRecordBody full = recordBody(QStringLiteral("尿素"), 1.5, 3, QStringLiteral("2024-03-01"), 9.9, QStringLiteral("n"));
        await(StockRecordOps::returns().update(12, full));
        QCOMPARE(server().requestsTo("PUT", QStringLiteral("/api/returns/12")).last().body,
                 QByteArray(R"({"productName":"尿素","quantity":1.5,"customerId":3,"returnDate":"2024-03-01",)"
                            R"("totalReturnPrice":9.9,"note":"n"})"));

        await(StockRecordOps::sales().list(1, 1000));
        QCOMPARE(server().requestsTo("GET", QStringLiteral("/api/sales")).last().rawQuery, QStringLiteral("page=1&page_size=1000"));

        // Numbers JSON cannot carry are refused before anything is sent.
        const int sent = server().requests().size();
        const StockRecordBody nan = recordBody(QStringLiteral("尿素"), std::nan(""));
        errorOf(StockRecordOps::sales().create(nan));
        QCOMPARE(server().requests().size(), sent);
    }

    // Works on the models alone, with no request. Unset optionals are written as null in their
    // fixed place, and created_at keeps its snake_case name beside the camelCase keys.
    void recordJsonKeepsItsKeyOrder() {
        Sale sale;
        sale.id = 1;
        sale.userId = 2;
        sale.productName = QStringLiteral("A");
        sale.quantity = 1;
        QCOMPARE(JsonUtils::dump(sale.toJson()),
                 QStringLiteral(R"({"id":1,"userId":2,"productName":"A","quantity":1.0,"customerId":null,"saleDate":null,)"
                                R"("totalSalePrice":null,"note":null,"created_at":null})"));
        Purchase purchase = Purchase::fromJson(JsonUtils::parse(QByteArrayLiteral(
            R"({"id":1,"userId":2,"productName":"A","supplier_id":5,"purchaseDate":"d","created_at":"c"})")));
        QCOMPARE(purchase.quantity, 0.0); // absent
        // The order belongs to the kind: a purchase writes its date before its supplier, a sale
        // its customer before its date. The supplier_id read above comes back out as supplierId.
        QCOMPARE(JsonUtils::dump(purchase.toJson()),
                 QStringLiteral(R"({"id":1,"userId":2,"productName":"A","quantity":0.0,"purchaseDate":"d","supplierId":5,)"
                                R"("totalPurchasePrice":null,"note":null,"created_at":"c"})"));
        const Return ret = Return::fromJson(JsonUtils::parse(QByteArrayLiteral(
            R"({"id":1,"userId":2,"productName":"A","quantity":3,"return_date":"d","total_return_price":4.5})")));
        QCOMPARE(ret.returnDate, std::optional<QString>(QStringLiteral("d")));
        QCOMPARE(ret.totalReturnPrice, std::optional<double>(4.5));
        // A party id of the wrong type throws; it is neither converted to 4 nor taken as absent.
        // The missing quantity is not the cause, since the purchase above reads without one.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Sale::fromJson(JsonUtils::parse(QByteArrayLiteral(
                                                    R"({"id":1,"userId":2,"productName":"A","customerId":"4"})"))));
    }
};

// Creates a QCoreApplication, so the tests run with an event loop but no display. The .moc include
// after it is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstStockRecordServer)
#include "tst_stock_record_server.moc"
