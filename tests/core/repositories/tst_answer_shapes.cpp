// What the repositories make of a success answer of the wrong shape and of a local read that
// fails: a failure the user can read (the malformed-answer text, the number-range text, the
// database's cause), never records, never empty books, never the envelope's "ok".
#include "database/db.h"
#include "dual_mode_workspace.h"
#include "repositories/customer_repository.h"
#include "repositories/product_repository.h"
#include "repositories/sale_repository.h"
#include "test_support.h"
#include "utils/read_all_pages.h"

#include <QtTest>

#include <functional>

namespace {

// One read of a repository, reduced to "it failed with this error" (or no error).
struct ShapeRead {
    QString path; // the route the answer is scripted on
    std::function<std::optional<ApiError>(qint64 productId)> run;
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

QMap<QString, ShapeRead> shapeReads() {
    return {
        {QStringLiteral("sales page"),
         {QStringLiteral("/api/sales"), [](qint64) { SaleRepository r; return failureOfRead(r.getSales(1, 20)); }}},
        {QStringLiteral("every sale"),
         {QStringLiteral("/api/sales"),
          [](qint64) {
              SaleRepository r;
              auto page = [&r](int p) { return r.getSales(p, 20); };
              return failureOfRead(readAllPages(page, 20));
          }}},
        {QStringLiteral("every customer"),
         {QStringLiteral("/api/customers/all"), [](qint64) { CustomerRepository r; return failureOfRead(r.getAllCustomers()); }}},
        {QStringLiteral("one product"),
         {QString(), [](qint64 id) { ProductRepository r; return failureOfRead(r.getProduct(id)); }}},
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
            if (read != QStringLiteral("one product")) {
                QTest::newRow(r + ": list member missing") << read << QByteArray(R"({"success":true,"data":{}})") << malformed;
                QTest::newRow(r + ": list member null")
                    << read << QByteArray(R"({"success":true,"data":{"items":null,"customers":null,"total":0}})") << malformed;
                QTest::newRow(r + ": list member not a list")
                    << read << QByteArray(R"({"success":true,"data":{"items":{},"customers":{},"total":0}})") << malformed;
            }
        }
        // Figures beyond the books, on a list and on one record.
        QTest::newRow("sales page: 1.7e308")
            << "sales page"
            << QByteArray(R"({"success":true,"data":{"items":[{"id":1,"userId":1,"productName":"尿素","quantity":1,)"
                          R"("totalSalePrice":1.7e308}],"total":1,"page":1,"page_size":20,"total_pages":1}})")
            << QStringLiteral("服务器的回答中有超出范围的数值");
        QTest::newRow("one product: stock 5e-324")
            << "one product" << QByteArray(R"({"success":true,"data":{"id":1,"userId":1,"name":"尿素","stock":5e-324}})")
            << QStringLiteral("服务器的回答中有超出范围的数值");
    }
    void wrongShapesAreFailures() {
        QFETCH(QString, read);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts hostile answers");
        const qint64 product = ws.addProduct(QStringLiteral("尿素"), 100);
        const ShapeRead shape = shapeReads().value(read);
        const QString path = shape.path.isEmpty() ? QStringLiteral("/api/products/%1").arg(product) : shape.path;
        ws.server().script("GET", path, FakeReply::raw(200, body, "application/json"), -1);
        const std::optional<ApiError> e = shape.run(product);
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
            const std::optional<ApiError> e = shape.run(product);
            QVERIFY2(!e, e ? qPrintable(e->diagnostic()) : "");
        }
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
