#pragma once

#include "models/workspace.h"
#include "models/workspace_member.h"
#include "repositories/workspace_repository.h"
#include "utils/load_generation.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class LoadStateView;
class QComboBox;
class QListView;
class QStackedWidget;
class QToolButton;
class WorkspaceMemberDelegate;
class WorkspaceMemberModel;

// "成员管理": the members of one cloud workspace in the server's order; invite a user by name
// with a role, change a member's role, remove a member, and the role-permission help. The
// screen checks no role itself: the server decides, and its refusal is shown with its message.
class WorkspaceMembersScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceMembersScreen(Workspace workspace, QWidget *parent = nullptr);

    // A server time as shown: "yyyy-MM-dd HH:mm:ss" in China time; "" for none.
    static QString formatDateTime(const std::optional<QString> &text);

    bool isLoading() const { return _isLoading; }
    QListView *list() const { return _list; }
    WorkspaceMemberModel *model() const { return _model; }
    WorkspaceMemberDelegate *delegate() const { return _delegate; }

private:
    QCoro::Task<> _loadMembers();
    QCoro::Task<> _inviteMember();
    QCoro::Task<> _updateMemberRole(WorkspaceMember member);
    QCoro::Task<> _removeMember(WorkspaceMember member);
    void _showErrorDialog(const QString &message);
    void _showRolePermissionsHelp();
    void _openMenu(int row, QPoint globalBelow);
    void _showBody();

    std::shared_ptr<WorkspaceRepository> _workspaceRepository = std::make_shared<WorkspaceRepository>();
    qint64 _workspaceId;
    LoadGeneration _loads;
    QList<WorkspaceMember> _members;
    bool _isLoading = true;
    // Why the newest load failed: shown in place of an empty list.
    std::optional<QString> _failure;
    LoadStateView *_failed = nullptr;
    bool _inviting = false;
    std::optional<qint64> _currentUserId;

    QToolButton *_inviteButton;
    QStackedWidget *_body;
    QListView *_list;
    WorkspaceMemberModel *_model;
    WorkspaceMemberDelegate *_delegate;
};

// A role drop-down of the invitation and role dialogs: "管理员", "编辑者", "查看者" for
// "admin", "editor", "viewer"; never "owner".
QComboBox *assignableRoleBox(QWidget *parent, const QString &role);
