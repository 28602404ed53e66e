// The supplier statement's data half: the rows of purchases and remittances, the supplier and
// calendar-day window, the order, the figures with the payable balance, the day sums and the
// CSV text.

#include "books/statements/party_statement.h"
#include "books/statements/statement_rows.h"
#include "export/statement_csv.h"

#include <QDateTime>
#include <QtTest>

#include <chrono>

using namespace StatementRows;

namespace {

// The instant is carried over in whole milliseconds since the epoch. A QDateTime built without a
// zone is local time, so the instant differs from machine to machine, while a writer that formats
// local time gives the same 10:00:00 back in any zone.
std::chrono::system_clock::time_point at(const QDateTime &when) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}
// It must lie after the latest dated fixture, 2024-05-11 in dateWindow: records without a readable
// date sort as now and are expected behind the dated ones. The CSV tests also spell it out in
// their export time line, so changing it changes their expected texts.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
// The instant is worked out once and captured by value, so the returned clock does not depend on
// this function's local variable and gives the same time however often the writer asks.
Clock fixedClock() {
    const auto now = at(kNow);
    return [now] { return now; };
}
// The builders below give their records this supplier unless told otherwise. The tests use id 4
// for a foreign supplier, so the two numbers have to stay different.
constexpr qint64 kSupplier = 3;

// Quantity and total are set independently, so a test can give a return either sign of total. A
// total of nullopt is a purchase without a price, and a supplier of nullopt one that belongs to
// nobody; a date of nullopt leaves it undated.
Purchase purchase(qint64 id, std::optional<QString> date, double quantity, std::optional<double> total,
                  std::optional<qint64> supplier = kSupplier, const QString &product = QStringLiteral("尿素")) {
    Purchase p;
    p.id = id;
    p.productName = product;
    p.quantity = quantity;
    p.supplierId = supplier;
    p.purchaseDate = date;
    p.totalPurchasePrice = total;
    return p;
}
// The employee comes before the supplier, so a record of another supplier has to state its handler
// too: remittance(9, date, 5, 9, 4) is an amount of 5, handled by employee 9, to supplier 4. The
// payment method is fixed and shows as "银行卡" in the texts the tests expect.
Remittance remittance(qint64 id, const QString &date, double amount, std::optional<qint64> employee = {},
                      std::optional<qint64> supplier = kSupplier) {
    Remittance r;
    r.id = id;
    r.remittanceDate = date;
    r.supplierId = supplier;
    r.amount = amount;
    r.employeeId = employee;
    r.paymentMethod = PaymentMethod::bankCard;
    return r;
}

// The supplier's statement of the test's supplier, as its screen builds it.
QList<Json> supplierRows(const PartyStatement::Records &records, const std::optional<DayRange> &range, bool descending) {
    // kNow is passed in as the current time, so the place of undated records does not depend on
    // when the test runs.
    return PartyStatement::buildRows(Counterparty::supplier, records, kSupplier, range, descending, at(kNow));
}
// The side is an argument here as it is in supplierRows; both have to name the supplier for the
// balance to be the payable one.
Summary supplierSummary(const QList<Json> &rows) { return calculateSummary(rows, Counterparty::supplier); }

// Kind name and signed amount are joined into one string per row, so a single comparison checks
// the order, the kind and the sign together. The last argument puts the ¥ in; amountTexts shows
// the same function without it.
QStringList amounts(const QList<Json> &rows) {
    QStringList out;
    for (const Json &row : rows)
        out << text(row, "typeName") + u' ' + formatRecordAmount(type(row), amount(row), true);
    return out;
}

} // namespace

// Qt Test runs the private slots one by one and calls a slot with a _data partner once per row of
// its table. The slots build their own records and share nothing but the constants and helpers
// above, so their order does not matter.
class TstSupplierStatement : public QObject {
    Q_OBJECT
private slots:
    // Kinds follow signs; quantities and amounts are magnitudes.
    void rowKinds_data() {
        QTest::addColumn<QString>("record"); // "p" purchase, "r" remittance
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("color");
        // The remittance rows further down carry a quantity of 0.0 just to fill the column;
        // rowKinds does not hand it on.
        QTest::newRow("purchase") << "p" << 10.0 << 1000.0 << "purchase" << "采购" << 1000.0 << "green";
        // A return may be stored with a negative or a positive total. The sign of the quantity
        // decides the kind, and -200 as well as 200 comes out as an amount of 200.
        QTest::newRow("return stored negative") << "p" << -2.0 << -200.0 << "purchase_return" << "退货" << 200.0 << "orange";
        QTest::newRow("return stored positive") << "p" << -2.0 << 200.0 << "purchase_return" << "退货" << 200.0 << "orange";
        // Only a quantity below 0 makes a return, so 0 is still a purchase.
        QTest::newRow("quantity 0") << "p" << 0.0 << 5.0 << "purchase" << "采购" << 5.0 << "green";
        QTest::newRow("remittance") << "r" << 0.0 << 500.0 << "remittance_positive" << "汇款" << 500.0 << "blue";
        QTest::newRow("refund") << "r" << 0.0 << -50.0 << "remittance_negative" << "退款" << 50.0 << "red";
        // The kind is judged on the amount rounded to two decimals: -0.004 becomes 0.00, which is
        // not negative, so the row is a remittance and not a refund. The row's own amount stays
        // unrounded, 0.004.
        QTest::newRow("refund rounding to 0.00") << "r" << 0.0 << -0.004 << "remittance_positive" << "汇款" << 0.004 << "blue";
    }
    void rowKinds() {
        QFETCH(QString, record);
        QFETCH(double, quantity);
        QFETCH(double, value);
        QFETCH(QString, type);
        QFETCH(QString, typeName);
        QFETCH(double, amount);
        QFETCH(QString, color);
        // The empty second argument leaves the row builders without names to look up. Kind, amount
        // and colour do not depend on them.
        const Json row = record == QLatin1String("p")
                             ? PartyStatement::purchaseRow(purchase(1, QStringLiteral("2024-05-01"), quantity, value), {})
                             : PartyStatement::remittanceRow(remittance(1, QStringLiteral("2024-05-01"), value), {});
        // The namespace is written out because the fetched variables type and amount hide the
        // functions of the same names; an unqualified call would not compile. text has no such
        // variable beside it.
        QCOMPARE(StatementRows::type(row), type);
        QCOMPARE(text(row, "typeName"), typeName);
        QCOMPARE(StatementRows::amount(row), amount);
        QCOMPARE(text(row, "color"), color);
        // A remittance has no goods, so its product fields must be present and null: at() throws
        // on a missing key.
        if (record == QLatin1String("p"))
            QCOMPARE(row.at("quantity").get<double>(), std::abs(quantity));
        else
            QVERIFY(row.at("quantity").is_null() && row.at("productName").is_null() && row.at("unit").is_null());
    }

    // The main fixture, the sums of each kind and the balance; a remittance of -0.004 adds
    // nothing once rounded; a purchase without a price counts 0.
    void figures() {
        PartyStatement::Records records;
        records.purchases = {purchase(1, QStringLiteral("2024-05-01"), 10, 1000),
                             purchase(2, QStringLiteral("2024-05-02"), -2, -200),
                             purchase(3, QStringLiteral("2024-05-02"), 1, std::nullopt)};
        records.remittances = {remittance(4, QStringLiteral("2024-05-03"), 500),
                               remittance(5, QStringLiteral("2024-05-04"), -50),
                               remittance(6, QStringLiteral("2024-05-04"), -0.004)};
        const QList<Json> rows = supplierRows(records, std::nullopt, true);
        // The supplier's figures under the customer's names: purchases in totalSales,
        // remittances in totalIncome, the payable balance in receivableBalance.
        const Summary s = supplierSummary(rows);
        QCOMPARE(s.totalSales, 1000.0);
        QCOMPARE(s.totalReturns, 200.0);
        // The 0.0 stands for what record 6 adds. It counts as a remittance, and its 0.004 is
        // rounded to 0.00 before the sum; added unrounded, the total would be 500.004.
        QCOMPARE(s.totalIncome, 0.0 + 500.0);
        QCOMPARE(s.totalRefund, 50.0);
        QCOMPARE(s.totalDiscount, 0.0);
        // 1000 purchased - 200 returned - 500 remitted + 50 refunded = 350 still owed.
        QCOMPARE(s.receivableBalance, 350.0);
        // Descending turns the days round but not the rows of one day: 5 stays before 6 and 2
        // before 3, as in the records. The signs of zero amounts differ by kind: the remittance
        // that rounds to 0.00 loses its minus, the purchase without a price keeps its plus.
        QCOMPARE(amounts(rows), (QStringList{"退款 +¥50.00", "汇款 ¥0.00", "汇款 -¥500.00", "退货 -¥200.00",
                                             "采购 +¥0.00", "采购 +¥1000.00"}));
        // A negative balance, and a statement without rows.
        QCOMPARE(supplierSummary({PartyStatement::remittanceRow(remittance(1, QStringLiteral("2024-05-01"), 12.5), {})})
                     .receivableBalance,
                 -12.5);
        QCOMPARE(supplierSummary({}).receivableBalance, 0.0);
    }

    // The supplier's records only; the unit of a product no loaded product is named after is
    // "斤"; the handler of an id 0, a deleted one or none is "", the first of two alike kept.
    void supplierUnitsAndHandlers() {
        PartyStatement::Records records;
        Product urea;
        urea.name = QStringLiteral("尿素");
        urea.unit = ProductUnit::bag;
        Product ureaAgain = urea;
        ureaAgain.unit = ProductUnit::kilogram;
        // Both products have the same name. The unit is looked up by name and the first one wins,
        // so the expected unit is "袋" and not the kilogram of the second.
        records.products = {urea, ureaAgain};
        Employee zhang;
        zhang.id = 9;
        zhang.name = QStringLiteral("张三");
        Employee zhangAgain = zhang;
        zhangAgain.name = QStringLiteral("张三二");
        // The two employees share id 9 and differ in name; as with the products, the first entry,
        // "张三", is the one kept.
        records.employees = {zhang, zhangAgain};
        // Purchase 1 finds the loaded product, 2 names a product that is not loaded and falls back
        // to "斤", 3 belongs to supplier 4 and 4 to none, so the last two are left out.
        records.purchases = {purchase(1, QStringLiteral("2024-05-01"), 1, 10),
                             purchase(2, QStringLiteral("2024-05-01"), 1, 20, kSupplier, QStringLiteral("磷肥")),
                             purchase(3, QStringLiteral("2024-05-01"), 1, 30, 4),
                             purchase(4, QStringLiteral("2024-05-01"), 1, 40, std::nullopt)};
        // Handlers in turn: 9 is known, 0 and 77 match no employee, record 8 has none. Records 9
        // and 10 have the known handler but another supplier or none, so they must not appear.
        // With the two purchases that makes 6 rows.
        records.remittances = {remittance(5, QStringLiteral("2024-05-01"), 1, 9),
                               remittance(6, QStringLiteral("2024-05-01"), 2, 0),
                               remittance(7, QStringLiteral("2024-05-01"), 3, 77),
                               remittance(8, QStringLiteral("2024-05-01"), 4),
                               remittance(9, QStringLiteral("2024-05-01"), 5, 9, 4),
                               remittance(10, QStringLiteral("2024-05-01"), 6, 9, std::nullopt)};
        const QList<Json> rows = supplierRows(records, std::nullopt, false);
        QCOMPARE(rows.size(), 6);
        QStringList seen;
        // One string per row: the unit for a purchase, handler and payment method for a
        // remittance. The records share one day, so the expected list also fixes that purchases
        // come before remittances.
        for (const Json &row : rows)
            seen << (isBusiness(row) ? text(row, "unit") : text(row, "employeeName") + u'|' + text(row, "paymentMethod"));
        QCOMPARE(seen, (QStringList{"袋", "斤", "张三|银行卡", "|银行卡", "|银行卡", "|银行卡"}));
    }

    // Calendar days, both ends included; under a range an undated or unreadable record is left
    // out, without one it sorts as now.
    void dateWindow_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QStringList>("kept");
        // The day appears twice because a purchase and a remittance both carry it. The row of
        // 23:00 belongs to the window's last day and sorts behind both, since the time of day
        // takes part in the order.
        QTest::newRow("one day") << QDate(2024, 5, 10) << QDate(2024, 5, 10)
                                 << QStringList{"2024-05-10", "2024-05-10", "2024-05-10T23:00:00"};
        // The neighbours 2024-02-29T12:00:00 and 2024-04-01 must stay out while
        // 2024-03-31T18:00:00 stays in, so neither edge of the window may be off by hours.
        QTest::newRow("a month") << QDate(2024, 3, 1) << QDate(2024, 3, 31)
                                 << QStringList{"2024-03-01", "2024-03-31", "2024-03-31T18:00:00"};
        QTest::newRow("after the data") << QDate(2025, 1, 1) << QDate(2025, 1, 31) << QStringList{};
    }
    void dateWindow() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QStringList, kept);
        PartyStatement::Records records;
        qint64 id = 0;
        for (const char *date : {"2024-05-09", "2024-05-09T12:00:00", "2024-05-10", "2024-05-10T23:00:00", "2024-05-11",
                                 "2024-02-29", "2024-02-29T12:00:00", "2024-03-01", "2024-03-31", "2024-03-31T18:00:00",
                                 "2024-04-01", "abc"})
            records.purchases.append(purchase(++id, QString::fromLatin1(date), 1, 1));
        records.purchases.append(purchase(++id, std::nullopt, 1, 1));
        records.remittances = {remittance(++id, QStringLiteral("2024-05-10"), 1), remittance(++id, QStringLiteral("abc"), 1)};
        const auto range = DayRange::custom(first, last);
        const QList<Json> rows = supplierRows(records, range, false);
        QStringList dates;
        for (const Json &row : rows)
            dates << text(row, "date");
        QCOMPARE(dates, kept);

        // No range: all of them, the undated and the unreadable ones as now (after the dated ones).
        const QList<Json> all = supplierRows(records, std::nullopt, false);
        // 12 purchases from the list, one undated and 2 remittances make 15. 12 of them have a
        // readable date, so index 11 is the last dated row and the remaining three sort as now.
        QCOMPARE(all.size(), 15);
        QCOMPARE(text(all.at(11), "date"), QStringLiteral("2024-05-11"));
        QCOMPARE(formatDate(all.last().value("date", Json())).isEmpty() || text(all.last(), "date") == u"abc", true);
    }

    // The per-day sums have no discount term; the balance formula is the statement's.
    void dailySums() {
        const QList<Json> day{PartyStatement::purchaseRow(purchase(1, QStringLiteral("2024-05-01"), 1, 100), {}),
                              PartyStatement::remittanceRow(remittance(2, QStringLiteral("2024-05-01"), 30), {}),
                              PartyStatement::remittanceRow(remittance(3, QStringLiteral("2024-05-01"), -20), {})};
        // 100 purchased - 0 returned - 30 remitted + 20 refunded = 90. The refund raises what is
        // owed, so it is added back.
        const DailySummary d = calculateDailySummary(day, Counterparty::supplier);
        QCOMPARE((QList<double>{d.salesAmount, d.returnsAmount, d.incomeAmount, d.refundAmount, d.discountAmount, d.dailyNet}),
                 (QList<double>{100, 0, 30, 20, 0, 90}));
        QCOMPARE((QList<int>{d.salesCount, d.returnsCount, d.incomeCount, d.refundCount}), (QList<int>{1, 0, 1, 1}));
    }

    // The export is compared as one string, so line ends, quoting, the empty lines and the lack of
    // a break after the formula are all checked. The balance in it is 1000 - 200 - 500 + 50 = 350.
    void csvText() {
        Purchase p = purchase(1, QStringLiteral("2024-03-02T09:00:00"), 2.5, 1000);
        // The break inside the note stays a bare \n within quotes, while the lines of the file end
        // in \r\n.
        p.note = QStringLiteral("第一行\n第二行");
        Purchase back = purchase(2, QStringLiteral("2024-03-03"), -2, -200);
        Remittance paid = remittance(3, QStringLiteral("2024-03-04"), 500);
        Remittance refund = remittance(4, QStringLiteral("2024-03-05"), -50, 9);
        Employee zhang;
        zhang.id = 9;
        zhang.name = QStringLiteral("张三");
        // Both remittances get this table, but only the refund has handler 9; the other one's
        // handler column stays empty.
        const QHash<qint64, QString> employees = partyNamesById({zhang});
        StatementCsv::Input input;
        input.party = StatementRows::Counterparty::supplier;
        input.rows = {PartyStatement::purchaseRow(p, {}), PartyStatement::purchaseRow(back, {}),
                      PartyStatement::remittanceRow(paid, employees), PartyStatement::remittanceRow(refund, employees)};
        input.summary = supplierSummary(input.rows);
        input.range = DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31));
        // The comma makes the writer quote the whole line, label included, as one field.
        input.partyName = QStringLiteral("甲,乙");
        input.username = QStringLiteral("李四");
        const QString expected = QStringLiteral(
            "供应商对账单 - 用户: 李四\r\n"
            "导出时间: 2024-06-01 10:00:00\r\n"
            "\"供应商: 甲,乙\"\r\n"
            "日期筛选: 日期范围 (2024-03-01 至 2024-03-31)\r\n"
            "\r\n"
            "日期,类型,产品,数量,单位,金额,付款方式,经手人,备注\r\n"
            "2024-03-02,采购,尿素,2.5,斤,+1000.00,,,\"第一行\n第二行\"\r\n"
            "2024-03-03,退货,尿素,2,斤,-200.00,,,\r\n"
            "2024-03-04,汇款,,,,-500.00,银行卡,,\r\n"
            "2024-03-05,退款,,,,+50.00,银行卡,张三,\r\n"
            "\r\n"
            "汇总信息\r\n"
            "采购总额,+1000.00\r\n"
            "退货总额,-200.00\r\n"
            "汇款金额,-500.00\r\n"
            "退款金额,+50.00\r\n"
            "应付余额,+350.00\r\n"
            "\r\n"
            "计算公式: 应付余额 = 采购总额 - 退货总额 - 汇款金额 + 退款金额");
        QCOMPARE(StatementCsv::build(input, fixedClock()), expected);
    }

    // With no user, range, rows or summary set, the writer falls back to "未知用户", "所有日期" and zero
    // figures. Zero keeps the plus of purchases, refunds and the balance, but returns and
    // remittances show 0.00 without a minus.
    void csvWithoutRowsOrUser() {
        StatementCsv::Input input;
        input.party = StatementRows::Counterparty::supplier;
        input.partyName = QStringLiteral("丰收农资");
        const QStringList lines = StatementCsv::build(input, fixedClock()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines, (QStringList{"供应商对账单 - 用户: 未知用户", "导出时间: 2024-06-01 10:00:00", "供应商: 丰收农资",
                                     "日期筛选: 所有日期", "", "日期,类型,产品,数量,单位,金额,付款方式,经手人,备注", "",
                                     "汇总信息", "采购总额,+0.00", "退货总额,0.00", "汇款金额,0.00", "退款金额,+0.00",
                                     "应付余额,+0.00", "", "计算公式: 应付余额 = 采购总额 - 退货总额 - 汇款金额 + 退款金额"}));
    }

    // The sign comes from the kind, not from the number: the amounts go in as magnitudes, and a
    // refund of 50 reads +50.00.
    void amountTexts() {
        QCOMPARE(formatRecordAmount(QStringLiteral("purchase"), 1000, true), QStringLiteral("+¥1000.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("purchase_return"), 200, true), QStringLiteral("-¥200.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("remittance_positive"), 500), QStringLiteral("-500.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("remittance_negative"), 50), QStringLiteral("+50.00"));
        // A whole real loses its ".0", and binary noise is not shown: 0.1 + 0.2 is
        // 0.30000000000000004 as a double and reads 0.3.
        QCOMPARE(formatNumber(Json(2.0)), QStringLiteral("2"));
        QCOMPARE(formatNumber(Json(2.5)), QStringLiteral("2.5"));
        QCOMPARE(formatNumber(Json(0.1 + 0.2)), QStringLiteral("0.3"));
    }
};

// A QCoreApplication is enough, as no widget is created. The .moc include below is needed because
// the Q_OBJECT class is declared in a .cpp; without it the class's meta-object code would be
// missing at link time.
QTEST_GUILESS_MAIN(TstSupplierStatement)
#include "tst_supplier_statement.moc"
