// The daily analyses of sales against income and of purchases against remittances: grouping
// by (day, party), the date and party filters, rounding, sorting, the summary, the money texts,
// the CSV texts byte for byte and the failure texts.

#include "models/api_error.h"
#include "reports/party_day_analysis.h"
#include "utils/money_utils.h"

#include <QDateTime>
#include <QtTest>

#include <chrono>
#include <stdexcept>

using namespace PartyDayAnalysis;

namespace {

// Checks two analyses that share one set of functions, told apart by a descriptor: sales against
// income by customer, and purchases against remittances by supplier. Records are first flattened
// into entries, which the analysis filters and groups into one row for each day and party. Those
// rows are then sorted, summed or written as CSV. The cases follow that path with literal records
// and compare rows as text. Dates stay text throughout, so rows with an unreadable day are
// possible, and the only clock used is the fixed one made from this time.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
// Captures the moment by value, so repeated calls return the same time and the export heading can
// be compared in full.
Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

// Date, total and customer can each be absent; the cases rely on the difference between an absent
// customer and customer 0.
Sale sale(std::optional<QString> date, std::optional<double> total, std::optional<qint64> customer) {
    Sale s;
    s.saleDate = std::move(date);
    s.totalSalePrice = total;
    s.customerId = customer;
    return s;
}
Return ret(std::optional<QString> date, std::optional<double> total, std::optional<qint64> customer) {
    Return r;
    r.returnDate = std::move(date);
    r.totalReturnPrice = total;
    r.customerId = customer;
    return r;
}
// The date is required here, unlike in goods records, so an income can have an unreadable day but
// not a missing one.
Income income(const QString &date, double amount, double discount, std::optional<qint64> customer) {
    Income i;
    i.incomeDate = date;
    i.amount = amount;
    i.discount = discount;
    i.customerId = customer;
    return i;
}
Purchase purchase(std::optional<QString> date, std::optional<double> total, std::optional<qint64> supplier) {
    Purchase p;
    p.purchaseDate = std::move(date);
    p.totalPurchasePrice = total;
    p.supplierId = supplier;
    return p;
}
// Like an income it must have a date, while the supplier may be absent.
Remittance remittance(const QString &date, double amount, std::optional<qint64> supplier) {
    Remittance r;
    r.remittanceDate = date;
    r.amount = amount;
    r.supplierId = supplier;
    return r;
}
// The id links a party to its records; the name is not unique, which the filter cases use.
Party party(qint64 id, const QString &name) {
    Party p;
    p.id = id;
    p.name = name;
    return p;
}

// A row as "day|name|id|money texts".
QString text(const AnalysisRow &row) {
    // Money is compared as formatted text, so the expected rows show the cents as a user would see
    // them.
    QStringList money;
    for (const double v : row.money)
        money << MoneyUtils::formatMoneyValue(v);
    return row.day + u'|' + row.partyName + u'|' + QString::number(row.partyId) + u'|' + money.join(u',');
}
// Keeps the order of the rows, so comparing the list also checks the order in which groups were
// made.
QStringList texts(const QList<AnalysisRow> &rows) {
    QStringList out;
    for (const AnalysisRow &r : rows)
        out << text(r);
    return out;
}

} // namespace

class TstPartyDayAnalysis : public QObject {
    Q_OBJECT
private slots:
    // The records mix known, unknown and absent customers with absent totals and dates. A record
    // with a total of 999 has no date, so that amount in any row would show that an undated record
    // had been counted.
    void salesIncomeRows() {
        const QList<Party> customers{party(7, QStringLiteral("张三")), party(8, QStringLiteral("李四"))};
        const QList<Entry> entries = salesIncomeEntries(
            {sale("2024-05-03", 100, 7), sale(std::nullopt, 999, 7), sale("2024-05-04", std::nullopt, std::nullopt),
             sale("2024-05-04", 0.1, 0)},
            {ret("2024-05-03", 30, 7), ret(std::nullopt, 999, 8), ret("2024-05-04", 0.2, 0)},
            {income("2024-05-03", 50, 5, 7), income("2024-05-05", 80, 0, 8), income("2024-05-05", -10, 0, 8),
             income("abcTdef", 1, 0, std::nullopt)});
        // The empty filters let everything through, and no party list entry is needed for a row to
        // appear.
        const QList<AnalysisRow> rows = analyse(salesIncome(), entries, customers, {});
        // Undated goods records are left out; no customer is -1, an unknown id its own row.
        QCOMPARE(texts(rows), (QStringList{
                                  "2024-05-03|张三|7|100.00,30.00,70.00,55.00,5.00,50.00,15.00",
                                  "2024-05-04|未指定客户|-1|0.00,0.00,0.00,0.00,0.00,0.00,0.00",
                                  "2024-05-04|未指定客户|0|0.10,0.20,-0.10,0.00,0.00,0.00,-0.10",
                                  "2024-05-05|李四|8|0.00,0.00,0.00,70.00,0.00,70.00,-70.00",
                                  "abc|未指定客户|-1|0.00,0.00,0.00,1.00,0.00,1.00,-1.00",
                              }));
        // Cents at every step: 0.1 + 0.2 is 0.3.
        const QList<AnalysisRow> tenths = analyse(salesIncome(), salesIncomeEntries({sale("2024-05-01", 0.1, 1), sale("2024-05-01", 0.2, 1)}, {}, {}), {}, {});
        // Scaled to whole cents, so the check is on an integer: 0.1 + 0.2 must come to 30.
        QCOMPARE(qRound64(tenths.first().money.first() * 100), 30);
        QCOMPARE(tenths.first().money.first(), 0.3);
    }

    // The same grouping with three money columns: purchases, remittances and their difference.
    void purchaseRemittanceRows() {
        const QList<Party> suppliers{party(3, QStringLiteral("丰收农资"))};
        const QList<Entry> entries = purchaseRemittanceEntries(
            {purchase("2024-05-03", 200, 3), purchase("2024-05-04", -40, 3), purchase(std::nullopt, 5, 3),
             purchase("2024-05-06", 10, std::nullopt)},
            {remittance("2024-05-03", 150, 3), remittance("2024-05-05", 60, 3), remittance("2024-05-06", 1, 0)});
        // 200 - 150 = 50 on 3 May, and the negative purchase keeps its sign on the 4th. The row of
        // 6 May comes before that of the 5th because groups stand in the order in which they first
        // appear, purchases before remittances; sorting by day is a separate step.
        QCOMPARE(texts(analyse(purchaseRemittance(), entries, suppliers, {})),
                 (QStringList{"2024-05-03|丰收农资|3|200.00,150.00,50.00", "2024-05-04|丰收农资|3|-40.00,0.00,-40.00",
                              "2024-05-06|未指定供应商|-1|10.00,0.00,10.00", "2024-05-05|丰收农资|3|0.00,60.00,-60.00",
                              "2024-05-06|未指定供应商|0|0.00,1.00,-1.00"}));
    }

    // Both ends of a range are held by the record's day; a text without a day passes no bound.
    void dateAndPartyFilters() {
        // Two customers share a name on purpose, with ids 7 and 9.
        const QList<Party> customers{party(7, QStringLiteral("张三")), party(8, QStringLiteral("李四")),
                                     party(9, QStringLiteral("张三"))};
        // Each sale has its own power of two as amount, so a row tells which sale it came from and
        // a wrong merge would give a sum that belongs to none.
        const QList<Entry> entries = salesIncomeEntries(
            {sale("2024-05-01", 1, 7), sale("2024-05-31T10:00:00", 2, 7), sale("2024-06-01", 4, 7),
             sale("2024-04-30T23:59:59", 8, 7), sale("abc", 16, 7), sale("2024-05-10", 32, 8), sale("2024-05-10", 64, 9)},
            {}, {income("2024-05-31", 5, 0, std::nullopt)});
        // Both end days belong to the range. The sale on 31 May at 10:00 is inside because the
        // time of day is ignored; the one a second before midnight on 30 April is outside.
        const DayRange may = DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31));
        // Shows the first money column, which is sales; an income alone therefore reads 0.00.
        const auto days = [&](Filters f) {
            QStringList out;
            for (const AnalysisRow &r : analyse(salesIncome(), entries, customers, f))
                out << r.day + u'/' + QString::number(r.partyId) + u'/' + MoneyUtils::formatMoneyValue(r.money.first());
            return out;
        };
        // Five rows remain: the sales of 4 and 8 lie outside May and the one dated abc has no day
        // to compare. The income without a customer still has a row under -1.
        QCOMPARE(days({may, std::nullopt}),
                 (QStringList{"2024-05-01/7/1.00", "2024-05-31/7/2.00", "2024-05-10/8/32.00", "2024-05-10/9/64.00",
                              "2024-05-31/-1/0.00"}));
        // The first customer of the name filters; records without a customer drop out.
        QCOMPARE(days({may, QStringLiteral("张三")}), (QStringList{"2024-05-01/7/1.00", "2024-05-31/7/2.00"}));
        // "所有客户" and a name of nobody filter nothing.
        for (const char *name : {"所有客户", "王五"})
            QCOMPARE(days({may, QString::fromUtf8(name)}).size(), 5);
        // A range after the data: no row.
        QVERIFY(days({DayRange::custom(QDate(2025, 1, 1), QDate(2025, 1, 31)), std::nullopt}).isEmpty());
        // Without bounds the unreadable text forms its own row.
        QVERIFY(days({}).contains(QStringLiteral("abc/7/16.00")));
    }

    void compareValues() {
        // A default value stands for a missing one; it sorts before texts and numbers and equals
        // another missing one.
        const SortValue none;
        // A sign is -1 when the first value sorts before the second. Texts go by code unit,
        // numbers by size, and a pair of mixed types by text, the number being written with its
        // decimal.
        const struct {
            SortValue a, b;
            int sign;
        } cases[] = {
            {none, none, 0},
            {none, QStringLiteral("a"), -1},
            {1.0, none, 1},
            {QStringLiteral("2024-05-03"), QStringLiteral("2024-05-10"), -1},
            {QStringLiteral("张三"), QStringLiteral("李四"), -1}, // U+5F20 before U+674E, whatever pinyin says
            {QStringLiteral("B"), QStringLiteral("a"), -1},      // code units, not case-folded
            {-80.0, 15.0, -1},
            {10.0, 9.0, 1},
            {2.0, 2.0, 0},
            {QStringLiteral("10"), 9.0, -1}, // "10" against "9.0" by text
            {100.0, QStringLiteral("100.0"), 0},
        };
        for (const auto &c : cases) {
            const int got = compareSortValues(c.a, c.b);
            // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before
            // comparing.
            QCOMPARE((got > 0) - (got < 0), c.sign);
        }
        // Two rows of a missing key stay in order, whichever the direction.
        QList<AnalysisRow> rows{{"2024-05-01", "甲", 1, {1, 0, 0, 0, 0, 0, 0}}, {"2024-05-02", "乙", 2, {2, 0, 0, 0, 0, 0, 0}}};
        // An unknown key gives both rows a missing value, so they are equal. The descending flag
        // must not turn equal rows round, which would put 2024-05-02 first.
        sortRows(salesIncome(), rows, QStringLiteral("nothing"), true);
        QCOMPARE(rows.first().day, QStringLiteral("2024-05-01"));
    }

    // The heading taps of the screen: difference largest first, smallest first, then names in
    // descending code-unit order; the column of each key.
    void sortingAndColumns() {
        // The differences are 10 for Alice, 30 for bob and -5 for Carol, whose income has no sale
        // against it. Names, days and differences each lead to another order, so sorting by the
        // wrong key would be noticed.
        QList<AnalysisRow> rows = analyse(salesIncome(),
                                  salesIncomeEntries({sale("2024-05-01", 10, 1), sale("2024-05-02", 30, 2)}, {},
                                                     {income("2024-05-03", 5, 0, 3)}),
                                  {party(1, QStringLiteral("Alice")), party(2, QStringLiteral("bob")),
                                   party(3, QStringLiteral("Carol"))},
                                  {});
        // Reads the rows afresh at each call, since every sort below changes the same list in
        // place.
        const auto names = [&] {
            QStringList out;
            for (const AnalysisRow &r : rows)
                out << r.partyName;
            return out;
        };
        sortRows(salesIncome(), rows, QStringLiteral("date"), true);
        QCOMPARE(names(), (QStringList{"Carol", "bob", "Alice"}));
        // Compared as signed numbers: Carol's -5 is the smallest, not a middle value by size.
        sortRows(salesIncome(), rows, QStringLiteral("difference"), true);
        QCOMPARE(names(), (QStringList{"bob", "Alice", "Carol"}));
        sortRows(salesIncome(), rows, QStringLiteral("difference"), false);
        QCOMPARE(names(), (QStringList{"Carol", "Alice", "bob"}));
        // Lower case letters have higher code units than capitals, so bob comes first in
        // descending order, before Carol and Alice.
        sortRows(salesIncome(), rows, QStringLiteral("customerName"), true);
        QCOMPARE(names(), (QStringList{"bob", "Carol", "Alice"}));

        // Listed in the order of the columns on screen, so the position in this list is the
        // expected index. Adding or moving a column means changing both.
        const QStringList salesKeys{"date", "customerName", "totalSales", "totalReturns", "netSales",
                                    "actualPayable", "discount", "actualPayment", "difference"};
        for (int i = 0; i < salesKeys.size(); ++i)
            QCOMPARE(sortColumnIndex(salesIncome(), salesKeys.at(i)), i);
        const QStringList purchaseKeys{"date", "supplierName", "totalPurchases", "totalRemittances", "difference"};
        for (int i = 0; i < purchaseKeys.size(); ++i)
            QCOMPARE(sortColumnIndex(purchaseRemittance(), purchaseKeys.at(i)), i);
        // A key of the other analysis falls back to column 0, the date, instead of an invalid
        // index.
        QCOMPARE(sortColumnIndex(salesIncome(), QStringLiteral("supplierName")), 0);
        // The id is part of a row but not a column, so it falls back in the same way.
        QCOMPARE(sortColumnIndex(purchaseRemittance(), QStringLiteral("customerId")), 0);
    }

    void summaryAndMoneyTexts() {
        const QList<AnalysisRow> rows = analyse(salesIncome(),
                                        salesIncomeEntries({sale("2024-05-03", 100, 7)}, {ret("2024-05-03", 30, 7)},
                                                           {income("2024-05-03", 50, 5, 7), income("2024-05-04", 80, 0, 8)}),
                                        {}, {});
        // The four totals are net sales, payment, discount and difference: 70, 50 + 80 = 130, 5,
        // and 15 - 80 = -65. Payable, 135 here, is not among them.
        QCOMPARE(summarize(salesIncome(), rows), (QList<double>{70, 130, 5, -65}));
        // No rows still give one zero for each total of the kind, so the callers can index the
        // result without checking for an empty list.
        QCOMPARE(summarize(purchaseRemittance(), {}), (QList<double>{0, 0, 0}));
        QCOMPARE(formatMoney(1234.5), QStringLiteral("¥1234.50"));
        QCOMPARE(formatMoney(-20), QStringLiteral("-¥20.00"));
        // The amount is rounded before its sign is chosen, so a tiny negative does not show as
        // minus zero.
        QCOMPARE(formatMoney(-0.001), QStringLiteral("¥0.00"));
    }

    void csvTexts() {
        // An empty analysis of each kind.
        ExportInput empty;
        // The totals are handed in and not worked out by the export, so a caller must fill them
        // even without rows.
        empty.totals = summarize(salesIncome(), {});
        // With no name and no filters set the heading uses its fallback texts. The blank line
        // before the totals stays even without rows, and the empty cells keep the totals under net
        // sales and the columns after it.
        QCOMPARE(csvText(salesIncome(), empty, fixedClock()),
                 QStringLiteral("总销售与进账分析 - 用户: 未知用户\r\n导出时间: 2024-06-01 10:00:00\r\n客户筛选: 所有客户\r\n"
                                "日期范围: 所有日期\r\n\r\n日期,客户,销售总额,退货总额,净销售额,应收,优惠金额,实际收款,差值\r\n"
                                "\r\n总计,,,,0.00,0.00,0.00,0.00,0.00"));
        // The totals must be replaced along with the kind: this one has three and not four.
        empty.totals = summarize(purchaseRemittance(), {});
        empty.username = QStringLiteral("alice");
        QCOMPARE(csvText(purchaseRemittance(), empty, fixedClock()),
                 QStringLiteral("采购与汇款分析 - 用户: alice\r\n导出时间: 2024-06-01 10:00:00\r\n供应商筛选: 所有供应商\r\n"
                                "日期范围: 所有日期\r\n\r\n日期,供应商,净采购额,实际汇款,差值\r\n\r\n总计,,0.00,0.00,0.00"));

        // Rows with a comma in a name, a chosen customer and a range.
        const QList<Party> customers{party(7, QStringLiteral("张三,李四")), party(8, QStringLiteral("=SUM(A1)"))};
        ExportInput input;
        input.rows = analyse(salesIncome(),
                             salesIncomeEntries({sale("2024-05-03", 1234.5, 7)}, {},
                                                {income("2024-05-03", 50, 0, 7), income("2024-05-04", 20, 0, 8)}),
                             customers, {});
        input.totals = summarize(salesIncome(), input.rows);
        // The filters only supply the heading here. The rows were made without any, which is why a
        // second customer and a day for each are still in the text below.
        input.filters = {DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31)), QStringLiteral("张三,李四")};
        input.username = QStringLiteral("bob");
        // The comma in the name puts quotes around the whole filter line, which is one cell, but
        // in the row only around the name. The totals are 1234.50 net, 50 + 20 = 70.00 paid and
        // 1184.50 - 20 = 1164.50 difference.
        QCOMPARE(csvText(salesIncome(), input, fixedClock()),
                 QStringLiteral("总销售与进账分析 - 用户: bob\r\n导出时间: 2024-06-01 10:00:00\r\n\"客户筛选: 张三,李四\"\r\n"
                                "日期范围: 2024-05-01 至 2024-05-31\r\n\r\n"
                                "日期,客户,销售总额,退货总额,净销售额,应收,优惠金额,实际收款,差值\r\n"
                                "2024-05-03,\"张三,李四\",1234.50,0.00,1234.50,50.00,0.00,50.00,1184.50\r\n"
                                "2024-05-04,=SUM(A1),0.00,0.00,0.00,20.00,0.00,20.00,-20.00\r\n"
                                "\r\n总计,,,,1234.50,70.00,0.00,70.00,1164.50"));

        QCOMPARE(exportBaseName(salesIncome(), std::nullopt), QStringLiteral("销售与进账统计"));
        // The text for all customers counts as no choice, so it does not become part of the file
        // name.
        QCOMPARE(exportBaseName(salesIncome(), QStringLiteral("所有客户")), QStringLiteral("销售与进账统计"));
        QCOMPARE(exportBaseName(salesIncome(), QStringLiteral("张三")), QStringLiteral("张三_销售与进账统计"));
        // Each kind has its own text for all parties.
        QCOMPARE(exportBaseName(purchaseRemittance(), QStringLiteral("所有供应商")), QStringLiteral("采购与汇款统计"));
        QCOMPARE(exportBaseName(purchaseRemittance(), QStringLiteral("丰收")), QStringLiteral("丰收_采购与汇款统计"));
    }

    // The two analyses word their failures differently, so both are checked with an API error and
    // with another exception. The user's text and the console line are separate, and the console
    // line may be absent.
    void failureTexts() {
        const ApiError network = ApiError::network();
        const std::runtime_error other("坏了");
        const LoadFailure salesApi = loadFailure(salesIncome(), network);
        QCOMPARE(salesApi.snackBar, QStringLiteral("数据加载失败: ") + network.toString());
        QVERIFY(salesApi.snackBar.startsWith(QStringLiteral("数据加载失败: 无法连接到服务器")));
        QCOMPARE(salesApi.console, std::optional<QString>(QStringLiteral("销售进账分析数据加载错误: ") + network.toString()));
        QCOMPARE(loadFailure(salesIncome(), other).snackBar, QStringLiteral("数据加载失败: 坏了"));

        const LoadFailure purchaseApi = loadFailure(purchaseRemittance(), network);
        // For an API error the purchase side shows the bare message under a prefix of its own and
        // writes nothing to the console; the sales side uses the full text for both.
        QCOMPARE(purchaseApi.snackBar, QStringLiteral("加载数据失败: ") + network.message);
        QVERIFY(!purchaseApi.console);
        // Any other exception takes the same user text as on the sales side and does get a console
        // line.
        const LoadFailure purchaseOther = loadFailure(purchaseRemittance(), other);
        QCOMPARE(purchaseOther.snackBar, QStringLiteral("数据加载失败: 坏了"));
        QCOMPARE(purchaseOther.console, std::optional<QString>(QStringLiteral("采购汇款分析数据加载错误: 坏了")));
    }
};

// Runs without an application object: nothing here waits for events or uses the network.
QTEST_APPLESS_MAIN(TstPartyDayAnalysis)
#include "tst_party_day_analysis.moc"
