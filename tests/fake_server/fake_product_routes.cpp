// Products, with the rename, supplier and delete cascades the server applies to the
// purchases, sales and returns that name a product. Records are kept in camelCase, as the
// client writes them, plus "created_at" and "updated_at".
#include "fake_record_helpers.h"

#include <array>

using namespace FakeRecords;

namespace {

const QString kProducts = QStringLiteral("products");
const QString kNoun = QStringLiteral("产品");
const std::array<QString, 3> kRecordTables{QStringLiteral("purchases"), QStringLiteral("sales"), QStringLiteral("returns")};

bool namesProduct(const FakeJson &record, const QString &name) { return text(record, "productName") == name; }

bool nameTaken(const Table &products, const QString &name, qint64 exceptId) {
    for (auto it = products.cbegin(); it != products.cend(); ++it)
        if (it.key() != exceptId && text(*it, "name") == name)
            return true;
    return false;
}

// The records of `table` that name the product.
qint64 countRecords(FakeBusinessServer &server, const QString &table, qint64 ws, const QString &name) {
    qint64 n = 0;
    for (const FakeJson &record : FakeRecords::table(server, table, ws))
        n += namesProduct(record, name) ? 1 : 0;
    return n;
}

void renameRecords(FakeBusinessServer &server, qint64 ws, const QString &oldName, const QString &newName) {
    for (const QString &t : kRecordTables)
        for (FakeJson &record : FakeRecords::table(server, t, ws))
            if (namesProduct(record, oldName))
                record["productName"] = stdText(newName);
}

// Moves the product's purchases from the old supplier (0: none) to the new one.
void moveSupplier(FakeBusinessServer &server, qint64 ws, const QString &name, qint64 oldSupplier,
                  std::optional<qint64> newSupplier) {
    for (FakeJson &record : FakeRecords::table(server, QStringLiteral("purchases"), ws))
        if (namesProduct(record, name) && integer(record, "supplierId") == oldSupplier)
            record["supplierId"] = idOrNull(newSupplier);
}

// A handler of the route's product, NOT_FOUND when the workspace has none of that id.
WorkspaceHandler onProduct(FakeBusinessServer &server, OneRecordHandler handler) {
    return onRecord(server, kProducts, notFound(kNoun), std::move(handler));
}

FakeReply listProducts(FakeBusinessServer &server, const FakeRequest &r, qint64 ws) {
    QList<FakeJson> rows = table(server, kProducts, ws).values();
    sortNewestFirst(rows, "created_at");
    return pageReply(rows, r);
}

FakeReply createProduct(FakeBusinessServer &server, const FakeRequest &r, const Caller &caller, qint64 ws) {
    const FakeJson body = r.json();
    const auto name = text(body, "name");
    if (!name)
        return invalid(QStringLiteral("产品名称不能为空"));
    Table &products = table(server, kProducts, ws);
    if (nameTaken(products, *name, 0))
        return FakeReply::error(400, QStringLiteral("产品名称已存在"), QStringLiteral("DUPLICATE"));
    const auto supplierId = integer(body, "supplierId");
    if (supplierId && !exists(server, QStringLiteral("suppliers"), ws, *supplierId))
        return notFound(QStringLiteral("供应商"));
    const qint64 id = server.state().nextRecordId++;
    const std::string now = stdText(FakeState::nowText());
    FakeJson p = FakeJson::object();
    p["id"] = id;
    p["userId"] = caller.userId;
    p["name"] = stdText(*name);
    p["description"] = body.contains("description") ? body["description"] : FakeJson();
    p["stock"] = number(body, "stock").value_or(0.0);
    p["unit"] = stdText(text(body, "unit").value_or(QStringLiteral("公斤")));
    p["supplierId"] = idOrNull(supplierId);
    p["version"] = 1;
    p["created_at"] = now;
    p["updated_at"] = now;
    products.insert(id, p);
    return FakeReply::ok(p);
}

FakeReply updateProduct(FakeBusinessServer &server, const FakeRequest &r, qint64 ws, qint64 id) {
    const FakeJson body = r.json();
    Table &products = table(server, kProducts, ws);
    FakeJson p = products.value(id);
    const auto name = text(body, "name");
    const auto version = integer(body, "version");
    if (!name || !version)
        return invalid(QStringLiteral("产品名称和版本号不能为空"));
    if (*version != integer(p, "version").value_or(1))
        return FakeReply::error(409, QStringLiteral("产品已被其他操作修改，请刷新后重试"), QStringLiteral("VERSION_CONFLICT"));
    const QString oldName = text(p, "name").value_or(QString());
    if (*name != oldName && nameTaken(products, *name, id))
        return FakeReply::error(400, QStringLiteral("产品名称已存在"), QStringLiteral("DUPLICATE"));
    const auto oldSupplier = integer(p, "supplierId");
    const auto newSupplier = integer(body, "supplierId");
    if (newSupplier && newSupplier != oldSupplier && !exists(server, QStringLiteral("suppliers"), ws, *newSupplier))
        return notFound(QStringLiteral("供应商"));

    if (*name != oldName)
        renameRecords(server, ws, oldName, *name);
    if (oldSupplier.value_or(0) != newSupplier.value_or(0) && body.value("syncSupplier", false))
        moveSupplier(server, ws, *name, oldSupplier.value_or(0), newSupplier);
    p["name"] = stdText(*name);
    if (body.contains("description") && !body["description"].is_null())
        p["description"] = body["description"];
    p["stock"] = number(body, "stock").value_or(0.0);
    p["unit"] = stdText(text(body, "unit").value_or(QStringLiteral("公斤")));
    p["supplierId"] = idOrNull(newSupplier);
    p["version"] = *version + 1;
    p["updated_at"] = stdText(FakeState::nowText());
    products.insert(id, p);
    return FakeReply::ok(p);
}

FakeReply deleteProduct(FakeBusinessServer &server, qint64 ws, qint64 id) {
    const QString name = text(table(server, kProducts, ws).value(id), "name").value_or(QString());
    for (const QString &tableName : kRecordTables)
        table(server, tableName, ws).removeIf([&name](Table::iterator it) { return namesProduct(it.value(), name); });
    table(server, kProducts, ws).remove(id);
    return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
}

} // namespace

void registerProductRoutes(FakeBusinessServer &server) {
    RecordRoutes routes;
    routes.list = [&server](const FakeRequest &r, const Match &, const Caller &, qint64 ws) { return listProducts(server, r, ws); };
    routes.create = [&server](const FakeRequest &r, const Match &, const Caller &caller, qint64 ws) {
        return createProduct(server, r, caller, ws);
    };
    routes.update = onProduct(server, [&server](const FakeRequest &r, const Caller &, qint64 ws, Table &, qint64 id) {
        return updateProduct(server, r, ws, id);
    });
    routes.remove = onProduct(server, [&server](const FakeRequest &, const Caller &, qint64 ws, Table &, qint64 id) {
        return deleteProduct(server, ws, id);
    });
    registerRecordRoutes(server, kProducts, routes);

    server.route("GET", QStringLiteral("/api/products/(\\d+)"),
                 inWorkspace(server, onProduct(server, [](const FakeRequest &, const Caller &, qint64, Table &products, qint64 id) {
                     return FakeReply::ok(products.value(id));
                 })));
    server.route("GET", QStringLiteral("/api/products/(\\d+)/related-records"),
                 inWorkspace(server, onProduct(server, [&server](const FakeRequest &, const Caller &, qint64 ws, Table &products, qint64 id) {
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
                     const qint64 supplierId = r.queryValue(QStringLiteral("supplier_id")).toLongLong(&ok, 10);
                     if (!ok)
                         return invalid(QStringLiteral("缺少供应商ID"));
                     const QString name = text(products.value(id), "name").value_or(QString());
                     qint64 n = 0;
                     for (const FakeJson &record : table(server, QStringLiteral("purchases"), ws))
                         n += namesProduct(record, name) && integer(record, "supplierId") == supplierId ? 1 : 0;
                     FakeJson data = FakeJson::object();
                     data["purchase_count"] = n;
                     return FakeReply::ok(data);
                 })));
}
