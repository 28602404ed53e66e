/*
 * Builds a Party from either a JSON object or a database row, and writes parties, their request
 * bodies and related-record counts as JSON. Both readers fill the same members and insist on id,
 * userId and name, while note and the two times may be absent.
 */
#include "models/party.h"

#include "database/row.h"
#include "models/record_fields.h"

using namespace JsonUtils;

using namespace RecordFields;

Party Party::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("记录不是 JSON 对象");
    Party p;
    p.id = reqInt(json, {"id"});
    p.userId = reqInt(json, {"userId", "user_id"});
    p.name = reqString(json, {"name"});
    p.note = optString(json, {"note"});
    p.created_at = optString(json, {"created_at"});
    p.updated_at = optString(json, {"updated_at"});
    return p;
}

Party Party::fromRow(const Row &row) {
    Party p;
    p.id = requiredInteger(row, "id");
    p.userId = requiredInteger(row, "userId");
    const auto name = row.text(QStringLiteral("name"));
    // An absent name is refused, as in fromJson, so no party is built without one.
    if (!name)
        throw JsonTypeError("缺少字段 name");
    p.name = *name;
    p.note = row.text(QStringLiteral("note"));
    p.created_at = row.text(QStringLiteral("created_at"));
    p.updated_at = row.text(QStringLiteral("updated_at"));
    return p;
}

Json Party::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    j["name"] = toStd(name);
    // Absent texts go through textOrNull and their keys stay in the object, unlike in PartyBody,
    // which drops the note's key.
    j["note"] = textOrNull(note);
    j["created_at"] = textOrNull(created_at);
    j["updated_at"] = textOrNull(updated_at);
    return j;
}

Json PartyBody::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    if (note)
        j["note"] = toStd(*note);
    return j;
}

// A key that is not listed gives 0, the same as one listed with 0.
qint64 RelatedRecordCounts::value(const QString &key) const {
    for (const auto &[k, n] : counts)
        if (k == key)
            return n;
    return 0;
}

qint64 RelatedRecordCounts::total() const {
    qint64 sum = 0;
    for (const auto &entry : counts)
        sum += entry.second;
    return sum;
}

Json RelatedRecordCounts::toJson() const {
    Json j = Json::object();
    for (const auto &[k, n] : counts)
        j[toStd(k)] = n;
    return j;
}
