#include "fake_record_helpers.h"

#include <cmath>

namespace FakeRecords {

std::optional<FakeReply> workspaceRefusal(FakeBusinessServer &server, const FakeBusinessServer::Caller &caller) {
    if (!caller.workspaceId)
        return FakeReply::error(400, QStringLiteral("缺少工作区ID"), QStringLiteral("WORKSPACE_REQUIRED"));
    if (!server.state().workspaceMembers.value(*caller.workspaceId).contains(caller.userId))
        return FakeReply::error(403, QStringLiteral("无权访问该工作区"), QStringLiteral("FORBIDDEN"));
    return std::nullopt;
}

Table &table(FakeBusinessServer &server, const QString &collection, qint64 workspaceId) {
    return server.state().records[collection][workspaceId];
}

bool exists(FakeBusinessServer &server, const QString &collection, qint64 workspaceId, qint64 id) {
    return server.state().records.value(collection).value(workspaceId).contains(id);
}

std::optional<FakeJson> page(const QList<FakeJson> &rows, const FakeRequest &request) {
    bool pageOk = false, sizeOk = false;
    const qint64 pageNumber = request.queryValue(QStringLiteral("page")).toLongLong(&pageOk, 10);
    const qint64 pageSize = request.queryValue(QStringLiteral("page_size")).toLongLong(&sizeOk, 10);
    if (!pageOk || !sizeOk || pageNumber < 1 || pageSize < 1)
        return std::nullopt;
    FakeJson items = FakeJson::array();
    for (qint64 i = (pageNumber - 1) * pageSize; i < rows.size() && i < pageNumber * pageSize; ++i)
        items.push_back(rows[qsizetype(i)]);
    FakeJson data = FakeJson::object();
    data["items"] = items;
    data["total"] = rows.size();
    data["page"] = pageNumber;
    data["page_size"] = pageSize;
    data["total_pages"] = qint64(std::ceil(double(rows.size()) / double(pageSize)));
    return data;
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

} // namespace FakeRecords
