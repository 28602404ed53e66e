#include "models/records/product.h"

#include "database/row.h"
#include "models/records/record_fields.h"

using namespace JsonUtils;
using namespace RecordFields;

namespace {
// Stock is held to the bounds of every figure of the books, as the local row reader holds it:
// the stock moves of both storage modes refuse to carry it past them, and the whole-file check
// of a restore takes no other stock, so a stock read here is one a backup can give back.
double stockValue(const Json &json) { return optBookNumber(json, {"stock"}).value_or(0.0); }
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

namespace {
// Where a product's columns are in the rows of one statement (RecordFields::columnsOf).
struct ProductColumns {
    qsizetype id, userId, name, description, stock, unit, supplierId, version, createdAt, updatedAt;
    explicit ProductColumns(const Row &row)
        : id(row.columnIndex(u"id")), userId(row.columnIndex(u"userId")), name(row.columnIndex(u"name")),
          description(row.columnIndex(u"description")), stock(row.columnIndex(u"stock")), unit(row.columnIndex(u"unit")),
          supplierId(row.columnIndex(u"supplierId")), version(row.columnIndex(u"version")),
          createdAt(row.columnIndex(u"created_at")), updatedAt(row.columnIndex(u"updated_at")) {}
};
} // namespace

Product Product::fromRow(const Row &row) {
    const ProductColumns &c = columnsOf<ProductColumns>(row);
    Product p;
    p.id = requiredInteger(row, c.id, "id");
    p.userId = requiredInteger(row, c.userId, "userId");
    p.name = requiredText(row, c.name, "name");
    p.description = row.textAt(c.description);
    p.stock = bookNumber(row, c.stock, "stock").value_or(0.0);
    p.unit = ProductUnit::fromString(row.textAt(c.unit).value_or(QString()));
    p.supplierId = row.integerAt(c.supplierId);
    p.version = row.integerAt(c.version).value_or(1);
    p.createdAt = row.textAt(c.createdAt);
    p.updatedAt = row.textAt(c.updatedAt);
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
