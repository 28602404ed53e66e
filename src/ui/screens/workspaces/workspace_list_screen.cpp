#include "screens/workspaces/workspace_list_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "services/api_service.h"
#include "utils/detached.h"
#include "widgets/page_app_bar.h"

#include <QListWidget>
#include <QVBoxLayout>

WorkspaceListScreen::WorkspaceListScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspaceListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageAppBar(QStringLiteral("切换 Workspace"), this));
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("workspaceList"));
    layout->addWidget(_list, 1);
    connect(_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { _choose(_list->row(item)); });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { _choose(_list->row(item)); });
    detached(_load(), QStringLiteral("加载workspace列表失败: "));
}

QCoro::Task<> WorkspaceListScreen::_load() {
    const PageGuard self(this);
    const auto repository = _repository;
    QList<Workspace> workspaces = co_await repository->getWorkspaces();
    if (!self)
        co_return;
    _workspaces = std::move(workspaces);
    _list->clear();
    // Names come from the server: QListWidgetItem shows them as plain text.
    for (const Workspace &w : _workspaces)
        _list->addItem(w.name);
}

void WorkspaceListScreen::_choose(int row) {
    if (row < 0 || row >= _workspaces.size())
        return;
    const Workspace &w = _workspaces.at(row);
    ApiService::instance().setWorkspaceId(w.id, w.name, w.storage_type);
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(QVariant(true));
}
