#pragma once

#include "models/workspace.h"
#include "net/periodic_request.h"
#include "notifications/notification_count_by_type.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_service.h"
#include "repositories/settings_repository.h"
#include "repositories/workspace_repository.h"
#include "utils/load_generation.h"
#include "views/workspaces/online_users_indicator.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class BusySpinner;
class CustomBottomNavigation;
class NotificationIcon;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

// The workspace screen: three pages of feature tiles for the current workspace. In a server
// workspace with at least two members it also shows the unread member-activity counts (tile
// and page badges, the cover tag, the bell with its sheet) and polls them; the online-members
// chip sits over the top-right corner and reports members coming and going as banners.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    struct Intervals {
        std::chrono::milliseconds settingsReload{30000};
        std::chrono::milliseconds notificationPolling{10000};
        OnlineUsersIndicator::Intervals indicator{};
    };

    explicit MainScreen(QWidget *parent = nullptr);
    MainScreen(QWidget *parent, Intervals intervals);
    ~MainScreen() override;

    int currentPageIndex() const { return _currentPageIndex; }
    void setCurrentPageIndex(int index);
    const std::optional<Workspace> &currentWorkspace() const { return _currentWorkspace; }
    int memberCount() const { return _memberCount; }
    int totalUnreadCount() const { return _totalUnreadCount; }
    bool isPolling() const;
    bool isLoadingNotifications() const { return _isLoadingNotifications; }
    bool notifyDeviceOnline() const { return _notifyDeviceOnline; }
    bool notifyDeviceOffline() const { return _notifyDeviceOffline; }

    // The counts shown (all 0 while workspace updates are switched off).
    int notificationCountForEntityType(const std::optional<QString> &entityType) const;
    int page1NotificationCount() const;
    int page3NotificationCount() const;
    bool hasCoverNotification() const;

    // Runs the current-workspace load again (the retry after a lost connection).
    QCoro::Task<> reloadCurrentWorkspace() { return _loadCurrentWorkspace(); }

private:
    void _buildUi();
    QWidget *_buildPage(int pageIndex);
    QWidget *_buildTile(const struct MainTile &tile);
    void _refresh();

    QCoro::Task<> _loadNotificationSettings();
    QCoro::Task<> _loadCurrentWorkspace();
    QCoro::Task<> _loadMemberCountAndNotifications();
    QCoro::Task<> _loadUnreadNotificationCount();
    void _setupSystemNotifications();
    void _onNotificationSettingsChanged();
    void _startNotificationPolling();
    void _stopNotificationPolling();
    void _clearCounts();
    // "重试" of the failure line: the workspace when it failed, else the header's failed reads.
    void _retryFailedReads();
    void _showNotificationList();
    void _onMemberOnline(const QString &username);
    void _onMemberOffline(const QString &username);
    bool _isServerWorkspace() const;
    void _openWorkspaceSelector();
    QCoro::Task<> _returnToDashboard();
    QCoro::Task<> _switchWorkspace();
    QCoro::Task<> _handleWorkspaceBackupOnLaunch();
    bool _notificationsOn() const;

    Intervals _intervals;
    int _currentPageIndex = 0;
    std::optional<Workspace> _currentWorkspace;
    std::optional<QString> _cachedWorkspaceName;
    int _memberCount = 0;
    int _totalUnreadCount = 0;
    QMap<QString, int> _unreadCountByType;
    bool _isLoadingNotifications = false;
    bool _notifyDeviceOnline = true;
    bool _notifyDeviceOffline = true;
    bool _workspaceLoadFailed = false;
    QString _workspaceFailure;
    // Why the member count or the unread counts could not be read, none once they were.
    std::optional<QString> _headerFailure;

    QTimer *_settingsReloadTimer;
    QTimer *_notificationPollingTimer = nullptr;
    PeriodicRequest _settingsReloads;
    PeriodicRequest _notificationPolls;
    // Shared with the loads under way, which may end after the screen is gone.
    std::shared_ptr<SettingsRepository> _settingsRepository = std::make_shared<SettingsRepository>();
    std::shared_ptr<WorkspaceRepository> _workspaceRepository = std::make_shared<WorkspaceRepository>();
    std::shared_ptr<NotificationService> _notificationService = std::make_shared<NotificationService>();
    NotificationSettingsService::ListenerId _settingsListener = 0;
    LoadGeneration _workspaceLoads;
    // Member loads and unread-count polls are numbered apart: a poll tick must not drop a member
    // load, which alone ends the spinner and decides the polling. A member load drops the polls
    // started before it, whose counts may be another workspace's.
    LoadGeneration _memberLoads;
    LoadGeneration _countLoads;

    QToolButton *_titleButton;
    QLabel *_title;
    QWidget *_leadingSlot;
    BusySpinner *_spinner;
    NotificationIcon *_bell;
    QFrame *_retryBar;
    QLabel *_retryText;
    QStackedWidget *_pages;
    OnlineUsersIndicator *_indicator;
    CustomBottomNavigation *_navigation;
    struct TileView {
        std::optional<QString> entityType;
        QLabel *cover;
        QLabel *badge;
    };
    QList<TileView> _tiles;
};
