// The audit log the server keeps of a workspace: list with filters, operators, one entry.
#include "fake_record_helpers.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

using Caller = FakeBusinessServer::Caller;

// Empty for a missing key or a value that is not a string, so the filters can compare and search
// without checking types themselves.
QString entryText(const FakeJson &entry, const char *key) {
    return entry.contains(key) && entry[key].is_string() ? QString::fromStdString(entry[key].get<std::string>()) : QString();
}

// The entry's time as stored ("yyyy-MM-dd HH:mm:ss"), read in place: a list request reads it
// from every entry of the workspace.
std::string_view entryTime(const FakeJson &entry) {
    // The view points into the entry's own string and holds only while that entry is neither
    // changed nor removed. An entry without a time gives an empty view, which sorts after the
    // others.
    const auto it = entry.find("operation_time");
    return it != entry.end() && it->is_string() ? std::string_view(it->get_ref<const std::string &>()) : std::string_view();
}

// The stored time form of a filter time, as the server compares them.
QString filterTime(QString time, bool isEnd) {
    time.replace(QLatin1Char('T'), QLatin1Char(' '));
    // Fills in the missing part towards the outer edge of the range: "2024-05-01" becomes
    // "2024-05-01 00:00:00" as a start and "2024-05-01 23:59:59" as an end, and "2024-05-01T08:30"
    // as an end becomes "2024-05-01 08:30:59".
    if (time.size() <= 10)
        time += isEnd ? QStringLiteral(" 23:59:59") : QStringLiteral(" 00:00:00");
    else if (time.size() <= 16)
        time += isEnd ? QStringLiteral(":59") : QStringLiteral(":00");
    // Cuts off fractions and zone. With both sides in this one form, comparing the texts compares
    // the times.
    return time.left(19);
}

// The list's filters, read from the query once per request.
struct Filters {
    // An absent or empty parameter sets no filter, so a request without any matches every entry.
    explicit Filters(const FakeRequest &r) {
        const auto param = [&r](const char *key) { return r.queryValue(QString::fromLatin1(key)); };
        // `equal` keeps the bare key pointers. That holds because they are string literals, which
        // outlive the request.
        for (const char *key : {"operation_type", "entity_type", "username"})
            if (!param(key).isEmpty())
                equal.append({key, param(key)});
        entityId = param("entity_id");
        if (!param("start_time").isEmpty())
            start = filterTime(param("start_time"), false).toStdString();
        if (!param("end_time").isEmpty())
            end = filterTime(param("end_time"), true).toStdString();
        search = param("search");
        cascadeOnly = param("cascade_only") == QStringLiteral("true");
    }

    // An entry has to pass each filter that is set. The time is passed in because the caller has
    // already read it for sorting.
    bool matches(const FakeJson &entry, std::string_view time) const {
        for (const auto &[key, value] : equal)
            if (entryText(entry, key) != value)
                return false;
        // Compared as numbers: "42" matches a stored 42. An entry without the key yields null,
        // which equals no number.
        if (!entityId.isEmpty() && entry.value("entity_id", FakeJson()) != FakeJson(entityId.toLongLong()))
            return false;
        // Both bounds are inclusive. An entry without a time fails when a start is set, since an
        // empty text sorts before it.
        if ((!start.empty() && time < start) || (!end.empty() && time > end))
            return false;
        if (!search.isEmpty() && !entryText(entry, "entity_name").contains(search, Qt::CaseInsensitive) &&
            !entryText(entry, "note").contains(search, Qt::CaseInsensitive))
            return false;
        // contains() is false on null, so an entry may lack either snapshot. One that holds
        // cascade_info is enough.
        if (cascadeOnly && !entry.value("old_data", FakeJson()).contains("cascade_info") &&
            !entry.value("new_data", FakeJson()).contains("cascade_info"))
            return false;
        return true;
    }

    QList<std::pair<const char *, QString>> equal;
    QString entityId, search;
    std::string start, end;
    bool cascadeOnly = false;
};

} // namespace

void registerAuditLogRoutes(FakeBusinessServer &server) {
    using FakeRecords::inWorkspace;
    // The return type is written out because a plain `auto` lambda would return a copy of the map,
    // and the pointers collected from it in the list route would dangle.
    auto logsOf = [&server](qint64 workspaceId) -> QMap<qint64, FakeJson> & {
        return server.state().records["audit_logs"][workspaceId];
    };

    // Newest first; entries of one second by id.
    server.route("GET", QStringLiteral("/api/audit-logs"),
                 inWorkspace(server, [logsOf](const FakeRequest &r, const auto &, const Caller &, qint64 ws) {
                     // Sorted by reference: a log of ten thousand entries is listed page by page.
                     const Filters filters(r);
                     // Holds only references into the stored log, so it must not outlive the
                     // request or a change to the log.
                     struct Hit {
                         std::string_view time;
                         qint64 id;
                         const FakeJson *entry;
                     };
                     std::vector<Hit> hits;
                     for (const FakeJson &entry : logsOf(ws))
                         if (const std::string_view time = entryTime(entry); filters.matches(entry, time))
                             hits.push_back({time, entry["id"].get<qint64>(), &entry});
                     // Ids are unique within the log, so no two hits tie and an entry cannot turn
                     // up on two pages.
                     const auto newer = [](const Hit &a, const Hit &b) {
                         return a.time != b.time ? a.time > b.time : a.id > b.id;
                     };
                     // Only the asked page is put in order; the entries before it only count (the
                     // whole list is sorted when the paging is unreadable).
                     const qint64 page = r.queryValue(QStringLiteral("page")).toLongLong();
                     const qint64 size = r.queryValue(QStringLiteral("page_size")).toLongLong();
                     const auto count = qint64(hits.size());
                     // With 45 hits and 20 a page, page 3 starts at 40 and ends at min(45, 60) =
                     // 45. Page 4 would start at 60, fails the test and takes the full sort. The
                     // test also ensures that `last - 1` is not before `first`.
                     if (page > 0 && size > 0 && (page - 1) * size < count) {
                         const auto first = hits.begin() + (page - 1) * size;
                         const auto last = hits.begin() + std::min(count, page * size);
                         // Moves the newer hits that belong to earlier pages in front of `first`,
                         // in no particular order.
                         std::nth_element(hits.begin(), first, hits.end(), newer);
                         // Does the same at the page's other end, so the range from first to last
                         // holds exactly this page's hits. Only those are then sorted.
                         std::nth_element(first, last - 1, hits.end(), newer);
                         std::sort(first, last, newer);
                     } else {
                         std::sort(hits.begin(), hits.end(), newer);
                     }
                     // Every hit is handed on, not just the page, at the position the full order
                     // would give the page. Outside the page the order means nothing.
                     QList<const FakeJson *> found;
                     found.reserve(qsizetype(hits.size()));
                     for (const Hit &hit : hits)
                         found.append(hit.entry);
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
                     // Set before the loop so that a workspace without entries answers with an
                     // empty array, not a missing key.
                     data["operators"] = FakeJson::array();
                     for (const QString &name : names)
                         data["operators"].push_back(name.toStdString());
                     return FakeReply::ok(data);
                 }));

    // The pattern takes digits only, so it cannot catch "operators" from the route above.
    server.route("GET", QStringLiteral("/api/audit-logs/(\\d+)"),
                 inWorkspace(server, [logsOf](const FakeRequest &, const auto &m, const Caller &, qint64 ws) {
                     const auto &logs = logsOf(ws);
                     const qint64 id = m.captured(1).toLongLong();
                     // Looked up in the caller's workspace log only: an id that exists in another
                     // workspace is answered with 404 as well.
                     if (!logs.contains(id))
                         return FakeReply::error(404, QStringLiteral("日志不存在"), QStringLiteral("NOT_FOUND"));
                     return FakeReply::ok(logs.value(id));
                 }));
}
