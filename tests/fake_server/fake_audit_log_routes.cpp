// The audit log the server keeps of a workspace: list with filters, operators, one entry.
#include "fake_record_helpers.h"

#include <algorithm>

namespace {

using Caller = FakeBusinessServer::Caller;

QString text(const FakeJson &entry, const char *key) {
    return entry.contains(key) && entry[key].is_string() ? QString::fromStdString(entry[key].get<std::string>()) : QString();
}

// The stored time form of a filter time, as the server compares them.
QString filterTime(QString time, bool isEnd) {
    time.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (time.size() <= 10)
        time += isEnd ? QStringLiteral(" 23:59:59") : QStringLiteral(" 00:00:00");
    else if (time.size() <= 16)
        time += isEnd ? QStringLiteral(":59") : QStringLiteral(":00");
    return time.left(19);
}

bool matches(const FakeJson &entry, const FakeRequest &r) {
    const auto param = [&r](const char *key) { return r.queryValue(QString::fromLatin1(key)); };
    for (const char *key : {"operation_type", "entity_type", "username"})
        if (!param(key).isEmpty() && text(entry, key) != param(key))
            return false;
    if (!param("entity_id").isEmpty() && entry.value("entity_id", FakeJson()) != FakeJson(param("entity_id").toLongLong()))
        return false;
    const QString time = text(entry, "operation_time");
    if (!param("start_time").isEmpty() && time < filterTime(param("start_time"), false))
        return false;
    if (!param("end_time").isEmpty() && time > filterTime(param("end_time"), true))
        return false;
    const QString search = param("search");
    if (!search.isEmpty() && !text(entry, "entity_name").contains(search, Qt::CaseInsensitive) &&
        !text(entry, "note").contains(search, Qt::CaseInsensitive))
        return false;
    if (param("cascade_only") == QStringLiteral("true") && !entry.value("old_data", FakeJson()).contains("cascade_info") &&
        !entry.value("new_data", FakeJson()).contains("cascade_info"))
        return false;
    return true;
}

} // namespace

void registerAuditLogRoutes(FakeBusinessServer &server) {
    using FakeRecords::inWorkspace;
    auto logsOf = [&server](qint64 workspaceId) -> QMap<qint64, FakeJson> & {
        return server.state().records["audit_logs"][workspaceId];
    };

    // Newest first; entries of one second by id.
    server.route("GET", QStringLiteral("/api/audit-logs"),
                 inWorkspace(server, [logsOf](const FakeRequest &r, const auto &, const Caller &, qint64 ws) {
                     QList<FakeJson> found;
                     for (const FakeJson &entry : logsOf(ws))
                         if (matches(entry, r))
                             found.append(entry);
                     std::sort(found.begin(), found.end(), [](const FakeJson &a, const FakeJson &b) {
                         return std::make_pair(text(a, "operation_time"), a["id"].get<qint64>()) >
                                std::make_pair(text(b, "operation_time"), b["id"].get<qint64>());
                     });
                     return FakeRecords::pageReply(found, r, FakeRecords::Paging{"logs", 20});
                 }));

    server.route("GET", QStringLiteral("/api/audit-logs/operators"),
                 inWorkspace(server, [logsOf](const FakeRequest &, const auto &, const Caller &, qint64 ws) {
                     QStringList names;
                     for (const FakeJson &entry : logsOf(ws))
                         if (!names.contains(text(entry, "username")))
                             names << text(entry, "username");
                     names.sort();
                     FakeJson data = FakeJson::object();
                     data["operators"] = FakeJson::array();
                     for (const QString &name : names)
                         data["operators"].push_back(name.toStdString());
                     return FakeReply::ok(data);
                 }));

    server.route("GET", QStringLiteral("/api/audit-logs/(\\d+)"),
                 inWorkspace(server, [logsOf](const FakeRequest &, const auto &m, const Caller &, qint64 ws) {
                     const auto &logs = logsOf(ws);
                     const qint64 id = m.captured(1).toLongLong();
                     if (!logs.contains(id))
                         return FakeReply::error(404, QStringLiteral("日志不存在"), QStringLiteral("NOT_FOUND"));
                     return FakeReply::ok(logs.value(id));
                 }));
}
