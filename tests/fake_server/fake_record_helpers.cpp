/*
 * Wraps the fake server's record handlers in their common checks and gives them shared means of
 * reading bodies, paging lists and logging changes. A write request passes the workspace check,
 * then the role check, then for a single record the lookup by id, and the first refusal ends the
 * way. Records live in the server's state by collection, workspace and id, and the handlers change
 * them there. The body readers answer nullopt for a missing or mistyped value and leave the
 * refusal to their caller. A logged change is stored as a record of its own and also sent out as a
 * notification.
 */
#include "fake_record_helpers.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace FakeRecords {

// Has to come before anything that dereferences caller.workspaceId, such as roleRefusal. A request
// without a workspace gets 400, a caller who is no member gets 403.
std::optional<FakeReply> workspaceRefusal(const FakeState &state, const Caller &caller) {
    if (!caller.workspaceId)
        return FakeReply::error(400, QStringLiteral("缺少工作区ID"), QStringLiteral("WORKSPACE_REQUIRED"));
    if (!state.isMember(*caller.workspaceId, caller.userId))
        return FakeReply::error(403, QStringLiteral("无权访问该工作区"), QStringLiteral("FORBIDDEN"));
    return std::nullopt;
}

// The returned handler keeps its own copy of `handler` but only a reference to the server. The
// inner handler gets the workspace id as a plain number and need not check it again.
FakeBusinessServer::Handler inWorkspace(FakeBusinessServer &server, WorkspaceHandler handler) {
    return [&server, handler](const FakeRequest &r, const Match &m, const Caller &caller) {
        if (auto refusal = workspaceRefusal(server.state(), caller))
            return *refusal;
        return handler(r, m, caller, *caller.workspaceId);
    };
}

// Expects a caller who has passed workspaceRefusal, since it dereferences the workspace id.
// Viewers may write nothing, editors may do all but delete, and other roles pass.
std::optional<FakeReply> roleRefusal(FakeState &state, const Caller &caller, RecordWrite write) {
    const QString role = state.roleOf(*caller.workspaceId, caller.userId);
    if (role == QLatin1String("viewer"))
        return FakeReply::error(403, QStringLiteral("权限不足：查看者只能查看数据"), QStringLiteral("PERMISSION_DENIED"));
    if (write == RecordWrite::Delete && role == QLatin1String("editor"))
        return FakeReply::error(403, QStringLiteral("权限不足：编辑者不能删除数据"), QStringLiteral("PERMISSION_DENIED"));
    return std::nullopt;
}

namespace {
// A write route of a kind of record: the caller's role is asked before the body is read.
WorkspaceHandler withRole(FakeBusinessServer &server, RecordWrite write, WorkspaceHandler handler) {
    return [&server, write, handler](const FakeRequest &r, const Match &m, const Caller &caller, qint64 ws) {
        if (auto refusal = roleRefusal(server.state(), caller, write))
            return *refusal;
        return handler(r, m, caller, ws);
    };
}
} // namespace

// All four handlers must be set in `routes` before this call, because they are copied into their
// wrappers here. Listing has no role check, so viewers can read.
void registerRecordRoutes(FakeBusinessServer &server, const QString &collection, const RecordRoutes &routes) {
    const QString base = QStringLiteral("/api/") + collection;
    const QString one = base + QStringLiteral("/(\\d+)");
    server.route("GET", base, inWorkspace(server, routes.list));
    server.route("POST", base, inWorkspace(server, withRole(server, RecordWrite::CreateOrUpdate, routes.create)));
    server.route("PUT", one, inWorkspace(server, withRole(server, RecordWrite::CreateOrUpdate, routes.update)));
    server.route("DELETE", one, inWorkspace(server, withRole(server, RecordWrite::Delete, routes.remove)));
}

WorkspaceHandler onRecord(FakeBusinessServer &server, const QString &collection, const FakeReply &missing,
                          OneRecordHandler handler) {
    // Only fits routes whose first captured group is the id. A number too large for qint64
    // converts to 0 and is then looked up as id 0.
    return [&server, collection, missing, handler](const FakeRequest &r, const Match &m, const Caller &caller, qint64 ws) {
        const qint64 id = m.captured(1).toLongLong();
        return exists(server, collection, ws, id) ? handler(r, caller, ws, table(server, collection, ws), id) : missing;
    };
}

// operator[] creates an empty table for a collection or workspace that has none yet. Callers get a
// reference, and what they change through it is changed in the state.
Table &table(FakeBusinessServer &server, const QString &collection, qint64 workspaceId) {
    return server.state().records[collection][workspaceId];
}

// Uses value() and not operator[], so that asking about an unknown collection or workspace leaves
// no empty table behind.
bool exists(FakeBusinessServer &server, const QString &collection, qint64 workspaceId, qint64 id) {
    return server.state().records.value(collection).value(workspaceId).contains(id);
}

namespace {
// A paging value: none when it is not sent, 0 when it is sent but is no positive whole number.
std::optional<qint64> pagingParam(const FakeRequest &r, const char *key) {
    const QString name = QString::fromLatin1(key);
    if (!r.query.hasQueryItem(name))
        return std::nullopt;
    bool ok = false;
    // "3" gives 3, while "0", "-2", "1.5" and "abc" all give 0, which pageReply refuses.
    const qint64 value = r.queryValue(name).toLongLong(&ok, 10);
    return ok && value > 0 ? value : 0;
}
} // namespace

FakeReply pageReply(const QList<const FakeJson *> &rows, const FakeRequest &request, const Paging &paging) {
    const auto pageParam = pagingParam(request, "page");
    const auto sizeParam = pagingParam(request, "page_size");
    // An optional without a value does not equal 0, so the first two tests catch only values that
    // were sent and are wrong. Without a default page size both parameters must be sent.
    if (pageParam == 0 || sizeParam == 0 || (!paging.defaultPageSize && (!pageParam || !sizeParam)))
        return invalid(QStringLiteral("分页参数无效"));
    const qint64 page = pageParam.value_or(1);
    const qint64 pageSize = sizeParam ? *sizeParam : *paging.defaultPageSize;
    FakeJson items = FakeJson::array();
    // With 45 rows and a page size of 20, page 3 runs from index 40 to 44 and holds five items.
    // Page 4 starts at 60, past the end, and gives an empty array with the same total.
    for (qint64 i = (page - 1) * pageSize; i < rows.size() && i < page * pageSize; ++i)
        items.push_back(*rows[qsizetype(i)]);
    FakeJson data = FakeJson::object();
    data[paging.itemsKey] = items;
    data["total"] = rows.size();
    data["page"] = page;
    data["page_size"] = pageSize;
    // Rounds up, so that a part-filled last page counts: 45 rows by 20 is 2.25 and gives 3. No
    // rows give 0 pages.
    data["total_pages"] = qint64(std::ceil(double(rows.size()) / double(pageSize)));
    return FakeReply::ok(data);
}

// The result points into `records`, so it must be used up before that table changes. An empty
// `keep` lets every record through.
QList<const FakeJson *> newestFirst(const Table &records, const char *dateKey,
                                    const std::function<bool(const FakeJson &)> &keep) {
    // Each record's key is read once, not at every comparison.
    struct Keyed {
        QString date;
        std::optional<qint64> id;
        const FakeJson *record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(records.size()));
    // A record without a text under dateKey is sorted by its "created_at", and lacking that by an
    // empty text, which puts it at the end.
    for (const FakeJson &record : records)
        if (!keep || keep(record))
            keyed.push_back({text(record, dateKey).value_or(text(record, "created_at").value_or(QString())),
                             integer(record, "id"), &record});
    // Dates are compared as text, which gives time order only while they share a year-first
    // format. On equal dates the higher id comes first, and a record without an id comes after
    // those that have one.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.date != b.date ? a.date > b.date : a.id > b.id;
    });
    QList<const FakeJson *> rows;
    rows.reserve(qsizetype(keyed.size()));
    for (const Keyed &k : keyed)
        rows.append(k.record);
    return rows;
}

QList<const FakeJson *> highestIdFirst(const Table &records) {
    QList<const FakeJson *> rows;
    rows.reserve(records.size());
    // Walks the table backwards, relying on its order by key. The iterator starts past the last
    // record, so it is moved before it is read; for an empty table the loop does not run.
    for (auto it = records.constEnd(); it != records.constBegin();)
        rows.append(&*--it);
    return rows;
}

// Nothing is converted: the text "5" gives nullopt, and so does 5.0, which JSON holds as a
// floating-point number.
std::optional<qint64> integer(const FakeJson &object, const char *key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
        return std::nullopt;
    return object[key].get<qint64>();
}

// Takes whole numbers and fractions alike, so a stock of 5 and one of 5.5 can both be read.
std::optional<double> number(const FakeJson &object, const char *key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_number())
        return std::nullopt;
    return object[key].get<double>();
}

std::optional<QString> text(const FakeJson &object, const char *key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return std::nullopt;
    return QString::fromStdString(object[key].get<std::string>());
}

// Spaces are trimmed only for the test. " A " comes back with its spaces, and a text of nothing
// but spaces gives nullopt.
std::optional<QString> filledText(const FakeJson &object, const char *key) {
    const auto value = text(object, key);
    return value && !value->trimmed().isEmpty() ? value : std::nullopt;
}

// A missing or non-numeric value passes, as its type is for badFieldTypes to judge. The limit
// holds for negative amounts as well, and a value exactly on it is allowed.
std::optional<FakeReply> beyondTheBooks(const FakeJson &body, const char *key) {
    const auto value = number(body, key);
    if (!value || std::abs(*value) <= kLargestNumber)
        return std::nullopt;
    return beyondTheBooksRefusal(key);
}

FakeReply beyondTheBooksRefusal(const char *key) {
    return invalid(QStringLiteral("%1 不能超过1000000000000").arg(QLatin1String(key)));
}

// Absent and null fields pass, so a caller that requires a field must check for it separately.
// Numbers are looked at before dates, each in the order listed, and the first wrong one is the
// reply.
std::optional<FakeReply> badFieldTypes(const FakeJson &body, std::initializer_list<const char *> numbers,
                                       std::initializer_list<const char *> dates) {
    const auto given = [&body](const char *key) { return body.contains(key) && !body[key].is_null(); };
    for (const char *key : numbers) {
        if (!given(key))
            continue;
        if (!body[key].is_number())
            return invalid(QStringLiteral("%1 必须是数字").arg(QLatin1String(key)));
        if (auto refusal = beyondTheBooks(body, key))
            return refusal;
    }
    for (const char *key : dates) {
        if (!given(key))
            continue;
        // A date that is no string becomes an empty text here and fails the length test below.
        const QString value = text(body, key).value_or(QString());
        // "2024-05-01" and "2024-05-01T08:00" pass; what follows the T or the space is not
        // examined. "2024-5-1" fails for its length and "2024-02-30" because there is no such day.
        const bool timeFollows = value.size() > 10 && (value[10] == QLatin1Char('T') || value[10] == QLatin1Char(' '));
        if ((value.size() != 10 && !timeFollows) || !QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd")).isValid())
            return invalid(QStringLiteral("%1 日期格式无效，应为 YYYY-MM-DD").arg(QLatin1String(key)));
    }
    return std::nullopt;
}

// Only a missing id becomes null; an id of 0 stays 0.
FakeJson idOrNull(std::optional<qint64> id) { return id ? FakeJson(*id) : FakeJson(); }

std::string stdText(const QString &text) { return text.toStdString(); }

FakeReply notFound(const QString &noun) {
    return FakeReply::error(404, noun + QStringLiteral("不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
}

FakeReply invalid(const QString &message) { return FakeReply::error(400, message, QStringLiteral("VALIDATION_ERROR")); }

QString auditTime() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

namespace {
// The shallow change map of the audit log: one {"old", "new"} per key whose value differs,
// nested objects counting as changed.
FakeJson changeMap(const FakeJson &oldData, const FakeJson &newData) {
    // Numbers are compared as doubles, so a stock stored as 5 and sent as 5.0 is no change.
    // Objects and arrays are reported even when their contents are equal.
    const auto same = [](const FakeJson &a, const FakeJson &b) {
        if (a.is_structured() || b.is_structured())
            return false;
        if (a.is_number() && b.is_number())
            return a.get<double>() == b.get<double>();
        return a == b;
    };
    FakeJson changes = FakeJson::object();
    const auto add = [&changes](const std::string &key, const FakeJson &before, const FakeJson &after) {
        FakeJson change = FakeJson::object();
        change["old"] = before;
        change["new"] = after;
        changes[key] = change;
    };
    for (const auto &[key, value] : newData.items()) {
        // A key that is new counts as null before, so a new key holding null is not listed. Going
        // from stock 5 to 8 gives "stock" with old 5 and new 8.
        const FakeJson before = oldData.contains(key) ? oldData[key] : FakeJson();
        if (!same(before, value))
            add(key, before, value);
    }
    // The first loop sees only the keys of the new data, so those that were dropped need this
    // second one.
    for (const auto &[key, value] : oldData.items())
        if (!newData.contains(key))
            add(key, value, nullptr);
    return changes;
}
} // namespace

qint64 logChange(FakeState &state, qint64 workspaceId, const Caller &caller, const char *operation, const char *entityType,
                 qint64 entityId, const QString &entityName, const FakeJson &oldData, const FakeJson &newData,
                 const QString &note) {
    // Log entries draw from the same counter as the records: a product created as 7 has its log
    // entry stored under 8.
    const qint64 id = state.nextRecordId++;
    FakeJson entry = FakeJson::object();
    entry["id"] = id;
    entry["userId"] = caller.userId;
    entry["username"] = caller.username.toStdString();
    entry["operation_type"] = operation;
    entry["entity_type"] = entityType;
    entry["entity_id"] = entityId;
    entry["entity_name"] = entityName.toStdString();
    entry["old_data"] = oldData;
    entry["new_data"] = newData;
    // Creations and deletions pass null for one side, so in practice only updates carry a change
    // map.
    if (oldData.is_object() && newData.is_object())
        entry["changes"] = changeMap(oldData, newData);
    entry["ip_address"] = caller.ipAddress.toStdString();
    entry["device_info"] = caller.deviceInfo.toStdString();
    entry["operation_time"] = auditTime().toStdString();
    entry["note"] = note.isEmpty() ? FakeJson() : FakeJson(note.toStdString());
    state.records["audit_logs"][workspaceId].insert(id, entry);

    // The other members hear of the change as a workspace-activity notification.
    FakeJson notice = FakeJson::object();
    notice["operatorUsername"] = entry["username"];
    notice["operationType"] = operation;
    notice["entityType"] = entityType;
    // The conversion to std::string makes this compare the characters; two const char pointers
    // would be compared by address.
    if (std::string(entityType) != "workspace_data")
        notice["entityId"] = entityId;
    notice["entityName"] = entry["entity_name"];
    notice["operationTime"] = entry["operation_time"];
    notice["note"] = entry["note"];
    if (entry.contains("changes"))
        notice["changes"] = entry["changes"];
    notice["newData"] = newData;
    notice["oldData"] = oldData;
    state.notifyMembers(workspaceId, caller.userId, notice);
    return id;
}

// Leaves out both timestamps; otherwise each update would show "updated_at" as a change in the
// log.
FakeJson auditData(const FakeJson &record) {
    FakeJson data = FakeJson::object();
    for (const auto &[key, value] : record.items())
        if (key != "created_at" && key != "updated_at")
            data[key] = value;
    return data;
}

QString realText(double v) {
    // The longest shortest fixed form of a double (the smallest subnormal) has 326 characters.
    char buf[400];
    // Without a precision, to_chars writes the shortest digits that read back as the same double:
    // 0.1 gives "0.1", and 5 gives "5", which becomes "5.0" below. It adds no terminating zero, so
    // the length comes from res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(v, 'g', 17);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    return text.contains(QLatin1Char('.')) ? text : text + QStringLiteral(".0");
}

QString partyName(FakeBusinessServer &server, const QString &collection, qint64 workspaceId, std::optional<qint64> id,
                  const QString &unknown) {
    // The existence test also keeps table() from creating an empty table. A party that exists but
    // has no text name is given as `unknown` too.
    if (!id || !exists(server, collection, workspaceId, *id))
        return unknown;
    return text(table(server, collection, workspaceId).value(*id), "name").value_or(unknown);
}

} // namespace FakeRecords
