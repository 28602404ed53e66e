// The record reports' core: the date order with undated and unreadable dates, the filters by
// product, party and day, the totals rounded at every step, the lookups and the purchase
// report's kind, signed quantity and cash-direction texts.

#include "reports/record_report.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"

#include <QtTest>

namespace {

StockRecord record(qint64 id, std::optional<QString> date, double quantity = 1, std::optional<double> total = std::nullopt,
                   const QString &product = QStringLiteral("尿素"), std::optional<qint64> party = std::nullopt) {
    StockRecord r;
    r.id = id;
    r.date = std::move(date);
    r.quantity = quantity;
    r.total = total;
    r.productName = product;
    r.partyId = party;
    return r;
}

QList<qint64> ids(const QList<StockRecord> &records) {
    QList<qint64> out;
    for (const StockRecord &r : records)
        out << r.id;
    return out;
}

Product product(const QString &name, const QString &unit) {
    Json json{{"id", 1}, {"userId", 1}, {"name", JsonUtils::toStd(name)}, {"unit", JsonUtils::toStd(unit)}};
    return Product::fromJson(json);
}

} // namespace

class TstRecordReport : public QObject {
    Q_OBJECT

private slots:
    // Newest first and oldest first; absent and unreadable dates sort as 1970-01-01 local and
    // the unreadable one is named on the console.
    void sortByDate() {
        const QList<StockRecord> records{record(1, QStringLiteral("2024-05-01")),
                                         record(2, std::nullopt),
                                         record(3, QStringLiteral("2024-05-02")),
                                         record(4, QStringLiteral("abc")),
                                         record(5, QStringLiteral("2024-05-01 18:00:00")),
                                         record(6, QStringLiteral("1969-12-31"))};
        QList<StockRecord> newest = records;
        QTest::ignoreMessage(QtInfoMsg, "销售统计: 记录 4 的日期无法读取: abc");
        RecordReport::sortByDate(newest, true, QStringLiteral("销售统计"));
        QCOMPARE(ids(newest), (QList<qint64>{3, 5, 1, 2, 4, 6}));
        QList<StockRecord> oldest = records;
        QTest::ignoreMessage(QtInfoMsg, "销售统计: 记录 4 的日期无法读取: abc");
        RecordReport::sortByDate(oldest, false, QStringLiteral("销售统计"));
        QCOMPARE(ids(oldest), (QList<qint64>{6, 2, 4, 1, 5, 3}));
    }

    // The day bounds hold whole days; a record without a readable date passes no bound.
    void dateBounds_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("kept");
        QTest::newRow("first day") << "2024-05-01" << false << true;
        QTest::newRow("last day") << "2024-05-31" << false << true;
        QTest::newRow("last evening") << "2024-05-31T23:30:00" << false << true;
        QTest::newRow("day after") << "2024-06-01" << false << false;
        QTest::newRow("day before") << "2024-04-30T23:59:59" << false << false;
        QTest::newRow("absent") << "" << true << false;
        QTest::newRow("unreadable") << "abc" << false << false;
    }
    void dateBounds() {
        QFETCH(QString, date);
        QFETCH(bool, missing);
        QFETCH(bool, kept);
        const QList<StockRecord> records{record(1, missing ? std::nullopt : std::optional<QString>(date))};
        RecordReport::Filters both;
        both.startDate = QDate(2024, 5, 1);
        both.endDate = QDate(2024, 5, 31);
        QCOMPARE(RecordReport::apply(records, both).size(), kept ? 1 : 0);
        // Without a bound every record passes.
        QCOMPARE(RecordReport::apply(records, {}).size(), 1);
    }

    // Product by exact name, party by id (none never passes), all filters together.
    void productAndParty() {
        const QList<StockRecord> records{record(1, QStringLiteral("2024-05-01"), 1, 1, QStringLiteral("尿素"), 7),
                                         record(2, QStringLiteral("2024-05-01"), 1, 1, QStringLiteral("尿素 "), 7),
                                         record(3, QStringLiteral("2024-05-01"), 1, 1, QStringLiteral("尿素"), std::nullopt),
                                         record(4, QStringLiteral("2024-06-01"), 1, 1, QStringLiteral("尿素"), 7)};
        RecordReport::Filters f;
        f.product = QStringLiteral("尿素");
        QCOMPARE(ids(RecordReport::apply(records, f)), (QList<qint64>{1, 3, 4}));
        f.partyId = 7;
        QCOMPARE(ids(RecordReport::apply(records, f)), (QList<qint64>{1, 4}));
        f.endDate = QDate(2024, 5, 31);
        QCOMPARE(ids(RecordReport::apply(records, f)), (QList<qint64>{1}));
        QVERIFY(f.any());
        QVERIFY(!RecordReport::Filters().any());
    }

    void totals() {
        const struct {
            QList<StockRecord> records;
            QString quantity;
            QString amount;
        } cases[] = {
            {{record(1, {}, 0.1, 0.1), record(2, {}, 0.2, 0.2)}, "0.3", "0.30"},
            {{record(1, {}, 5, 100), record(2, {}, -2, -40)}, "3", "60.00"},
            {{record(1, {}, 1, 0.1), record(2, {}, 1, 0.2), record(3, {}, 1, -0.3)}, "3", "0.00"},
            {{record(1, {}, 1, std::nullopt)}, "1", "0.00"},
            {{record(1, {}, 1, -0.001)}, "1", "0.00"},
            {{}, "0", "0.00"},
        };
        for (const auto &c : cases) {
            const RecordReport::Totals t = RecordReport::totals(c.records);
            QCOMPARE(formatQuantity(t.quantity), c.quantity);
            QCOMPARE(MoneyUtils::formatMoneyValue(t.amount), c.amount);
            QVERIFY(!std::signbit(t.amount) || t.amount != 0);
        }
        // Purchases of 0.1 and 0.2 and a return of 0.3 net to nothing, not to a residue that
        // would show as "+0.0000000000000000555" and divide the amount into an average.
        const RecordReport::Totals net = RecordReport::totals({record(1, {}, 0.1, 1), record(2, {}, 0.2, 2), record(3, {}, -0.3, -3)});
        QCOMPARE(net.quantity, 0.0);
        QCOMPARE(RecordReport::netQuantity(net.quantity), QStringLiteral("+0"));
        // 100 purchases of 0.1 make 10, not 9.99999999999998.
        QList<StockRecord> tenths;
        for (int i = 0; i < 100; ++i)
            tenths.append(record(i + 1, {}, 0.1, 1));
        const RecordReport::Totals ten = RecordReport::totals(tenths);
        QCOMPARE(ten.quantity, 10.0);
        QCOMPARE(RecordReport::netQuantity(ten.quantity), QStringLiteral("+10"));
    }

    // The first product of a name and the first party of an id; "公斤" and none otherwise.
    void lookups() {
        Party first;
        first.id = 7;
        first.name = QStringLiteral("张三");
        Party second = first;
        second.name = QStringLiteral("李四");
        const RecordReport::Lookups lookups({product(QStringLiteral("尿素"), QStringLiteral("袋")),
                                             product(QStringLiteral("尿素"), QStringLiteral("瓶"))},
                                            {first, second});
        QCOMPARE(lookups.unitOf(QStringLiteral("尿素")), QStringLiteral("袋"));
        QCOMPARE(lookups.unitOf(QStringLiteral("磷肥")), QStringLiteral("公斤"));
        QCOMPARE(lookups.partyName(7), std::optional<QString>(QStringLiteral("张三")));
        QCOMPARE(lookups.partyName(8), std::nullopt);
        QCOMPARE(lookups.partyName(std::nullopt), std::nullopt);
    }

    // A purchase shows its kind and quantity by the quantity, its amount in the direction of cash.
    void purchaseTexts() {
        const struct {
            double quantity;
            std::optional<double> total;
            const char *kind;
            const char *signedQuantity;
            const char *amount;
            bool paidOut;
        } cases[] = {
            {5, 100, "采购", "+5", "-¥100.00", true},
            {-2, -40, "退货", "-2", "+¥40.00", false},
            {0, 10, "采购", "+0", "-¥10.00", true},
            {2.5, 0, "采购", "+2.5", "+¥0.00", false},
            {1, std::nullopt, "采购", "+1", "+¥0.00", false},
            {1, 0.004, "采购", "+1", "+¥0.00", false},
            {-0.1, 0.01, "退货", "-0.1", "-¥0.01", true},
        };
        for (const auto &c : cases) {
            QCOMPARE(RecordReport::purchaseKind(c.quantity), QString::fromUtf8(c.kind));
            QCOMPARE(RecordReport::signedQuantity(c.quantity), QString::fromUtf8(c.signedQuantity));
            const RecordReport::CashAmount amount = RecordReport::cashAmount(c.total);
            QCOMPARE(amount.text, QString::fromUtf8(c.amount));
            QCOMPARE(amount.paidOut, c.paidOut);
        }
        QCOMPARE(RecordReport::netQuantity(3), QStringLiteral("+3"));
        QCOMPARE(RecordReport::netQuantity(0), QStringLiteral("+0"));
        QCOMPARE(RecordReport::netQuantity(-2.5), QStringLiteral("-2.5"));
    }
};

QTEST_GUILESS_MAIN(TstRecordReport)
#include "tst_record_report.moc"
