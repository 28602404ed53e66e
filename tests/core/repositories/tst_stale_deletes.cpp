// Deletes from an out-of-date view, and the checks a local write depends on.
//
// Member A's delete is written only over what A's list and question showed: a product or a
// customer whose related records changed since the question is refused so that the question
// comes again, a product changed meanwhile is refused with the reload text, one deleted with the
// gone text (both modes; the records and parties of every kind are swept in tst_stale_edits).
// Locally, a second program on the same file (its own connection) that deletes what a write
// names between the write's first read and its transaction cannot leave a record naming
// something that no longer exists: the write is refused with the ordinary not-found text.
#include "book_fixtures/current_record.h"
#include "book_fixtures/stock_record_ops.h"
#include "database/database_helper.h"
#include "database/db.h"
#include "dual_mode_workspace.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/products/product_repository.h"
#include "repositories/stale_edit.h"
#include "source_files.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

namespace {

const QString kUrea = QStringLiteral("尿素");

// A second program on the same file: a connection of its own, one statement, committed at once.
QCoro::Task<> secondProgramRuns(QString sql, QVariantList params) {
    StockRecordRepository::setBeforeStockMoveHookForTests(nullptr);
    std::unique_ptr<Db> other = Db::open(DatabaseHelper::instance().databasePath());
    other->setBusyTimeout(std::chrono::milliseconds(5000));
    other->exec(sql, params);
    co_return;
}

int countOf(const QString &sql, const QVariantList &params = {}) {
    return int(queryNow(sql, params).first().at(0).toLongLong());
}

QCoro::Task<> ended(QCoro::Task<StockRecord> write) { co_await std::move(write); }

// What a race case's second program changes: the row it names.
enum class Target { customer, supplier, sale, product };

// A write of a record, and what the second program does between its read and its transaction.
struct RaceCase {
    QString secondProgram; // fixed SQL of the test, with the target's id (the product's name)
    Target target;
    std::function<QCoro::Task<>(qint64 customer, qint64 supplier, qint64 sale)> write;
    QString refusal;
};

// The repository deletes that take a bare id: a delete so made could not check what the user
// saw. "path:line: name" each. A workspace is no record of the books: its delete is the owner's,
// confirmed by the password.
QStringList deletesByBareId(const QList<SourceFile> &files) {
    static const QRegularExpression door(QStringLiteral(R"(QCoro::Task<>\s+(_?delete\w*)\s*\(\s*qint64\b)"));
    QStringList found;
    for (const SourceFile &file : files) {
        const QString code = file.codeText();
        for (auto it = door.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1).contains(QStringLiteral("Workspace")))
                continue;
            found << file.where(m.capturedStart()) + QStringLiteral(": ") + m.captured(1);
        }
    }
    return found;
}

} // namespace

class TstStaleDeletes : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { StockRecordRepository::setBeforeStockMoveHookForTests(nullptr); }

    void deletionBetweenCheckAndWriteIsRefused_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < raceCases().size(); ++i)
            QTest::newRow(qPrintable(raceCases()[i].first)) << i;
    }
    void deletionBetweenCheckAndWriteIsRefused() {
        QFETCH(int, row);
        const RaceCase &c = raceCases()[row].second;
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct(kUrea, 100);
        ws.addProduct(QStringLiteral("磷肥"), 100);
        const qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 supplier = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("丰收"));
        const qint64 sale = await(StockRecordOps::sales().create(recordBody(kUrea, 10))).id;
        const Json saleBefore = ws.record(QStringLiteral("sales"), sale);
        const int salesBefore = countOf(QStringLiteral("SELECT COUNT(*) FROM sales"));
        const int purchasesBefore = countOf(QStringLiteral("SELECT COUNT(*) FROM purchases"));
        const double ureaBefore = *ws.stockOf(kUrea);

        const QString sql = c.secondProgram;
        const QVariantList params{c.target == Target::customer   ? QVariant(customer)
                                  : c.target == Target::supplier ? QVariant(supplier)
                                  : c.target == Target::sale     ? QVariant(sale)
                                                                 : QVariant(kUrea)};
        StockRecordRepository::setBeforeStockMoveHookForTests([sql, params] { return secondProgramRuns(sql, params); });
        const ApiError error = errorOf(c.write(customer, supplier, sale));
        QCOMPARE(error.message, c.refusal);

        // Nothing of the write stands: no record names the deleted party, the stock and the sale
        // are as the second program left them.
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM sales WHERE customerId IS NOT NULL AND customerId != 0 AND "
                                        "customerId NOT IN (SELECT id FROM customers)")),
                 0);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM purchases WHERE supplierId IS NOT NULL AND supplierId != 0 AND "
                                        "supplierId NOT IN (SELECT id FROM suppliers)")),
                 0);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM purchases")), purchasesBefore);
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), salesBefore);
        if (c.target != Target::sale)
            QCOMPARE(JsonUtils::dump(ws.record(QStringLiteral("sales"), sale)), JsonUtils::dump(saleBefore));
        if (c.target != Target::product)
            QCOMPARE(*ws.stockOf(kUrea), ureaBefore);
    }

    // A customer B names in a new sale after A's question counted its records: A's delete is
    // refused, nothing is deleted, and counting again lets it through.
    void partyDeleteAfterNewRelatedRecordsAsksAgain_data() { addStorageModes(); }
    void partyDeleteAfterNewRelatedRecordsAsksAgain() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        CustomerRepository customers;
        const qint64 id = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        ws.addRecord(QStringLiteral("sales"), kUrea, id);
        const Customer shown = await(customers.getCustomer(id));
        const RelatedRecordCounts asked = await(customers.getCustomerRelatedRecords(id));
        QCOMPARE(asked.value(QStringLiteral("sales")), 1);

        const qint64 bSale = ws.addRecord(QStringLiteral("sales"), kUrea, id); // B, meanwhile
        const ApiError refused = errorOf(customers.deleteCustomer(shown, asked));
        QVERIFY2(StaleEdit::isRelatedChanged(refused), qPrintable(refused.toString()));
        QCOMPARE(refused.message, QStringLiteral("关联记录已被其他人修改，请重新确认"));
        QCOMPARE(await(customers.getCustomer(id)).name, QStringLiteral("张三"));
        QCOMPARE(ws.record(QStringLiteral("sales"), bSale)["customerId"].get<qint64>(), id);

        const RelatedRecordCounts askedAgain = await(customers.getCustomerRelatedRecords(id));
        QCOMPARE(askedAgain.value(QStringLiteral("sales")), 2);
        await(customers.deleteCustomer(shown, askedAgain));
        QVERIFY(ws.record(QStringLiteral("customers"), id).is_null());
    }

    // B sells 5 more of a product after A's question counted its records: A's delete is refused
    // and B's sale stays; asked again with the product and count as they are now, it goes through.
    // A product B changed otherwise is refused with the reload text, one B deleted as gone.
    void productDeleteChecksWhatTheQuestionShowed_data() { addStorageModes(); }
    void productDeleteChecksWhatTheQuestionShowed() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        ProductRepository products;
        const qint64 id = ws.addProduct(kUrea, 100);
        ws.addRecord(QStringLiteral("purchases"), kUrea);
        const Product shown = await(products.getProduct(id));
        const QMap<QString, qint64> asked = await(products.getProductRelatedRecords(id));

        SaleCreate bSale;
        bSale.productName = kUrea;
        bSale.quantity = 5;
        const qint64 bSaleId = await(SaleRepository().createSale(bSale)).id; // B, meanwhile
        const ApiError refused = errorOf(products.deleteProduct(shown, asked));
        QVERIFY2(StaleEdit::isRelatedChanged(refused), qPrintable(refused.toString()));
        QVERIFY(!ws.record(QStringLiteral("sales"), bSaleId).is_null());
        QVERIFY(!ws.record(QStringLiteral("products"), id).is_null());

        // Asked again over the product as it is now, without recounting: the count is stale still.
        const Product now = await(products.getProduct(id));
        QVERIFY(StaleEdit::isRelatedChanged(errorOf(products.deleteProduct(now, asked))));

        // B changes the stock alone: the counts hold, the product does not.
        const QMap<QString, qint64> askedAgain = await(products.getProductRelatedRecords(id));
        QCOMPARE(askedAgain.value(QStringLiteral("sales")), 1);
        ws.setStock(kUrea, 7);
        const ApiError changed = errorOf(products.deleteProduct(now, askedAgain));
        QVERIFY2(StaleEdit::isChanged(changed), qPrintable(changed.toString()));
        QCOMPARE(changed.message, QStringLiteral("该产品已被其他人修改，已重新加载，请核对后再删除"));
        QVERIFY(!ws.record(QStringLiteral("products"), id).is_null());

        await(products.deleteProduct(await(products.getProduct(id)), askedAgain));
        QVERIFY(ws.record(QStringLiteral("products"), id).is_null());
        if (ws.isLocal())
            QVERIFY(ws.record(QStringLiteral("sales"), bSaleId).is_null()); // its records go with it

        const ApiError gone = errorOf(products.deleteProduct(now, askedAgain));
        QVERIFY2(StaleEdit::isGone(gone), qPrintable(gone.toString()));
        QCOMPARE(StaleEdit::userText(gone), QStringLiteral("该产品已被其他成员删除，列表已重新加载"));
    }

    // A delete whose question could not count (none counted) checks the record alone.
    void partyDeleteWithoutACountChecksTheParty_data() { addStorageModes(); }
    void partyDeleteWithoutACountChecksTheParty() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        CustomerRepository customers;
        const qint64 id = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const Customer shown = await(customers.getCustomer(id));
        ws.addRecord(QStringLiteral("sales"), kUrea, id);
        await(customers.deleteCustomer(shown, std::nullopt));
        QVERIFY(ws.record(QStringLiteral("customers"), id).is_null());
    }

    // Every delete of a record, a party or a product takes what the list showed: none of the
    // repositories offers a delete by id alone.
    void everyRepositoryDeleteTakesWhatWasShown() {
        const QStringList planted = deletesByBareId(
            {{QStringLiteral("src/core/repositories/planted.h"), QStringLiteral("// QCoro::Task<> deleteOld(qint64 id);\n"
                                                                               "    QCoro::Task<> deleteThing(qint64 id);\n"
                                                                               "    QCoro::Task<> _delete(Thing shown);\n")}});
        QCOMPARE(planted, QStringList{QStringLiteral("src/core/repositories/planted.h:2: deleteThing")});
        const QList<SourceFile> tree = sourceFiles({QStringLiteral("src/core/repositories")}, {QStringLiteral(".h"), QStringLiteral(".cpp")});
        QVERIFY(tree.size() > 10);
        QCOMPARE(deletesByBareId(tree), QStringList());
    }

private:
    static const QList<std::pair<const char *, RaceCase>> &raceCases();
};

const QList<std::pair<const char *, RaceCase>> &TstStaleDeletes::raceCases() {
    static const QList<std::pair<const char *, RaceCase>> cases{
        {"sale create, its customer deleted",
         {QStringLiteral("DELETE FROM customers WHERE id = ?"), Target::customer,
          [](qint64 customer, qint64, qint64) { return ended(StockRecordOps::sales().create(recordBody(kUrea, 1, customer))); },
          QStringLiteral("客户不存在或无权限访问")}},
        {"purchase create, its supplier deleted",
         {QStringLiteral("DELETE FROM suppliers WHERE id = ?"), Target::supplier,
          [](qint64, qint64 supplier, qint64) { return ended(StockRecordOps::purchases().create(recordBody(kUrea, 1, supplier))); },
          QStringLiteral("供应商不存在或无权限访问")}},
        {"sale create, its product deleted",
         {QStringLiteral("DELETE FROM products WHERE name = ?"), Target::product,
          [](qint64, qint64, qint64) { return ended(StockRecordOps::sales().create(recordBody(kUrea, 1))); },
          QStringLiteral("产品不存在: 尿素")}},
        {"sale moved to a customer and a quantity, the customer deleted",
         {QStringLiteral("DELETE FROM customers WHERE id = ?"), Target::customer,
          [](qint64 customer, qint64, qint64 sale) { return ended(StockRecordOps::sales().update(sale, recordBody(kUrea, 12, customer))); },
          QStringLiteral("客户不存在或无权限访问")}},
        {"sale given a customer alone, the customer deleted",
         {QStringLiteral("DELETE FROM customers WHERE id = ?"), Target::customer,
          [](qint64 customer, qint64, qint64 sale) { return ended(StockRecordOps::sales().update(sale, recordBody(kUrea, 10, customer))); },
          QStringLiteral("客户不存在或无权限访问")}},
        {"sale delete, the sale changed meanwhile",
         {QStringLiteral("UPDATE sales SET note = 'B' WHERE id = ?"), Target::sale,
          [](qint64, qint64, qint64 sale) { return StockRecordOps::sales().remove(sale); },
          QStringLiteral("这条销售记录已被其他人修改，已重新加载，请核对后再删除")}},
    };
    return cases;
}

QTEST_GUILESS_MAIN(TstStaleDeletes)
#include "tst_stale_deletes.moc"
