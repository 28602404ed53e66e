// The employee's handled records, data half: the rows by employee, type and day with the
// names of customers and suppliers, the date order with its tie, the six figures to the cent,
// the money texts by direction, and the CSV.

#include "books/employee_records.h"

#include <QDateTime>
#include <QtTest>

using namespace EmployeeRecords;

namespace {

// Built in local time, and turned into a time point by way of its milliseconds. The CSV check
// expects the wall-clock text "2024-06-01 10:00:00", so the same moment must be read back as local
// time for the test to pass in any zone.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
// The returned lambda holds its own copy of the instant, so it stays valid after this function
// ends and gives the same time on each call.
Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

// Default employee of both builders below. Rows meant to be left out pass another id, such as 4,
// or no employee at all.
constexpr qint64 kEmployee = 9;

// The defaults give a record that belongs to kEmployee and to customer 1, so a test spells out
// just what differs. Passing std::nullopt makes a record without a customer or without an
// employee.
Income income(const QString &date, double amount, std::optional<qint64> customer = 1, double discount = 0,
              std::optional<qint64> employee = kEmployee) {
    Income i;
    i.incomeDate = date;
    i.amount = amount;
    i.customerId = customer;
    i.discount = discount;
    i.employeeId = employee;
    return i;
}
// Counterpart of income() with supplier 2 as default. The payment method is fixed to wechat, which
// rows() later expects to find as a display label.
Remittance remittance(const QString &date, double amount, std::optional<qint64> supplier = 2,
                      std::optional<qint64> employee = kEmployee) {
    Remittance r;
    r.remittanceDate = date;
    r.amount = amount;
    r.supplierId = supplier;
    r.employeeId = employee;
    r.paymentMethod = PaymentMethod::wechat;
    return r;
}
Party party(qint64 id, const QString &name) {
    Party p;
    p.id = id;
    p.name = name;
    return p;
}

// Flattens rows to "date type name" so that one comparison covers both content and order. The date
// is the stored text, so a record with a time shows as "2024-05-31T10:00:00". Amounts are left
// out.
QStringList keys(const QList<RecordRow> &rows) {
    QStringList out;
    for (const RecordRow &r : rows)
        out << r.date + u' ' + r.type + u' ' + r.relatedName;
    return out;
}

} // namespace

class TstEmployeeRecords : public QObject {
    Q_OBJECT
private slots:
    // Place × sign × zero of the screen's money texts, and the averages.
    void moneyTexts_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("moneyIn");
        const int inRow = int(MoneyPlace::incomeRow), outRow = int(MoneyPlace::remittanceRow);
        const int inFig = int(MoneyPlace::incomeFigure), outFig = int(MoneyPlace::remittanceFigure);
        // In the row places the text has no currency sign. An income keeps the sign of its value,
        // and zero counts as money in.
        QTest::newRow("income +") << inRow << 12.5 << "+12.50" << true;
        QTest::newRow("income refund") << inRow << -50.0 << "-50.00" << false;
        QTest::newRow("income 0") << inRow << 0.0 << "+0.00" << true;
        // A remittance turns the sign round: 30 paid out reads "-30.00", while a refund of -20
        // reads "+20.00" and counts as money in.
        QTest::newRow("remittance +") << outRow << 30.0 << "-30.00" << false;
        QTest::newRow("remittance refund") << outRow << -20.0 << "+20.00" << true;
        // Zero is where the two remittance places part: the row gives a bare "0.00" that is not
        // money in, the figure below gives "+¥0.00" that is.
        QTest::newRow("remittance 0") << outRow << 0.0 << "0.00" << false;
        QTest::newRow("income total +") << inFig << 80.0 << "+¥80.00" << true;
        QTest::newRow("income total -") << inFig << -5.5 << "-¥5.50" << false;
        QTest::newRow("income total 0") << inFig << 0.0 << "+¥0.00" << true;
        QTest::newRow("remittance total +") << outFig << 30.0 << "-¥30.00" << false;
        QTest::newRow("remittance total -") << outFig << -20.0 << "+¥20.00" << true;
        QTest::newRow("remittance total 0") << outFig << 0.0 << "+¥0.00" << true;
    }
    void moneyTexts() {
        QFETCH(int, place);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(bool, moneyIn);
        const MoneyText got = moneyText(MoneyPlace(place), value);
        QCOMPARE(got.text, text);
        QCOMPARE(got.moneyIn, moneyIn);
    }
    void averages() {
        // With counts of zero there is nothing to divide by, so the average is an unsigned
        // "¥0.00". The direction flag still differs: true for income, false for remittances.
        Summary none;
        QCOMPARE(averageIncome(none).text, QStringLiteral("¥0.00"));
        QVERIFY(averageIncome(none).moneyIn);
        QCOMPARE(averageRemittance(none).text, QStringLiteral("¥0.00"));
        QVERIFY(!averageRemittance(none).moneyIn);
        // 100 / 3 is cut to 33.33. The remittance average is -10 / 4 = -2.5, and the turned sign
        // makes it "+¥2.50".
        Summary s;
        s.totalIncome = 100;
        s.incomeCount = 3;
        s.totalRemittance = -10;
        s.remittanceCount = 4;
        QCOMPARE(averageIncome(s).text, QStringLiteral("+¥33.33"));
        QCOMPARE(averageRemittance(s).text, QStringLiteral("+¥2.50"));
        QCOMPARE(discountText(0), QString());
        QCOMPARE(discountText(3), QStringLiteral("¥3.00"));
    }

    // The employee's records only, names or their stand-ins, the type filter, a range by day
    // (a time on the last day stays in), and the tie in both date orders.
    void rows() {
        Sources src;
        // Two customers share id 1. The expected keys show that the first one, 张三, gives the name.
        src.customers = {party(1, QStringLiteral("张三")), party(1, QStringLiteral("重名"))};
        src.suppliers = {party(2, QStringLiteral("绿丰"))};
        src.incomes = {income("2024-05-10", 10), income("2024-05-31T10:00:00", 5, 99), income("2024-05-10", 7, 1, 0, 4),
                       income("2024-05-09", 1, std::nullopt, 0, std::nullopt), income("2024-06-01", 2, std::nullopt)};
        src.remittances = {remittance("2024-05-10", 30), remittance("2024-04-30", 3, 77)};
        Filter f;
        f.employeeId = kEmployee;
        // Just the employee is set here. The filter's own defaults give all types and dates,
        // newest first, with the income ahead of the remittance on 2024-05-10.
        QCOMPARE(keys(buildRows(src, f)), (QStringList{"2024-06-01 进账 未指定客户", "2024-05-31T10:00:00 进账 未指定客户",
                                                       "2024-05-10 进账 张三", "2024-05-10 汇款 绿丰",
                                                       "2024-04-30 汇款 未指定供应商"}));
        f.incomeFirst = false;
        f.descending = false;
        QCOMPARE(keys(buildRows(src, f)).mid(0, 3),
                 (QStringList{"2024-04-30 汇款 未指定供应商", "2024-05-10 汇款 绿丰", "2024-05-10 进账 张三"}));
        // Still ascending, yet the income is back in front on the tied day, so the tie follows
        // incomeFirst and not the date direction.
        f.incomeFirst = true;
        QCOMPARE(keys(buildRows(src, f)).at(1), QStringLiteral("2024-05-10 进账 张三"));

        f.range = DayRange::custom(QDate(2024, 5, 10), QDate(2024, 5, 31));
        f.type = incomeType;
        QCOMPARE(keys(buildRows(src, f)), (QStringList{"2024-05-10 进账 张三", "2024-05-31T10:00:00 进账 未指定客户"}));
        // Both ends of the range are inclusive: a range from a day to itself keeps that day's
        // records.
        f.range = DayRange::custom(QDate(2024, 5, 10), QDate(2024, 5, 10));
        f.type = allTypes;
        QCOMPARE(keys(buildRows(src, f)), (QStringList{"2024-05-10 进账 张三", "2024-05-10 汇款 绿丰"}));
        f.type = remittanceType;
        const QList<RecordRow> only = buildRows(src, f);
        QCOMPARE(keys(only), (QStringList{"2024-05-10 汇款 绿丰"}));
        QCOMPARE(only.first().paymentMethod, QStringLiteral("微信转账"));
    }

    // Sums to the cent after every step, refunds lowering them; "汇款" alone gives a net of
    // minus the remittances.
    void summary() {
        // Fields in order: date, type, name, amount, discount, payment method, note, id. A
        // thousand steps of 0.1 and 0.01 must give 100 and 10, where plain double addition drifts.
        QList<RecordRow> rows;
        for (int i = 0; i < 1000; ++i)
            rows.append({"2024-05-10", incomeType, "", 0.1, 0.01, "现金", "", i});
        rows.append({"2024-05-10", incomeType, "", -50, 0, "现金", "", 1});
        rows.append({"2024-05-10", remittanceType, "", -20, 0, "现金", "", 2});
        rows.append({"2024-05-10", remittanceType, "", 30.3, 0, "现金", "", 3});
        const Summary s = calculateSummary(rows);
        // Income 100 - 50 = 50, remittances -20 + 30.3 = 10.3, discount 10, net 50 - 10.3 = 39.7.
        // Refunds still count as records, hence 1001 and 2.
        QCOMPARE(s, (Summary{50, 10.3, 10, 39.7, 1001, 2}));
        // Skips the 1000 small incomes and the refund at index 1000, leaving the two remittances.
        const Summary out = calculateSummary(rows.mid(1001));
        QCOMPARE(out.netIncome, -10.3);
        QCOMPARE(moneyText(MoneyPlace::incomeFigure, out.netIncome).text, QStringLiteral("-¥10.30"));
        QCOMPARE(calculateSummary({}), Summary{});
    }

    // The file byte for byte: title, time from the clock, filters, rows with signs by direction,
    // the discount only above 0, a quoted note, the total line; and the base names.
    void csv() {
        ExportInput in;
        // The comma in the first note is what calls for the quotes. The net is 100 - 50 - (30 -
        // 20) = 40, the "+40.00" of the total line.
        in.rows = {{"2024-05-10", incomeType, "张三", 100, 2.5, "现金", "=急,到", 1},
                   {"2024-05-10", incomeType, "张三", -50, 0, "现金", "", 2},
                   {"2024-05-09", remittanceType, "绿丰", 30, 0, "微信", "", 3},
                   {"2024-05-08", remittanceType, "绿丰", -20, 0, "银行卡", "", 4}};
        in.summary = calculateSummary(in.rows);
        in.employeeName = QStringLiteral("王五");
        // The type and range are printed in the heading and do not filter: the remittance rows
        // given above are still written.
        in.type = incomeType;
        in.range = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31));
        in.username = QStringLiteral("李四");
        QCOMPARE(exportText(in, fixedClock()),
                 QStringLiteral("员工业务记录 - 用户: 李四\r\n导出时间: 2024-06-01 10:00:00\r\n员工: 王五\r\n类型筛选: 进账\r\n"
                                "日期筛选: 日期范围 (2024-05-01 至 2024-05-31)\r\n\r\n日期,类型,客户/供应商,金额,优惠,付款方式,备注\r\n"
                                "2024-05-10,进账,张三,+100.00,2.50,现金,\"=急,到\"\r\n2024-05-10,进账,张三,-50.00,,现金,\r\n"
                                "2024-05-09,汇款,绿丰,-30.00,,微信,\r\n2024-05-08,汇款,绿丰,+20.00,,银行卡,\r\n\r\n"
                                "总计,,,+40.00,2.50,,"));
        ExportInput empty;
        empty.employeeName = QStringLiteral("王五");
        QCOMPARE(exportText(empty, fixedClock()),
                 QStringLiteral("员工业务记录 - 用户: 未知用户\r\n导出时间: 2024-06-01 10:00:00\r\n员工: 王五\r\n类型筛选: 所有类型\r\n"
                                "日期筛选: 所有日期\r\n\r\n日期,类型,客户/供应商,金额,优惠,付款方式,备注\r\n\r\n总计,,,+0.00,,,"));
        QCOMPARE(exportBaseName(QStringLiteral("王五"), incomeType), QStringLiteral("王五_进账_业务记录"));
        QCOMPARE(exportBaseName(QStringLiteral("王五"), allTypes), QStringLiteral("王五_业务记录"));
    }
};

QTEST_GUILESS_MAIN(TstEmployeeRecords)
#include "tst_employee_records.moc"
