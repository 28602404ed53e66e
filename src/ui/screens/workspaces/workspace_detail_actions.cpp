// The app-bar actions of the workspace detail screen: the owner edits and deletes the
// workspace, a member of a cloud workspace leaves it.
#include "screens/workspaces/workspace_detail_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "screens/workspaces/workspace_form_dialogs.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "styling/material_colors.h"
#include "utils/detached.h"
#include "widgets/fields/text_field_with_counter.h"

#include <QDebug>

namespace {
// The save of a password confirmation over `page`: `write` with the password as typed, so that
// a refused password keeps the dialog open with what was typed.
std::function<QCoro::Task<bool>()> passwordSave(QWidget *page, PasswordConfirmDialog *dialog, ScreenActionOptions options,
                                                std::function<QCoro::Task<>(QString)> write) {
    const QPointer<PasswordConfirmDialog> form(dialog);
    return pageDialogSave(page, std::move(options), [form, write]() -> DialogWrite {
        const QString typed = form->password();
        return [write, typed]() { return write(typed); };
    });
}

// Forgets the current workspace when it is `workspace` (same id and storage type).
void clearCurrentIf(const Workspace &workspace) {
    ApiService &api = ApiService::instance();
    if (api.getWorkspaceId() == workspace.id && api.getWorkspaceStorageType() == workspace.storage_type)
        api.clearWorkspaceId();
}

} // namespace

// One action at a time: the app-bar actions are off while one runs, so a second tap sends nothing.
void WorkspaceDetailScreen::_runAction(QCoro::Task<> (WorkspaceDetailScreen::*action)()) {
    if (_actionRunning)
        return;
    _actionRunning = true;
    _redraw();
    auto run = [](QPointer<WorkspaceDetailScreen> self, QCoro::Task<> task) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            if (self) {
                self->_actionRunning = false;
                self->_redraw();
            }
            throw;
        }
        if (self) {
            self->_actionRunning = false;
            self->_redraw();
        }
    };
    detached(run(QPointer(this), (this->*action)()), QStringLiteral("Workspace操作失败: "));
}

QCoro::Task<> WorkspaceDetailScreen::_editWorkspace() {
    const QString oldDescription = _workspace.description.value_or(QString());
    auto *dialog = new WorkspaceEditDialog(this, _workspace.name, oldDescription);
    ScreenActionOptions options = prefixedSnackBarFailures(this, QStringLiteral("更新 Workspace 失败: "));
    options.reloadAfterUnknownOutcome = [this] { return _loadAllData(); };
    const WorkspaceTarget target = WorkspaceTarget::of(_workspace);
    // The dialog saves before it closes, and stays open with what was typed when that fails.
    const QPointer<WorkspaceEditDialog> form(dialog);
    const std::function<DialogWrite()> entered = [this, form, oldDescription, target]() -> DialogWrite {
        WorkspaceUpdate body;
        body.name = form->fields().name->text().trimmed();
        const QString description = form->fields().description->text().trimmed();
        // An emptied description is sent as "" and clears the stored one; one that was
        // empty and stays empty is left out.
        if (!description.isEmpty() || !oldDescription.trimmed().isEmpty())
            body.description = description;
        return [this, body, target]() -> QCoro::Task<> {
            const PageGuard guard(this);
            const auto repository = _workspaceRepository;
            Workspace updated = co_await repository->updateWorkspace(target, body);
            if (!guard)
                co_return;
            _workspace = std::move(updated);
            _changed();
            showSuccessSnackBar(this, QStringLiteral("更新 Workspace 成功"));
        };
    };
    dialog->setSave(pageDialogSave(this, options, entered));
    co_await showAndTake(dialog, [](WorkspaceEditDialog &) { return true; });
}

QCoro::Task<> WorkspaceDetailScreen::_deleteWorkspace() {
    const PageGuard self(this);
    const Workspace workspace = _workspace;
    // The owner is checked against the server's user for a cloud workspace; a local one is
    // checked by the repository against the local user.
    if (workspace.storage_type != QLatin1String("local")) {
        try {
            const UserInfo user = co_await AuthService::instance().getCurrentUser();
            if (!self)
                co_return;
            if (workspace.ownerId != user.id) {
                showErrorSnackBar(this, QStringLiteral("只有 Workspace 拥有者可以删除"));
                co_return;
            }
        } catch (const ApiError &e) {
            if (self)
                showErrorSnackBar(this, QStringLiteral("删除 Workspace 失败: ") + e.toString());
            co_return;
        }
    }
    auto *dialog = new PasswordConfirmDialog(
        this, QStringLiteral("删除 Workspace"),
        QStringLiteral("确定要删除 Workspace \"") + workspace.name + QStringLiteral("\" 吗？此操作不可恢复，所有数据将被删除。"),
        QStringLiteral("请输入密码以确认删除"), QStringLiteral("删除"), MaterialColors::red.primary());
    ScreenActionOptions options = prefixedSnackBarFailures(this, QStringLiteral("删除 Workspace 失败: "));
    options.reloadAfterUnknownOutcome = [this] { return _loadAllData(); };
    const std::function<QCoro::Task<>(QString)> remove = [this, workspace](QString typed) -> QCoro::Task<> {
        const PageGuard guard(this);
        const auto repository = _workspaceRepository;
        co_await repository->deleteWorkspace(WorkspaceTarget::of(workspace), typed);
        clearCurrentIf(workspace);
        if (!guard)
            co_return;
        emit workspaceRemoved(workspace.id, workspace.storage_type);
        showSuccessSnackBar(this, QStringLiteral("删除 Workspace 成功"));
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(QVariant(true));
    };
    dialog->setSave(passwordSave(this, dialog, options, remove), QStringLiteral("删除中..."));
    co_await showAndTake(dialog, [](PasswordConfirmDialog &) { return true; });
}

QCoro::Task<> WorkspaceDetailScreen::_leaveWorkspace() {
    const PageGuard self(this);
    const Workspace workspace = _workspace;
    UserInfo user;
    try {
        user = co_await AuthService::instance().getCurrentUser();
    } catch (const ApiError &e) {
        if (self)
            showErrorSnackBar(this, QStringLiteral("退出 Workspace 失败: ") + e.message);
        co_return;
    }
    if (!self)
        co_return;
    auto *dialog = new PasswordConfirmDialog(this, QStringLiteral("退出 Workspace"),
                                             QStringLiteral("确定要退出 Workspace \"") + workspace.name +
                                                 QStringLiteral("\" 吗？\n\n退出后您将无法访问此 Workspace 的数据，除非被重新邀请。"),
                                             QStringLiteral("请输入密码以确认退出"), QStringLiteral("退出"),
                                             MaterialColors::orange.primary());
    ScreenActionOptions options = prefixedSnackBarFailures(this, QStringLiteral("退出 Workspace 失败: "));
    options.reloadAfterUnknownOutcome = [this] { return _loadAllData(); };
    const qint64 userId = user.id;
    const std::function<QCoro::Task<>(QString)> leave = [this, workspace, userId](QString typed) -> QCoro::Task<> {
        const PageGuard guard(this);
        const auto repository = _workspaceRepository;
        co_await repository->removeMember(workspace.id, userId, typed);
        clearCurrentIf(workspace);
        if (!guard)
            co_return;
        emit workspaceRemoved(workspace.id, workspace.storage_type);
        showSuccessSnackBar(this, QStringLiteral("已退出 Workspace"));
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(QVariant(true));
    };
    dialog->setSave(passwordSave(this, dialog, options, leave), QStringLiteral("退出中..."));
    co_await showAndTake(dialog, [](PasswordConfirmDialog &) { return true; });
}
