/*
 * Reads and writes the record shape shared by the stock kinds, with the kind's own names supplied
 * by a StockRecordKeys table. JSON is read by key with a snake_case fallback, while rows go
 * through stockRecordFrom, which takes column positions from columnsOf and reads by index. Both
 * writers use putKindFields, a full record keeping nulls and a body dropping them.
 */
#include "models/records/stock_record.h"

#include "models/records/record_fields.h"

using namespace JsonUtils;
using namespace RecordFields;

namespace {

// Only none becomes null; a total of 0 is written as a number, even in a body.
Json realOrNull(const std::optional<double> &v) { return v ? Json(*v) : Json(); }

// Writes the kind's three fields in its order; `keep` decides whether a null is written.
template <typename Source>
void putKindFields(Json &j, const StockRecordKeys &keys, const Source &s, bool keepNulls) {
    auto put = [&j, keepNulls](const char *key, Json value) {
        if (keepNulls || !value.is_null())
            j[key] = std::move(value);
    };
    // The order of the calls is the order in which the keys are inserted, so the two branches
    // differ in nothing else.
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
    // A missing quantity reads as 0, whereas a missing total below stays none.
    r.quantity = optBookNumber(json, {"quantity"}).value_or(0);
    r.partyId = optInt(json, {keys.party, keys.partySnake});
    r.date = optString(json, {keys.date, keys.dateSnake});
    r.total = optBookNumber(json, {keys.total, keys.totalSnake});
    r.note = optString(json, {"note"});
    r.createdAt = optString(json, {"created_at"});
    return r;
}

// Defined here rather than in the header, so it is instantiated through stockRecordFrom for Row
// and Db::Cursor. If a lookup throws, columnsOf is left with no positions and looks them up again
// on its next call.
template <typename Source>
StockRecordColumns::StockRecordColumns(const Source &row, const StockRecordKeys &keys)
    : id(row.columnIndex(u"id")), userId(row.columnIndex(u"userId")), productName(row.columnIndex(u"productName")),
      quantity(row.columnIndex(u"quantity")), party(row.columnIndex(QLatin1StringView(keys.party))),
      date(row.columnIndex(QLatin1StringView(keys.date))), total(row.columnIndex(QLatin1StringView(keys.total))),
      note(row.columnIndex(u"note")), createdAt(row.columnIndex(u"created_at")) {}

namespace {
template <typename Source>
StockRecord stockRecordFrom(const Source &row, const StockRecordKeys &keys) {
    // This refers to per-thread storage that a later call for another statement or key table
    // replaces, so it must not be kept beyond this row.
    const StockRecordColumns &c = columnsOf<StockRecordColumns>(row, keys);
    StockRecord r;
    r.id = requiredInteger(row, c.id, "id");
    r.userId = requiredInteger(row, c.userId, "userId");
    r.productName = requiredText(row, c.productName, "productName");
    r.quantity = bookNumber(row, c.quantity, "quantity").value_or(0);
    r.partyId = row.integerAt(c.party);
    r.date = row.textAt(c.date);
    // The kind's own key is passed along so that a failure names the real column, such as
    // totalSalePrice.
    r.total = bookNumber(row, c.total, keys.total);
    r.note = row.textAt(c.note);
    r.createdAt = row.textAt(c.createdAt);
    return r;
}
} // namespace

StockRecord StockRecord::fromRow(const Row &row, const StockRecordKeys &keys) { return stockRecordFrom(row, keys); }

StockRecord StockRecord::fromRow(const Db::Cursor &row, const StockRecordKeys &keys) { return stockRecordFrom(row, keys); }

Json StockRecord::toJson(const StockRecordKeys &keys, bool withCreatedAt) const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    j["productName"] = toStd(productName);
    j["quantity"] = quantity;
    putKindFields(j, keys, *this, true);
    if (withCreatedAt)
        j["created_at"] = textOrNull(createdAt);
    return j;
}

// Product name and quantity are written even when empty or 0. For a sale of 2 with party 7, total
// 30 and neither date nor note, the keys are productName, quantity, customerId and totalSalePrice.
Json StockRecordBody::toJson(const StockRecordKeys &keys) const {
    Json j = Json::object();
    j["productName"] = toStd(productName);
    j["quantity"] = quantity;
    putKindFields(j, keys, *this, false);
    return j;
}
