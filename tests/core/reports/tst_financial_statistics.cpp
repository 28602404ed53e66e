// The financial statistics core: day and month keys from the record's day, the daily and
// monthly sums rounded at every step, the product filter, the order, the card texts and the
// export text.

#include "reports/financial_statistics.h"

#include <QtTest>

using namespace FinancialStatistics;

namespace {

// Checks the statistics functions on hand-made records, without server, files or event loop.
// Sales, returns and purchases go into one aggregation that gives rows by day and by month; single
// rows then go on to the card texts and lists of rows to the export text. A day's or month's sales
// are reduced by returns, and profit is sales less purchases. The builders here fill only what the
// aggregation is tested on, and their date and total may be absent because such records have rules
// of their own.
Sale sale(std::optional<QString> date, std::optional<double> total, const QString &product = QStringLiteral("尿素")) {
    Sale s;
    s.productName = product;
    s.saleDate = std::move(date);
    s.totalSalePrice = total;
    return s;
}

// Uses the same default product as the other builders, so that mixed records meet in one product
// unless a case names another.
Return ret(std::optional<QString> date, std::optional<double> total, const QString &product = QStringLiteral("尿素")) {
    Return r;
    r.productName = product;
    r.returnDate = std::move(date);
    r.totalReturnPrice = total;
    return r;
}

// The total may be negative; the sums take it with its sign.
Purchase purchase(std::optional<QString> date, std::optional<double> total, const QString &product = QStringLiteral("尿素")) {
    Purchase p;
    p.productName = product;
    p.purchaseDate = std::move(date);
    p.totalPurchasePrice = total;
    return p;
}

// Reduces rows to their keys, so one comparison checks which periods exist and in which order.
QStringList keys(const QList<PeriodRow> &rows) {
    QStringList out;
    for (const PeriodRow &r : rows)
        out << r.key;
    return out;
}

} // namespace

class TstFinancialStatistics : public QObject {
    Q_OBJECT

private slots:
    // A day key needs a full date at the start of the text; a time after a T or a blank is cut
    // off. A bare year, other words, empty text and an absent value give no key, written as empty
    // text in the expected column.
    void dayKeys_data() {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("day");
        QTest::newRow("date") << std::optional<QString>(QStringLiteral("2024-05-03")) << QStringLiteral("2024-05-03");
        QTest::newRow("T time") << std::optional<QString>(QStringLiteral("2024-05-03T10:00:00")) << QStringLiteral("2024-05-03");
        QTest::newRow("blank time") << std::optional<QString>(QStringLiteral("2024-05-03 10:00")) << QStringLiteral("2024-05-03");
        QTest::newRow("year only") << std::optional<QString>(QStringLiteral("2024")) << QString();
        QTest::newRow("words") << std::optional<QString>(QStringLiteral("abc")) << QString();
        QTest::newRow("empty") << std::optional<QString>(QString()) << QString();
        QTest::newRow("absent") << std::optional<QString>() << QString();
    }
    void dayKeys() {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, day);
        const auto key = dayKey(text);
        // No key is compared as empty text, matching the last rows of the data.
        QCOMPARE(key.value_or(QString()), day);
        // The month key is made from a day key and not from the raw text, so it exists only where
        // a day does: 2024-05-03 gives 2024-05.
        if (key)
            QCOMPARE(monthKey(*key), day.left(7));
    }

    // One set of records covers merging, rounding and records without a day. The amounts of 99
    // belong to the sales that have no day; they would show at once in a sum they had slipped
    // into.
    void sumsByDayAndMonthRoundedAtEveryStep() {
        const QList<Sale> sales{sale(QStringLiteral("2024-05-03T10:00:00"), 200.0),
                                sale(QStringLiteral("2024-05-04"), 0.1), sale(QStringLiteral("2024-05-04"), 0.2),
                                sale(QStringLiteral("2024-06-01"), std::nullopt), sale(QStringLiteral("2024"), 99.0),
                                sale(QStringLiteral("abc"), 99.0), sale(std::nullopt, 99.0)};
        const QList<Return> returns{ret(QStringLiteral("2024-05-05"), 30.0)};
        const QList<Purchase> purchases{purchase(QStringLiteral("2024-05-03 08:00"), 150.0),
                                        purchase(QStringLiteral("2024-05-04"), -20.0)};
        // The last argument asks for the newest period first, for days and months alike.
        const Result r = aggregate(sales, returns, purchases, allProductsText(), true);
        // The days are the union over the three kinds of record: 5 May exists through a return
        // alone, 1 June through a sale without a total.
        QCOMPARE(keys(r.daily), (QStringList{"2024-06-01", "2024-05-05", "2024-05-04", "2024-05-03"}));
        QCOMPARE(keys(r.monthly), (QStringList{"2024-06", "2024-05"}));
        // Three sales yield no day key but the expected number is 2, so this is not simply the
        // number of records left out.
        QCOMPARE(r.undated, 2);
        QCOMPARE(r.availableDates, (QSet<QString>{"2024-06-01", "2024-05-05", "2024-05-04", "2024-05-03"}));
        QCOMPARE(r.availableMonths, (QSet<QString>{"2024-06", "2024-05"}));
        QCOMPARE(r.daily[0].totalSales, 0.0);          // a date without totals still makes its day
        QCOMPARE(r.daily[1].totalSales, -30.0);        // only a return
        QCOMPARE(r.daily[2].totalSales, 0.3);          // 0.1 + 0.2 to the cent
        QCOMPARE(r.daily[2].totalPurchases, -20.0);    // a negative purchase lowers the day
        QCOMPARE(r.daily[3].totalSales, 200.0);
        QCOMPARE(r.daily[3].totalPurchases, 150.0);
        // May adds up to 200 + 0.1 + 0.2 - 30 = 170.3 in sales.
        QCOMPARE(r.monthly[1].totalSales, 170.3);
        // The negative purchase counts here as well: 150 - 20 = 130.
        QCOMPARE(r.monthly[1].totalPurchases, 130.0);

        // The same records in ascending order. The rows must be the same ones, just turned round,
        // for days and for months.
        const Result asc = aggregate(sales, returns, purchases, QString(), false);
        QCOMPARE(keys(asc.daily), (QStringList{"2024-05-03", "2024-05-04", "2024-05-05", "2024-06-01"}));
        QCOMPARE(keys(asc.monthly), (QStringList{"2024-05", "2024-06"}));
    }

    // A trailing blank makes a different product: the sale of 20 on 4 May is left out although its
    // name looks the same.
    void productFilterMatchesTheNameExactly() {
        const QList<Sale> sales{sale(QStringLiteral("2024-05-03"), 10.0, QStringLiteral("尿素")),
                                sale(QStringLiteral("2024-05-04"), 20.0, QStringLiteral("尿素 ")),
                                sale(QStringLiteral("2024-05-05"), 30.0, QStringLiteral("复合肥"))};
        // The purchase of another product is there to show that the filter also covers purchases;
        // its day, 6 May, must not appear.
        const Result r = aggregate(sales, {}, {purchase(QStringLiteral("2024-05-06"), 5.0, QStringLiteral("复合肥"))},
                                   QStringLiteral("尿素"), true);
        QCOMPARE(keys(r.daily), QStringList{"2024-05-03"});
        // The days offered for choice follow the filter too, so no day without a matching record
        // can be picked.
        QCOMPARE(r.availableDates, QSet<QString>{"2024-05-03"});
    }

    // The rows fix the sign rules: badge and rate carry no minus sign because the word for profit
    // or loss says it, while the two amounts put the sign before the currency sign.
    void cardTexts_data() {
        QTest::addColumn<double>("sales");
        QTest::addColumn<double>("purchases");
        QTest::addColumn<bool>("loss");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("salesText");
        QTest::addColumn<QString>("purchasesText");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("rate");
        // 200 - 150 = 50, and 50 / 200 gives a bar of 0.25 and a rate of 25.0%.
        QTest::newRow("profit") << 200.0 << 150.0 << false << "利润: ¥ 50.00" << "¥ 200.00" << "¥ 150.00" << 0.25 << "利润率: 25.0%";
        // The loss of 150 is measured against sales of 100, so the rate can pass 100%. A loss
        // leaves the bar empty.
        QTest::newRow("loss") << 100.0 << 250.0 << true << "亏损: ¥ 150.00" << "¥ 100.00" << "¥ 250.00" << 0.0 << "亏损率: 150.0%";
        // With sales below zero there is no meaningful base for a rate: it is a plain 0% without a
        // decimal, not 30 / 30 = 100%.
        QTest::newRow("only a return") << -30.0 << 0.0 << true << "亏损: ¥ 30.00" << "-¥ 30.00" << "¥ 0.00" << 0.0 << "亏损率: 0%";
        // A result of exactly zero counts as profit, and zero sales must not lead to a division.
        QTest::newRow("no totals") << 0.0 << 0.0 << false << "利润: ¥ 0.00" << "¥ 0.00" << "¥ 0.00" << 0.0 << "利润率: 0%";
        // 10 - (-20) = 30 is three times the sales. The bar stops at 1.0 while the text shows the
        // full 300.0%.
        QTest::newRow("negative purchases") << 10.0 << -20.0 << false << "利润: ¥ 30.00" << "¥ 10.00" << "-¥ 20.00" << 1.0 << "利润率: 300.0%";
    }
    void cardTexts() {
        QFETCH(double, sales);
        QFETCH(double, purchases);
        const CardValues v = cardValues(PeriodRow{QStringLiteral("2024-05-03"), sales, purchases});
        // QTEST fetches the expected value from the named column itself, so only the two inputs
        // are fetched above.
        QTEST(v.loss, "loss");
        QTEST(v.badge, "badge");
        QTEST(v.salesText, "salesText");
        QTEST(v.purchasesText, "purchasesText");
        QTEST(v.barFraction, "bar");
        QTEST(v.rateText, "rate");
    }

    void exportText() {
        // A fixed time, passed in as an argument, makes the export text repeatable.
        const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
        // Without rows the text ends at the column headings with no line break after them. No
        // product given is written as the text for all products.
        QCOMPARE(exportCsv({}, QStringLiteral("张三"), now, QString()),
                 QStringLiteral("财务统计报告 - 用户: 张三\r\n导出时间: 2024-05-06 07:08:09\r\n产品筛选: 所有产品\r\n\r\n"
                                "日期/月份,总销售额,总采购额,利润/亏损"));
        const QString text = exportCsv({PeriodRow{"2024-05", 12.5, 0}, PeriodRow{"2024-04", 0, 12.5}}, QStringLiteral("a,b"), now,
                                       QStringLiteral("=尿素"));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // Three lines of heading, a blank one, the column names and two rows. A line break at the
        // end would make it eight.
        QCOMPARE(lines.size(), 7);
        // The whole line is one CSV cell, so the comma in the user name puts the quotes around all
        // of it and not just around the name.
        QCOMPARE(lines[0], QStringLiteral("\"财务统计报告 - 用户: a,b\""));
        QCOMPARE(lines[2], QStringLiteral("产品筛选: =尿素"));
        QCOMPARE(lines[5], QStringLiteral("2024-05,12.50,0.00,利润: 12.50"));
        // The loss is written as a word and a positive amount: 0 - 12.50 becomes the word for loss
        // and 12.50.
        QCOMPARE(lines[6], QStringLiteral("2024-04,0.00,12.50,亏损: 12.50"));
    }

    void keysOfDatesAndLookup() {
        QCOMPARE(dayKeyOf(QDate(2024, 5, 3)), QStringLiteral("2024-05-03"));
        const QList<PeriodRow> rows{PeriodRow{"2024-05-04"}, PeriodRow{"2024-05-03"}};
        // The result is the position in the list as it is ordered now, so it does not survive a
        // new sort; -1 means that the key is not there.
        QCOMPARE(indexOfKey(rows, QStringLiteral("2024-05-03")), 1);
        QCOMPARE(indexOfKey(rows, QStringLiteral("2024-05-09")), -1);
    }

    // One sale a day over more than 27 years: no day may be lost or merged across month ends and
    // leap days.
    void tenThousandDays() {
        QList<Sale> sales;
        const QDate first(2000, 1, 1);
        for (int i = 0; i < 10000; ++i)
            sales << sale(first.addDays(i).toString(Qt::ISODate), 1.0);
        const Result r = aggregate(sales, {}, {}, allProductsText(), true);
        QCOMPARE(r.daily.size(), 10000);
        // Newest first, so the first row is the start plus 9999 days, which is 2027-05-18.
        QCOMPARE(r.daily.first().key, first.addDays(9999).toString(Qt::ISODate));
    }
};

// The cases need no window, so a core application object is enough.
QTEST_GUILESS_MAIN(TstFinancialStatistics)
#include "tst_financial_statistics.moc"
