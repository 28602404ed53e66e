/*
 * Follows a customer's records through the statement code: records become JSON rows, and the rows
 * are then summed, grouped by day, formatted as text and written out as CSV. Small factories build
 * the sales, returns and incomes, by default for customer 7. The window and month tests pass them
 * through customerRows, which filters and sorts, while the other tests call the row builders
 * directly. Current time comes from kNow wherever it matters, so results do not depend on the day
 * of the run. Each test builds its own records, and no test relies on another having run first.
 */
#include "books/statements/party_statement.h"
#include "books/statements/statement_rows.h"
#include "export/statement_csv.h"

#include <QDateTime>
#include <QtTest>

#include <chrono>

using namespace StatementRows;

// handlerNames_data uses this type as a table column, so Qt's meta-type system has to know it. The
// macro specialises a Qt template, which is why it stands at global scope and not in the namespace
// below.
Q_DECLARE_METATYPE(std::optional<qint64>)
namespace {

// Goes through milliseconds since the epoch, so a QDateTime in local time becomes an absolute
// instant.
std::chrono::system_clock::time_point at(const QDateTime &when) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}
// No zone is given, so this is 10:00 local time on whatever machine runs the test, and the CSV
// tests expect exactly that wall-clock time. It must also stay later than the readable dates in
// dateWindowAndOrder, because rows without a usable date sort at this instant and are expected
// after 2024-05-11.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
Clock fixedClock() {
    // The instant is copied into the closure, so repeated calls return the same value.
    const auto now = at(kNow);
    return [now] { return now; };
}

// Turns money into whole cents so that comparisons ignore binary fractions. It still exposes a
// total that was rounded too late: 0.012 becomes 1, not 0.
qint64 cents(double value) { return qRound64(value * 100); }

// The statement of customer 7, as its screen builds it.
QList<Json> customerRows(const PartyStatement::Records &records, const std::optional<DayRange> &range,
                         bool descending) {
    // The 7 must match the default customer of sale and ret and the fixed one in income. A record
    // then drops out only through its date or because a test gave it another customer.
    return PartyStatement::buildRows(Counterparty::customer, records, 7, range, descending, at(kNow));
}

// Date and total are optional so that a test can leave either out by passing {}. The quantity of 2
// shows up as 2.0 in the expected row text.
Sale sale(qint64 id, std::optional<QString> date, std::optional<double> total, qint64 customer = 7,
          const QString &product = QStringLiteral("尿素")) {
    Sale s;
    s.id = id;
    s.productName = product;
    s.quantity = 2;
    s.customerId = customer;
    s.saleDate = date;
    s.totalSalePrice = total;
    return s;
}
Return ret(qint64 id, std::optional<QString> date, std::optional<double> total, qint64 customer = 7) {
    Return r;
    r.id = id;
    r.productName = QStringLiteral("尿素");
    r.quantity = 1;
    r.customerId = customer;
    r.returnDate = date;
    r.totalReturnPrice = total;
    return r;
}
// The sign of the amount later decides the kind of row: below zero, once rounded to cents, it is a
// refund, otherwise a receipt. The customer is fixed, so a test that needs another one overwrites
// customerId afterwards.
Income income(qint64 id, const QString &date, double amount, double discount = 0, std::optional<qint64> employee = {}) {
    Income i;
    i.id = id;
    i.incomeDate = date;
    i.customerId = 7;
    i.amount = amount;
    i.discount = discount;
    i.employeeId = employee;
    i.paymentMethod = PaymentMethod::wechat;
    return i;
}

// A row whose date is null contributes an empty string, so the positions in an expected list still
// match the rows.
QStringList dates(const QList<Json> &rows) {
    QStringList out;
    for (const Json &row : rows)
        out.append(text(row, "date"));
    return out;
}

} // namespace

class TstCustomerStatement : public QObject {
    Q_OBJECT
private slots:
    // Comparing the whole dump pins the order of the keys as well as their values. Keys that mean
    // nothing for a kind of row stay present as null, such as productName on a receipt.
    void rowsCarryTheThirteenKeys() {
        Product urea;
        urea.name = QStringLiteral("尿素");
        urea.unit = ProductUnit::fromString(QStringLiteral("袋"));
        Product twin = urea;
        twin.unit = ProductUnit::fromString(QStringLiteral("斤")); // a second product of that name: the first wins
        const auto units = StatementRows::unitsByProductName({urea, twin});

        Sale s = sale(1, QStringLiteral("2024-05-01"), 120);
        s.note = QStringLiteral("赊账");
        const Json row = PartyStatement::saleRow(s, units);
        QCOMPARE(QString::fromStdString(row.dump()),
                 QStringLiteral(R"({"type":"sale","typeName":"销售","date":"2024-05-01","productName":"尿素",)"
                                R"("quantity":2.0,"unit":"袋","amount":120.0,"discount":0.0,"paymentMethod":null,)"
                                R"("employeeName":null,"note":"赊账","icon":"add_shopping_cart","color":"green"})"));

        // Neither date nor total is given, and the unit table is empty. The missing date has to
        // reach the row as JSON null, not as an empty string.
        const Json unknown = PartyStatement::returnRow(ret(2, {}, {}), {});
        QCOMPARE(text(unknown, "type"), QStringLiteral("return"));
        QCOMPARE(text(unknown, "unit"), QStringLiteral("斤")); // no product of that name
        QVERIFY(unknown["date"].is_null());
        QCOMPARE(text(unknown, "color"), QStringLiteral("orange"));

        Employee zhang;
        zhang.id = 3;
        zhang.name = QStringLiteral("张三");
        const auto names = StatementRows::partyNamesById({zhang});
        // The last argument, 3, is the employee id; the name table turns it into 张三. The 2 before
        // it is the discount.
        const Json receipt = PartyStatement::incomeRow(income(3, QStringLiteral("2024-05-02"), 45, 2, 3), names);
        QCOMPARE(QString::fromStdString(receipt.dump()),
                 QStringLiteral(R"({"type":"income_positive","typeName":"收款","date":"2024-05-02","productName":null,)"
                                R"("quantity":null,"unit":null,"amount":45.0,"discount":2.0,"paymentMethod":"微信转账",)"
                                R"("employeeName":"张三","note":"","icon":"payments","color":"blue"})"));
        // Only the sign differs in kind from the receipt above, and it switches name, icon and
        // colour together.
        const Json refund = PartyStatement::incomeRow(income(4, QStringLiteral("2024-05-02"), -20), names);
        QCOMPARE(text(refund, "typeName"), QStringLiteral("退款"));
        QCOMPARE(text(refund, "icon"), QStringLiteral("money_off"));
        QCOMPARE(text(refund, "color"), QStringLiteral("red"));
        // An amount that rounds to 0.00 is a receipt whatever its sign.
        QCOMPARE(type(PartyStatement::incomeRow(income(5, QStringLiteral("2024-05-02"), -0.004), names)),
                 QStringLiteral("income_positive"));
    }

    // Zero, negative and unknown ids all end in the same empty name as no id at all; none of them
    // may produce null or an error text.
    void handlerNames_data() {
        QTest::addColumn<std::optional<qint64>>("employeeId");
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << std::optional<qint64>(3) << QStringLiteral("张三");
        QTest::newRow("none") << std::optional<qint64>() << QString();
        QTest::newRow("zero") << std::optional<qint64>(0) << QString();
        QTest::newRow("negative") << std::optional<qint64>(-3) << QString();
        QTest::newRow("deleted") << std::optional<qint64>(99) << QString();
    }
    void handlerNames() {
        QFETCH(std::optional<qint64>, employeeId);
        QFETCH(QString, name);
        Employee zhang;
        zhang.id = 3;
        zhang.name = QStringLiteral("张三");
        Employee other = zhang;
        other.name = QStringLiteral("李四"); // the same id again: the first keeps it
        const auto names = StatementRows::partyNamesById({zhang, other});
        const Json row = PartyStatement::incomeRow(income(1, QStringLiteral("2024-05-01"), 10, 0, employeeId), names);
        QVERIFY(row["employeeName"].is_string()); // an income always has a (possibly empty) name
        QCOMPARE(text(row, "employeeName"), name);
    }

    void summaryFigures_data() {
        QTest::addColumn<QList<Json>>("rows");
        QTest::addColumn<QList<qint64>>("figures"); // sales, returns, income, refund, discount, balance in cents
        const auto units = QHash<QString, QString>();
        const auto none = QHash<qint64, QString>();
        QTest::newRow("no dealings") << QList<Json>() << QList<qint64>{0, 0, 0, 0, 0, 0};
        // Traced: 1000 - 100 - 500 + 50 - 20 = 430, or 43000 cents. The discount of 5 on the
        // refund is not counted, so the discount figure stays at 20.
        QTest::newRow("all kinds")
            << QList<Json>{PartyStatement::saleRow(sale(1, QStringLiteral("2024-05-01"), 1000), units),
                           PartyStatement::returnRow(ret(2, QStringLiteral("2024-05-01"), 100), units),
                           PartyStatement::incomeRow(income(3, QStringLiteral("2024-05-01"), 500, 20), none),
                           PartyStatement::incomeRow(income(4, QStringLiteral("2024-05-01"), -50, 5), none)}
            << QList<qint64>{100000, 10000, 50000, 5000, 2000, 43000};
        // -0.004 is added to the receipts before the sum is rounded.
        QTest::newRow("tiny negative receipt")
            << QList<Json>{PartyStatement::incomeRow(income(1, QStringLiteral("2024-05-01"), 0.003), none),
                           PartyStatement::incomeRow(income(2, QStringLiteral("2024-05-01"), -0.004), none),
                           PartyStatement::incomeRow(income(3, QStringLiteral("2024-05-01"), 0.003), none)}
            << QList<qint64>{0, 0, 0, 0, 0, 0};
        // Each 0.004 has to vanish as it is added. Rounding only at the end would turn 3 x 0.004 =
        // 0.012 into 0.01 and the sales figure into 1 cent.
        QTest::newRow("cents after every step")
            << QList<Json>{PartyStatement::saleRow(sale(1, QStringLiteral("2024-05-01"), 0.004), units),
                           PartyStatement::saleRow(sale(2, QStringLiteral("2024-05-01"), 0.004), units),
                           PartyStatement::saleRow(sale(3, QStringLiteral("2024-05-01"), 0.004), units),
                           PartyStatement::saleRow(sale(4, QStringLiteral("2024-05-01"), {}), units)}
            << QList<qint64>{0, 0, 0, 0, 0, 0}; // 0.012 unrounded; a sale without a total counts 0
        // Money received without any sale leaves the balance below zero; it is not cut off at 0.
        QTest::newRow("negative balance")
            << QList<Json>{PartyStatement::incomeRow(income(1, QStringLiteral("2024-05-01"), 12.5), none)}
            << QList<qint64>{0, 0, 1250, 0, 0, -1250};
    }
    void summaryFigures() {
        QFETCH(QList<Json>, rows);
        QFETCH(QList<qint64>, figures);
        const Summary s = calculateSummary(rows);
        // The order must match the one noted at the figures column, since the two lists are
        // compared position by position.
        const QList<qint64> got{cents(s.totalSales), cents(s.totalReturns), cents(s.totalIncome),
                                cents(s.totalRefund), cents(s.totalDiscount), cents(s.receivableBalance)};
        QCOMPARE(got, figures);
    }

    // One sale, one receipt and one refund on the same day. The receipt's discount of 5 counts and
    // the refund's 4 does not, which gives 500 cents. The refund is reported as a positive amount
    // although its row holds -30.
    void dailySummary() {
        const QList<Json> day{PartyStatement::saleRow(sale(1, QStringLiteral("2024-05-01"), 100), {}),
                              PartyStatement::incomeRow(income(2, QStringLiteral("2024-05-01"), 100, 5), {}),
                              PartyStatement::incomeRow(income(3, QStringLiteral("2024-05-01"), -30, 4), {})};
        const DailySummary d = calculateDailySummary(day);
        QCOMPARE(cents(d.salesAmount), 10000);
        QCOMPARE(cents(d.incomeAmount), 10000);
        QCOMPARE(cents(d.discountAmount), 500);
        QCOMPARE(cents(d.refundAmount), 3000);
        QCOMPARE(cents(d.dailyNet), 2500); // 100 - 100 + 30 - 5
        QCOMPARE(d.salesCount, 1);
        QCOMPARE(d.returnsCount, 0);
        QCOMPARE(d.incomeCount, 1);
        QCOMPARE(d.refundCount, 1);
    }

    // Groups stand in the order in which their first rows appear, and rows keep their order inside
    // a group. The last row therefore joins the first group even though other days lie between
    // them. Rows without a date share one group with an empty label.
    void groupsFollowTheDisplayOrder() {
        const QList<Json> rows{PartyStatement::saleRow(sale(1, QStringLiteral("2024-05-02"), 1), {}),
                               PartyStatement::saleRow(sale(2, QStringLiteral("2024-05-01T08:30:00"), 1), {}),
                               PartyStatement::saleRow(sale(3, {}, 1), {}),
                               PartyStatement::saleRow(sale(4, QStringLiteral("2024-05-01"), 1), {}),
                               PartyStatement::saleRow(sale(5, QStringLiteral("2024-05-02"), 1), {})};
        const QList<DateGroup> groups = groupByDate(rows);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).label, QStringLiteral("2024-05-02"));
        QCOMPARE(groups.at(1).label, QStringLiteral("2024-05-01")); // with and without a time
        QCOMPARE(groups.at(2).label, QString());
        QCOMPARE(dates(groups.at(0).rows), (QStringList{"2024-05-02", "2024-05-02"}));
        QCOMPARE(dates(groups.at(1).rows), (QStringList{"2024-05-01T08:30:00", "2024-05-01"}));
    }

    // The window keeps calendar days, for sales, returns and incomes alike.
    void dateWindowAndOrder() {
        PartyStatement::Records records;
        // Only sales 2 and 7 survive the one-day window below. Sales 4 and 6 have no readable date
        // and drop out once a range is set, and sale 8 belongs to customer 99.
        records.sales = {sale(1, QStringLiteral("2024-05-09"), 1), sale(2, QStringLiteral("2024-05-10"), 2),
                         sale(3, QStringLiteral("2024-05-11"), 3), sale(4, {}, 4),
                         sale(5, QStringLiteral("2024-05-09T12:00:00"), 5), sale(6, QStringLiteral("昨天"), 6),
                         sale(7, QStringLiteral("2024-05-10T23:59:59"), 7), sale(8, QStringLiteral("2024-05-10"), 8, 99)};
        records.returns = {ret(10, QStringLiteral("2024-05-10"), 1), ret(11, QStringLiteral("2024-05-09"), 1),
                           ret(12, QStringLiteral("2024-05-10"), 1, 99)};
        records.incomes = {income(20, QStringLiteral("2024-05-10"), 5)};
        // First and last day are the same, so this also shows that the last day counts in full:
        // 23:59:59 is still inside.
        const auto range = DayRange::custom(QDate(2024, 5, 10), QDate(2024, 5, 10));
        const QList<Json> kept = customerRows(records, range, true);
        QCOMPARE(dates(kept), (QStringList{"2024-05-10T23:59:59", "2024-05-10", "2024-05-10", "2024-05-10"}));
        QCOMPARE(text(kept.at(1), "type") + text(kept.at(2), "type") + text(kept.at(3), "type"),
                 QStringLiteral("salereturnincome_positive")); // equal keys keep sales, returns, incomes

        // Without a range every record of the customer stays; unreadable dates sort as now.
        const QList<Json> all = customerRows(records, std::nullopt, false);
        // Seven sales, two returns and one income belong to customer 7; sale 8 and return 12 do
        // not.
        QCOMPARE(all.size(), 10);
        QCOMPARE(dates(all), (QStringList{"2024-05-09", "2024-05-09", "2024-05-09T12:00:00", "2024-05-10", "2024-05-10",
                                          "2024-05-10", "2024-05-10T23:59:59", "2024-05-11", "", "昨天"}));
        // The empty date still comes before 昨天, as in the ascending list. Both sort at kNow, and
        // ties keep the order in which the rows were built, so descending is not simply the
        // ascending list reversed.
        const QList<Json> newest = customerRows(records, std::nullopt, true);
        QCOMPARE(dates(newest).mid(0, 3), (QStringList{"", "昨天", "2024-05-11"}));
        QCOMPARE(dates(newest).last(), QStringLiteral("2024-05-09"));
    }

    // A month's statement over records dated at the last second, with "T" and with a zone: each
    // lies on the day written, sales and incomes alike (¥300 sold, ¥300 received, balance 0).
    void monthKeepsEveryFormOfItsLastDay() {
        PartyStatement::Records records;
        // The zoned form is the telling one: 16:00 UTC is already midnight of 1 April at UTC+8.
        // Converting it to local time there would move the record out of March, so the day must
        // come from the written text.
        const QStringList lastDay{"2024-03-31 23:59:59", "2024-03-31T23:59:59", "2024-03-31T16:00:00Z"};
        for (int i = 0; i < lastDay.size(); ++i) {
            records.sales.append(sale(1 + i, lastDay[i], 100));
            records.incomes.append(income(10 + i, lastDay[i], 100));
        }
        // These two lie one day past the range and are ten times larger than the others, so a
        // single leak would change the totals clearly.
        records.sales.append(sale(5, QStringLiteral("2024-04-01"), 1000));
        records.incomes.append(income(15, QStringLiteral("2024-04-01T00:00:00"), 1000));
        // Dated inside March but moved to customer 8, so only the check on the customer can keep
        // it out.
        Income other = income(16, QStringLiteral("2024-03-15"), 1000);
        other.customerId = 8;
        records.incomes.append(other);
        const auto march = DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31));
        const StatementRows::Summary s =
            calculateSummary(customerRows(records, march, true));
        QCOMPARE(cents(s.totalSales), 30000);
        QCOMPARE(cents(s.totalIncome), 30000);
        QCOMPARE(cents(s.receivableBalance), 0);
        QCOMPARE(PartyStatement::incomeFilter(7).customerId, std::optional<qint64>(7));
    }

    void texts() {
        QCOMPARE(formatDate(QStringLiteral("2024-05-01T08:30:00")), QStringLiteral("2024-05-01"));
        QCOMPARE(formatDate(QStringLiteral("昨天")), QStringLiteral("日期无法识别")); // never shown raw
        QCOMPARE(formatDate(QString()), QString());
        QCOMPARE(formatDate(QStringLiteral("0999-01-02")), QStringLiteral("999-01-02")); // the year as a plain number
        QCOMPARE(formatDate(Json()), QString());

        // Numbers and numeric strings are both accepted, trailing zeros are dropped, and null or
        // unreadable text gives 0. The sum 0.1 + 0.2 is not exactly 0.3 in binary, so the last
        // case fails if the raw digits are printed.
        QCOMPARE(formatNumber(Json(3.0)), QStringLiteral("3"));
        QCOMPARE(formatNumber(Json(2.5)), QStringLiteral("2.5"));
        QCOMPARE(formatNumber(Json("1.50")), QStringLiteral("1.5"));
        QCOMPARE(formatNumber(Json()), QStringLiteral("0"));
        QCOMPARE(formatNumber(Json("abc")), QStringLiteral("0"));
        QCOMPARE(formatNumber(Json(0.1 + 0.2)), QStringLiteral("0.3"));

        // The sign tells what the record does to the customer's debt, not the sign of the stored
        // amount. Sales and refunds raise it, returns and receipts lower it, so a refund stored as
        // -20 prints as +¥20.00.
        QCOMPARE(formatRecordAmount(QStringLiteral("sale"), 120, true), QStringLiteral("+¥120.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("return"), 30.5, true), QStringLiteral("-¥30.50"));
        QCOMPARE(formatRecordAmount(QStringLiteral("income_positive"), 45, true), QStringLiteral("-¥45.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("income_negative"), -20, true), QStringLiteral("+¥20.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("sale"), 120), QStringLiteral("+120.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("sale"), std::nullopt), QStringLiteral("+0.00"));
        // A payment or return of nothing carries no minus, also when it only rounds to nothing.
        QCOMPARE(formatRecordAmount(QStringLiteral("income_positive"), 0, true), QStringLiteral("¥0.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("return"), -0.004, true), QStringLiteral("¥0.00"));
        QCOMPARE(formatRecordAmount(QStringLiteral("income_positive"), 0.004), QStringLiteral("0.00"));

        // A discount that rounds to 0.00 gives an empty text, not a zero, which leaves the
        // discount cell of a CSV row blank.
        QCOMPARE(formatDiscountAmount(0.004, true), QString());
        QCOMPARE(formatDiscountAmount(0, true), QString());
        QCOMPARE(formatDiscountAmount(5, true), QStringLiteral("¥5.00"));
        QCOMPARE(formatDiscountAmount(5), QStringLiteral("5.00"));

        // Zero takes a plus here, and the sign stands before the ¥. The currency sign is on by
        // default, the opposite of formatRecordAmount, so check the flag when swapping one for the
        // other.
        QCOMPARE(signedMoney(-12.5), QStringLiteral("-¥12.50"));
        QCOMPARE(signedMoney(0), QStringLiteral("+¥0.00"));
        QCOMPARE(signedMoney(430, false), QStringLiteral("+430.00"));
    }

    void csvText() {
        Sale s = sale(1, QStringLiteral("2024-05-02"), 120);
        // The comma forces the CSV field into quotes; the receipt's note below contains quotes,
        // which must be doubled as well.
        s.note = QStringLiteral("送货上门,现结");
        s.quantity = 1.5;
        Income receipt = income(2, QStringLiteral("2024-05-01"), 50, 5);
        receipt.note = QStringLiteral("说\"谢谢\"");
        StatementCsv::Input input;
        input.rows = {PartyStatement::saleRow(s, {}), PartyStatement::incomeRow(receipt, {})};
        // The summary is handed in ready-made and build does not derive it from the rows, so a
        // caller must compute it from the same rows it exports.
        input.summary = calculateSummary(input.rows);
        input.range = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31));
        input.partyName = QStringLiteral("王五");
        input.username = QStringLiteral("李四");
        // The balance is 120 - 0 - 50 + 0 - 5 = 65. The unit is the fallback 斤 because saleRow got
        // an empty unit table. Lines end in CR LF, but nothing follows the formula, so a trailing
        // line break would fail the comparison.
        const QString expected = QStringLiteral(
            "客户对账单 - 用户: 李四\r\n"
            "导出时间: 2024-06-01 10:00:00\r\n"
            "客户: 王五\r\n"
            "日期筛选: 日期范围 (2024-05-01 至 2024-05-31)\r\n"
            "\r\n"
            "日期,类型,产品,数量,单位,金额,优惠,付款方式,经手人,备注\r\n"
            "2024-05-02,销售,尿素,1.5,斤,+120.00,,,,\"送货上门,现结\"\r\n"
            "2024-05-01,收款,,,,-50.00,5.00,微信转账,,\"说\"\"谢谢\"\"\"\r\n"
            "\r\n"
            "汇总信息\r\n"
            "销售总额,+120.00\r\n"
            "退货总额,0.00\r\n"
            "收款金额,-50.00\r\n"
            "退款金额,+0.00\r\n"
            "优惠金额,-5.00\r\n"
            "应收余额,+65.00\r\n"
            "\r\n"
            "计算公式: 应收余额 = 销售总额 - 退货总额 - 收款金额 + 退款金额 - 优惠金额");
        QCOMPARE(StatementCsv::build(input, fixedClock()), expected);
    }

    void csvWithoutRowsOrUser() {
        StatementCsv::Input input;
        input.partyName = QStringLiteral("王五");
        // Set without any rows to match, which shows that the figure is printed as given.
        input.summary.receivableBalance = -12.5;
        const QStringList lines = StatementCsv::build(input, fixedClock()).split(QStringLiteral("\r\n"));
        // Missing user and range become fixed texts, and the column header stays even when no row
        // follows it.
        QCOMPARE(lines.mid(0, 7), (QStringList{"客户对账单 - 用户: 未知用户", "导出时间: 2024-06-01 10:00:00",
                                               "客户: 王五", "日期筛选: 所有日期", "",
                                               "日期,类型,产品,数量,单位,金额,优惠,付款方式,经手人,备注", ""}));
        QCOMPARE(lines.at(7), QStringLiteral("汇总信息"));
        QCOMPARE(lines.at(12), QStringLiteral("优惠金额,0.00"));
        QCOMPARE(lines.at(13), QStringLiteral("应收余额,-12.50"));
        QCOMPARE(lines.size(), 16);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below supplies the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TstCustomerStatement)
#include "tst_customer_statement.moc"
