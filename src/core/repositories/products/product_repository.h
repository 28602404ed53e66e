#pragma once

#include "models/records/product.h"
#include "repositories/repository_base.h"

#include <QMap>

// The shop's products, in the local database or on the business server. Update and deletion
// reach into the purchases, sales and returns that name the product (see ProductCascade).
class ProductRepository : public RepositoryBase {
public:
    ProductRepository() = default;

    // Newest first.
    QCoro::Task<PaginatedResponse<Product>> getProducts(int page, int pageSize);
    QCoro::Task<Product> getProduct(qint64 id);
    // Fails with "产品名称已存在" ("DUPLICATE") for a name the workspace has (exact match), and
    // with "供应商不存在或无权限访问" for a supplier it does not have (0 included).
    QCoro::Task<Product> createProduct(ProductCreate body);
    // {"purchases", "sales", "returns", "total"}: the records naming the product.
    QCoro::Task<QMap<QString, qint64>> getProductRelatedRecords(qint64 id);
    // The product's purchases from one supplier; 0 on any failure (never throws).
    QCoro::Task<qint64> getProductPurchaseCountBySupplier(qint64 id, qint64 supplierId);
    // Under the version read with the product: a row that has moved on fails with
    // "VERSION_CONFLICT" (409). A rename is carried into the product's records, a supplier
    // change into its purchases when `syncSupplier` is set; all in one transaction.
    QCoro::Task<Product> updateProduct(qint64 id, ProductUpdate body);
    // Deletes the product with its purchases, sales and returns, all or nothing. `shown` is the
    // product as the list showed it, `counted` the related records its question counted
    // ({"purchases", "sales", "returns"}; none when it could not count them). Refused, with
    // nothing deleted, when the records naming the product are no longer those counted
    // (StaleEdit::relatedChanged: the screen asks again), when the product itself changed
    // ("该产品已被其他人修改，已重新加载，请核对后再删除") or is gone: locally in the delete's
    // transaction, on a server by reading the product and its counts just before the DELETE.
    QCoro::Task<> deleteProduct(const Product &shown, std::optional<QMap<QString, qint64>> counted);

    // Whether two reads of a product show the same product: every field but the two times.
    static bool sameProduct(const Product &a, const Product &b);
    // The refusals of a product's edit or delete by another member's write.
    static StaleEdit::Refusals refusals();
    // Whether the purchases, sales and returns counted now are those counted before.
    static bool sameCounts(const QMap<QString, qint64> &now, const QMap<QString, qint64> &counted);

private:
    QCoro::Task<PaginatedResponse<Product>> _getProductsLocal(int page, int pageSize);
    QCoro::Task<PaginatedResponse<Product>> _getProductsServer(int page, int pageSize);
    QCoro::Task<Product> _getProductLocal(qint64 id);
    QCoro::Task<Product> _getProductServer(qint64 id);
    QCoro::Task<Product> _createProductLocal(ProductCreate body);
    QCoro::Task<Product> _createProductServer(ProductCreate body);
    QCoro::Task<QMap<QString, qint64>> _getProductRelatedRecordsLocal(qint64 id);
    QCoro::Task<QMap<QString, qint64>> _getProductRelatedRecordsServer(qint64 id);
    QCoro::Task<qint64> _getProductPurchaseCountBySupplierLocal(qint64 id, qint64 supplierId);
    QCoro::Task<qint64> _getProductPurchaseCountBySupplierServer(qint64 id, qint64 supplierId);
    QCoro::Task<Product> _updateProductLocal(qint64 id, ProductUpdate body);
    QCoro::Task<Product> _updateProductServer(qint64 id, ProductUpdate body);
    QCoro::Task<> _deleteProductLocal(Product shown, std::optional<QMap<QString, qint64>> counted);
    QCoro::Task<> _deleteProductServer(Product shown, std::optional<QMap<QString, qint64>> counted);
};
