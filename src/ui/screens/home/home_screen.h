#pragma once

#include <QWidget>

class CustomBottomNavigation;
class QStackedWidget;

// The signed-in user's workbench outside any workspace: the workspace dashboard, the feature
// tools and the personal center as three tabs over the bottom bar. All three are made and
// started at once and keep their state while another tab is shown. Tab 0 carries the unread
// workspace activity as a badge, tab 1 the unread system notifications.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(int initialIndex = 0, QWidget *parent = nullptr);
    ~HomeScreen() override;

    int currentIndex() const { return _currentIndex; }
    int workspaceNotificationCount() const { return _workspaceNotificationCount; }
    int systemNotificationCount() const { return _systemNotificationCount; }
    QWidget *page(int index) const;
    CustomBottomNavigation *bottomNavigation() const { return _navigation; }

private:
    void _setupSystemNotifications();
    void _onSysNotifCountChanged(int count);
    void _updateTotalNotificationCount(int count);
    void _onSettingsChanged();
    void _setCurrentIndex(int index);

    int _currentIndex;
    int _workspaceNotificationCount = 0;
    int _systemNotificationCount = 0;
    QStackedWidget *_pages;
    CustomBottomNavigation *_navigation;
    quint64 _settingsListener = 0;
    quint64 _unreadListener = 0;
};
