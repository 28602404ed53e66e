// The audit log the server keeps of a workspace: list with filters, operators, one entry.
#include "fake_record_helpers.h"

#include <algorithm>
#include <tuple>

namespace {

using Caller = FakeBusinessServer::Caller;

QString entryText(const FakeJson &entry, const char *key) {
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

// The list's filters, read from the query once per request.
struct Filters {
    explicit Filters(const FakeRequest &r) {
        const auto param = [&r](const char *key) { return r.queryValue(QString::fromLatin1(key)); };
        for (const char *key : {"operation_type", "entity_type", "username"})
            if (!param(key).isEmpty())
                equal.append({key, param(key)});
        entityId = param("entity_id");
        if (!param("start_time").isEmpty())
            start = filterTime(param("start_time"), false);
        if (!param("end_time").isEmpty())
            end = filterTime(param("end_time"), true);
        search = param("search");
        cascadeOnly = param("cascade_only") == QStringLiteral("true");
    }

    bool matches(const FakeJson &entry, const QString &time) const {
        for (const auto &[key, value] : equal)
            if (entryText(entry, key) != value)
                return false;
        if (!entityId.isEmpty() && entry.value("entity_id", FakeJson()) != FakeJson(entityId.toLongLong()))
            return false;
        if ((!start.isEmpty() && time < start) || (!end.isEmpty() && time > end))
            return false;
        if (!search.isEmpty() && !entryText(entry, "entity_name").contains(search, Qt::CaseInsensitive) &&
            !entryText(entry, "note").contains(search, Qt::CaseInsensitive))
            return false;
        if (cascadeOnly && !entry.value("old_data", FakeJson()).contains("cascade_info") &&
            !entry.value("new_data", FakeJson()).contains("cascade_info"))
            return false;
        return true;
    }

    QList<std::pair<const char *, QString>> equal;
    QString entityId, start, end, search;
    bool cascadeOnly = false;
};

} // namespace

void registerAuditLogRoutes(FakeBusinessServer &server) {
    using FakeRecords::inWorkspace;
    auto logsOf = [&server](qint64 workspaceId) -> QMap<qint64, FakeJson> & {
        return server.state().records["audit_logs"][workspaceId];
    };

    // Newest first; entries of one second by id.
    server.route("GET", QStringLiteral("/api/audit-logs"),
                 inWorkspace(server, [logsOf](const FakeRequest &r, const auto &, const Caller &, qint64 ws) {
                     // Sorted by reference: a log of ten thousand entries is listed page by page.
                     const Filters filters(r);
                     struct Hit {
                         QString time;
                         qint64 id;
                         const FakeJson *entry;
                     };
                     QList<Hit> hits;
                     for (const FakeJson &entry : logsOf(ws))
                         if (QString time = entryText(entry, "operation_time"); filters.matches(entry, time))
                             hits.append({std::move(time), entry["id"].get<qint64>(), &entry});
                     std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
                         return std::tie(a.time, a.id) > std::tie(b.time, b.id);
                     });
                     // Only the asked page's entries are copied; the others stand as nulls, of
                     // which only the number counts (all are copied when the paging is unreadable).
                     const qint64 page = r.queryValue(QStringLiteral("page")).toLongLong();
                     const qint64 size = r.queryValue(QStringLiteral("page_size")).toLongLong();
                     const bool paged = page > 0 && size > 0;
                     QList<FakeJson> found(hits.size());
                     for (qsizetype i = 0; i < hits.size(); ++i)
                         if (!paged || (i >= (page - 1) * size && i < page * size))
                             found[i] = *hits[i].entry;
                     return FakeRecords::pageReply(found, r, FakeRecords::Paging{"logs", 20});
                 }));

    server.route("GET", QStringLiteral("/api/audit-logs/operators"),
                 inWorkspace(server, [logsOf](const FakeRequest &, const auto &, const Caller &, qint64 ws) {
                     QStringList names;
                     for (const FakeJson &entry : logsOf(ws))
                         if (!names.contains(entryText(entry, "username")))
                             names << entryText(entry, "username");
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
