// The customer sales records' data half: the customer's rows by product and by day, the text
// order with the tie between sales and returns, the nine figures, the units and the CSV.

#include "books/party_records.h"

#include <QDateTime>
#include <QtTest>

using namespace PartyRecords;
using namespace CustomerRecords;

namespace {

// The moment every CSV in these tests claims as its export time. It is local time.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
// Returns a clock that stands still at kNow. Going through milliseconds since the epoch keeps the
// instant, so printing it in local time gives 10:00:00 in any time zone. The lambda holds its own
// copy of the time point.
Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

constexpr qint64 kCustomer = 7;
constexpr qint64 kSupplier = 3;

// An empty date makes an undated sale and an empty total a sale with no amount recorded. Passing
// std::nullopt as the customer gives a sale that belongs to nobody. Fields not named here keep the
// defaults of Sale.
Sale sale(std::optional<QString> date, double quantity = 1, std::optional<double> total = 10,
          const QString &product = QStringLiteral("化肥"), std::optional<qint64> customer = kCustomer) {
    Sale s;
    s.productName = product;
    s.quantity = quantity;
    s.saleDate = date;
    s.totalSalePrice = total;
    s.customerId = customer;
    return s;
}
// A return is its own record with a positive quantity and amount; the minus appears only when the
// row is shown or the net is taken.
Return ret(std::optional<QString> date, double quantity = 1, std::optional<double> total = 10,
           const QString &product = QStringLiteral("化肥"), std::optional<qint64> customer = kCustomer) {
    Return r;
    r.productName = product;
    r.quantity = quantity;
    r.returnDate = date;
    r.totalReturnPrice = total;
    r.customerId = customer;
    return r;
}
// Suppliers have no separate return record. A negative quantity is what makes a purchase a return,
// and its total is then negative too.
Purchase purchase(std::optional<QString> date, double quantity = 5, std::optional<double> total = 50,
                  const QString &product = QStringLiteral("化肥"), std::optional<qint64> supplier = kSupplier) {
    Purchase p;
    p.productName = product;
    p.quantity = quantity;
    p.purchaseDate = date;
    p.totalPurchasePrice = total;
    p.supplierId = supplier;
    return p;
}
Product product(const QString &name, ProductUnit unit) {
    Product p;
    p.name = name;
    p.unit = unit;
    return p;
}

// Reduces rows to "type@date", so one list comparison checks which rows are there, their kind and
// their order. An undated row ends at the "@". Quantities and amounts aren't covered and need
// checks of their own.
QStringList keys(const QList<RecordRow> &rows) {
    QStringList out;
    for (const RecordRow &row : rows)
        out << row.type + u'@' + row.date;
    return out;
}

// The supplier's rows of these sources and their figures, as the screen exports them.
ExportInput supplierExportInput(const SupplierRecords::Sources &s) {
    SupplierRecords::Filter filter;
    filter.supplierId = kSupplier;
    ExportInput input;
    input.rows = SupplierRecords::buildRows(s, filter);
    // The figures come from the rows already filtered, not from the sources, so the two can't
    // disagree about which records count.
    input.summary = SupplierRecords::calculateSummary(input.rows);
    return input;
}

} // namespace

// Covers both users of the shared record code. Customer rows merge two lists, sales and returns,
// while supplier rows come from one list split by sign. Both then go through the same steps: build
// the rows, calculate the summary from them, and hand both to the export. The kinds passed along
// choose the words and the sign rules.
class TstPartyRecords : public QObject {
    Q_OBJECT
private slots:
    void filters() {
        Sources s;
        // Nine sales and one return. The sale without a customer and the one of customer 8 drop
        // out, which leaves 7 + 1 = 8 rows when there is no range.
        s.sales = {sale(QStringLiteral("2024-05-01T10:00")), sale(QStringLiteral("2024-05-31T10:00")),
                   sale(QStringLiteral("2024-04-30T23:59")), sale(QStringLiteral("2024-06-01")), sale(std::nullopt),
                   sale(QStringLiteral("2024-05-10"), 1, 10, QStringLiteral("化肥"), std::nullopt),
                   sale(QStringLiteral("2024-05-10"), 1, 10, QStringLiteral("化肥"), 8),
                   sale(QStringLiteral("2024-05-10"), 1, 10, QStringLiteral("化肥 ")), sale(QStringLiteral("坏日期"))};
        s.returns = {ret(QStringLiteral("2024-05-15"))};
        Filter filter;
        filter.customerId = kCustomer;
        // No range: every record of the customer, undated and unreadable ones included.
        QCOMPARE(buildRows(s, filter).size(), 8);
        // A range by day, both ends included; undated and unreadable dates go.
        filter.range = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31));
        // The sale at 10:00 on the last day is in, so the end of the range covers that whole day.
        // The sale at 23:59 on the day before the range is out.
        QCOMPARE(keys(buildRows(s, filter)), (QStringList{"购买@2024-05-31T10:00", "退货@2024-05-15", "购买@2024-05-10",
                                                          "购买@2024-05-01T10:00"}));
        // The product filter is the exact text.
        filter.product = QStringLiteral("化肥 ");
        // The product name with a trailing blank matches only the record stored with that blank:
        // neither side is trimmed.
        QCOMPARE(keys(buildRows(s, filter)), QStringList{"购买@2024-05-10"});
    }

    // The tie between a sale and a return of the same date follows salesFirst in both directions.
    // Reversing the newest-first list would therefore be wrong, as it would swap the tied pair as
    // well. An undated row counts as the earliest: last when newest come first, first when oldest
    // do.
    void order_data() {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("salesFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first, sales first")
            << true << true << QStringList{"退货@2024-05-02", "购买@2024-05-01", "退货@2024-05-01", "购买@"};
        QTest::newRow("newest first, returns first")
            << true << false << QStringList{"退货@2024-05-02", "退货@2024-05-01", "购买@2024-05-01", "购买@"};
        QTest::newRow("oldest first, sales first")
            << false << true << QStringList{"购买@", "购买@2024-05-01", "退货@2024-05-01", "退货@2024-05-02"};
        QTest::newRow("oldest first, returns first")
            << false << false << QStringList{"购买@", "退货@2024-05-01", "购买@2024-05-01", "退货@2024-05-02"};
    }
    void order() {
        QFETCH(bool, descending);
        QFETCH(bool, salesFirst);
        Sources s;
        s.sales = {sale(QStringLiteral("2024-05-01")), sale(std::nullopt)};
        s.returns = {ret(QStringLiteral("2024-05-01")), ret(QStringLiteral("2024-05-02"))};
        Filter filter;
        filter.customerId = kCustomer;
        filter.descending = descending;
        filter.salesFirst = salesFirst;
        // QTEST compares with the data column of that name, so "expected" needs no QFETCH.
        QTEST(keys(buildRows(s, filter)), "expected");
    }

    void unitsAndProductFilter() {
        Sources s;
        // Two products share one name with different units, so the result shows which of them
        // supplies the unit.
        s.products = {product(QStringLiteral("化肥"), ProductUnit::bag), product(QStringLiteral("化肥"), ProductUnit::jin)};
        s.sales = {sale(QStringLiteral("2024-05-01")), sale(QStringLiteral("2024-05-02"), 1, 1, QStringLiteral("种子"))};
        Filter filter;
        filter.customerId = kCustomer;
        // Newest first is the default, which puts the sale of 2024-05-02 at index 0.
        const QList<RecordRow> rows = buildRows(s, filter);
        QCOMPARE(rows.at(0).unit, QStringLiteral("公斤")); // 种子: no such product
        QCOMPARE(rows.at(1).unit, QStringLiteral("袋"));   // the first product of the name
        filter.product = QStringLiteral("化肥");
        QCOMPARE(buildRows(s, filter).size(), 1);
        QCOMPARE(totalUnit(s.products, QStringLiteral("化肥")), QStringLiteral("袋"));
        QCOMPARE(totalUnit(s.products, QStringLiteral("种子")), QStringLiteral("公斤"));
        // Without a product filter the total may mix units, so it has none.
        QCOMPARE(totalUnit(s.products, allProducts), QString());
    }

    void summary() {
        Sources s;
        // Quantities add up to 0.1 + 0.2 + 0.2 = 0.5. The missing total counts as 0, so the
        // amounts give 0.1 + 0 + 0.2 = 0.3. Against the return of 3 for 12.5, the net is -2.5 in
        // quantity and -12.2 in amount.
        s.sales = {sale(QStringLiteral("2024-05-01"), 0.1, 0.1), sale(QStringLiteral("2024-05-02"), 0.2, std::nullopt),
                   sale(QStringLiteral("2024-05-03"), 0.2, 0.2)};
        s.returns = {ret(QStringLiteral("2024-05-04"), 3, 12.5)};
        Filter filter;
        filter.customerId = kCustomer;
        const QList<RecordRow> rows = buildRows(s, filter);
        const Summary sum = CustomerRecords::calculateSummary(rows);
        QCOMPARE(sum.totalCount, 4);
        QCOMPARE(sum.firstCount, 3);
        QCOMPARE(sum.secondCount, 1);
        QCOMPARE(sum.firstQuantity, 0.5);
        QCOMPARE(sum.firstAmount, 0.3);
        QCOMPARE(sum.secondAmount, 12.5);
        QCOMPARE(sum.netAmount, -12.2);
        QCOMPARE(netQuantityText(sum.netQuantity), QStringLiteral("-2.5"));
        // On screen the net always carries a sign, and zero takes the plus.
        QCOMPARE(netQuantityText(0), QStringLiteral("+0"));
        const Summary none = CustomerRecords::calculateSummary({});
        QCOMPARE(none.netAmount, 0.0);
        // QCOMPARE treats -0.0 and 0.0 as equal, so the sign bit is checked separately. A negative
        // zero could otherwise be printed with a minus.
        QVERIFY(!std::signbit(none.netAmount));
    }

    void formatNumberReadsText() {
        // The row texts carry the return's "-" and show quantities by formatQuantity.
        const RecordRow back{QStringLiteral("2024-05-01"), returnType, QStringLiteral("化肥"), QStringLiteral("袋"), 2.5, 7, {}};
        QCOMPARE(quantityText(back), QStringLiteral("-2.5"));
        QCOMPARE(amountText(back), QStringLiteral("-7.00"));
        // The quantity is 0.30000000000000004 as a double and has to read 0.3.
        const RecordRow bought{QStringLiteral("2024-05-01"), saleType, QStringLiteral("化肥"), QStringLiteral("袋"), 0.1 + 0.2, 0, {}};
        QCOMPARE(quantityText(bought), QStringLiteral("0.3"));
        QCOMPARE(amountText(bought), QStringLiteral("0.00"));
    }

    void exportText() {
        Sources s;
        s.products = {product(QStringLiteral("化肥"), ProductUnit::bag)};
        s.sales = {sale(QStringLiteral("2024-05-02"), 2, 20)};
        // The comma in the note forces quotes around the field in the CSV.
        s.sales[0].note = QStringLiteral("送货,上门");
        s.returns = {ret(QStringLiteral("2024-05-01"), 5, 50)};
        // This note holds quotes and a line break. The field gets quoted, the inner quotes are
        // doubled and the break stays a bare \n, while the lines of the file end in \r\n.
        s.returns[0].note = QStringLiteral("说\"坏\"了\n换");
        Filter filter;
        filter.customerId = kCustomer;
        filter.product = QStringLiteral("化肥");
        filter.range = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31));
        ExportInput input;
        input.rows = buildRows(s, filter);
        input.summary = CustomerRecords::calculateSummary(input.rows);
        input.partyName = QStringLiteral("王五");
        input.product = filter.product;
        input.totalUnit = totalUnit(s.products, filter.product);
        input.range = filter.range;
        input.username = QStringLiteral("李四");
        // The total row is the net: 2 - 5 = -3 and 20 - 50 = -30.00. In the summary below it, the
        // return figures stand as magnitudes, 5 and 50.00. The last line has no line break after
        // it.
        const QString expected = QStringLiteral(
            "客户销售记录 - 用户: 李四\r\n"
            "导出时间: 2024-06-01 10:00:00\r\n"
            "客户: 王五\r\n"
            "产品筛选: 化肥\r\n"
            "日期筛选: 日期范围 (2024-05-01 至 2024-05-31)\r\n"
            "\r\n"
            "日期,类型,产品,数量,单位,金额,备注\r\n"
            "2024-05-02,购买,化肥,2,袋,20.00,\"送货,上门\"\r\n"
            "2024-05-01,退货,化肥,-5,袋,-50.00,\"说\"\"坏\"\"了\n换\"\r\n"
            ",总计,,-3,袋,-30.00,\r\n"
            "\r\n"
            "汇总信息\r\n"
            "总记录数,2\r\n"
            "购买记录数,1\r\n"
            "退货记录数,1\r\n"
            "购买总量,2\r\n"
            "退货总量,5\r\n"
            "净数量,-3\r\n"
            "购买总额,20.00\r\n"
            "退货总额,50.00\r\n"
            "净销售额,-30.00");
        QCOMPARE(CustomerRecords::exportText(input, fixedClock()), expected);

        // No rows, no filter: every line, the total line ",总计,,0,,0.00,".
        ExportInput empty;
        // Only the name is set. The missing user name, product and range each have a text of their
        // own, which the next checks look for.
        empty.partyName = QStringLiteral("王五");
        const QString text = CustomerRecords::exportText(empty, fixedClock());
        QVERIFY(text.startsWith(QStringLiteral("客户销售记录 - 用户: 未知用户\r\n")));
        QVERIFY(text.contains(QStringLiteral("\r\n产品筛选: 所有产品\r\n日期筛选: 所有日期\r\n\r\n日期,类型,产品,数量,单位,金额,备注\r\n"
                                             ",总计,,0,,0.00,\r\n\r\n汇总信息\r\n总记录数,0\r\n")));
        // The customer CSV writes a net of zero as plain 0, with neither the plus of
        // netQuantityText() nor a currency sign.
        QVERIFY(!text.contains(u'+') && !text.contains(QStringLiteral("¥")));

        // The product is part of the file name only when one is chosen.
        QCOMPARE(exportBaseName(QStringLiteral("X"), QStringLiteral("化肥")), QStringLiteral("X_化肥_销售记录"));
        QCOMPARE(exportBaseName(QStringLiteral("X"), allProducts), QStringLiteral("X_销售记录"));
    }

    // The supplier's rows: the kind by the quantity's sign (0 a purchase), other suppliers and
    // those without one dropped, the range by day, the tie in both orders, returns counted by
    // their magnitudes and a missing amount as 0.
    void supplierRowsAndFigures() {
        SupplierRecords::Sources s;
        s.products = {product(QStringLiteral("化肥"), ProductUnit::bag)};
        // Of these eight purchases five remain. The last three all fall on 2024-05-10 and belong
        // to no supplier, to supplier 0 and to supplier 4.
        s.purchases = {purchase(QStringLiteral("2024-05-31T10:00:00"), 5, 50),
                       purchase(QStringLiteral("2024-05-31T10:00:00"), -5, -50),
                       purchase(QStringLiteral("2024-05-01T10:00:00"), 0, std::nullopt),
                       purchase(QStringLiteral("abc"), -2, std::nullopt, QStringLiteral("种子")),
                       purchase(std::nullopt, 1, 10),
                       purchase(QStringLiteral("2024-05-10"), 1, 10, QStringLiteral("化肥"), std::nullopt),
                       purchase(QStringLiteral("2024-05-10"), 1, 10, QStringLiteral("化肥"), 0),
                       purchase(QStringLiteral("2024-05-10"), 1, 10, QStringLiteral("化肥"), 4)};
        SupplierRecords::Filter filter;
        filter.supplierId = kSupplier;
        QList<RecordRow> rows = SupplierRecords::buildRows(s, filter);
        // Dates are ordered as text. "abc" sorts after anything that begins with a digit, so it
        // leads when newest come first, and the empty date comes last.
        QCOMPARE(keys(rows), (QStringList{"退货@abc", "采购@2024-05-31T10:00:00", "退货@2024-05-31T10:00:00",
                                          "采购@2024-05-01T10:00:00", "采购@"}));
        QCOMPARE(rows.first().unit, QStringLiteral("公斤"));
        QCOMPARE(rows.at(1).unit, QStringLiteral("袋"));
        QCOMPARE(rows.at(2).quantity, -5.0); // the sign is kept
        QCOMPARE(quantityText(rows.at(2), SupplierRecords::kinds()), QStringLiteral("-5"));
        QCOMPARE(amountText(rows.at(2), SupplierRecords::kinds()), QStringLiteral("-50.00"));
        // A return with no amount is 0, and the minus of its kind must not be put before it.
        QCOMPARE(amountText(rows.first(), SupplierRecords::kinds()), QStringLiteral("0.00")); // no "-0.00"

        filter.purchaseFirst = false;
        // Positions 1 and 2 are the purchase and the return of the same moment; only this pair may
        // change places when purchaseFirst does.
        QCOMPARE(keys(SupplierRecords::buildRows(s, filter)).mid(1, 2), (QStringList{"退货@2024-05-31T10:00:00", "采购@2024-05-31T10:00:00"}));
        filter.descending = false;
        QCOMPARE(keys(SupplierRecords::buildRows(s, filter)), (QStringList{"采购@", "采购@2024-05-01T10:00:00", "退货@2024-05-31T10:00:00",
                                                          "采购@2024-05-31T10:00:00", "退货@abc"}));
        filter.purchaseFirst = true;
        // With oldest first the same pair sits at positions 2 and 3, and purchaseFirst still means
        // what it says.
        QCOMPARE(keys(SupplierRecords::buildRows(s, filter)).mid(2, 2), (QStringList{"采购@2024-05-31T10:00:00", "退货@2024-05-31T10:00:00"}));

        // By day, both ends in; undated and unreadable dates out.
        filter.range = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31));
        // Left are the two rows of 2024-05-31 and the one of 2024-05-01, which lie on the two ends
        // of the range.
        QCOMPARE(SupplierRecords::buildRows(s, filter).size(), 3);
        filter.range = DayRange::custom(QDate(2024, 5, 2), QDate(2024, 5, 30));
        // The only purchases dated inside this range are those of 2024-05-10, and none belongs to
        // this supplier.
        QVERIFY(SupplierRecords::buildRows(s, filter).isEmpty());
        // The range is cleared first, so that the empty result below comes from the product filter
        // alone.
        filter.range.reset();
        filter.product = QStringLiteral("没进过的货");
        QVERIFY(SupplierRecords::buildRows(s, filter).isEmpty());

        filter.product = allProducts;
        // Purchases: 5 + 0 + 1 = 6 for 50 + 0 + 10 = 60. Returns by magnitude: 5 + 2 = 7 for 50 +
        // 0 = 50. The net is 6 - 7 = -1 in quantity and 60 - 50 = 10 in amount.
        const Summary sum = SupplierRecords::calculateSummary(SupplierRecords::buildRows(s, filter));
        QCOMPARE(sum.totalCount, 5);
        QCOMPARE(sum.firstCount, 3);
        QCOMPARE(sum.secondCount, 2);
        QCOMPARE(sum.firstQuantity, 6.0);
        QCOMPARE(sum.secondQuantity, 7.0);
        QCOMPARE(sum.netQuantity, -1.0);
        QCOMPARE(sum.firstAmount, 60.0);
        QCOMPARE(sum.secondAmount, 50.0);
        QCOMPARE(sum.netAmount, 10.0);
    }

    // Purchases of 0.1 and 0.2 and a return of 0.3: the net is 0, in the figures, the total
    // row and the CSV, not the residue 5.55e-17 of adding the doubles.
    void supplierNetOfTenthsIsZero() {
        SupplierRecords::Sources s;
        s.purchases = {purchase(QStringLiteral("2024-05-01"), 0.1, 1), purchase(QStringLiteral("2024-05-02"), 0.2, 2),
                       purchase(QStringLiteral("2024-05-03"), -0.3, -3)};
        ExportInput input = supplierExportInput(s);
        QCOMPARE(input.summary.firstQuantity, 0.3);
        QCOMPARE(input.summary.secondQuantity, 0.3);
        // QCOMPARE allows doubles a relative difference, which shrinks to nothing next to 0. This
        // line therefore fails on any residue, however small.
        QCOMPARE(input.summary.netQuantity, 0.0);
        QCOMPARE(netQuantityText(input.summary.netQuantity), QStringLiteral("+0"));
        input.partyName = QStringLiteral("绿丰");
        const QString text = PartyRecords::exportText(input, SupplierRecords::kinds(), fixedClock());
        // The summary part of the CSV gives the net without a plus, though netQuantityText() gives
        // "+0" for the same figure.
        QVERIFY2(text.contains(QStringLiteral("\r\n采购总量,0.3\r\n退货总量,0.3\r\n净数量,0\r\n")), qPrintable(text));
    }

    // 100 sales (or purchases) of 0.1 make 10 in the figures, the total row and the CSV, never
    // 9.99999999999998.
    void manyTenthsAddUpExactly() {
        Sources c;
        SupplierRecords::Sources p;
        for (int i = 0; i < 100; ++i) {
            c.sales.append(sale(QStringLiteral("2024-05-01"), 0.1, 1));
            p.purchases.append(purchase(QStringLiteral("2024-05-01"), 0.1, 1));
        }
        Filter customer;
        customer.customerId = kCustomer;
        ExportInput bought;
        bought.rows = buildRows(c, customer);
        bought.summary = CustomerRecords::calculateSummary(bought.rows);
        // The relative tolerance of QCOMPARE would accept 9.99999999999998 here as well. The text
        // checks further down are the ones that notice such a sum.
        QCOMPARE(bought.summary.firstQuantity, 10.0);
        QCOMPARE(bought.summary.netQuantity, 10.0);
        const QString boughtText = CustomerRecords::exportText(bought, fixedClock());
        QVERIFY2(boughtText.contains(QStringLiteral(",总计,,10,")) &&
                     boughtText.contains(QStringLiteral("\r\n购买总量,10\r\n退货总量,0\r\n净数量,10\r\n")),
                 qPrintable(boughtText));

        const ExportInput purchased = supplierExportInput(p);
        QCOMPARE(purchased.summary.netQuantity, 10.0);
        QCOMPARE(netQuantityText(purchased.summary.netQuantity), QStringLiteral("+10"));
        const QString purchasedText = PartyRecords::exportText(purchased, SupplierRecords::kinds(), fixedClock());
        // The supplier's total row carries a plus before a positive net, where the customer's
        // above has a bare 10. The net line in the summary has no plus for either.
        QVERIFY2(purchasedText.contains(QStringLiteral(",总计,,+10,")) &&
                     purchasedText.contains(QStringLiteral("\r\n采购总量,10\r\n退货总量,0\r\n净数量,10\r\n")),
                 qPrintable(purchasedText));
    }

    // The supplier CSV byte for byte, and with no rows.
    void supplierExport() {
        SupplierRecords::Sources s;
        s.products = {product(QStringLiteral("P"), ProductUnit::bag)};
        // A purchase and a return that cancel out on one day, and an earlier return with no
        // amount. The net is 5 - 5 - 1 = -1 in quantity and 50 - 50 - 0 = 0 in amount.
        s.purchases = {purchase(QStringLiteral("2024-05-10"), 5, 50, QStringLiteral("P")),
                       purchase(QStringLiteral("2024-05-10"), -5, -50, QStringLiteral("P")),
                       purchase(QStringLiteral("2024-05-09"), -1, std::nullopt, QStringLiteral("P"))};
        s.purchases[0].note = QStringLiteral("=1+1");
        SupplierRecords::Filter filter;
        filter.supplierId = kSupplier;
        filter.product = QStringLiteral("P");
        filter.range = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31));
        ExportInput input;
        input.rows = SupplierRecords::buildRows(s, filter);
        input.summary = SupplierRecords::calculateSummary(input.rows);
        input.partyName = QStringLiteral("绿丰");
        input.product = filter.product;
        input.totalUnit = totalUnit(s.products, filter.product);
        input.range = filter.range;
        input.username = QStringLiteral("李四");
        // The two rows of 2024-05-10 tie and the purchase leads by default. The return without an
        // amount shows 0.00 with no minus, and so does the net amount. Returns total 5 + 1 = 6 as
        // a magnitude.
        const QString expected = QStringLiteral(
            "供应商采购记录 - 用户: 李四\r\n"
            "导出时间: 2024-06-01 10:00:00\r\n"
            "供应商: 绿丰\r\n"
            "产品筛选: P\r\n"
            "日期筛选: 日期范围 (2024-05-01 至 2024-05-31)\r\n"
            "\r\n"
            "日期,类型,产品,数量,单位,金额,备注\r\n"
            "2024-05-10,采购,P,5,袋,50.00,=1+1\r\n"
            "2024-05-10,退货,P,-5,袋,-50.00,\r\n"
            "2024-05-09,退货,P,-1,袋,0.00,\r\n"
            ",总计,,-1,袋,0.00,\r\n"
            "\r\n"
            "汇总信息\r\n"
            "总记录数,3\r\n"
            "采购记录数,1\r\n"
            "退货记录数,2\r\n"
            "采购总量,5\r\n"
            "退货总量,6\r\n"
            "净数量,-1\r\n"
            "采购总额,50.00\r\n"
            "退货总额,50.00\r\n"
            "净采购额,0.00");
        QCOMPARE(PartyRecords::exportText(input, SupplierRecords::kinds(), fixedClock()), expected);
        QCOMPARE(PartyRecords::exportBaseName(QStringLiteral("绿丰"), QStringLiteral("P"), SupplierRecords::kinds()),
                 QStringLiteral("绿丰_P_采购记录"));
        // As with the customer's file name, the product part and its underscore vanish when all
        // products are shown.
        QCOMPARE(PartyRecords::exportBaseName(QStringLiteral("绿丰"), allProducts, SupplierRecords::kinds()), QStringLiteral("绿丰_采购记录"));

        ExportInput empty;
        empty.partyName = QStringLiteral("绿丰");
        const QString text = PartyRecords::exportText(empty, SupplierRecords::kinds(), fixedClock());
        QVERIFY(text.startsWith(QStringLiteral("供应商采购记录 - 用户: 未知用户\r\n")));
        // With no rows the total row says +0 while the net line of the summary says 0. Matching
        // the end of the text also proves that no line break follows the last figure.
        QVERIFY(text.endsWith(QStringLiteral("\r\n日期,类型,产品,数量,单位,金额,备注\r\n,总计,,+0,,0.00,\r\n\r\n汇总信息\r\n"
                                             "总记录数,0\r\n采购记录数,0\r\n退货记录数,0\r\n采购总量,0\r\n退货总量,0\r\n"
                                             "净数量,0\r\n采购总额,0.00\r\n退货总额,0.00\r\n净采购额,0.00")));
    }
};

QTEST_GUILESS_MAIN(TstPartyRecords)
#include "tst_party_records.moc"
