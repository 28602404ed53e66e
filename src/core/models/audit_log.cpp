/*
 * Turns audit-log entries between JSON and records and words their changes for reading. The two
 * text tables are the shared base: value() looks a text up by the enum's number, and fromString
 * searches the same table and casts the position back. AuditLog::fromJson uses these lookups while
 * filling an entry, and toJson writes the texts out again. changesSummary works later on the
 * stored changes object and builds its line from whatever shape each field's entry has.
 */
#include "models/audit_log.h"

#include "utils/book_number.h"
#include "utils/format_quantity.h"

#include "utils/dates/iso_date_time.h"

#include <QStringList>

#include <array>
#include <cmath>

using namespace JsonUtils;

namespace {
// Position is meaning here: the order must match OperationType::Value, because the enum number is
// the index. DELETE stands at 2 because delete_ is 2; swapping two texts would swap the kinds both
// when reading and when writing.
constexpr std::array<const char *, 4> kOperationTexts{"CREATE", "UPDATE", "DELETE", "COVER"};

struct EntityText {
    const char *value;
    const char *displayName;
};
// Same rule as above, with EntityType::Value: a new kind needs its row at the position of its
// enumerator. For example, "return" is row 6 and return_ is 6.
const std::array<EntityText, 10> kEntityTexts{{
    {"product", "产品"},
    {"customer", "客户"},
    {"supplier", "供应商"},
    {"employee", "员工"},
    {"purchase", "采购"},
    {"sale", "销售"},
    {"return", "退货"},
    {"income", "进账"},
    {"remittance", "汇款"},
    {"workspace_data", "全域"},
}};

// The summary's text of one value: reals always with a decimal part, nested values spelled out.
QString summaryText(const Json &value) {
    // Null gets its own word, so a field that was empty before or after the change still reads as
    // a value in the summary.
    if (value.is_null())
        return QStringLiteral("空");
    return textForm(value);
}
} // namespace

QString OperationType::value() const { return QString::fromLatin1(kOperationTexts[_v]); }

// The comparison is case-sensitive, so "update" matches no row and comes back as create.
OperationType OperationType::fromString(const QString &text) {
    for (size_t i = 0; i < kOperationTexts.size(); ++i)
        if (text == QLatin1String(kOperationTexts[i]))
            return OperationType(Value(i));
    return OperationType(create);
}

QString EntityType::value() const { return QString::fromLatin1(kEntityTexts[_v].value); }

QString EntityType::displayName() const { return QString::fromUtf8(kEntityTexts[_v].displayName); }

EntityType EntityType::fromString(const QString &text) {
    for (size_t i = 0; i < kEntityTexts.size(); ++i)
        if (text == QLatin1String(kEntityTexts[i].value))
            return EntityType(Value(i));
    return EntityType(product);
}

AuditLog AuditLog::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("操作日志不是 JSON 对象");
    AuditLog log;
    log.id = reqInt(json, {"id"});
    log.userId = reqInt(json, {"userId", "user_id"});
    log.username = reqString(json, {"username"});
    log.operation_type = OperationType::fromString(reqString(json, {"operation_type"}));
    log.entity_type = EntityType::fromString(reqString(json, {"entity_type"}));
    log.entity_id = optInt(json, {"entity_id", "entityId"});
    log.entity_name = optString(json, {"entity_name", "entityName"});
    log.old_data = optObject(json, {"old_data", "oldData"});
    log.new_data = optObject(json, {"new_data", "newData"});
    log.changes = optObject(json, {"changes"});
    // The amounts are checked while reading, so an entry whose changes do not pass is not returned
    // at all.
    if (log.changes)
        requireChangeAmounts(*log.changes);
    log.ip_address = optString(json, {"ip_address", "ipAddress"});
    log.device_info = optString(json, {"device_info", "deviceInfo"});
    log.operation_time = reqString(json, {"operation_time", "operationTime"});
    log.note = optString(json, {"note"});
    return log;
}

// Absent optional members leave their key out rather than writing null. Each key written is one
// that fromJson accepts.
Json AuditLog::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["userId"] = userId;
    j["username"] = toStd(username);
    j["operation_type"] = toStd(operation_type.value());
    j["entity_type"] = toStd(entity_type.value());
    if (entity_id)
        j["entity_id"] = *entity_id;
    if (entity_name)
        j["entity_name"] = toStd(*entity_name);
    if (old_data)
        j["old_data"] = *old_data;
    if (new_data)
        j["new_data"] = *new_data;
    if (changes)
        j["changes"] = *changes;
    if (ip_address)
        j["ip_address"] = toStd(*ip_address);
    if (device_info)
        j["device_info"] = toStd(*device_info);
    j["operation_time"] = toStd(operation_time);
    if (note)
        j["note"] = toStd(*note);
    return j;
}

// Each field's entry takes one of two forms: a numeric "delta", shown as a signed figure, or "old"
// and "new", shown with an arrow. Entries that are not objects are skipped, and if nothing remains
// the result is an empty string.
QString AuditLog::changesSummary() const {
    if (!changes || !changes->is_object() || changes->empty())
        return QString();
    QStringList parts;
    for (const auto &[key, entry] : changes->items()) {
        if (!entry.is_object())
            continue;
        const QString name = toQString(key);
        const auto delta = entry.find("delta");
        // A null delta counts as no delta. A missing "old" or "new" becomes null and shows as 空,
        // so {"new": 3} under price gives "price: 空 → 3".
        if (delta == entry.end() || delta->is_null()) {
            const Json oldValue = entry.value("old", Json());
            const Json newValue = entry.value("new", Json());
            parts << name + QStringLiteral(": ") + summaryText(oldValue) + QStringLiteral(" → ") + summaryText(newValue);
            continue;
        }
        if (!delta->is_number())
            continue; // never written by this system; a summary must not fail its screen
        // A change as the lists show figures: a server's residue is no change to read.
        const double d = shownQuantity(delta->get<double>());
        if (std::isnan(d) || d == 0)
            continue;
        // Only the plus has to be added, since a negative number brings its own minus: 5 gives
        // "stock: +5.0", -2 gives "stock: -2.0".
        parts << name + (d > 0 ? QStringLiteral(": +") : QStringLiteral(": ")) + realText(d);
    }
    return parts.join(QStringLiteral(", "));
}

QString AuditLog::formattedTime() const { return IsoDateTime::formattedTime(operation_time); }
