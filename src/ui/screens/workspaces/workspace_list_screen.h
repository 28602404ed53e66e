#pragma once

#include "models/workspace.h"
#include "repositories/workspace_repository.h"
#include "utils/load_generation.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class LoadStateView;
class QListView;
class QStackedWidget;
class WorkspaceCardDelegate;
class WorkspaceCardModel;

// "Workspace 列表": the plain workspace picker of the workspace screen. Tapping a card makes
// that workspace the current one and keeps the list open; its info button opens the details.
// Going back closes it without a result.
class WorkspaceListScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceListScreen(QWidget *parent = nullptr);

    QListView *list() const { return _list; }
    WorkspaceCardModel *model() const { return _model; }
    WorkspaceCardDelegate *delegate() const { return _delegate; }
    bool isLoading() const { return _isLoading; }

signals:
    // A workspace was deleted or left from its details opened here.
    void workspaceRemoved(qint64 id, const QString &storageType);

private:
    QCoro::Task<> _loadWorkspaces();
    QCoro::Task<> _loadCurrentWorkspace();
    QCoro::Task<> _selectWorkspace(Workspace workspace);
    QCoro::Task<> _openDetails(Workspace workspace);
    void _showBody();

    std::shared_ptr<WorkspaceRepository> _repository = std::make_shared<WorkspaceRepository>();
    LoadGeneration _loads;
    QList<Workspace> _workspaces;
    bool _isLoading = true;
    // Why the newest load failed: shown in place of an empty list.
    std::optional<QString> _failure;
    LoadStateView *_failed = nullptr;

    QStackedWidget *_body;
    QListView *_list;
    WorkspaceCardModel *_model;
    WorkspaceCardDelegate *_delegate;
};
