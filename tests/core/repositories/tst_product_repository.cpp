// ProductRepository against both storage modes: the local database file and the fake server
// over HTTP give the same records and the same errors. A few cases look at what only one mode
// has: the local audit log with its cascade information, and the server's answers.
#include "book_fixtures/current_record.h"
#include "book_fixtures/record_contract_test.h"
#include "repositories/audit_log_repository.h"
#include "repositories/products/product_repository.h"

#include <QScopeGuard>
#include <QtTest>

namespace {

// The fixture attaches purchases, sales and returns to a product by its name, so addRecord with
// this text targets whatever product was created with it.
const QString kUrea = QStringLiteral("尿素");

// Later cases compare whole JSON texts holding "stock":10.0, "unit":"袋" and the description 化肥, so
// changing a default here means changing those expected texts too. Leaving out supplierId means no
// supplier, which is not the same as supplier 0.
ProductCreate productBody(const QString &name, std::optional<qint64> supplierId = std::nullopt, double stock = 10) {
    ProductCreate body;
    body.name = name;
    body.description = QStringLiteral("化肥");
    body.stock = stock;
    body.unit = ProductUnit::bag;
    body.supplierId = supplierId;
    return body;
}

// The update body that keeps everything of `p` but what the test changes.
ProductUpdate updateOf(const Product &p) {
    // The description is not copied. One case relies on this to show that an update without a
    // description keeps the stored one, and the expected PUT body has no such key.
    ProductUpdate body;
    body.name = p.name;
    body.stock = p.stock;
    body.unit = p.unit;
    body.supplierId = p.supplierId;
    // The repository checks an update against this version, so the product passed in has to be a
    // fresh read unless the test wants a conflict.
    body.version = p.version;
    return body;
}

} // namespace

// The cases expect exact totals, such as 3 or 25 products, so each needs to start in a workspace
// without products. A case that holds in one mode alone says so with LOCAL_ONLY, SERVER_ONLY or
// FAKE_SERVER_ONLY, and serverChoicesKnown guards just a part of a case.
class TstProductRepository : public RecordContractTest {
    Q_OBJECT
    std::unique_ptr<ProductRepository> _repo;

    // Has to run before a case uses _repo, which is null until then. Assigning the new repository
    // destroys the previous one.
    void makeRepository() override { _repo = std::make_unique<ProductRepository>(); }

    // For products whose creation should succeed. It waits for the answer, so the id and version
    // in the result are those the repository reported. Expected refusals go through errorOf with
    // productBody instead.
    Product create(const QString &name, std::optional<qint64> supplierId = std::nullopt) {
        return await(_repo->createProduct(productBody(name, supplierId)));
    }

private slots:
    void createdProductReadsBackTheSame() {
        const qint64 supplier = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"));
        const Product p = create(kUrea, supplier);
        QCOMPARE(p.name, kUrea);
        QCOMPARE(p.description, QStringLiteral("化肥"));
        QCOMPARE(p.stock, 10.0);
        QCOMPARE(p.unit, ProductUnit::bag);
        QCOMPARE(p.supplierId, std::optional<qint64>(supplier));
        QCOMPARE(p.version, qint64(1));
        QVERIFY(p.createdAt);
        const Product read = await(_repo->getProduct(p.id));
        // Comparing the dumps covers every field toJson writes, including those not checked above,
        // so the answer to a create and a later read have to agree completely.
        QCOMPARE(read.toJson().dump(), p.toJson().dump());
        const auto page = await(_repo->getProducts(1, 10000));
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items.first().id, p.id);
    }

    void createChecksNameAndSupplier_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("supplier"); // "": none, "0", "other": another workspace's
        QTest::addColumn<QString>("message");  // "": created
        QTest::addColumn<bool>("nameComparison"); // how names compare, which a server decides for itself
        QTest::newRow("same name") << kUrea << "" << "产品名称已存在" << false;
        // Letter case and surrounding blanks make names different. "UREA" is accepted beside the
        // "urea" the test creates first, and " 尿素 " comes back with its blanks.
        QTest::newRow("other letter case") << "UREA" << "" << "" << true;
        QTest::newRow("surrounding blanks") << " 尿素 " << "" << "" << true;
        // Zero is passed on as a supplier id and looked up like any other. It must not be taken
        // for "no supplier", which would let the create succeed.
        QTest::newRow("supplier 0") << "磷肥" << "0" << "供应商不存在或无权限访问" << false;
        QTest::newRow("other workspace's supplier") << "磷肥" << "other" << "供应商不存在或无权限访问" << false;
        QTest::newRow("other workspace's name") << "钾肥" << "" << "" << false;
    }
    void createChecksNameAndSupplier() {
        QFETCH(QString, name);
        QFETCH(QString, supplier);
        QFETCH(QString, message);
        QFETCH(bool, nameComparison);
        if (nameComparison) {
            FAKE_SERVER_ONLY(ws(), "a server compares product names its own way");
        }
        // These two products are the base of the totals below: 3 after an accepted create, 2 after
        // a refused one.
        create(kUrea);
        create(QStringLiteral("urea"));
        std::optional<qint64> supplierId;
        if (supplier == QStringLiteral("0"))
            supplierId = 0;
        else if (supplier == QStringLiteral("other"))
            supplierId = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("别家"), ws().otherWorkspaceId());
        if (message.isEmpty()) {
            QCOMPARE(await(_repo->createProduct(productBody(name, supplierId))).name, name);
            QCOMPARE(await(_repo->getProducts(1, 100)).total, 3);
            return;
        }
        const ApiError e = errorOf(_repo->createProduct(productBody(name, supplierId)));
        // The expected code follows from how the message starts: "产品名称已存在" gives DUPLICATE, the
        // supplier message gives NOT_FOUND. A new row with a third kind of error needs another way
        // to choose.
        checkError(e, message, message.startsWith(QStringLiteral("产品")) ? "DUPLICATE" : "NOT_FOUND");
        QCOMPARE(await(_repo->getProducts(1, 100)).total, 2);
    }

    void listPagesNewestFirst() {
        FAKE_SERVER_ONLY(ws(), "the order of a server's list is its own");
        for (int i = 1; i <= 25; ++i)
            create(QStringLiteral("产品%1").arg(i));
        // With 25 products and 10 to a page there are 3 pages. Newest first, page 1 holds 25 to
        // 16, so page 2 runs from 15 down to 6.
        const auto page = await(_repo->getProducts(2, 10));
        QCOMPARE(page.total, 25);
        QCOMPARE(page.totalPages, 3);
        QCOMPARE(page.page, 2);
        QCOMPARE(page.items.size(), 10);
        QCOMPARE(page.items.first().name, QStringLiteral("产品15"));
        QCOMPARE(page.items.last().name, QStringLiteral("产品6"));
    }

    // Products made within one clock reading: pages read in turn still hold each of them once.
    void pagesOfEqualTimesHoldEveryProductOnce() {
        FAKE_SERVER_ONLY(ws(), "a server stamps and orders its products by its own clock");
        const auto fixed = std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5});
        // Every product made below gets the same time, so time alone can't order them. The clock
        // is set for RepositoryBase as a whole, not for this one _repo.
        RepositoryBase::setClockForTests([fixed] { return fixed; });
        QList<qint64> made;
        for (int i = 1; i <= 7; ++i)
            made.append(create(QStringLiteral("产品%1").arg(i)).id);
        // An empty function ends the fixed time. Without this, it would stay in force for the
        // cases that run later.
        RepositoryBase::setClockForTests({});
        QList<qint64> read;
        // Seven products at three to a page fill pages of 3, 3 and 1. If ties had no settled
        // order, a product could show up on two pages and another on none.
        for (int page = 1; page <= 3; ++page)
            for (const Product &p : await(_repo->getProducts(page, 3)).items)
                read.append(p.id);
        // Sorting the ids from high to low gives the expected order, so the single comparison
        // catches a missing product, a repeated one and a wrong order.
        std::sort(made.begin(), made.end(), std::greater<>());
        QCOMPARE(read, made); // newest id first among equal times
    }

    void missingProductIsNotFound() {
        const qint64 id = create(kUrea).id;
        // The product still exists, but in the workspace just left. Each call below has to answer
        // as if the id were unknown, with the same message for reading, counting and deleting.
        switchWorkspace(true);
        for (const ApiError &e : {errorOf(_repo->getProduct(id)), errorOf(_repo->getProductRelatedRecords(id)),
                                  errorOf(_repo->deleteProduct(await(currentProduct(id)), std::nullopt))})
            checkError(e, QStringLiteral("产品不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        // The purchase count differs from the calls above: for a product it can't find it gives 0,
        // not an error.
        QCOMPARE(await(_repo->getProductPurchaseCountBySupplier(id, 1)), 0);
    }

    void relatedRecordsAndPurchaseCount() {
        const qint64 s3 = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"));
        const qint64 s7 = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商七"));
        const Product p = create(kUrea, s3);
        const Product other = create(QStringLiteral("磷肥"));
        // Four purchases from s3 and one from s7 make 5 for the product as a whole, but 4 and 1
        // when counted by supplier. The sale in the other workspace must not be counted, so the
        // total is 5 + 1 + 0 = 6.
        for (int i = 0; i < 4; ++i)
            ws().addRecord(QStringLiteral("purchases"), kUrea, s3);
        ws().addRecord(QStringLiteral("purchases"), kUrea, s7);
        ws().addRecord(QStringLiteral("sales"), kUrea);
        ws().addRecord(QStringLiteral("sales"), kUrea, std::nullopt, ws().otherWorkspaceId());
        const auto counts = await(_repo->getProductRelatedRecords(p.id));
        QCOMPARE(counts, (QMap<QString, qint64>{{"purchases", 5}, {"sales", 1}, {"returns", 0}, {"total", 6}}));
        // The default of -1 keeps a missing "total" key from passing as a count of 0.
        QCOMPARE(await(_repo->getProductRelatedRecords(other.id)).value(QStringLiteral("total"), -1), 0);
        QCOMPARE(await(_repo->getProductPurchaseCountBySupplier(p.id, s3)), 4);
        QCOMPARE(await(_repo->getProductPurchaseCountBySupplier(p.id, s7)), 1);
        QCOMPARE(await(_repo->getProductPurchaseCountBySupplier(p.id + 1000, s3)), 0);
    }

    void plainUpdateRaisesTheVersionAndKeepsTheDescription() {
        create(kUrea);
        ws().addRecord(QStringLiteral("sales"), kUrea); // on the server the sale moves the stock and the version
        const Product p = await(_repo->getProducts(1, 10)).items.first();
        ProductUpdate body = updateOf(p);
        body.stock = 3.5;
        body.unit = ProductUnit::jin;
        const Product after = await(_repo->updateProduct(p.id, body));
        QCOMPARE(after.version, p.version + 1);
        QCOMPARE(after.stock, 3.5);
        QCOMPARE(after.unit, ProductUnit::jin);
        QCOMPARE(after.description, QStringLiteral("化肥"));
        // The answer to the update has to match a fresh read in every field toJson writes, not
        // just in the ones changed here.
        QCOMPARE(await(_repo->getProduct(p.id)).toJson().dump(), after.toJson().dump());
        // records() gives one text per record, the product name and the party id with a slash
        // between, and "-" where the record has no party. An update that keeps the name must leave
        // the sale alone.
        QCOMPARE(ws().records(QStringLiteral("sales")), QStringList{"尿素/-"});
    }

    void staleVersionChangesNothing() {
        const qint64 s3 = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"));
        const qint64 s5 = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商五"));
        const qint64 id = create(kUrea, s3).id;
        ws().addRecord(QStringLiteral("purchases"), kUrea, s3);
        const Product p = await(_repo->getProduct(id)); // on the server the purchase raised the version
        ProductUpdate first = updateOf(p);
        first.stock = 20;
        // This raises the stored version by one, so p is now one behind and any update built from
        // it is out of date.
        const Product current = await(_repo->updateProduct(p.id, first));
        ProductUpdate stale = updateOf(p); // still version 1
        // The stale update asks for a rename and a supplier change with sync, both of which would
        // reach the purchase as well. The checks below show that neither the product nor the
        // purchase took any of it.
        stale.name = QStringLiteral("新尿素");
        stale.supplierId = s5;
        stale.syncSupplier = true;
        const ApiError e = errorOf(_repo->updateProduct(p.id, stale));
        checkError(e, QStringLiteral("产品已被其他操作修改，请刷新后重试"), QStringLiteral("VERSION_CONFLICT"));
        QCOMPARE(e.statusCode, 409);
        QCOMPARE(await(_repo->getProduct(p.id)).toJson().dump(), current.toJson().dump());
        QCOMPARE(ws().records(QStringLiteral("purchases")), QStringList{QStringLiteral("尿素/%1").arg(s3)});
    }

    void renameReachesTheWorkspacesRecords() {
        const Product p = create(kUrea);
        create(QStringLiteral("磷肥"));
        ws().addRecord(QStringLiteral("purchases"), kUrea);
        ws().addRecord(QStringLiteral("purchases"), kUrea);
        ws().addRecord(QStringLiteral("sales"), kUrea);
        ws().addRecord(QStringLiteral("returns"), QStringLiteral("磷肥"));
        ws().addRecord(QStringLiteral("purchases"), kUrea, std::nullopt, ws().otherWorkspaceId());
        // Read again instead of using p, because on the server the records added above may have
        // raised the version.
        ProductUpdate body = updateOf(await(_repo->getProduct(p.id)));
        body.name = QStringLiteral("新尿素");
        QCOMPARE(await(_repo->updateProduct(p.id, body)).name, QStringLiteral("新尿素"));
        // The rename follows the old name through purchases, sales and returns of this workspace.
        // The return for 磷肥 and the other workspace's purchase, which also says 尿素, have to keep
        // their names.
        QCOMPARE(ws().records(QStringLiteral("purchases")), (QStringList{"新尿素/-", "新尿素/-"}));
        QCOMPARE(ws().records(QStringLiteral("sales")), QStringList{"新尿素/-"});
        QCOMPARE(ws().records(QStringLiteral("returns")), QStringList{"磷肥/-"});
        QCOMPARE(ws().records(QStringLiteral("purchases"), ws().otherWorkspaceId()), QStringList{"尿素/-"});

        // The rename above raised the version. With the old body the update could be refused for
        // its version, and the duplicate name would not be what is tested.
        body = updateOf(await(_repo->getProduct(p.id)));
        body.name = QStringLiteral("磷肥");
        checkError(errorOf(_repo->updateProduct(p.id, body)), QStringLiteral("产品名称已存在"), QStringLiteral("DUPLICATE"));
        if (!serverChoicesKnown(ws(), "a rename that changes only the letter case"))
            return;
        // A product must not count as a duplicate of itself: potash may become Potash although the
        // two differ in letter case alone.
        const Product potash = create(QStringLiteral("potash"));
        body = updateOf(potash);
        body.name = QStringLiteral("Potash");
        QCOMPARE(await(_repo->updateProduct(potash.id, body)).name, QStringLiteral("Potash"));
    }

    void supplierChangeMovesPurchasesWhenAsked_data() {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("removeSupplier");
        QTest::addColumn<QString>("movedTo"); // "s5", "-" or "" (not moved)
        QTest::newRow("sync") << true << false << "s5";
        QTest::newRow("no sync") << false << false << "";
        // Sync with the supplier taken away leaves the old supplier's purchases without one, shown
        // as "-".
        QTest::newRow("supplier removed, sync") << true << true << "-";
    }
    void supplierChangeMovesPurchasesWhenAsked() {
        QFETCH(bool, sync);
        QFETCH(bool, removeSupplier);
        QFETCH(QString, movedTo);
        const qint64 s3 = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"));
        const qint64 s5 = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商五"));
        const qint64 s7 = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商七"));
        const Product p = create(kUrea, s3);
        for (int i = 0; i < 4; ++i)
            ws().addRecord(QStringLiteral("purchases"), kUrea, s3);
        // A purchase of the same product from a third supplier. Sync moves the purchases of the
        // product's old supplier, s3, so this one stays with s7 in every row.
        ws().addRecord(QStringLiteral("purchases"), kUrea, s7);
        ProductUpdate body = updateOf(await(_repo->getProduct(p.id)));
        body.supplierId = removeSupplier ? std::nullopt : std::optional<qint64>(s5);
        body.syncSupplier = sync;
        QCOMPARE(await(_repo->updateProduct(p.id, body)).supplierId, body.supplierId);
        // An empty movedTo means the purchases stay with s3, although the product itself has
        // changed its supplier.
        const QString target = movedTo.isEmpty()   ? QString::number(s3)
                               : movedTo == "s5" ? QString::number(s5)
                                                   : QStringLiteral("-");
        QStringList expected(4, QStringLiteral("尿素/") + target);
        expected << QStringLiteral("尿素/%1").arg(s7);
        // records() is compared as a sorted list, and the ids sort as text: "尿素/-" comes before
        // any number, and "尿素/10" before "尿素/9". Sorting here avoids relying on the ids' values.
        expected.sort();
        QCOMPARE(ws().records(QStringLiteral("purchases")), expected);
    }

    void deleteTakesTheProductsRecords() {
        const Product p = create(kUrea);
        create(QStringLiteral("磷肥"));
        ws().addRecord(QStringLiteral("purchases"), kUrea);
        ws().addRecord(QStringLiteral("purchases"), kUrea);
        ws().addRecord(QStringLiteral("returns"), kUrea);
        ws().addRecord(QStringLiteral("sales"), QStringLiteral("磷肥"));
        ws().addRecord(QStringLiteral("returns"), kUrea, std::nullopt, ws().otherWorkspaceId());
        // Taken after the records were added, since on the server the sale of 磷肥 has already moved
        // its stock. The newest product comes first in the list, and after the delete 磷肥 is the
        // one left.
        const double otherStock = await(_repo->getProducts(1, 10)).items.first().stock;
        await(_repo->deleteProduct(await(currentProduct(p.id)), std::nullopt));
        checkError(errorOf(_repo->getProduct(p.id)), QStringLiteral("产品不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        QVERIFY(ws().records(QStringLiteral("purchases")).isEmpty());
        QVERIFY(ws().records(QStringLiteral("returns")).isEmpty());
        QCOMPARE(ws().records(QStringLiteral("sales")), QStringList{"磷肥/-"});
        QCOMPARE(ws().records(QStringLiteral("returns"), ws().otherWorkspaceId()), QStringList{"尿素/-"});
        QCOMPARE(await(_repo->getProducts(1, 10)).items.first().stock, otherStock); // the other product is untouched
    }

    void oddInputIsStoredAsPlainTextOrRefused() {
        // The quote and the SQL after it have to be stored as part of the name. The reads further
        // down would fail if the products table had been dropped.
        const QString sql = QStringLiteral("x'); DROP TABLE products; --");
        const QString huge(100000, QChar(u'肥'));
        QCOMPARE(create(sql).name, sql);
        if (serverChoicesKnown(ws(), "a name of 100000 characters, which a server may keep or refuse")) {
            QCOMPARE(await(_repo->getProduct(create(huge).id)).name, huge);
            QCOMPARE(await(_repo->getProducts(1, 10)).total, 2);
        }
        // A page size of 0 has to give an error in both modes, but the message and code are fixed
        // for the local one alone.
        const ApiError e = errorOf(_repo->getProducts(1, 0));
        if (!ws().isServer())
            checkError(e, QStringLiteral("获取产品列表失败"), QStringLiteral("UNKNOWN_ERROR"));
    }

    // ---- The local audit log ----

    void cascadeInfoOfUpdates_data() {
        QTest::addColumn<bool>("startWithSupplier");
        QTest::addColumn<QStringList>("records"); // "table/party" naming 尿素
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("toS5");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QString>("cascade"); // {s3}, {s5}: the supplier ids; "": no cascade_info
        const QStringList renamed{"purchases/s3", "purchases/s3", "sales/-"};
        // Four purchases from s3 and one from s7: the expected counts of 4 below show that the s7
        // purchase is left out.
        const QStringList fromS3{"purchases/s3", "purchases/s3", "purchases/s3", "purchases/s3", "purchases/s7"};
        QTest::newRow("rename") << true << renamed << "新尿素" << false << false
                                << R"({"operation":"product_name_sync","old_product_name":"尿素","new_product_name":"新尿素",)"
                                   R"("affected_purchases":2,"affected_sales":1,"affected_returns":0,"total_affected":3})";
        // A rename that finds no records to change writes no cascade_info, rather than one full of
        // zeros.
        QTest::newRow("rename of an unnamed product") << true << QStringList{} << "新尿素" << false << false << "";
        // Having records is not enough either: with name and supplier unchanged, nothing cascades
        // and no cascade_info is written.
        QTest::newRow("plain update") << true << renamed << "尿素" << false << false << "";
        // The j delimiter is needed because the text contains a closing bracket followed by a
        // quote, as in "(ID: {s3})", which would end a plain raw string early.
        QTest::newRow("supplier sync")
            << true << fromS3 << "尿素" << true << true
            << R"j({"operation":"product_supplier_sync","updated_purchases":4,"old_supplier":"供应商三 (ID: {s3})","new_supplier":"供应商五 (ID: {s5})"})j";
        // Declining the sync is logged too: the 4 purchases that kept the old supplier are counted
        // as skipped, and a note is added.
        QTest::newRow("supplier no sync")
            << true << fromS3 << "尿素" << true << false
            << R"j({"operation":"product_supplier_no_sync","skipped_purchases":4,"old_supplier":"供应商三 (ID: {s3})",)j"
               R"j("new_supplier":"供应商五 (ID: {s5})","note":"用户选择不同步采购记录的供应商"})j";
        // The old supplier is written as "未分配 (ID: null)". The count is 0 because the purchase
        // without a supplier is not moved to the new one, yet the entry is still written, unlike
        // for a rename without records.
        QTest::newRow("supplier given to a product without")
            << false << QStringList{"purchases/-"} << "尿素" << true << true
            << R"j({"operation":"product_supplier_sync","updated_purchases":0,"old_supplier":"未分配 (ID: null)","new_supplier":"供应商五 (ID: {s5})"})j";
        // When both change, the rename's information is the outer object and the supplier's is
        // nested under supplier_sync. Both count the same 2 purchases.
        QTest::newRow("rename and supplier")
            << true << QStringList{"purchases/s3", "purchases/s3"} << "新尿素" << true << true
            << R"({"operation":"product_name_sync","old_product_name":"尿素","new_product_name":"新尿素",)"
               R"("affected_purchases":2,"affected_sales":0,"affected_returns":0,"total_affected":2,)"
               R"j("supplier_sync":{"operation":"product_supplier_sync","updated_purchases":2,"old_supplier":"供应商三 (ID: {s3})","new_supplier":"供应商五 (ID: {s5})"}})j";
    }
    // The update's audit entry, written locally or by the server, read back the same way.
    void cascadeInfoOfUpdates() {
        QFETCH(bool, startWithSupplier);
        QFETCH(QStringList, records);
        QFETCH(QString, newName);
        QFETCH(bool, toS5);
        QFETCH(bool, sync);
        QFETCH(QString, cascade);
        // The data rows are built before any supplier exists, so they name suppliers by these
        // keys, and the map turns them into the ids of this run.
        QMap<QString, qint64> suppliers{{"s3", ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"))},
                                        {"s5", ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商五"))},
                                        {"s7", ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商七"))}};
        const Product p = create(kUrea, startWithSupplier ? std::optional<qint64>(suppliers["s3"]) : std::nullopt);
        for (const QString &record : records) {
            const QStringList parts = record.split(QLatin1Char('/'));
            // "-" is not a key of the map, so such a record gets no party.
            ws().addRecord(parts[0], kUrea, suppliers.contains(parts[1]) ? std::optional<qint64>(suppliers[parts[1]]) : std::nullopt);
        }
        ProductUpdate body = updateOf(await(_repo->getProduct(p.id)));
        body.name = newName;
        if (toS5)
            body.supplierId = suppliers["s5"];
        body.syncSupplier = sync;
        await(_repo->updateProduct(p.id, body));

        // The entry listed first is taken to be the latest one, the update. The product's creation
        // has been logged as well.
        const AuditLog log = await(AuditLogRepository().getLogsByEntity(p.id, QStringLiteral("product"))).first();
        QVERIFY(log.operation_type == OperationType::update);
        QCOMPARE(log.entity_name, newName);
        const Json oldData = log.old_data.value_or(Json());
        const Json newData = log.new_data.value_or(Json());
        QStringList oldKeys, newKeys;
        for (const auto &[key, value] : oldData.items())
            oldKeys << QString::fromStdString(key);
        for (const auto &[key, value] : newData.items())
            newKeys << QString::fromStdString(key);
        // The keys are compared as a list, so their order counts, not just which ones are present.
        // Adding a field to the logged product means extending this list.
        const QStringList eight{"id", "userId", "name", "description", "stock", "unit", "supplierId", "version"};
        QCOMPARE(newKeys, eight);
        QCOMPARE(newData["version"].get<int>(), oldData["version"].get<int>() + 1);
        if (cascade.isEmpty()) {
            QCOMPARE(oldKeys, eight);
            return;
        }
        // cascade_info goes into the old data alone, after the product's own fields. The new data
        // was checked above to hold just the eight.
        QCOMPARE(oldKeys, eight + QStringList{"cascade_info"});
        // The ids are known only now, so the placeholders are filled in before the texts are
        // compared.
        cascade.replace(QStringLiteral("{s3}"), QString::number(suppliers["s3"]));
        cascade.replace(QStringLiteral("{s5}"), QString::number(suppliers["s5"]));
        QCOMPARE(JsonUtils::dump(oldData["cascade_info"]), cascade);
        QVERIFY(log.changes.value_or(Json()).contains("cascade_info"));
    }

    void deleteLogsItsCountsAndIsAllOrNothing() {
        LOCAL_ONLY();
        const Product p = create(kUrea);
        const Product bare = create(QStringLiteral("磷肥"));
        ws().addRecord(QStringLiteral("purchases"), kUrea);
        ws().addRecord(QStringLiteral("purchases"), kUrea);
        ws().addRecord(QStringLiteral("returns"), kUrea);

        // Throws when the product's own row is about to go. Any records deleted before that point
        // have to come back, which the counts of 2 purchases and 1 return below confirm.
        DatabaseHelper::instance().setStatementObserverForTests([](const QString &sql) {
            if (sql.startsWith(QStringLiteral("DELETE FROM products")))
                throw DatabaseError(QStringLiteral("injected"), 1);
        });
        // The cause stays in what the user reads.
        checkError(errorOf(_repo->deleteProduct(await(currentProduct(p.id)), std::nullopt)), QStringLiteral("删除产品失败：injected (SQLite 1)"), QStringLiteral("UNKNOWN_ERROR"));
        // The observer belongs to the shared DatabaseHelper. Left in place, it would make the two
        // real deletes below fail as well.
        DatabaseHelper::instance().setStatementObserverForTests({});
        QCOMPARE(ws().records(QStringLiteral("purchases")).size(), 2);
        QCOMPARE(ws().records(QStringLiteral("returns")).size(), 1);
        QCOMPARE(await(_repo->getProduct(p.id)).name, kUrea);
        const qsizetype logsBefore = ws().auditRows().size();

        await(_repo->deleteProduct(await(currentProduct(p.id)), std::nullopt));
        await(_repo->deleteProduct(await(currentProduct(bare.id)), std::nullopt));
        const Rows logs = ws().auditRows();
        QCOMPARE(logs.size(), logsBefore + 2);
        // The deletes ran one after the other, so the last entry belongs to 磷肥 and the one before
        // it to 尿素, whose counts are 2 + 0 + 1 = 3.
        const Row cascaded = logs[logs.size() - 2];
        QCOMPARE(cascaded.text("operation_type"), QStringLiteral("DELETE"));
        QCOMPARE(cascaded.text("entity_name"), kUrea);
        QVERIFY(cascaded.isNull("new_data"));
        const Json oldData = JsonUtils::parse(cascaded.text("old_data").value());
        QCOMPARE(JsonUtils::dump(oldData["cascade_info"]),
                 QStringLiteral(R"({"operation":"product_cascade_delete","deleted_purchases":2,"deleted_sales":0,)"
                                R"("deleted_returns":1,"total_deleted":3})"));
        // 磷肥 had no records, so its entry carries no cascade_info.
        QVERIFY(!logs.list().last().text("old_data").value().contains(QStringLiteral("cascade_info")));
    }

    void rowWithoutStockOrVersionReadsZeroAndOne() {
        LOCAL_ONLY();
        // Inserted by SQL because a product made through the repository gets a stock and a
        // version, and this case needs NULL in both columns.
        execNow(QStringLiteral("INSERT INTO products (userId, workspaceId, name, stock, unit, version) VALUES (?, ?, ?, NULL, ?, NULL)"),
                {ws().userId(), ws().workspaceId(), kUrea, QStringLiteral("公斤")});
        const Product p = await(_repo->getProducts(1, 10)).items.first();
        QCOMPARE(p.stock, 0.0);
        QCOMPARE(p.version, qint64(1));
        QCOMPARE(p.supplierId, std::nullopt);
        ProductUpdate body = updateOf(p);
        body.stock = 4;
        // The update sends version 1, the value read for NULL. The version check has to treat NULL
        // as 1 too, or such a row would end in a conflict and could not be edited. The result is 1
        // + 1 = 2.
        QCOMPARE(await(_repo->updateProduct(p.id, body)).version, qint64(2));
    }

    // A write the database file refuses (here the connection is made read-only) tells the user
    // why, with the file's path, in place of "创建产品失败"; reading goes on.
    void writeRefusedByTheFileTellsWhy() {
        LOCAL_ONLY();
        create(kUrea);
        execNow(QStringLiteral("PRAGMA query_only = 1"));
        // A failing QCOMPARE returns from the function at once, so a guard makes the connection
        // writable again on every way out. Otherwise later cases could not write.
        const auto restore = qScopeGuard([] { execNow(QStringLiteral("PRAGMA query_only = 0")); });
        const ApiError e = errorOf(_repo->createProduct(productBody(QStringLiteral("复合肥"))));
        QCOMPARE(e.message, QStringLiteral("数据库文件是只读的，无法保存数据，请检查文件的写入权限: ") +
                                DatabaseHelper::instance().databasePath());
        QVERIFY(e.isLocalDatabaseError());
        QCOMPARE(await(_repo->getProducts(1, 10000)).items.size(), 1);
    }

    void createLogsTheNewProduct() {
        LOCAL_ONLY();
        const Product p = create(kUrea);
        const Row log = ws().auditRows().list().last();
        QCOMPARE(log.text("operation_type"), QStringLiteral("CREATE"));
        QCOMPARE(log.text("entity_type"), QStringLiteral("product"));
        QCOMPARE(log.text("entity_name"), kUrea);
        QVERIFY(log.isNull("old_data"));
        // The whole text is compared, so key order and number format count: the stock is written
        // as 10.0, and a missing supplier as null rather than left out.
        QCOMPARE(log.text("new_data"), QStringLiteral(R"({"id":%1,"userId":%2,"name":"尿素","description":"化肥","stock":10.0,)"
                                                      R"("unit":"袋","supplierId":null,"version":1})")
                                           .arg(p.id)
                                           .arg(p.userId));
    }

    // ---- Server answers ----

    void serverAnswersAreMapped() {
        SERVER_ONLY();
        const Product p = create(kUrea);
        const QString path = QStringLiteral("/api/products/%1").arg(p.id);
        FakeBusinessServer &server = ws().server();

        // The scripted answer has no sales_count, which has to read as 0. Its total of 9 is not
        // the sum 2 + 0 + 1 = 3, which shows that the server's total is passed on and not worked
        // out again.
        server.script("GET", path + "/related-records",
                      FakeReply::ok(FakeJson::parse(R"({"purchases_count":2,"returns_count":1,"total":9})")));
        QCOMPARE(await(_repo->getProductRelatedRecords(p.id)),
                 (QMap<QString, qint64>{{"purchases", 2}, {"sales", 0}, {"returns", 1}, {"total", 9}}));

        // For an update, the server's CONFLICT is turned into the same code and message that the
        // local mode gives, so callers handle one kind of version conflict.
        server.script("PUT", path, FakeReply::error(409, QStringLiteral("冲突"), QStringLiteral("CONFLICT")));
        const ApiError update = errorOf(_repo->updateProduct(p.id, updateOf(p)));
        checkError(update, QStringLiteral("产品已被其他操作修改，请刷新后重试"), QStringLiteral("VERSION_CONFLICT"));
        QCOMPARE(update.statusCode, 409);
        const Json sent = JsonUtils::parse(server.requestsTo("PUT", path).last().body);
        // Fields without a value are left out of the request: this product has no supplier and the
        // body no description, so neither key is sent. syncSupplier is sent even when false.
        QCOMPARE(JsonUtils::dump(sent), QStringLiteral(R"({"name":"尿素","stock":10.0,"unit":"袋","version":1,"syncSupplier":false})"));

        // The same status 409 on a delete is not turned into a version conflict. The server's own
        // message and code reach the caller.
        server.script("DELETE", path, FakeReply::error(409, QStringLiteral("产品被占用"), QStringLiteral("IN_USE")));
        const ApiError del = errorOf(_repo->deleteProduct(await(currentProduct(p.id)), std::nullopt));
        checkError(del, QStringLiteral("产品被占用"), QStringLiteral("IN_USE"));
        QCOMPARE(del.statusCode, 409);

        // An answer that reports success but lacks most of the product's fields has to end in an
        // error, not in a product filled with defaults.
        server.script("GET", path, FakeReply::ok(FakeJson::parse(R"({"id":1,"name":"尿素"})")));
        checkError(errorOf(_repo->getProduct(p.id)), QStringLiteral("获取产品详情失败：服务器的回答格式不对"),
                   QStringLiteral("MALFORMED_ANSWER"));
        // A creation answered without its record may have been stored: its outcome is unknown.
        server.script("POST", "/api/products", FakeReply::json(200, FakeJson::parse(R"({"success":true,"message":"没有数据"})")));
        checkError(errorOf(_repo->createProduct(productBody(QStringLiteral("钾肥")))),
                   QStringLiteral("服务器的回答格式不对，无法确定操作是否成功，请刷新后查看结果"), QStringLiteral("OUTCOME_UNKNOWN"));

        await(_repo->getProductPurchaseCountBySupplier(p.id, 5));
        QCOMPARE(server.requests().last().rawQuery, QStringLiteral("supplier_id=5"));
        // A failed count gives 0 instead of an error, both for a server error and, below, for a
        // server that can't be reached. A caller can't tell this 0 from a true count of none.
        server.script("GET", path + "/purchase-count-by-supplier", FakeReply::error(500, QStringLiteral("坏了")));
        QCOMPARE(await(_repo->getProductPurchaseCountBySupplier(p.id, 5)), 0);
        // This redirects the shared ApiService, so the requests after it no longer reach the fake
        // server. It has to stay the last step of the case.
        ApiService::instance().setBaseUrl(closedPortUrl());
        QCOMPARE(await(_repo->getProductPurchaseCountBySupplier(p.id, 5)), 0);
    }
};

QTEST_GUILESS_MAIN(TstProductRepository)
#include "tst_product_repository.moc"
