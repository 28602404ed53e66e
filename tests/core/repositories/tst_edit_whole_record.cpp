// An edit writes a whole record or nothing of it, writes back no field the user left alone, and
// checks the stored record where the list showed it: member A's save racing member B's change
// leaves a record whose quantity and total agree; a note-only save of a record whose date has a
// time and whose total has three decimals sends the note and no rendering of those; an edit of
// any sale of 100,000 reads the list at most twice, and a refusal of a deleted one comes at once.
#include "book_fixtures/stock_record_ops.h"
#include "dual_mode_workspace.h"
#include "memory_pages.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/server_record_find.h"
#include "repositories/stale_edit.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <cmath>

namespace {

const QString kUrea = QStringLiteral("尿素");
const QString kTimedDate = QStringLiteral("2026-12-17T02:55:23.534");

// The stored record's quantity, total and note, and whether the total is the quantity at the
// one unit price (5) that both members' versions use.
QString wholeness(const Json &r, const char *totalKey) {
    const double quantity = r["quantity"].get<double>();
    const double total = r[totalKey].get<double>();
    return QStringLiteral("quantity %1 total %2 agree %3 note %4")
        .arg(quantity)
        .arg(total)
        .arg(std::abs(total - quantity * 5) < 1e-9 ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(QString::fromStdString(r["note"].dump()));
}

// A second program's change of the sale to 8 at 5 each, between A's read and A's write.
QCoro::Task<> secondProgramSellsEight(qint64 saleId) {
    StockRecordRepository::setBeforeStockMoveHookForTests(nullptr);
    auto job = [saleId](Db &d) {
        d.exec(QStringLiteral("UPDATE sales SET quantity = 8, totalSalePrice = 40 WHERE id = ?"), {saleId});
    };
    co_await DatabaseHelper::instance().run(job);
}

// One kind of record with a timed date and three-decimal amount, as another client wrote it, and
// A's note-only save through its form's rendering of it (the day, the cents).
struct EchoKind {
    QString collection;
    const char *dateKey;
    Json fields; // besides the id, the date and the note
    std::function<QCoro::Task<>(const Json &stored)> noteOnlySave;
    QByteArray expectedBody;
};

QCoro::Task<> stockNoteSave(const StockRecordOps *ops, Json stored) {
    const StockRecord opened = StockRecord::fromJson(stored, *ops->kind->keys);
    // What the goods dialog hands back: every field, the date as its day, the total in cents.
    StockRecordBody body = recordBody(opened.productName, opened.quantity, opened.partyId, kTimedDate.left(10),
                                      std::round(*opened.total * 100) / 100, QStringLiteral("改"));
    co_await ops->updateOpened(opened, body);
}

QCoro::Task<> incomeNoteSave(Json stored) {
    const Income opened = Income::fromJson(stored);
    co_await IncomeRepository().updateIncome(
        opened, IncomeUpdate({.incomeDate = kTimedDate.left(10), .customerId = opened.customerId, .amount = 33.33,
                              .discount = 1.11, .employeeId = 0, .paymentMethod = opened.paymentMethod,
                              .note = QStringLiteral("改")}));
}

QCoro::Task<> remittanceNoteSave(Json stored) {
    const Remittance opened = Remittance::fromJson(stored);
    co_await RemittanceRepository().updateRemittance(
        opened, RemittanceUpdate({.remittanceDate = kTimedDate.left(10), .supplierId = opened.supplierId, .amount = 33.33,
                                  .employeeId = 0, .paymentMethod = opened.paymentMethod, .note = QStringLiteral("改")}));
}

Json stockFields(const char *party, const char *total) {
    return Json{{"productName", "尿素"}, {"quantity", 10.0}, {party, nullptr}, {total, 33.333}};
}

const QList<EchoKind> &echoKinds() {
    static const QList<EchoKind> kinds{
        {QStringLiteral("sales"), "saleDate", stockFields("customerId", "totalSalePrice"),
         [](const Json &s) { return stockNoteSave(&StockRecordOps::sales(), s); },
         R"({"productName":"尿素","quantity":10.0,"totalSalePrice":33.333,"note":"改"})"},
        {QStringLiteral("purchases"), "purchaseDate", stockFields("supplierId", "totalPurchasePrice"),
         [](const Json &s) { return stockNoteSave(&StockRecordOps::purchases(), s); },
         R"({"productName":"尿素","quantity":10.0,"totalPurchasePrice":33.333,"note":"改"})"},
        {QStringLiteral("returns"), "returnDate", stockFields("customerId", "totalReturnPrice"),
         [](const Json &s) { return stockNoteSave(&StockRecordOps::returns(), s); },
         R"({"productName":"尿素","quantity":10.0,"totalReturnPrice":33.333,"note":"改"})"},
        {QStringLiteral("income"), "incomeDate",
         Json{{"customerId", nullptr}, {"amount", 33.333}, {"discount", 1.114}, {"employeeId", nullptr}, {"paymentMethod", "现金"}},
         incomeNoteSave, R"({"employeeId":0,"note":"改"})"},
        {QStringLiteral("remittance"), "remittanceDate",
         Json{{"supplierId", nullptr}, {"amount", 33.333}, {"employeeId", nullptr}, {"paymentMethod", "现金"}},
         remittanceNoteSave, R"({"employeeId":0,"note":"改"})"},
    };
    return kinds;
}

// A newest-first list in memory, one record a day, with every page asked for counted.
struct Listed {
    qint64 id = 0;
    QString date;
};

struct MemoryList {
    QList<Listed> records;
    int reads = 0;

    explicit MemoryList(int count) {
        for (int i = count; i >= 1; --i)
            records.append({i, QDate(2021, 1, 1).addDays(i).toString(Qt::ISODate)});
    }
    ServerPageRead<Listed> reader() {
        return [this](int page, int pageSize, QueryParams) {
            ++reads;
            return ready(memoryPage(records, page, pageSize));
        };
    }
    static QCoro::Task<PaginatedResponse<Listed>> ready(PaginatedResponse<Listed> page) { co_return page; }
};

constexpr int kLargeCount = 100000;

// A's note-only edit of a sale the list showed at `listIndex`.
QCoro::Task<> noteOfListedSale(Sale sale, qint64 listIndex) {
    SaleUpdate body;
    body.productName = sale.productName;
    body.quantity = sale.quantity;
    body.note = QStringLiteral("改");
    co_await SaleRepository().updateSale(sale, body, listIndex);
}

// The failure a task ended with, or none when it went through.
std::optional<ApiError> failureOf(QCoro::Task<Sale> &&task) {
    try {
        await(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TstEditWholeRecord : public QObject {
    Q_OBJECT

private slots:
    // B's change lands between A's check and A's write. Locally the check is inside the write's
    // transaction and A is refused; on a server the PUT goes out and carries the total with the
    // quantity it must send, so B's change is lost whole: never quantity 10 with B's total for 8.
    void aRaceNeverMixesTwoChanges_data() { addStorageModes(); }
    void aRaceNeverMixesTwoChanges() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "lands B's write inside the fake between A's two requests");
        ws.addProduct(kUrea, 100);
        const Sale opened = await(SaleRepository().createSale(SaleCreate{kUrea, 10, std::nullopt, std::nullopt, 50.0, std::nullopt}));
        const QString path = QStringLiteral("/api/sales/%1").arg(opened.id);
        SaleUpdate body;
        body.productName = kUrea;
        body.quantity = 10;
        body.totalSalePrice = 50;
        body.note = QStringLiteral("A");
        if (ws.isLocal()) {
            body.quantity = 12; // a stock move, whose reads come before its transaction
            body.totalSalePrice = 60;
            StockRecordRepository::setBeforeStockMoveHookForTests([id = opened.id] { return secondProgramSellsEight(id); });
        } else {
            FakeBusinessServer &server = ws.server();
            server.setRequestObserver([&server, path, done = false](const FakeRequest &r) mutable {
                if (done || r.method != "PUT" || r.path != path)
                    return;
                done = true;
                FakeRequest other = r; // B's session, the same member's rights
                other.body = R"({"productName":"尿素","quantity":8,"totalSalePrice":40,"note":"B"})";
                QCOMPARE(server.serveNow(other).status, 200);
            });
        }
        const auto hooksOff = qScopeGuard([&ws] {
            StockRecordRepository::setBeforeStockMoveHookForTests(nullptr);
            if (ws.isServer())
                ws.server().setRequestObserver(nullptr);
        });

        const std::optional<ApiError> error = failureOf(SaleRepository().updateSale(opened, body));
        const QString stored = wholeness(ws.record(QStringLiteral("sales"), opened.id), "totalSalePrice");
        if (ws.isLocal()) {
            QVERIFY(error && StaleEdit::isChanged(*error));
            QCOMPARE(stored, QStringLiteral("quantity 8 total 40 agree yes note null"));
        } else {
            QVERIFY2(!error, qPrintable(error ? error->toString() : QString()));
            QCOMPARE(stored, QStringLiteral("quantity 10 total 50 agree yes note \"A\""));
            QCOMPARE(ws.stockOf(kUrea), std::optional<double>(90)); // B's move and A's undo of it
        }
    }

    // A record another client wrote with a timed date and three-decimal amounts: A's note-only
    // save through the form's day and cents changes the note alone, and on a server sends the
    // note, what the server needs (the product and quantity) and the total as opened with them.
    void noteOnlySaveLeavesTheFormsRenderingsOut_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<int>("kind");
        for (const auto &[name, mode] : {std::pair{"local", StorageMode::Local}, std::pair{"server", StorageMode::Server}})
            for (int k = 0; k < echoKinds().size(); ++k)
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(name), echoKinds()[k].collection)))
                    << mode << k;
    }
    void noteOnlySaveLeavesTheFormsRenderingsOut() {
        QFETCH(StorageMode, mode);
        QFETCH(int, kind);
        const EchoKind &k = echoKinds()[kind];
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "writes the record into the fake's store and reads its request log");
        ws.addProduct(kUrea, 100);
        Json fields = k.fields;
        fields[k.dateKey] = JsonUtils::toStd(kTimedDate);
        fields["note"] = nullptr;
        fields["created_at"] = "2026-12-17T02:55:23.534";
        const qint64 id = ws.insertRecord(k.collection, fields);
        const Json before = ws.record(k.collection, id);

        await(k.noteOnlySave(before));
        Json expected = before;
        expected["note"] = "改";
        QCOMPARE(JsonUtils::dump(ws.record(k.collection, id)), JsonUtils::dump(expected));
        if (ws.isServer()) {
            const QList<FakeRequest> puts = ws.server().requestsTo("PUT", QStringLiteral("/api/%1/%2").arg(k.collection).arg(id));
            QCOMPARE(puts.size(), 1);
            QCOMPARE(puts.first().body, k.expectedBody);
        }
    }

    // A party's name and note as the dialog hands them back, trimmed: a stored name or note with
    // blanks around it that the user left alone is no change (the name, always sent, goes as
    // stored).
    void partyNoteOnlySaveKeepsTheStoredName_data() { addStorageModes(); }
    void partyNoteOnlySaveKeepsTheStoredName() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "writes the party into the fake's store and reads its request log");
        const qint64 id = ws.insertRecord(QStringLiteral("customers"), Json{{"name", "张三 "}, {"note", " 老客户 "}});
        const Customer opened = Party::fromJson(ws.record(QStringLiteral("customers"), id));
        await(CustomerRepository().updateCustomer(opened, PartyBody{QStringLiteral("张三"), QStringLiteral("老客户")}));
        if (ws.isServer())
            QCOMPARE(ws.server().requestsTo("PUT", QStringLiteral("/api/customers/%1").arg(id)).last().body,
                     QByteArray(R"({"name":"张三 "})"));
        const Json stored = ws.record(QStringLiteral("customers"), id);
        QCOMPARE(JsonUtils::dump(stored["name"]), QStringLiteral("\"张三 \""));
        QCOMPARE(JsonUtils::dump(stored["note"]), QStringLiteral("\" 老客户 \""));
    }

    // Where the list showed the record is where it is looked for: one page, the next when a few
    // records were written or deleted before it since, and no further read when it is not where
    // it stood.
    void lookingWhereTheListShowedIt_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("shift"); // places it moved since the list was read (+: later)
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("mostReads");
        QTest::newRow("newest") << 1000 << qint64(1000) << 0 << true << 1;
        QTest::newRow("middle") << 1000 << qint64(500) << 0 << true << 1;
        QTest::newRow("oldest") << 1000 << qint64(1) << 0 << true << 1;
        QTest::newRow("last of a page") << 1000 << qint64(901) << 0 << true << 1;
        QTest::newRow("pushed to the next page") << 1000 << qint64(901) << 3 << true << 2;
        QTest::newRow("pulled to the page before") << 1000 << qint64(900) << -3 << true << 2;
        QTest::newRow("moved far") << 1000 << qint64(500) << 350 << true << 6;
        QTest::newRow("deleted") << 1000 << qint64(550) << 0 << false << 1;
        QTest::newRow("deleted, first of its page") << 1000 << qint64(500) << 0 << false << 2;
        QTest::newRow("deleted, the list shorter") << 1000 << qint64(1) << -5 << false << 2;
        QTest::newRow("empty list") << 0 << qint64(5) << 0 << false << 1;
    }
    void lookingWhereTheListShowedIt() {
        QFETCH(int, count);
        QFETCH(qint64, id);
        QFETCH(int, shift);
        QFETCH(bool, listed);
        QFETCH(int, mostReads);
        MemoryList list(count);
        const qint64 shownAt = count - id;
        const QString date = QDate(2021, 1, 1).addDays(id).toString(Qt::ISODate);
        // The list as it is now: records before it added (a later place) or removed.
        for (int i = 0; i < shift; ++i)
            list.records.prepend({100000 + i, QStringLiteral("2030-01-01")});
        if (shift < 0)
            list.records.remove(0, -shift);
        if (!listed)
            list.records.removeIf([id](const Listed &r) { return r.id == id; });
        const PlaceOf<Listed> placeOf = [](const Listed &r) { return ListPlace::of(r.id, r.date, std::nullopt); };
        const Located<Listed> got =
            await(ServerRecordFind::locate<Listed>(list.reader(), id, shownAt, ListPlace::of(id, date, std::nullopt), placeOf));
        QCOMPARE(got.record.has_value(), listed);
        if (got.record)
            QCOMPARE(got.record->id, id);
        QVERIFY2(list.reads <= mostReads, qPrintable(QString::number(list.reads)));
    }

    // 100,000 sales on the fake: an edit of the newest, a middle or the oldest one, opened from
    // where the list showed it, reads at most two pages; one of a sale deleted meanwhile is
    // refused as deleted after one page and one read of its history.
    void editOfAnySaleOfAHundredThousandReadsTwoPagesAtMost() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "seeds the fake's store and counts its requests");
        ws.addProduct(kUrea, 100000);
        auto &sales = ws.server().state().records[QStringLiteral("sales")][ws.workspaceId()];
        const QDate first(2000, 1, 1);
        for (int i = 1; i <= kLargeCount; ++i) {
            Json record = Json::object();
            record["id"] = i;
            record["userId"] = ws.userId();
            record["productName"] = "尿素";
            record["quantity"] = 1.0;
            record["customerId"] = nullptr;
            record["saleDate"] = JsonUtils::toStd(first.addDays((i - 1) / 10).toString(Qt::ISODate));
            record["totalSalePrice"] = nullptr;
            record["note"] = nullptr;
            record["created_at"] = "2026-01-01T08:00:00.000";
            sales.insert(i, record);
        }
        // Newest first, ten a day: the list shows id i at place 100,000 - i.
        const auto opened = [&sales](qint64 id) { return Sale::fromJson(sales.value(id)); };
        const auto edit = [](Sale sale) { return noteOfListedSale(sale, kLargeCount - sale.id); };
        for (const qint64 id : {qint64(kLargeCount), qint64(50000), qint64(1)}) {
            const Sale sale = opened(id);
            ws.server().clearRequests();
            await(edit(sale));
            QVERIFY2(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size() <= 2, qPrintable(QString::number(id)));
            QCOMPARE(ws.server().requestsTo("PUT", QStringLiteral("/api/sales/%1").arg(id)).size(), 1);
        }

        const Sale deleted = opened(31234);
        ws.deleteAsOtherSession(QStringLiteral("sales"), 31234);
        ws.server().clearRequests();
        QElapsedTimer clock;
        clock.start();
        const ApiError error = errorOf(edit(deleted));
        const qint64 took = clock.elapsed();
        QVERIFY2(StaleEdit::isGone(error), qPrintable(error.toString()));
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/audit-logs")).size(), 1);
        QVERIFY(ws.server().requestsTo("PUT", QStringLiteral("/api/sales/31234")).isEmpty());
        // How long it took is the benchmark's to measure; the two reads above are what bound it.
        qInfo().noquote() << QStringLiteral("拒绝已删除记录的修改用时 %1 ms").arg(took);

        // One B moved to another day is not where the list showed it either: refused as changed.
        const Sale moved = opened(70050);
        ws.putAsOtherSession(QStringLiteral("sales"), 70050,
                             Json{{"productName", "尿素"}, {"quantity", 1.0}, {"saleDate", "1999-01-01"}});
        ws.server().clearRequests();
        const ApiError changed = errorOf(edit(moved));
        QVERIFY2(StaleEdit::isChanged(changed), qPrintable(changed.toString()));
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        QVERIFY(ws.server().requestsTo("PUT", QStringLiteral("/api/sales/70050")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstEditWholeRecord)
#include "tst_edit_whole_record.moc"
