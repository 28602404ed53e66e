#pragma once

#include "notifications/highlight_info.h"
#include "notifications/notification_count_by_type.h"
#include "notifications/notification_response.h"
#include "services/api_service.h"

#include <QList>
#include <QMap>
#include <QString>

#include <QCoroTask>

// The workspace-activity notifications of the signed-in user on the business server: list,
// unread counts, mark read, clear, and the rows a record list tints. It keeps nothing: every
// call asks the server, so any number of instances may be made and used at once.
//
// `getNotifications` and `clearHistory` raise ApiError; the counts, the highlight and
// `markAllAsRead` never raise and give their empty value instead, so badges and tints simply
// stay empty while the server cannot be reached.
class NotificationService {
public:
    NotificationService();

    // All notifications of the workspace (one request, "limit" 10000), in the server's order.
    QCoro::Task<NotificationResponse> getNotifications(qint64 workspaceId);
    // The unread counts of one workspace. A failed read or an answer of another shape fails
    // (never counts of 0): the caller then shows no count.
    QCoro::Task<NotificationCountByType> getCountByType(qint64 workspaceId);
    // Unread counts of several workspaces, asked under the current workspace; no request for
    // an empty list. Fails alike.
    QCoro::Task<QMap<qint64, int>> getBatchUnreadCount(QList<qint64> workspaceIds);
    // The tint of one record list of the workspace ("sale", "product", ...).
    QCoro::Task<HighlightInfo> getHighlightedEntityIds(qint64 workspaceId, QString entityType);
    QCoro::Task<> markAllAsRead(qint64 workspaceId);
    QCoro::Task<> clearHistory(qint64 workspaceId);

private:
    QCoro::Task<NotificationResponse> _getNotifications(qint64 workspaceId);
    QCoro::Task<NotificationCountByType> _getCountByType(qint64 workspaceId);
    QCoro::Task<QMap<qint64, int>> _getBatchUnreadCount(QList<qint64> workspaceIds);
    QCoro::Task<> _clearHistory(qint64 workspaceId);

    ApiService &_api;
};
