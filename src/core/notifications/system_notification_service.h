#pragma once

#include "notifications/system_notification.h"
#include "services/api_service.h"

#include <QList>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The one holder of the signed-in user's unread system notifications. The heartbeat's unread
// count comes in through `onHeartbeatNotificationCount`; a changed positive count fetches the
// unread list and hands it to `onNewNotifications` (the pop-up queue of the shell screen set
// up last). Badges register as unread-count listeners. Sign-out empties it with `reset`.
//
// No operation raises: failures are console lines and leave the state as it was. Work that
// finishes after `reset` (a fetch, a mark or a dismissal that was on its way at sign-out) no
// longer touches the state: it belonged to the user who signed out.
class SystemNotificationService {
public:
    using Listener = std::function<void(int)>;
    using ListenerId = quint64;

    static SystemNotificationService &instance();
    // A fresh instance (tests only); work still on its way for the old one is dropped.
    static void resetForTests();
    // Requests sent and not yet answered, of every instance (tests wait for none before their
    // server goes).
    static int requestsInFlight() { return _inFlight; }

    // Called after a fetch that found unread notifications; the last screen that set it wins.
    std::function<void(const QList<SystemNotification> &)> onNewNotifications;

    int unreadCount() const { return _unreadCount; }
    QList<SystemNotification> unreadNotifications() const { return _unreadNotifications; }
    bool isFetching() const { return _isFetching; }

    // Returns at once; a fetch, when one is due, runs without being waited for.
    void onHeartbeatNotificationCount(int count);
    QCoro::Task<> fetchUnreadNotifications();
    QCoro::Task<> markAsRead(qint64 id);
    QCoro::Task<> dismissNotification(qint64 id);
    // The history page's data object ("notifications", "total", "page", "total_pages") as the
    // server sent it, or none.
    QCoro::Task<std::optional<Json>> getNotificationHistory(int page);
    // The same, failing with the cause (an ApiError) where the other gives none: the history
    // screen says why its page did not come. The one exception to "no operation raises".
    QCoro::Task<Json> readNotificationHistory(int page);

    // Told every change of the unread count while `owner` lives (a badge passes itself), or,
    // with no owner, until removed.
    ListenerId addUnreadCountListener(QObject *owner, Listener listener);
    void removeUnreadCountListener(ListenerId id);

    // Back to the state of a fresh start: count 0, no list, listeners told 0 and then removed.
    // `onNewNotifications` stays.
    void reset();

private:
    struct Registration {
        ListenerId id;
        QPointer<QObject> owner;
        bool owned;
        Listener listener;
    };

    SystemNotificationService();
    static SystemNotificationService *_internal();

    QCoro::Task<> _fetchUnread();
    // Sends a mark ("read" or "dismiss"); true when it succeeded and the session it was sent
    // in is still the current one.
    QCoro::Task<bool> _post(qint64 id, QString action, QString failurePrefix);
    // Still the same instance in the same signed-in session as when `generation` was taken.
    static bool _isCurrent(quint64 generation) { return _generation == generation; }
    void _removeFromList(qint64 id);
    void _notifyUnreadCountListeners(int count);

    static std::unique_ptr<SystemNotificationService> _instance;
    static quint64 _generation;
    static int _inFlight;

    ApiService &_api;
    QList<Registration> _unreadCountListeners;
    ListenerId _nextListenerId = 1;
    int _unreadCount = 0;
    QList<SystemNotification> _unreadNotifications;
    bool _isFetching = false;
};
