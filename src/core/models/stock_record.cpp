#include "models/stock_record.h"

using namespace JsonUtils;

namespace {

Json optionalJson(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }
Json optionalJson(const std::optional<double> &v) { return v ? Json(*v) : Json(); }
Json optionalJson(const std::optional<QString> &v) { return v ? Json(toStd(*v)) : Json(); }

// Writes the kind's three fields in its order; `keep` decides whether a null is written.
template <typename Source>
void putKindFields(Json &j, const StockRecordKeys &keys, const Source &s, bool keepNulls) {
    auto put = [&j, keepNulls](const char *key, Json value) {
        if (keepNulls || !value.is_null())
            j[key] = std::move(value);
    };
    if (keys.dateBeforeParty) {
        put(keys.date, optionalJson(s.date));
        put(keys.party, optionalJson(s.partyId));
    } else {
        put(keys.party, optionalJson(s.partyId));
        put(keys.date, optionalJson(s.date));
    }
    put(keys.total, optionalJson(s.total));
    put("note", optionalJson(s.note));
}

} // namespace

StockRecord StockRecord::fromJson(const Json &json, const StockRecordKeys &keys) {
    if (!json.is_object())
        throw JsonTypeError("记录不是 JSON 对象");
    StockRecord r;
    r.id = reqInt(json, {"id"});
    r.userId = reqInt(json, {"userId", "user_id"});
    r.productName = reqString(json, {"productName", "product_name"});
    r.quantity = optDouble(json, {"quantity"}).value_or(0);
    r.partyId = optInt(json, {keys.party, keys.partySnake});
    r.date = optString(json, {keys.date, keys.dateSnake});
    r.total = optDouble(json, {keys.total, keys.totalSnake});
    r.note = optString(json, {"note"});
    r.created_at = optString(json, {"created_at"});
    return r;
}

StockRecord StockRecord::fromRow(const Row &row, const StockRecordKeys &keys) {
    StockRecord r;
    r.id = row.integer(QStringLiteral("id")).value_or(0);
    r.userId = row.integer(QStringLiteral("userId")).value_or(0);
    r.productName = row.text(QStringLiteral("productName")).value_or(QString());
    r.quantity = row.real(QStringLiteral("quantity")).value_or(0);
    r.partyId = row.integer(QLatin1String(keys.party));
    r.date = row.text(QLatin1String(keys.date));
    r.total = row.real(QLatin1String(keys.total));
    r.note = row.text(QStringLiteral("note"));
    r.created_at = row.text(QStringLiteral("created_at"));
    return r;
}

Json StockRecord::toJson(const StockRecordKeys &keys, bool withCreatedAt) const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    j["productName"] = toStd(productName);
    j["quantity"] = quantity;
    putKindFields(j, keys, *this, true);
    if (withCreatedAt)
        j["created_at"] = optionalJson(created_at);
    return j;
}

Json StockRecordBody::toJson(const StockRecordKeys &keys) const {
    Json j = Json::object();
    j["productName"] = toStd(productName);
    j["quantity"] = quantity;
    putKindFields(j, keys, *this, false);
    return j;
}
