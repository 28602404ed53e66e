// A supplier's dealings: entries built from purchases and remittances as magnitudes with the
// kind carrying the sign, the four kinds, the counts line, the search over the magnitudes'
// texts, the amount sort by size, the periods around a fixed clock, and unreadable input.
#include "books/statements/supplier_dealings.h"

#include <QtTest>

using namespace Dealings;
using SupplierDealings::Sources;

namespace {

// The supplier whose dealings are built. Records with 9 or with no supplier id serve as the ones
// to leave out.
constexpr qint64 kSupplier = 4;

// Captures the milliseconds by value, so the clock stands still however often the code under test
// reads it.
Clock clockAt(const QDateTime &local) {
    return [ms = local.toMSecsSinceEpoch()] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)); };
}

const Clock kNoon = clockAt(QDateTime(QDate(2024, 3, 13), QTime(12, 0))); // a Wednesday

// Quantity and price go in with their sign, since a negative quantity is what makes a return. The
// static counter gives each purchase a new id for the whole run, so a test must not rely on
// particular ids.
Purchase purchase(std::optional<qint64> supplier, std::optional<QString> date, double quantity,
                  std::optional<double> price, QString product = "尿素", QString note = {}) {
    static qint64 id = 0;
    Purchase p;
    p.id = ++id;
    p.supplierId = supplier;
    p.purchaseDate = date;
    p.quantity = quantity;
    p.totalPurchasePrice = price;
    p.productName = product;
    // An empty text leaves the note unset, so a purchase without a note differs from one whose
    // note is empty.
    if (!note.isEmpty())
        p.note = note;
    return p;
}

// Counts its ids separately from purchase(), so a purchase and a remittance can bear the same
// number.
Remittance remittance(std::optional<qint64> supplier, QString date, double amount,
                      std::optional<qint64> employee = std::nullopt, PaymentMethod method = PaymentMethod::cash) {
    static qint64 id = 0;
    Remittance r;
    r.id = ++id;
    r.supplierId = supplier;
    r.remittanceDate = date;
    r.amount = amount;
    r.employeeId = employee;
    r.paymentMethod = method;
    return r;
}

// Holds one product and one employee, enough for a successful lookup of unit and handler; other
// names and ids fall through to the missing cases. The dealings themselves are added by each test.
Sources withNames() {
    Sources s;
    Product urea;
    urea.name = "尿素";
    urea.unit = ProductUnit::bag;
    s.products = {urea};
    Employee li;
    li.id = 3;
    li.name = "李四";
    s.employees = {li};
    return s;
}

EntryList entries(const Sources &s) { return SupplierDealings::buildEntries(kSupplier, s); }

// The clock matters for the periods and for sorting unreadable dates, which is why only the period
// test passes its own.
Outcome run(const EntryList &all, const Filter &filter, const Clock &clock = kNoon) {
    return applyFiltersAndSort(all, filter, SupplierDealings::matchesType, clock);
}

// Gives the raw date text of each entry, which also serves as the entry's label in the tests
// below.
QStringList dates(const EntryList &list) {
    QStringList out;
    for (const EntryPtr &e : list)
        out << e->date;
    return out;
}

// Gives the internal kind values, not the Chinese names shown to the user.
QStringList kinds(const EntryList &list) {
    QStringList out;
    for (const EntryPtr &e : list)
        out << e->type;
    return out;
}

} // namespace

// The tests follow the path of the data: buildEntries turns purchases and remittances into
// entries, applyFiltersAndSort then narrows and orders them. Entries carry no minus, so filters,
// search and sorting all have to work from the kind and the magnitude.
class TstSupplierDealings : public QObject {
    Q_OBJECT
private slots:
    // The entry table: signs become kinds, magnitudes stay; units and handlers looked up; other
    // suppliers' records and those without a supplier left out; read order kept.
    void entryTable() {
        Sources s = withNames();
        // A negative quantity makes a return, and quantity 0 stays a purchase. The third has
        // neither date nor price, and the last two do not belong to this supplier.
        s.purchases = {purchase(kSupplier, "2024-03-01", -5, -100, "尿素", "坏袋"),
                       purchase(kSupplier, "2024-03-02", 0, 10, "钾肥"), purchase(kSupplier, std::nullopt, 2.5, {}),
                       purchase(9, "2024-03-02", 1, 1), purchase(std::nullopt, "2024-03-02", 1, 1)};
        // -30 becomes a refund, but -0.004 is less than half a cent and rounds to zero, so it
        // stays a remittance. The handler ids cover a known employee, 0 and one who is not loaded.
        s.remittances = {remittance(kSupplier, "2024-03-03", -30, 3), remittance(kSupplier, "2024-03-04", -0.004, 0),
                         remittance(kSupplier, "2024-03-05", 120, 77, PaymentMethod::wechat),
                         remittance(9, "2024-03-05", 1), remittance(std::nullopt, "2024-03-05", 1)};
        const EntryList all = entries(s);
        // Six of the ten records remain, purchases before remittances and each group in the order
        // given, because nothing has been sorted yet.
        QCOMPARE(kinds(all), (QStringList{"return", "purchase", "purchase", "remittance_refund", "remittance",
                                          "remittance"}));

        const Entry &back = *all.at(0);
        QCOMPARE(back.typeName, QStringLiteral("退货"));
        // The quantity -5 and the price -100 both lose their sign; the kind "return" now carries
        // it.
        QCOMPARE(back.quantity, std::optional<double>(5));
        QCOMPARE(back.amount, 100.0);
        QCOMPARE(back.tone, Tone::red);
        QCOMPARE(back.icon, Icon::undo);
        // The unit 袋 comes from the loaded product of the same name, not from the purchase.
        QCOMPARE(detailRows(back), (QList<DetailRow>{{"产品", "尿素"}, {"数量", "5 袋"}, {"备注", "坏袋"}}));
        QVERIFY(!back.discount && !back.paymentMethod && !back.employeeName);

        // Zero falls on the purchase side: only a quantity below zero makes a return.
        QCOMPARE(all.at(1)->typeName, QStringLiteral("采购")); // quantity 0
        QCOMPARE(all.at(1)->tone, Tone::green);
        QCOMPARE(all.at(1)->icon, Icon::shoppingCart);
        QCOMPARE(all.at(1)->unit, std::optional<QString>("公斤")); // not among the loaded products
        QCOMPARE(all.at(2)->date, QString());                     // no purchase date
        QCOMPARE(all.at(2)->amount, 0.0);                         // no price

        // A refund of -30 shows 30 and is told from a payment only by kind, name, colour and icon.
        const Entry &refund = *all.at(3);
        QCOMPARE(refund.typeName, QStringLiteral("退款"));
        QCOMPARE(refund.amount, 30.0);
        QCOMPARE(refund.tone, Tone::green);
        QCOMPARE(refund.icon, Icon::moneyOff);
        QCOMPARE(detailRows(refund), (QList<DetailRow>{{"支付方式", "现金"}, {"经手员工", "李四"}}));

        const Entry &tiny = *all.at(4);
        QCOMPARE(tiny.typeName, QStringLiteral("汇款"));
        QCOMPARE(tiny.tone, Tone::blue);
        QCOMPARE(tiny.icon, Icon::payment);
        // The amount must not be -0.0 either, since a comparison with 0 would not notice the sign.
        QVERIFY(tiny.amount >= 0 && !std::signbit(tiny.amount));
        QCOMPARE(formatAmount(tiny.amount), QStringLiteral("0.00"));
        // Handler 0, and a handler no longer among the employees: no "经手员工" line.
        QCOMPARE(detailRows(tiny), (QList<DetailRow>{{"支付方式", "现金"}}));
        QCOMPARE(detailRows(*all.at(5)), (QList<DetailRow>{{"支付方式", "微信转账"}}));

        // The total is the sum of the four kinds: 2 + 1 + 2 + 1 = 6. With no entries the line
        // still names all four with 0.
        QCOMPARE(SupplierDealings::summaryText(all), QStringLiteral("总计 6 条记录: 采购 2 | 退货 1 | 汇款 2 | 退款 1"));
        QCOMPARE(SupplierDealings::summaryText({}), QStringLiteral("总计 0 条记录: 采购 0 | 退货 0 | 汇款 0 | 退款 0"));
    }

    // Each kind value keeps exactly its own entries.
    void kindsKeepTheirOwn_data() {
        // "remittance" is the beginning of "remittance_refund", so its row also shows that kinds
        // are compared whole and not by prefix.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("all") << "all" << QStringList{"return", "purchase", "remittance_refund", "remittance"};
        for (const char *kind : {"purchase", "return", "remittance", "remittance_refund"})
            QTest::newRow(kind) << kind << QStringList{kind};
    }
    void kindsKeepTheirOwn() {
        QFETCH(QString, kind);
        QFETCH(QStringList, kept);
        Sources s;
        // The dates fall from record to record, so the newest-first order of a default Filter is
        // the order in which the expected kinds are listed.
        s.purchases = {purchase(kSupplier, "2024-03-04", -1, -1), purchase(kSupplier, "2024-03-03", 1, 1)};
        s.remittances = {remittance(kSupplier, "2024-03-02", -1), remittance(kSupplier, "2024-03-01", 1)};
        Filter filter;
        filter.type = kind;
        QCOMPARE(kinds(run(entries(s), filter).shown), kept);
    }

    // The six texts, the amount's text of the magnitude ("120.0", never "-"), case folded;
    // blanks filter nothing; a 10,000-character query finds nothing and fails nothing.
    void search_data() {
        // The expected dates are listed newest first, the order a default Filter gives. The four
        // dates differ, so each one names its entry.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("amount through 120.0") << "120" << QStringList{"2024-03-05"};
        QTest::newRow("whole amount text") << "120.0" << QStringList{"2024-03-05"};
        // The word occurs in no record: it is the name derived from the kind, and it finds both
        // negative remittances.
        QTest::newRow("kind name") << "退款" << QStringList{"2024-03-03", "2024-03-02"};
        QTest::newRow("handler") << "李四" << QStringList{"2024-03-05", "2024-03-03"};
        QTest::newRow("payment method") << "微信" << QStringList{"2024-03-05"};
        QTest::newRow("product") << "尿素" << QStringList{"2024-03-01"};
        QTest::newRow("note, any case") << "urgent" << QStringList{"2024-03-01"};
        // The -30 remittance is held as the magnitude 30.0, so a query with a minus does not reach
        // it.
        QTest::newRow("minus never matches an amount") << "-30" << QStringList{};
        QTest::newRow("blanks") << "   " << QStringList{"2024-03-05", "2024-03-03", "2024-03-02", "2024-03-01"};
        QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('x')) << QStringList{};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        Sources s = withNames();
        s.purchases = {purchase(kSupplier, "2024-03-01", -5, -100, "尿素", "URGENT")};
        s.remittances = {remittance(kSupplier, "2024-03-03", -30, 3), remittance(kSupplier, "2024-03-02", -7),
                         remittance(kSupplier, "2024-03-05", 120, 3, PaymentMethod::wechat)};
        Filter filter;
        filter.query = query;
        // The default clock will do here, because the filter sets no period and all dates are
        // readable.
        const Outcome outcome = run(entries(s), filter);
        QCOMPARE(dates(outcome.shown), kept);
        // Blanks do not count as an active filter, since they narrow nothing.
        QCOMPARE(outcome.hasActiveFilters, !query.trimmed().isEmpty());
        // Clearing is offered even for a query of blanks only, because there is still text in the
        // field to remove. The two flags differ in just that case.
        QCOMPARE(offersClear(filter), true);
    }

    // Amounts compare as magnitudes whatever the kind; an unreadable date sorts as now.
    void sorting() {
        Sources s;
        // The sizes are 300, 50, 1 and 500 with mixed signs, so sorting by signed value would give
        // another order.
        s.purchases = {purchase(kSupplier, "2024-03-01", 3, 300), purchase(kSupplier, "abc", -1, -50),
                       purchase(kSupplier, "2099-01-01", 1, 1)};
        s.remittances = {remittance(kSupplier, "2024-03-02", -500)};
        const EntryList all = entries(s);
        Filter filter;
        filter.sortBy = QStringLiteral("amount");
        // By size, largest first: refund 500, purchase 300, return 50, purchase 1.
        QCOMPARE(kinds(run(all, filter).shown), (QStringList{"remittance_refund", "purchase", "return", "purchase"}));
        filter.sortBy = QStringLiteral("date");
        // The clock stands at 2024-03-13, so "abc" lands after the future date 2099-01-01 and
        // before the entry of 2 March.
        QCOMPARE(dates(run(all, filter).shown), (QStringList{"2099-01-01", "abc", "2024-03-02", "2024-03-01"}));
        filter.ascending = true;
        QCOMPARE(dates(run(all, filter).shown), (QStringList{"2024-03-01", "2024-03-02", "abc", "2099-01-01"}));
        // The raw text stays in the entry for sorting, while the text for display is replaced.
        QCOMPARE(formatDate(QStringLiteral("abc")), QStringLiteral("日期无法识别")); // never shown raw
    }

    // Periods from the clock on a Monday, a Sunday, 31 December and in a leap February; the
    // custom end day runs to its end; a start after the end keeps nothing; "abc" and an
    // undated purchase pass no bounded period.
    void periods_data() {
        // Here "today" sets the clock, while start and end are used by the custom period only.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("kept");
        // A null QDate marks a bound that is not set.
        const QDate none;
        // The week begins on Monday, so Sunday 10 March is out. It also ends with today: 17 March
        // belongs to the same calendar week but lies ahead of the clock and is not kept.
        QTest::newRow("week on a Monday") << QDate(2024, 3, 11) << "week" << none << none << QStringList{"2024-03-11"};
        // Sunday is the last day of its week, not the first of a new one, so the period reaches
        // back to Monday the 11th.
        QTest::newRow("week on a Sunday") << QDate(2024, 3, 17) << "week" << none << none
                                          << QStringList{"2024-03-17T08:00:00", "2024-03-11"};
        // The clock says 10:00, yet 23:59:59 of the same day is kept: the period runs to the end
        // of today. 2025-01-01 is already outside.
        QTest::newRow("month on 31 December") << QDate(2024, 12, 31) << "month" << none << none
                                              << QStringList{"2024-12-31T23:59:59", "2024-12-01"};
        // 29 February belongs to the month and 1 March does not.
        QTest::newRow("leap February") << QDate(2024, 2, 29) << "month" << none << none
                                       << QStringList{"2024-02-29T09:00:00", "2024-02-01"};
        QTest::newRow("today on 31 December") << QDate(2024, 12, 31) << "today" << none << none
                                              << QStringList{"2024-12-31T23:59:59"};
        QTest::newRow("custom end keeps its day's times")
            << QDate(2024, 6, 1) << "custom" << QDate(2024, 3, 5) << QDate(2024, 3, 5)
            << QStringList{"2024-03-05T14:30:00"};
        // Swapped bounds are not put in order for the user, so not even the entry of 5 March is
        // kept.
        QTest::newRow("start after end") << QDate(2024, 6, 1) << "custom" << QDate(2024, 3, 6) << QDate(2024, 3, 5)
                                         << QStringList{};
    }
    void periods() {
        QFETCH(QDate, today);
        QFETCH(QString, period);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, kept);
        Sources s;
        // The same records serve every data row, so each expected list also proves that the rest
        // were left out.
        for (const char *date : {"2024-02-01", "2024-02-29T09:00:00", "2024-03-01", "2024-03-05T14:30:00",
                                 "2024-03-10", "2024-03-11", "2024-03-17T08:00:00", "2024-12-01",
                                 "2024-12-31T23:59:59", "2025-01-01", "abc"})
            s.purchases.append(purchase(kSupplier, QString::fromLatin1(date), 1, 1));
        s.purchases.append(purchase(kSupplier, std::nullopt, 1, 1));
        Filter filter;
        filter.dateFilter = period;
        // An invalid date leaves the optional bound empty instead of storing a null date in it.
        if (start.isValid())
            filter.customStart = start;
        if (end.isValid())
            filter.customEnd = end;
        // The clock is set to mid-morning, so entries later on the same day show whether a period
        // is cut off at the present moment or at the end of the day.
        const Outcome outcome = run(entries(s), filter, clockAt(QDateTime(today, QTime(10, 0))));
        QCOMPARE(dates(outcome.shown), kept);
    }
};

// Unlike QTEST_GUILESS_MAIN, this starts the application class that fits the Qt modules the test
// is built with.
QTEST_MAIN(TstSupplierDealings)
#include "tst_supplier_dealings.moc"
