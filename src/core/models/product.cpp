#include "models/product.h"

#include "database/row.h"
#include "models/record_fields.h"

using namespace JsonUtils;
using namespace RecordFields;

namespace {
// Stock is a sum of typed quantities, each within the books' bounds: it may pass 10^12 where
// one figure may not, and a product whose stock did so must still be read. A thousand of the
// largest purchases, 10^15, bounds it; below that only what no figure can be is refused.
constexpr double kLargestStock = 1e15;

double stockValue(const Json &json) {
    const std::optional<double> stock = optDouble(json, {"stock"});
    if (!stock)
        return 0.0;
    const double magnitude = std::abs(*stock);
    if (!std::isfinite(*stock) || magnitude > kLargestStock || (magnitude != 0 && magnitude < kSmallestBookNumber))
        throw JsonRangeError("字段 stock 的数值超出范围");
    return *stock;
}
} // namespace

Product Product::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("产品不是 JSON 对象");
    Product p;
    p.id = reqInt(json, {"id"});
    p.userId = reqInt(json, {"userId", "user_id"});
    p.name = reqString(json, {"name"});
    p.description = optString(json, {"description"});
    p.stock = stockValue(json);
    p.unit = ProductUnit::fromString(optString(json, {"unit"}).value_or(QString()));
    p.supplierId = optInt(json, {"supplierId", "supplier_id"});
    p.version = optInt(json, {"version"}).value_or(1);
    p.createdAt = optString(json, {"created_at"});
    p.updatedAt = optString(json, {"updated_at"});
    return p;
}

Product Product::fromRow(const Row &row) {
    Product p;
    p.id = requiredInteger(row, "id");
    p.userId = requiredInteger(row, "userId");
    p.name = requiredText(row, "name");
    p.description = row.text(QStringLiteral("description"));
    p.stock = bookNumber(row, "stock").value_or(0.0);
    p.unit = ProductUnit::fromString(row.text(QStringLiteral("unit")).value_or(QString()));
    p.supplierId = row.integer(QStringLiteral("supplierId"));
    p.version = row.integer(QStringLiteral("version")).value_or(1);
    p.createdAt = row.text(QStringLiteral("created_at"));
    p.updatedAt = row.text(QStringLiteral("updated_at"));
    return p;
}

Json Product::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    j["name"] = toStd(name);
    j["description"] = textOrNull(description);
    j["stock"] = stock;
    j["unit"] = toStd(unit.displayText());
    j["supplierId"] = intOrNull(supplierId);
    j["version"] = version;
    j["created_at"] = textOrNull(createdAt);
    j["updated_at"] = textOrNull(updatedAt);
    return j;
}

namespace {
// The keys that the creation and the update body share, in their order.
Json bodyFields(const QString &name, const std::optional<QString> &description, double stock, ProductUnit unit,
                const std::optional<qint64> &supplierId) {
    Json j = Json::object();
    j["name"] = toStd(name);
    if (description)
        j["description"] = toStd(*description);
    j["stock"] = stock;
    j["unit"] = toStd(unit.displayText());
    if (supplierId)
        j["supplierId"] = *supplierId;
    return j;
}
} // namespace

Json ProductCreate::toJson() const { return bodyFields(name, description, stock, unit, supplierId); }

Json ProductUpdate::toJson() const {
    Json j = bodyFields(name, description, stock, unit, supplierId);
    j["version"] = version;
    j["syncSupplier"] = syncSupplier;
    return j;
}
