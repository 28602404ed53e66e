/*
 * Shows a centred title with a status text below it, and starts one read of the workspace list
 * from the constructor. The text goes from loading to the workspace count, or to a failure
 * message.
 */
#include "screens/workspace/workspace_dashboard_screen.h"

#include "app/component_styles.h"
#include "app/page_guard.h"
#include "repositories/workspace_repository.h"
#include "utils/detached.h"

#include <QLabel>
#include <QVBoxLayout>

WorkspaceDashboardScreen::WorkspaceDashboardScreen(std::function<void(int)> onTotal, QWidget *parent)
    : QWidget(parent), onTotalNotificationCountChanged(std::move(onTotal)) {
    setObjectName(QStringLiteral("workspaceDashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *title = new QLabel(QStringLiteral("我的工作台"), this);
    title->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(title, "pageTitle");
    layout->addWidget(title);
    _text = new QLabel(QStringLiteral("加载中..."), this);
    _text->setObjectName(QStringLiteral("dashboardText"));
    _text->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(_text, "pageText");
    layout->addWidget(_text);
    layout->addStretch(1);
    // Comes last because _load() writes to _text, which must exist by then.
    detached(_load(), QStringLiteral("加载Workspace列表失败: "));
}

QCoro::Task<> WorkspaceDashboardScreen::_load() {
    // The page may be gone when the await resumes, so members are touched only after testing this
    // guard.
    const PageGuard self(this);
    WorkspaceRepository repository;
    int count = 0;
    try {
        count = int((co_await repository.getWorkspaces()).size());
    } catch (...) {
        if (self)
            _text->setText(QStringLiteral("加载Workspace列表失败"));
        // Rethrown so that detached() receives the failure along with its message prefix.
        throw;
    }
    if (!self)
        co_return;
    _loaded = true;
    _text->setText(QStringLiteral("共 %1 个 Workspace").arg(count));
    if (onTotalNotificationCountChanged)
        onTotalNotificationCountChanged(0);
}
