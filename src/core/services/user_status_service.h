#pragma once

#include "models/online_user.h"
#include "net/periodic_request.h"

#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Tells the business server that this installation is online (a heartbeat every 10 s while a
// user is signed in) and, on request, polls who else is (every 5 s).
class UserStatusService : public QObject {
    Q_OBJECT
public:
    struct Intervals {
        std::chrono::milliseconds heartbeat{10000};
        std::chrono::milliseconds onlineUsers{5000};
    };

    static UserStatusService &instance();
    static void resetForTests(Intervals intervals);

    // Sends the first heartbeat (raising its failure) and starts the timer; nothing when active.
    QCoro::Task<> startHeartbeat();
    QCoro::Task<> updateHeartbeat(bool includeSystemNotificationCount = true, bool throwOnError = false);
    void stopHeartbeat();
    bool isHeartbeatActive() const { return _heartbeatActive; }
    const QTimer *heartbeatTimer() const { return _heartbeatTimer; }

    void startOnlineUsersUpdate(std::function<void(const QList<OnlineUser> &, int)> callback);
    QCoro::Task<QList<OnlineUser>> getOnlineUsers();
    void stopOnlineUsersUpdate();
    const QTimer *onlineUsersTimer() const { return _pollTimer; }
    QList<OnlineUser> onlineUsers() const { return _onlineUsers; }
    int onlineCount() const { return _onlineCount; }

    // Told the unread system-notification count after every successful heartbeat.
    std::function<void(int)> onSystemNotificationCount;
    std::function<void(const QList<OnlineUser> &, int)> onOnlineUsersUpdated;
    // Told why a read of the online devices failed (the operation's text and the reason); cleared
    // with the polling.
    std::function<void(const QString &)> onOnlineUsersFailed;

    // The device id stored so far ("device_id"), without making one: sign-out names it.
    static std::optional<QString> storedDeviceId();
    QString getDeviceId();
    std::optional<QString> getDeviceName() const;

private:
    explicit UserStatusService(Intervals intervals);
    QCoro::Task<> _tickOnlineUsers();

    Intervals _intervals;
    std::optional<QString> _deviceId;
    QTimer *_heartbeatTimer = nullptr;
    bool _heartbeatActive = false;
    PeriodicRequest _heartbeatTicks;
    QTimer *_pollTimer = nullptr;
    PeriodicRequest _onlineUsersFetch;
    QList<OnlineUser> _onlineUsers;
    int _onlineCount = 0;
};
