#pragma once

#include "models/user_info.h"
#include "models/workspace.h"
#include "notifications/notification_service.h"
#include "repositories/workspace_repository.h"
#include "utils/load_generation.h"

#include <QMap>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class LoadFailureBar;
class LoadStateView;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class WorkspaceCardDelegate;
class WorkspaceCardModel;

// The workbench ("工作台"): every workspace the signed-in user can open, local and cloud, from
// which a workspace is created, inspected, made current or entered. Tab 0 of the home screen,
// and alone on the route "/workspace-dashboard". For cloud workspaces it shows the user's role
// and, while the notification toggle for workspace updates is on, the unread counts, whose total
// it reports to its owner.
class WorkspaceDashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceDashboardScreen(std::function<void(int)> onTotalNotificationCountChanged = {}, QWidget *parent = nullptr);
    ~WorkspaceDashboardScreen() override;

    // Told the total of unread activity over the user's cloud workspaces (0 when the toggle is
    // off or there is no cloud workspace).
    std::function<void(int)> onTotalNotificationCountChanged;

    // A full load has ended at least once.
    bool isLoaded() const { return _loaded; }
    bool isLoading() const { return _isLoading; }
    QString filterType() const { return _filterType; }
    QListView *list() const { return _list; }
    WorkspaceCardModel *model() const { return _model; }
    WorkspaceCardDelegate *delegate() const { return _delegate; }

private:
    QCoro::Task<> _loadData();
    QCoro::Task<> _loadWorkspaces(quint64 load);
    QCoro::Task<> _loadCurrentWorkspace(quint64 load);
    void _setOwnerRolesImmediately(const UserInfo &user);
    QCoro::Task<> _loadWorkspaceRoles(quint64 load);
    QCoro::Task<> _loadWorkspaceNotificationCounts();
    void _onSettingsChanged();
    void _reportTotal(int total);

    void _applyFilter();
    void _toggleFilter();
    QString _getFilterLabel() const;
    void _showBody();

    QCoro::Task<> _switchWorkspace(Workspace workspace);
    QCoro::Task<> _enterWorkspace(Workspace workspace);
    QCoro::Task<> _manageWorkspace(Workspace workspace);
    QCoro::Task<> _createWorkspace();
    void _showErrorDialog(const QString &message);
    void _onCardPart(int row, int part);

    std::shared_ptr<WorkspaceRepository> _repository = std::make_shared<WorkspaceRepository>();
    std::shared_ptr<NotificationService> _notifications = std::make_shared<NotificationService>();
    quint64 _settingsListener = 0;
    LoadGeneration _loads;
    LoadGeneration _countLoads;

    QList<Workspace> _workspaces;
    QList<Workspace> _filteredWorkspaces;
    bool _isLoading = true;
    bool _loaded = false;
    // Why the newest load failed: never shown as a user without workspaces.
    std::optional<QString> _failure;
    QString _filterType = QStringLiteral("all");
    QMap<qint64, QString> _workspaceRoles;
    QMap<qint64, int> _workspaceNotificationCounts;

    QPushButton *_filterChip;
    QPushButton *_createButton;
    QStackedWidget *_body;
    LoadStateView *_failed;
    LoadFailureBar *_failureBar;
    QListView *_list;
    WorkspaceCardModel *_model;
    WorkspaceCardDelegate *_delegate;
};
