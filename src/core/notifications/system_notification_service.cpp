/*
 * Keeps the unread notifications and their count in step with the server. A changed heartbeat
 * count tells the listeners and, when positive, starts a fetch; the fetched list then replaces the
 * held one, sets the count from its own size, and goes to the listeners and the pop-up callback.
 * Marks and dismissals are posted first and change the list only after they succeed. Coroutines
 * that change state take the generation number before they suspend and compare it after, so an
 * answer that arrives after a reset is dropped.
 */
#include "notifications/system_notification_service.h"

#include "utils/background_work.h"
#include "utils/detached.h"

#include <QDebug>

std::unique_ptr<SystemNotificationService> SystemNotificationService::_instance;
// Static, so a coroutine resumed after its instance was replaced can compare it without touching
// the deleted object.
quint64 SystemNotificationService::_generation = 0;
int SystemNotificationService::_inFlight = 0;

namespace {
const QString kBase = QStringLiteral("/api/system-notifications");

// The unread list of an answer's data; a member of the wrong type is a malformed answer.
QList<SystemNotification> readUnread(const Json &data) {
    // One unreadable item throws out of the loop, so a partly read list is never returned.
    return readServerData([&data] {
        QList<SystemNotification> list;
        if (!data.is_object())
            throw JsonTypeError("未读系统通知不是 JSON 对象");
        // A list that is not there is no "nothing unread".
        for (const Json &item : JsonUtils::reqList(data, {"notifications"}))
            list.append(SystemNotification::fromJson(item));
        return list;
    });
}

// Counts a request from its start to its end, however it ends.
struct InFlight {
    // Hold it as a named local of the coroutine: a temporary would count down at the end of its
    // statement, and a copy would count down without having counted up.
    int &count;
    explicit InFlight(int &c) : count(c) { ++count; }
    ~InFlight() { --count; }
};
}

SystemNotificationService::SystemNotificationService() : _api(ApiService::instance()) {}

SystemNotificationService *SystemNotificationService::_internal() { return new SystemNotificationService(); }

SystemNotificationService &SystemNotificationService::instance() {
    if (!_instance)
        _instance.reset(_internal());
    return *_instance;
}

void SystemNotificationService::resetForTests() {
    // Raised before the old instance is deleted, so its suspended coroutines find themselves
    // outdated and leave its members alone.
    ++_generation;
    _instance.reset(_internal());
}

void SystemNotificationService::onHeartbeatNotificationCount(int count) {
    // An unchanged count neither notifies nor fetches. After a fetch the count is the list's size,
    // so with three notifications read, a further heartbeat of 3 ends here.
    if (count == _unreadCount)
        return;
    _unreadCount = count;
    _notifyUnreadCountListeners(count);
    // The task is not awaited: a QCoro task starts when called and runs on after its handle is
    // dropped.
    if (count > 0 && !_isFetching)
        fetchUnreadNotifications();
}

QCoro::Task<> SystemNotificationService::fetchUnreadNotifications() {
    if (_isFetching)
        co_return;
    // Set before the first suspension, so a second call made while this one waits returns at once.
    _isFetching = true;
    const quint64 generation = _generation;
    co_await detached(_fetchUnread(), QStringLiteral("获取系统通知失败: "));
    // A reset on the way has already cleared the flag; a fetch started since holds it now.
    if (_isCurrent(generation))
        _isFetching = false;
}

QCoro::Task<> SystemNotificationService::_fetchUnread() {
    // Checked after both waits, the request and the background reading, since a reset can happen
    // during either.
    const quint64 generation = _generation;
    const InFlight counted(_inFlight);
    auto response = co_await _api.get(kBase + QStringLiteral("/unread"));
    if (!_isCurrent(generation))
        co_return;
    // Read into notifications off the window's thread: thousands of them, or one of megabytes,
    // are no work for the window.
    Json data = requireData(std::move(response));
    QList<SystemNotification> unread = co_await runInBackground(std::move(data), &readUnread);
    if (!_isCurrent(generation))
        co_return;
    // The list is replaced before anyone is told, so a listener that asks for the notifications
    // gets the new ones.
    _unreadNotifications = std::move(unread);
    _unreadCount = int(_unreadNotifications.size());
    _notifyUnreadCountListeners(_unreadCount);
    if (!_unreadNotifications.isEmpty() && onNewNotifications)
        onNewNotifications(_unreadNotifications);
}

// The texts are taken by value because the coroutine needs them after the caller's expression has
// ended.
QCoro::Task<bool> SystemNotificationService::_post(qint64 id, QString action, QString failurePrefix) {
    const quint64 generation = _generation;
    bool sent = false;
    // A lambda coroutine reads its captures from the lambda object, so `send` is a named local
    // that lives, like `sent`, until the wait below is over. `sent` stays false when the post
    // throws.
    const auto send = [this, id, action, &sent]() -> QCoro::Task<> {
        const InFlight counted(_inFlight);
        co_await _api.post(kBase + QLatin1Char('/') + QString::number(id) + QLatin1Char('/') + action);
        sent = true;
    };
    co_await detached(send(), failurePrefix);
    co_return sent && _isCurrent(generation);
}

QCoro::Task<> SystemNotificationService::markAsRead(qint64 id) {
    const bool done = co_await _post(id, QStringLiteral("read"), QStringLiteral("标记系统通知已读失败: "));
    if (!done)
        co_return;
    // The id may come from the history and not be in the list. The count is then left alone: with
    // a heartbeat count of 5 and a list not yet fetched, recounting would show 0.
    const qsizetype before = _unreadNotifications.size();
    _removeFromList(id);
    if (_unreadNotifications.size() == before)
        co_return;
    _unreadCount = int(_unreadNotifications.size());
    _notifyUnreadCountListeners(_unreadCount);
}

QCoro::Task<> SystemNotificationService::dismissNotification(qint64 id) {
    const bool done = co_await _post(id, QStringLiteral("dismiss"), QStringLiteral("关闭系统通知失败: "));
    if (!done)
        co_return;
    // Unlike marking as read, this recounts and tells the listeners even when the id was not in
    // the list.
    _removeFromList(id);
    _unreadCount = int(_unreadNotifications.size());
    _notifyUnreadCountListeners(_unreadCount);
}

QCoro::Task<std::optional<Json>> SystemNotificationService::getNotificationHistory(int page) {
    // Stays empty when the load throws, which is how the caller learns of a failure.
    std::optional<Json> result;
    const auto load = [this, page, &result]() -> QCoro::Task<> { result = co_await readNotificationHistory(page); };
    co_await detached(load(), QStringLiteral("获取系统通知历史失败: "));
    co_return result;
}

QCoro::Task<Json> SystemNotificationService::readNotificationHistory(int page) {
    const InFlight counted(_inFlight);
    ApiService::Options options;
    options.query = {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("page_size"), QStringLiteral("20")}};
    auto response = co_await _api.get(kBase, {}, options);
    // A success without its data is a malformed answer, never its "ok".
    co_return requireData(std::move(response));
}

SystemNotificationService::ListenerId SystemNotificationService::addUnreadCountListener(QObject *owner, Listener listener) {
    const ListenerId id = _nextListenerId++;
    // `owned` is stored apart because a null pointer alone cannot tell a listener without an owner
    // from one whose owner has been destroyed.
    _unreadCountListeners.append({id, owner, owner != nullptr, std::move(listener)});
    return id;
}

void SystemNotificationService::removeUnreadCountListener(ListenerId id) {
    _unreadCountListeners.removeIf([id](const Registration &r) { return r.id == id; });
}

void SystemNotificationService::reset() {
    // Raised first, so requests on their way are outdated. Clearing the fetching flag then lets
    // the next session fetch at once, while the old fetch leaves that flag alone when it ends.
    ++_generation;
    _unreadCount = 0;
    _unreadNotifications = {};
    _isFetching = false;
    // Told before the list is cleared, otherwise the badges would keep showing the old count.
    _notifyUnreadCountListeners(0);
    _unreadCountListeners.clear();
}

void SystemNotificationService::_removeFromList(qint64 id) {
    _unreadNotifications.removeIf([id](const SystemNotification &n) { return n.id == id; });
}

void SystemNotificationService::_notifyUnreadCountListeners(int count) {
    // Over a copy: a listener may add or remove listeners.
    _unreadCountListeners.removeIf([](const Registration &r) { return r.owned && !r.owner; });
    // The owner is tested again in the loop, since one listener may destroy the owner of a later
    // one. A listener removed during the round is still called from this copy.
    const QList<Registration> listeners = _unreadCountListeners;
    for (const Registration &r : listeners)
        if (!r.owned || r.owner)
            r.listener(count);
}
