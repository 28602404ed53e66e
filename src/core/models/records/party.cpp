/*
 * Reads parties from JSON and local rows, writes them and their bodies as JSON, and adds up the
 * counts of records that name a party. Both readers fill the same Party; the row reader first
 * finds its column positions through PartyColumns.
 */
#include "models/records/party.h"

#include "database/row.h"
#include "models/records/record_fields.h"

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

namespace {
// Where a party's columns are in the rows of one statement (RecordFields::columnsOf).
struct PartyColumns {
    qsizetype id, userId, name, note, createdAt, updatedAt;
    // Every name looked up here must match the one `fromRow` reads at that position.
    explicit PartyColumns(const Row &row)
        : id(row.columnIndex(u"id")), userId(row.columnIndex(u"userId")), name(row.columnIndex(u"name")),
          note(row.columnIndex(u"note")), createdAt(row.columnIndex(u"created_at")), updatedAt(row.columnIndex(u"updated_at")) {}
};
} // namespace

Party Party::fromRow(const Row &row) {
    const PartyColumns &c = columnsOf<PartyColumns>(row);
    Party p;
    p.id = requiredInteger(row, c.id, "id");
    p.userId = requiredInteger(row, c.userId, "userId");
    p.name = requiredText(row, c.name, "name");
    p.note = row.textAt(c.note);
    p.created_at = row.textAt(c.createdAt);
    p.updated_at = row.textAt(c.updatedAt);
    return p;
}

Json Party::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    j["name"] = toStd(name);
    j["note"] = textOrNull(note);
    j["created_at"] = textOrNull(created_at);
    j["updated_at"] = textOrNull(updated_at);
    return j;
}

Json PartyBody::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    // Tests for none, not for empty text: an empty note is still written, which an update can tell
    // from no change.
    if (note)
        j["note"] = toStd(*note);
    return j;
}

// Scans in list order and returns the first match. Keys should be distinct: with a repeated one,
// `total` adds both counts while `toJson` keeps the last.
qint64 RelatedRecordCounts::value(const QString &key) const {
    for (const auto &[k, n] : counts)
        if (k == key)
            return n;
    return 0;
}

// Sales 2, returns 0 and income 3 give 5; an empty list gives 0.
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
