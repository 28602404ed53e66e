#pragma once

#include "repositories/workspace_repository.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>

class QListWidget;

// The user's workspaces; choosing one makes it current and closes the page with true. Going
// back closes it without a result. A plain list until the full workspace list lands.
class WorkspaceListScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceListScreen(QWidget *parent = nullptr);
    QListWidget *list() const { return _list; }

private:
    QCoro::Task<> _load();
    void _choose(int row);

    std::shared_ptr<WorkspaceRepository> _repository = std::make_shared<WorkspaceRepository>();
    QList<Workspace> _workspaces;
    QListWidget *_list;
};
