/*
 * Shows the members of one workspace and lets the user invite, change and remove them. The
 * constructor builds the page and starts the first load; _loadMembers() fetches the current user
 * and the list and fills the model, and _showBody() picks the visible page from the loading flag,
 * the list and the last failure. A card's menu button leads through _openMenu() to the role or
 * removal coroutine. A write that succeeds reloads the list and then shows a message. The screen
 * may be gone after a co_await, so a PageGuard is checked before its members are used again.
 */
#include "screens/workspaces/workspace_members_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "screens/workspaces/workspace_member_model.h"
#include "services/auth_service.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/dates/china_time.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "views/workspaces/role_permissions_dialog.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/dialogs/form_dialog.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/page_states.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The values are page indexes of _body, so they must follow the order of its addWidget() calls in
// the constructor.
enum MembersBody { membersLoading = 0, membersEmpty = 1, memberRows = 2, membersFailed = 3 };

QLabel *fieldCaption(QWidget *parent, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    return label;
}

// With no entry chosen, currentData() is an invalid variant that reads as "", and the fallback is
// returned.
QString roleOf(QComboBox *box, const QString &fallback) {
    const QString role = box->currentData().toString();
    return role.isEmpty() ? fallback : role;
}
} // namespace

QComboBox *assignableRoleBox(QWidget *parent, const QString &role) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("roleField"));
    box->addItem(QStringLiteral("管理员"), QStringLiteral("admin"));
    box->addItem(QStringLiteral("编辑者"), QStringLiteral("editor"));
    box->addItem(QStringLiteral("查看者"), QStringLiteral("viewer"));
    // findData() gives -1 for a role that is not offered, and qMax() turns that into 0, so "owner"
    // would preselect "管理员". A caller that wants no entry chosen clears the index afterwards, as
    // _updateMemberRole() does.
    box->setCurrentIndex(qMax(0, box->findData(role)));
    box->setMinimumHeight(40);
    box->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid #BDBDBD; border-radius: %1px; padding: 4px 10px; }")
                           .arg(getDropdownBorderRadius()));
    return box;
}

WorkspaceMembersScreen::WorkspaceMembersScreen(Workspace workspace, QWidget *parent) : QWidget(parent), _workspaceId(workspace.id) {
    setObjectName(QStringLiteral("workspaceMembersScreen"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so. The selector by object name keeps the colour off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#workspaceMembersScreen { background: #F5F5F5; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new PageAppBar(QStringLiteral("成员管理"), this);
    auto *actions = new QWidget(bar);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *help = new QToolButton(actions);
    help->setObjectName(QStringLiteral("permissionsHelpButton"));
    help->setAutoRaise(true);
    help->setIcon(appBarIcon("help_outline"));
    help->setIconSize(QSize(22, 22));
    help->setToolTip(QStringLiteral("权限说明"));
    connect(help, &QToolButton::clicked, this, [this] { _showRolePermissionsHelp(); });
    row->addWidget(help);
    _inviteButton = new QToolButton(actions);
    _inviteButton->setObjectName(QStringLiteral("inviteButton"));
    _inviteButton->setAutoRaise(true);
    _inviteButton->setIcon(appBarIcon("person_add"));
    _inviteButton->setIconSize(QSize(22, 22));
    _inviteButton->setToolTip(QStringLiteral("邀请成员"));
    // A click handler cannot await a coroutine, so detached() takes it over together with the text
    // for a failure.
    connect(_inviteButton, &QToolButton::clicked, this, [this] { detached(_inviteMember(), QStringLiteral("添加成员失败: ")); });
    row->addWidget(_inviteButton);
    bar->addTrailingWidget(actions);
    layout->addWidget(bar);

    _body = new QStackedWidget(this);
    _body->addWidget(loadingPage(_body));
    _body->addWidget(emptyStatePage(_body, MaterialIcons::icon("people", MaterialColors::grey.shade(400), 72), QStringLiteral("还没有成员"),
                                    QStringLiteral("点击右上角的 + 按钮邀请成员")));
    _model = new WorkspaceMemberModel(this);
    _delegate = new WorkspaceMemberDelegate(WorkspaceMemberDelegate::Layout::ManagementCard, this);
    _list = cardListView(_body, QStringLiteral("memberList"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    // The shared list's look (and its focus ring), with the cards kept off the edges.
    _list->setStyleSheet(_list->styleSheet() + QStringLiteral("QListView { padding: 8px 16px; }"));
    connect(_delegate, &WorkspaceMemberDelegate::menuRequested, this, &WorkspaceMembersScreen::_openMenu);
    _body->addWidget(_list);
    _failed = new LoadStateView(_body);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failed, &LoadStateView::retryRequested, this,
            [this] { detached(_loadMembers(), QStringLiteral("加载成员列表失败: ")); });
    _body->addWidget(_failed);
    layout->addWidget(_body, 1);
    layout->addWidget(new FooterWidget(this));
    _showBody();
    // A QCoro task runs at once up to its first suspension, and _loadMembers() calls _showBody()
    // before that. The stack, the failure page and the model must therefore exist by now.
    detached(_loadMembers(), QStringLiteral("加载成员列表失败: "));
}

QString WorkspaceMembersScreen::formatDateTime(const std::optional<QString> &text) { return ChinaTime::displayText(text); }

// A failure takes over the page only while there are no members. When a reload fails, the old rows
// come back into view and only the snack bar tells of it. An empty list without a failure shows
// the invitation hint.
void WorkspaceMembersScreen::_showBody() {
    if (_isLoading) {
        _body->setCurrentIndex(membersLoading);
    } else if (_members.isEmpty() && _failure) {
        _failed->showError(*_failure);
        _body->setCurrentIndex(membersFailed);
    } else
        _body->setCurrentIndex(_members.isEmpty() ? membersEmpty : memberRows);
}

// Loads may overlap, so each one takes a number from _loads. A load that is no longer the current
// one drops its result or its error without touching the state, and the newer one settles
// _isLoading and the page.
QCoro::Task<> WorkspaceMembersScreen::_loadMembers() {
    const PageGuard self(this);
    const quint64 load = _loads.start();
    _isLoading = true;
    _failure.reset();
    _showBody();
    try {
        // These copies keep the repository alive and the id readable across the awaits, even if
        // the screen is deleted meanwhile. Between the two awaits only locals are used, so one
        // check after the second is enough.
        const auto repository = _workspaceRepository;
        const qint64 id = _workspaceId;
        const UserInfo user = co_await AuthService::instance().getCurrentUser();
        QList<WorkspaceMember> members = co_await repository->getWorkspaceMembers(id);
        // The guard has to be tested first: once the screen is gone, _loads is gone with it and
        // must not be read.
        if (!self || !_loads.isCurrent(load))
            co_return;
        // _members decides which page _showBody() shows, while the model's own copy feeds the
        // rows, so both are set from the same result.
        _members = std::move(members);
        _currentUserId = user.id;
        _model->setMembers(_members);
        _model->setCurrentUserId(_currentUserId);
        _isLoading = false;
        _showBody();
    } catch (const std::exception &e) {
        if (!self || !_loads.isCurrent(load))
            co_return;
        _isLoading = false;
        _failure = QStringLiteral("加载成员列表失败: ") + failureMessage(e);
        _showBody();
        showErrorSnackBar(this, *_failure);
    }
}

void WorkspaceMembersScreen::_openMenu(int row, QPoint globalBelow) {
    if (row < 0 || row >= _model->rowCount())
        return;
    // A copy, because memberAt() returns a reference into the model's list, and a reload may
    // replace that list while the menu is still open. The two actions capture this copy by value.
    const WorkspaceMember member = _model->memberAt(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("memberActions"));
    // Each click builds a new menu. Without this attribute the closed ones would stay as children
    // of the screen until it is deleted.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *change = menu->addAction(MaterialIcons::icon("edit", MaterialColors::grey.shade(700), 20), QStringLiteral("修改角色"));
    change->setObjectName(QStringLiteral("changeRole"));
    QAction *remove = menu->addAction(MaterialIcons::icon("person_remove", MaterialColors::red.primary(), 20), QStringLiteral("移除"));
    remove->setObjectName(QStringLiteral("remove"));
    connect(change, &QAction::triggered, this,
            [this, member] { detached(_updateMemberRole(member), QStringLiteral("更新角色失败: ")); });
    connect(remove, &QAction::triggered, this, [this, member] { detached(_removeMember(member), QStringLiteral("移除成员失败: ")); });
    // popup() returns at once, unlike exec(), so the chosen action arrives later through the
    // connections above.
    menu->popup(globalBelow);
}

QCoro::Task<> WorkspaceMembersScreen::_inviteMember() {
    // One invitation at a time: the invite action is off while one runs.
    if (_inviting)
        co_return;
    const PageGuard self(this);
    // The flag covers the whole time the dialog is open, not just the request, and is cleared
    // after showAndTake() below.
    _inviting = true;
    setEnabledKeepingFocus(_inviteButton, false);
    auto *dialog = new FormDialog(this, QStringLiteral("邀请成员"), QStringLiteral("邀请"));
    dialog->setObjectName(QStringLiteral("inviteDialog"));
    dialog->body()->addWidget(fieldCaption(dialog, QStringLiteral("用户名 *")));
    auto *name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("usernameField"));
    name->setPlaceholderText(QStringLiteral("请输入成员用户名"));
    name->setMinimumHeight(40);
    dialog->body()->addWidget(name);
    dialog->body()->addWidget(fieldCaption(dialog, QStringLiteral("角色 *")));
    QComboBox *role = assignableRoleBox(dialog, QStringLiteral("editor"));
    dialog->body()->addWidget(role);
    dialog->setInitialFocus(name);
    // The QPointer turns null when the screen is deleted, and the message is then skipped. A name
    // made only of spaces counts as empty, in line with the trimmed() text that is sent.
    dialog->setCheck([screen = QPointer<QWidget>(this), name] {
        if (!name->text().trimmed().isEmpty())
            return true;
        if (screen)
            showErrorSnackBar(screen, QStringLiteral("请输入用户名"));
        return false;
    });
    ScreenActionOptions options;
    options.failureText = QStringLiteral("添加成员失败");
    options.reloadAfterUnknownOutcome = [this] { return _loadMembers(); };
    options.showApiError = [this](const ApiError &e) {
        // Messages with one of these words open in a dialog, for example "用户不存在" through "不存在";
        // the others go to the snack bar with the prefix. The choice rests on the wording of the
        // message, so a new refusal text needs its word added here to get the dialog.
        for (const char16_t *word : {u"不存在", u"拒绝", u"隐私", u"不允许", u"找不到", u"关闭", u"无法添加"})
            if (e.message.contains(QString::fromUtf16(word))) {
                _showErrorDialog(e.message);
                return;
            }
        showErrorSnackBar(this, writeFailureText(QStringLiteral("添加成员失败: "), e));
    };
    // The dialog invites before it closes, and stays open with what was typed when that fails.
    const std::function<DialogWrite()> entered = [this, name, role]() -> DialogWrite {
        // The fields are read now, and the returned write captures the finished request, so it
        // does not depend on the dialog's widgets while it runs.
        WorkspaceInviteRequest body;
        body.username = name->text().trimmed();
        body.role = roleOf(role, QStringLiteral("editor"));
        // Captures live in the lambda object and not in the coroutine's frame, so the function
        // must be kept alive until the task it returned has ended.
        return [this, body]() -> QCoro::Task<> {
            const PageGuard guard(this);
            const auto repository = _workspaceRepository;
            co_await repository->inviteMember(_workspaceId, body);
            if (!guard)
                co_return;
            // The reload comes before the message, so the new member can be seen when the message
            // appears. _loadMembers() handles std::exception itself, so a failed reload does not
            // count as a failed invitation and the success message still follows.
            co_await _loadMembers();
            if (guard)
                showSuccessSnackBar(this, QStringLiteral("成员已添加"));
        };
    };
    dialog->setSave(pageDialogSave(this, options, entered), QStringLiteral("邀请中..."));
    // The result is not needed, because the write belongs to the dialog. The await marks the
    // moment when the invite button may be enabled again, after a cancel as well.
    co_await showAndTake(dialog, [](FormDialog &) { return true; });
    if (self) {
        _inviting = false;
        setEnabledKeepingFocus(_inviteButton, true);
    }
}

QCoro::Task<> WorkspaceMembersScreen::_updateMemberRole(WorkspaceMember member) {
    auto *dialog = new FormDialog(this, QStringLiteral("修改角色"), QStringLiteral("保存"));
    dialog->setObjectName(QStringLiteral("roleDialog"));
    dialog->body()->addWidget(fieldCaption(dialog, QStringLiteral("角色 *")));
    QComboBox *box = assignableRoleBox(dialog, member.role);
    // A role the list does not offer shows no entry until one is chosen.
    if (box->findData(member.role) < 0)
        box->setCurrentIndex(-1);
    dialog->body()->addWidget(box);
    // Also serves as the fallback of roleOf(): if the member's role is not offered and no entry is
    // chosen, the result equals the old role and no request is made.
    const QString previous = member.role;
    ScreenActionOptions options = prefixedSnackBarFailures(this, QStringLiteral("更新角色失败: "));
    options.reloadAfterUnknownOutcome = [this] { return _loadMembers(); };
    const qint64 userId = member.userId;
    // The dialog saves before it closes, and stays open with the chosen role when that fails.
    const std::function<DialogWrite()> entered = [this, box, previous, userId]() -> DialogWrite {
        WorkspaceMemberUpdate update;
        update.role = roleOf(box, previous);
        // The role it had: no request and no message.
        if (update.role == previous)
            return {};
        return [this, update, userId]() -> QCoro::Task<> {
            const PageGuard guard(this);
            const auto repository = _workspaceRepository;
            co_await repository->updateMemberRole(_workspaceId, userId, update);
            if (!guard)
                co_return;
            co_await _loadMembers();
            if (guard)
                showSuccessSnackBar(this, QStringLiteral("角色已更新"));
        };
    };
    dialog->setSave(pageDialogSave(this, options, entered));
    // Nothing after this await uses the screen, so no guard is needed at this level; the write
    // holds its own.
    co_await showAndTake(dialog, [](FormDialog &) { return true; });
}

// Here the dialog only asks. Its answer is taken first, and the request runs after that through
// runScreenAction(), unlike the invitation and the role change, which write while their dialog is
// still open.
QCoro::Task<> WorkspaceMembersScreen::_removeMember(WorkspaceMember member) {
    const PageGuard self(this);
    auto *dialog = new FormDialog(this, QStringLiteral("移除成员"), QStringLiteral("移除"), MaterialColors::red.primary());
    dialog->setObjectName(QStringLiteral("removeDialog"));
    dialog->addMessage(QStringLiteral("确定要移除成员 \"") + member.username + QStringLiteral("\" 吗？"));
    const bool confirmed = co_await showAndTake(dialog, [](FormDialog &d) { return d.result() == QDialog::Accepted; });
    // Besides a cancel, this covers a screen that was deleted while the question was open.
    if (!confirmed || !self)
        co_return;
    ScreenActionOptions options = prefixedSnackBarFailures(this, QStringLiteral("移除成员失败: "));
    options.reloadAfterUnknownOutcome = [this] { return _loadMembers(); };
    const qint64 userId = member.userId;
    // The function object is a local of this coroutine, and awaiting the action below keeps it and
    // its captures alive until the removal has finished.
    const std::function<QCoro::Task<>()> action = [this, userId]() -> QCoro::Task<> {
        const PageGuard guard(this);
        const auto repository = _workspaceRepository;
        co_await repository->removeMember(_workspaceId, userId);
        if (!guard)
            co_return;
        co_await _loadMembers();
        if (guard)
            showSuccessSnackBar(this, QStringLiteral("成员已移除"));
    };
    co_await runScreenAction(this, options, action);
}

void WorkspaceMembersScreen::_showErrorDialog(const QString &message) { showFailureNotice(this, QStringLiteral("添加失败"), message); }

void WorkspaceMembersScreen::_showRolePermissionsHelp() { showRolePermissionsHelp(this); }
