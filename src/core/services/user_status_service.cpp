/*
 * Reports this device's presence to the server and polls the list of online users, on two
 * independent timers. startHeartbeat() starts its timer only after a first heartbeat got through;
 * startOnlineUsersUpdate() fetches at once and then polls until it is stopped, the token is gone
 * or the server answers unauthorized. Results go out through callbacks, and the last list and
 * count are kept. The service can be replaced while a request is out, so updateHeartbeat() and
 * getOnlineUsers() check a QPointer after waiting, before they touch members.
 */
#include "services/user_status_service.h"

#include "services/api_service.h"
#include "services/preferences.h"
#include "utils/failure.h"

#include <QDateTime>
#include <QPointer>
#include <QSysInfo>

#include <memory>

namespace {
const QString kDeviceIdKey = QStringLiteral("device_id");

std::unique_ptr<UserStatusService> &userStatusSlot() {
    static std::unique_ptr<UserStatusService> s;
    return s;
}
} // namespace

UserStatusService::UserStatusService(Intervals intervals) : _intervals(intervals) {}

UserStatusService &UserStatusService::instance() {
    auto &s = userStatusSlot();
    if (!s)
        s.reset(new UserStatusService(Intervals{}));
    return *s;
}

// Deletes the current service and with it its timers, which are its children.
void UserStatusService::resetForTests(Intervals intervals) { userStatusSlot().reset(new UserStatusService(intervals)); }

QCoro::Task<> UserStatusService::startHeartbeat() {
    if (_heartbeatActive)
        co_return;
    // With throwOnError set, a failure leaves by exception before a timer exists or the flag is
    // set, so a later call can try again.
    co_await updateHeartbeat(false, true);
    // Two calls can both pass the first check, as the flag is set only after the wait. Without
    // this one the second would overwrite _heartbeatTimer, and stopHeartbeat() could no longer
    // reach the first timer.
    if (_heartbeatActive) // another start finished first
        co_return;
    _heartbeatActive = true;
    _heartbeatTimer = new QTimer(this);
    _heartbeatTimer->setInterval(_intervals.heartbeat);
    // A tick while the last heartbeat is still out sends none: a server that never answers
    // would otherwise collect one more waiting heartbeat every interval.
    connect(_heartbeatTimer, &QTimer::timeout, this, [this] {
        _heartbeatTicks.tick([this] { return updateHeartbeat(); }, QStringLiteral("心跳更新失败: "));
    });
    _heartbeatTimer->start();
}

QCoro::Task<> UserStatusService::updateHeartbeat(bool includeSystemNotificationCount, bool throwOnError) {
    const QPointer<UserStatusService> self(this);
    try {
        Json body = Json::object();
        body["device_id"] = JsonUtils::toStd(getDeviceId());
        body["platform"] = "Windows";
        if (const auto name = getDeviceName())
            body["device_name"] = JsonUtils::toStd(*name);
        body["include_system_notification_count"] = includeSystemNotificationCount;
        ApiService::Options options;
        options.body = std::move(body);
        const auto response = co_await ApiService::instance().post(QStringLiteral("/api/users/heartbeat"), {}, options);
        // A response without success, or whose data is not an object, is dropped without a
        // callback or a log line.
        if (self && response.success && response.data && response.data->is_object()) {
            const Json *count = JsonUtils::find(*response.data, {"system_notification_count"});
            // A missing count reaches the callback as 0, as does one that integerValue() cannot
            // give as an int.
            const int n = count ? JsonUtils::integerValue<int>(*count).value_or(0) : 0;
            if (onSystemNotificationCount)
                onSystemNotificationCount(n);
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("心跳更新失败: ") + QString::fromUtf8(e.what());
        // Failures are logged either way; a periodic caller can leave it at that, while
        // startHeartbeat() needs the exception to stop.
        if (throwOnError)
            throw;
    }
}

void UserStatusService::stopHeartbeat() {
    if (_heartbeatTimer) {
        _heartbeatTimer->stop();
        _heartbeatTimer->deleteLater();
        _heartbeatTimer = nullptr;
    }
    _heartbeatActive = false;
}

void UserStatusService::startOnlineUsersUpdate(std::function<void(const QList<OnlineUser> &, int)> callback) {
    // Set before the first fetch, whose answer is delivered through it.
    onOnlineUsersUpdated = std::move(callback);
    const auto fetchOnce = [this]() -> QCoro::Task<> { co_await getOnlineUsers(); };
    _onlineUsersFetch.tick(fetchOnce, QStringLiteral("获取在线用户列表失败: "));
    // A repeated call swaps the old timer for a new one, so the polling starts its interval afresh
    // and never runs twice.
    if (_pollTimer) {
        _pollTimer->stop();
        _pollTimer->deleteLater();
    }
    _pollTimer = new QTimer(this);
    _pollTimer->setInterval(_intervals.onlineUsers);
    connect(_pollTimer, &QTimer::timeout, this, [this] { _tickOnlineUsers(); });
    _pollTimer->start();
}

QCoro::Task<> UserStatusService::_tickOnlineUsers() {
    // A tick after the sign-in has gone asks nothing (the poll ends with the sign-out).
    const auto token = ApiService::instance().getToken();
    if (!token || token->isEmpty()) {
        stopOnlineUsersUpdate();
        co_return;
    }
    // Not asked again while the last list is still out (see PeriodicRequest).
    const std::function<QCoro::Task<>()> fetch = [this]() -> QCoro::Task<> { co_await getOnlineUsers(); };
    // Named locals live in this coroutine's frame until the awaited run() ends, so they stay valid
    // for it even across its waits.
    const QString failurePrefix = QStringLiteral("定时更新在线用户列表失败: ");
    co_await _onlineUsersFetch.run(fetch, failurePrefix);
}

QCoro::Task<QList<OnlineUser>> UserStatusService::getOnlineUsers() {
    // The service may be replaced (tests) while the answer is on its way.
    const QPointer<UserStatusService> self(this);
    try {
        const auto fetch = []() -> QCoro::Task<OnlineUsersResponse> {
            co_return requireData(co_await ApiService::instance().get<OnlineUsersResponse>(
                QStringLiteral("/api/users/online"), OnlineUsersResponse::fromJson));
        };
        const OnlineUsersResponse response = co_await withFailureText(fetch(), QStringLiteral("获取在线用户列表失败"));
        // With the service gone the caller still gets its list, but no member or callback is
        // touched.
        if (!self)
            co_return QList<OnlineUser>(response.onlineUsers);
        // Stored before the callback runs, so the service already holds the new list and count by
        // then.
        _onlineUsers = response.onlineUsers;
        _onlineCount = response.count;
        if (onOnlineUsersUpdated)
            onOnlineUsersUpdated(_onlineUsers, _onlineCount);
        co_return QList<OnlineUser>(_onlineUsers); // a copy: the list stays for the next reader
    } catch (const ApiError &e) {
        if (self && onOnlineUsersFailed) {
            // The operation named once: a malformed answer's message already starts with it.
            const QString operation = QStringLiteral("获取在线用户列表失败");
            onOnlineUsersFailed(e.message.startsWith(operation) ? e.message : operation + QStringLiteral(": ") + e.message);
        }
        // Comes after the failure callback because stopOnlineUsersUpdate() clears it; the other
        // way round, the polling would end without a word. Other errors leave the timer running,
        // and the next tick asks again.
        if (e.isUnauthorized() && self) {
            qInfo().noquote() << QStringLiteral("获取在线用户列表失败：未授权，停止自动更新");
            stopOnlineUsersUpdate();
        }
        throw;
    }
}

void UserStatusService::stopOnlineUsersUpdate() {
    if (_pollTimer) {
        _pollTimer->stop();
        // deleteLater() and not delete, because this can run inside the timer's own timeout
        // handler: _tickOnlineUsers() calls it there once the token is gone.
        _pollTimer->deleteLater();
        _pollTimer = nullptr;
    }
    // Clearing the callbacks also silences an answer still on its way: getOnlineUsers() then
    // updates the kept list but calls nobody.
    onOnlineUsersUpdated = nullptr;
    onOnlineUsersFailed = nullptr;
}

std::optional<QString> UserStatusService::storedDeviceId() { return Preferences::instance().getString(kDeviceIdKey); }

QString UserStatusService::getDeviceId() {
    if (_deviceId)
        return *_deviceId;
    // An id stored as an empty text counts as none, and a new one is made.
    const QString stored = storedDeviceId().value_or(QString());
    if (!stored.isEmpty()) {
        _deviceId = stored;
        return stored;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const qint64 microsInSecond = std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000;
    // Maps the microseconds within the second to 1000 through 9998: 500000 gives 0.5 * 8999 =
    // 4499.5, cut to 4499, so n is 5499.
    const int n = 1000 + int(double(microsInSecond) / 1000000.0 * 8999);
    const QString id = QStringLiteral("device_%1_%2").arg(ms).arg(n);
    _deviceId = id;
    // Lets a later run find the same id; _deviceId already serves the rest of this one.
    Preferences::instance().setString(kDeviceIdKey, id);
    return id;
}

std::optional<QString> UserStatusService::getDeviceName() const {
    const QString name = QSysInfo::machineHostName();
    // An empty host name becomes nullopt, so updateHeartbeat() leaves device_name out of the body
    // instead of sending an empty text.
    if (name.isEmpty()) {
        qInfo().noquote() << QStringLiteral("获取设备名称失败: 无法读取计算机名称");
        return std::nullopt;
    }
    return name;
}
