/*
 * Reads and writes the shape common to the stock kinds, taking the kind's key names from the
 * caller. JSON and rows fill the same StockRecord, but a row is read by column name, with no
 * snake_case fallback. Records and bodies share putKindFields, which is told whether nulls are
 * kept.
 */
#include "models/stock_record.h"

#include "models/record_fields.h"

using namespace JsonUtils;
using namespace RecordFields;

namespace {

// None becomes null, while 0 remains a number and so is never dropped from a body.
Json realOrNull(const std::optional<double> &v) { return v ? Json(*v) : Json(); }

// Writes the kind's three fields in its order; `keep` decides whether a null is written.
template <typename Source>
void putKindFields(Json &j, const StockRecordKeys &keys, const Source &s, bool keepNulls) {
    // With keepNulls false a null leaves no key at all, which an update relies on to keep the
    // stored value.
    auto put = [&j, keepNulls](const char *key, Json value) {
        if (keepNulls || !value.is_null())
            j[key] = std::move(value);
    };
    if (keys.dateBeforeParty) {
        put(keys.date, textOrNull(s.date));
        put(keys.party, intOrNull(s.partyId));
    } else {
        put(keys.party, intOrNull(s.partyId));
        put(keys.date, textOrNull(s.date));
    }
    put(keys.total, realOrNull(s.total));
    put("note", textOrNull(s.note));
}

} // namespace

StockRecord StockRecord::fromJson(const Json &json, const StockRecordKeys &keys) {
    if (!json.is_object())
        throw JsonTypeError("记录不是 JSON 对象");
    StockRecord r;
    r.id = reqInt(json, {"id"});
    r.userId = reqInt(json, {"userId", "user_id"});
    r.productName = reqString(json, {"productName", "product_name"});
    // Without a quantity the record gets 0; the total has no such default and stays none.
    r.quantity = optBookNumber(json, {"quantity"}).value_or(0);
    r.partyId = optInt(json, {keys.party, keys.partySnake});
    r.date = optString(json, {keys.date, keys.dateSnake});
    r.total = optBookNumber(json, {keys.total, keys.totalSnake});
    r.note = optString(json, {"note"});
    r.createdAt = optString(json, {"created_at"});
    return r;
}

// Id, user and product name must hold values, and NULL in one of them throws JsonTypeError. A NULL
// quantity becomes 0, and the other columns may be none.
StockRecord StockRecord::fromRow(const Row &row, const StockRecordKeys &keys) {
    StockRecord r;
    r.id = requiredInteger(row, "id");
    r.userId = requiredInteger(row, "userId");
    r.productName = requiredText(row, "productName");
    r.quantity = bookNumber(row, "quantity").value_or(0);
    r.partyId = row.integer(QLatin1String(keys.party));
    r.date = row.text(QLatin1String(keys.date));
    r.total = bookNumber(row, keys.total);
    r.note = row.text(QStringLiteral("note"));
    r.createdAt = row.text(QStringLiteral("created_at"));
    return r;
}

Json StockRecord::toJson(const StockRecordKeys &keys, bool withCreatedAt) const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    j["productName"] = toStd(productName);
    j["quantity"] = quantity;
    putKindFields(j, keys, *this, true);
    // Without the flag the key is left out entirely; with it, an unknown creation time is written
    // as null.
    if (withCreatedAt)
        j["created_at"] = textOrNull(createdAt);
    return j;
}

// A body with only a name and a quantity of 3 yields just those two keys.
Json StockRecordBody::toJson(const StockRecordKeys &keys) const {
    Json j = Json::object();
    j["productName"] = toStd(productName);
    j["quantity"] = quantity;
    putKindFields(j, keys, *this, false);
    return j;
}
