/*
 * Builds the workspace detail page once and afterwards keeps it in step with the fields behind it.
 * Loading coroutines write those fields and then call _changed(), which works out whether this is
 * the current workspace, redraws, and asks again who the owner is; that answer arrives later and
 * causes a redraw of its own. _redraw() is the place where fields become texts and visibility, so
 * the widgets must exist before it first runs. The data overview loads separately and has its own
 * loading, failure and chart pages. Coroutines that use the screen after an await test a PageGuard
 * first, as the screen may have been closed meanwhile.
 */
#include "screens/workspaces/workspace_detail_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "styling/component_styles.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/local_workspace_table.h"
#include "screens/workspaces/workspace_member_model.h"
#include "screens/workspaces/workspace_overview_charts.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/dates/china_time.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/when_all.h"
#include "views/details/detail_parts.h"
#include "views/workspaces/workspace_look.h"
#include "widgets/busy_spinner.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/page_states.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QFrame *card(QWidget *parent, const char *name) { return DetailParts::box(parent, name, Qt::white, QColor(), 12); }


// Gives the edit button and both menu buttons one look. The style sheet hides the small arrow Qt
// draws on a button with a menu, which would otherwise set those two apart.
QToolButton *appBarButton(QWidget *parent, const char *name, const QIcon &icon, const QString &tip) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    return button;
}
} // namespace

WorkspaceDetailScreen::WorkspaceDetailScreen(Workspace workspace, QWidget *parent, std::chrono::milliseconds onlinePollInterval)
    : QWidget(parent), _workspace(std::move(workspace)), _onlinePollingTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("workspaceDetailScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#workspaceDetailScreen { background: #F5F5F5; }"));
    _onlinePollingTimer->setObjectName(QStringLiteral("onlinePollTimer"));
    // Only the interval is set here. The timer starts in _startMemberOnlinePolling(), which
    // returns early unless _isCloud() holds, so isPolling() is false until a cloud member list has
    // loaded.
    _onlinePollingTimer->setInterval(onlinePollInterval);
    connect(_onlinePollingTimer, &QTimer::timeout, this, [this] {
        if (PageGuard(this))
            _onlinePolls.tick([this] { return _refreshMemberOnlineStatus(); }, QStringLiteral("获取成员在线状态失败: "));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _appBar = new PageAppBar(QStringLiteral("Workspace 详情"), this);
    _editButton = appBarButton(_appBar, "editButton", appBarIcon("edit"), QStringLiteral("编辑"));
    connect(_editButton, &QToolButton::clicked, this, [this] { _runAction(&WorkspaceDetailScreen::_editWorkspace); });
    _ownerMenuButton = appBarButton(_appBar, "ownerMenuButton", appBarIcon("more_vert"), QStringLiteral("更多"));
    // InstantPopup opens the menu on a plain click. The button has no action of its own, so the
    // default mode would need a long press.
    _ownerMenuButton->setPopupMode(QToolButton::InstantPopup);
    auto *ownerMenu = new QMenu(_ownerMenuButton);
    ownerMenu->setObjectName(QStringLiteral("ownerMenu"));
    QAction *remove = ownerMenu->addAction(MaterialIcons::icon("delete_outline", MaterialColors::red.primary(), 20), QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("delete"));
    connect(remove, &QAction::triggered, this, [this] { _runAction(&WorkspaceDetailScreen::_deleteWorkspace); });
    _ownerMenuButton->setMenu(ownerMenu);
    _memberMenuButton = appBarButton(_appBar, "memberMenuButton", appBarIcon("more_vert"), QStringLiteral("更多"));
    _memberMenuButton->setPopupMode(QToolButton::InstantPopup);
    auto *memberMenu = new QMenu(_memberMenuButton);
    memberMenu->setObjectName(QStringLiteral("memberMenu"));
    QAction *leave = memberMenu->addAction(MaterialIcons::icon("exit_to_app", MaterialColors::orange.primary(), 20), QStringLiteral("退出"));
    leave->setObjectName(QStringLiteral("leave"));
    connect(leave, &QAction::triggered, this, [this] { _runAction(&WorkspaceDetailScreen::_leaveWorkspace); });
    _memberMenuButton->setMenu(memberMenu);
    // The three buttons share one row, and _redraw() decides which are seen: edit with the owner
    // menu, the member menu alone, or none while neither ownership nor a role is known.
    auto *actions = new QWidget(_appBar);
    auto *actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(0);
    actionsRow->addWidget(_editButton);
    actionsRow->addWidget(_ownerMenuButton);
    actionsRow->addWidget(_memberMenuButton);
    _appBar->addTrailingWidget(actions);
    layout->addWidget(_appBar);

    _page = new QStackedWidget(this);
    // The loading page has to be added first and the scroll area second, because _redraw() picks
    // between them by index, 0 and 1.
    _page->addWidget(loadingPage(_page));
    auto *scroll = new QScrollArea(_page);
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("detailContent"));
    content->setStyleSheet(QStringLiteral("#detailContent { background: #F5F5F5; }"));
    // The layout is installed on `content` before the builders run, since they take
    // column->parentWidget() as the parent of their cards.
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    _buildHeader(column);
    _switchButton = new QPushButton(MaterialIcons::icon("check_circle", Qt::white, 20), QStringLiteral("切换到该 Workspace"), content);
    _switchButton->setObjectName(QStringLiteral("switchButton"));
    _switchButton->setCursor(Qt::PointingHandCursor);
    _switchButton->setMinimumHeight(44);
    _switchButton->setStyleSheet(ComponentStyles::filledButtonSheet(palette().color(QPalette::Highlight),
                                                                    QStringLiteral("border-radius: 8px; font-size: 15px; font-weight: bold;")));
    connect(_switchButton, &QPushButton::clicked, this, [this] { detached(_selectWorkspace(), QStringLiteral("切换Workspace失败: ")); });
    column->addWidget(_switchButton);
    _buildMembersCard(column);
    _buildOverviewCard(column);
    // The stretch takes up leftover height, so the cards stay together at the top of a tall
    // window.
    column->addStretch(1);
    scroll->setWidget(content);
    _page->addWidget(scroll);
    layout->addWidget(_page, 1);
    layout->addWidget(new FooterWidget(this));

    // Comes after all the builders, because the redraw touches widgets from each of them. It shows
    // the workspace as it was passed in, before any request has answered.
    _changed();
    detached(_loadAllData(), QStringLiteral("加载workspace数据失败: "));
    // Started apart from _loadAllData(), so slow counting holds up only the overview card and not
    // the whole page.
    detached(_loadOverview(), QStringLiteral("加载概览失败: "));
}

// The timer is a child object, deleted by the base class after this class's own fields are gone,
// so it is stopped while they still exist.
WorkspaceDetailScreen::~WorkspaceDetailScreen() { _onlinePollingTimer->stop(); }

bool WorkspaceDetailScreen::isPolling() const { return _onlinePollingTimer->isActive(); }

QString WorkspaceDetailScreen::formatDateTime(const std::optional<QString> &text) { return ChinaTime::displayText(text); }

// ---- the header ----

void WorkspaceDetailScreen::_buildHeader(QVBoxLayout *column) {
    QFrame *header = card(column->parentWidget(), "headerCard");
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    _icon = new QLabel(header);
    _icon->setObjectName(QStringLiteral("workspaceIcon"));
    top->addWidget(_icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    _name = new QLabel(header);
    _name->setObjectName(QStringLiteral("workspaceName"));
    // Names are typed by users. Without this, QLabel guesses the format and would render a name
    // such as "<b>x</b>" as bold text instead of showing it as typed.
    _name->setTextFormat(Qt::PlainText);
    _name->setWordWrap(true);
    _name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #212121;"));
    nameRow->addWidget(_name, 1);
    // Text and colour here are placeholders; _redraw() sets both on the two badges from the role
    // and the storage type.
    _roleBadge = WorkspaceLook::pill(header, QString(), Qt::gray);
    _roleBadge->setObjectName(QStringLiteral("roleBadge"));
    nameRow->addWidget(_roleBadge, 0, Qt::AlignVCenter);
    _storageBadge = WorkspaceLook::pill(header, QString(), Qt::gray);
    _storageBadge->setObjectName(QStringLiteral("storageBadge"));
    nameRow->addWidget(_storageBadge, 0, Qt::AlignVCenter);
    titles->addLayout(nameRow);
    _sharedPill = WorkspaceLook::pill(header, QStringLiteral("共享"), WorkspaceLook::sharedPillColour(), 12, QColor(0x42, 0x42, 0x42));
    _sharedPill->setObjectName(QStringLiteral("sharedPill"));
    titles->addWidget(_sharedPill, 0, Qt::AlignLeft);
    top->addLayout(titles, 1);
    layout->addLayout(top);

    // The divider and the text share one widget, so an empty description hides both and leaves no
    // stray line.
    _descriptionPart = new QWidget(header);
    auto *descriptionLayout = new QVBoxLayout(_descriptionPart);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    descriptionLayout->setSpacing(10);
    descriptionLayout->addWidget(DetailParts::divider(_descriptionPart));
    _description = new QLabel(_descriptionPart);
    _description->setObjectName(QStringLiteral("workspaceDescription"));
    _description->setTextFormat(Qt::PlainText);
    _description->setWordWrap(true);
    _description->setStyleSheet(QStringLiteral("font-size: 14px; color: #616161;"));
    descriptionLayout->addWidget(_description);
    layout->addWidget(_descriptionPart);

    _timeDivider = DetailParts::divider(header);
    layout->addWidget(_timeDivider);
    _timeRow = new QWidget(header);
    auto *timeLayout = new QHBoxLayout(_timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    _timeButton = new QPushButton(_timeRow);
    _timeButton->setObjectName(QStringLiteral("timeButton"));
    _timeButton->setFlat(true);
    _timeButton->setCursor(Qt::PointingHandCursor);
    _timeButton->setStyleSheet(QStringLiteral("QPushButton { color: #757575; font-size: 13px; text-align: left; border: none; padding: 2px 0; }"));
    // Only the flag is flipped here; the text for it is chosen in _redraw(), so a later reload
    // keeps the user's choice.
    connect(_timeButton, &QPushButton::clicked, this, [this] {
        _showUpdatedTime = !_showUpdatedTime;
        _changed();
    });
    timeLayout->addWidget(_timeButton);
    timeLayout->addStretch(1);
    _memberBadge = new QPushButton(_timeRow);
    _memberBadge->setObjectName(QStringLiteral("memberBadge"));
    _memberBadge->setCursor(Qt::PointingHandCursor);
    _memberBadge->setStyleSheet(ComponentStyles::filledButtonSheet(
        MaterialColors::grey.shade(500), QStringLiteral("font-weight: bold; font-size: 12px; border-radius: 10px; padding: 0px 8px;")));
    connect(_memberBadge, &QPushButton::clicked, this, [this] {
        _showWorkspaceId = !_showWorkspaceId;
        _changed();
    });
    timeLayout->addWidget(_memberBadge);
    layout->addWidget(_timeRow);
    column->addWidget(header);
}

// Builds the card with two pages, the spinner at index 0 and the failure view. The chart page is
// missing until _redrawOverview() adds it with the first data, so the spinner must stay the first
// page.
void WorkspaceDetailScreen::_buildOverviewCard(QVBoxLayout *column) {
    QFrame *overview = card(column->parentWidget(), "overviewCard");
    auto *layout = new QVBoxLayout(overview);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("数据概览"), overview);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #212121;"));
    layout->addWidget(title);
    _overviewBody = new QStackedWidget(overview);
    _overviewBody->setObjectName(QStringLiteral("overviewBody"));
    auto *loading = new QWidget(_overviewBody);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new BusySpinner(palette().color(QPalette::Highlight), 24, loading);
    spinner->setObjectName(QStringLiteral("overviewLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _overviewBody->addWidget(loading);
    _overviewFailed = new LoadStateView(_overviewBody);
    _overviewFailed->setObjectName(QStringLiteral("overviewFailed"));
    connect(_overviewFailed, &LoadStateView::retryRequested, this,
            [this] { detached(_loadOverview(), QStringLiteral("加载概览失败: ")); });
    _overviewBody->addWidget(_overviewFailed);
    layout->addWidget(_overviewBody);
    column->addWidget(overview);
}

// Chooses the page in a fixed order: loading wins, then a missing overview shows the failure, and
// only then come the charts. A stacked widget sizes itself for its largest page, so the height is
// fixed to the page on show. While loading, the height is left as it was.
void WorkspaceDetailScreen::_redrawOverview() {
    if (_isOverviewLoading) {
        _overviewBody->setCurrentIndex(0);
        return;
    }
    if (!_overview) {
        _overviewFailed->showError(_overviewFailure);
        _overviewBody->setCurrentWidget(_overviewFailed);
        _overviewBody->setFixedHeight(_overviewFailed->sizeHint().height());
        return;
    }
    // The charts are created once and reused by later redraws. That is enough because loading
    // happens at construction and on a retry from the failure page, both before any charts exist.
    if (!_charts) {
        _charts = new WorkspaceOverviewCharts(*_overview, _overviewBody);
        _overviewBody->addWidget(_charts);
    }
    _overviewBody->setCurrentWidget(_charts);
    _overviewBody->setFixedHeight(_charts->sizeHint().height());
}

// For changes to the data. The redraw uses the owner answer already held, so the buttons do not
// flicker while the new question is open. Where only a display flag such as _actionRunning has
// changed, _redraw() is enough and sends no owner check.
void WorkspaceDetailScreen::_changed() {
    _isCurrent = _matchesCurrent();
    _redraw();
    detached(_askOwner(), QStringLiteral("检查拥有者失败: "));
}

// Sets every widget from the fields and changes none of that state, so it can be repeated at will.
// A new field that affects the page needs its line here, or it shows only by accident.
void WorkspaceDetailScreen::_redraw() {
    const bool cloud = _isCloud();
    _page->setCurrentIndex(_isLoading ? 0 : 1);
    _icon->setPixmap(WorkspaceLook::iconTile(_workspace.id, 56));
    _name->setText(_workspace.name);
    const bool roleShown = cloud && _currentUserRole;
    _roleBadge->setVisible(roleShown);
    if (roleShown) {
        _roleBadge->setText(WorkspaceRoleLook::displayName(*_currentUserRole));
        _roleBadge->setStyleSheet(WorkspaceLook::pillStyle(WorkspaceRoleLook::colour(*_currentUserRole)));
    }
    _storageBadge->setText(WorkspaceLook::storageText(_workspace.storage_type));
    _storageBadge->setStyleSheet(WorkspaceLook::pillStyle(WorkspaceLook::storageColour(_workspace.storage_type)));
    _sharedPill->setVisible(cloud && _workspace.is_shared);
    const QString description = _workspace.description.value_or(QString());
    // A missing description and an empty one are treated alike: both hide the part.
    _descriptionPart->setVisible(!description.isEmpty());
    _description->setText(description);

    const bool hasCreated = bool(_workspace.created_at);
    const bool badgeShown = cloud && _memberCount > 0;
    _timeDivider->setVisible(hasCreated);
    // The row stays if either half has something to show. With no creation time and 3 members, the
    // badge appears alone and the divider above it is hidden.
    _timeRow->setVisible(hasCreated || badgeShown);
    _timeButton->setVisible(hasCreated);
    // The update time needs both the user's choice and a stored value; without the value the
    // creation time stays on show.
    if (_showUpdatedTime && _workspace.updated_at)
        _timeButton->setText(QStringLiteral("更新时间: ") + formatDateTime(_workspace.updated_at));
    else
        _timeButton->setText(QStringLiteral("创建时间: ") + formatDateTime(_workspace.created_at));
    _memberBadge->setVisible(badgeShown);
    // For a workspace with id 12 and 5 members, clicking switches between "5 名成员" and "ID: 12".
    _memberBadge->setText(_showWorkspaceId ? QStringLiteral("ID: %1").arg(_workspace.id) : QStringLiteral("%1 名成员").arg(_memberCount));

    _switchButton->setVisible(!_isCurrent);

    _membersCard->setVisible(cloud);
    _manageButton->setVisible(_currentUserRole && (*_currentUserRole == QLatin1String("owner") || *_currentUserRole == QLatin1String("admin")));
    // The error view appears only when there are no members to show. If a reload fails while 4 are
    // listed, those 4 stay and the failure is not displayed over them.
    const bool membersFailed = _membersFailure && _members.isEmpty();
    if (membersFailed)
        _membersFailed->showError(*_membersFailure);
    _membersFailed->setVisible(membersFailed);
    _noMembers->setVisible(_members.isEmpty() && !membersFailed);
    _memberList->setVisible(!_members.isEmpty());

    // Ownership comes from _askOwner() and not from the role, because roles are loaded for cloud
    // workspaces only, while a local workspace also has an owner who edits and deletes it.
    _editButton->setVisible(_isOwnerAnswer);
    _ownerMenuButton->setVisible(_isOwnerAnswer);
    _memberMenuButton->setVisible(!_isOwnerAnswer && cloud && _currentUserRole);
    // Disabling a focused widget in Qt normally passes the keyboard focus on, hence the helper in
    // place of setEnabled(). The casts are needed because the braced list must hold a single type.
    for (QWidget *action : {static_cast<QWidget *>(_editButton), static_cast<QWidget *>(_ownerMenuButton),
                            static_cast<QWidget *>(_memberMenuButton)})
        setEnabledKeepingFocus(action, !_actionRunning);
    _redrawOverview();
}

// ---- loading ----

QCoro::Task<> WorkspaceDetailScreen::_loadAllData() {
    const PageGuard self(this);
    // Hides the whole page behind the loading page until both parts are done. The member part also
    // waits for the first online states, so these count towards the wait.
    _isLoading = true;
    _changed();
    try {
        co_await whenAll(_loadWorkspace(), _loadRoleAndMemberInfo());
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("加载workspace数据失败: ") + failureMessage(e);
    }
    if (!self)
        co_return;
    // Reached after a failure too, so the page comes back with whatever data is held and is not
    // stuck on the loading page.
    _isLoading = false;
    _changed();
}

QCoro::Task<> WorkspaceDetailScreen::_loadWorkspace() {
    const PageGuard self(this);
    try {
        const auto repository = _workspaceRepository;
        // The request is addressed by the workspace already held, which is replaced only once the
        // answer is in. On failure the earlier one stays on the page and a snack bar tells the
        // user.
        Workspace workspace = co_await repository->getWorkspace(WorkspaceTarget::of(_workspace));
        if (!self)
            co_return;
        _workspace = std::move(workspace);
        _changed();
    } catch (const std::exception &e) {
        if (self)
            showErrorSnackBar(this, QStringLiteral("加载 Workspace 详情失败: ") + failureMessage(e));
    }
}

QCoro::Task<> WorkspaceDetailScreen::_loadOverview() {
    const PageGuard self(this);
    // Set before the redraw so that a retry swaps the failure view for the spinner at once.
    _isOverviewLoading = true;
    _redrawOverview();
    const qint64 id = _workspace.id;
    try {
        WorkspaceOverview overview;
        // A cloud workspace's figures come from the repository, while a local one is counted in
        // the local tables; both fill the same structure, so the charts need not know the source.
        if (_isCloud()) {
            const auto repository = _workspaceRepository;
            overview = co_await repository->getWorkspaceOverview(id);
        } else {
            overview = co_await LocalWorkspaceTable::countRecords(id);
        }
        if (!self)
            co_return;
        _overview = std::move(overview);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("加载概览失败: ") + QString::fromUtf8(e.what());
        if (!self)
            co_return;
        // An empty overview is what makes _redrawOverview() choose the failure page, so it is
        // cleared together with storing the message.
        _overview.reset();
        _overviewFailure = QStringLiteral("加载概览失败: ") + failureMessage(e);
    }
    _isOverviewLoading = false;
    _redrawOverview();
}

// The id alone is not enough: a local workspace 3 and a cloud workspace 3 are different ones, so
// the storage type has to match as well.
bool WorkspaceDetailScreen::_matchesCurrent() const {
    const ApiService &api = ApiService::instance();
    return api.getWorkspaceId() == _workspace.id && api.getWorkspaceStorageType() == _workspace.storage_type;
}

// Compares the owner id with the local signed-in user for a local workspace and with the server's
// user otherwise. If the check fails with a standard exception the answer is false, which keeps
// the owner's buttons hidden.
QCoro::Task<bool> WorkspaceDetailScreen::_isOwner() {
    try {
        if (_workspace.storage_type == QLatin1String("local")) {
            // Copied before the await so the comparison is about the workspace the question was
            // asked for. Nothing after the await reads the screen, which is why this coroutine
            // needs no guard.
            const qint64 ownerId = _workspace.ownerId;
            const std::optional<qint64> localId = co_await LocalWorkspaceTable::signedInOwnerId();
            // With no signed-in local owner the answer is false, whatever the workspace's owner id
            // is.
            co_return localId && *localId == ownerId;
        }
        const qint64 ownerId = _workspace.ownerId;
        const UserInfo user = co_await AuthService::instance().getCurrentUser();
        co_return ownerId == user.id;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("检查拥有者失败: ") + QString::fromUtf8(e.what());
    }
    co_return false;
}

// Asked again at every change; the newest answer is kept, the last one stays in force meanwhile.
QCoro::Task<> WorkspaceDetailScreen::_askOwner() {
    const PageGuard self(this);
    // Several checks can overlap, as each _changed() starts one. If the first is still open when a
    // second starts, the first one's late answer is dropped by isCurrent() below.
    const quint64 ask = _ownerAsks.start();
    ++_ownerAsksRunning;
    const bool owner = co_await _isOwner();
    if (!self)
        co_return;
    // Counted down before the early return, so outdated and unchanged answers also leave the
    // number of running checks right.
    --_ownerAsksRunning;
    if (!_ownerAsks.isCurrent(ask) || owner == _isOwnerAnswer)
        co_return;
    _isOwnerAnswer = owner;
    // Calls _redraw() and not _changed(), which would start another check for the answer just
    // received.
    _redraw();
}

// Contains no await, so it runs to its end within the click. As a coroutine it can still be passed
// to detached(), which takes the prefix for errors other than the ApiError handled here.
QCoro::Task<> WorkspaceDetailScreen::_selectWorkspace() {
    try {
        ApiService::instance().setCurrentWorkspace(_workspace);
        if (!PageGuard(this))
            co_return;
        showSuccessSnackBar(this, QStringLiteral("已切换到 Workspace: ") + _workspace.name);
        // The page closes with true, the same result that deleting and leaving give. Without a
        // navigator the switch still holds and only the message appears.
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(QVariant(true));
    } catch (const ApiError &e) {
        if (PageGuard(this))
            showErrorSnackBar(this, QStringLiteral("切换 Workspace 失败: ") + e.toString());
    }
}
