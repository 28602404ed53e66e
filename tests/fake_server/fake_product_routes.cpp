// Products, with the rename, supplier and delete cascades the server applies to the
// purchases, sales and returns that name a product. Records are kept in camelCase, as the
// client writes them, plus "created_at" and "updated_at".
#include "fake_record_helpers.h"

#include <array>

using namespace FakeRecords;

namespace {

const QString kProducts = QStringLiteral("products");
const QString kNoun = QStringLiteral("产品");
// The tables that follow a product's rename and deletion, and that related-records counts. Their
// names also form the reply and log keys, such as "affected_sales", "deleted_sales" and
// "sales_count".
const std::array<QString, 3> kRecordTables{QStringLiteral("purchases"), QStringLiteral("sales"), QStringLiteral("returns")};
const QStringList kUnits{QStringLiteral("斤"), QStringLiteral("公斤"), QStringLiteral("袋"), QStringLiteral("件"), QStringLiteral("瓶")};

// The refusal of a unit outside the five, of a missing stock, of a stock or supplier that is
// no number, or of a negative stock.
std::optional<FakeReply> badStockOrUnit(const FakeJson &body) {
    // The order of the checks decides which message a body with several mistakes gets: missing
    // stock, then unit, then types, then the sign. A null stock counts as missing.
    if (!body.contains("stock") || body["stock"].is_null())
        return invalid(QStringLiteral("库存不能为空"));
    // A unit that is no string reads as an empty text here, which is not among the units, so it is
    // refused too. An absent or null unit passes, and the callers then store "公斤".
    if (body.contains("unit") && !body["unit"].is_null() && !kUnits.contains(text(body, "unit").value_or(QString())))
        return invalid(QStringLiteral("单位无效"));
    if (auto refusal = badFieldTypes(body, {"stock", "supplierId"}))
        return refusal;
    // Comes after the type check, so a stock that is no number has already been refused and
    // value_or(0) hides nothing. A stock of exactly 0 is allowed.
    if (number(body, "stock").value_or(0) < 0)
        return invalid(QStringLiteral("库存不能为负数"));
    return std::nullopt;
}

// "供应商三 (ID: 3)", "未分配 (ID: null)": a supplier as the cascade information names it.
std::string supplierLabel(FakeBusinessServer &server, qint64 ws, std::optional<qint64> id) {
    // Both a missing id and 0 read as unassigned, but the id in brackets stays as given: 0 yields
    // "未分配 (ID: 0)". An id without a supplier record gets the same name with its own number.
    const QString name = partyName(server, QStringLiteral("suppliers"), ws, id && *id != 0 ? id : std::nullopt,
                                   QStringLiteral("未分配"));
    return stdText(name + QStringLiteral(" (ID: ") + (id ? QString::number(*id) : QStringLiteral("null")) + QLatin1Char(')'));
}

// Records are tied to a product by its name and not by its id. That is why a rename has to rewrite
// them and why two products of one workspace may not share a name. A record without a text
// productName matches no product.
bool namesProduct(const FakeJson &record, const QString &name) { return text(record, "productName") == name; }

// Compares the whole text, so case and surrounding spaces make a different name. The product under
// exceptId is skipped by its table key.
bool nameTaken(const Table &products, const QString &name, qint64 exceptId) {
    for (auto it = products.cbegin(); it != products.cend(); ++it)
        if (it.key() != exceptId && text(*it, "name") == name)
            return true;
    return false;
}

// The records of `table` that name the product.
qint64 countRecords(FakeBusinessServer &server, const QString &table, qint64 ws, const QString &name) {
    qint64 n = 0;
    // The qualified FakeRecords::table is needed because the parameter `table` hides the function
    // of that name.
    for (const FakeJson &record : FakeRecords::table(server, table, ws))
        n += namesProduct(record, name) ? 1 : 0;
    return n;
}

// Renames the product in its records; the cascade information of the rename, null when no
// record named it.
FakeJson renameRecords(FakeBusinessServer &server, qint64 ws, const QString &oldName, const QString &newName) {
    // Renaming a product with two purchases and one sale gives affected_purchases 2,
    // affected_sales 1, affected_returns 0 and total_affected 3.
    FakeJson info = FakeJson::object();
    info["operation"] = "product_name_sync";
    info["old_product_name"] = stdText(oldName);
    info["new_product_name"] = stdText(newName);
    qint64 total = 0;
    for (const QString &t : kRecordTables) {
        qint64 n = 0;
        for (FakeJson &record : FakeRecords::table(server, t, ws))
            if (namesProduct(record, oldName)) {
                record["productName"] = stdText(newName);
                ++n;
            }
        info[stdText(QStringLiteral("affected_") + t)] = n;
        total += n;
    }
    info["total_affected"] = total;
    return total > 0 ? info : FakeJson();
}

// Moves the product's purchases from the old supplier (0: none) to the new one.
void moveSupplier(FakeBusinessServer &server, qint64 ws, const QString &name, qint64 oldSupplier,
                  std::optional<qint64> newSupplier) {
    // A purchase whose supplierId is null or absent never matches, not even for an old supplier of
    // 0. Without a new supplier the matching purchases get null.
    for (FakeJson &record : FakeRecords::table(server, QStringLiteral("purchases"), ws))
        if (namesProduct(record, name) && integer(record, "supplierId") == oldSupplier)
            record["supplierId"] = idOrNull(newSupplier);
}

// A handler of the route's product, NOT_FOUND when the workspace has none of that id.
WorkspaceHandler onProduct(FakeBusinessServer &server, OneRecordHandler handler) {
    return onRecord(server, kProducts, notFound(kNoun), std::move(handler));
}

FakeReply listProducts(FakeBusinessServer &server, const FakeRequest &r, qint64 ws) {
    // Products with the same creation time are listed with the higher id first.
    return pageReply(newestFirst(table(server, kProducts, ws), "created_at"), r);
}

// The checks run in a fixed order: name, duplicate, supplier, then stock and unit. The first
// failure is the reply, and nothing is stored and no id drawn before all have passed.
FakeReply createProduct(FakeBusinessServer &server, const FakeRequest &r, const Caller &caller, qint64 ws) {
    const FakeJson body = r.json();
    const auto name = filledText(body, "name");
    if (!name)
        return invalid(QStringLiteral("产品名称不能为空"));
    Table &products = table(server, kProducts, ws);
    if (nameTaken(products, *name, 0))
        return FakeReply::error(400, QStringLiteral("产品名称已存在"), QStringLiteral("DUPLICATE"));
    // A supplierId sent as text reads as none here and skips the lookup; badStockOrUnit then
    // refuses it as no number.
    const auto supplierId = integer(body, "supplierId");
    if (supplierId && !exists(server, QStringLiteral("suppliers"), ws, *supplierId))
        return notFound(QStringLiteral("供应商"));
    if (auto refusal = badStockOrUnit(body))
        return *refusal;
    const qint64 id = server.state().nextRecordId++;
    const std::string now = stdText(FakeState::nowText());
    FakeJson p = FakeJson::object();
    p["id"] = id;
    p["userId"] = caller.userId;
    p["name"] = stdText(*name);
    // The description is taken over as it was sent, without a type check; null stands for one that
    // was not sent.
    p["description"] = body.contains("description") ? body["description"] : FakeJson();
    p["stock"] = number(body, "stock").value_or(0.0);
    p["unit"] = stdText(text(body, "unit").value_or(QStringLiteral("公斤")));
    p["supplierId"] = idOrNull(supplierId);
    // The client has to send this number back with its first update, which raises it to 2.
    p["version"] = 1;
    p["created_at"] = now;
    p["updated_at"] = now;
    products.insert(id, p);
    logChange(server.state(), ws, caller, "CREATE", "product", id, *name, nullptr, auditData(p));
    return FakeReply::ok(p);
}

// Works on a copy of the product and writes it back near the end, so a refusal leaves the product
// and its records untouched. All refusals must stay above the cascades, which change the other
// tables directly.
FakeReply updateProduct(FakeBusinessServer &server, const FakeRequest &r, const Caller &caller, qint64 ws, qint64 id) {
    const FakeJson body = r.json();
    Table &products = table(server, kProducts, ws);
    FakeJson p = products.value(id);
    const auto name = filledText(body, "name");
    const auto version = integer(body, "version");
    if (!name || !version)
        return invalid(QStringLiteral("产品名称和版本号不能为空"));
    // Guards against lost updates. If two clients both read version 4, the first save stores 5 and
    // the second, still sending 4, gets the 409. A stored product without a version counts as
    // version 1.
    if (*version != integer(p, "version").value_or(1))
        return FakeReply::error(409, QStringLiteral("产品已被其他操作修改，请刷新后重试"), QStringLiteral("VERSION_CONFLICT"));
    const QString oldName = text(p, "name").value_or(QString());
    if (*name != oldName && nameTaken(products, *name, id))
        return FakeReply::error(400, QStringLiteral("产品名称已存在"), QStringLiteral("DUPLICATE"));
    const auto oldSupplier = integer(p, "supplierId");
    const auto newSupplier = integer(body, "supplierId");
    // Only a changed supplier is looked up; a product can be saved again with the supplier it
    // already has.
    if (newSupplier && newSupplier != oldSupplier && !exists(server, QStringLiteral("suppliers"), ws, *newSupplier))
        return notFound(QStringLiteral("供应商"));
    if (auto refusal = badStockOrUnit(body))
        return *refusal;

    // Taken before p is changed below, as the old side of the log entry.
    const FakeJson before = auditData(p);
    FakeJson supplierInfo;
    // Null and 0 both mean no supplier, so going from one to the other is no change and yields no
    // supplier information.
    if (oldSupplier.value_or(0) != newSupplier.value_or(0)) {
        // The purchases follow the new supplier only when the body asks for it. Otherwise they
        // keep the old one, and the log just tells how many were left.
        const bool sync = body.value("syncSupplier", false);
        qint64 n = 0;
        // Counts by the old name, so it has to run before renameRecords; afterwards no purchase
        // would carry that name.
        for (const FakeJson &record : table(server, QStringLiteral("purchases"), ws))
            n += namesProduct(record, oldName) && integer(record, "supplierId") == oldSupplier.value_or(0) ? 1 : 0; // none: not counted
        supplierInfo = FakeJson::object();
        supplierInfo["operation"] = sync ? "product_supplier_sync" : "product_supplier_no_sync";
        supplierInfo[sync ? "updated_purchases" : "skipped_purchases"] = n;
        supplierInfo["old_supplier"] = supplierLabel(server, ws, oldSupplier);
        supplierInfo["new_supplier"] = supplierLabel(server, ws, newSupplier);
        if (!sync)
            supplierInfo["note"] = "用户选择不同步采购记录的供应商";
    }
    // The rename runs before the supplier move, which is why moveSupplier below is given the new
    // name. With the old name it would find no purchase after a rename.
    FakeJson cascade = *name != oldName ? renameRecords(server, ws, oldName, *name) : FakeJson();
    if (!supplierInfo.is_null()) {
        if (supplierInfo["operation"] == "product_supplier_sync")
            moveSupplier(server, ws, *name, oldSupplier.value_or(0), newSupplier);
        // A supplier change alone becomes the whole cascade, also when a rename touched no record.
        // When renamed records exist as well, it is nested under "supplier_sync" or
        // "supplier_no_sync" within the rename's information.
        if (cascade.is_null())
            cascade = supplierInfo;
        else
            cascade[supplierInfo["operation"] == "product_supplier_sync" ? "supplier_sync" : "supplier_no_sync"] = supplierInfo;
    }
    p["name"] = stdText(*name);
    // Only the description survives being left out. An omitted unit goes back to "公斤", and an
    // omitted supplierId unassigns the supplier.
    if (body.contains("description") && !body["description"].is_null())
        p["description"] = body["description"];
    p["stock"] = number(body, "stock").value_or(0.0);
    p["unit"] = stdText(text(body, "unit").value_or(QStringLiteral("公斤")));
    p["supplierId"] = idOrNull(newSupplier);
    p["version"] = *version + 1;
    p["updated_at"] = stdText(FakeState::nowText());
    products.insert(id, p);
    // The cascade goes into the old data only. As the new data has no such key, the log's change
    // map lists "cascade_info" too, with null as its new value.
    FakeJson oldData = before;
    if (!cascade.is_null())
        oldData["cascade_info"] = cascade;
    logChange(server.state(), ws, caller, "UPDATE", "product", id, *name, oldData, auditData(p));
    return FakeReply::ok(p);
}

FakeReply deleteProduct(FakeBusinessServer &server, const Caller &caller, qint64 ws, qint64 id) {
    // A copy, because the product is removed from the table before its name and old data are
    // logged.
    const FakeJson product = table(server, kProducts, ws).value(id);
    const QString name = text(product, "name").value_or(QString());
    FakeJson cascade = FakeJson::object();
    cascade["operation"] = "product_cascade_delete";
    qint64 total = 0;
    for (const QString &tableName : kRecordTables) {
        // removeIf returns how many records it removed, which is the count for the log. Unlike the
        // deletion of a party, which only clears ids, this deletes the purchases, sales and
        // returns themselves.
        const qint64 n = table(server, tableName, ws).removeIf([&name](Table::iterator it) { return namesProduct(it.value(), name); });
        cascade[stdText(QStringLiteral("deleted_") + tableName)] = n;
        total += n;
    }
    cascade["total_deleted"] = total;
    table(server, kProducts, ws).remove(id);
    FakeJson oldData = auditData(product);
    if (total > 0)
        oldData["cascade_info"] = cascade;
    logChange(server.state(), ws, caller, "DELETE", "product", id, name, oldData, nullptr);
    return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
}

} // namespace

// Listing and creating get the workspace alone, while updating and deleting go through onProduct
// first, so their functions can rely on the product being there. The lambdas hold the server by
// reference, so it must outlive its routes.
void registerProductRoutes(FakeBusinessServer &server) {
    RecordRoutes routes;
    routes.list = [&server](const FakeRequest &r, const Match &, const Caller &, qint64 ws) { return listProducts(server, r, ws); };
    routes.create = [&server](const FakeRequest &r, const Match &, const Caller &caller, qint64 ws) {
        return createProduct(server, r, caller, ws);
    };
    routes.update = onProduct(server, [&server](const FakeRequest &r, const Caller &caller, qint64 ws, Table &, qint64 id) {
        return updateProduct(server, r, caller, ws, id);
    });
    routes.remove = onProduct(server, [&server](const FakeRequest &, const Caller &caller, qint64 ws, Table &, qint64 id) {
        return deleteProduct(server, caller, ws, id);
    });
    registerRecordRoutes(server, kProducts, routes);

    server.route("GET", QStringLiteral("/api/products/(\\d+)"),
                 inWorkspace(server, onProduct(server, [](const FakeRequest &, const Caller &, qint64, Table &products, qint64 id) {
                     return FakeReply::ok(products.value(id));
                 })));
    server.route("GET", QStringLiteral("/api/products/(\\d+)/related-records"),
                 inWorkspace(server, onProduct(server, [&server](const FakeRequest &, const Caller &, qint64 ws, Table &products, qint64 id) {
                     // The counts go by the product's present name. Two purchases and one sale
                     // give purchases_count 2, sales_count 1, returns_count 0 and total 3.
                     const QString name = text(products.value(id), "name").value_or(QString());
                     FakeJson data = FakeJson::object();
                     qint64 total = 0;
                     for (const QString &tableName : kRecordTables) {
                         const qint64 n = countRecords(server, tableName, ws, name);
                         data[stdText(tableName + QStringLiteral("_count"))] = n;
                         total += n;
                     }
                     data["total"] = total;
                     return FakeReply::ok(data);
                 })));
    server.route("GET", QStringLiteral("/api/products/(\\d+)/purchase-count-by-supplier"),
                 inWorkspace(server, onProduct(server, [&server](const FakeRequest &r, const Caller &, qint64 ws, Table &products, qint64 id) {
                     bool ok = false;
                     // A missing, empty or non-numeric supplier_id leaves ok false and is refused.
                     // The id is not looked up among the suppliers, so an unknown one that no
                     // purchase names simply counts 0.
                     const qint64 supplierId = r.queryValue(QStringLiteral("supplier_id")).toLongLong(&ok, 10);
                     if (!ok)
                         return invalid(QStringLiteral("缺少供应商ID"));
                     const QString name = text(products.value(id), "name").value_or(QString());
                     qint64 n = 0;
                     // Purchases without a whole-number supplierId are left out, even when the
                     // query asks for supplier 0.
                     for (const FakeJson &record : table(server, QStringLiteral("purchases"), ws))
                         n += namesProduct(record, name) && integer(record, "supplierId") == supplierId ? 1 : 0;
                     FakeJson data = FakeJson::object();
                     data["purchase_count"] = n;
                     return FakeReply::ok(data);
                 })));
}
