#pragma once

#include "models/workspace.h"
#include "models/workspace_member.h"
#include "net/periodic_request.h"
#include "repositories/workspace_repository.h"
#include "utils/load_generation.h"

#include <QMap>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class LoadStateView;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class PageAppBar;
class WorkspaceMemberModel;

// "Workspace 详情": one workspace's header (name, badges, description, times, member count or
// id), the switch to it, for a cloud workspace the members card with their roles and online
// states (polled), and the record counts as two ring charts. The owner may edit and delete the
// workspace, a member of a cloud workspace may leave it. It closes with true after the workspace
// was made current, deleted or left; going back gives no result.
class WorkspaceDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceDetailScreen(Workspace workspace, QWidget *parent = nullptr,
                                   std::chrono::milliseconds onlinePollInterval = std::chrono::seconds(10));
    ~WorkspaceDetailScreen() override;

    // A server time as shown: "yyyy-MM-dd HH:mm:ss" in China time; "" for none.
    static QString formatDateTime(const std::optional<QString> &text);

    const Workspace &workspace() const { return _workspace; }
    bool isLoading() const { return _isLoading; }
    bool isOverviewLoading() const { return _isOverviewLoading; }
    std::optional<QString> currentUserRole() const { return _currentUserRole; }
    int memberCount() const { return _memberCount; }
    bool isPolling() const;
    // The last answers of the two tests asked at every change.
    bool isCurrentShown() const { return _isCurrent; }
    bool isOwnerShown() const { return _isOwnerAnswer; }
    // Whether the owner's actions are still being decided (asked again at every change).
    bool isAskingOwner() const { return _ownerAsksRunning > 0; }
    QListView *memberList() const { return _memberList; }
    WorkspaceMemberModel *memberModel() const { return _memberModel; }

signals:
    // The workspace was deleted, or the user left it: it is no longer the user's.
    void workspaceRemoved(qint64 id, const QString &storageType);

private:
    // Loading (the header, the switch, the overview).
    QCoro::Task<> _loadAllData();
    QCoro::Task<> _loadWorkspace();
    QCoro::Task<> _loadOverview();
    QCoro::Task<bool> _isOwner();
    QCoro::Task<> _askOwner();
    QCoro::Task<> _selectWorkspace();
    bool _isCloud() const { return _workspace.storage_type == QLatin1String("server"); }
    bool _matchesCurrent() const;

    // Members card and member status.
    QCoro::Task<> _loadRoleAndMemberInfo();
    QCoro::Task<> _loadMembersList();
    QCoro::Task<> _refreshMemberOnlineStatus();
    void _startMemberOnlinePolling();
    QCoro::Task<> _navigateToMembersManagement();
    void _setMembers(const QList<WorkspaceMember> &sorted);

    // App-bar actions.
    QCoro::Task<> _editWorkspace();
    QCoro::Task<> _deleteWorkspace();
    QCoro::Task<> _leaveWorkspace();
    void _runAction(QCoro::Task<> (WorkspaceDetailScreen::*action)());

    // Drawing: every change of the state redraws, and asks the two tests again.
    void _changed();
    void _redraw();
    void _buildHeader(QVBoxLayout *column);
    void _buildMembersCard(QVBoxLayout *column);
    void _buildOverviewCard(QVBoxLayout *column);
    void _redrawOverview();

    std::shared_ptr<WorkspaceRepository> _workspaceRepository = std::make_shared<WorkspaceRepository>();
    Workspace _workspace;
    bool _isLoading = false;
    std::optional<QString> _currentUserRole;
    int _memberCount = 0;
    QList<WorkspaceMember> _members;
    // Why the member list did not come: said in the card, never as a workspace without members.
    std::optional<QString> _membersFailure;
    std::optional<qint64> _currentUserId;
    QMap<qint64, WorkspaceMemberOnlineStatus> _memberOnlineStatus;
    QTimer *_onlinePollingTimer;
    PeriodicRequest _onlinePolls; // a poll still out is not asked again
    bool _showUpdatedTime = false;
    bool _showWorkspaceId = false;
    bool _isOverviewLoading = true;
    std::optional<WorkspaceOverview> _overview;
    // Why the overview did not come, said in its card.
    QString _overviewFailure;
    bool _isCurrent = false;
    bool _isOwnerAnswer = false;
    LoadGeneration _ownerAsks;
    int _ownerAsksRunning = 0;
    bool _actionRunning = false;

    PageAppBar *_appBar;
    QToolButton *_editButton;
    QToolButton *_ownerMenuButton;
    QToolButton *_memberMenuButton;
    QStackedWidget *_page;
    QLabel *_icon;
    QLabel *_name;
    QLabel *_roleBadge;
    QLabel *_storageBadge;
    QLabel *_sharedPill;
    QWidget *_descriptionPart;
    QLabel *_description;
    QWidget *_timeRow;
    QWidget *_timeDivider;
    QPushButton *_timeButton;
    QPushButton *_memberBadge;
    QPushButton *_switchButton;
    QWidget *_membersCard;
    QPushButton *_manageButton;
    QLabel *_noMembers;
    QListView *_memberList;
    WorkspaceMemberModel *_memberModel;
    QStackedWidget *_overviewBody;
    QWidget *_charts = nullptr;
    LoadStateView *_overviewFailed = nullptr;
    LoadStateView *_membersFailed = nullptr;
};
