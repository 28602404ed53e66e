/*
 * Carries a local product's update and deletion through the purchases, sales and returns, which
 * point to a product by its name and not by its id. Both operations read the stored row, run their
 * checks before the first write, change the related records, write or delete the product row and
 * end with the audit-log row. A failure can still be thrown after records have changed, so both
 * must run inside a transaction of the caller's. The refusals and comparisons for a deletion come
 * from ProductRepository, which uses the same ones against a server.
 */
#include "repositories/products/product_cascade.h"

#include "database/db.h"
#include "repositories/products/product_repository.h"
#include "repositories/stale_edit.h"

#include <array>

namespace {

const QString kNoun = QStringLiteral("产品");

// The columns copied into the audit log's old and new data. The two times are left out, as
// ProductRepository's log data for a creation leaves them out.
const QStringList kLogColumns{QStringLiteral("id"),    QStringLiteral("userId"),     QStringLiteral("name"),
                              QStringLiteral("description"), QStringLiteral("stock"), QStringLiteral("unit"),
                              QStringLiteral("supplierId"),  QStringLiteral("version")};

// The tables whose records name a product, in the order every cascade visits them.
const std::array<QString, 3> kProductRecordTables{QStringLiteral("purchases"), QStringLiteral("sales"), QStringLiteral("returns")};

// The id alone is not enough: a product of another user or workspace gives no row, just as a
// missing one does.
std::optional<Row> productRow(Db &d, const LocalScope &scope, qint64 id) {
    return d.queryFirst(QStringLiteral("SELECT * FROM products WHERE id = ? AND userId = ? AND workspaceId = ?"),
                        {id, scope.userId, scope.workspaceId});
}

Row requireProduct(Db &d, const LocalScope &scope, qint64 id) {
    auto row = productRow(d, scope, id);
    if (!row)
        throw RepositoryBase::notFound(kNoun);
    return *row;
}

// An absent id becomes an empty QVariant, the value bound for NULL. An id of 0 stays 0.
QVariant idOrNull(std::optional<qint64> id) { return id ? QVariant(*id) : QVariant(); }

// How many records of `table` name the product.
qint64 countRecords(Db &d, const QString &table, const QString &name, const LocalScope &scope) {
    // A table name cannot be a bound parameter, so it is put into the text; it comes from the
    // fixed table list, while the name and scope are bound.
    return d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM %1 WHERE productName = ? AND userId = ? AND workspaceId = ?")
                        .arg(table),
                    {name, scope.userId, scope.workspaceId})
        .toLongLong();
}

// Renames the product's records; returns variant 1 when at least one record changed.
std::optional<Json> renameRecords(Db &d, const LocalScope &scope, const QString &oldName, const QString &newName) {
    // The slots follow kProductRecordTables: 0 is purchases, 1 sales, 2 returns. The keys below
    // rely on that order, so a reordered list would label the counts wrongly. With 2 purchases, 3
    // sales and no returns renamed, total_affected is 5.
    std::array<qint64, 3> changed{};
    for (std::size_t i = 0; i < kProductRecordTables.size(); ++i)
        changed[i] = d.exec(QStringLiteral("UPDATE %1 SET productName = ? WHERE productName = ? AND userId = ? AND workspaceId = ?")
                                .arg(kProductRecordTables[i]),
                            {newName, oldName, scope.userId, scope.workspaceId});
    const qint64 total = changed[0] + changed[1] + changed[2];
    if (total < 1)
        return std::nullopt;
    Json info = Json::object();
    info["operation"] = "product_name_sync";
    info["old_product_name"] = JsonUtils::toStd(oldName);
    info["new_product_name"] = JsonUtils::toStd(newName);
    info["affected_purchases"] = changed[0];
    info["affected_sales"] = changed[1];
    info["affected_returns"] = changed[2];
    info["total_affected"] = total;
    return info;
}

// Counts the product's purchases from the old supplier and, when asked, moves them to the new
// one; returns variant 2 or 3.
Json moveSupplier(Db &d, const LocalScope &scope, const QString &name, std::optional<qint64> oldSupplier,
                  const ProductUpdate &body) {
    const QString oldLabel = ProductCascade::supplierLabel(d, oldSupplier);
    const QString newLabel = ProductCascade::supplierLabel(d, body.supplierId);
    // These values serve both statements: they fill the count's conditions as they stand, and the
    // UPDATE's conditions after the new supplier is put in front. An absent old supplier is
    // matched as 0.
    const QVariantList match{name, scope.userId, scope.workspaceId, oldSupplier.value_or(0)};
    const qint64 count = d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM purchases WHERE productName = ? AND userId = ? "
                                                 "AND workspaceId = ? AND supplierId = ?"),
                                  match)
                             .toLongLong();
    Json info = Json::object();
    // Without the sync the purchases keep their old supplier, and the count only records how many
    // were left alone.
    if (body.syncSupplier) {
        if (count > 0)
            d.exec(QStringLiteral("UPDATE purchases SET supplierId = ? WHERE productName = ? AND userId = ? AND workspaceId = ? "
                                  "AND supplierId = ?"),
                   QVariantList{idOrNull(body.supplierId)} + match);
        info["operation"] = "product_supplier_sync";
        info["updated_purchases"] = count;
    } else {
        info["operation"] = "product_supplier_no_sync";
        info["skipped_purchases"] = count;
    }
    info["old_supplier"] = JsonUtils::toStd(oldLabel);
    info["new_supplier"] = JsonUtils::toStd(newLabel);
    if (!body.syncSupplier)
        info["note"] = "用户选择不同步采购记录的供应商";
    return info;
}


} // namespace

// One error for three cases: the version check, a guarded UPDATE that hits no row, and a server's
// 409 in ProductRepository. The user sees the same text in each.
ApiError ProductCascade::versionConflict() {
    return ApiError(QStringLiteral("产品已被其他操作修改，请刷新后重试"), QString(ErrorCodes::versionConflict), 409);
}

QString ProductCascade::supplierLabel(Db &d, std::optional<qint64> supplierId) {
    QString name = QStringLiteral("未分配");
    if (supplierId && *supplierId != 0) {
        const QVariant found = d.scalar(QStringLiteral("SELECT name FROM suppliers WHERE id = ?"), {*supplierId});
        if (!found.isNull())
            name = found.toString();
    }
    return name + QStringLiteral(" (ID: ") + (supplierId ? QString::number(*supplierId) : QStringLiteral("null")) +
           QStringLiteral(")");
}

Row ProductCascade::update(Db &d, const LocalScope &scope, qint64 id, const ProductUpdate &body, const QString &now) {
    const Row old = requireProduct(d, scope, id);
    const qint64 oldVersion = old.integer(QStringLiteral("version")).value_or(1);
    // The form must send the version it was opened with. If the row is at 5 and the form sends 4,
    // the update stops here before anything is written.
    if (body.version != oldVersion)
        throw versionConflict();
    const QString oldName = old.text(QStringLiteral("name")).value_or(QString());
    // Looked up only for a changed name, with the product's own id excluded. Records name products
    // by text, so two products sharing a name in one workspace would share their records.
    if (body.name != oldName &&
        d.queryFirst(QStringLiteral("SELECT id FROM products WHERE userId = ? AND workspaceId = ? AND name = ? AND id != ?"),
                     {scope.userId, scope.workspaceId, body.name, id}))
        throw RepositoryBase::duplicate(kNoun);
    const std::optional<qint64> oldSupplier = old.integer(QStringLiteral("supplierId"));
    // An unchanged supplier is not checked again, so a product whose supplier can no longer be
    // found can still be saved with its other changes.
    if (body.supplierId && body.supplierId != oldSupplier &&
        !RepositoryBase::rowExists(d, QStringLiteral("suppliers"), *body.supplierId, scope))
        throw RepositoryBase::notFound(QStringLiteral("供应商"));

    std::optional<Json> cascade;
    if (body.name != oldName)
        cascade = renameRecords(d, scope, oldName, body.name);
    // NULL and 0 both count as no supplier here, so going from 0 to none moves no purchases and
    // logs no move.
    if (oldSupplier.value_or(0) != body.supplierId.value_or(0)) {
        // The purchases already carry the new name after the rename above, so the move must search
        // by body.name; the old name would match none of them.
        const Json move = moveSupplier(d, scope, body.name, oldSupplier, body);
        // When both the name and the supplier change, the rename stays at the top level of
        // cascade_info and the move is nested in it. A move alone takes the top level itself.
        if (cascade)
            (*cascade)[body.syncSupplier ? "supplier_sync" : "supplier_no_sync"] = move;
        else
            cascade = move;
    }

    // Each entry here needs its value at the same position in args, with the four values of the
    // WHERE clause last. Version 4 is written as 5.
    QStringList sets{QStringLiteral("version = ?"), QStringLiteral("updated_at = ?"), QStringLiteral("name = ?")};
    QVariantList args{oldVersion + 1, now, body.name};
    // An absent description leaves the stored one alone, whereas an absent supplier is written as
    // NULL.
    if (body.description) {
        sets << QStringLiteral("description = ?");
        args << *body.description;
    }
    sets << QStringLiteral("stock = ?") << QStringLiteral("unit = ?") << QStringLiteral("supplierId = ?");
    args << body.stock << body.unit.displayText() << idOrNull(body.supplierId);
    args << id << scope.userId << scope.workspaceId << oldVersion;
    // A row without a version reads as version 1, so the guard compares it as 1 too.
    const int written = d.exec(QStringLiteral("UPDATE products SET %1 WHERE id = ? AND userId = ? AND workspaceId = ? "
                                              "AND COALESCE(version, 1) = ?")
                                   .arg(sets.join(QStringLiteral(", "))),
                               args);
    // No row matched the guard, so the version has moved on. Throwing also makes the caller's
    // transaction undo the renames and moves above.
    if (written == 0)
        throw versionConflict();
    // Read back so that the result and the log's new data show what the table now holds.
    const Row after = requireProduct(d, scope, id);

    RepositoryBase::logInJob(d, scope, kNoun, OperationType::update, [&] {
        Json oldData = RepositoryBase::rowData(old, kLogColumns);
        if (cascade)
            oldData["cascade_info"] = *cascade;
        return AuditEntry{id,          after.text(QStringLiteral("name")).value_or(QString()), EntityType::product, {},
                          std::nullopt, oldData, RepositoryBase::rowData(after, kLogColumns)};
    });
    return after;
}

void ProductCascade::remove(Db &d, const LocalScope &scope, const Product &shown,
                            const std::optional<QMap<QString, qint64>> &counted) {
    const qint64 id = shown.id;
    const std::optional<Row> found = productRow(d, scope, id);
    if (!found)
        throw ProductRepository::refusals().gone();
    const Row old = *found;
    // The related records are found by the stored name, not by the one the list showed.
    const QString name = old.text(QStringLiteral("name")).value_or(QString());
    Json oldData = RepositoryBase::rowData(old, kLogColumns);
    std::array<qint64, 3> counts{};
    QMap<QString, qint64> countsNow;
    for (std::size_t i = 0; i < kProductRecordTables.size(); ++i) {
        counts[i] = countRecords(d, kProductRecordTables[i], name, scope);
        countsNow.insert(kProductRecordTables[i], counts[i]);
    }
    // The counts first: another member's sale changes the product's stock as well, and what the
    // user must see again then is the question with the new count.
    if (counted && !ProductRepository::sameCounts(countsNow, *counted))
        throw StaleEdit::relatedChanged();
    if (!ProductRepository::sameProduct(Product::fromRow(old), shown))
        throw ProductRepository::refusals().changedBeforeDelete();
    for (std::size_t i = 0; i < kProductRecordTables.size(); ++i)
        if (counts[i] > 0)
            d.exec(QStringLiteral("DELETE FROM %1 WHERE productName = ? AND userId = ? AND workspaceId = ?").arg(kProductRecordTables[i]),
                   {name, scope.userId, scope.workspaceId});
    const qint64 total = counts[0] + counts[1] + counts[2];
    // A product without related records gets an audit-log row without cascade_info.
    if (total > 0) {
        Json info = Json::object();
        info["operation"] = "product_cascade_delete";
        info["deleted_purchases"] = counts[0];
        info["deleted_sales"] = counts[1];
        info["deleted_returns"] = counts[2];
        info["total_deleted"] = total;
        oldData["cascade_info"] = info;
    }
    if (d.exec(QStringLiteral("DELETE FROM products WHERE id = ? AND userId = ? AND workspaceId = ?"),
               {id, scope.userId, scope.workspaceId}) == 0)
        throw RepositoryBase::deleteFailed(kNoun);
    RepositoryBase::logInJob(d, scope, kNoun, OperationType::delete_, [&] {
        return AuditEntry{id, name, EntityType::product, {}, std::nullopt, oldData, std::nullopt};
    });
}
