/*
 * Reads money records from JSON or local rows into one set of fields and writes them back, with a
 * MoneyRecordKeys saying which date and party names to use and whether there is a discount. Both
 * kinds of row pass through one template that works by column index. Whole records are written
 * with their nulls, bodies only with the fields they hold.
 */
#include "models/records/money_record_fields.h"

#include "database/row.h"
#include "models/records/record_fields.h"

using namespace JsonUtils;
using namespace RecordFields;

MoneyRecordFields MoneyRecordIo::fromJson(const Json &json, const MoneyRecordKeys &keys) {
    if (!json.is_object())
        throw JsonTypeError("记录不是 JSON 对象");
    MoneyRecordFields f;
    f.id = reqInt(json, {"id"});
    f.userId = reqInt(json, {"userId", "user_id"});
    f.date = reqString(json, {keys.date, keys.dateSnake});
    f.partyId = optInt(json, {keys.party, keys.partySnake});
    f.amount = optBookNumber(json, {"amount"}).value_or(0.0);
    // For a kind without a discount the field stays none, even if the JSON holds such a key.
    if (keys.hasDiscount)
        f.discount = optBookNumber(json, {"discount"}).value_or(0.0);
    f.employeeId = optInt(json, {"employeeId", "employee_id"});
    // A missing method and an unknown text both end as `cash`, through the fallback of
    // `fromString`.
    f.paymentMethod = PaymentMethod::fromString(optString(json, {"paymentMethod", "payment_method"}).value_or(QString()));
    f.note = optString(json, {"note"});
    f.createdAt = optString(json, {"created_at"});
    return f;
}

// Looks each column up by name once, so that the reader can work by index. A kind without a
// discount gets -1 with no lookup. As the template is defined here, other source files can't
// instantiate it.
template <typename Source>
MoneyRecordColumns::MoneyRecordColumns(const Source &row, const MoneyRecordKeys &keys)
    : id(row.columnIndex(u"id")), userId(row.columnIndex(u"userId")), date(row.columnIndex(QLatin1StringView(keys.date))),
      party(row.columnIndex(QLatin1StringView(keys.party))), amount(row.columnIndex(u"amount")),
      discount(keys.hasDiscount ? row.columnIndex(u"discount") : -1), employeeId(row.columnIndex(u"employeeId")),
      paymentMethod(row.columnIndex(u"paymentMethod")), note(row.columnIndex(u"note")),
      createdAt(row.columnIndex(u"created_at")) {}

namespace {
template <typename Source>
MoneyRecordFields moneyRecordFrom(const Source &row, const MoneyRecordKeys &keys) {
    // The columns must come from the same `keys` as the reading below, since the date, party and
    // discount positions depend on them.
    const MoneyRecordColumns &c = columnsOf<MoneyRecordColumns>(row, keys);
    MoneyRecordFields f;
    f.id = requiredInteger(row, c.id, "id");
    f.userId = requiredInteger(row, c.userId, "userId");
    f.date = requiredText(row, c.date, keys.date);
    f.partyId = row.integerAt(c.party);
    f.amount = bookNumber(row, c.amount, "amount").value_or(0.0);
    // The same test as in MoneyRecordColumns, so the -1 position is never used for a reading.
    if (keys.hasDiscount)
        f.discount = bookNumber(row, c.discount, "discount").value_or(0.0);
    f.employeeId = row.integerAt(c.employeeId);
    f.paymentMethod = PaymentMethod::fromString(row.textAt(c.paymentMethod).value_or(QString()));
    f.note = row.textAt(c.note);
    f.createdAt = row.textAt(c.createdAt);
    return f;
}
} // namespace

MoneyRecordFields MoneyRecordIo::fromRow(const Row &row, const MoneyRecordKeys &keys) { return moneyRecordFrom(row, keys); }

// Shares the template with the overload for a kept row, so a change to the reading reaches both.
MoneyRecordFields MoneyRecordIo::fromRow(const Db::Cursor &row, const MoneyRecordKeys &keys) {
    return moneyRecordFrom(row, keys);
}

Json MoneyRecordIo::toJson(const MoneyRecordFields &f, const MoneyRecordKeys &keys) {
    Json j = Json::object();
    j["id"] = f.id;
    j["userId"] = f.userId;
    j[keys.date] = toStd(f.date);
    j[keys.party] = intOrNull(f.partyId);
    j["amount"] = f.amount;
    // Here the key depends on the kind, not on the value: an income whose discount is none still
    // writes 0.
    if (keys.hasDiscount)
        j["discount"] = f.discount.value_or(0.0);
    j["employeeId"] = intOrNull(f.employeeId);
    j["paymentMethod"] = toStd(f.paymentMethod.displayText());
    j["note"] = textOrNull(f.note);
    j["created_at"] = textOrNull(f.createdAt);
    return j;
}

// Doesn't look at `hasDiscount`: a body of a kind without a discount must leave that field none.
// Zeros count as given, so amount 12.5 with employee 0 and nothing else writes {"amount": 12.5,
// "employeeId": 0}.
Json MoneyRecordIo::bodyJson(const MoneyRecordBody &b, const MoneyRecordKeys &keys) {
    Json j = Json::object();
    if (b.date)
        j[keys.date] = toStd(*b.date);
    if (b.partyId)
        j[keys.party] = *b.partyId;
    if (b.amount)
        j["amount"] = *b.amount;
    if (b.discount)
        j["discount"] = *b.discount;
    if (b.employeeId)
        j["employeeId"] = *b.employeeId;
    if (b.paymentMethod)
        j["paymentMethod"] = toStd(b.paymentMethod->displayText());
    if (b.note)
        j["note"] = toStd(*b.note);
    return j;
}
