// The record a list showed, read as stored now (what a detail opened from the list shows), for
// the goods and money records, in a local workspace and on the server (which has no read of one
// record): another member's change since the list was read is seen, a record deleted meanwhile
// is none, and one whose day moved away from where the list showed it is still found.
#include "dual_mode_workspace.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "test_support.h"

#include <QtTest>

namespace {

const QString kUrea = QStringLiteral("尿素");

} // namespace

class TstStoredRecord : public QObject {
    Q_OBJECT

private slots:
    void storedNow_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("collection");
        for (const auto &[name, mode] : {std::pair{"local", StorageMode::Local}, std::pair{"server", StorageMode::Server}})
            for (const char *collection : {"sales", "income"})
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(name), QLatin1String(collection))))
                    << mode << QString::fromLatin1(collection);
    }

    void storedNow() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, collection);
        DualModeWorkspace ws(mode);
        const bool sales = collection == QLatin1String("sales");
        if (sales)
            ws.addProduct(kUrea, 100);
        // Records around it, so that the one looked for is not alone on the server's first page.
        QList<qint64> ids;
        for (int i = 0; i < 60; ++i) {
            const QString day = QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            Json fields = sales ? Json{{"productName", JsonUtils::toStd(kUrea)}, {"quantity", 1}, {"saleDate", JsonUtils::toStd(day)}}
                                : Json{{"incomeDate", JsonUtils::toStd(day)}, {"amount", 10}, {"paymentMethod", "现金"}};
            ids << ws.insertRecord(collection, fields);
        }
        const qint64 id = ids.at(30);
        SaleRepository saleRepo;
        IncomeRepository incomeRepo;
        const auto listed = [&]() -> Json { return ws.record(collection, id); };
        const Json shown = listed();
        const auto readNow = [&]() -> std::optional<Json> {
            if (sales) {
                const std::optional<StockRecord> now = await(saleRepo.getStoredRecord(StockRecord::fromJson(shown, Sale::keys())));
                return now ? std::optional<Json>(now->toJson(Sale::keys())) : std::nullopt;
            }
            const std::optional<MoneyRecordFields> now =
                await(incomeRepo.getStoredRecord(MoneyRecordIo::fromJson(shown, Income::keys())));
            return now ? std::optional<Json>(MoneyRecordIo::toJson(*now, Income::keys())) : std::nullopt;
        };

        // Unchanged, then changed by B (its figure, and its day away from where the list had it).
        std::optional<Json> now = readNow();
        QVERIFY(now);
        QCOMPARE((*now)["id"], Json(id));
        if (sales)
            ws.changeAsOtherMember(collection, id, QStringLiteral("quantity = 8, saleDate = '2023-01-02'"),
                                   Json{{"productName", JsonUtils::toStd(kUrea)}, {"quantity", 8}, {"saleDate", "2023-01-02"}});
        else
            ws.changeAsOtherMember(collection, id, QStringLiteral("amount = 80, incomeDate = '2023-01-02'"),
                                   Json{{"amount", 80}, {"incomeDate", "2023-01-02"}});
        now = readNow();
        QVERIFY(now);
        QCOMPARE((*now)[sales ? "quantity" : "amount"].get<double>(), sales ? 8.0 : 80.0);
        QVERIFY(JsonUtils::optString(*now, {sales ? "saleDate" : "incomeDate"}).value_or(QString()).startsWith("2023-01-02"));

        // Deleted by B: none, not a failure.
        ws.deleteAsOtherMember(collection, id);
        QVERIFY(!readNow());
    }
};

QTEST_GUILESS_MAIN(TstStoredRecord)
#include "tst_stored_record.moc"
