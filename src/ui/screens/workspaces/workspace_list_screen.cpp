/*
 * Shows the user's workspaces as cards and lets one be opened or made current. The constructor
 * builds a stack of four pages and starts two loads: the list from the repository, and the current
 * workspace from ApiService, which marks its card in the model. _isLoading, _failure and
 * _workspaces together decide the visible page, so _showBody() must follow each change of them.
 * Returning from the details loads the list again.
 */
#include "screens/workspaces/workspace_list_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "screens/workspaces/workspace_card_model.h"
#include "screens/workspaces/workspace_detail_screen.h"
#include "services/api_service.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/page_states.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// These are page indexes in _body and must match the order of the addWidget calls in the
// constructor.
enum WorkspacesBody { workspacesLoading = 0, noWorkspaces = 1, workspaceCardList = 2, workspacesFailed = 3 };
}

WorkspaceListScreen::WorkspaceListScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspaceListScreen"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#workspaceListScreen { background: #F5F5F5; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageAppBar(QStringLiteral("Workspace 列表"), this));

    _body = new QStackedWidget(this);
    _body->addWidget(loadingPage(_body));
    _body->addWidget(emptyStatePage(_body, MaterialIcons::icon("folder_open", MaterialColors::grey.shade(500), 72),
                                    QStringLiteral("还没有 Workspace")));
    _model = new WorkspaceCardModel(this);
    _delegate = new WorkspaceCardDelegate(WorkspaceCardDelegate::Layout::List, this);
    _list = cardListView(_body, QStringLiteral("workspaceList"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _delegate->attachKeyboard(_list);
    connect(_delegate, &WorkspaceCardDelegate::partClicked, this, [this](int row, WorkspaceCardDelegate::Part part) {
        if (row < 0 || row >= _model->rowCount())
            return;
        // A copy, since a reload may replace the model's rows while the started task is still
        // running.
        const Workspace w = _model->workspaceAt(row);
        if (part == WorkspaceCardDelegate::Part::Info)
            detached(_openDetails(w), QStringLiteral("打开Workspace详情失败: "));
        else
            detached(_selectWorkspace(w), QStringLiteral("切换Workspace失败: "));
    });
    // Activation by the view, such as Enter on a row, switches; the details open through the
    // card's Info part.
    connect(_list, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            detached(_selectWorkspace(_model->workspaceAt(index.row())), QStringLiteral("切换Workspace失败: "));
    });
    _body->addWidget(_list);
    _failed = new LoadStateView(_body);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failed, &LoadStateView::retryRequested, this,
            [this] { detached(_loadWorkspaces(), QStringLiteral("加载 Workspace 列表失败: ")); });
    _body->addWidget(_failed);
    layout->addWidget(_body, 1);
    layout->addWidget(new FooterWidget(this));
    _showBody();

    detached(_loadWorkspaces(), QStringLiteral("加载 Workspace 列表失败: "));
    detached(_loadCurrentWorkspace(), QStringLiteral("加载当前workspace失败: "));
}

// Loading comes first. The failure page needs an empty list: if a reload fails while cards are
// there, they stay and the snack bar alone reports it.
void WorkspaceListScreen::_showBody() {
    if (_isLoading) {
        _body->setCurrentIndex(workspacesLoading);
    } else if (_workspaces.isEmpty() && _failure) {
        _failed->showError(*_failure);
        _body->setCurrentIndex(workspacesFailed);
    } else
        _body->setCurrentIndex(_workspaces.isEmpty() ? noWorkspaces : workspaceCardList);
}

QCoro::Task<> WorkspaceListScreen::_loadWorkspaces() {
    const PageGuard self(this);
    // Starting a load outdates the earlier ones. If load 1 is still out when a retry starts load
    // 2, the late answer of 1 is dropped and the loading state stays until 2 is done.
    const quint64 load = _loads.start();
    _isLoading = true;
    _failure.reset();
    _showBody();
    try {
        // The call uses a local copy because the member goes away with the page, which may be
        // closed during the wait.
        const auto repository = _repository;
        QList<Workspace> workspaces = co_await repository->getWorkspaces();
        // self is tested first: _loads belongs to the page and must not be touched once that is
        // gone.
        if (!self || !_loads.isCurrent(load))
            co_return;
        _workspaces = std::move(workspaces);
        _model->setWorkspaces(_workspaces);
        _isLoading = false;
        _showBody();
    } catch (const ApiError &e) {
        // An outdated load must not report its failure over a newer one either.
        if (!self || !_loads.isCurrent(load))
            co_return;
        _isLoading = false;
        _failure = QStringLiteral("加载 Workspace 列表失败: ") + e.message;
        _showBody();
        showErrorSnackBar(this, *_failure);
    }
}

QCoro::Task<> WorkspaceListScreen::_loadCurrentWorkspace() {
    const ApiService &api = ApiService::instance();
    _model->setCurrent(api.getWorkspaceId(), api.getWorkspaceStorageType());
    // Nothing is awaited; co_return makes this a coroutine, so it can be detached or awaited like
    // the other loads.
    co_return;
}

QCoro::Task<> WorkspaceListScreen::_selectWorkspace(Workspace workspace) {
    switchToWorkspace(this, _model, workspace, QStringLiteral("已切换到 Workspace: "));
    co_return;
}

// Takes the workspace by value, as a reference could dangle once the coroutine is suspended.
QCoro::Task<> WorkspaceListScreen::_openDetails(Workspace workspace) {
    const PageGuard self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto *details = new WorkspaceDetailScreen(workspace);
    // Passed on as a signal, so listeners of this page hear of a removal without knowing the
    // details page.
    connect(details, &WorkspaceDetailScreen::workspaceRemoved, this, &WorkspaceListScreen::workspaceRemoved);
    const std::optional<QVariant> result = co_await navigator->pushForResult(details);
    if (!self)
        co_return;
    // The type is tested before toBool(), which would also turn a non-zero number into true. Going
    // back gives no result and skips this step.
    if (result && result->typeId() == QMetaType::Bool && result->toBool())
        co_await _loadCurrentWorkspace();
    // Reloads even without a result, since the workspace may have been edited before going back.
    // The page is tested again because of the wait above.
    if (self)
        co_await _loadWorkspaces();
}
