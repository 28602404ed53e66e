// Products, with the rename, supplier and delete cascades the server applies to the
// purchases, sales and returns that name a product. Records are kept in camelCase, as the
// client writes them, plus "created_at" and "updated_at".
#include "fake_record_helpers.h"

#include <algorithm>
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

// The product of the route's id in the caller's workspace, or the reply that refuses it.
struct Target {
    qint64 ws = 0;
    qint64 id = 0;
    std::optional<FakeReply> refusal;
};
Target target(FakeBusinessServer &server, const FakeBusinessServer::Match &m, const FakeBusinessServer::Caller &caller) {
    Target t;
    if ((t.refusal = workspaceRefusal(server, caller)))
        return t;
    t.ws = *caller.workspaceId;
    t.id = m.captured(1).toLongLong();
    if (!exists(server, kProducts, t.ws, t.id))
        t.refusal = notFound(kNoun);
    return t;
}

FakeReply listProducts(FakeBusinessServer &server, const FakeRequest &r, const FakeBusinessServer::Caller &caller) {
    if (auto refusal = workspaceRefusal(server, caller))
        return *refusal;
    QList<FakeJson> rows = table(server, kProducts, *caller.workspaceId).values();
    std::stable_sort(rows.begin(), rows.end(), [](const FakeJson &a, const FakeJson &b) {
        const QString ta = text(a, "created_at").value_or(QString()), tb = text(b, "created_at").value_or(QString());
        return ta != tb ? ta > tb : integer(a, "id") > integer(b, "id");
    });
    const auto data = page(rows, r);
    return data ? FakeReply::ok(*data) : invalid(QStringLiteral("分页参数无效"));
}

FakeReply createProduct(FakeBusinessServer &server, const FakeRequest &r, const FakeBusinessServer::Caller &caller) {
    if (auto refusal = workspaceRefusal(server, caller))
        return *refusal;
    const qint64 ws = *caller.workspaceId;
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

FakeReply updateProduct(FakeBusinessServer &server, const FakeRequest &r, const FakeBusinessServer::Match &m,
                        const FakeBusinessServer::Caller &caller) {
    const Target t = target(server, m, caller);
    if (t.refusal)
        return *t.refusal;
    const FakeJson body = r.json();
    Table &products = table(server, kProducts, t.ws);
    FakeJson p = products.value(t.id);
    const auto name = text(body, "name");
    const auto version = integer(body, "version");
    if (!name || !version)
        return invalid(QStringLiteral("产品名称和版本号不能为空"));
    if (*version != integer(p, "version").value_or(1))
        return FakeReply::error(409, QStringLiteral("产品已被其他操作修改，请刷新后重试"), QStringLiteral("VERSION_CONFLICT"));
    const QString oldName = text(p, "name").value_or(QString());
    if (*name != oldName && nameTaken(products, *name, t.id))
        return FakeReply::error(400, QStringLiteral("产品名称已存在"), QStringLiteral("DUPLICATE"));
    const auto oldSupplier = integer(p, "supplierId");
    const auto newSupplier = integer(body, "supplierId");
    if (newSupplier && newSupplier != oldSupplier && !exists(server, QStringLiteral("suppliers"), t.ws, *newSupplier))
        return notFound(QStringLiteral("供应商"));

    if (*name != oldName)
        renameRecords(server, t.ws, oldName, *name);
    if (oldSupplier.value_or(0) != newSupplier.value_or(0) && body.value("syncSupplier", false))
        moveSupplier(server, t.ws, *name, oldSupplier.value_or(0), newSupplier);
    p["name"] = stdText(*name);
    if (body.contains("description") && !body["description"].is_null())
        p["description"] = body["description"];
    p["stock"] = number(body, "stock").value_or(0.0);
    p["unit"] = stdText(text(body, "unit").value_or(QStringLiteral("公斤")));
    p["supplierId"] = idOrNull(newSupplier);
    p["version"] = *version + 1;
    p["updated_at"] = stdText(FakeState::nowText());
    products.insert(t.id, p);
    return FakeReply::ok(p);
}

FakeReply deleteProduct(FakeBusinessServer &server, const FakeBusinessServer::Match &m, const FakeBusinessServer::Caller &caller) {
    const Target t = target(server, m, caller);
    if (t.refusal)
        return *t.refusal;
    const QString name = text(table(server, kProducts, t.ws).value(t.id), "name").value_or(QString());
    for (const QString &tableName : kRecordTables)
        table(server, tableName, t.ws).removeIf([&name](Table::iterator it) { return namesProduct(it.value(), name); });
    table(server, kProducts, t.ws).remove(t.id);
    return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
}

} // namespace

void registerProductRoutes(FakeBusinessServer &server) {
    server.route("GET", QStringLiteral("/api/products"), [&server](const FakeRequest &r, const auto &, const auto &caller) {
        return listProducts(server, r, caller);
    });
    server.route("POST", QStringLiteral("/api/products"), [&server](const FakeRequest &r, const auto &, const auto &caller) {
        return createProduct(server, r, caller);
    });
    server.route("GET", QStringLiteral("/api/products/(\\d+)"), [&server](const FakeRequest &, const auto &m, const auto &caller) {
        const Target t = target(server, m, caller);
        return t.refusal ? *t.refusal : FakeReply::ok(table(server, kProducts, t.ws).value(t.id));
    });
    server.route("PUT", QStringLiteral("/api/products/(\\d+)"), [&server](const FakeRequest &r, const auto &m, const auto &caller) {
        return updateProduct(server, r, m, caller);
    });
    server.route("DELETE", QStringLiteral("/api/products/(\\d+)"), [&server](const FakeRequest &, const auto &m, const auto &caller) {
        return deleteProduct(server, m, caller);
    });
    server.route("GET", QStringLiteral("/api/products/(\\d+)/related-records"),
                 [&server](const FakeRequest &, const auto &m, const auto &caller) {
                     const Target t = target(server, m, caller);
                     if (t.refusal)
                         return *t.refusal;
                     const QString name = text(table(server, kProducts, t.ws).value(t.id), "name").value_or(QString());
                     FakeJson data = FakeJson::object();
                     qint64 total = 0;
                     for (const QString &tableName : kRecordTables) {
                         const qint64 n = countRecords(server, tableName, t.ws, name);
                         data[stdText(tableName + QStringLiteral("_count"))] = n;
                         total += n;
                     }
                     data["total"] = total;
                     return FakeReply::ok(data);
                 });
    server.route("GET", QStringLiteral("/api/products/(\\d+)/purchase-count-by-supplier"),
                 [&server](const FakeRequest &r, const auto &m, const auto &caller) {
                     const Target t = target(server, m, caller);
                     if (t.refusal)
                         return *t.refusal;
                     bool ok = false;
                     const qint64 supplierId = r.queryValue(QStringLiteral("supplier_id")).toLongLong(&ok, 10);
                     if (!ok)
                         return invalid(QStringLiteral("缺少供应商ID"));
                     const QString name = text(table(server, kProducts, t.ws).value(t.id), "name").value_or(QString());
                     qint64 n = 0;
                     for (const FakeJson &record : table(server, QStringLiteral("purchases"), t.ws))
                         n += namesProduct(record, name) && integer(record, "supplierId") == supplierId ? 1 : 0;
                     FakeJson data = FakeJson::object();
                     data["purchase_count"] = n;
                     return FakeReply::ok(data);
                 });
}
