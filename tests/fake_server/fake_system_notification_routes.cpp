// System notifications: the unread list, the history pages, and the read and dismissed marks.
// They do not depend on a workspace. The user's marks are written into each answered object.
#include "fake_business_server.h"

namespace {

using Caller = FakeBusinessServer::Caller;

qint64 idOf(const FakeJson &n) { return n.value("id", qint64(0)); }

FakeJson withMarks(const FakeState &state, FakeJson n) {
    const qint64 id = idOf(n);
    n["is_read"] = state.systemNotificationsRead.contains(id);
    n["is_dismissed"] = state.systemNotificationsDismissed.contains(id);
    return n;
}

// A mark route: the id must name a notification.
FakeBusinessServer::Handler markRoute(FakeState &state, QSet<qint64> FakeState::*marks) {
    return [&state, marks](const FakeRequest &, const FakeBusinessServer::Match &m, const Caller &) {
        bool ok = false;
        const qint64 id = m.captured(1).toLongLong(&ok, 10);
        const bool known = ok && std::any_of(state.systemNotifications.begin(), state.systemNotifications.end(),
                                             [id](const FakeJson &n) { return idOf(n) == id; });
        if (!known)
            return FakeReply::error(404, QStringLiteral("通知不存在"), QStringLiteral("NOT_FOUND"));
        (state.*marks).insert(id);
        state.syncSystemNotificationCount();
        return FakeReply::ok(nullptr);
    };
}

} // namespace

qint64 FakeState::addSystemNotification(nlohmann::ordered_json notification) {
    if (!notification.contains("id"))
        notification["id"] = nextNotificationId++;
    const qint64 id = idOf(notification);
    systemNotifications.append(std::move(notification));
    syncSystemNotificationCount();
    return id;
}

bool FakeState::isSystemNotificationUnread(qint64 id) const {
    return !systemNotificationsRead.contains(id) && !systemNotificationsDismissed.contains(id);
}

void FakeState::syncSystemNotificationCount() {
    int count = 0;
    for (const FakeJson &n : systemNotifications)
        count += isSystemNotificationUnread(idOf(n)) ? 1 : 0;
    systemNotificationCount = count;
}

void registerSystemNotificationRoutes(FakeBusinessServer &server) {
    FakeState &state = server.state();

    server.route("GET", QStringLiteral("/api/system-notifications/unread"), [&state](const FakeRequest &, const auto &, const Caller &) {
        FakeJson list = FakeJson::array();
        for (const FakeJson &n : state.systemNotifications)
            if (state.isSystemNotificationUnread(idOf(n)))
                list.push_back(withMarks(state, n));
        FakeJson data = FakeJson::object();
        data["notifications"] = list;
        return FakeReply::ok(data);
    });

    // One page of every notification, read or not ("page" from 1, "page_size" 20 by default).
    server.route("GET", QStringLiteral("/api/system-notifications"), [&state](const FakeRequest &r, const auto &, const Caller &) {
        bool ok = false;
        int page = r.queryValue(QStringLiteral("page")).toInt(&ok, 10);
        if (!ok || page < 1)
            page = 1;
        int size = r.queryValue(QStringLiteral("page_size")).toInt(&ok, 10);
        if (!ok || size < 1)
            size = 20;
        const qsizetype total = state.systemNotifications.size();
        FakeJson items = FakeJson::array();
        for (qsizetype i = qsizetype(page - 1) * size; i < total && i < qsizetype(page) * size; ++i)
            items.push_back(withMarks(state, state.systemNotifications[i]));
        FakeJson data = FakeJson::object();
        data["notifications"] = items;
        data["total"] = total;
        data["page"] = page;
        data["total_pages"] = std::max<qsizetype>(1, (total + size - 1) / size);
        return FakeReply::ok(data);
    });

    server.route("POST", QStringLiteral("/api/system-notifications/(\\d+)/read"), markRoute(state, &FakeState::systemNotificationsRead));
    server.route("POST", QStringLiteral("/api/system-notifications/(\\d+)/dismiss"),
                 markRoute(state, &FakeState::systemNotificationsDismissed));
}
