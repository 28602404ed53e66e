// Product, income and remittance records: reading server JSON, the bodies' keys and their
// constructor rules, and the two text enumerations.
#include "models/records/income.h"
#include "models/records/product.h"
#include "models/records/remittance.h"
#include "models/records/sale.h"

#include <QtTest>

// The slots share no fixture: each builds its own input, and the records are mostly compared
// through their complete JSON text, which pins key order, defaults and number format at once.
class TstRecordModels : public QObject {
    Q_OBJECT

private slots:
    // Local rows of statements whose columns come in different orders, one after the other,
    // kept whole or read as they are stepped: each record is read from its own statement's
    // columns (a reader looks them up once per statement), and a figure beyond the books'
    // bounds still fails the reading.
    void localRowsAreReadByTheirOwnStatementsColumns() {
        // The selects below consist of constants only, so the database needs no tables or rows.
        std::unique_ptr<Db> d = Db::openInMemory();
        // The second select is the exact reverse of the first. Column positions remembered from
        // the first would put created_at's 't' where the id belongs. The third moves the two
        // nullable columns to the front and leaves them null.
        const QStringList selects{
            QStringLiteral("SELECT 1 AS id, 2 AS userId, '尿素' AS productName, 3.5 AS quantity, 4 AS customerId, "
                           "'2024-03-05' AS saleDate, 12.5 AS totalSalePrice, '备注' AS note, 't' AS created_at"),
            QStringLiteral("SELECT 't' AS created_at, '备注' AS note, 12.5 AS totalSalePrice, '2024-03-05' AS saleDate, "
                           "4 AS customerId, 3.5 AS quantity, '尿素' AS productName, 2 AS userId, 1 AS id"),
            QStringLiteral("SELECT NULL AS note, NULL AS totalSalePrice, 1 AS id, 2 AS userId, '尿素' AS productName, "
                           "3.5 AS quantity, 4 AS customerId, '2024-03-05' AS saleDate, 't' AS created_at"),
        };
        // The first two texts are identical because column order must not show in the record. The
        // third differs only in its two nulls.
        const QStringList expected{
            QStringLiteral(R"({"id":1,"userId":2,"productName":"尿素","quantity":3.5,"customerId":4,"saleDate":"2024-03-05","totalSalePrice":12.5,"note":"备注","created_at":"t"})"),
            QStringLiteral(R"({"id":1,"userId":2,"productName":"尿素","quantity":3.5,"customerId":4,"saleDate":"2024-03-05","totalSalePrice":12.5,"note":"备注","created_at":"t"})"),
            QStringLiteral(R"({"id":1,"userId":2,"productName":"尿素","quantity":3.5,"customerId":4,"saleDate":"2024-03-05","totalSalePrice":null,"note":null,"created_at":"t"})"),
        };
        for (int round = 0; round < 2; ++round) // a second round meets the statements again
            for (qsizetype i = 0; i < selects.size(); ++i) {
                // First way of reading: the complete row is fetched and handed to Sale::fromRow.
                const Row row = d->query(selects.at(i)).first();
                QCOMPARE(QString::fromStdString(Sale::fromRow(row).toJson().dump()), expected.at(i));
                // Second way: the record is read from the cursor while the statement is being
                // stepped, using Sale::keys() to name the columns. A failing QCOMPARE in here
                // returns from the lambda only, so the loops go on.
                d->forEachRow(selects.at(i), {}, [&](const Db::Cursor &stepped) {
                    const Sale sale = Sale::fromRecord(StockRecord::fromRow(stepped, Sale::keys()));
                    QCOMPARE(QString::fromStdString(sale.toJson().dump()), expected.at(i));
                });
            }
        // 1e300 is a valid double, so SQLite delivers it and the refusal has to come from the
        // record reader's bound. The other columns are present so that nothing else is missing.
        const QString beyond = QStringLiteral("SELECT 1 AS id, 2 AS userId, '尿素' AS productName, 1e300 AS quantity, "
                                              "NULL AS customerId, NULL AS saleDate, NULL AS totalSalePrice, NULL AS note, "
                                              "NULL AS created_at");
        QVERIFY_THROWS_EXCEPTION(JsonRangeError, Sale::fromRow(d->query(beyond).first()));
        // The result is dropped on purpose: the bound is already checked while the StockRecord is
        // read, before a Sale is made from it.
        auto readStepped = [](const Db::Cursor &row) { StockRecord::fromRow(row, Sale::keys()); };
        // The exception thrown in the callback has to pass out through forEachRow to reach the
        // caller.
        QVERIFY_THROWS_EXCEPTION(JsonRangeError, d->forEachRow(beyond, {}, readStepped));

        // A reader without kind keys (products) alike.
        const QStringList products{
            QStringLiteral("SELECT 1 AS id, 2 AS userId, '尿素' AS name, NULL AS description, 5 AS stock, '瓶' AS unit, "
                           "NULL AS supplierId, 3 AS version, 'c' AS created_at, 'u' AS updated_at"),
            QStringLiteral("SELECT 'u' AS updated_at, 'c' AS created_at, 3 AS version, NULL AS supplierId, '瓶' AS unit, "
                           "5 AS stock, NULL AS description, '尿素' AS name, 2 AS userId, 1 AS id"),
        };
        // Both column orders must give one and the same text. The integer 5 in the stock column
        // comes out as the real 5.0.
        for (const QString &select : products)
            QCOMPARE(QString::fromStdString(Product::fromRow(d->query(select).first()).toJson().dump()),
                     QStringLiteral(R"({"id":1,"userId":2,"name":"尿素","description":null,"stock":5.0,"unit":"瓶","supplierId":null,"version":3,"created_at":"c","updated_at":"u"})"));
    }

    void productReadsWithDefaultsAndFallbacks_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // toJson, or "" when the read fails
        // user_id and supplier_id are accepted in place of the camelCase keys. What is absent
        // falls back to stock 0.0, unit 公斤 and version 1, and the output always uses camelCase for
        // the two ids.
        QTest::newRow("minimal, snake_case ids")
            << R"({"id":1,"user_id":2,"name":"尿素","supplier_id":3})"
            << R"({"id":1,"userId":2,"name":"尿素","description":null,"stock":0.0,"unit":"公斤","supplierId":3,"version":1,"created_at":null,"updated_at":null})";
        // With both spellings present userId wins, giving 2 and not 9. The unknown unit 克 turns
        // into 公斤 without an error.
        QTest::newRow("camelCase first, unknown unit, integer stock")
            << R"({"id":1,"userId":2,"user_id":9,"name":"尿素","unit":"克","stock":5,"version":4,"supplierId":null,"created_at":"t"})"
            << R"({"id":1,"userId":2,"name":"尿素","description":null,"stock":5.0,"unit":"公斤","supplierId":null,"version":4,"created_at":"t","updated_at":null})";
        // A null stock counts as absent and gives 0.0, in contrast to the text stock below, which
        // is an error.
        QTest::newRow("null stock, known unit")
            << R"({"id":1,"userId":2,"name":"尿素","stock":null,"unit":"瓶"})"
            << R"({"id":1,"userId":2,"name":"尿素","description":null,"stock":0.0,"unit":"瓶","supplierId":null,"version":1,"created_at":null,"updated_at":null})";
        // The owner has no default: without userId or user_id the read fails.
        QTest::newRow("no user") << R"({"id":1,"name":"尿素"})" << "";
        // Text is not converted to a number, even when it looks like one.
        QTest::newRow("text stock") << R"({"id":1,"userId":2,"name":"尿素","stock":"5"})" << "";
    }
    void productReadsWithDefaultsAndFallbacks() {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // Parsed ahead of the check, so a syntax error in a row's own text cannot pass for the
        // reader's refusal.
        const Json input = JsonUtils::parse(json);
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, Product::fromJson(input));
            return;
        }
        QCOMPARE(JsonUtils::dump(Product::fromJson(input).toJson()), expected);
    }

    // The two bodies treat unset fields differently. The create body leaves out description and
    // supplierId when they are unset, while the update body writes stock and unit with their
    // defaults, so a caller who forgets stock sends 0.0.
    void productBodiesWriteTheirKeys() {
        ProductCreate create;
        create.name = QStringLiteral("尿素");
        create.stock = 2.5;
        create.unit = ProductUnit::jin;
        QCOMPARE(JsonUtils::dump(create.toJson()), QStringLiteral(R"({"name":"尿素","stock":2.5,"unit":"斤"})"));
        ProductUpdate update;
        update.name = QStringLiteral("尿素");
        update.description = QStringLiteral("说明");
        update.supplierId = 3;
        update.version = 7;
        update.syncSupplier = true;
        QCOMPARE(JsonUtils::dump(update.toJson()),
                 QStringLiteral(R"({"name":"尿素","description":"说明","stock":0.0,"unit":"公斤","supplierId":3,"version":7,"syncSupplier":true})"));
    }

    void enumerationsReadTheirDisplayTexts() {
        // Lookup goes by the display text. The identifier "bag" is unknown to it, as is a null
        // string, and both end up as kilogram.
        QCOMPARE(ProductUnit::fromString(QStringLiteral("袋")), ProductUnit::bag);
        QCOMPARE(ProductUnit::fromString(QString()), ProductUnit::kilogram);
        QCOMPARE(ProductUnit::fromString(QStringLiteral("bag")), ProductUnit::kilogram);
        // A bare enumerator has no member functions, so it is wrapped in the class before its text
        // is asked for.
        QCOMPARE(ProductUnit(ProductUnit::piece).displayText(), QStringLiteral("件"));
        QCOMPARE(ProductUnit(ProductUnit::jin).toString(), QStringLiteral("ProductUnit.jin"));
        QCOMPARE(PaymentMethod::fromString(QStringLiteral("银行卡")), PaymentMethod::bankCard);
        // An unknown payment method falls back to cash, just as an unknown unit falls back to
        // kilogram.
        QCOMPARE(PaymentMethod::fromString(QStringLiteral("支付宝")), PaymentMethod::cash);
        QCOMPARE(PaymentMethod(PaymentMethod::wechat).displayText(), QStringLiteral("微信转账"));
        QCOMPARE(PaymentMethod(PaymentMethod::bankCard).toString(), QStringLiteral("PaymentMethod.bankCard"));
    }

    void moneyRecordsReadWithDefaults() {
        // customer_id 0 must stay 0 and not become null, whereas the absent employee does read as
        // null. The unknown method 支付宝 is written back as 现金.
        const Income income = Income::fromJson(
            JsonUtils::parse(QByteArray(R"({"id":1,"user_id":2,"income_date":"2024-03-01","customer_id":0,"payment_method":"支付宝"})")));
        QCOMPARE(JsonUtils::dump(income.toJson()),
                 QStringLiteral(R"({"id":1,"userId":2,"incomeDate":"2024-03-01","customerId":0,"amount":0.0,"discount":0.0,)"
                                R"("employeeId":null,"paymentMethod":"现金","note":null,"created_at":null})"));
        // The date is required, unlike amount and discount, which default to 0.0.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Income::fromJson(JsonUtils::parse(QByteArray(R"({"id":1,"userId":2})"))));
        // Key spellings may be mixed within one object: supplier_id is snake_case here while the
        // others are camelCase.
        const Remittance remittance = Remittance::fromJson(
            JsonUtils::parse(QByteArray(R"({"id":1,"userId":2,"remittanceDate":"2024-03-01","supplier_id":4,"amount":12,"paymentMethod":"微信转账"})")));
        QCOMPARE(JsonUtils::dump(remittance.toJson()),
                 QStringLiteral(R"({"id":1,"userId":2,"remittanceDate":"2024-03-01","supplierId":4,"amount":12.0,)"
                                R"("employeeId":null,"paymentMethod":"微信转账","note":null,"created_at":null})"));
    }

    void incomeBodiesRoundAndDropTheDiscountOfRefunds() {
        // A negative amount is a refund, and the constructor sets its discount to 0 whatever was
        // passed: -50 with 5 gives 0.0.
        const IncomeCreate refund({.incomeDate = QStringLiteral("2024-03-01"), .amount = -50, .discount = 5});
        QCOMPARE(refund.discount, 0.0);
        // 0.1 + 0.2 is 0.30000000000000004 in binary and must be rounded to 0.3. The double
        // nearest to 1.005 lies slightly below it, so it rounds to 1.0 and not to 1.01.
        const IncomeCreate sale({.incomeDate = QStringLiteral("2024-03-01"), .amount = 0.1 + 0.2, .discount = 1.005});
        QCOMPARE(sale.amount, 0.3);
        QCOMPARE(sale.discount, 1.0);
        // The text shows the exact digits, where QCOMPARE on doubles tolerates a small relative
        // difference. Unset customer, employee and note are left out of the body.
        QCOMPARE(JsonUtils::dump(sale.toJson()),
                 QStringLiteral(R"({"incomeDate":"2024-03-01","amount":0.3,"discount":1.0,"paymentMethod":"现金"})"));

        // The refund rule replaces the discount with a set 0.0, not with an empty optional.
        QCOMPARE(IncomeUpdate({.amount = -50, .discount = 5}).discount, std::optional<double>(0.0));
        // Without an amount the update cannot be recognised as a refund, so the discount stays as
        // given.
        QCOMPARE(IncomeUpdate({.discount = 5}).discount, std::optional<double>(5.0));
        // employeeId appears as 0 although it was not set, while the unset date, amount, discount
        // and note are left out. The given customerId 0 is written, not mistaken for unset.
        QCOMPARE(JsonUtils::dump(IncomeUpdate({.customerId = 0, .paymentMethod = PaymentMethod::wechat}).toJson()),
                 QStringLiteral(R"({"customerId":0,"employeeId":0,"paymentMethod":"微信转账"})"));
        // A supplierId of 0 is likewise a value to send, and the amount is rounded as in the
        // income bodies.
        QCOMPARE(JsonUtils::dump(RemittanceUpdate({.supplierId = 0, .amount = 0.1 + 0.2, .employeeId = 3}).toJson()),
                 QStringLiteral(R"({"supplierId":0,"amount":0.3,"employeeId":3})"));
        // A create body writes the amount even when it was not set, as 0.0, together with the
        // default method. Only the unset employee is missing.
        QCOMPARE(JsonUtils::dump(RemittanceCreate({.remittanceDate = QStringLiteral("2024-03-01"), .supplierId = 0, .note = QStringLiteral("n")})
                                     .toJson()),
                 QStringLiteral(R"({"remittanceDate":"2024-03-01","supplierId":0,"amount":0.0,"paymentMethod":"现金","note":"n"})"));
    }
};

// Nothing here needs a window system, so a core application is enough.
QTEST_GUILESS_MAIN(TstRecordModels)
#include "tst_record_models.moc"
