// Two sessions of one workspace: an edit is written only over the record its form was opened
// with. Member A opens a sale, an income or a customer; member B changes or deletes it (locally a
// second session on the same file, on the server a client of its own); A's save is then refused
// with nothing overwritten, while A's edit of a record nobody touched goes through and sends
// back no field A left alone.
#include "book_fixtures/stock_record_ops.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "memory_pages.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/server_record_find.h"
#include "repositories/stale_edit.h"
#include "test_support.h"

#include <QScopeGuard>
#include <QtTest>

namespace {

const QString kUrea = QStringLiteral("尿素");

// One kind of record as the two sessions work on it. `opened` is what A's form holds; the
// other calls take it and say what is stored now.
struct StaleKind {
    QString collection;
    QString changedText; // what A reads when B changed it first
    std::function<Json(DualModeWorkspace &)> create;           // the record A opens, as JSON
    std::function<void(DualModeWorkspace &, const Json &)> otherEdit; // B's change
    std::function<QCoro::Task<>(Json opened, QString note)> editNote; // A's note-only save
    std::function<QString(DualModeWorkspace &, qint64 id)> stored;   // what the checks compare
    std::function<QCoro::Task<>(Json shown)> remove;                   // A's delete of the record listed
};

QCoro::Task<> saleNote(Json opened, QString note) {
    const Sale sale = Sale::fromJson(opened);
    SaleUpdate body;
    body.productName = sale.productName;
    body.quantity = sale.quantity;
    body.customerId = sale.customerId;
    body.note = note;
    co_await SaleRepository().updateSale(sale, body);
}

QCoro::Task<> incomeNote(Json opened, QString note) {
    const Income income = Income::fromJson(opened);
    co_await IncomeRepository().updateIncome(income, IncomeUpdate({.amount = income.amount, .note = note}));
}

QCoro::Task<> customerNote(Json opened, QString note) {
    const Customer customer = Party::fromJson(opened);
    co_await CustomerRepository().updateCustomer(customer, PartyBody{customer.name, note});
}

const QList<StaleKind> &staleKinds() {
    static const QList<StaleKind> kinds{
        {QStringLiteral("sales"), QStringLiteral("这条销售记录已被其他人修改，已重新加载，请核对后再改"),
         [](DualModeWorkspace &ws) {
             ws.addProduct(kUrea, 100);
             SaleCreate body;
             body.productName = kUrea;
             body.quantity = 10;
             return await(SaleRepository().createSale(body)).toJson();
         },
         [](DualModeWorkspace &ws, const Json &opened) {
             // B corrects the quantity to 8: the stock goes back up by 2.
             const Sale sale = Sale::fromJson(opened);
             if (ws.isLocal()) {
                 SaleUpdate body;
                 body.productName = kUrea;
                 body.quantity = 8;
                 await(SaleRepository().updateSale(sale, body));
             } else {
                 ws.putAsOtherSession(QStringLiteral("sales"), sale.id, Json{{"productName", JsonUtils::toStd(kUrea)}, {"quantity", 8}});
             }
         },
         saleNote,
         [](DualModeWorkspace &ws, qint64 id) {
             const Json r = ws.record(QStringLiteral("sales"), id);
             return QStringLiteral("quantity %1 note %2 stock %3")
                 .arg(JsonUtils::dump(r["quantity"]), JsonUtils::dump(r["note"]))
                 .arg(ws.stockOf(kUrea).value_or(-1));
         },
         [](Json shown) -> QCoro::Task<> { co_await SaleRepository().deleteSale(Sale::fromJson(shown)); }},
        {QStringLiteral("income"), QStringLiteral("这条进账记录已被其他人修改，已重新加载，请核对后再改"),
         [](DualModeWorkspace &) {
             const IncomeCreate body({.incomeDate = QStringLiteral("2024-03-05"), .amount = 100});
             return await(IncomeRepository().createIncome(body)).toJson();
         },
         [](DualModeWorkspace &ws, const Json &opened) {
             const Income income = Income::fromJson(opened);
             if (ws.isLocal())
                 await(IncomeRepository().updateIncome(income, IncomeUpdate({.amount = 80})));
             else
                 ws.putAsOtherSession(QStringLiteral("income"), income.id, Json{{"amount", 80}});
         },
         incomeNote,
         [](DualModeWorkspace &ws, qint64 id) {
             const Json r = ws.record(QStringLiteral("income"), id);
             return QStringLiteral("amount %1 note %2").arg(JsonUtils::dump(r["amount"]), JsonUtils::dump(r["note"]));
         },
         [](Json shown) -> QCoro::Task<> { co_await IncomeRepository().deleteIncome(Income::fromJson(shown)); }},
        {QStringLiteral("customers"), QStringLiteral("该客户已被其他人修改，已重新加载，请核对后再改"),
         [](DualModeWorkspace &) { return await(CustomerRepository().createCustomer(PartyBody{QStringLiteral("张三"), std::nullopt})).toJson(); },
         [](DualModeWorkspace &ws, const Json &opened) {
             const Customer customer = Party::fromJson(opened);
             if (ws.isLocal())
                 await(CustomerRepository().updateCustomer(customer, PartyBody{QStringLiteral("张三丰"), std::nullopt}));
             else
                 ws.putAsOtherSession(QStringLiteral("customers"), customer.id, Json{{"name", "张三丰"}});
         },
         customerNote,
         [](DualModeWorkspace &ws, qint64 id) {
             const Json r = ws.record(QStringLiteral("customers"), id);
             return QStringLiteral("name %1 note %2").arg(JsonUtils::dump(r["name"]), JsonUtils::dump(r["note"]));
         },
         [](Json shown) -> QCoro::Task<> { co_await CustomerRepository().deleteCustomer(Party::fromJson(shown), std::nullopt); }},
    };
    return kinds;
}

// The rows "local/<collection>" and "server/<collection>" of a table of kinds: the columns
// "mode" and "kind" (the index into `kinds`).
template <typename Kind>
void addModesAndKinds(const QList<Kind> &kinds) {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<int>("kind");
    for (const auto &[modeName, mode] : {std::pair{"local", StorageMode::Local}, std::pair{"server", StorageMode::Server}})
        for (int k = 0; k < kinds.size(); ++k)
            QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(modeName), kinds[k].collection))) << mode << k;
}

// Every kind of record and party an edit form opens, for the sweep: how one is made, and A's
// edit of its amount or name from the record as opened (JSON, as the kind's model writes it).
struct SweepKind {
    QString collection;
    QString subject; // "这条采购记录", "该员工"
    std::function<Json(DualModeWorkspace &)> create;
    std::function<Json(const Json &stored)> otherNote; // B's PUT body: the stored record with note "B"
    std::function<QCoro::Task<>(Json opened)> edit;
    std::function<QCoro::Task<>(Json shown)> remove; // A's delete of the record listed
};

QCoro::Task<> stockEdit(const StockRecordOps *ops, Json opened) {
    const StockRecord record = StockRecord::fromJson(opened, *ops->kind->keys);
    StockRecordBody body;
    body.productName = record.productName;
    body.quantity = record.quantity + 1;
    co_await ops->updateOpened(record, body);
}

QCoro::Task<> stockDelete(const StockRecordOps *ops, Json shown) {
    co_await ops->removeShown(StockRecord::fromJson(shown, *ops->kind->keys));
}

QCoro::Task<> remittanceEdit(Json opened) {
    const Remittance r = Remittance::fromJson(opened);
    co_await RemittanceRepository().updateRemittance(r, RemittanceUpdate({.amount = r.amount + 1}));
}

template <typename Repo, auto update>
QCoro::Task<> partyEdit(Json opened) {
    const Party party = Party::fromJson(opened);
    Repo repo;
    co_await (repo.*update)(party, PartyBody{party.name + QStringLiteral("改"), std::nullopt});
}

Json stockRecordMade(DualModeWorkspace &ws, const StockRecordOps &ops) {
    ws.addProduct(kUrea, 100);
    return await(ops.create(recordBody(kUrea, 2))).toJson(*ops.kind->keys);
}

Json withNote(Json stored, std::initializer_list<const char *> keep) {
    Json body = Json::object();
    for (const char *key : keep)
        body[key] = stored[key];
    body["note"] = "B";
    return body;
}

const QList<SweepKind> &sweepKinds() {
    static const QList<SweepKind> kinds{
        {QStringLiteral("purchases"), QStringLiteral("这条采购记录"),
         [](DualModeWorkspace &ws) { return stockRecordMade(ws, StockRecordOps::purchases()); },
         [](const Json &stored) { return withNote(stored, {"productName", "quantity"}); },
         [](Json opened) { return stockEdit(&StockRecordOps::purchases(), opened); },
         [](Json shown) { return stockDelete(&StockRecordOps::purchases(), shown); }},
        {QStringLiteral("returns"), QStringLiteral("这条退货记录"),
         [](DualModeWorkspace &ws) { return stockRecordMade(ws, StockRecordOps::returns()); },
         [](const Json &stored) { return withNote(stored, {"productName", "quantity"}); },
         [](Json opened) { return stockEdit(&StockRecordOps::returns(), opened); },
         [](Json shown) { return stockDelete(&StockRecordOps::returns(), shown); }},
        {QStringLiteral("remittance"), QStringLiteral("这条汇款记录"),
         [](DualModeWorkspace &) {
             const RemittanceCreate body({.remittanceDate = QStringLiteral("2024-03-05"), .amount = 100});
             return await(RemittanceRepository().createRemittance(body)).toJson();
         },
         [](const Json &) { return withNote(Json::object(), {}); }, remittanceEdit,
         [](Json shown) -> QCoro::Task<> { co_await RemittanceRepository().deleteRemittance(Remittance::fromJson(shown)); }},
        {QStringLiteral("suppliers"), QStringLiteral("该供应商"),
         [](DualModeWorkspace &) { return await(SupplierRepository().createSupplier(PartyBody{QStringLiteral("丰收"), std::nullopt})).toJson(); },
         [](const Json &stored) { return withNote(stored, {"name"}); },
         partyEdit<SupplierRepository, &SupplierRepository::updateSupplier>,
         [](Json shown) -> QCoro::Task<> { co_await SupplierRepository().deleteSupplier(Party::fromJson(shown), std::nullopt); }},
        {QStringLiteral("employees"), QStringLiteral("该员工"),
         [](DualModeWorkspace &) { return await(EmployeeRepository().createEmployee(PartyBody{QStringLiteral("王五"), std::nullopt})).toJson(); },
         [](const Json &stored) { return withNote(stored, {"name"}); },
         partyEdit<EmployeeRepository, &EmployeeRepository::updateEmployee>,
         [](Json shown) -> QCoro::Task<> { co_await EmployeeRepository().deleteEmployee(Party::fromJson(shown), std::nullopt); }},
    };
    return kinds;
}

// A workspace of thousands of records on the fake server, for the read an edit makes right
// before its PUT: `collection` with ten records a day from 2020-01-01 on, straight into the store.
struct LargeKind {
    QString collection;
    const char *dateKey;
    Json fields;                                       // what every record has besides its date
    std::function<QCoro::Task<>(Json opened)> edit;    // A's edit of the record as opened
    std::function<Json(const QString &day)> moveDay;   // B's PUT body that moves it to `day`
    int mostReads;                                     // GETs of the list the edit may make
};

constexpr int kLargeCount = 3000;
constexpr int kNarrowPage = 50;

const QList<LargeKind> &largeKinds() {
    // The sales and remittances lists take no filter: bisected with pages of 50, 60 pages take
    // page 1 and at most six more. The income list takes the record's day.
    static const QList<LargeKind> kinds{
        {QStringLiteral("sales"), "saleDate", Json{{"productName", "尿素"}, {"quantity", 1.0}, {"customerId", nullptr}},
         [](Json opened) { return saleNote(opened, QStringLiteral("改")); },
         [](const QString &day) { return Json{{"productName", "尿素"}, {"quantity", 1.0}, {"saleDate", JsonUtils::toStd(day)}}; },
         7},
        {QStringLiteral("income"), "incomeDate", Json{{"amount", 10.0}, {"discount", 0.0}, {"paymentMethod", "现金"}},
         [](Json opened) { return incomeNote(opened, QStringLiteral("改")); },
         [](const QString &day) { return Json{{"incomeDate", JsonUtils::toStd(day)}}; }, 1},
        {QStringLiteral("remittance"), "remittanceDate", Json{{"amount", 10.0}, {"paymentMethod", "现金"}},
         [](Json opened) { return remittanceEdit(opened); },
         [](const QString &day) { return Json{{"remittanceDate", JsonUtils::toStd(day)}}; }, 7},
    };
    return kinds;
}

// A newest-first list in memory for the search alone: `count` records, three a day, read page by
// page with every page asked for counted.
struct ListedRecord {
    qint64 id = 0;
    QString date;
};

struct MemoryList {
    QList<ListedRecord> records; // newest first
    QList<std::pair<int, int>> asked; // page, page size

    explicit MemoryList(int count) {
        for (int i = count - 1; i >= 0; --i)
            records.append({i + 1, QDate(2021, 1, 1).addDays(i / 3).toString(Qt::ISODate)});
    }
    // `ignoringPage`: page 1 for every page asked for, without a page count or a total.
    ServerPageRead<ListedRecord> reader(bool ignoringPage = false) {
        return [this, ignoringPage](int page, int pageSize, QueryParams) {
            asked.append({page, pageSize});
            if (!ignoringPage)
                return readyPage(memoryPage(records, page, pageSize));
            PaginatedResponse<ListedRecord> first = memoryPage(records, 1, pageSize);
            first.total = 0;
            first.totalPages = 0;
            return readyPage(first);
        };
    }
    static QCoro::Task<PaginatedResponse<ListedRecord>> readyPage(PaginatedResponse<ListedRecord> page) { co_return page; }
};

} // namespace

// A second program's write of a sale's note, between the edit's read and its stock move: once,
// awaited on the database worker like any write (no nested event loop inside the edit).
QCoro::Task<> secondProgramWritesTheNote(qint64 saleId) {
    StockRecordRepository::setBeforeStockMoveHookForTests(nullptr);
    auto job = [saleId](Db &d) { d.exec(QStringLiteral("UPDATE sales SET note = 'B' WHERE id = ?"), {saleId}); };
    co_await DatabaseHelper::instance().run(job);
}

class TstStaleEdits : public QObject {
    Q_OBJECT

private slots:
    void editOverAnotherMembersChangeIsRefused_data() { addModesAndKinds(staleKinds()); }
    void editOverAnotherMembersChangeIsRefused() {
        QFETCH(StorageMode, mode);
        QFETCH(int, kind);
        DualModeWorkspace ws(mode);
        const StaleKind &k = staleKinds()[kind];
        const Json opened = k.create(ws);
        const qint64 id = opened["id"].get<qint64>();
        k.otherEdit(ws, opened);
        const QString afterOtherEdit = k.stored(ws, id);

        const ApiError error = errorOf(k.editNote(opened, QStringLiteral("A 的备注")));
        QVERIFY(StaleEdit::isChanged(error));
        QCOMPARE(error.message, k.changedText);
        QCOMPARE(error.statusCode, std::optional<int>(409));
        QCOMPARE(k.stored(ws, id), afterOtherEdit); // B's change stands, A's note is not written

        // A's delete from the same out-of-date view is refused alike, and B's record stays.
        const ApiError deleteError = errorOf(k.remove(opened));
        QVERIFY2(StaleEdit::isChanged(deleteError), qPrintable(deleteError.toString()));
        QCOMPARE(deleteError.message, QString(k.changedText).replace(QStringLiteral("再改"), QStringLiteral("再删除")));
        QCOMPARE(k.stored(ws, id), afterOtherEdit);
    }

    void noteOnlyEditOfAnUntouchedRecordGoesThrough_data() { addModesAndKinds(staleKinds()); }
    void noteOnlyEditOfAnUntouchedRecordGoesThrough() {
        QFETCH(StorageMode, mode);
        QFETCH(int, kind);
        DualModeWorkspace ws(mode);
        const StaleKind &k = staleKinds()[kind];
        const Json opened = k.create(ws);
        const qint64 id = opened["id"].get<qint64>();
        const QString before = k.stored(ws, id);

        await(k.editNote(opened, QStringLiteral("改")));
        QString expected = before;
        expected.replace(QStringLiteral("note null"), QStringLiteral("note \"改\""));
        QCOMPARE(k.stored(ws, id), expected);
        if (onFakeServer(ws, "the PUT's body from the fake's request log")) {
            // Only the note changed: nothing else goes back beyond what the server requires.
            const QByteArray sent = ws.server().requestsTo("PUT", QStringLiteral("/api/%1/%2").arg(k.collection).arg(id)).last().body;
            const QByteArray expectedBody = k.collection == QLatin1String("sales")    ? R"({"productName":"尿素","quantity":10.0,"note":"改"})"
                                            : k.collection == QLatin1String("income") ? R"({"employeeId":0,"note":"改"})"
                                                                                      : R"({"name":"张三","note":"改"})";
            QCOMPARE(sent, expectedBody);
        }
    }

    void editAndDeleteOfADeletedRecordSayItIsGone_data() { addModesAndKinds(staleKinds()); }
    void editAndDeleteOfADeletedRecordSayItIsGone() {
        QFETCH(StorageMode, mode);
        QFETCH(int, kind);
        DualModeWorkspace ws(mode);
        const StaleKind &k = staleKinds()[kind];
        const Json opened = k.create(ws);
        const qint64 id = opened["id"].get<qint64>();
        ws.deleteAsOtherMember(k.collection, id);

        for (const ApiError &error : {errorOf(k.editNote(opened, QStringLiteral("改"))), errorOf(k.remove(opened))}) {
            QVERIFY2(StaleEdit::isGone(error), qPrintable(error.toString()));
            QCOMPARE(error.statusCode, std::optional<int>(404));
            QVERIFY(StaleEdit::userText(error).endsWith(QStringLiteral("已被其他成员删除，列表已重新加载")));
        }
        QVERIFY(ws.record(k.collection, id).is_null());
    }

    // Locally the comparison is made again inside the write's transaction: a second program
    // that changes the sale after it was read for a stock move, before the move is written,
    // refuses the edit, and the stock stays as it was.
    void localChangeBetweenTheReadAndTheWriteIsCaught() {
        DualModeWorkspace ws(StorageMode::Local);
        const StaleKind &sales = staleKinds().first();
        const Json opened = sales.create(ws);
        const qint64 id = opened["id"].get<qint64>();
        StockRecordRepository::setBeforeStockMoveHookForTests([id] { return secondProgramWritesTheNote(id); });
        const auto hookOff = qScopeGuard([] { StockRecordRepository::setBeforeStockMoveHookForTests(nullptr); });
        SaleUpdate body;
        body.productName = kUrea;
        body.quantity = 12;
        const ApiError error = errorOf(SaleRepository().updateSale(Sale::fromJson(opened), body));
        QVERIFY2(StaleEdit::isChanged(error), qPrintable(error.toString()));
        QCOMPARE(sales.stored(ws, id), QStringLiteral("quantity 10.0 note \"B\" stock 90"));
    }

    // The kinds the cases above leave out go the same one way: a note that B wrote meanwhile
    // refuses A's edit, and a record B deleted is gone on edit and on delete alike.
    void everyOtherKindGoesTheSameWay_data() { addModesAndKinds(sweepKinds()); }
    void everyOtherKindGoesTheSameWay() {
        QFETCH(StorageMode, mode);
        QFETCH(int, kind);
        DualModeWorkspace ws(mode);
        const SweepKind &k = sweepKinds()[kind];
        const Json opened = k.create(ws);
        const qint64 id = opened["id"].get<qint64>();
        ws.changeAsOtherMember(k.collection, id, QStringLiteral("note = 'B'"), k.otherNote(ws.record(k.collection, id)));
        const Json afterOtherEdit = ws.record(k.collection, id);

        const ApiError changed = errorOf(k.edit(opened));
        QVERIFY2(StaleEdit::isChanged(changed), qPrintable(changed.toString()));
        QCOMPARE(changed.message, k.subject + QStringLiteral("已被其他人修改，已重新加载，请核对后再改"));
        QCOMPARE(JsonUtils::dump(ws.record(k.collection, id)), JsonUtils::dump(afterOtherEdit));
        const ApiError deleteChanged = errorOf(k.remove(opened));
        QVERIFY2(StaleEdit::isChanged(deleteChanged), qPrintable(deleteChanged.toString()));
        QCOMPARE(deleteChanged.message, k.subject + QStringLiteral("已被其他人修改，已重新加载，请核对后再删除"));
        QCOMPARE(JsonUtils::dump(ws.record(k.collection, id)), JsonUtils::dump(afterOtherEdit));

        ws.deleteAsOtherMember(k.collection, id);
        QVERIFY(StaleEdit::isGone(errorOf(k.edit(opened))));
        const ApiError gone = errorOf(k.remove(opened));
        QVERIFY2(StaleEdit::isGone(gone), qPrintable(gone.toString()));
        QCOMPARE(StaleEdit::userText(gone), k.subject + QStringLiteral("已被其他成员删除，列表已重新加载"));
    }

    // An edit in a workspace of thousands of records reads a small page or a few to find the
    // stored record, not the list; a record B moved to another day meanwhile is not where the
    // narrow read looks, and the whole list still tells it as changed, not as gone.
    void editInALargeWorkspaceReadsSmallPages_data() {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < largeKinds().size(); ++k)
            QTest::newRow(qPrintable(largeKinds()[k].collection)) << k;
    }
    void editInALargeWorkspaceReadsSmallPages() {
        QFETCH(int, kind);
        const LargeKind &k = largeKinds()[kind];
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "seeds the fake's store and counts its requests");
        ws.addProduct(kUrea, 100);
        const QDate first(2020, 1, 1);
        for (int i = 0; i < kLargeCount; ++i) {
            Json fields = k.fields;
            fields["id"] = 100000 + i;
            fields[k.dateKey] = JsonUtils::toStd(first.addDays(i / 10).toString(Qt::ISODate));
            fields["created_at"] = "2020-01-01T08:00:00.000";
            ws.insertRecord(k.collection, fields);
        }
        const qint64 id = 100000 + 1234; // deep in the list, far from page 1
        const QString path = QStringLiteral("/api/") + k.collection;

        const Json seen = ws.record(k.collection, id);
        ws.server().clearRequests();
        await(k.edit(seen));
        const QList<FakeRequest> reads = ws.server().requestsTo("GET", path);
        QVERIFY2(!reads.isEmpty() && reads.size() <= k.mostReads, qPrintable(QString::number(reads.size())));
        for (const FakeRequest &read : reads)
            QCOMPARE(read.queryValue(QStringLiteral("page_size")), QString::number(kNarrowPage));
        QCOMPARE(ws.server().requestsTo("PUT", path + QStringLiteral("/%1").arg(id)).size(), 1);

        const Json opened = ws.record(k.collection, id);
        ws.putAsOtherSession(k.collection, id, k.moveDay(QStringLiteral("2019-06-01")));
        const Json afterOtherEdit = ws.record(k.collection, id);
        ws.server().clearRequests();
        const ApiError error = errorOf(k.edit(opened));
        QVERIFY2(StaleEdit::isChanged(error), qPrintable(error.toString()));
        QCOMPARE(JsonUtils::dump(ws.record(k.collection, id)), JsonUtils::dump(afterOtherEdit));
        QVERIFY(ws.server().requestsTo("PUT", path + QStringLiteral("/%1").arg(id)).isEmpty());
    }

    // The bisection meets a record wherever it stands, on a page edge too, in a few small pages;
    // one that is not where it stood (or not at all) is looked for through the whole list.
    void searchMeetsTheRecordWhereverItStands_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("date"); // where the form saw it
        QTest::addColumn<bool>("narrowOnly");
        // 240 records: five pages of 50, ids 240 (newest) down to 1.
        QTest::newRow("newest") << 240 << qint64(240) << QStringLiteral("2021-03-21") << true;
        QTest::newRow("last of page 1") << 240 << qint64(191) << QStringLiteral("2021-03-05") << true;
        QTest::newRow("first of page 2") << 240 << qint64(190) << QStringLiteral("2021-03-05") << true;
        QTest::newRow("middle") << 240 << qint64(117) << QStringLiteral("2021-02-08") << true;
        QTest::newRow("oldest") << 240 << qint64(1) << QStringLiteral("2021-01-01") << true;
        QTest::newRow("one short page") << 7 << qint64(3) << QStringLiteral("2021-01-01") << true;
        QTest::newRow("moved since") << 240 << qint64(117) << QStringLiteral("2021-03-20") << false;
        QTest::newRow("no date seen") << 240 << qint64(117) << QString() << false;
        QTest::newRow("not listed") << 240 << qint64(999) << QStringLiteral("2021-02-08") << false;
        QTest::newRow("empty list") << 0 << qint64(5) << QStringLiteral("2021-02-08") << false;
    }
    void searchMeetsTheRecordWhereverItStands() {
        QFETCH(int, count);
        QFETCH(qint64, id);
        QFETCH(QString, date);
        QFETCH(bool, narrowOnly);
        MemoryList list(count);
        const PlaceOf<ListedRecord> placeOf = [](const ListedRecord &r) { return ListPlace::of(r.id, r.date, std::nullopt); };
        const ServerRecordSearch search{id, ListPlace::of(id, date, std::nullopt), {}};
        const std::optional<ListedRecord> found = await(ServerRecordFind::find<ListedRecord>(list.reader(), search, placeOf));
        QCOMPARE(found.has_value(), id <= count);
        if (found)
            QCOMPARE(found->id, id);
        const int narrowReads = int(std::count_if(list.asked.begin(), list.asked.end(), [](auto a) { return a.second == 50; }));
        const int wholeReads = int(list.asked.size()) - narrowReads;
        QVERIFY2(narrowReads <= 4, qPrintable(QString::number(narrowReads))); // page 1, then at most 3 of 5 pages
        QCOMPARE(wholeReads, narrowOnly ? 0 : 1);
    }

    // The whole list is read by the one page reader: a server that serves page 1 for every
    // page and states no count makes the search fail, never tell a record on a later page as
    // deleted; without that count, a server that pages rightly is read on to its end.
    void searchOfAListReadNotWholeFails() {
        MemoryList list(2500);
        const PlaceOf<ListedRecord> placeOf = [](const ListedRecord &r) { return ListPlace::of(r.id, r.date, std::nullopt); };
        const ServerRecordSearch search{5, std::nullopt, {}};
        const ApiError e = errorOf(ServerRecordFind::find<ListedRecord>(list.reader(true), search, placeOf));
        QCOMPARE(e.message, QStringLiteral("数据读取不完整：第 2 页的记录都已在之前的页中读到，无法确认已读取全部记录"));

        MemoryList counted(2500);
        auto uncounted = [&counted](int page, int pageSize, QueryParams) {
            PaginatedResponse<ListedRecord> p = memoryPage(counted.records, page, pageSize);
            p.totalPages = 0;
            p.total = 0;
            return MemoryList::readyPage(p);
        };
        const std::optional<ListedRecord> found = await(ServerRecordFind::find<ListedRecord>(uncounted, search, placeOf));
        QVERIFY(found);
        QCOMPARE(found->id, 5);
    }
};

QTEST_GUILESS_MAIN(TstStaleEdits)
#include "tst_stale_edits.moc"
