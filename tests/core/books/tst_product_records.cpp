// The product detail's data half: rows by exact name and by day, partners, the text sort with
// the type order and its swap rule, the figures, the supplier of the product map and the
// export text.

#include "books/product_records.h"

#include <QDateTime>
#include <QtTest>

using namespace ProductRecords;

namespace {

// No time zone is given, so this is local time. The export text is expected to show 10:00:00,
// which holds on a machine in whatever zone because both directions of the conversion are local.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
// The instant is captured by value, so repeated calls of the returned clock give the same time and
// the "导出时间" line of the export can be compared literally.
Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

// Only id, quantity and total must be given. The default product is the name that the tests ask
// buildRows for, so a purchase is selected unless a test passes another name. Date and supplier
// stay unset by default, which is the undated, partnerless case.
Purchase purchase(qint64 id, double quantity, std::optional<double> total, std::optional<QString> date = {},
                  std::optional<qint64> supplier = {}, const QString &product = QStringLiteral("尿素")) {
    Purchase p;
    p.id = id;
    p.productName = product;
    p.quantity = quantity;
    p.totalPurchasePrice = total;
    p.purchaseDate = date;
    p.supplierId = supplier;
    return p;
}
// Takes its arguments in the same order as purchase(), but the partner is a customer. Quantity and
// total are passed as positive numbers; the minus of a sold quantity comes later, from
// signedQuantity.
Sale sale(qint64 id, double quantity, std::optional<double> total, std::optional<QString> date = {},
          std::optional<qint64> customer = {}, const QString &product = QStringLiteral("尿素")) {
    Sale s;
    s.id = id;
    s.productName = product;
    s.quantity = quantity;
    s.totalSalePrice = total;
    s.saleDate = date;
    s.customerId = customer;
    return s;
}
// Unlike the two helpers above there is no product parameter: a return made here belongs to 尿素.
Return ret(qint64 id, double quantity, std::optional<double> total, std::optional<QString> date = {},
           std::optional<qint64> customer = {}) {
    Return r;
    r.id = id;
    r.productName = QStringLiteral("尿素");
    r.quantity = quantity;
    r.totalReturnPrice = total;
    r.returnDate = date;
    r.customerId = customer;
    return r;
}
Party party(qint64 id, const QString &name) {
    Party p;
    p.id = id;
    p.name = name;
    return p;
}

// The Part's fixture: purchases 10@100 and 5@50.5, a sale 4@60, a return 1@15.
Sources fixture() {
    // The ids run 1 to 4 across the three kinds, and the dates rise with them, so a descending
    // sort by date gives exactly the reverse of this order.
    Sources s;
    s.purchases = {purchase(1, 10, 100, QStringLiteral("2024-05-01"), 3), purchase(2, 5, 50.5, QStringLiteral("2024-05-02"), 3)};
    s.sales = {sale(3, 4, 60, QStringLiteral("2024-05-03"), 7)};
    s.returns = {ret(4, 1, 15, QStringLiteral("2024-05-04"), 7)};
    // Two suppliers share id 3 on purpose: the lookup must settle on the first and never show 重复的.
    s.suppliers = {party(3, QStringLiteral("绿丰农资")), party(3, QStringLiteral("重复的"))};
    s.customers = {party(7, QStringLiteral("王五"))};
    return s;
}

// Joins type and date into one string per row, so a single list comparison checks which rows are
// there and in what order. An undated row ends at the "@", as in "销售@".
QStringList dates(const QList<TransactionRow> &rows) {
    QStringList out;
    for (const TransactionRow &row : rows)
        out << row.recordType + u'@' + row.date;
    return out;
}

} // namespace

// Each private slot is a test of its own, and a slot ending in _data feeds its rows to the slot of
// the same name. Nothing is shared between tests but the helpers above, so each one builds its own
// Sources and passes them through buildRows where it needs rows from records.
class TstProductRecords : public QObject {
    Q_OBJECT
private slots:
    void summaryOfTheFixture() {
        const QList<TransactionRow> rows = buildRows(fixture(), QStringLiteral("尿素"), std::nullopt);
        QCOMPARE(rows.size(), 4);
        // Quantities: 10 + 5 = 15 bought, 4 sold, 1 returned, so the change is 15 - 4 + 1 = 12.
        // Money: purchases count as spending, -(100 + 50.5) = -150.5; the returned 15 is kept
        // positive in its own figure and subtracted only in the profit, -150.5 + 60 - 15 = -105.5.
        const Summary s = calculateSummary(rows);
        QCOMPARE(s.purchaseQuantity, 15.0);
        QCOMPARE(s.saleQuantity, 4.0);
        QCOMPARE(s.returnQuantity, 1.0);
        QCOMPARE(s.quantityChange, 12.0);
        QCOMPARE(s.purchaseAmount, -150.5);
        QCOMPARE(s.saleAmount, 60.0);
        QCOMPARE(s.returnAmount, 15.0);
        QCOMPARE(s.netProfit, -105.5);
        // The first supplier and customer of an id name the partner.
        QCOMPARE(rows.at(0).partnerName, QStringLiteral("绿丰农资"));
        // The rows are not sorted yet. The two purchases come first, so index 2 is the first row
        // whose partner is looked up among the customers.
        QCOMPARE(rows.at(2).partnerName, QStringLiteral("王五"));

        // No records: every figure 0.
        const Summary none = calculateSummary({});
        QCOMPARE(none.purchaseAmount, 0.0);
        // QCOMPARE treats -0.0 and 0.0 as equal, so the sign needs a check of its own. Negating an
        // empty purchase sum is the step that could produce -0.0.
        QVERIFY(!std::signbit(none.purchaseAmount)); // shown as +¥0.00, not -¥0.00
        QCOMPARE(none.netProfit, 0.0);
        QVERIFY(!std::signbit(none.netProfit));
    }

    // Amounts are kept in cents at every addition; quantities add exactly for their decimals.
    void sumsInCents() {
        Sources s;
        // In plain binary addition 0.1 + 0.2 gives 0.30000000000000004, the classic case for a sum
        // that must be held to cents.
        s.sales = {sale(1, 0.1, 0.1), sale(2, 0.2, 0.2)};
        s.purchases = {purchase(3, -2, -20)};
        const Summary sum = calculateSummary(buildRows(s, QStringLiteral("尿素"), std::nullopt));
        // Counting in whole cents turns the expected sum into the integer 30.
        QCOMPARE(qRound64(sum.saleAmount * 100), 30);
        QCOMPARE(sum.saleAmount, 0.3);
        QCOMPARE(sum.saleQuantity, 0.3);
        // A purchase of -2 for -20 lowers the purchase quantity and sum.
        QCOMPARE(sum.purchaseQuantity, -2.0);
        // The purchase sum is the negated total, so -(-20) = 20: money that came back from a
        // supplier counts as income.
        QCOMPARE(sum.purchaseAmount, 20.0);
    }

    // 100 sales of 0.1 after a purchase of 10: the totals and the change are whole, in the
    // figures and in the export, with no residue of binary addition (9.99999999999998).
    void manyTenthsAddUpExactly() {
        Sources s;
        s.purchases = {purchase(1, 10, 100)};
        // The ids go from 2 to 101 and so stay clear of the purchase's id 1.
        for (int i = 0; i < 100; ++i)
            s.sales.append(sale(2 + i, 0.1, 1));
        ExportInput input;
        input.rows = buildRows(s, QStringLiteral("尿素"), std::nullopt);
        input.summary = calculateSummary(input.rows);
        QCOMPARE(input.summary.saleQuantity, 10.0);
        // QCOMPARE's tolerance for doubles is relative, so against 0.0 it accepts nothing but an
        // exact zero. A tiny rest of 10 - 100 × 0.1 would fail here, although the comparison with
        // 10.0 above would let it pass.
        QCOMPARE(input.summary.quantityChange, 0.0);
        QVERIFY(!std::signbit(input.summary.quantityChange));
        input.productName = QStringLiteral("尿素");
        input.unit = QStringLiteral("袋");
        // The qualification is required: inside this class the plain name exportText finds the
        // test slot below, not the function of the namespace.
        const QString text = ProductRecords::exportText(input, fixedClock());
        // The leading and trailing line breaks pin whole lines, so a "10" that continued with
        // decimals, or a change written as "-0", would not match.
        QVERIFY2(text.contains(QStringLiteral("\n销售总量,10,袋\n退货总量,0,袋\n总量变化,0,袋\n")), qPrintable(text));
    }

    // Purchases and returns bring stock in and cost money, sales do the opposite. The sign of
    // quantity and amount therefore differ within a row, and a negative record flips both.
    void rowTexts_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("exportAmountText");
        QTest::newRow("purchase") << purchaseType << 10.0 << 100.0 << "+10" << "-¥100.00" << "-100.00";
        // The type's sign and the record's sign multiply: quantity -2 stays "-2" for a purchase,
        // while the amount becomes -(-20) = 20. The display text marks it with "+" and "¥"; the
        // export text has neither.
        QTest::newRow("purchase sent back") << purchaseType << -2.0 << -20.0 << "-2" << "+¥20.00" << "20.00";
        QTest::newRow("sale") << saleType << 4.0 << 60.0 << "-4" << "+¥60.00" << "60.00";
        QTest::newRow("return") << returnType << 1.0 << 15.0 << "+1" << "-¥15.00" << "-15.00";
        // A zero amount takes the plus sign in the display text, and a fractional quantity keeps
        // its decimals without padding.
        QTest::newRow("fraction") << saleType << 2.5 << 0.0 << "-2.5" << "+¥0.00" << "0.00";
    }
    void rowTexts() {
        QFETCH(QString, type);
        QFETCH(double, quantity);
        QFETCH(double, total);
        // The row is built by position, so the order of the struct's fields matters here: quantity
        // is the fourth value and the total the sixth.
        const TransactionRow row{type, QStringLiteral("2024-05-01"), QStringLiteral("尿素"), quantity, QString(), total, QString()};
        // QTEST compares with the named column of the current data row, which is why the three
        // expected texts are not fetched above.
        QTEST(signedQuantity(row), "quantityText");
        QTEST(signedAmount(row), "amountText");
        QTEST(exportAmount(row), "exportAmountText");
    }

    // Partners that are not loaded, or missing, and names that differ only in case.
    void partnersAndNames() {
        Sources s;
        // The first purchase has no supplier id and the second has one that no loaded supplier
        // bears. The third has a trailing space in its product name and must not count as 尿素.
        s.purchases = {purchase(1, 1, 1, {}, std::nullopt), purchase(2, 1, 1, {}, 99),
                       purchase(3, 1, 1, {}, {}, QStringLiteral("尿素 "))};
        s.sales = {sale(4, 1, 1, {}, 42), sale(5, 1, 1, {}, {}, QStringLiteral("NPK")), sale(6, 1, 1, {}, std::nullopt)};
        // Only "NPK" is recorded. The name is matched exactly, so the lower-case query finds no
        // row at all.
        const QList<TransactionRow> rows = buildRows(s, QStringLiteral("npk"), std::nullopt);
        QVERIFY(rows.isEmpty());
        const QList<TransactionRow> urea = buildRows(s, QStringLiteral("尿素"), std::nullopt);
        QStringList partners;
        for (const TransactionRow &row : urea)
            partners << row.partnerName;
        // Four partners, not five, show that the purchase with the trailing space was left out.
        // The fallback follows the kind of record: the supplier text for purchases, the customer
        // text for sales.
        QCOMPARE(partners, (QStringList{"未知供应商", "未知供应商", "未知客户", "未知客户"}));
    }

    // Calendar days, both ends included; undated and unreadable dates go while a range is set.
    void dateWindow() {
        Sources s;
        // Around the one chosen day stand the day before and the day after, a timed entry on the
        // day before, one late on the day itself, an undated purchase and one whose date is no
        // date.
        s.purchases = {purchase(1, 1, 1, QStringLiteral("2024-05-09")), purchase(2, 1, 1, QStringLiteral("2024-05-10")),
                       purchase(3, 1, 1, QStringLiteral("2024-05-11")), purchase(4, 1, 1),
                       purchase(5, 1, 1, QStringLiteral("2024-05-09T12:00:00")),
                       purchase(6, 1, 1, QStringLiteral("2024-05-10T23:59:00")), purchase(7, 1, 1, QStringLiteral("不是日期"))};
        const DayRange day = DayRange::custom(QDate(2024, 5, 10), QDate(2024, 5, 10));
        const QList<TransactionRow> rows = buildRows(s, QStringLiteral("尿素"), day);
        // A row keeps the record's date text as it was, time included; only the comparison with
        // the range works on the day.
        QCOMPARE(dates(rows), (QStringList{"采购@2024-05-10", "采购@2024-05-10T23:59:00"}));
        // Without a range nothing is dropped for its date, so the undated and the unreadable
        // purchase are among the seven.
        QCOMPARE(buildRows(s, QStringLiteral("尿素"), std::nullopt).size(), 7);
    }

    // The direction turns only the dates. Within 2024-05-01 the types follow their positions
    // upwards in both directions, and the undated sale counts as earliest: last when descending,
    // first when ascending.
    void order_data() {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("order"); // of the type-order positions 采购, 销售, 退货
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("descending, default types")
            << true << QStringList{"采购", "销售", "退货"}
            << QStringList{"退货@2024-05-02", "采购@2024-05-01", "销售@2024-05-01", "退货@2024-05-01", "销售@"};
        QTest::newRow("ascending, default types")
            << false << QStringList{"采购", "销售", "退货"}
            << QStringList{"销售@", "采购@2024-05-01", "销售@2024-05-01", "退货@2024-05-01", "退货@2024-05-02"};
        QTest::newRow("descending, sales first")
            << true << QStringList{"销售", "采购", "退货"}
            << QStringList{"退货@2024-05-02", "销售@2024-05-01", "采购@2024-05-01", "退货@2024-05-01", "销售@"};
        QTest::newRow("ascending, returns first")
            << false << QStringList{"退货", "销售", "采购"}
            << QStringList{"销售@", "退货@2024-05-01", "销售@2024-05-01", "采购@2024-05-01", "退货@2024-05-02"};
    }
    void order() {
        QFETCH(bool, descending);
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        Sources s;
        // One record of each type falls on 2024-05-01, so only the type order can separate those
        // three.
        s.purchases = {purchase(1, 1, 1, QStringLiteral("2024-05-01"))};
        s.sales = {sale(2, 1, 1, QStringLiteral("2024-05-01")), sale(3, 1, 1)};
        s.returns = {ret(4, 1, 1, QStringLiteral("2024-05-01")), ret(5, 1, 1, QStringLiteral("2024-05-02"))};
        QList<TransactionRow> rows = buildRows(s, QStringLiteral("尿素"), std::nullopt);
        // Positions count from 1, as in the default order, so the first type listed in the data
        // row gets 1.
        TypeOrder positions;
        for (int i = 0; i < order.size(); ++i)
            positions.insert(order.at(i), i + 1);
        sortRows(rows, descending, positions);
        QCOMPARE(dates(rows), expected);
    }

    void typeWithoutPositionCounts99() {
        // The unknown type is put first, so the test passes only if the sort really moves it. The
        // return has a position below 99 and must come out ahead, even though the sort is
        // descending.
        QList<TransactionRow> rows{{QStringLiteral("其他"), QStringLiteral("2024-05-01"), {}, 0, {}, 0, {}},
                        {returnType, QStringLiteral("2024-05-01"), {}, 0, {}, 0, {}}};
        sortRows(rows, true, defaultTypeOrder());
        QCOMPARE(rows.first().recordType, returnType);
        QCOMPARE(positionOf(defaultTypeOrder(), QStringLiteral("其他")), 99);
    }

    // The default is 采购 1, 销售 2, 退货 3. Moving a type hands its old position to the type that held
    // the new one: a sale moved to 1 pushes the purchase to 2. It is a swap, not a shift, so a
    // purchase moved to 3 gives 3, 2, 1 and not 3, 1, 2.
    void swapKeepsAPermutation_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<int>>("positions"); // of 采购, 销售, 退货 afterwards
        QTest::newRow("sale to 1") << saleType << 1 << QList<int>{2, 1, 3};
        QTest::newRow("return to 1") << returnType << 1 << QList<int>{3, 2, 1};
        QTest::newRow("purchase to 3") << purchaseType << 3 << QList<int>{3, 2, 1};
        QTest::newRow("same position") << saleType << 2 << QList<int>{1, 2, 3};
    }
    void swapKeepsAPermutation() {
        QFETCH(QString, type);
        QFETCH(int, position);
        QFETCH(QList<int>, positions);
        const TypeOrder chosen = choosePosition(defaultTypeOrder(), type, position);
        QList<int> got;
        // types() sets the order in which positions are collected, and it has to agree with the
        // order of the expected lists.
        for (const QString &t : types())
            got << chosen.value(t);
        QCOMPARE(got, positions);
    }

    // Two outcomes must stay apart: an id that no loaded supplier bears still yields the fallback
    // name, while 0, null and a missing key mean there is no supplier and yield no value.
    void supplierOfTheMap_data() {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("expected"); // "-" for none
        QTest::newRow("loaded") << R"({"supplierId": 3})" << "绿丰农资";
        QTest::newRow("not loaded") << R"({"supplierId": 77})" << "未知供应商";
        QTest::newRow("zero") << R"({"supplierId": 0})" << "-";
        QTest::newRow("null") << R"({"supplierId": null})" << "-";
        QTest::newRow("absent") << R"({"name": "尿素"})" << "-";
    }
    void supplierOfTheMap() {
        QFETCH(QString, map);
        QFETCH(QString, expected);
        // The "-" stands in for an empty optional, so both outcomes can be compared as plain
        // strings.
        const auto name = supplierName(Json::parse(map.toStdString()), fixture().suppliers);
        QCOMPARE(name.value_or(QStringLiteral("-")), expected);
    }

    // The export byte for byte: "\n" after every line, quoted notes, the summary lines.
    void exportText() {
        Sources s = fixture();
        // A comma would split the field, so this note has to come out in quotes.
        s.purchases[0].note = QStringLiteral("送货,上门");
        // The inner quotes are doubled and the line break is kept inside the quoted field, so this
        // one record takes two lines of the export.
        s.sales[0].note = QStringLiteral("说\"好\"的\n第二行");
        QList<TransactionRow> rows = buildRows(s, QStringLiteral("尿素"), std::nullopt);
        sortRows(rows, true, defaultTypeOrder());
        ExportInput input;
        input.rows = rows;
        input.summary = calculateSummary(rows);
        input.productName = QStringLiteral("尿素");
        input.unit = QStringLiteral("袋");
        input.stock = 12.5;
        input.supplierName = QStringLiteral("未知供应商");
        // The rows above were built without a range. This one supplies the "日期筛选" line, and all
        // four dates lie within it.
        input.range = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 4));
        const QString expected = QStringLiteral(
            "产品详情报告 - 用户: 未知用户\n"
            "导出时间: 2024-06-01 10:00:00\n"
            "产品名称: 尿素\n"
            "关联供应商: 未知供应商\n"
            "日期筛选: 日期范围 (2024-05-01 至 2024-05-04)\n"
            "\n"
            "日期,类型,产品,数量,单位,交易方,金额,备注\n"
            "2024-05-04,退货,尿素,+1,袋,王五,-15.00,\n"
            "2024-05-03,销售,尿素,-4,袋,王五,60.00,\"说\"\"好\"\"的\n第二行\"\n"
            "2024-05-02,采购,尿素,+5,袋,绿丰农资,-50.50,\n"
            "2024-05-01,采购,尿素,+10,袋,绿丰农资,-100.00,\"送货,上门\"\n"
            "\n"
            "汇总信息\n"
            "当前库存,12.5,袋\n"
            "总记录数,4\n"
            "采购总量,15,袋\n"
            "销售总量,4,袋\n"
            "退货总量,1,袋\n"
            "总量变化,12,袋\n"
            "采购总额,-150.50\n"
            "销售总额,60.00\n"
            "退货总额,15.00\n"
            "净利润,-105.50\n");
        QCOMPARE(ProductRecords::exportText(input, fixedClock()), expected);

        // No rows, no supplier, no range, a user: the head lines and zero figures.
        ExportInput empty;
        // With username set and supplierName left out, the title names the user and the supplier
        // line disappears altogether, whereas the missing username above was replaced by 未知用户.
        empty.productName = QStringLiteral("尿素");
        empty.unit = QStringLiteral("袋");
        empty.username = QStringLiteral("李四");
        const QString text = ProductRecords::exportText(empty, fixedClock());
        // With no rows the column line is followed directly by the blank line before the summary.
        QVERIFY(text.startsWith(QStringLiteral("产品详情报告 - 用户: 李四\n导出时间: 2024-06-01 10:00:00\n产品名称: 尿素\n"
                                               "日期筛选: 所有日期\n\n日期,类型,产品,数量,单位,交易方,金额,备注\n\n汇总信息\n")));
        QVERIFY(text.endsWith(QStringLiteral("采购总额,0.00\n销售总额,0.00\n退货总额,0.00\n净利润,0.00\n")));
        QVERIFY(!text.contains(QStringLiteral("关联供应商")));
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstProductRecords)
#include "tst_product_records.moc"
