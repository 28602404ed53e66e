#include "fake_record_helpers.h"

#include <algorithm>
#include <cmath>

namespace FakeRecords {

std::optional<FakeReply> workspaceRefusal(const FakeState &state, const Caller &caller) {
    if (!caller.workspaceId)
        return FakeReply::error(400, QStringLiteral("缺少工作区ID"), QStringLiteral("WORKSPACE_REQUIRED"));
    if (!state.isMember(*caller.workspaceId, caller.userId))
        return FakeReply::error(403, QStringLiteral("无权访问该工作区"), QStringLiteral("FORBIDDEN"));
    return std::nullopt;
}

FakeBusinessServer::Handler inWorkspace(FakeBusinessServer &server, WorkspaceHandler handler) {
    return [&server, handler](const FakeRequest &r, const Match &m, const Caller &caller) {
        if (auto refusal = workspaceRefusal(server.state(), caller))
            return *refusal;
        return handler(r, m, caller, *caller.workspaceId);
    };
}

void registerRecordRoutes(FakeBusinessServer &server, const QString &collection, const RecordRoutes &routes) {
    const QString base = QStringLiteral("/api/") + collection;
    const QString one = base + QStringLiteral("/(\\d+)");
    server.route("GET", base, inWorkspace(server, routes.list));
    server.route("POST", base, inWorkspace(server, routes.create));
    server.route("PUT", one, inWorkspace(server, routes.update));
    server.route("DELETE", one, inWorkspace(server, routes.remove));
}

WorkspaceHandler onRecord(FakeBusinessServer &server, const QString &collection, const FakeReply &missing,
                          OneRecordHandler handler) {
    return [&server, collection, missing, handler](const FakeRequest &r, const Match &m, const Caller &caller, qint64 ws) {
        const qint64 id = m.captured(1).toLongLong();
        return exists(server, collection, ws, id) ? handler(r, caller, ws, table(server, collection, ws), id) : missing;
    };
}

Table &table(FakeBusinessServer &server, const QString &collection, qint64 workspaceId) {
    return server.state().records[collection][workspaceId];
}

bool exists(FakeBusinessServer &server, const QString &collection, qint64 workspaceId, qint64 id) {
    return server.state().records.value(collection).value(workspaceId).contains(id);
}

namespace {
std::optional<qint64> positiveParam(const FakeRequest &r, const char *key) {
    bool ok = false;
    const qint64 value = r.queryValue(QString::fromLatin1(key)).toLongLong(&ok, 10);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}
} // namespace

FakeReply pageReply(const QList<FakeJson> &rows, const FakeRequest &request, const Paging &paging) {
    const auto pageParam = positiveParam(request, "page");
    const auto sizeParam = positiveParam(request, "page_size");
    if (!paging.defaultPageSize && (!pageParam || !sizeParam))
        return invalid(QStringLiteral("分页参数无效"));
    const qint64 page = pageParam.value_or(1);
    const qint64 pageSize = sizeParam ? *sizeParam : *paging.defaultPageSize;
    FakeJson items = FakeJson::array();
    for (qint64 i = (page - 1) * pageSize; i < rows.size() && i < page * pageSize; ++i)
        items.push_back(rows[qsizetype(i)]);
    FakeJson data = FakeJson::object();
    data[paging.itemsKey] = items;
    data["total"] = rows.size();
    data["page"] = page;
    data["page_size"] = pageSize;
    data["total_pages"] = qint64(std::ceil(double(rows.size()) / double(pageSize)));
    return FakeReply::ok(data);
}

void sortNewestFirst(QList<FakeJson> &rows, const char *dateKey) {
    const auto sortKey = [dateKey](const FakeJson &j) {
        return text(j, dateKey).value_or(text(j, "created_at").value_or(QString()));
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const FakeJson &a, const FakeJson &b) {
        return sortKey(a) != sortKey(b) ? sortKey(a) > sortKey(b) : integer(a, "id") > integer(b, "id");
    });
}

std::optional<qint64> integer(const FakeJson &object, const char *key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
        return std::nullopt;
    return object[key].get<qint64>();
}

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

FakeJson idOrNull(std::optional<qint64> id) { return id ? FakeJson(*id) : FakeJson(); }

std::string stdText(const QString &text) { return text.toStdString(); }

FakeReply notFound(const QString &noun) {
    return FakeReply::error(404, noun + QStringLiteral("不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
}

FakeReply invalid(const QString &message) { return FakeReply::error(400, message, QStringLiteral("VALIDATION_ERROR")); }

QString auditTime() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

qint64 logChange(FakeState &state, qint64 workspaceId, const Caller &caller, const char *operation, const char *entityType,
                 qint64 entityId, const QString &entityName, const FakeJson &oldData, const FakeJson &newData) {
    const qint64 id = state.nextRecordId++;
    FakeJson entry = FakeJson::object();
    entry["id"] = id;
    entry["user_id"] = caller.userId;
    entry["username"] = caller.username.toStdString();
    entry["operation_type"] = operation;
    entry["entity_type"] = entityType;
    entry["entity_id"] = entityId;
    entry["entity_name"] = entityName.toStdString();
    entry["old_data"] = oldData;
    entry["new_data"] = newData;
    entry["operation_time"] = auditTime().toStdString();
    state.records["audit_logs"][workspaceId].insert(id, entry);
    return id;
}

} // namespace FakeRecords
