/*
 * Shows the user's workspaces as cards, with a storage filter, roles, unread badges and actions to
 * switch, enter, manage or create one. _loadData reads the list, the current workspace and the
 * user together, then starts the slower roles and unread counts on their own. Data passes from
 * `_workspaces` through _applyFilter to the card model, and _showBody picks the visible page from
 * the loading, failure and list state. Loads are numbered, `_loads` for the page and `_countLoads`
 * for the badges, so that a late answer from an older load is dropped.
 */
#include "screens/dashboard/workspace_dashboard_screen.h"

#include "styling/component_styles.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "notifications/notification_settings_service.h"
#include "screens/main/main_screen.h"
#include "screens/workspaces/workspace_card_model.h"
#include "screens/workspaces/workspace_detail_screen.h"
#include "screens/workspaces/workspace_form_dialogs.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/when_all.h"
#include "views/workspaces/workspace_look.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/fields/text_field_with_counter.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/page_states.h"
#include "widgets/page_frame/brand_banner.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The values are indexes into `_body`, so they must match the order in which the constructor adds
// its pages.
enum BodyPage { Loading = 0, Empty = 1, Cards = 2, Failed = 3 };

// A workspace counts as cloud when its storage type is exactly "server"; the order of the list is
// kept.
QList<Workspace> cloudOf(const QList<Workspace> &workspaces) {
    QList<Workspace> cloud;
    for (const Workspace &w : workspaces)
        if (w.storage_type == QLatin1String("server"))
            cloud.append(w);
    return cloud;
}

// The user's role in one cloud workspace: "owner" for its owner without a request, else the
// role of the user's entry in its member list; none (printed) when that fails or lacks the user.
QCoro::Task<std::optional<std::pair<qint64, QString>>> roleIn(std::shared_ptr<WorkspaceRepository> repository,
                                                               Workspace workspace, qint64 userId) {
    if (workspace.ownerId == userId)
        co_return std::pair{workspace.id, QStringLiteral("owner")};
    try {
        const QList<WorkspaceMember> members = co_await repository->getWorkspaceMembers(workspace.id);
        for (const WorkspaceMember &m : members)
            if (m.userId == userId)
                co_return std::pair{workspace.id, m.role};
        // Thrown to reach the handler below, so a user who is not in the member list is printed
        // like a failed request.
        throw ApiError(QStringLiteral("Not found"));
    } catch (const std::exception &e) {
        // The failure ends here and becomes "none", so one workspace that cannot be read does not
        // spoil the roles of the others.
        qInfo().noquote() << QStringLiteral("获取workspace %1的角色失败: ").arg(workspace.id) + failureMessage(e);
    }
    co_return std::nullopt;
}

// Anything but "server" and "local" gets green, which includes "all".
QColor filterColour(const QString &filter) {
    if (filter == QLatin1String("server"))
        return MaterialColors::orange.primary();
    if (filter == QLatin1String("local"))
        return MaterialColors::blue.primary();
    return MaterialColors::green.primary();
}
} // namespace

WorkspaceDashboardScreen::WorkspaceDashboardScreen(std::function<void(int)> onTotal, QWidget *parent)
    : QWidget(parent), onTotalNotificationCountChanged(std::move(onTotal)) {
    setObjectName(QStringLiteral("workspaceDashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BrandBanner(this));

    auto *titleBar = new QFrame(this);
    titleBar->setObjectName(QStringLiteral("dashboardTitleBar"));
    titleBar->setStyleSheet(QStringLiteral("#dashboardTitleBar { background: white; }"));
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(16, 10, 12, 10);
    titleRow->setSpacing(10);
    const QColor primary = palette().color(QPalette::Highlight);
    auto *title = new QLabel(QStringLiteral("工作台"), titleBar);
    title->setObjectName(QStringLiteral("dashboardTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(primary.name()));
    titleRow->addWidget(title);
    _filterChip = new QPushButton(titleBar);
    _filterChip->setObjectName(QStringLiteral("filterChip"));
    _filterChip->setCursor(Qt::PointingHandCursor);
    _filterChip->setLayoutDirection(Qt::RightToLeft); // the down arrow after the label
    connect(_filterChip, &QPushButton::clicked, this, [this] { _toggleFilter(); });
    titleRow->addWidget(_filterChip);
    titleRow->addStretch(1);
    auto *refresh = new QToolButton(titleBar);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setAutoRaise(true);
    refresh->setIcon(MaterialIcons::icon("refresh", MaterialColors::grey.shade(600), 22));
    refresh->setIconSize(QSize(22, 22));
    refresh->setToolTip(QStringLiteral("刷新"));
    connect(refresh, &QToolButton::clicked, this, [this] { detached(_loadData(), QStringLiteral("加载数据失败: ")); });
    titleRow->addWidget(refresh);
    _createButton = new QPushButton(MaterialIcons::icon("add", Qt::white, 18), QStringLiteral("创建 Workspace"), titleBar);
    _createButton->setObjectName(QStringLiteral("createButton"));
    _createButton->setCursor(Qt::PointingHandCursor);
    _createButton->setStyleSheet(
        ComponentStyles::filledButtonSheet(primary, QStringLiteral("border-radius: 8px; padding: 5px 12px; font-weight: bold;")));
    connect(_createButton, &QPushButton::clicked, this, [this] { detached(_createWorkspace(), QStringLiteral("创建Workspace失败: ")); });
    titleRow->addWidget(_createButton);
    layout->addWidget(titleBar);
    // The shortcut works only while the focus is in this screen or one of its children, so it does
    // not fire for another page in the same window.
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { detached(_loadData(), QStringLiteral("加载数据失败: ")); });

    // The pages are added in the order of BodyPage: loading, empty, cards, failed.
    _body = new QStackedWidget(this);
    _body->addWidget(loadingPage(_body));

    // The empty state scrolls, as the list does.
    auto *emptyScroll = new QScrollArea(_body);
    emptyScroll->setObjectName(QStringLiteral("emptyState"));
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->setWidgetResizable(true);
    auto *empty = new QWidget(emptyScroll);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch(1);
    auto *folder = new QLabel(empty);
    folder->setPixmap(MaterialIcons::icon("folder_open", MaterialColors::grey.shade(400), 80).pixmap(80, 80));
    emptyLayout->addWidget(folder, 0, Qt::AlignHCenter);
    auto *emptyTitle = new QLabel(QStringLiteral("还没有 Workspace"), empty);
    emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #616161;"));
    emptyLayout->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(QStringLiteral("Workspace 是您管理账本的工作空间\n可以创建多个 Workspace 来管理不同的业务"), empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setStyleSheet(QStringLiteral("font-size: 14px; color: #757575;"));
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    auto *first = new QPushButton(MaterialIcons::icon("add", Qt::white, 18), QStringLiteral("创建第一个 Workspace"), empty);
    first->setObjectName(QStringLiteral("createFirstButton"));
    first->setCursor(Qt::PointingHandCursor);
    // Takes over the finished style of the title bar's button, which must therefore be created
    // first.
    first->setStyleSheet(_createButton->styleSheet());
    connect(first, &QPushButton::clicked, this, [this] { detached(_createWorkspace(), QStringLiteral("创建Workspace失败: ")); });
    emptyLayout->addWidget(first, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(2);
    emptyScroll->setWidget(empty);
    _body->addWidget(emptyScroll);

    _model = new WorkspaceCardModel(this);
    _delegate = new WorkspaceCardDelegate(WorkspaceCardDelegate::Layout::Dashboard, this);
    _list = cardListView(_body, QStringLiteral("workspaceCards"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _delegate->attachKeyboard(_list);
    // The part travels as an int, and _onCardPart casts it back.
    connect(_delegate, &WorkspaceCardDelegate::partClicked, this,
            [this](int row, WorkspaceCardDelegate::Part part) { _onCardPart(row, int(part)); });
    // Activating a row, with Enter for example, counts as a click on the card itself and so
    // switches to that workspace.
    connect(_list, &QListView::activated, this,
            [this](const QModelIndex &index) { _onCardPart(index.row(), int(WorkspaceCardDelegate::Part::Card)); });
    _body->addWidget(_list);
    _failed = new LoadStateView(_body);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    _body->addWidget(_failed);
    _failureBar = new LoadFailureBar(this);
    layout->addWidget(_failureBar);
    layout->addWidget(_body, 1);
    const auto retry = [this] { detached(_loadData(), QStringLiteral("加载数据失败: ")); };
    connect(_failed, &LoadStateView::retryRequested, this, retry);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, retry);
    setStyleSheet(QStringLiteral("#workspaceDashboardScreen { background: #F5F5F5; }"));
    // A plain QWidget subclass does not paint its style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);

    // Needs the chip, the model, the failure bar and the body, so it comes after all of them are
    // built.
    _applyFilter();
    // Registered once the widgets exist, because the callback writes to the model.
    _settingsListener = NotificationSettingsService::instance().addListener(this, [this] { _onSettingsChanged(); });
    // Last, because a QCoro task runs at once up to its first wait, and _loadData already changes
    // the body in that stretch.
    detached(_loadData(), QStringLiteral("加载数据失败: "));
}

WorkspaceDashboardScreen::~WorkspaceDashboardScreen() = default;

// ---- loading ----

QCoro::Task<> WorkspaceDashboardScreen::_loadData() {
    // The screen can be destroyed during any wait below. The guard lives in the coroutine's frame,
    // so it can still be asked afterwards, when members may no longer be touched.
    const PageGuard self(this);
    // Takes a new number and thereby outdates earlier loads. If load 1 is still waiting when a
    // refresh starts load 2, load 1 returns later without touching the page, and load 2 decides
    // what is shown.
    const quint64 load = _loads.start();
    _isLoading = true;
    _showBody();
    // Declared outside the try so that success and failure both pass the same check for a closed
    // page or a newer load before anything is written.
    std::optional<UserInfo> user;
    std::optional<QString> failure;
    try {
        // Only the user is taken from the results; the two other tasks store what they read
        // themselves, so `lists` and `current` carry nothing.
        auto [lists, current, me] =
            co_await whenAll(_loadWorkspaces(load), _loadCurrentWorkspace(load), AuthService::instance().getCurrentUser());
        user = std::move(me);
    } catch (const std::exception &e) {
        failure = failureMessage(e);
    }
    if (!self || !_loads.isCurrent(load))
        co_return;
    if (failure) {
        // Must be cleared before _applyFilter, whose _showBody would otherwise keep the loading
        // page up. `_workspaces` is not emptied: cards from an earlier load stay, with the failure
        // bar above them.
        _isLoading = false;
        _loaded = true;
        _failure = QStringLiteral("加载数据失败: ") + *failure;
        // Redraws the filter's count too: none is known.
        _applyFilter();
        showErrorSnackBar(this, *_failure);
        co_return;
    }
    _failure.reset();
    const bool any = !_workspaces.isEmpty();
    // `user` is set here, since every way of not getting it has left through the failure branch.
    if (any)
        _setOwnerRolesImmediately(*user);
    _isLoading = false;
    _loaded = true;
    _showBody();
    if (!any)
        co_return;
    // Started without waiting, so the cards are visible while roles and counts are still on their
    // way. The roles belong to this load's number, whereas the counts take one of their own.
    detached(_loadWorkspaceRoles(load), QStringLiteral("加载workspace角色失败: "));
    detached(_loadWorkspaceNotificationCounts(), QStringLiteral("加载workspace通知数量失败: "));
}

QCoro::Task<> WorkspaceDashboardScreen::_loadWorkspaces(quint64 load) {
    const PageGuard self(this);
    // A share held by the coroutine keeps the repository alive through the request even if the
    // screen goes away.
    const auto repository = _repository;
    QList<Workspace> workspaces = co_await repository->getWorkspaces();
    // Checked here as well as in _loadData, because this task writes to the page before the joint
    // wait is over.
    if (!self || !_loads.isCurrent(load))
        co_return;
    _workspaces = std::move(workspaces);
    // `_isLoading` is still true now, so the model and the chip are filled while the loading page
    // stays in front.
    _applyFilter();
}

QCoro::Task<> WorkspaceDashboardScreen::_loadCurrentWorkspace(quint64 load) {
    // Failures are only printed: not knowing the current workspace costs its mark on the card, but
    // must not make the whole load fail.
    try {
        const ApiService &api = ApiService::instance();
        const std::optional<qint64> id = api.getWorkspaceId();
        const std::optional<QString> storageType = api.getWorkspaceStorageType();
        if (!_loads.isCurrent(load))
            co_return;
        _model->setCurrent(id, storageType);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("加载当前workspace失败: ") + failureMessage(e);
    }
    co_return;
}

// Ownership can be read off the list itself, so these roles need no further request. For user 7
// with workspace 1 owned by 7 and workspace 2 owned by 9, the map becomes {1: owner}, and the role
// in 2 waits for _loadWorkspaceRoles.
void WorkspaceDashboardScreen::_setOwnerRolesImmediately(const UserInfo &user) {
    QMap<qint64, QString> owned;
    for (const Workspace &w : cloudOf(_workspaces))
        if (w.ownerId == user.id)
            owned.insert(w.id, QStringLiteral("owner"));
    if (owned.isEmpty())
        return;
    // Replaces the map and does not merge into it, so roles of an earlier load do not linger
    // beside the new ones.
    _workspaceRoles = owned;
    _model->setRoles(_workspaceRoles);
}

QCoro::Task<> WorkspaceDashboardScreen::_loadWorkspaceRoles(quint64 load) {
    const PageGuard self(this);
    try {
        const UserInfo user = co_await AuthService::instance().getCurrentUser();
        if (!self)
            co_return;
        const QList<Workspace> cloud = cloudOf(_workspaces);
        if (cloud.isEmpty())
            co_return;
        // Starts from the roles already known, so a lookup that yields none leaves an existing
        // entry in place.
        QMap<qint64, QString> roles = _workspaceRoles;
        // Every lookup starts at once; the results are gathered when all have ended.
        std::vector<QCoro::Task<std::optional<std::pair<qint64, QString>>>> lookups;
        // The tasks already run while they are being stored, so awaiting them in turn takes about
        // as long as the slowest one and not the sum of all.
        lookups.reserve(cloud.size());
        for (const Workspace &w : cloud)
            lookups.push_back(roleIn(_repository, w, user.id));
        for (auto &lookup : lookups) {
            const auto role = co_await std::move(lookup);
            if (role)
                roles.insert(role->first, role->second);
        }
        // The loop above fills only local variables, so one check before the members are written
        // is enough.
        if (!self || !_loads.isCurrent(load))
            co_return;
        _workspaceRoles = roles;
        _model->setRoles(_workspaceRoles);
    } catch (const std::exception &e) {
        // The cards keep the roles they had.
        qInfo().noquote() << QStringLiteral("加载workspace角色失败: ") + failureMessage(e);
    }
}

QCoro::Task<> WorkspaceDashboardScreen::_loadWorkspaceNotificationCounts() {
    const PageGuard self(this);
    // A separate counter, because a change of settings can restart or stop the counts without a
    // new page load.
    const quint64 load = _countLoads.start();
    try {
        // With workspace notices switched off no request is made; badges left from before are
        // removed and the total is reported as 0.
        if (!NotificationSettingsService::instance().notifyWorkspaceUpdates()) {
            if (!_workspaceNotificationCounts.isEmpty()) {
                _workspaceNotificationCounts.clear();
                _model->setUnreadCounts(_workspaceNotificationCounts);
            }
            _reportTotal(0);
            co_return;
        }
        // Only cloud workspaces are asked about, whatever the filter shows, so the total does not
        // depend on the filter.
        QList<qint64> ids;
        for (const Workspace &w : cloudOf(_workspaces))
            ids.append(w.id);
        if (ids.isEmpty()) {
            _reportTotal(0);
            co_return;
        }
        // Held locally so that the service outlives the request.
        const auto service = _notifications;
        const QMap<qint64, int> counts = co_await service->getBatchUnreadCount(ids);
        if (!self || !_countLoads.isCurrent(load))
            co_return;
        // Only counts above zero become badges. From {1: 3, 2: 0, 5: 4} the map keeps {1: 3, 5:
        // 4}, and the total reported is 7.
        QMap<qint64, int> shown;
        int total = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > 0) {
                shown.insert(it.key(), it.value());
                total += it.value();
            }
        _workspaceNotificationCounts = shown;
        _model->setUnreadCounts(shown);
        _reportTotal(total);
    } catch (const std::exception &e) {
        // Neither the badges nor the reported total change after a failure; the last known values
        // stay.
        qInfo().noquote() << QStringLiteral("加载workspace通知数量失败: ") + failureMessage(e);
    }
}

void WorkspaceDashboardScreen::_onSettingsChanged() {
    if (!PageGuard(this))
        return;
    // Switching on needs a request, while switching off is done at once below without one.
    if (NotificationSettingsService::instance().notifyWorkspaceUpdates()) {
        detached(_loadWorkspaceNotificationCounts(), QStringLiteral("加载workspace通知数量失败: "));
        return;
    }
    _countLoads.start(); // a count load still running must not bring the badges back
    _workspaceNotificationCounts.clear();
    _model->setUnreadCounts(_workspaceNotificationCounts);
    _reportTotal(0);
}

void WorkspaceDashboardScreen::_reportTotal(int total) {
    // The callback may be empty, and calling an empty std::function would throw.
    if (onTotalNotificationCountChanged)
        onTotalNotificationCountChanged(total);
}

// ---- filter and body ----

void WorkspaceDashboardScreen::_applyFilter() {
    // The filter's values other than "all" are the storage types themselves, so they are compared
    // directly.
    if (_filterType == QLatin1String("all")) {
        _filteredWorkspaces = _workspaces;
    } else {
        _filteredWorkspaces.clear();
        for (const Workspace &w : _workspaces)
            if (w.storage_type == _filterType)
                _filteredWorkspaces.append(w);
    }
    // The model gets the filtered list, so a row number from the view must be looked up in the
    // model and not in `_workspaces`.
    _model->setWorkspaces(_filteredWorkspaces);
    const QColor colour = filterColour(_filterType);
    _filterChip->setText(_getFilterLabel());
    _filterChip->setIcon(MaterialIcons::icon("arrow_drop_down", colour, 18));
    QColor tint = colour;
    tint.setAlphaF(0.1);
    // A pill: its radius half its fixed height (a larger one is drawn square). Its focus ring is
    // a deep shade of its colour: one in the chip's own colour would not show on its edge.
    _filterChip->setFixedHeight(28);
    // The fill is the chip's colour at alpha 26 of 255, about a tenth. With focus the border grows
    // from 1 to 2 pixels and the side padding shrinks by one, so the label stays put: 1 + 12
    // equals 2 + 11 on the left, and 1 + 8 equals 2 + 7 on the right. darker(250) divides the
    // brightness by 2.5.
    _filterChip->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 14px; padding: 0px 8px 0px 12px;"
                                              " background: rgba(%2, %3, %4, 26); font-size: 13px; }"
                                              "QPushButton:focus { border: 2px solid %5; padding: 0px 7px 0px 11px; outline: none; }")
                                   .arg(colour.name())
                                   .arg(colour.red())
                                   .arg(colour.green())
                                   .arg(colour.blue())
                                   .arg(colour.darker(250).name()));
    _showBody();
}

void WorkspaceDashboardScreen::_toggleFilter() {
    // Steps from all to cloud, to local and back to all. Only the list in memory is filtered
    // again; nothing is read.
    if (_filterType == QLatin1String("all"))
        _filterType = QStringLiteral("server");
    else if (_filterType == QLatin1String("server"))
        _filterType = QStringLiteral("local");
    else
        _filterType = QStringLiteral("all");
    _applyFilter();
}

QString WorkspaceDashboardScreen::_getFilterLabel() const {
    // After a failure with no list to fall back on the number is unknown, so the label stands
    // without one instead of claiming 0.
    if (_failure && _workspaces.isEmpty())
        return _filterType == QLatin1String("server") ? QStringLiteral("云端")
               : _filterType == QLatin1String("local") ? QStringLiteral("本地")
                                                       : QStringLiteral("全部");
    // Counts in the whole list and not the filtered one, so the number does not hang on whether
    // the filter has been applied yet.
    auto count = [this](const QString &type) {
        return std::count_if(_workspaces.begin(), _workspaces.end(), [&](const Workspace &w) { return w.storage_type == type; });
    };
    if (_filterType == QLatin1String("server"))
        return QStringLiteral("云端(%1)").arg(count(QStringLiteral("server")));
    if (_filterType == QLatin1String("local"))
        return QStringLiteral("本地(%1)").arg(count(QStringLiteral("local")));
    return QStringLiteral("全部(%1)").arg(_workspaces.size());
}

void WorkspaceDashboardScreen::_showBody() {
    const bool nothingRead = _workspaces.isEmpty();
    // The bar is for a failed reload that still has older workspaces to show. During a load it is
    // hidden, and with nothing read the failure gets the full page below instead.
    _failureBar->showFailureOrHide(!_isLoading && !nothingRead ? _failure : std::nullopt);
    // The order decides: loading hides everything else, then comes a failure with nothing to show.
    // A failed reload with four workspaces in memory and the filter on "all" therefore ends on the
    // cards page, with the bar above it.
    if (_isLoading) {
        _body->setCurrentIndex(Loading);
    } else if (_failure && nothingRead) {
        _failed->showError(*_failure);
        _body->setCurrentIndex(Failed);
    } else {
        _body->setCurrentIndex(_filteredWorkspaces.isEmpty() ? Empty : Cards);
    }
}

// ---- actions ----

void WorkspaceDashboardScreen::_onCardPart(int row, int part) {
    // An invalid index gives row -1, and a row may be gone once the model has been refilled.
    if (row < 0 || row >= _model->rowCount())
        return;
    // A copy, because a reload can replace the model's rows while the action is still running.
    const Workspace w = _model->workspaceAt(row);
    switch (WorkspaceCardDelegate::Part(part)) {
    case WorkspaceCardDelegate::Part::Details:
        detached(_manageWorkspace(w), QStringLiteral("打开Workspace详情失败: "));
        break;
    case WorkspaceCardDelegate::Part::Enter:
        detached(_enterWorkspace(w), QStringLiteral("进入Workspace失败: "));
        break;
    // The card itself, and any part without a case of its own, switches the workspace.
    default:
        detached(_switchWorkspace(w), QStringLiteral("切换Workspace失败: "));
        break;
    }
}

// Waits for nothing; the co_return makes it a coroutine, so _onCardPart can start it in the same
// way as the other actions.
QCoro::Task<> WorkspaceDashboardScreen::_switchWorkspace(Workspace workspace) {
    switchToWorkspace(this, _model, workspace, QStringLiteral("已切换到 "));
    co_return;
}

QCoro::Task<> WorkspaceDashboardScreen::_enterWorkspace(Workspace workspace) {
    try {
        // Set before MainScreen is created, so that the new screen starts with this workspace as
        // the current one.
        ApiService::instance().setCurrentWorkspace(workspace);
        if (!PageGuard(this))
            co_return;
        // Replaces this page and does not push above it, so nothing may touch the screen after
        // this call.
        if (Navigator *navigator = Navigator::of(this))
            navigator->replace(new MainScreen());
    } catch (const std::exception &e) {
        if (PageGuard(this))
            showErrorSnackBar(this, QStringLiteral("进入 Workspace 失败: ") + failureTextForm(e));
    }
}

QCoro::Task<> WorkspaceDashboardScreen::_manageWorkspace(Workspace workspace) {
    const PageGuard self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Waits until the detail page is closed. The optional tells a plain return, which has no
    // value, from a page that handed back a result.
    const std::optional<QVariant> result = co_await navigator->pushForResult(new WorkspaceDetailScreen(workspace));
    if (!self)
        co_return;
    // Back (no result) or true reload; false does not.
    if (!result || (result->typeId() == QMetaType::Bool && result->toBool()))
        co_await _loadData();
}

QCoro::Task<> WorkspaceDashboardScreen::_createWorkspace() {
    // The work is split in three: `options` says how failures are shown, `entered` reads the form
    // and returns the write, and pageDialogSave joins the two into the save that the dialog runs.
    auto *dialog = new WorkspaceCreateDialog(this);
    ScreenActionOptions options;
    options.failureText = QStringLiteral("创建 Workspace 失败");
    options.reloadAfterUnknownOutcome = [this] { return _loadData(); };
    options.showApiError = [this](const ApiError &e) {
        // A message with one of these words is taken for a name that is already in use and gets a
        // dialog of its own, because the user must choose another. All other API errors go to the
        // snack bar.
        for (const char16_t *word : {u"已有", u"重名", u"名为"})
            if (e.message.contains(QString::fromUtf16(word))) {
                _showErrorDialog(e.message);
                return;
            }
        showErrorSnackBar(this, writeFailureText(QStringLiteral("创建 Workspace 失败: "), e));
    };
    // The dialog creates before it closes, and stays open with what was typed when that fails.
    const QPointer<WorkspaceCreateDialog> form(dialog);
    // The form is read when this is called, and the values are copied into `create`, so the
    // returned write no longer needs the dialog's fields.
    const std::function<DialogWrite()> entered = [this, form]() -> DialogWrite {
        WorkspaceCreate create;
        create.name = form->fields().name->text().trimmed();
        const QString description = form->fields().description->text().trimmed();
        // A description of blanks only is trimmed to nothing and left unset, so it is not sent as
        // an empty text.
        if (!description.isEmpty())
            create.description = description;
        create.storage_type = form->storageSwitch()->storageType();
        // The captures belong to the closure and not to the coroutine's frame, and `this` is read
        // again after the waits, so the closure has to live until the task has ended.
        return [this, create]() -> QCoro::Task<> {
            const PageGuard guard(this);
            const auto repository = _repository;
            // An exception leaves the task here, so neither the reload nor the success message
            // follows a failed creation.
            co_await repository->createWorkspace(create);
            if (!guard)
                co_return;
            // Reloads first, so the new workspace is in the list when the message appears.
            // _loadData reports a failed read itself, and the success message still follows, since
            // the workspace was created.
            co_await _loadData();
            if (guard)
                showSuccessSnackBar(this, QStringLiteral("创建 Workspace 成功"));
        };
    };
    // Set before the dialog is shown, so there is no moment in which it could be confirmed without
    // a save.
    dialog->setSave(pageDialogSave(this, options, entered), QStringLiteral("创建中..."));
    // The result is not used: the creation has already happened inside the save, and waiting only
    // keeps this task going until the dialog is closed.
    co_await showAndTake(dialog, [](WorkspaceCreateDialog &) { return true; });
}

void WorkspaceDashboardScreen::_showErrorDialog(const QString &message) { showFailureNotice(this, QStringLiteral("创建失败"), message); }
