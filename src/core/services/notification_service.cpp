/*
 * Asks the server for notifications, counts and highlights and turns its JSON answers into typed
 * results. Failures go two ways: `getNotifications` and `clearHistory` pass their private
 * coroutine to `withFailureText` with a text for the user, while the other calls catch what is
 * thrown and end with an empty result or none. Most requests name their workspace through
 * `forWorkspace`; the batch count lists its ids in the query instead.
 */
#include "services/notification_service.h"

#include "backup/self_cover_marker.h"
#include "utils/failure.h"

#include <QStringList>

namespace {
const QString kNotificationsPath = QStringLiteral("/api/notifications");

// The request options of a call that names its workspace.
ApiService::Options forWorkspace(qint64 workspaceId) {
    ApiService::Options options;
    options.workspaceId = workspaceId;
    return options;
}
} // namespace

NotificationService::NotificationService() : _api(ApiService::instance()) {}

QCoro::Task<NotificationResponse> NotificationService::getNotifications(qint64 workspaceId) {
    return withFailureText(_getNotifications(workspaceId), QStringLiteral("获取通知失败"));
}

QCoro::Task<NotificationResponse> NotificationService::_getNotifications(qint64 workspaceId) {
    // The endpoint has no pages: one request with a limit above any workspace's history.
    ApiService::Options options = forWorkspace(workspaceId);
    options.query = {{QStringLiteral("limit"), QStringLiteral("10000")}};
    const QString path = kNotificationsPath;
    auto response = co_await _api.get<Json>(path, {}, options);
    co_return readAnswerData(std::move(response), &NotificationResponse::fromJson);
}

QCoro::Task<NotificationCountByType> NotificationService::getCountByType(qint64 workspaceId) {
    try {
        const ApiService::Options options = forWorkspace(workspaceId);
        const QString path = kNotificationsPath + QStringLiteral("/count-by-type");
        const auto response = co_await _api.get<Json>(path, {}, options);
        // A refused answer, or one without data, falls through to the same default count as an
        // exception, so a caller cannot tell a failure from having no notifications.
        if (response.success && response.data)
            co_return NotificationCountByType::fromJson(*response.data);
    } catch (...) {
    }
    co_return NotificationCountByType{};
}

QCoro::Task<QMap<qint64, int>> NotificationService::getBatchUnreadCount(QList<qint64> workspaceIds) {
    QMap<qint64, int> counts;
    // No ids means no request at all, so the server is not sent an empty list.
    if (workspaceIds.isEmpty())
        co_return counts;
    try {
        QStringList ids;
        for (qint64 id : workspaceIds)
            ids << QString::number(id);
        ApiService::Options options;
        // The ids travel as one comma-separated parameter: 3 and 8 become workspace_ids=3,8.
        options.query = {{QStringLiteral("workspace_ids"), ids.join(QLatin1Char(','))}};
        const QString path = kNotificationsPath + QStringLiteral("/batch-count");
        const auto response = co_await _api.get<Json>(path, {}, options);
        if (!response.success || !response.data)
            co_return QMap<qint64, int>{};
        if (!response.data->is_object())
            co_return QMap<qint64, int>{};
        const Json *entries = JsonUtils::find(*response.data, {"counts"});
        if (!entries)
            co_return counts;
        if (!entries->is_object())
            co_return QMap<qint64, int>{};
        // The object maps an id, written as text, to its count. For {"3": 2, "8": null, "x": 5}
        // the result is 3 with 2 and 8 with 0; "x" is skipped because it is no decimal number.
        for (const auto &[key, value] : entries->items()) {
            bool ok = false;
            const qint64 id = JsonUtils::toQString(key).toLongLong(&ok, 10);
            if (!ok)
                continue;
            if (value.is_null()) {
                counts.insert(id, 0);
                continue;
            }
            // One count of another type spoils the whole answer, not just its entry.
            const auto n = JsonUtils::integerValue<int>(value);
            if (!n)
                co_return QMap<qint64, int>{};
            counts.insert(id, *n);
        }
    } catch (...) {
        // Returns a fresh map rather than `counts`, which may be half filled by now: the caller
        // gets the whole answer or nothing.
        co_return QMap<qint64, int>{};
    }
    co_return counts;
}

QCoro::Task<HighlightInfo> NotificationService::getHighlightedEntityIds(qint64 workspaceId, QString entityType) {
    try {
        const NotificationResponse response = co_await getNotifications(workspaceId);
        // The marker is read in a try block of its own, so a failure there only leaves `ownCover`
        // unset. In the outer block it would throw away the notifications already fetched and give
        // no highlights.
        std::optional<qint64> ownCover;
        try {
            // Activity notifications are a server workspace's, on the server asked just now.
            ownCover = SelfCoverMarker::read(WorkspaceKey::server(workspaceId, ApiService::instance().baseUrl()));
        } catch (...) {
            // An unreadable preference leaves the cover in force.
        }
        co_return HighlightInfo::fromNotifications(response.notifications, entityType, ownCover);
    } catch (...) {
        co_return HighlightInfo::empty();
    }
}

QCoro::Task<> NotificationService::markAllAsRead(qint64 workspaceId) {
    try {
        const ApiService::Options options = forWorkspace(workspaceId);
        const QString path = kNotificationsPath + QStringLiteral("/mark-read");
        // The answer itself is not looked at, so a refusal by the server passes as quietly as a
        // failed request.
        co_await _api.post<Json>(path, {}, options);
    } catch (...) {
        // Marking read is a courtesy to the badges: nothing to tell anyone when it fails.
    }
}

QCoro::Task<> NotificationService::clearHistory(qint64 workspaceId) {
    return withFailureText(_clearHistory(workspaceId), QStringLiteral("清除历史失败"));
}

QCoro::Task<> NotificationService::_clearHistory(qint64 workspaceId) {
    const ApiService::Options options = forWorkspace(workspaceId);
    const QString path = kNotificationsPath + QStringLiteral("/clear");
    // This coroutine returns no value, so an exception is the only way a refusal can reach the
    // caller; hence the answer goes through `requireSuccess`, unlike in `markAllAsRead`.
    requireSuccess(co_await _api.post<Json>(path, {}, options));
}
