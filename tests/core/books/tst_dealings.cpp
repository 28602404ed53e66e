// A customer's dealings: entries built from sales, returns and incomes, the summary counts,
// the search over the six texts, the type, date and sort passes with a fixed clock, and the
// texts of amounts, quantities and dates.
#include "books/statements/dealings.h"

#include <QtTest>

using namespace Dealings;
using CustomerDealings::Sources;

namespace {

// The fixture also holds records of customers 8 and 9 and some without a customer, which must not
// show up for this one.
constexpr qint64 kCustomer = 7;

// Reads the given time as an instant once and keeps returning it, so "now" stands still during a
// test.
Clock clockAt(const QDateTime &local) {
    return [ms = local.toMSecsSinceEpoch()] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)); };
}

// The test dates are laid out around this moment: the 13th is today and the 11th is the Monday of
// the same week. Moving it changes what the today and week filters are expected to keep.
const Clock kNoon = clockAt(QDateTime(QDate(2024, 3, 13), QTime(12, 0))); // a Wednesday

Sale sale(qint64 id, std::optional<qint64> customer, QString date, double price, QString product = "尿素",
          double quantity = 3, QString note = {}) {
    Sale s;
    s.id = id;
    s.customerId = customer;
    // A null QString stands for a sale without a date and is stored as nullopt, not as an empty
    // text.
    s.saleDate = date.isNull() ? std::nullopt : std::optional<QString>(date);
    s.totalSalePrice = price;
    s.productName = product;
    s.quantity = quantity;
    // An empty note is left unset, and the detail rows then have no 备注 line.
    if (!note.isEmpty())
        s.note = note;
    return s;
}

// The product is missing from the fixture's product list on purpose, so its unit falls back to 公斤.
// The quantity of 2.5 checks that a fraction is kept.
Return ret(qint64 id, std::optional<qint64> customer, QString date, double price) {
    Return r;
    r.id = id;
    r.customerId = customer;
    r.returnDate = date;
    r.totalReturnPrice = price;
    r.productName = "磷肥";
    r.quantity = 2.5;
    return r;
}

Income income(qint64 id, std::optional<qint64> customer, QString date, double amount, double discount = 0,
              std::optional<qint64> employee = std::nullopt, PaymentMethod method = PaymentMethod::cash) {
    Income i;
    i.id = id;
    i.customerId = customer;
    i.incomeDate = date;
    i.amount = amount;
    i.discount = discount;
    i.employeeId = employee;
    i.paymentMethod = method;
    return i;
}

// The dates double as keys: no two records of customer 7 share one, so the tests can name entries
// by date alone. Keep that when adding a record. Records of others sit on nearby days, where a
// leak would show up as an extra date.
Sources fixture() {
    Sources s;
    Product urea;
    urea.name = "尿素";
    urea.unit = ProductUnit::bag;
    s.products = {urea};
    Employee li;
    li.id = 3;
    li.name = "李四";
    s.employees = {li};
    s.sales = {sale(1, kCustomer, "2024-03-11", 100), sale(2, kCustomer, "2024-03-01", 1100.5),
               sale(3, 8, "2024-03-12", 55), sale(4, std::nullopt, "2024-03-12", 66),
               sale(5, kCustomer, "2024-02-20", 12.5, "钾肥", 4, "赊账")};
    s.returns = {ret(1, kCustomer, "2024-03-13", 30), ret(2, 9, "2024-03-13", 30)};
    // Three edge cases sit here: -50 is a refund, -0.004 rounds to zero and so counts as a
    // receipt, and employee 99 is not in the employee list.
    s.incomes = {income(1, kCustomer, "2024-03-10", -50), income(2, kCustomer, "2024-03-09", -0.004),
                 income(3, kCustomer, "2024-03-08", 200, 20, 3),
                 income(4, kCustomer, "2024-03-07", 80, 0, 99, PaymentMethod::wechat),
                 income(5, std::nullopt, "2024-03-07", 80)};
    return s;
}

// Default arguments are evaluated on each call, so every test that relies on them starts from a
// fresh fixture.
EntryList entries(const Sources &sources = fixture(), const Clock &clock = kNoon) {
    return CustomerDealings::buildEntries(kCustomer, sources, clock);
}

QStringList dates(const EntryList &list) {
    QStringList out;
    for (const EntryPtr &e : list)
        out << e->date;
    return out;
}

// The filter and sort pass takes the rule for filter.type as an argument; here it is the customer
// version.
Outcome run(const EntryList &all, const Filter &filter, const Clock &clock = kNoon) {
    return applyFiltersAndSort(all, filter, CustomerDealings::matchesType, clock);
}

// Returns the first match, or null if there is none. The tests use the result at once without a
// check, so each date they ask for has to stay in the fixture.
EntryPtr byDate(const EntryList &list, const QString &date) {
    for (const EntryPtr &e : list)
        if (e->date == date)
            return e;
    return nullptr;
}

} // namespace

class TstDealings : public QObject {
    Q_OBJECT
private slots:
    void entriesAndSummary() {
        const EntryList all = entries();
        // Only this customer's records, newest first.
        QCOMPARE(dates(all), QStringList({"2024-03-13", "2024-03-11", "2024-03-10", "2024-03-09", "2024-03-08",
                                          "2024-03-07", "2024-03-01", "2024-02-20"}));
        // The total comes first, then sales, returns, receipts and refunds: 8 = 3 + 1 + 3 + 1. The
        // receipts include the one of -0.004.
        QCOMPARE(CustomerDealings::summarize(all), (CustomerDealings::Summary{8, 3, 1, 3, 1}));
        QCOMPARE(CustomerDealings::summaryText(CustomerDealings::summarize(all)),
                 QString("总计 8 条记录: 销售 3 | 退货 1 | 收款 3 | 退款 1"));
        QCOMPARE(CustomerDealings::summaryText({}), QString("总计 0 条记录: 销售 0 | 退货 0 | 收款 0 | 退款 0"));

        // The entry keeps the negative amount; the test takes the absolute value itself before
        // formatting.
        const EntryPtr refund = byDate(all, "2024-03-10");
        QCOMPARE(refund->typeName, QString("退款"));
        QCOMPARE(refund->tone, Tone::red);
        QCOMPARE(refund->icon, Icon::moneyOff);
        QCOMPARE(formatAmount(std::abs(refund->amount)), QString("50.00"));
        QVERIFY(!showsDiscount(*refund));

        // The amount is below zero but rounds to 0.00, so name and colour are those of a receipt,
        // not the red of a refund.
        const EntryPtr tiny = byDate(all, "2024-03-09");
        QCOMPARE(tiny->typeName, QString("收款"));
        QCOMPARE(tiny->tone, Tone::amber);

        const EntryPtr discounted = byDate(all, "2024-03-08");
        QVERIFY(showsDiscount(*discounted));
        QCOMPARE(formatAmount(*discounted->discount), QString("20.00"));
        QCOMPARE(detailRows(*discounted),
                 (QList<DetailRow>{{"支付方式", "现金"}, {"经手员工", "李四"}}));

        // An employee not loaded: no "经手员工"; a discount of 0: no label.
        const EntryPtr unknownEmployee = byDate(all, "2024-03-07");
        QVERIFY(!showsDiscount(*unknownEmployee));
        QCOMPARE(detailRows(*unknownEmployee), (QList<DetailRow>{{"支付方式", "微信转账"}}));

        // Units: the product's, "公斤" for a product not loaded; notes shown.
        QCOMPARE(detailRows(*byDate(all, "2024-03-11")), (QList<DetailRow>{{"产品", "尿素"}, {"数量", "3 袋"}}));
        QCOMPARE(detailRows(*byDate(all, "2024-02-20")),
                 (QList<DetailRow>{{"产品", "钾肥"}, {"数量", "4 公斤"}, {"备注", "赊账"}}));
        QCOMPARE(detailRows(*byDate(all, "2024-03-13")), (QList<DetailRow>{{"产品", "磷肥"}, {"数量", "2.5 公斤"}}));

        QVERIFY(entries(Sources{}).isEmpty());
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kept");
        // The query matches anywhere in the amount text, so 100 finds both 100.0 and 1100.5. The
        // 200.0 receipt does not contain it.
        QTest::newRow("amount 100") << "100" << QStringList({"2024-03-11", "2024-03-01"});
        QTest::newRow("refund") << "退款" << QStringList({"2024-03-10"});
        QTest::newRow("employee") << "李四" << QStringList({"2024-03-08"});
        QTest::newRow("cash") << "现金" << QStringList({"2024-03-10", "2024-03-09", "2024-03-08"});
        QTest::newRow("note, trimmed") << "  赊账 " << QStringList({"2024-02-20"});
        // The searched text keeps the sign and one decimal, unlike the displayed 50.00.
        QTest::newRow("negative amount") << "-50.0" << QStringList({"2024-03-10"});
        QTest::newRow("dates not searched") << "2024" << QStringList();
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        Filter filter;
        filter.query = query;
        const Outcome outcome = run(entries(), filter);
        QCOMPARE(dates(outcome.shown), kept);
        // Holds for the last table row too, where the query finds nothing: a filter is active
        // because it was set, not because it kept something.
        QVERIFY(outcome.hasActiveFilters);
    }

    // Two different questions are asked of the same three spaces. Trimmed, they filter nothing, so
    // no filter is active; but the field still holds text, so clearing it is offered.
    void blankQueryFiltersNothingButOffersClear() {
        Filter filter;
        filter.query = "   ";
        const Outcome outcome = run(entries(), filter);
        QCOMPARE(outcome.shown.size(), 8);
        QVERIFY(!outcome.hasActiveFilters);
        QVERIFY(offersClear(filter));
        QVERIFY(!offersClear(Filter{}));
    }

    // The four types split the fixture without overlap: 3 + 1 + 3 + 1 gives all 8 entries. The one
    // of -0.004 belongs with the receipts.
    void typeFilter_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("sale") << "sale" << QStringList({"2024-03-11", "2024-03-01", "2024-02-20"});
        QTest::newRow("return") << "return" << QStringList({"2024-03-13"});
        QTest::newRow("receipts") << "income_positive" << QStringList({"2024-03-09", "2024-03-08", "2024-03-07"});
        QTest::newRow("refunds") << "income_negative" << QStringList({"2024-03-10"});
    }
    void typeFilter() {
        QFETCH(QString, type);
        QFETCH(QStringList, kept);
        Filter filter;
        filter.type = type;
        QCOMPARE(dates(run(entries(), filter).shown), kept);
    }

    void presetRanges_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("today") << QDate(2024, 3, 13) << "today" << QDate(2024, 3, 13) << QDate(2024, 3, 13);
        // The week runs from Monday up to today, not to Sunday, so on a Monday it is a single day.
        // The month rows differ: they run to the last day of the month, even past today.
        QTest::newRow("week on a Monday") << QDate(2024, 3, 11) << "week" << QDate(2024, 3, 11) << QDate(2024, 3, 11);
        QTest::newRow("week on a Sunday") << QDate(2024, 3, 17) << "week" << QDate(2024, 3, 11) << QDate(2024, 3, 17);
        QTest::newRow("December") << QDate(2024, 12, 5) << "month" << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        QTest::newRow("leap February") << QDate(2024, 2, 10) << "month" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("common February") << QDate(2023, 2, 10) << "month" << QDate(2023, 2, 1) << QDate(2023, 2, 28);
    }
    void presetRanges() {
        QFETCH(QDate, today);
        QFETCH(QString, preset);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        Filter filter;
        filter.dateFilter = preset;
        // Half past eleven at night is chosen because in a zone behind UTC it is already the next
        // day in UTC. The range has to use the local day.
        const DayRange range = dateRange(filter, clockAt(QDateTime(today, QTime(23, 30))));
        QCOMPARE(range.first(), std::optional<QDate>(first));
        QCOMPARE(range.last(), std::optional<QDate>(last));
    }

    void dateFilters_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("kept");
        // An invalid date stands for an end the user did not pick; the test then leaves that end
        // of the filter unset.
        const QDate none;
        QTest::newRow("today") << "today" << none << none << QStringList({"2024-03-13T15:00:00"});
        QTest::newRow("week") << "week" << none << none
                              << QStringList({"2024-03-13T15:00:00", "2024-03-11"});
        QTest::newRow("custom start only") << "custom" << QDate(2024, 3, 11) << none
                                           << QStringList({"2024-03-13T15:00:00", "2024-03-11"});
        QTest::newRow("custom end only") << "custom" << none << QDate(2024, 3, 1)
                                         << QStringList({"2024-03-01", "2024-02-20"});
        QTest::newRow("custom end day runs to its end") << "custom" << QDate(2024, 3, 12) << QDate(2024, 3, 13)
                                                        << QStringList({"2024-03-13T15:00:00"});
        // Reversed ends give an empty result; they are not swapped.
        QTest::newRow("start after end") << "custom" << QDate(2024, 3, 13) << QDate(2024, 3, 1) << QStringList();
        // With neither end picked all five sales stay, even the undated one, which the other
        // ranges drop. It sorts as noon on the 13th, between 15:00 that day and the 11th.
        QTest::newRow("custom without picks") << "custom" << none << none
                                              << QStringList({"2024-03-13T15:00:00", "", "2024-03-11", "2024-03-01",
                                                              "2024-02-20"});
    }
    void dateFilters() {
        QFETCH(QString, preset);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, kept);
        Sources s;
        // Sale 4 lies three hours after the fixed noon and is still kept by the today filter,
        // because whole days are compared.
        s.sales = {sale(1, kCustomer, "2024-03-11", 1), sale(2, kCustomer, "2024-03-01", 2),
                   sale(3, kCustomer, "2024-02-20", 3), sale(4, kCustomer, "2024-03-13T15:00:00", 4),
                   sale(5, kCustomer, QString(), 5)};
        Filter filter;
        filter.dateFilter = preset;
        if (start.isValid())
            filter.customStart = start;
        if (end.isValid())
            filter.customEnd = end;
        const Outcome outcome = run(entries(s), filter);
        QCOMPARE(dates(outcome.shown), kept);
        // True for the custom filter without picks as well, although that one removes nothing.
        QCOMPARE(outcome.hasActiveFilters, true);
    }

    void sorting() {
        // The same list goes through both runs; run takes it by const reference and returns its
        // result separately.
        EntryList all = entries();
        Filter filter;
        filter.sortBy = "amount";
        const EntryList descending = run(all, filter).shown;
        QCOMPARE(descending.first()->amount, 1100.5);
        // The order follows the signed amount, not its size, so the refund of -50 comes after the
        // receipt of -0.004.
        QCOMPARE(descending.last()->amount, -50.0);
        filter.ascending = true;
        const EntryList ascending = run(all, filter).shown;
        QCOMPARE(ascending.first()->amount, -50.0);

        // A sale without a date sorts as now: before today's entries when descending.
        Sources s;
        // With now at noon on the 13th, the plain 2024-03-13 counts from midnight and is earlier,
        // while the 14th is later. The undated sale therefore lands in the middle in both
        // directions.
        s.sales = {sale(1, kCustomer, "2024-03-13", 1), sale(2, kCustomer, QString(), 2),
                   sale(3, kCustomer, "2024-03-14", 3)};
        const EntryList undated = entries(s);
        QCOMPARE(dates(undated), QStringList({"2024-03-14", "", "2024-03-13"}));
        Filter byDateAscending;
        byDateAscending.ascending = true;
        QCOMPARE(dates(run(undated, byDateAscending).shown), QStringList({"2024-03-13", "", "2024-03-14"}));
    }

    void numberAndDateTexts() {
        // Search texts keep at least one decimal and add no padding, while formatAmount prints
        // two. A value that rounds to zero, such as -0.004, loses its minus there.
        QCOMPARE(amountSearchText(100.0), QString("100.0"));
        QCOMPARE(amountSearchText(12.5), QString("12.5"));
        QCOMPARE(amountSearchText(-50.0), QString("-50.0"));
        QCOMPARE(amountSearchText(1100.5), QString("1100.5"));
        QCOMPARE(quantityText(3), QString("3"));
        QCOMPARE(quantityText(0.1 + 0.2), QString("0.3"));
        QCOMPARE(formatAmount(std::nullopt), QString("0.00"));
        QCOMPARE(formatAmount(-0.004), QString("0.00"));
        QCOMPARE(formatDate(std::nullopt), QString());
        QCOMPARE(formatDate(QString("")), QString());
        QCOMPARE(formatDate(QString("2024-03-05T14:07:09")), QString("2024-03-05"));
        QCOMPARE(formatDate(QString("0999-01-02")), QString("999-01-02"));
        QCOMPARE(formatDate(QString("昨天")), QString("日期无法识别")); // never shown raw
    }
};

QTEST_GUILESS_MAIN(TstDealings)
#include "tst_dealings.moc"
