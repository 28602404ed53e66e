/*
 * Serves products from the local database or from a server. Each public call asks which one
 * applies, starts the matching private form and passes its task through withFailureText with that
 * operation's message; only the purchase count by supplier turns a failure into 0 instead. Local
 * forms fetch the sign-in or scope first and then hand a job to the database, in a transaction
 * when it writes. Server forms build a path and a reader for the answer. Updates and deletions
 * that reach into other local records are left to ProductCascade, and both kinds of deletion
 * compare counts and product with the same functions.
 */
#include "repositories/products/product_repository.h"

#include "audit/local_audit_log_service.h"
#include "books/book_field_rules.h"
#include "repositories/products/product_cascade.h"
#include "repositories/repository_base_templates.h"

namespace {
const QString kProductNoun = QStringLiteral("产品");
const QString kListFailed = QStringLiteral("获取产品列表失败");
const QString kGetFailed = QStringLiteral("获取产品详情失败");
const QString kCreateFailed = QStringLiteral("创建产品失败");
const QString kRelatedFailed = QStringLiteral("获取产品关联记录失败");
const QString kUpdateFailed = QStringLiteral("更新产品失败");
const QString kDeleteFailed = QStringLiteral("删除产品失败");
// Used as the local table's name and also passed to _serverPage for the server's list.
const QString kTable = QStringLiteral("products");
// Rows of one creation time keep one order between pages: newest id first.
const QString kSortKey = QStringLiteral("created_at");

QString productPath(qint64 id) { return QStringLiteral("/api/products/") + QString::number(id); }

// The audit-log data of a product: its model without the two times.
Json logData(const Product &p) {
    Json data = p.toJson();
    data.erase("created_at");
    data.erase("updated_at");
    return data;
}
} // namespace

// ---- Dispatch ----

QCoro::Task<PaginatedResponse<Product>> ProductRepository::getProducts(int page, int pageSize) {
    const bool local = co_await _isLocal();
    // Only the chosen side of the conditional is called, so just one form starts. The other
    // dispatching methods work the same way.
    auto task = local ? _getProductsLocal(page, pageSize) : _getProductsServer(page, pageSize);
    co_return co_await withFailureText(std::move(task), kListFailed);
}

QCoro::Task<Product> ProductRepository::getProduct(qint64 id) {
    const bool local = co_await _isLocal();
    auto task = local ? _getProductLocal(id) : _getProductServer(id);
    co_return co_await withFailureText(std::move(task), kGetFailed);
}

QCoro::Task<Product> ProductRepository::createProduct(ProductCreate body) {
    // The field rules run before either form is started and outside withFailureText, so a refused
    // name or stock keeps its own message and reaches neither the database nor the server.
    BookFieldRules::requireName(QStringLiteral("产品名称"), body.name);
    BookFieldRules::requireNumber("products", "stock", body.stock);
    const bool local = co_await _isLocal();
    auto task = local ? _createProductLocal(body) : _createProductServer(body);
    co_return co_await withFailureText(std::move(task), kCreateFailed);
}

QCoro::Task<QMap<QString, qint64>> ProductRepository::getProductRelatedRecords(qint64 id) {
    const bool local = co_await _isLocal();
    auto task = local ? _getProductRelatedRecordsLocal(id) : _getProductRelatedRecordsServer(id);
    co_return co_await withFailureText(std::move(task), kRelatedFailed);
}

QCoro::Task<qint64> ProductRepository::getProductPurchaseCountBySupplier(qint64 id, qint64 supplierId) {
    // The co_awaits stand inside the try so that errors from the running task are caught here. A
    // result of 0 therefore means either no such purchases or a count that could not be made.
    try {
        const bool local = bool(co_await _isLocal());
        if (local)
            co_return co_await _getProductPurchaseCountBySupplierLocal(id, supplierId);
        co_return co_await _getProductPurchaseCountBySupplierServer(id, supplierId);
    } catch (const std::exception &) {
        co_return 0;
    }
}

QCoro::Task<Product> ProductRepository::updateProduct(qint64 id, ProductUpdate body) {
    BookFieldRules::requireName(QStringLiteral("产品名称"), body.name);
    BookFieldRules::requireChangedNumber("products", "stock", body.stock, body.shownStock);
    const bool local = co_await _isLocal();
    auto task = local ? _updateProductLocal(id, body) : _updateProductServer(id, body);
    co_return co_await withFailureText(std::move(task), kUpdateFailed);
}

// `shown` is read after the first co_await, so the caller keeps it alive until the call is done.
// The two forms take copies of it.
QCoro::Task<> ProductRepository::deleteProduct(const Product &shown, std::optional<QMap<QString, qint64>> counted) {
    const bool local = co_await _isLocal();
    auto task = local ? _deleteProductLocal(shown, counted) : _deleteProductServer(shown, counted);
    co_await withFailureText(std::move(task), kDeleteFailed);
}

// The times are cleared on copies before comparing, so a product whose updatedAt alone differs
// still counts as the same. Both deletions use this to tell whether the stored product is the one
// the user saw.
bool ProductRepository::sameProduct(const Product &a, const Product &b) {
    Product x = a;
    Product y = b;
    x.createdAt = y.createdAt = std::nullopt;
    x.updatedAt = y.updatedAt = std::nullopt;
    return x == y;
}

// Products borrow the parties' refusals with their own noun, so the local and the server deletion
// refuse in the same words.
StaleEdit::Refusals ProductRepository::refusals() { return StaleEdit::Refusals::ofParty(kProductNoun); }

// Only the three tables are compared. "total" is ignored because the counts made in
// ProductCascade::remove have none. A missing key reads as 0, so {purchases: 2} equals {purchases:
// 2, sales: 0, returns: 0}.
bool ProductRepository::sameCounts(const QMap<QString, qint64> &now, const QMap<QString, qint64> &counted) {
    for (const char *key : {"purchases", "sales", "returns"})
        if (now.value(QLatin1String(key)) != counted.value(QLatin1String(key)))
            return false;
    return true;
}

// ---- Local forms ----

QCoro::Task<PaginatedResponse<Product>> ProductRepository::_getProductsLocal(int page, int pageSize) {
    const LocalSignIn signIn = co_await _localSignIn();
    const std::function<Product(const Row &)> read = &Product::fromRow;
    co_return co_await _localPage<Product>(signIn, kTable, kSortKey, page, pageSize, read);
}

QCoro::Task<Product> ProductRepository::_getProductLocal(qint64 id) {
    const LocalScope scope = co_await _localScope();
    // The job holds copies of the scope and id. An id from another user or workspace ends in the
    // same not-found error as an unknown one.
    auto job = [scope, id](Db &d) {
        const auto row = d.queryFirst(QStringLiteral("SELECT * FROM products WHERE id = ? AND userId = ? AND workspaceId = ?"),
                                      {id, scope.userId, scope.workspaceId});
        if (!row)
            throw notFound(kProductNoun);
        return Product::fromRow(*row);
    };
    co_return co_await _db.run(job);
}

QCoro::Task<Product> ProductRepository::_createProductLocal(ProductCreate body) {
    const LocalScope scope = co_await _localScope();
    // Taken once, so the stored row and the returned product carry the same time for creation and
    // last update.
    const QString now = nowText();
    Product product;
    product.userId = scope.userId;
    product.name = body.name;
    product.description = body.description;
    product.stock = body.stock;
    product.unit = body.unit;
    product.supplierId = body.supplierId;
    product.version = 1;
    product.createdAt = now;
    product.updatedAt = now;
    auto job = [scope, body, product, now](Db &d) {
        // The name must be free within the user's workspace. The check shares the INSERT's
        // transaction, and a throw here leaves nothing written.
        if (d.queryFirst(QStringLiteral("SELECT id FROM products WHERE userId = ? AND workspaceId = ? AND name = ?"),
                         {scope.userId, scope.workspaceId, body.name}))
            throw duplicate(kProductNoun);
        // A product may have no supplier, but a given one must exist in the same scope.
        if (body.supplierId && !rowExists(d, QStringLiteral("suppliers"), *body.supplierId, scope))
            throw notFound(QStringLiteral("供应商"));
        // A captured value is const inside the job, so the new id goes into a copy, which is then
        // logged and returned.
        Product created = product;
        // Ten columns but nine bound values: the version is the literal 1 in the text, so the two
        // times follow the supplier directly in the list. An absent description or supplier is
        // bound as an empty QVariant.
        created.id = d.insert(QStringLiteral("INSERT INTO products (userId, workspaceId, name, description, stock, unit, "
                                             "supplierId, version, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                              {scope.userId, scope.workspaceId, body.name,
                               body.description ? QVariant(*body.description) : QVariant(), body.stock,
                               body.unit.displayText(), body.supplierId ? QVariant(*body.supplierId) : QVariant(),
                               now, now});
        // A creation has no old data, so only the new data is filled in. It is logged after the
        // INSERT because the entry needs the new id.
        logInJob(d, scope, kProductNoun, OperationType::create, [&created] {
            return AuditEntry{created.id, created.name, EntityType::product, {}, std::nullopt, std::nullopt, logData(created)};
        });
        return created;
    };
    co_return co_await _db.transaction(job);
}

QCoro::Task<QMap<QString, qint64>> ProductRepository::_getProductRelatedRecordsLocal(qint64 id) {
    const LocalScope scope = co_await _localScope();
    auto job = [scope, id](Db &d) {
        // Purchases, sales and returns hold the product's name, so the id must be turned into the
        // stored name before anything can be counted.
        const QVariant name = d.scalar(QStringLiteral("SELECT name FROM products WHERE id = ? AND userId = ? AND workspaceId = ?"),
                                       {id, scope.userId, scope.workspaceId});
        if (name.isNull())
            throw notFound(kProductNoun);
        QMap<QString, qint64> counts;
        qint64 total = 0;
        // The table names double as the keys that sameCounts looks up later. Counts of 2, 1 and 0
        // give a "total" of 3.
        for (const char *table : {"purchases", "sales", "returns"}) {
            const qint64 n =
                d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM %1 WHERE productName = ? AND userId = ? AND workspaceId = ?")
                             .arg(QLatin1String(table)),
                         {name, scope.userId, scope.workspaceId})
                    .toLongLong();
            counts.insert(QLatin1String(table), n);
            total += n;
        }
        counts.insert(QStringLiteral("total"), total);
        return counts;
    };
    co_return co_await _db.run(job);
}

QCoro::Task<qint64> ProductRepository::_getProductPurchaseCountBySupplierLocal(qint64 id, qint64 supplierId) {
    const LocalScope scope = co_await _localScope();
    auto job = [scope, id, supplierId](Db &d) -> qint64 {
        const QVariant name = d.scalar(QStringLiteral("SELECT name FROM products WHERE id = ? AND userId = ? AND workspaceId = ?"),
                                       {id, scope.userId, scope.workspaceId});
        // An unknown product gives 0 here, whereas the related-records count above throws not
        // found.
        if (name.isNull())
            return 0;
        return d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM purchases WHERE productName = ? AND userId = ? AND "
                                       "workspaceId = ? AND supplierId = ?"),
                        {name, scope.userId, scope.workspaceId, supplierId})
            .toLongLong();
    };
    co_return co_await _db.run(job);
}

QCoro::Task<Product> ProductRepository::_updateProductLocal(qint64 id, ProductUpdate body) {
    const LocalScope scope = co_await _localScope();
    const QString now = nowText();
    // The checks, the related records, the product row and the audit-log row all happen in this
    // one job, so an error in any of them undoes the rest.
    auto job = [scope, id, body, now](Db &d) { return ProductCascade::update(d, scope, id, body, now); };
    const Row row = co_await _db.transaction(job);
    co_return Product::fromRow(row);
}

QCoro::Task<> ProductRepository::_deleteProductLocal(Product shown, std::optional<QMap<QString, qint64>> counted) {
    const LocalScope scope = co_await _localScope();
    // The comparison with `shown` and `counted` runs inside the transaction that deletes, on the
    // rows that transaction reads.
    auto job = [scope, shown, counted](Db &d) { ProductCascade::remove(d, scope, shown, counted); };
    co_await _db.transaction(job);
}

// ---- Server forms ----

QCoro::Task<PaginatedResponse<Product>> ProductRepository::_getProductsServer(int page, int pageSize) {
    const FromJson<Product> read = &Product::fromJson;
    const QueryParams noFilters;
    co_return co_await _serverPage<Product>(kTable, page, pageSize, read, noFilters);
}

QCoro::Task<Product> ProductRepository::_getProductServer(qint64 id) {
    const FromJson<Product> read = &Product::fromJson;
    co_return co_await _serverGet<Product>(productPath(id), read);
}

QCoro::Task<Product> ProductRepository::_createProductServer(ProductCreate body) {
    const FromJson<Product> read = &Product::fromJson;
    const QString path = QStringLiteral("/api/products");
    const Json json = body.toJson();
    co_return co_await _serverPost<Product>(path, json, read);
}

QCoro::Task<QMap<QString, qint64>> ProductRepository::_getProductRelatedRecordsServer(qint64 id) {
    const FromJson<QMap<QString, qint64>> read = [](const Json &data) {
        // A count left out is 0, but an answer with none of them is no count at all: taken as
        // one, the question would say the product has no records.
        JsonUtils::requireSomeNumber(data, {"purchases_count", "sales_count", "returns_count", "total"}, "关联记录数据");
        // The server's keys are renamed to those of the local form, so callers and sameCounts need
        // not know where the counts came from. The total is taken as sent, not added up: an answer
        // with only sales_count 4 gives sales 4 and a total of 0.
        QMap<QString, qint64> counts;
        counts.insert(QStringLiteral("purchases"), JsonUtils::optInt(data, {"purchases_count"}).value_or(0));
        counts.insert(QStringLiteral("sales"), JsonUtils::optInt(data, {"sales_count"}).value_or(0));
        counts.insert(QStringLiteral("returns"), JsonUtils::optInt(data, {"returns_count"}).value_or(0));
        counts.insert(QStringLiteral("total"), JsonUtils::optInt(data, {"total"}).value_or(0));
        return counts;
    };
    const QString path = productPath(id) + QStringLiteral("/related-records");
    co_return co_await _serverGet<QMap<QString, qint64>>(path, read);
}

QCoro::Task<qint64> ProductRepository::_getProductPurchaseCountBySupplierServer(qint64 id, qint64 supplierId) {
    // The query is part of the path text, as the server expects it.
    const QString path = productPath(id) + QStringLiteral("/purchase-count-by-supplier?supplier_id=") + QString::number(supplierId);
    const FromJson<Json> raw;
    const ApiResponse<Json> response = co_await _api.get<Json>(path, raw);
    // An answer without purchase_count reads as 0.
    const auto count = [](const Json &data) { return JsonUtils::optInt(data, {"purchase_count"}).value_or(0); };
    co_return readAnswerData(response, count);
}

QCoro::Task<Product> ProductRepository::_updateProductServer(qint64 id, ProductUpdate body) {
    const FromJson<Product> read = &Product::fromJson;
    const QString path = productPath(id);
    const Json json = body.toJson();
    // The answer is awaited inside the try, since returning the task unawaited would let its error
    // pass this catch. Only a 409 is replaced, giving the same conflict error as a local update;
    // other errors go on unchanged.
    try {
        co_return co_await _serverPut<Product>(path, json, read);
    } catch (const ApiError &e) {
        if (e.statusCode == 409)
            throw ProductCascade::versionConflict();
        throw;
    }
}

// The server keeps a version of a product but takes none with a DELETE: the product and its
// counts are read just before it.
QCoro::Task<> ProductRepository::_deleteProductServer(Product shown, std::optional<QMap<QString, qint64>> counted) {
    std::optional<Product> stored;
    // A not-found answer leaves `stored` empty and becomes the "gone" refusal below. Any other
    // error is passed on, and no DELETE is sent.
    try {
        stored = co_await _getProductServer(shown.id);
    } catch (const ApiError &e) {
        if (!refusals().isNotFound(e))
            throw;
    }
    if (!stored)
        throw refusals().gone();
    // The counts are compared before the product, in the same order as ProductCascade::remove, so
    // a change to both asks the question again with new counts. Without `counted` the extra
    // request is skipped.
    if (counted) {
        const QMap<QString, qint64> now = co_await _getProductRelatedRecordsServer(shown.id);
        if (!sameCounts(now, *counted))
            throw StaleEdit::relatedChanged();
    }
    if (!sameProduct(*stored, shown))
        throw refusals().changedBeforeDelete();
    const QString path = productPath(shown.id);
    auto call = _serverDelete(path);
    // The product may vanish between the read above and this DELETE, so the call is given the same
    // refusals for a not-found answer.
    co_await _goneWhenNotFound(std::move(call), refusals());
}
