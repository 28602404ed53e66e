// The members card of the workspace detail screen: the user's role, the members with their
// online states (polled), the role-permission help and the entry to member management.
#include "screens/workspaces/workspace_detail_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "rules/workspace_roles.h"
#include "screens/workspaces/workspace_member_model.h"
#include "screens/workspaces/workspace_members_screen.h"
#include "services/auth_service.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "views/details/detail_parts.h"
#include "views/workspaces/role_permissions_dialog.h"
#include "widgets/lists/load_state_view.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Gives a copy of the first row whose userId matches, or nullopt when the user has no row. Callers
// must test the result, since a missing row is an ordinary outcome and not an error.
std::optional<WorkspaceMember> memberOf(const QList<WorkspaceMember> &members, qint64 userId) {
    for (const WorkspaceMember &m : members)
        if (m.userId == userId)
            return m;
    return std::nullopt;
}

// A list view as tall as its rows, inside the screen's own scrolling.
class FittedListView : public QListView {
public:
    using QListView::QListView;
    // Height is the row count times the height of row 0, plus 2 pixels: three rows of 48 give 146,
    // and no model or no rows gives 2. Row 0 can stand for the others because the card sets
    // uniform item sizes. The layout does not notice new rows by itself, so updateGeometry() has
    // to follow each change of the list.
    QSize sizeHint() const override {
        const int rows = model() ? model()->rowCount() : 0;
        const int row = rows > 0 ? sizeHintForRow(0) : 0;
        return QSize(QListView::sizeHint().width(), rows * row + 2);
    }
    // The minimum equals the wanted size, so the layout cannot squeeze the list below its rows.
    // Its scroll bars are switched off, and a shorter view would cut rows off.
    QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

// Creates the card's widgets and the member model, without filling them. _redraw() and
// _setMembers() use these pointers without null checks, so this has to run before the first
// _changed() in the constructor.
void WorkspaceDetailScreen::_buildMembersCard(QVBoxLayout *column) {
    QFrame *frame = DetailParts::box(column->parentWidget(), "membersCard", Qt::white, QColor(), 12);
    _membersCard = frame;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("成员信息"), frame);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #212121;"));
    titleRow->addWidget(title);
    auto *help = new QToolButton(frame);
    help->setObjectName(QStringLiteral("permissionsHelpButton"));
    help->setAutoRaise(true);
    help->setIcon(MaterialIcons::icon("help_outline", MaterialColors::grey.shade(500), 18));
    help->setToolTip(QStringLiteral("权限说明"));
    help->setCursor(Qt::PointingHandCursor);
    connect(help, &QToolButton::clicked, this, [this] { showRolePermissionsHelp(this); });
    titleRow->addWidget(help);
    titleRow->addStretch(1);
    _manageButton = new QPushButton(MaterialIcons::icon("settings", palette().color(QPalette::Highlight), 18), QStringLiteral("管理成员"), frame);
    _manageButton->setObjectName(QStringLiteral("manageMembersButton"));
    _manageButton->setFlat(true);
    _manageButton->setCursor(Qt::PointingHandCursor);
    _manageButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 14px; }")
                                     .arg(palette().color(QPalette::Highlight).name()));
    // Being visible does not grant the right: the click starts a fresh check of the user's role
    // before the management screen opens.
    connect(_manageButton, &QPushButton::clicked, this,
            [this] { detached(_navigateToMembersManagement(), QStringLiteral("检查权限失败: ")); });
    titleRow->addWidget(_manageButton);
    layout->addLayout(titleRow);
    _noMembers = new QLabel(QStringLiteral("暂无成员"), frame);
    _noMembers->setObjectName(QStringLiteral("noMembers"));
    _noMembers->setAlignment(Qt::AlignCenter);
    _noMembers->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 14px; padding: 12px;"));
    layout->addWidget(_noMembers);
    _membersFailed = new LoadStateView(frame);
    _membersFailed->setObjectName(QStringLiteral("membersFailed"));
    _membersFailed->hide();
    // A retry runs the whole role and member load, not just the list, because the failure may have
    // come before the user and the role were known.
    connect(_membersFailed, &LoadStateView::retryRequested, this,
            [this] { detached(_loadRoleAndMemberInfo(), QStringLiteral("获取workspace角色和成员信息失败: ")); });
    layout->addWidget(_membersFailed);
    _memberModel = new WorkspaceMemberModel(this);
    _memberList = new FittedListView(frame);
    _memberList->setObjectName(QStringLiteral("memberList"));
    _memberList->setModel(_memberModel);
    _memberList->setItemDelegate(new WorkspaceMemberDelegate(WorkspaceMemberDelegate::Layout::DetailRow, _memberList));
    _memberList->setUniformItemSizes(true);
    _memberList->setFrameShape(QFrame::NoFrame);
    _memberList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _memberList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _memberList->setSelectionMode(QAbstractItemView::NoSelection);
    _memberList->setFocusPolicy(Qt::NoFocus);
    // With a fixed vertical policy the list gets exactly the height of its size hint, so spare
    // room in the column is not spread into it.
    _memberList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _memberList->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    layout->addWidget(_memberList);
    column->addWidget(frame);
}

// Takes a list that is already sorted and puts it in force in the fields, the model and the view.
// Clearing the failure first is what lets a successful retry replace the error view. Nothing is
// redrawn here: the callers follow with _changed(), which sets the visibility of the list and the
// count on the badge.
void WorkspaceDetailScreen::_setMembers(const QList<WorkspaceMember> &sorted) {
    _membersFailure.reset();
    _members = sorted;
    _memberCount = int(sorted.size());
    _memberModel->setMembers(sorted);
    _memberModel->setCurrentUserId(_currentUserId);
    _memberList->updateGeometry();
}

// Finds the user's role and the members. The owner is recognised by id alone, gets the role
// "owner" and leaves the list to _loadMembersList(); anyone else's role is read from their own
// row. Standard exceptions end here as a stored failure message, so an awaiting caller sees a
// normal return.
QCoro::Task<> WorkspaceDetailScreen::_loadRoleAndMemberInfo() {
    if (!_isCloud())
        co_return;
    const PageGuard self(this);
    // Both ids are copied before the first await, because _loadWorkspace() can run alongside and
    // replace _workspace while this coroutine is suspended.
    const qint64 id = _workspace.id;
    const qint64 ownerId = _workspace.ownerId;
    try {
        const UserInfo user = co_await AuthService::instance().getCurrentUser();
        // The screen can be closed while the request is under way, so the guard is tested after an
        // await before a field or widget is used again.
        if (!self)
            co_return;
        _currentUserId = user.id;
        _memberModel->setCurrentUserId(_currentUserId);
        if (ownerId == user.id) {
            _currentUserRole = QStringLiteral("owner");
            _changed();
            co_await _loadMembersList();
            co_return;
        }
        const auto repository = _workspaceRepository;
        const QList<WorkspaceMember> members = co_await repository->getWorkspaceMembers(id);
        if (!self)
            co_return;
        const QList<WorkspaceMember> sorted = sortMembersByRole(members);
        if (const auto me = memberOf(sorted, user.id))
            _currentUserRole = me->role;
        _setMembers(sorted);
        _changed();
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("获取workspace角色和成员信息失败: ") + failureMessage(e);
        if (self) {
            _membersFailure = QStringLiteral("获取成员列表失败: ") + failureMessage(e);
            // A plain redraw is enough to show the failure. _changed() would also start another
            // owner check, although nothing about the workspace has changed.
            _redraw();
        }
        co_return;
    }
    co_await _refreshMemberOnlineStatus();
    if (self)
        _startMemberOnlinePolling();
}

// The owner's part of the load, which also fetches and polls online states. _currentUserId must be
// set beforehand, since _setMembers() hands it to the model.
QCoro::Task<> WorkspaceDetailScreen::_loadMembersList() {
    if (!_isCloud())
        co_return;
    const PageGuard self(this);
    try {
        const auto repository = _workspaceRepository;
        const QList<WorkspaceMember> members = co_await repository->getWorkspaceMembers(_workspace.id);
        if (!self)
            co_return;
        _setMembers(sortMembersByRole(members));
        _changed();
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("获取成员列表失败: ") + failureMessage(e);
        if (self) {
            _membersFailure = QStringLiteral("获取成员列表失败: ") + failureMessage(e);
            _redraw();
        }
        // Leaving here means a failed list does not start polling. A timer started by an earlier
        // successful load is left running.
        co_return;
    }
    co_await _refreshMemberOnlineStatus();
    if (self)
        _startMemberOnlinePolling();
}

// Fetches the online states once and replaces the previous ones as a whole. A failure is only
// logged, so the states from the last successful request stay on show and a missed poll does not
// disturb the page.
QCoro::Task<> WorkspaceDetailScreen::_refreshMemberOnlineStatus() {
    if (!_isCloud())
        co_return;
    const PageGuard self(this);
    try {
        const auto repository = _workspaceRepository;
        const QList<WorkspaceMemberOnlineStatus> states = co_await repository->getWorkspaceMemberOnlineStatus(_workspace.id);
        if (!self)
            co_return;
        QMap<qint64, WorkspaceMemberOnlineStatus> byUser;
        QMap<qint64, bool> online;
        for (const WorkspaceMemberOnlineStatus &s : states) {
            // insert() overwrites, so if a user appears twice in the answer the later entry
            // counts, in both maps alike.
            byUser.insert(s.userId, s);
            online.insert(s.userId, s.online);
        }
        _memberOnlineStatus = byUser;
        _memberModel->setOnline(online);
        _changed();
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("获取成员在线状态失败: ") + failureMessage(e);
    }
}

void WorkspaceDetailScreen::_startMemberOnlinePolling() {
    if (!_isCloud())
        return;
    _onlinePollingTimer->stop();
    // The timer first fires after a full interval, so one refresh is sent right away. Calling this
    // again after a reload restarts the same timer and does not add a second one.
    detached(_refreshMemberOnlineStatus(), QStringLiteral("获取成员在线状态失败: "));
    _onlinePollingTimer->start();
}

// Decides afresh whether the user may manage members, then opens the management screen. The owner
// passes by id; others need a row whose role satisfies canManageMembers(). A refusal or a failed
// check also reloads the card, so its role and button follow what the server now says.
QCoro::Task<> WorkspaceDetailScreen::_navigateToMembersManagement() {
    const PageGuard self(this);
    const qint64 id = _workspace.id;
    const qint64 ownerId = _workspace.ownerId;
    UserInfo user;
    // The error is carried out of the handler in this variable because C++ does not allow co_await
    // inside a catch block, and the reload below has to be awaited.
    std::optional<QString> failure;
    try {
        user = co_await AuthService::instance().getCurrentUser();
    } catch (const std::exception &e) {
        failure = failureMessage(e);
    }
    if (!self)
        co_return;
    if (failure) {
        showErrorSnackBar(this, QStringLiteral("检查权限失败: ") + *failure);
        co_await _loadRoleAndMemberInfo();
        co_return;
    }
    bool allowed = ownerId == user.id;
    if (!allowed) {
        try {
            const auto repository = _workspaceRepository;
            const QList<WorkspaceMember> members = co_await repository->getWorkspaceMembers(id);
            if (const auto me = memberOf(members, user.id)) {
                allowed = canManageMembers(me->role);
                // The decision itself lives in a local variable, but storing the role touches the
                // screen, so the guard is needed here, ahead of the common test after the try
                // block.
                if (self) {
                    _currentUserRole = me->role;
                    _changed();
                }
            }
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("检查权限失败: ") + failureMessage(e);
            failure = failureMessage(e);
        }
        if (!self)
            co_return;
    }
    // A member list that could not be read says nothing of the user's rights: the failure is
    // said, never "无权限管理成员".
    if (failure) {
        showErrorSnackBar(this, QStringLiteral("检查权限失败: ") + *failure);
        co_await _loadRoleAndMemberInfo();
        co_return;
    }
    if (!allowed) {
        co_await _loadRoleAndMemberInfo();
        if (self)
            showErrorSnackBar(this, QStringLiteral("无权限管理成员"));
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->pushForResult(new WorkspaceMembersScreen(_workspace));
    if (!self)
        co_return;
    // Members or roles may have been altered on the other screen, so both parts are read again.
    // They run independently and leave _isLoading alone, so the page stays visible and is not
    // replaced by the loading page.
    detached(_loadWorkspace(), QStringLiteral("加载 Workspace 详情失败: "));
    detached(_loadRoleAndMemberInfo(), QStringLiteral("获取workspace角色和成员信息失败: "));
}
