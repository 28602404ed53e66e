// A delete from a list of 100,000 records on a server, as the list screens make it: the record
// is looked for where the list showed it, so the delete of the newest, a middle or the oldest
// record reads one or two small pages of the list before its DELETE, and one of a record
// another member deleted or moved to another day meanwhile is refused after one page and one
// read of the record's history, never after a read of the whole list. The detail view's read of
// the record as stored now looks for it the same way: a page or two, and a deleted record is
// none after one history read; a moved one is found where its history puts it, still without
// the whole list. Every kind of record that the server offers no read of one record for:
// sales, purchases, returns, income and remittances (parties and products are read by their
// own address).
#include "dual_mode_workspace.h"
#include "models/records/income.h"
#include "models/records/purchase.h"
#include "models/records/remittance.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/server_record_find.h"
#include "repositories/stale_edit.h"
#include "test_support.h"

#include <QtTest>

namespace {

constexpr int kRecords = 100000;
const QString kUrea = QStringLiteral("尿素");

// What sets one kind apart here: where its records are kept, their date key and other fields,
// A's delete of a record the list showed at a place, B's PUT that moves one to another day, and
// A's read of a record the list showed at a place as stored now (none: gone).
struct DeleteKind {
    QString collection;
    const char *dateKey;
    Json fields;
    std::function<QCoro::Task<>(Json shown, qint64 listIndex)> remove;
    std::function<Json(const QString &day)> moveDay;
    std::function<QCoro::Task<std::optional<Json>>(Json shown, qint64 listIndex)> readNow;
};

template <typename Repo, typename Record>
QCoro::Task<std::optional<Json>> goodsNow(Json shown, qint64 at) {
    Repo repo;
    const std::optional<StockRecord> now = co_await repo.getStoredRecord(StockRecord::fromJson(shown, Record::keys()), at);
    co_return now ? std::optional<Json>(now->toJson(Record::keys())) : std::nullopt;
}

template <typename Repo, typename Record>
QCoro::Task<std::optional<Json>> moneyNow(Json shown, qint64 at) {
    Repo repo;
    const std::optional<MoneyRecordFields> now =
        co_await repo.getStoredRecord(MoneyRecordIo::fromJson(shown, Record::keys()), at);
    co_return now ? std::optional<Json>(MoneyRecordIo::toJson(*now, Record::keys())) : std::nullopt;
}

Json goods(const char *partyKey, const char *totalKey) {
    return Json{{"productName", "尿素"}, {"quantity", 1.0}, {partyKey, nullptr}, {totalKey, nullptr}, {"note", nullptr}};
}

Json goodsMovedTo(const char *dateKey, const QString &day) {
    return Json{{"productName", "尿素"}, {"quantity", 1.0}, {dateKey, JsonUtils::toStd(day)}};
}

const QList<DeleteKind> &deleteKinds() {
    static const QList<DeleteKind> kinds{
        {QStringLiteral("sales"), "saleDate", goods("customerId", "totalSalePrice"),
         [](Json shown, qint64 at) -> QCoro::Task<> { co_await SaleRepository().deleteSale(Sale::fromJson(shown), at); },
         [](const QString &day) { return goodsMovedTo("saleDate", day); }, &goodsNow<SaleRepository, Sale>},
        {QStringLiteral("purchases"), "purchaseDate", goods("supplierId", "totalPurchasePrice"),
         [](Json shown, qint64 at) -> QCoro::Task<> {
             co_await PurchaseRepository().deletePurchase(Purchase::fromJson(shown), at);
         },
         [](const QString &day) { return goodsMovedTo("purchaseDate", day); }, &goodsNow<PurchaseRepository, Purchase>},
        {QStringLiteral("returns"), "returnDate", goods("customerId", "totalReturnPrice"),
         [](Json shown, qint64 at) -> QCoro::Task<> { co_await ReturnRepository().deleteReturn(Return::fromJson(shown), at); },
         [](const QString &day) { return goodsMovedTo("returnDate", day); }, &goodsNow<ReturnRepository, Return>},
        {QStringLiteral("income"), "incomeDate",
         Json{{"customerId", nullptr}, {"amount", 10.0}, {"discount", 0.0}, {"employeeId", nullptr}, {"paymentMethod", "现金"},
              {"note", nullptr}},
         [](Json shown, qint64 at) -> QCoro::Task<> { co_await IncomeRepository().deleteIncome(Income::fromJson(shown), at); },
         [](const QString &day) { return Json{{"incomeDate", JsonUtils::toStd(day)}}; }, &moneyNow<IncomeRepository, Income>},
        {QStringLiteral("remittance"), "remittanceDate",
         Json{{"supplierId", nullptr}, {"amount", 10.0}, {"employeeId", nullptr}, {"paymentMethod", "现金"}, {"note", nullptr}},
         [](Json shown, qint64 at) -> QCoro::Task<> {
             co_await RemittanceRepository().deleteRemittance(Remittance::fromJson(shown), at);
         },
         [](const QString &day) { return Json{{"remittanceDate", JsonUtils::toStd(day)}}; },
         &moneyNow<RemittanceRepository, Remittance>},
    };
    return kinds;
}

// The requests one delete or read made.
struct DeleteReads {
    int listPages = 0;  // GETs of the list
    int smallPages = 0; // of them, those of the small pages a delete looks where the list showed the record with
    int wholePages = 0; // of them, those of a read of the whole list
    int historyReads = 0;
    int deletes = 0;
};

} // namespace

class TstLargeListDeletes : public QObject {
    Q_OBJECT

    DeleteReads readsOf(DualModeWorkspace &ws, const QString &collection, qint64 id) {
        DeleteReads reads;
        const QList<FakeRequest> pages = ws.server().requestsTo("GET", QStringLiteral("/api/") + collection);
        reads.listPages = int(pages.size());
        for (const FakeRequest &page : pages)
            reads.smallPages += page.queryValue(QStringLiteral("page_size")) == QString::number(ServerRecordFind::kSpotPageSize);
        for (const FakeRequest &page : pages)
            reads.wholePages +=
                page.queryValue(QStringLiteral("page_size")) == QString::number(ServerRecordFind::kWholeReadPageSize);
        reads.historyReads = int(ws.server().requestsTo("GET", QStringLiteral("/api/audit-logs")).size());
        reads.deletes = int(ws.server().requestsTo("DELETE", QStringLiteral("/api/%1/%2").arg(collection).arg(id)).size());
        return reads;
    }

    // Ten records a day, newest last: the list, newest first, shows id i at place 100,000 - i
    // while every record is there. Straight into the store: a POST each would take minutes.
    static void seed(DualModeWorkspace &ws, const DeleteKind &k) {
        ws.addProduct(kUrea, 1e6);
        auto &records = ws.server().state().records[k.collection][ws.workspaceId()];
        const QDate first(2000, 1, 1);
        for (int i = 1; i <= kRecords; ++i) {
            Json record = k.fields;
            record["id"] = i;
            record["userId"] = ws.userId();
            record[k.dateKey] = JsonUtils::toStd(first.addDays((i - 1) / 10).toString(Qt::ISODate));
            record["created_at"] = "2026-01-01T08:00:00.000";
            records.insert(i, record);
        }
    }

    static void addKinds() {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < deleteKinds().size(); ++k)
            QTest::newRow(qPrintable(deleteKinds()[k].collection)) << k;
    }

private slots:
    void deleteReadsAPageOrTwo_data() { addKinds(); }
    void deleteReadsAPageOrTwo() {
        QFETCH(int, kind);
        const DeleteKind &k = deleteKinds()[kind];
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "seeds the fake's store and counts its requests");
        seed(ws, k);
        // The fake's store: the list reads only a page of it.
        const auto stored = [&ws, &k](qint64 id) {
            return Json(ws.server().state().records.value(k.collection).value(ws.workspaceId()).value(id));
        };
        // The oldest first, then a middle one and the newest: no delete moves the place of the
        // next one, as a list loaded again after each delete would show them.
        for (const qint64 id : {qint64(1), qint64(kRecords / 2), qint64(kRecords)}) {
            const Json shown = stored(id);
            ws.server().clearRequests();
            await(k.remove(shown, kRecords - id));
            const DeleteReads reads = readsOf(ws, k.collection, id);
            QVERIFY2(reads.listPages >= 1 && reads.listPages <= 2, qPrintable(QString::number(reads.listPages)));
            QCOMPARE(reads.smallPages, reads.listPages);
            QCOMPARE(reads.historyReads, 0);
            QCOMPARE(reads.deletes, 1);
            QVERIFY(stored(id).is_null());
        }

        // Deleted by B after A's list showed it (the newest is gone: it stands one place higher).
        const qint64 deleted = 31234;
        const Json shownDeleted = stored(deleted);
        ws.deleteAsOtherSession(k.collection, deleted);
        ws.server().clearRequests();
        const ApiError gone = errorOf(k.remove(shownDeleted, kRecords - deleted - 1));
        QVERIFY2(StaleEdit::isGone(gone), qPrintable(gone.toString()));
        const DeleteReads goneReads = readsOf(ws, k.collection, deleted);
        QVERIFY2(goneReads.listPages >= 1 && goneReads.listPages <= 2, qPrintable(QString::number(goneReads.listPages)));
        QCOMPARE(goneReads.smallPages, goneReads.listPages);
        QCOMPARE(goneReads.historyReads, 1);
        QCOMPARE(goneReads.deletes, 0);

        // Moved by B to a day long before every other record: not where A's list showed it.
        const qint64 moved = 70050;
        const Json shownMoved = stored(moved);
        ws.putAsOtherSession(k.collection, moved, k.moveDay(QStringLiteral("1999-01-01")));
        const Json afterMove = stored(moved);
        ws.server().clearRequests();
        const ApiError changed = errorOf(k.remove(shownMoved, kRecords - moved - 1));
        QVERIFY2(StaleEdit::isChanged(changed), qPrintable(changed.toString()));
        const DeleteReads movedReads = readsOf(ws, k.collection, moved);
        QVERIFY2(movedReads.listPages >= 1 && movedReads.listPages <= 2, qPrintable(QString::number(movedReads.listPages)));
        QCOMPARE(movedReads.smallPages, movedReads.listPages);
        QCOMPARE(movedReads.historyReads, 1);
        QCOMPARE(movedReads.deletes, 0);
        QCOMPARE(JsonUtils::dump(stored(moved)), JsonUtils::dump(afterMove));
    }

    // The detail view's read of a record as stored now, from where the list showed it.
    void detailReadReadsAPageOrTwo_data() { addKinds(); }
    void detailReadReadsAPageOrTwo() {
        QFETCH(int, kind);
        const DeleteKind &k = deleteKinds()[kind];
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "seeds the fake's store and counts its requests");
        seed(ws, k);
        const auto stored = [&ws, &k](qint64 id) {
            return Json(ws.server().state().records.value(k.collection).value(ws.workspaceId()).value(id));
        };
        const auto readNow = [&k](const Json &shown, qint64 at) { return await(k.readNow(shown, at)); };

        for (const qint64 id : {qint64(kRecords), qint64(kRecords / 2), qint64(1)}) {
            ws.server().clearRequests();
            const std::optional<Json> now = readNow(stored(id), kRecords - id);
            QVERIFY(now);
            QCOMPARE((*now)["id"], Json(id));
            const DeleteReads reads = readsOf(ws, k.collection, id);
            QVERIFY2(reads.listPages >= 1 && reads.listPages <= 2, qPrintable(QString::number(reads.listPages)));
            QCOMPARE(reads.smallPages, reads.listPages);
            QCOMPARE(reads.historyReads, 0);
        }

        // Deleted by B after A's list showed it: none, after a page or two and one history read.
        const qint64 deleted = 31234;
        const Json shownDeleted = stored(deleted);
        ws.deleteAsOtherSession(k.collection, deleted);
        ws.server().clearRequests();
        QVERIFY(!readNow(shownDeleted, kRecords - deleted));
        const DeleteReads goneReads = readsOf(ws, k.collection, deleted);
        QVERIFY2(goneReads.listPages >= 1 && goneReads.listPages <= 2, qPrintable(QString::number(goneReads.listPages)));
        QCOMPARE(goneReads.smallPages, goneReads.listPages);
        QCOMPARE(goneReads.historyReads, 1);

        // Moved by B to a day long before every other record: shown as it is now, found where its
        // history puts it (a bisection of small pages, or its day's records), not by the whole list.
        const qint64 moved = 70050;
        const Json shownMoved = stored(moved);
        ws.putAsOtherSession(k.collection, moved, k.moveDay(QStringLiteral("1999-01-01")));
        ws.server().clearRequests();
        const std::optional<Json> movedNow = readNow(shownMoved, kRecords - moved);
        QVERIFY(movedNow);
        QCOMPARE((*movedNow)["id"], Json(moved));
        QVERIFY(JsonUtils::optString(*movedNow, {k.dateKey}).value_or(QString()).startsWith(QStringLiteral("1999-01-01")));
        const DeleteReads movedReads = readsOf(ws, k.collection, moved);
        QCOMPARE(movedReads.wholePages, 0);
        QVERIFY2(movedReads.listPages <= 16, qPrintable(QString::number(movedReads.listPages)));
        QCOMPARE(movedReads.historyReads, 1);
    }
};

QTEST_GUILESS_MAIN(TstLargeListDeletes)
#include "tst_large_list_deletes.moc"
