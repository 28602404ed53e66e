/*
 * Converts workspaces, the bodies that create or change them and their record counts to and from
 * JSON, and reads workspaces from rows of the local database. JSON is read strictly, a wrong type
 * ending in JsonTypeError, while a row's missing values fall back to defaults. Only the row reader
 * fills `serverId` and `serverOrigin`, and `toJson` leaves both out, so a workspace passed through
 * JSON no longer knows where it is registered.
 */
#include "models/workspace.h"

#include "database/row.h"
#include "models/workspace_key.h"

#include <cmath>

using namespace JsonUtils;

namespace {
// An unset value leaves its key out rather than writing null; a set but empty text is still
// written, so the two stay distinct for the receiver.
void writeOptional(Json &j, const char *key, const std::optional<QString> &value) {
    if (value)
        j[key] = toStd(*value);
}
} // namespace

Workspace Workspace::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("Workspace 数据不是 JSON 对象");
    Workspace w;
    w.id = reqInt(json, {"id"});
    w.name = reqString(json, {"name"});
    w.description = optString(json, {"description"});
    w.ownerId = reqInt(json, {"ownerId", "owner_id"});
    w.storage_type = optString(json, {"storage_type", "storageType"}).value_or(QStringLiteral("server"));
    w.is_shared = optBool(json, {"is_shared", "isShared"}).value_or(false);
    w.created_at = optString(json, {"created_at", "createdAt"});
    w.updated_at = optString(json, {"updated_at", "updatedAt"});
    return w;
}

Workspace Workspace::fromRow(const Row &row) {
    Workspace w;
    w.id = row.integer(QStringLiteral("id")).value_or(0);
    w.name = row.text(QStringLiteral("name")).value_or(QString());
    w.description = row.text(QStringLiteral("description"));
    w.ownerId = row.integer(QStringLiteral("ownerId")).value_or(0);
    // A row without a storage type gets an empty text here, not the "server" that `fromJson` falls
    // back to; `isLocal()` is false for both.
    w.storage_type = row.text(QStringLiteral("storage_type")).value_or(QString());
    // Compares the optional itself with 1: no value gives false, and so does any other number,
    // such as 2.
    w.is_shared = row.integer(QStringLiteral("is_shared")) == 1;
    w.created_at = row.text(QStringLiteral("created_at"));
    w.updated_at = row.text(QStringLiteral("updated_at"));
    // A row may come without these two columns. The fields then stay unset, so `registrationId()`
    // falls back to `id` and `registeredElsewhere()` answers false.
    if (row.contains(QStringLiteral("server_id")))
        w.serverId = row.integer(QStringLiteral("server_id"));
    if (row.contains(QStringLiteral("server_origin")))
        w.serverOrigin = row.text(QStringLiteral("server_origin"));
    return w;
}

Json Workspace::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = toStd(name);
    writeOptional(j, "description", description);
    j["ownerId"] = ownerId;
    j["storage_type"] = toStd(storage_type);
    j["is_shared"] = is_shared;
    writeOptional(j, "created_at", created_at);
    writeOptional(j, "updated_at", updated_at);
    return j;
}

Json WorkspaceCreate::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    writeOptional(j, "description", description);
    j["storage_type"] = toStd(storage_type);
    return j;
}

Json WorkspaceUpdate::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    writeOptional(j, "description", description);
    return j;
}

namespace {
// A count is a JSON number, a real cut to its integer part (absent: 0). One beyond qint64 is
// not a count a server could mean: unreadable like a text, never converted blindly.
qint64 countValue(const Json &json, const char *key) {
    const std::optional<double> value = optDouble(json, {key});
    if (!value)
        return 0;
    // Whole numbers are read again as integers because a double holds them exactly only up to
    // 2^53: 9007199254740993 would come back as 9007199254740992. The dereference relies on the
    // return above, which has already dealt with an absent key.
    if (const auto whole = integerValue<qint64>(*find(json, {key})))
        return *whole;
    // Cuts towards zero: 3.7 gives 3 and -3.7 gives -3.
    const double cut = std::trunc(*value);
    // The upper bound is exclusive because 2^63 is a valid double but one more than the largest
    // qint64, and converting it would be undefined. Written as a negation, the test also rejects
    // NaN, for which both comparisons are false.
    if (!(cut >= -0x1p63 && cut < 0x1p63))
        throw JsonTypeError(std::string("字段 ") + key + " 的数值超出范围");
    return qint64(cut);
}
} // namespace

const QStringList &WorkspaceOverview::tableNames() {
    static const QStringList names{QStringLiteral("products"), QStringLiteral("customers"), QStringLiteral("suppliers"),
                                   QStringLiteral("employees"), QStringLiteral("purchases"), QStringLiteral("sales"),
                                   QStringLiteral("returns"),   QStringLiteral("income"),    QStringLiteral("remittance")};
    return names;
}

qint64 WorkspaceOverview::count(const QString &table) const {
    for (const auto &[name, value] : counts)
        if (name == table)
            return value;
    return 0;
}

WorkspaceOverview WorkspaceOverview::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("概览数据不是 JSON 对象");
    QList<std::string> keys;
    for (const QString &table : tableNames())
        keys.append(toStd(table));
    // An answer with none of the counts is no overview: taken as one it shows an empty workspace.
    JsonUtils::requireSomeNumber(json, keys, "概览数据");
    WorkspaceOverview overview;
    // Every table gets an entry, 0 when its key is absent, so `counts` keeps the order of
    // `tableNames()`. The temporary behind `c_str()` lives until the whole expression ends, which
    // covers the call.
    for (const QString &table : tableNames())
        overview.counts.append({table, countValue(json, toStd(table).c_str())});
    return overview;
}

bool Workspace::registeredElsewhere(const QString &origin) const {
    // Without a stored origin the answer is false, since the server is unknown.
    return serverOrigin && !WorkspaceKey::sameServer(*serverOrigin, origin);
}
