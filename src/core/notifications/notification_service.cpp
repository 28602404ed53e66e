/*
 * Sends workspace-activity requests through the shared ApiService and turns the answers into
 * values. The public methods for the list, the counts and clearing start a private coroutine and
 * pass its task to withFailureText with a message for its failure; the private one builds the
 * options, awaits the request and gives the answer to a parser or a check. The highlight builds on
 * getNotifications and turns its failure into an empty result, and marking as read swallows
 * failures too.
 */
#include "notifications/notification_service.h"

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

// The reference is bound once, here, so that ApiService object has to outlive this one.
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
    return withFailureText(_getCountByType(workspaceId), QStringLiteral("获取未读通知数量失败"));
}

QCoro::Task<NotificationCountByType> NotificationService::_getCountByType(qint64 workspaceId) {
    const ApiService::Options options = forWorkspace(workspaceId);
    const QString path = kNotificationsPath + QStringLiteral("/count-by-type");
    auto response = co_await _api.get<Json>(path, {}, options);
    co_return readAnswerData(std::move(response), &NotificationCountByType::fromJson);
}

QCoro::Task<QMap<qint64, int>> NotificationService::getBatchUnreadCount(QList<qint64> workspaceIds) {
    return withFailureText(_getBatchUnreadCount(std::move(workspaceIds)), QStringLiteral("获取未读通知数量失败"));
}

// The counts of the server's answer: a text key is no workspace and is skipped, a null count
// is none; any other value than an integer makes the whole answer unreadable.
static QMap<qint64, int> batchCountsFromJson(const Json &data) {
    if (!data.is_object())
        throw JsonTypeError("未读数量数据不是 JSON 对象");
    QMap<qint64, int> counts;
    const Json *entries = JsonUtils::find(data, {"counts"});
    if (!entries)
        throw JsonTypeError("缺少字段 counts");
    if (!entries->is_object())
        throw JsonTypeError("字段 counts 的类型不是 object");
    // With "12": 3, "15": null and "x": 7 the result is 12 -> 3 and 15 -> 0. Keys that spell the
    // same number, such as "07" and "7", share one entry, and the one read later stands.
    for (const auto &[key, value] : entries->items()) {
        bool ok = false;
        const qint64 id = JsonUtils::toQString(key).toLongLong(&ok, 10);
        if (!ok)
            continue;
        if (value.is_null()) {
            // Stored as 0 rather than skipped, so the workspace is still in the map, unlike one
            // the server left out.
            counts.insert(id, 0);
            continue;
        }
        const auto n = JsonUtils::integerValue<int>(value);
        if (!n)
            throw JsonTypeError("counts 的数量不是 int");
        counts.insert(id, *n);
    }
    return counts;
}

QCoro::Task<QMap<qint64, int>> NotificationService::_getBatchUnreadCount(QList<qint64> workspaceIds) {
    if (workspaceIds.isEmpty())
        co_return QMap<qint64, int>{};
    QStringList ids;
    for (qint64 id : workspaceIds)
        ids << QString::number(id);
    ApiService::Options options;
    // The ids 3 and 12 go out as the single value "3,12".
    options.query = {{QStringLiteral("workspace_ids"), ids.join(QLatin1Char(','))}};
    const QString path = kNotificationsPath + QStringLiteral("/batch-count");
    auto response = co_await _api.get<Json>(path, {}, options);
    // The answer is not matched against the ids asked for: the map can lack some of them, so a
    // caller has to expect a missing key.
    co_return readAnswerData(std::move(response), &batchCountsFromJson);
}

QCoro::Task<HighlightInfo> NotificationService::getHighlightedEntityIds(qint64 workspaceId, QString entityType) {
    try {
        // Fetches the whole list anew on each call, whatever the entity type; the filtering is
        // left to HighlightInfo.
        const NotificationResponse response = co_await getNotifications(workspaceId);
        // Stays empty when the read below throws. That read has its own try block, so its failure
        // costs only this value; in the outer one it would empty the whole highlight.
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
        // The answer is dropped without the requireSuccess check that _clearHistory makes, so the
        // task ends the same way whether or not the server marked anything.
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
    requireSuccess(co_await _api.post<Json>(path, {}, options));
}
