#include "notifications/notification_settings_service.h"

#include "models/api_error.h"
#include "utils/failure.h"

#include <QDebug>

#include <algorithm>
#include <exception>

std::unique_ptr<NotificationSettingsService> NotificationSettingsService::_instance;

namespace {
// Holds a save as pending for its whole life, so every way out of it, a listener that throws
// during the rollback included, lowers the count again.
class PendingSave {
public:
    explicit PendingSave(int &pending) : _pending(pending) { ++_pending; }
    ~PendingSave() { --_pending; }
    PendingSave(const PendingSave &) = delete;
    PendingSave &operator=(const PendingSave &) = delete;

private:
    int &_pending;
};

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

NotificationSettingsService *NotificationSettingsService::_internal() { return new NotificationSettingsService(); }

NotificationSettingsService &NotificationSettingsService::instance() {
    if (!_instance)
        _instance.reset(_internal());
    return *_instance;
}

void NotificationSettingsService::resetForTests() { _instance.reset(_internal()); }

QCoro::Task<> NotificationSettingsService::initialize() {
    if (_isInitialized)
        co_return;
    std::optional<UserSettings> loaded;
    try {
        loaded = co_await _settingsRepository.getUserSettings();
    } catch (const std::exception &e) {
        // Only the failure's own text: the settings record never reaches the console.
        qInfo().noquote() << QStringLiteral("加载通知设置失败: ") + errorText(e);
        _loadFailure = QStringLiteral("加载设置失败: ") + failureMessage(e);
    }
    _isInitialized = true;
    // A save started while the answer was on its way: the answer may predate it.
    if (!loaded || _pendingUpdates > 0)
        co_return;
    _apply(*loaded);
    _notifyListeners();
}

QCoro::Task<> NotificationSettingsService::reload() {
    if (_pendingUpdates > 0)
        co_return;
    std::optional<UserSettings> loaded;
    try {
        loaded = co_await _settingsRepository.getUserSettings();
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("重新加载通知设置失败: ") + errorText(e);
        // Values read before stay; before any, the listeners learn that the read failed.
        if (!_hasLoaded) {
            _loadFailure = QStringLiteral("加载设置失败: ") + failureMessage(e);
            _notifyListeners();
        }
        co_return;
    }
    // A save started while the answer was on its way: the answer may predate it.
    if (_pendingUpdates > 0)
        co_return;
    _apply(*loaded);
    _notifyListeners();
}

QCoro::Task<ToggleSave> NotificationSettingsService::setShowOnlineDevices(bool value) {
    return _set({&NotificationSettingsService::_showOnlineDevices, &UserSettings::show_online_devices,
                 &UserSettingsUpdate::show_online_devices},
                value);
}

QCoro::Task<ToggleSave> NotificationSettingsService::setShowOnlineUsers(bool value) {
    return _set({&NotificationSettingsService::_showOnlineUsers, &UserSettings::show_online_users,
                 &UserSettingsUpdate::show_online_users},
                value);
}

QCoro::Task<ToggleSave> NotificationSettingsService::setNotifyDeviceOnline(bool value) {
    return _set({&NotificationSettingsService::_notifyDeviceOnline, &UserSettings::notify_device_online,
                 &UserSettingsUpdate::notify_device_online},
                value);
}

QCoro::Task<ToggleSave> NotificationSettingsService::setNotifyDeviceOffline(bool value) {
    return _set({&NotificationSettingsService::_notifyDeviceOffline, &UserSettings::notify_device_offline,
                 &UserSettingsUpdate::notify_device_offline},
                value);
}

QCoro::Task<ToggleSave> NotificationSettingsService::setNotifyWorkspaceUpdates(bool value) {
    return _set({&NotificationSettingsService::_notifyWorkspaceUpdates, &UserSettings::notify_workspace_updates,
                 &UserSettingsUpdate::notify_workspace_updates},
                value);
}

QCoro::Task<ToggleSave> NotificationSettingsService::_set(Toggle toggle, bool value) {
    if (this->*toggle.field == value)
        co_return ToggleSave{true};
    std::optional<QString> unknownOutcome;
    std::optional<QString> failure;
    {
        const bool old = this->*toggle.field;
        PendingSave pending(_pendingUpdates);
        this->*toggle.field = value;
        _notifyListeners();
        UserSettingsUpdate update;
        update.*toggle.update = value;
        bool saved = false;
        try {
            co_await _settingsRepository.updateUserSettings(update);
            saved = true;
        } catch (const ApiError &e) {
            // The caller shows it after its own message; nothing is printed here.
            if (e.isOutcomeUnknown())
                unknownOutcome = e.message;
            else
                failure = e.message;
        } catch (const std::exception &e) {
            failure = failureMessage(e);
        }
        if (saved)
            co_return ToggleSave{true};
        if (!unknownOutcome) {
            this->*toggle.field = old;
            _notifyListeners();
            co_return ToggleSave{false, std::nullopt, failure};
        }
    }
    // The server may hold either value: neither is put back on a guess, the toggles are read
    // again (a read that fails leaves the value sent, and the caller says the outcome is unknown).
    co_await reload();
    co_return ToggleSave{false, unknownOutcome};
}

void NotificationSettingsService::_apply(const UserSettings &settings) {
    _hasLoaded = true;
    _loadFailure.reset();
    _showOnlineDevices = settings.show_online_devices;
    _showOnlineUsers = settings.show_online_users;
    _notifyDeviceOnline = settings.notify_device_online;
    _notifyDeviceOffline = settings.notify_device_offline;
    _notifyWorkspaceUpdates = settings.notify_workspace_updates;
}

NotificationSettingsService::ListenerId NotificationSettingsService::addListener(QObject *owner, Listener listener) {
    const ListenerId id = _nextListenerId++;
    _listeners.append({id, QPointer<QObject>(owner), owner != nullptr, std::move(listener)});
    return id;
}

void NotificationSettingsService::removeListener(ListenerId id) {
    _listeners.removeIf([id](const Registration &r) { return r.id == id; });
}

void NotificationSettingsService::_notifyListeners() {
    // Owners may have gone since they registered; a listener may add or remove listeners.
    _listeners.removeIf([](const Registration &r) { return r.owned && r.owner.isNull(); });
    const QList<Registration> current = _listeners;
    for (const Registration &r : current) {
        if (!(!r.owned || r.owner) || !std::any_of(_listeners.cbegin(), _listeners.cend(), [&](const Registration &l) { return l.id == r.id; }))
            continue;
        // One listener's failure is its own: the others are still told, and the load or save
        // that changed the toggles goes on as if nobody had failed.
        try {
            r.listener();
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("通知设置监听器出错: ") + errorText(e);
        } catch (...) {
            qInfo().noquote() << QStringLiteral("通知设置监听器出错");
        }
    }
}
