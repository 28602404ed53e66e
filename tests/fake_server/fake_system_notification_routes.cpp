// System notifications: the unread list, the history pages, and the read and dismissed marks.
// They do not depend on a workspace. Each user has marks of their own, written into each
// answered object.
#include "fake_business_server.h"

namespace {

using Caller = FakeBusinessServer::Caller;

// Reads the id with 0 as the fallback, so a notification lacking the key doesn't throw; the id
// must be a number when it is present.
qint64 idOf(const FakeJson &n) { return n.value("id", qint64(0)); }

// Takes the notification by value, so the caller's marks go into a copy and the shared stored
// object stays free of them. An id absent from users gives a default FakeUser.
FakeJson withMarks(const FakeState &state, qint64 userId, FakeJson n) {
    const qint64 id = idOf(n);
    const FakeUser user = state.users.value(userId);
    n["is_read"] = user.systemNotificationsRead.contains(id);
    n["is_dismissed"] = user.systemNotificationsDismissed.contains(id);
    return n;
}

// A mark route: the id must name a notification; the mark is the caller's.
FakeBusinessServer::Handler markRoute(FakeState &state, QSet<qint64> FakeUser::*marks) {
    // The member pointer picks which of the user's sets this route fills, so read and dismiss
    // share one handler. The lambda keeps a reference to state, which must outlive the registered
    // route.
    return [&state, marks](const FakeRequest &, const FakeBusinessServer::Match &m, const Caller &caller) {
        bool ok = false;
        // The path pattern admits digits of any length; a number too large for qint64 clears ok
        // and ends in the same 404 as an unknown id.
        const qint64 id = m.captured(1).toLongLong(&ok, 10);
        const bool known = ok && std::any_of(state.systemNotifications.begin(), state.systemNotifications.end(),
                                             [id](const FakeJson &n) { return idOf(n) == id; });
        if (!known)
            return FakeReply::error(404, QStringLiteral("通知不存在"), QStringLiteral("NOT_FOUND"));
        (state.users[caller.userId].*marks).insert(id);
        // The marks are a set, so marking the same notification twice changes nothing and still
        // answers success.
        return FakeReply::ok(nullptr);
    };
}

} // namespace

qint64 FakeState::addSystemNotification(nlohmann::ordered_json notification) {
    if (!notification.contains("id"))
        notification["id"] = nextNotificationId++;
    // The id is read before the move below, which leaves the local object without its content.
    const qint64 id = idOf(notification);
    systemNotifications.append(std::move(notification));
    return id;
}

// Either mark alone ends the unread state, so a dismissed notification leaves the unread list
// without having been read.
bool FakeState::isSystemNotificationUnread(qint64 userId, qint64 id) const {
    const FakeUser user = users.value(userId);
    return !user.systemNotificationsRead.contains(id) && !user.systemNotificationsDismissed.contains(id);
}

int FakeState::unreadSystemNotifications(qint64 userId) const {
    int count = 0;
    for (const FakeJson &n : systemNotifications)
        count += isSystemNotificationUnread(userId, idOf(n)) ? 1 : 0;
    return count;
}

void registerSystemNotificationRoutes(FakeBusinessServer &server) {
    FakeState &state = server.state();

    server.route("GET", QStringLiteral("/api/system-notifications/unread"), [&state](const FakeRequest &, const auto &, const Caller &c) {
        FakeJson list = FakeJson::array();
        for (const FakeJson &n : state.systemNotifications)
            if (state.isSystemNotificationUnread(c.userId, idOf(n)))
                list.push_back(withMarks(state, c.userId, n));
        FakeJson data = FakeJson::object();
        data["notifications"] = list;
        return FakeReply::ok(data);
    });

    // One page of every notification, read or not ("page" from 1, "page_size" 20 by default).
    server.route("GET", QStringLiteral("/api/system-notifications"), [&state](const FakeRequest &r, const auto &, const Caller &c) {
        bool ok = false;
        int page = r.queryValue(QStringLiteral("page")).toInt(&ok, 10);
        // A missing, non-numeric or non-positive page falls back to 1 rather than being refused,
        // which also keeps the start index below from going negative.
        if (!ok || page < 1)
            page = 1;
        int size = r.queryValue(QStringLiteral("page_size")).toInt(&ok, 10);
        if (!ok || size < 1)
            size = 20;
        const qsizetype total = state.systemNotifications.size();
        FakeJson items = FakeJson::array();
        // With 45 notifications and size 20, page 2 covers indexes 20 to 39 and page 3 covers 40
        // to 44. Page 4 would start at 60, so the loop doesn't run and the list is empty.
        for (qsizetype i = qsizetype(page - 1) * size; i < total && i < qsizetype(page) * size; ++i)
            items.push_back(withMarks(state, c.userId, state.systemNotifications[i]));
        FakeJson data = FakeJson::object();
        data["notifications"] = items;
        data["total"] = total;
        data["page"] = page;
        // Rounds up: 45 entries of size 20 give (45 + 19) / 20 = 3 pages. An empty list gives 0,
        // which is raised to 1.
        data["total_pages"] = std::max<qsizetype>(1, (total + size - 1) / size);
        return FakeReply::ok(data);
    });

    server.route("POST", QStringLiteral("/api/system-notifications/(\\d+)/read"), markRoute(state, &FakeUser::systemNotificationsRead));
    server.route("POST", QStringLiteral("/api/system-notifications/(\\d+)/dismiss"),
                 markRoute(state, &FakeUser::systemNotificationsDismissed));
}
