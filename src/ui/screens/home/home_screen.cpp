#include "screens/home/home_screen.h"

#include "app/page_guard.h"
#include "notifications/notification_settings_service.h"
#include "notifications/system_notification_service.h"
#include "screens/dashboard/workspace_dashboard_screen.h"
#include "screens/home/feature_tools_screen.h"
#include "screens/personal_center/personal_center_screen.h"
#include "styling/material_icons.h"
#include "views/notifications/shell_notification_owners.h"
#include "widgets/page_frame/custom_bottom_navigation.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

HomeScreen::HomeScreen(int initialIndex, QWidget *parent) : QWidget(parent), _currentIndex(std::clamp(initialIndex, 0, 2)) {
    setObjectName(QStringLiteral("homeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("homePages"));
    _pages->addWidget(new WorkspaceDashboardScreen([this](int count) { _updateTotalNotificationCount(count); }));
    _pages->addWidget(new FeatureToolsScreen());
    _pages->addWidget(new PersonalCenterScreen());
    _pages->setCurrentIndex(_currentIndex);
    layout->addWidget(_pages, 1);

    const QColor icon(0x1C, 0x1B, 0x1F);
    const QList<CustomBottomNavigationItem> items = {{MaterialIcons::icon("speed", icon, 24), 0},
                                                     {MaterialIcons::icon("grid_view", icon, 24), 0},
                                                     {MaterialIcons::icon("person", icon, 24), 0}};
    _navigation = new CustomBottomNavigation(_currentIndex, [this](int index) { _setCurrentIndex(index); }, items, this);
    layout->addWidget(_navigation);

    _settingsListener = NotificationSettingsService::instance().addListener(this, [this] { _onSettingsChanged(); });
    _setupSystemNotifications();
}

HomeScreen::~HomeScreen() {
    NotificationSettingsService::instance().removeListener(_settingsListener);
    SystemNotificationService::instance().removeUnreadCountListener(_unreadListener);
}

QWidget *HomeScreen::page(int index) const { return _pages->widget(index); }

void HomeScreen::_setupSystemNotifications() {
    SystemNotificationService &service = SystemNotificationService::instance();
    _systemNotificationCount = service.unreadCount();
    _navigation->setBadgeCount(1, _systemNotificationCount);
    ShellNotificationOwners::setUp(this);
    _unreadListener = service.addUnreadCountListener(this, [this](int count) { _onSysNotifCountChanged(count); });
}

void HomeScreen::_onSysNotifCountChanged(int count) {
    if (!PageGuard(this))
        return;
    _systemNotificationCount = count;
    _navigation->setBadgeCount(1, count);
}

void HomeScreen::_updateTotalNotificationCount(int count) {
    if (!NotificationSettingsService::instance().notifyWorkspaceUpdates() || !PageGuard(this) ||
        count == _workspaceNotificationCount)
        return;
    _workspaceNotificationCount = count;
    _navigation->setBadgeCount(0, count);
}

void HomeScreen::_onSettingsChanged() {
    if (!PageGuard(this) || NotificationSettingsService::instance().notifyWorkspaceUpdates())
        return;
    _workspaceNotificationCount = 0;
    _navigation->setBadgeCount(0, 0);
}

void HomeScreen::_setCurrentIndex(int index) {
    _currentIndex = index;
    _pages->setCurrentIndex(index);
    _navigation->setCurrentIndex(index);
}
