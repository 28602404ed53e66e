#include "stock_workspace.h"

qint64 StockWorkspace::addProduct(const QString &name, std::optional<double> stock, const QString &unit) {
    Json fields = Json::object();
    fields["name"] = JsonUtils::toStd(name);
    fields["stock"] = stock ? Json(*stock) : Json();
    fields["unit"] = JsonUtils::toStd(unit);
    fields["version"] = 1;
    const qint64 id = insertRecord(QStringLiteral("products"), fields);
    _products.insert(name, id);
    return id;
}

void StockWorkspace::removeProduct(const QString &name) {
    const qint64 id = _products.take(name);
    if (isLocal())
        execNow(QStringLiteral("DELETE FROM products WHERE id = ?"), {id});
    else
        server()->state().records[QStringLiteral("products")][workspaceId()].remove(id);
}

void StockWorkspace::setStock(const QString &name, std::optional<double> stock) {
    const qint64 id = _products.value(name);
    if (isLocal()) {
        execNow(QStringLiteral("UPDATE products SET stock = ?, version = version + 1 WHERE id = ?"),
                {stock ? QVariant(*stock) : QVariant(), id});
        return;
    }
    FakeJson &product = server()->state().records[QStringLiteral("products")][workspaceId()][id];
    product["stock"] = stock ? FakeJson(*stock) : FakeJson();
    product["version"] = product["version"].get<qint64>() + 1;
}

Json StockWorkspace::_product(const QString &name) const {
    return _products.contains(name) ? record(QStringLiteral("products"), _products.value(name)) : Json();
}

std::optional<double> StockWorkspace::stockOf(const QString &name) const {
    const Json product = _product(name);
    return product.is_object() && product["stock"].is_number() ? std::optional<double>(product["stock"].get<double>())
                                                                : std::nullopt;
}

qint64 StockWorkspace::versionOf(const QString &name) const {
    const Json product = _product(name);
    return product.is_object() && product["version"].is_number() ? product["version"].get<qint64>() : 0;
}

qint64 StockWorkspace::addCustomer(const QString &name, std::optional<qint64> workspaceId) {
    Json fields = Json::object();
    fields["name"] = JsonUtils::toStd(name);
    return insertRecord(QStringLiteral("customers"), fields, workspaceId);
}

qint64 StockWorkspace::addSupplier(const QString &name, std::optional<qint64> workspaceId) {
    Json fields = Json::object();
    fields["name"] = JsonUtils::toStd(name);
    return insertRecord(QStringLiteral("suppliers"), fields, workspaceId);
}

Rows auditRows() { return queryNow(QStringLiteral("SELECT * FROM operation_logs ORDER BY id")); }
