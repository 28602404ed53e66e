// Workspace-activity notifications: the list, unread counts per type and per workspace, mark
// read and clear. Each user sees only their own notifications, and only in a workspace they
// are a member of.
#include "fake_record_helpers.h"

#include <QStringList>

namespace {

using Caller = FakeBusinessServer::Caller;

// A field that is missing gives an empty optional, which equals no id, so such a notification
// belongs to nobody.
bool belongsTo(const FakeJson &n, qint64 userId, qint64 workspaceId) {
    return FakeRecords::integer(n, "userId") == userId && FakeRecords::integer(n, "workspaceId") == workspaceId;
}

// A notification without `isNew` counts as read.
bool isUnread(const FakeJson &n) { return n.value("isNew", false) == true; }

// Returns copies in stored order. The list route cuts its result from the front, so the stored
// order decides which ones are shown.
QList<FakeJson> notificationsOf(const FakeState &state, qint64 userId, qint64 workspaceId) {
    QList<FakeJson> found;
    for (const FakeJson &n : state.notifications)
        if (belongsTo(n, userId, workspaceId))
            found.append(n);
    return found;
}

qint64 unreadCount(const FakeState &state, qint64 userId, qint64 workspaceId) {
    qint64 count = 0;
    for (const FakeJson &n : notificationsOf(state, userId, workspaceId))
        count += isUnread(n) ? 1 : 0;
    return count;
}

} // namespace

// Appends, so notifications added this way keep their order of adding and stand behind those that
// `notifyMembers` puts in front. An id given by the caller is kept and draws none from the
// counter.
qint64 FakeState::addNotification(nlohmann::ordered_json notification) {
    if (!notification.contains("id"))
        notification["id"] = nextNotificationId++;
    // Read before the move below, which leaves `notification` without its contents.
    const qint64 id = notification["id"].get<qint64>();
    notifications.append(std::move(notification));
    return id;
}

// Gives each member of the workspace except the operator a notification with its own id and read
// state. A workspace without members gets none.
void FakeState::notifyMembers(qint64 workspaceId, qint64 operatorId, const nlohmann::ordered_json &operation) {
    for (qint64 member : workspaceMembers.value(workspaceId)) {
        if (member == operatorId)
            continue;
        nlohmann::ordered_json n = nlohmann::ordered_json::object();
        n["id"] = nextNotificationId++;
        n["userId"] = member;
        n["workspaceId"] = workspaceId;
        // `update()` overwrites keys already set, so `operation` must not carry `id`, `userId` or
        // `workspaceId`. `isNew` is set afterwards and so is true whatever the operation holds.
        n.update(operation);
        n["isNew"] = true;
        // Puts the newest in front, which is what lets the list route take its first entries as
        // the newest.
        notifications.prepend(std::move(n));
    }
}

void registerNotificationRoutes(FakeBusinessServer &server) {
    using FakeRecords::inWorkspace;
    FakeState &state = server.state();

    // The newest "limit" notifications (20 when none is asked for), the total and the unread.
    server.route("GET", QStringLiteral("/api/notifications"),
                 inWorkspace(server, [&state](const FakeRequest &r, const auto &, const Caller &c, qint64 ws) {
                     bool ok = false;
                     qint64 limit = r.queryValue(QStringLiteral("limit")).toLongLong(&ok, 10);
                     // Text that is no number, 0 and negative values all fall back to 20 instead
                     // of being refused.
                     if (!ok || limit <= 0)
                         limit = 20;
                     const QList<FakeJson> all = notificationsOf(state, c.userId, ws);
                     FakeJson data = FakeJson::object();
                     data["notifications"] = FakeJson::array();
                     for (qsizetype i = 0; i < all.size() && i < limit; ++i)
                         data["notifications"].push_back(all[i]);
                     // Both counts cover everything the caller has in the workspace, not just the
                     // part listed: with 25 stored and no limit given, 20 are returned and the
                     // total is 25.
                     data["total"] = all.size();
                     data["newCount"] = unreadCount(state, c.userId, ws);
                     return FakeReply::ok(data);
                 }));

    // Unread notifications grouped by entity type.
    server.route("GET", QStringLiteral("/api/notifications/count-by-type"),
                 inWorkspace(server, [&state](const FakeRequest &, const auto &, const Caller &c, qint64 ws) {
                     FakeJson byType = FakeJson::object();
                     qint64 total = 0;
                     for (const FakeJson &n : notificationsOf(state, c.userId, ws)) {
                         if (!isUnread(n))
                             continue;
                         const std::string type = n.value("entityType", std::string());
                         // A type gets its key with its first unread notification, so types with
                         // nothing unread are absent, not 0. Two unread "income" and one "sales"
                         // give a total of 3.
                         byType[type] = byType.value(type, 0) + 1;
                         ++total;
                     }
                     FakeJson data = FakeJson::object();
                     data["total"] = total;
                     data["byType"] = byType;
                     return FakeReply::ok(data);
                 }));

    // Unread counts of the listed workspaces the caller belongs to; others are left out.
    server.route("GET", QStringLiteral("/api/notifications/batch-count"),
                 [&state](const FakeRequest &r, const auto &, const Caller &c) {
                     // Not wrapped in `inWorkspace`, because one request asks about several
                     // workspaces; membership is tested for each id instead.
                     FakeJson counts = FakeJson::object();
                     // Empty parts are dropped, so "1,,2" reads as "1,2" and an empty list gives
                     // an empty `counts` object.
                     const QStringList ids = r.queryValue(QStringLiteral("workspace_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
                     for (const QString &text : ids) {
                         bool ok = false;
                         const qint64 ws = text.toLongLong(&ok, 10);
                         // One malformed id refuses the whole request, even when counts were
                         // already gathered for the ids before it.
                         if (!ok)
                             return FakeRecords::invalid(QStringLiteral("workspace_ids 参数无效"));
                         // A caller who belongs to 1 and 3 and asks for "1,2,3" gets the keys "1"
                         // and "3", with no error for 2.
                         if (state.isMember(ws, c.userId))
                             counts[std::to_string(ws)] = unreadCount(state, c.userId, ws);
                     }
                     FakeJson data = FakeJson::object();
                     data["counts"] = counts;
                     return FakeReply::ok(data);
                 });

    // Marks all of the caller's unread notifications in the workspace and counts only those it
    // changed, so an immediate second call reports 0.
    server.route("POST", QStringLiteral("/api/notifications/mark-read"),
                 inWorkspace(server, [&state](const FakeRequest &, const auto &, const Caller &c, qint64 ws) {
                     qint64 marked = 0;
                     // Goes over the state's own list by reference; `notificationsOf` returns
                     // copies, and changing those would have no effect.
                     for (FakeJson &n : state.notifications)
                         if (belongsTo(n, c.userId, ws) && isUnread(n)) {
                             n["isNew"] = false;
                             ++marked;
                         }
                     FakeJson data = FakeJson::object();
                     data["updated_count"] = marked;
                     return FakeReply::ok(data, QStringLiteral("已全部标记为已读"));
                 }));

    // Removes the caller's notifications in this workspace, read or not. Those of other members,
    // and the caller's own in other workspaces, stay.
    server.route("POST", QStringLiteral("/api/notifications/clear"),
                 inWorkspace(server, [&state](const FakeRequest &, const auto &, const Caller &c, qint64 ws) {
                     // `removeIf` returns how many entries it removed, so nothing has to be
                     // counted beforehand.
                     const qsizetype removed = state.notifications.removeIf(
                         [&](const FakeJson &n) { return belongsTo(n, c.userId, ws); });
                     FakeJson data = FakeJson::object();
                     data["deleted_count"] = removed;
                     return FakeReply::ok(data, QStringLiteral("通知历史已清除"));
                 }));
}
