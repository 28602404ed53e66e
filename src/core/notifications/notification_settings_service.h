#pragma once

#include "models/user_settings.h"
#include "repositories/settings_repository.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The one shared holder of the signed-in user's five presence and notification toggles, kept
// in the user's settings on the business server (in every kind of workspace; no local copy).
// Screens read the toggles here and listen for changes; only the personalization screen
// changes them.
//
// A setter changes its toggle at once and saves it; a failed save puts the old value back. A save
// whose outcome cannot be known (its answer was no whole answer) may have been stored or not:
// the toggles are read again, so that they show what the server holds.
// While any save is unanswered, `reload` sends nothing and drops an answer that arrives, so a
// periodic reload never overwrites a change on its way; the first load drops such an answer too.
// Nothing here raises, not even for a listener that throws (it is printed), and no console
// line carries the settings record (it holds the assistant's API key).
//
// All of it runs on the UI event loop.
// How a toggle's save ended: true when the value was already set or has been saved.
struct ToggleSave {
    bool saved = false;
    // Why the outcome is unknown (the ApiError's message), when it is: not a failure, the server
    // may have stored the value. The toggles have been read again since.
    std::optional<QString> unknownOutcome;
    // Why the save failed, in the user's words (the server's refusal, no connection ...), when
    // it did.
    std::optional<QString> failure;
    explicit operator bool() const { return saved; }
};

class NotificationSettingsService {
public:
    using Listener = std::function<void()>;
    using ListenerId = quint64;

    static NotificationSettingsService &instance();
    // Replaces the process-wide instance by a fresh one over the current ApiService (tests).
    // Nothing of the old instance may still be running.
    static void resetForTests();

    bool showOnlineDevices() const { return _showOnlineDevices; }
    bool showOnlineUsers() const { return _showOnlineUsers; }
    bool notifyDeviceOnline() const { return _notifyDeviceOnline; }
    bool notifyDeviceOffline() const { return _notifyDeviceOffline; }
    bool notifyWorkspaceUpdates() const { return _notifyWorkspaceUpdates; }
    // The first load has ended, successfully or not.
    bool isInitialized() const { return _isInitialized; }
    // Why the last load or reload failed, none once one succeeded: until then the toggles are
    // defaults, not the user's stored settings.
    const std::optional<QString> &loadFailure() const { return _loadFailure; }
    bool hasLoaded() const { return _hasLoaded; }

    // Loads the toggles once; later calls do nothing. A failure is printed and leaves the
    // toggles as they are.
    QCoro::Task<> initialize();
    // Reads the toggles again, unless a save is unanswered.
    QCoro::Task<> reload();

    // Saved when the value was already set or has been saved; otherwise the save failed and the
    // old value is back, or its outcome is unknown and the toggles were read again.
    QCoro::Task<ToggleSave> setShowOnlineDevices(bool value);
    QCoro::Task<ToggleSave> setShowOnlineUsers(bool value);
    QCoro::Task<ToggleSave> setNotifyDeviceOnline(bool value);
    QCoro::Task<ToggleSave> setNotifyDeviceOffline(bool value);
    QCoro::Task<ToggleSave> setNotifyWorkspaceUpdates(bool value);

    // Calls `listener` after every change while `owner` lives (a screen passes itself), or,
    // with no owner, until it is removed. Listeners are told after a successful load or reload, and when a
    // setter changes or restores a value.
    ListenerId addListener(QObject *owner, Listener listener);
    void removeListener(ListenerId id);

private:
    // One toggle: its field here, in the stored settings and in an update.
    struct Toggle {
        bool NotificationSettingsService::*field;
        bool UserSettings::*stored;
        std::optional<bool> UserSettingsUpdate::*update;
    };
    struct Registration {
        ListenerId id;
        QPointer<QObject> owner;
        bool owned;
        Listener listener;
    };

    NotificationSettingsService() = default;
    static NotificationSettingsService *_internal();

    QCoro::Task<ToggleSave> _set(Toggle toggle, bool value);
    void _apply(const UserSettings &settings);
    void _notifyListeners();

    static std::unique_ptr<NotificationSettingsService> _instance;

    bool _showOnlineDevices = true;
    bool _showOnlineUsers = true;
    bool _notifyDeviceOnline = true;
    bool _notifyDeviceOffline = true;
    bool _notifyWorkspaceUpdates = true;
    bool _isInitialized = false;
    bool _hasLoaded = false;
    std::optional<QString> _loadFailure;
    // Setter saves sent and not yet answered.
    int _pendingUpdates = 0;
    SettingsRepository _settingsRepository;
    QList<Registration> _listeners;
    ListenerId _nextListenerId = 1;
};
