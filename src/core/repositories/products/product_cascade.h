#pragma once

// The local product update and deletion, as the bodies of one database transaction each: they
// reach into the purchases, sales and returns that name the product, and record what they did
// there as "cascade_info" in the old data of the product's audit-log row, which they write in
// the same transaction.

#include "models/api_error.h"
#include "models/records/product.h"
#include "repositories/repository_base.h"

#include <QMap>

#include <optional>

class Db;
class Row;

class ProductCascade {
public:
    // Checks the update (row, version, free name, supplier), renames the product's records,
    // moves its purchases to the new supplier when asked, writes the product row under its
    // version and the audit-log row. Returns the row after the update. Throws ApiError for a
    // failed check or a row that has moved on; the caller's transaction then rolls back.
    static Row update(Db &d, const LocalScope &scope, qint64 id, const ProductUpdate &body, const QString &now);
    // Deletes the product's purchases, sales and returns, then the product, and writes the
    // audit-log row; refused first as ProductRepository::deleteProduct says, when the product is
    // gone, its counts differ from `counted` or it differs from `shown`.
    static void remove(Db &d, const LocalScope &scope, const Product &shown,
                       const std::optional<QMap<QString, qint64>> &counted);

    // "供应商三 (ID: 3)"; "未分配 (ID: null)" without a supplier; "未分配 (ID: 0)" for id 0 or
    // an id no supplier has. The name is looked up by the id alone.
    static QString supplierLabel(Db &d, std::optional<qint64> supplierId);

    // "产品已被其他操作修改，请刷新后重试", "VERSION_CONFLICT", 409.
    static ApiError versionConflict();
};
