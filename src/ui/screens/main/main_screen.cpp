#include "screens/main/main_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "styling/component_styles.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "app/slide_from_left_route.h"
#include "backup/auto_backup_service.h"
#include "database/database_helper.h"
#include "models/api_error.h"
#include "notifications/system_notification_service.h"
#include "screens/main/main_tiles.h"
#include "screens/workspaces/workspace_list_screen.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/earlier_workspace_entries.h"
#include "services/preferences.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/when_all.h"
#include "views/notifications/member_notification_banner.h"
#include "views/notifications/notification_list_sheet.h"
#include "views/notifications/shell_notification_owners.h"
#include "widgets/busy_spinner.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/page_frame/custom_bottom_navigation.h"
#include "widgets/page_frame/notification_icon.h"
#include "widgets/plain_tool_tip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int actionSlotWidth = 40;

QString badgeStyle() {
    return QStringLiteral("background:#F44336; color:white; font-weight:bold; border-radius:9px; padding:0 6px;");
}

// A feature tile: a row that opens its screen on a click, Space or Enter (a tool button takes
// Space only).
class TileButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && !event->isAutoRepeat()) {
            click();
            return;
        }
        QToolButton::keyPressEvent(event);
    }
};

// The theme's primary colour: titles, group headings and tile icons follow the chosen style.
QColor themePrimary() { return AppStyleService::instance().getCurrentTheme().colorScheme.primary; }

// Whether a failed workspace load means the workspace is gone for this user, not merely out
// of reach for now.
bool workspaceRefused(const ApiError &e) {
    if (e.errorCode == QLatin1String(ErrorCodes::notFound))
        return true;
    return e.statusCode && (*e.statusCode == 404 || *e.statusCode == 403);
}
} // namespace

MainScreen::MainScreen(QWidget *parent) : MainScreen(parent, Intervals{}) {}

MainScreen::MainScreen(QWidget *parent, Intervals intervals) : QWidget(parent), _intervals(intervals) {
    setObjectName(QStringLiteral("mainScreen"));
    _settingsReloadTimer = new QTimer(this);
    _settingsReloadTimer->setInterval(_intervals.settingsReload);
    _buildUi();

    _cachedWorkspaceName = ApiService::instance().getCachedWorkspaceName();
    detached(_loadNotificationSettings(), QStringLiteral("加载通知设置失败: "));
    _setupSystemNotifications();
    detached(_loadCurrentWorkspace(), QStringLiteral("加载当前workspace失败: "));
    detached(_handleWorkspaceBackupOnLaunch(), QStringLiteral("处理workspace启动备份失败: "));
    _settingsListener = NotificationSettingsService::instance().addListener(this, [this] { _onNotificationSettingsChanged(); });
    // Neither timer asks again while its last request is still out (see PeriodicRequest).
    connect(_settingsReloadTimer, &QTimer::timeout, this, [this] {
        _settingsReloads.tick([this] { return _loadNotificationSettings(); }, QStringLiteral("加载通知设置失败: "));
    });
    _settingsReloadTimer->start();
    _refresh();
}

MainScreen::~MainScreen() {
    NotificationSettingsService::instance().removeListener(_settingsListener);
    _settingsReloadTimer->stop();
    _stopNotificationPolling();
}

void MainScreen::_buildUi() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar: the title centred between a leading slot and the actions of the same width.
    // The bar of the style, as on every other screen (the green bar of material); its title stays
    // centred in every style.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("mainAppBar"));
    bar->setProperty("role", QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(56);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    _leadingSlot = new QWidget(bar);
    _leadingSlot->setFixedWidth(actionSlotWidth);
    barLayout->addWidget(_leadingSlot);
    barLayout->addStretch(1);
    auto *titleBox = new QToolButton(bar);
    titleBox->setObjectName(QStringLiteral("workspaceTitle"));
    titleBox->setAutoRaise(true);
    titleBox->setMinimumHeight(44);
    connect(titleBox, &QToolButton::clicked, this, [this] { _openWorkspaceSelector(); });
    _titleButton = titleBox;
    auto *titleLayout = new QHBoxLayout(titleBox);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(6);
    const QColor primary = themePrimary();
    auto *titleIcon = new QLabel(titleBox);
    titleLayout->addWidget(titleIcon);
    _title = new QLabel(titleBox);
    _title->setObjectName(QStringLiteral("workspaceTitleText"));
    _title->setProperty("role", QStringLiteral("appBarTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setMaximumWidth(260);
    titleLayout->addWidget(_title);
    auto *arrow = new QLabel(titleBox);
    titleLayout->addWidget(arrow);
    for (QLabel *label : {titleIcon, _title, arrow})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    barLayout->addWidget(titleBox);
    barLayout->addStretch(1);
    _spinner = new BusySpinner(primary, 20, bar);
    _spinner->setObjectName(QStringLiteral("notificationSpinner"));
    _spinner->setEnabled(false);
    barLayout->addWidget(_spinner);
    _bell = new NotificationIcon(0, [this] { _showNotificationList(); }, bar);
    _bell->setObjectName(QStringLiteral("notificationBell"));
    barLayout->addWidget(_bell);
    layout->addWidget(bar);
    // The bar's icons in its foreground colour (white on the green bar), again at a change of style.
    const auto paintBarIcons = [this, titleIcon, arrow] {
        const QColor ink = appBarIconColour();
        titleIcon->setPixmap(MaterialIcons::icon("workspaces", ink, 22).pixmap(22, 22));
        arrow->setPixmap(MaterialIcons::icon("arrow_drop_down", ink, 22).pixmap(22, 22));
        _spinner->setColour(ink);
        _bell->setIcon(MaterialIcons::icon("notifications_none", ink, 24));
    };
    paintBarIcons();
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, paintBarIcons);

    // Shown when the current workspace could not be reached (it stays current, and "重试" loads it
    // again), or when the header's reads failed: the member count and unread counts, the online
    // members ("重试" reads those again).
    _retryBar = new QFrame(this);
    _retryBar->setObjectName(QStringLiteral("workspaceRetryBar"));
    _retryBar->setStyleSheet(QStringLiteral("#workspaceRetryBar { background:#FFF3E0; }"));
    auto *retryLayout = new QHBoxLayout(_retryBar);
    _retryText = new QLabel(QStringLiteral("无法连接服务器，当前workspace未能加载"), _retryBar);
    _retryText->setObjectName(QStringLiteral("workspaceRetryText"));
    _retryText->setTextFormat(Qt::PlainText);
    _retryText->setWordWrap(true);
    retryLayout->addWidget(_retryText, 1);
    auto *retry = new QPushButton(QStringLiteral("重试"), _retryBar);
    retry->setObjectName(QStringLiteral("workspaceRetryButton"));
    ComponentStyles::setRole(retry, "filledButton");
    connect(retry, &QPushButton::clicked, this, [this] { _retryFailedReads(); });
    retryLayout->addWidget(retry);
    layout->addWidget(_retryBar);

    // Body: the three pages, kept alive, with the online-members chip over the top-right corner.
    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(body);
    _pages->setObjectName(QStringLiteral("mainPages"));
    for (int i = 0; i < mainTilePages().size(); ++i)
        _pages->addWidget(_buildPage(i));
    bodyLayout->addWidget(_pages);
    layout->addWidget(body, 1);
    _indicator = new OnlineUsersIndicator([this](const QString &n) { _onMemberOnline(n); },
                                          [this](const QString &n) { _onMemberOffline(n); }, body, _intervals.indicator);
    _indicator->setObjectName(QStringLiteral("onlineUsersIndicator"));
    connect(_indicator, &OnlineUsersIndicator::loadFailureChanged, this, [this] { _refresh(); });
    // The chip sits over the pages' top-right corner: the rows scroll beneath it, never under it.
    for (int i = 0; i < _pages->count(); ++i)
        static_cast<EdgeScrollArea *>(_pages->widget(i))->keepTopClearOf(_indicator);

    // Bottom navigation: three icon-only items with the page badges.
    const QColor icon(0x1C, 0x1B, 0x1F);
    const QList<CustomBottomNavigationItem> items = {{MaterialIcons::icon("apps", icon, 24), 0},
                                                     {MaterialIcons::icon("bar_chart", icon, 24), 0},
                                                     {MaterialIcons::icon("home", icon, 24), 0}};
    _navigation = new CustomBottomNavigation(_currentPageIndex, [this](int index) { setCurrentPageIndex(index); }, items, this);
    layout->addWidget(_navigation);
}

QWidget *MainScreen::_buildPage(int pageIndex) {
    auto *scroll = new EdgeScrollArea();
    scroll->setObjectName(QStringLiteral("mainPage%1").arg(pageIndex));
    scroll->setEndsBetweenControls(false);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    for (const MainTileGroup &group : mainTilePages().at(pageIndex)) {
        auto *title = new QLabel(group.title, content);
        title->setStyleSheet(QStringLiteral("font-weight:bold; font-size:15px; color:%1; margin-top:8px;")
                                 .arg(themePrimary().name()));
        layout->addWidget(title);
        auto *card = new QFrame(content);
        card->setObjectName(QStringLiteral("tileCard"));
        card->setStyleSheet(QStringLiteral("#tileCard { background:white; border:1px solid #E0E0E0; border-radius:8px; }"));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->setSpacing(0);
        for (int i = 0; i < group.items.size(); ++i) {
            if (i > 0) {
                auto *divider = new QFrame(card);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background:#EEEEEE; margin-left:56px;"));
                cardLayout->addWidget(divider);
            }
            cardLayout->addWidget(_buildTile(group.items.at(i)));
        }
        layout->addWidget(card);
    }
    layout->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget *MainScreen::_buildTile(const MainTile &tile) {
    auto *button = new TileButton();
    button->setObjectName(QStringLiteral("tile:") + tile.route);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(52);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(16, 6, 12, 6);
    layout->setSpacing(12);
    auto *icon = new QLabel(button);
    icon->setPixmap(MaterialIcons::icon(tile.icon, themePrimary(), 24).pixmap(24, 24));
    layout->addWidget(icon);
    auto *name = new QLabel(tile.name, button);
    name->setObjectName(QStringLiteral("tileName"));
    name->setStyleSheet(QStringLiteral("font-size:15px;"));
    layout->addWidget(name, 1);
    auto *cover = new QLabel(QStringLiteral("覆盖"), button);
    cover->setObjectName(QStringLiteral("tileCoverTag"));
    cover->setStyleSheet(QStringLiteral("background:#FF9800; color:white; font-size:11px; border-radius:4px; padding:1px 5px;"));
    cover->setFixedHeight(18);
    cover->hide();
    layout->addWidget(cover, 0, Qt::AlignVCenter);
    auto *badge = new QLabel(button);
    badge->setObjectName(QStringLiteral("tileBadge"));
    badge->setStyleSheet(badgeStyle());
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedHeight(18);
    badge->setMinimumWidth(18);
    badge->hide();
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    auto *arrow = new QLabel(button);
    arrow->setPixmap(MaterialIcons::icon("chevron_right", QColor(0x9E, 0x9E, 0x9E), 20).pixmap(20, 20));
    layout->addWidget(arrow);
    for (QLabel *label : {icon, name, cover, badge, arrow})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString route = tile.route;
    connect(button, &QToolButton::clicked, this, [this, route] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pushNamed(route);
    });
    _tiles.append({entityTypeForRoute(tile.route), cover, badge});
    return button;
}

void MainScreen::setCurrentPageIndex(int index) {
    if (index < 0 || index >= _pages->count())
        return;
    _currentPageIndex = index;
    _refresh();
}

bool MainScreen::isPolling() const { return _notificationPollingTimer != nullptr; }

bool MainScreen::_isServerWorkspace() const {
    return _currentWorkspace && _currentWorkspace->storage_type == QLatin1String("server");
}

bool MainScreen::_notificationsOn() const { return NotificationSettingsService::instance().notifyWorkspaceUpdates(); }

int MainScreen::notificationCountForEntityType(const std::optional<QString> &entityType) const {
    if (!_notificationsOn() || !entityType)
        return 0;
    return _unreadCountByType.value(*entityType, 0);
}

int MainScreen::page1NotificationCount() const {
    int sum = 0;
    for (const QString &key : recordEntityTypes())
        sum += notificationCountForEntityType(key);
    return sum;
}

int MainScreen::page3NotificationCount() const {
    int sum = 0;
    for (const char *key : {"workspace_data_import", "workspace_data_backup", "workspace_data"})
        sum += notificationCountForEntityType(QString::fromLatin1(key));
    return sum;
}

bool MainScreen::hasCoverNotification() const { return page3NotificationCount() > 0; }

// Shows the state: title, app-bar actions, tile and page badges, the cover tag, the page.
void MainScreen::_refresh() {
    QString name = QStringLiteral("选择Workspace");
    if (_currentWorkspace)
        name = _currentWorkspace->name;
    else if (_cachedWorkspaceName)
        name = *_cachedWorkspaceName;
    _title->setText(_title->fontMetrics().elidedText(name, Qt::ElideRight, _title->maximumWidth()));
    _title->setToolTip(plainToolTip(name));
    // A tool button sizes itself by its own text; this one holds a layout of labels instead.
    _titleButton->setMinimumSize(_titleButton->layout()->sizeHint());

    const bool actions = _isServerWorkspace() && _notificationsOn();
    _spinner->setVisible(actions && _isLoadingNotifications);
    const bool bell = actions && !_isLoadingNotifications && _memberCount >= 2;
    _bell->setVisible(bell);
    _bell->setCount(_totalUnreadCount);
    _leadingSlot->setVisible(actions && (_isLoadingNotifications || bell));
    // The workspace's own failure first: the header's reads depend on it.
    std::optional<QString> failure;
    if (_workspaceLoadFailed)
        failure = _workspaceFailure;
    else if (_headerFailure)
        failure = _headerFailure;
    else if (_isServerWorkspace() && _indicator->loadFailure())
        failure = _indicator->loadFailure();
    _retryBar->setVisible(failure.has_value());
    _retryText->setText(failure.value_or(QString()));

    const bool cover = hasCoverNotification();
    for (const TileView &tile : _tiles) {
        tile.cover->setVisible(cover && tile.entityType && recordEntityTypes().contains(*tile.entityType));
        const auto text = NotificationIcon::badgeText(notificationCountForEntityType(tile.entityType));
        tile.badge->setVisible(text.has_value());
        tile.badge->setText(text.value_or(QString()));
    }
    _navigation->setBadgeCount(0, page1NotificationCount());
    _navigation->setBadgeCount(2, page3NotificationCount());
    _navigation->setCurrentIndex(_currentPageIndex);
    _pages->setCurrentIndex(_currentPageIndex);
}

QCoro::Task<> MainScreen::_loadNotificationSettings() {
    const PageGuard self(this);
    try {
        const auto repository = _settingsRepository;
        const UserSettings settings = co_await repository->getUserSettings();
        if (!self)
            co_return;
        _notifyDeviceOnline = settings.notify_device_online;
        _notifyDeviceOffline = settings.notify_device_offline;
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("加载通知设置失败: ") + e.message;
    }
}

QCoro::Task<> MainScreen::_loadCurrentWorkspace() {
    const PageGuard self(this);
    const quint64 load = _workspaceLoads.start();
    const std::optional<WorkspaceTarget> target = ApiService::instance().currentWorkspaceTarget();
    if (!target) {
        _currentWorkspace.reset();
        _memberCount = 0;
        _totalUnreadCount = 0;
        _workspaceLoadFailed = false;
        _headerFailure.reset();
        _refresh();
        co_return;
    }
    try {
        // A local workspace is its database file: one that cannot be opened (read-only, locked,
        // damaged ...) is told here once, with what to do, before any tile shows it as a failed
        // list of its own.
        if (target->local)
            co_await withFailureText(DatabaseHelper::instance().database(), QStringLiteral("打开本地数据库失败"));
        const auto repository = _workspaceRepository;
        Workspace workspace = co_await repository->getWorkspace(*target);
        if (!self || !_workspaceLoads.isCurrent(load))
            co_return;
        _currentWorkspace = std::move(workspace);
        _workspaceLoadFailed = false;
        if (_isServerWorkspace())
            _isLoadingNotifications = true;
        _refresh();
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("加载当前workspace失败: ") + e.message;
        if (!self || !_workspaceLoads.isCurrent(load))
            co_return;
        if (workspaceRefused(e)) {
            ApiService::instance().clearWorkspaceId();
            _workspaceLoadFailed = false;
        } else {
            // Out of reach for now (time-out, no connection, a server fault): the workspace
            // stays current and the user can try again.
            _workspaceLoadFailed = true;
            _workspaceFailure = e.isLocalDatabaseError() ? QStringLiteral("本地数据库无法使用: ") + e.message
                                                         : QStringLiteral("加载当前workspace失败: ") + e.message;
        }
        _currentWorkspace.reset();
        _memberCount = 0;
        _totalUnreadCount = 0;
        _unreadCountByType.clear();
        _headerFailure.reset();
        _stopNotificationPolling();
        _refresh();
        co_return;
    }
    co_await _loadMemberCountAndNotifications();
}

QCoro::Task<> MainScreen::_loadMemberCountAndNotifications() {
    if (!_currentWorkspace)
        co_return;
    const PageGuard self(this);
    const quint64 load = _memberLoads.start();
    _countLoads.start();
    if (!_isServerWorkspace()) {
        _stopNotificationPolling();
        _memberCount = 0;
        _headerFailure.reset();
        _clearCounts();
        _isLoadingNotifications = false;
        _refresh();
        co_return;
    }
    const qint64 id = _currentWorkspace->id;
    const auto workspaces = _workspaceRepository;
    const auto notifications = _notificationService;
    // Why the member count or the unread counts could not be read: the bell and the badges then
    // show no count (never one of 0), and the failure line says why.
    std::optional<QString> headerFailure;
    if (_notificationsOn()) {
        try {
            auto [members, counts] =
                co_await whenAll(workspaces->getWorkspaceMembers(id), notifications->getCountByType(id));
            if (!self || !_memberLoads.isCurrent(load))
                co_return;
            _memberCount = int(members.size());
            if (_memberCount < 2) {
                _clearCounts();
            } else {
                _totalUnreadCount = counts.total;
                _unreadCountByType = counts.byType;
            }
            _isLoadingNotifications = false;
            if (_memberCount >= 2 && _notificationsOn())
                _startNotificationPolling();
            else
                _stopNotificationPolling();
        } catch (const ApiError &e) {
            qInfo().noquote() << QStringLiteral("加载成员数和通知失败: ") + e.message;
            if (!self || !_memberLoads.isCurrent(load))
                co_return;
            _isLoadingNotifications = false;
            headerFailure = QStringLiteral("加载成员数和通知失败: ") + e.message;
        }
    } else {
        _stopNotificationPolling();
        try {
            const QList<WorkspaceMember> members = co_await workspaces->getWorkspaceMembers(id);
            if (!self || !_memberLoads.isCurrent(load))
                co_return;
            _memberCount = int(members.size());
            _clearCounts();
            _isLoadingNotifications = false;
        } catch (const ApiError &e) {
            qInfo().noquote() << QStringLiteral("加载成员数失败: ") + e.message;
            if (!self || !_memberLoads.isCurrent(load))
                co_return;
            _isLoadingNotifications = false;
            headerFailure = QStringLiteral("加载成员数失败: ") + e.message;
        }
    }
    _headerFailure = headerFailure;
    _refresh();
}

QCoro::Task<> MainScreen::_loadUnreadNotificationCount() {
    if (!_currentWorkspace)
        co_return;
    const PageGuard self(this);
    if (!_notificationsOn()) {
        if (_totalUnreadCount != 0 || !_unreadCountByType.isEmpty()) {
            _clearCounts();
            _refresh();
        }
        co_return;
    }
    const quint64 load = _countLoads.start();
    try {
        const auto service = _notificationService;
        const NotificationCountByType counts = co_await service->getCountByType(_currentWorkspace->id);
        if (!self || !_countLoads.isCurrent(load))
            co_return;
        _totalUnreadCount = counts.total;
        _unreadCountByType = counts.byType;
        _headerFailure.reset();
        _refresh();
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("加载未读通知数量失败: ") + e.message;
        // The last counts read stay, under a line that says they may be out of date.
        if (!self || !_countLoads.isCurrent(load))
            co_return;
        _headerFailure = QStringLiteral("加载未读通知数量失败: ") + e.message;
        _refresh();
    }
}

void MainScreen::_retryFailedReads() {
    if (_workspaceLoadFailed) {
        detached(_loadCurrentWorkspace(), QStringLiteral("加载当前workspace失败: "));
        return;
    }
    if (_headerFailure)
        detached(_loadMemberCountAndNotifications(), QStringLiteral("加载成员数和通知失败: "));
    if (_indicator->loadFailure())
        _indicator->reloadMembers();
}

void MainScreen::_clearCounts() {
    _totalUnreadCount = 0;
    _unreadCountByType.clear();
}

void MainScreen::_startNotificationPolling() {
    if (!_notificationsOn() || _notificationPollingTimer)
        return;
    _notificationPollingTimer = new QTimer(this);
    _notificationPollingTimer->setInterval(_intervals.notificationPolling);
    connect(_notificationPollingTimer, &QTimer::timeout, this, [this] {
        if (_isServerWorkspace() && _memberCount >= 2 && _notificationsOn())
            _notificationPolls.tick([this] { return _loadUnreadNotificationCount(); },
                                    QStringLiteral("加载未读通知数量失败: "));
    });
    _notificationPollingTimer->start();
}

void MainScreen::_stopNotificationPolling() {
    delete _notificationPollingTimer;
    _notificationPollingTimer = nullptr;
}

void MainScreen::_onNotificationSettingsChanged() {
    if (!PageGuard(this))
        return;
    if (_notificationsOn()) {
        detached(_loadMemberCountAndNotifications(), QStringLiteral("加载成员数和通知失败: "));
        return;
    }
    _stopNotificationPolling();
    _clearCounts();
    _isLoadingNotifications = false;
    _refresh();
}

void MainScreen::_setupSystemNotifications() { ShellNotificationOwners::setUp(this); }

void MainScreen::_showNotificationList() {
    if (!_currentWorkspace || _memberCount < 2)
        return;
    QPointer<MainScreen> self(this);
    detached(showNotificationListSheet(
                 this,
                 [self] {
                     if (self)
                         detached(self->_loadUnreadNotificationCount(), QStringLiteral("加载未读通知数量失败: "));
                 },
                 _currentWorkspace->id),
             QStringLiteral("打开通知列表失败: "));
}

void MainScreen::_onMemberOnline(const QString &username) {
    if (_notifyDeviceOnline && PageGuard(this))
        MemberNotificationBanner::showOnlineNotification(this, username);
}

void MainScreen::_onMemberOffline(const QString &username) {
    if (_notifyDeviceOffline && PageGuard(this))
        MemberNotificationBanner::showOfflineNotification(this, username);
}

void MainScreen::_openWorkspaceSelector() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("workspaceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor colour = palette().color(QPalette::WindowText);
    QAction *dashboard = menu->addAction(MaterialIcons::icon("dashboard", colour, 20), QStringLiteral("返回我的工作台"));
    dashboard->setObjectName(QStringLiteral("dashboard"));
    menu->addSeparator();
    QAction *change = menu->addAction(MaterialIcons::icon("swap_horiz", colour, 20), QStringLiteral("切换 Workspace"));
    change->setObjectName(QStringLiteral("switch"));
    connect(dashboard, &QAction::triggered, this,
            [this] { detached(_returnToDashboard(), QStringLiteral("返回我的工作台失败: ")); });
    connect(change, &QAction::triggered, this,
            [this] { detached(_switchWorkspace(), QStringLiteral("切换workspace失败: ")); });
    // Just under the title, centred on it.
    const QSize size = menu->sizeHint();
    const QPoint below = _titleButton->mapToGlobal(QPoint(_titleButton->width() / 2, _titleButton->height()));
    menu->popup(QPoint(below.x() - size.width() / 2, below.y()));
}

QCoro::Task<> MainScreen::_returnToDashboard() {
    const PageGuard self(this);
    AutoBackupService &backup = AutoBackupService::instance();
    const std::optional<WorkspaceKey> left = co_await ApiService::instance().resolveCurrentWorkspaceKey();
    co_await backup.backupOnWorkspaceExitIfNeeded(left);
    co_await backup.stopAutoBackup();
    if (!self)
        co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    if (QWidget *home = navigator->routes().build(QStringLiteral("/home"), 0))
        navigator->replace(buildSlideFromLeftRoute(home));
}

// The list makes its choice current before it closes, so the workspace being left is the one
// remembered here; the exit and launch hooks run only when the user picked another one. A
// workspace is its id and its storage type: a local and a server workspace may share an id.
// One deleted or left from its details on the way has nothing left to back up.
QCoro::Task<> MainScreen::_switchWorkspace() {
    const PageGuard self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    ApiService &api = ApiService::instance();
    const std::optional<WorkspaceKey> left = co_await api.resolveCurrentWorkspaceKey();
    if (!self)
        co_return;
    const std::optional<qint64> leftId = api.getWorkspaceId();
    const QString leftStorage = api.getWorkspaceStorageType().value_or(QString());
    auto leftRemoved = std::make_shared<bool>(false);
    auto *list = new WorkspaceListScreen();
    connect(list, &WorkspaceListScreen::workspaceRemoved, this, [leftRemoved, leftId, leftStorage](qint64 id, const QString &storage) {
        if (leftId == id && leftStorage == storage)
            *leftRemoved = true;
    });
    const std::optional<QVariant> result = co_await navigator->pushForResult(list);
    if (!self)
        co_return;
    if (result && !(result->typeId() == QMetaType::Bool && result->toBool()))
        co_return;
    if (api.getWorkspaceId() == leftId && api.getWorkspaceStorageType().value_or(QString()) == leftStorage)
        co_return;
    // Polls of the workspace left must not land on the one entered.
    _stopNotificationPolling();
    _countLoads.start();
    AutoBackupService &backup = AutoBackupService::instance();
    if (!*leftRemoved)
        co_await backup.backupOnWorkspaceExitIfNeeded(left);
    co_await backup.stopAutoBackup();
    if (!self)
        co_return;
    _indicator->followCurrentWorkspace();
    co_await _loadCurrentWorkspace();
    if (!self)
        co_return;
    co_await _handleWorkspaceBackupOnLaunch();
}

QCoro::Task<> MainScreen::_handleWorkspaceBackupOnLaunch() {
    const std::optional<WorkspaceKey> id = co_await ApiService::instance().resolveCurrentWorkspaceKey();
    if (!id)
        co_return;
    AutoBackupService &backup = AutoBackupService::instance();
    Preferences &prefs = Preferences::instance();
    try {
        // What an earlier version kept under the bare id, taken over before anything reads it.
        co_await EarlierWorkspaceEntries::adopt(*id);
        co_await backup.checkAndRecoverWorkspaceExitBackup();
        if (prefs.getBool(AutoBackupService::workspaceSettingKey(QStringLiteral("auto_backup_on_launch"), id)).value_or(false)) {
            try {
                const bool ok = co_await backup.performAutoBackup();
                qInfo().noquote() << (ok ? QStringLiteral("workspace启动时自动备份成功") : QStringLiteral("workspace启动时自动备份失败"));
            } catch (const ApiError &e) {
                qInfo().noquote() << QStringLiteral("workspace启动时自动备份异常: ") + e.message;
            }
        }
        const bool enabled = prefs.getBool(AutoBackupService::workspaceSettingKey(QStringLiteral("auto_backup_enabled"), id)).value_or(false);
        const int minutes = AutoBackupService::storedIntervalMinutes(id);
        if (enabled) {
            co_await backup.startAutoBackup(minutes);
            qInfo().noquote() << QStringLiteral("workspace自动备份服务已启动，间隔: %1 分钟").arg(minutes);
        }
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("处理workspace启动备份失败: ") + e.message;
    }
}
