// The contract of the sales, purchases and returns repositories, run against a local workspace
// (SQLite file) and a server workspace (fake business server over HTTP): the same records, the
// same stock moves and the same errors in both.
#include "book_fixtures/stock_record_ops.h"
#include "books/book_field_rules.h"
#include "dual_mode_workspace.h"
#include "repositories/products/product_repository.h"
#include "test_support.h"
#include "utils/format_quantity.h"

#include <QtTest>

#include <cmath>

namespace {

using Mode = StorageMode;

// The rows of a data-driven test: every kind in both modes.
void kindsInBothModes() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    for (const char *kind : {"sales", "purchases", "returns"})
        for (Mode mode : {Mode::Local, Mode::Server})
            QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(kind), storageModeName(mode))))
                << QString::fromLatin1(kind) << int(mode);
}

// A record of the list as the fields both modes agree on (ids and times differ between them).
QString shown(const StockRecord &r) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(r.productName, JsonUtils::realText(r.quantity), r.partyId ? QString::number(*r.partyId) : QStringLiteral("-"),
             r.date.value_or(QStringLiteral("-")), r.total ? JsonUtils::realText(*r.total) : QStringLiteral("-"),
             r.note.value_or(QStringLiteral("-")));
}

QStringList shown(const PaginatedResponse<StockRecord> &page) {
    QStringList out;
    for (const StockRecord &r : page.items)
        out << shown(r);
    return out;
}

} // namespace

class TstStockRecordContract : public QObject {
    Q_OBJECT
    std::unique_ptr<DualModeWorkspace> _ws;
    const StockRecordOps *_ops = nullptr;

    // The workspace of the current data row.
    void setUpRow() {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        _ws = std::make_unique<DualModeWorkspace>(Mode(mode));
        _ops = &StockRecordOps::named(kind);
    }
    qint64 addParty(const QString &name) { return _ws->addParty(_ops->kind->partyTable, name); }
    double sign() const { return _ops->kind->stockSign; }

private slots:
    void cleanup() { _ws.reset(); }

    void createListUpdateDelete_data() { kindsInBothModes(); }
    void createListUpdateDelete() {
        setUpRow();
        _ws->addProduct(QStringLiteral("尿素"), 100);
        _ws->addProduct(QStringLiteral("复合肥"), 100);
        const qint64 party = addParty(QStringLiteral("老王"));
        const QString p = QString::number(party);

        const auto empty = await(_ops->list(1, 10000));
        QCOMPARE(empty.items.size(), 0);
        QCOMPARE(empty.total, 0);
        QCOMPARE(empty.totalPages, 0);

        const StockRecordBody firstBody = recordBody(QStringLiteral("尿素"), 2, party, QStringLiteral("2024-03-01"), 30, QStringLiteral("一"));
        const StockRecord first = await(_ops->create(firstBody));
        QVERIFY(first.id > 0);
        QCOMPARE(first.userId, _ws->userId());
        QCOMPARE(shown(first), QStringLiteral("尿素 2.0 %1 2024-03-01 30.0 一").arg(p));
        QVERIFY(first.createdAt && !first.createdAt->isEmpty());
        const StockRecordBody secondBody = recordBody(QStringLiteral("尿素"), 3, party, QStringLiteral("2024-03-03"));
        const StockRecord second = await(_ops->create(secondBody));
        const StockRecordBody thirdBody = recordBody(QStringLiteral("尿素"), 4, std::nullopt, QStringLiteral("2024-03-02"));
        const StockRecord third = await(_ops->create(thirdBody));
        QCOMPARE(*_ws->stockOf(QStringLiteral("尿素")), 100 + sign() * 9);
        QCOMPARE(_ws->versionOf(QStringLiteral("尿素")), qint64(4));

        const auto all = await(_ops->list(1, 10000));
        QCOMPARE(all.total, 3);
        QCOMPARE(all.page, 1);
        QCOMPARE(all.pageSize, 10000);
        QCOMPARE(all.totalPages, 1);
        const auto secondPage = await(_ops->list(2, 2));
        QCOMPARE(secondPage.items.size(), 1);
        QCOMPARE(secondPage.totalPages, 2);
        if (serverChoicesKnown(*_ws, "the list's order, newest date first")) {
            QCOMPARE(shown(all), (QStringList{shown(second), shown(third), shown(first)}));
            QCOMPARE(shown(secondPage), QStringList{shown(first)});
            QCOMPARE(secondPage.items.first().id, first.id);
        } else {
            QStringList listed = shown(all), made{shown(first), shown(second), shown(third)};
            listed.sort();
            made.sort();
            QCOMPARE(listed, made);
        }

        // Plain update: null fields keep what is stored; no stock moves.
        const StockRecordBody plain = recordBody(QStringLiteral("尿素"), 2, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("二"));
        QCOMPARE(shown(await(_ops->update(first.id, plain))), QStringLiteral("尿素 2.0 %1 2024-03-01 30.0 二").arg(p));
        QCOMPARE(_ws->versionOf(QStringLiteral("尿素")), qint64(4));

        // Quantity change moves the difference.
        const StockRecordBody more = recordBody(QStringLiteral("尿素"), 5, std::nullopt, QStringLiteral("2024-03-04"));
        QCOMPARE(shown(await(_ops->update(first.id, more))), QStringLiteral("尿素 5.0 %1 2024-03-04 30.0 二").arg(p));
        QCOMPARE(*_ws->stockOf(QStringLiteral("尿素")), 100 + sign() * 12);

        // Another product: the whole stored quantity goes back, the whole new one moves over.
        const StockRecordBody moved = recordBody(QStringLiteral("复合肥"), 6);
        QCOMPARE(shown(await(_ops->update(first.id, moved))), QStringLiteral("复合肥 6.0 %1 2024-03-04 30.0 二").arg(p));
        QCOMPARE(*_ws->stockOf(QStringLiteral("尿素")), 100 + sign() * 7);
        QCOMPARE(*_ws->stockOf(QStringLiteral("复合肥")), 100 + sign() * 6);
        QCOMPARE(_ws->versionOf(QStringLiteral("复合肥")), qint64(2));

        await(_ops->remove(first.id));
        QCOMPARE(*_ws->stockOf(QStringLiteral("复合肥")), 100.0);
        QStringList left = shown(await(_ops->list(1, 1000)));
        QStringList expectedLeft{shown(second), shown(third)}; // newest date first
        if (!serverChoicesKnown(*_ws, "the list's order, newest date first")) {
            left.sort();
            expectedLeft.sort();
        }
        QCOMPARE(left, expectedLeft);

        const QString missing = _ops->kind->noun + QStringLiteral("不存在或无权限访问");
        for (const ApiError &error : {errorOf(_ops->remove(first.id)), errorOf(_ops->update(first.id, plain))}) {
            QCOMPARE(error.message, missing);
            QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("NOT_FOUND")));
        }
    }

    void createWithoutDateTakesTheCreationTime_data() { kindsInBothModes(); }
    void createWithoutDateTakesTheCreationTime() {
        setUpRow();
        _ws->addProduct(QStringLiteral("尿素"), 100);
        const StockRecordBody dated = recordBody(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2000-01-01"));
        await(_ops->create(dated));
        const StockRecordBody undated = recordBody(QStringLiteral("尿素"), 1);
        const StockRecord r = await(_ops->create(undated));
        QVERIFY(r.date && r.date->startsWith(QString::number(QDate::currentDate().year())));
        QCOMPARE(r.date, r.createdAt);
        const auto page = await(_ops->list(1, 10));
        QCOMPARE(page.items.first().id, r.id); // listed by that text: after 2000
        QCOMPARE(page.items.first().date, r.date);
    }

    void referencesMustExist_data() { kindsInBothModes(); }
    void referencesMustExist() {
        setUpRow();
        _ws->addProduct(QStringLiteral("尿素"), 100);
        const StockRecordBody unknownParty = recordBody(QStringLiteral("尿素"), 1, 9999);
        ApiError error = errorOf(_ops->create(unknownParty));
        QCOMPARE(error.message, _ops->kind->partyNoun + QStringLiteral("不存在或无权限访问"));
        QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("NOT_FOUND")));

        const StockRecordBody unknownProduct = recordBody(QStringLiteral("无此产品"), 1);
        error = errorOf(_ops->create(unknownProduct));
        QCOMPARE(error.message, QStringLiteral("产品不存在: 无此产品"));
        QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("NOT_FOUND")));

        QCOMPARE(*_ws->stockOf(QStringLiteral("尿素")), 100.0);

        // A party of 0 is no supplier for a purchase and a missing customer for the others.
        if (!serverChoicesKnown(*_ws, "what a party of 0 names"))
            return;
        const StockRecordBody zeroParty = recordBody(QStringLiteral("尿素"), 1, 0);
        if (_ops->kind->partyZeroIsNone) {
            const StockRecord r = await(_ops->create(zeroParty));
            QCOMPARE(r.partyId, std::nullopt);
            const qint64 supplier = addParty(QStringLiteral("甲"));
            const StockRecordBody withSupplier = recordBody(QStringLiteral("尿素"), 1, supplier);
            QCOMPARE(await(_ops->update(r.id, withSupplier)).partyId, std::optional<qint64>(supplier));
            QCOMPARE(await(_ops->update(r.id, zeroParty)).partyId, std::nullopt); // cleared
        } else {
            error = errorOf(_ops->create(zeroParty));
            QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("NOT_FOUND")));
        }
        QCOMPARE(*_ws->stockOf(QStringLiteral("尿素")), _ops->kind->partyZeroIsNone ? 101.0 : 100.0);
    }

    void nonFiniteNumbersAreRefused_data() { kindsInBothModes(); }
    void nonFiniteNumbersAreRefused() {
        setUpRow();
        _ws->addProduct(QStringLiteral("尿素"), 100);
        const StockRecordBody ok = recordBody(QStringLiteral("尿素"), 1);
        const StockRecord r = await(_ops->create(ok));
        const double inf = std::numeric_limits<double>::infinity();
        for (double bad : {std::nan(""), inf, -inf}) {
            const StockRecordBody badQuantity = recordBody(QStringLiteral("尿素"), bad);
            const StockRecordBody badTotal = recordBody(QStringLiteral("尿素"), 2, std::nullopt, std::nullopt, bad);
            // Refused by the field's rule, with the field named, before anything is sent.
            const QString range = BookFieldRules::outOfRangeProblem();
            ApiError error = errorOf(_ops->create(badQuantity));
            QCOMPARE(error.message, QStringLiteral("数量") + range);
            QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
            error = errorOf(_ops->update(r.id, badTotal));
            QCOMPARE(error.message, QStringLiteral("总价") + range);
        }
        QCOMPARE(*_ws->stockOf(QStringLiteral("尿素")), 100 + sign());
        QCOMPARE(await(_ops->list(1, 10)).total, 1);
    }

    // A record day is "yyyy-MM-dd", a time may follow; any other text is refused on create and
    // on update with the server's text, and nothing changes.
    void datesOutOfTheBooksFormAreRefused_data() { kindsInBothModes(); }
    void datesOutOfTheBooksFormAreRefused() {
        setUpRow();
        _ws->addProduct(QStringLiteral("尿素"), 100);
        const auto bodyOn = [](const QString &date) { return recordBody(QStringLiteral("尿素"), 1, std::nullopt, date); };
        const StockRecord r = await(_ops->create(bodyOn(QStringLiteral("2024-03-05"))));
        const QString refusal = QLatin1String(_ops->kind->keys->date) + QStringLiteral(" 日期格式无效，应为 YYYY-MM-DD");
        QStringList bads{"2024-3-15", "2024/03/20", "20240325", "", "2024-03-15x"};
        // A day of the right form that no calendar has: whether it is refused is the server's call.
        if (serverChoicesKnown(*_ws, "a day of the right form that no calendar has (2024-02-30) is refused"))
            bads.append(QStringLiteral("2024-02-30"));
        for (const QString &date : bads) {
            for (ApiError error : {errorOf(_ops->create(bodyOn(date))), errorOf(_ops->update(r.id, bodyOn(date)))}) {
                QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
                if (!_ws->againstOtherServer())
                    QCOMPARE(error.message, refusal);
            }
        }
        QCOMPARE(*_ws->stockOf(QStringLiteral("尿素")), 100 + sign());
        const auto page = await(_ops->list(1, 10));
        QCOMPARE(page.total, 1);
        QCOMPARE(page.items.first().date, std::optional<QString>(QStringLiteral("2024-03-05")));
        // A time after the day is taken as written, in both modes.
        for (const char *good : {"2024-03-31 23:59:59", "2024-03-31T23:59:59", "2024-03-31T16:00:00Z"})
            QCOMPARE(await(_ops->update(r.id, bodyOn(QString::fromLatin1(good)))).date,
                     std::optional<QString>(QString::fromLatin1(good)));
    }

    // The stock rule of each kind. The record to change is made first on a well-stocked
    // product; the stocks are then set to the case's values.
    void stockRule_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("op"); // create, update, move, delete
        QTest::addColumn<double>("q0");  // quantity of the stored record (create: the quantity)
        QTest::addColumn<double>("q1");  // new quantity (update, move)
        QTest::addColumn<QVariant>("stockA"); // product named first; a null QVariant is a NULL stock
        QTest::addColumn<double>("stockB");   // product moved to
        QTest::addColumn<double>("endA");
        QTest::addColumn<double>("endB");
        QTest::addColumn<QString>("message"); // empty: succeeds
        struct Case {
            const char *kind, *name, *op;
            double q0, q1;
            QVariant stockA;
            double stockB, endA, endB;
            const char *message;
        };
        const Case cases[] = {
            {"sales", "stock equals quantity", "create", 5, 0, 5.0, 0, 0, 0, ""},
            {"sales", "stock short by half", "create", 5.5, 0, 5.0, 0, 5, 0, "库存不足，当前库存：5.0，需要：5.5"},
            {"sales", "null stock", "create", 1, 0, QVariant(), 0, 0, 0, "库存不足，当前库存：0.0，需要：1.0"},
            {"sales", "less needs no stock", "update", 10, 4, 0.0, 0, 6, 0, ""},
            {"sales", "more needs the difference", "update", 4, 10, 5.0, 0, 5, 0, "库存不足，当前库存：5.0，需要增加：6.0"},
            {"sales", "more covered", "update", 4, 10, 6.0, 0, 0, 0, ""},
            {"sales", "move", "move", 3, 3, 10.0, 10, 13, 7, ""},
            {"sales", "move to short product", "move", 3, 5, 10.0, 4, 10, 4, "库存不足，当前库存：4.0，需要：5.0"},
            {"sales", "delete gives back", "delete", 3, 0, 0.0, 0, 3, 0, ""},
            {"purchases", "negative covered", "create", -4, 0, 10.0, 0, 6, 0, ""},
            {"purchases", "negative short", "create", -4, 0, 3.0, 0, 3, 0, "库存不足，当前库存：3.0，需要：4.0"},
            {"purchases", "positive onto null", "create", 7, 0, QVariant(), 0, 7, 0, ""},
            {"purchases", "less short", "update", 10, 4, 5.0, 0, 5, 0, "库存不足，当前库存：5.0，需要减少：6.0"},
            {"purchases", "less covered", "update", 10, 4, 6.0, 0, 0, 0, ""},
            {"purchases", "move covered", "move", 3, 4, 5.0, 0, 2, 4, ""},
            {"purchases", "move, stored short", "move", 3, 4, 2.0, 0, 2, 0, "库存不足，当前库存：2.0，需要减少：3.0"},
            {"purchases", "move, new short", "move", 3, -2, 5.0, 1, 5, 1, "库存不足，当前库存：1.0，需要：2.0"},
            {"purchases", "delete short", "delete", 10, 0, 8.0, 0, 8, 0, "库存不足，当前库存：8.0，删除该采购记录需要减少：10.0"},
            {"purchases", "delete negative", "delete", -5, 0, 0.0, 0, 5, 0, ""},
            {"returns", "create needs nothing", "create", 3, 0, 0.0, 0, 3, 0, ""},
            {"returns", "less short", "update", 5, 2, 2.0, 0, 2, 0, "库存不足，当前库存：2.0，需要减少：3.0"},
            {"returns", "less covered", "update", 5, 2, 3.0, 0, 0, 0, ""},
            {"returns", "more needs nothing", "update", 2, 5, 0.0, 0, 3, 0, ""},
            {"returns", "move, stored short", "move", 3, 5, 2.0, 0, 2, 0, "库存不足，当前库存：2.0，需要减少：3.0"},
            {"returns", "move covered", "move", 3, 5, 3.0, 0, 0, 5, ""},
            {"returns", "delete short", "delete", 4, 0, 3.0, 0, 3, 0, "库存不足，当前库存：3.0，需要减少：4.0"},
        };
        for (const Case &c : cases)
            for (Mode mode : {Mode::Local, Mode::Server})
                QTest::newRow(qPrintable(QStringLiteral("%1/%2/%3").arg(QLatin1String(c.kind), QString::fromUtf8(c.name),
                                                                      storageModeName(mode))))
                    << QString::fromLatin1(c.kind) << int(mode) << QString::fromLatin1(c.op) << c.q0 << c.q1 << c.stockA
                    << c.stockB << c.endA << c.endB << QString::fromUtf8(c.message);
    }
    void stockRule() {
        setUpRow();
        FAKE_SERVER_ONLY(*_ws, "a server's own stock rule and the numbers of its messages");
        QFETCH(QString, op);
        QFETCH(double, q0);
        QFETCH(double, q1);
        QFETCH(QVariant, stockA);
        QFETCH(double, stockB);
        QFETCH(double, endA);
        QFETCH(double, endB);
        QFETCH(QString, message);
        const QString a = QStringLiteral("尿素"), b = QStringLiteral("复合肥");
        const auto stock = [](const QVariant &v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); };

        std::optional<StockRecord> stored;
        _ws->addProduct(a, op == QLatin1String("create") ? stock(stockA) : std::optional<double>(1000));
        _ws->addProduct(b, stockB);
        if (op != QLatin1String("create")) {
            const StockRecordBody body = recordBody(a, q0);
            stored = await(_ops->create(body));
            _ws->setStock(a, stock(stockA));
        }
        const qint64 versionA = _ws->versionOf(a), versionB = _ws->versionOf(b);

        // Success is an outcome here too: the failure, when there is one, is kept for the checks.
        std::optional<ApiError> error;
        try {
            if (op == QLatin1String("create")) {
                const StockRecordBody body = recordBody(a, q0);
                await(_ops->create(body));
            } else if (op == QLatin1String("update") || op == QLatin1String("move")) {
                const StockRecordBody body = recordBody(op == QLatin1String("move") ? b : a, q1);
                await(_ops->update(stored->id, body));
            } else {
                await(_ops->remove(stored->id));
            }
        } catch (const ApiError &e) {
            error = e;
        }

        QCOMPARE(_ws->stockOf(a).value_or(0), endA);
        QCOMPARE(_ws->stockOf(b).value_or(0), endB);
        const auto records = await(_ops->list(1, 10));
        if (!message.isEmpty()) {
            QVERIFY(error);
            QCOMPARE(error->message, message);
            QCOMPARE(error->errorCode, std::optional<QString>(QStringLiteral("INSUFFICIENT_STOCK")));
            QCOMPARE(error->statusCode, std::optional<int>(400));
            QCOMPARE(_ws->versionOf(a), versionA);
            QCOMPARE(_ws->versionOf(b), versionB);
            // Nothing written: the stored record as it was, or none.
            QCOMPARE(records.total, stored ? 1 : 0);
            if (stored)
                QCOMPARE(shown(records.items.first()), shown(*stored));
            return;
        }
        QVERIFY2(!error, error ? qPrintable(error->message) : "");
        QCOMPARE(_ws->versionOf(a), versionA + 1);
        QCOMPARE(_ws->versionOf(b), versionB + (op == QLatin1String("move") ? 1 : 0));
        QCOMPARE(records.total, op == QLatin1String("delete") ? 0 : 1);
    }

    // Stock moved by decimal quantities stays exact: 100 purchases of 0.1 make 10, which a sale
    // of 10 takes whole; the last 0.1 can be sold; an update needs exactly its change (0.1 to
    // 0.8 needs 0.7, not 0.7000000000000001). On a server the sums are the server's: one that
    // stores quantities as REAL makes 9.99999999999998 of the hundred purchases.
    // The local books move stock by the one exact decimal sum, so selling what 100 purchases of
    // 0.1 bought leaves exactly nothing. A server sums in its own binary arithmetic (the same
    // purchases leave it 9.99999999999998, and its stock checks compare that figure): there the
    // program reads the figure as the server holds it and shows it as the decimals entered.
    void decimalStockMovesStayExact_data() {
        QTest::addColumn<int>("mode");
        for (Mode mode : {Mode::Local, Mode::Server})
            QTest::newRow(qPrintable(storageModeName(mode))) << int(mode);
    }
    void decimalStockMovesStayExact() {
        QFETCH(int, mode);
        _ws = std::make_unique<DualModeWorkspace>(Mode(mode));
        const StockRecordOps &purchases = StockRecordOps::named(QStringLiteral("purchases"));
        const StockRecordOps &sales = StockRecordOps::named(QStringLiteral("sales"));
        const QString urea = QStringLiteral("尿素");
        _ws->addProduct(urea, 0);
        const auto stock = [&] { return _ws->stockOf(urea).value_or(-1); };

        for (int i = 0; i < 100; ++i)
            await(purchases.create(recordBody(urea, 0.1)));
        if (_ws->isServer()) {
            await(sales.create(recordBody(urea, 9.9)));
            ProductRepository products;
            const auto page = await(products.getProducts(1, 10));
            QCOMPARE(page.items.size(), 1);
            const double read = page.items.first().stock;
            QVERIFY2(read == stock(), qPrintable(QString::number(read, 'g', 17) + QStringLiteral(" read, held ") +
                                                 QString::number(stock(), 'g', 17)));
            QCOMPARE(formatQuantity(read), QStringLiteral("0.1"));
            return;
        }
        QCOMPARE(stock(), 10.0);
        const StockRecord all = await(sales.create(recordBody(urea, 10)));
        QCOMPARE(stock(), 0.0);
        await(sales.remove(all.id));
        QCOMPARE(stock(), 10.0);

        await(sales.create(recordBody(urea, 9.9)));
        QCOMPARE(stock(), 0.1);
        const StockRecord last = await(sales.create(recordBody(urea, 0.1)));
        QCOMPARE(stock(), 0.0);

        await(purchases.create(recordBody(urea, 0.7)));
        await(sales.update(last.id, recordBody(urea, 0.8)));
        QCOMPARE(stock(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TstStockRecordContract)
#include "tst_stock_record_contract.moc"
