/*
 * Runs one export of the current workspace as a single coroutine: check the signed-in user and
 * workspace, read the workspace record, gather the tables, encode them in the background, then
 * open the export options. Each early stop shows its own snack bar, except when the page has gone,
 * which ends the run silently. The PageGuard is asked after the waits because the context widget
 * may be destroyed during them, and the progress dialog is held by a QPointer for the same reason.
 */
#include "screens/data_management/workspace_data_export.h"

#include "app/page_guard.h"
#include "backup/workspace_data_file.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar_extension.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "utils/background_work.h"
#include "utils/failure.h"
#include "widgets/dialogs/progress_dialog.h"

#include <QPointer>

#include <memory>

QCoro::Task<> exportWorkspaceData(QWidget *context, Clock clock) {
    const PageGuard self(context);
    const std::optional<QString> username = Preferences::instance().getString(QStringLiteral("current_username"));
    if (!username) {
        showSnackBar(context, QStringLiteral("请先登录"));
        co_return;
    }
    const std::optional<qint64> workspaceId = ApiService::instance().getWorkspaceId();
    if (!workspaceId) {
        showSnackBar(context, QStringLiteral("请先选择 Workspace"));
        co_return;
    }
    std::optional<Json> workspace;
    try {
        workspace = co_await ApiService::instance().readCurrentWorkspace();
    } catch (const std::exception &e) {
        // Why the record could not be read (a busy database, a refused connection) is said.
        if (self)
            showSnackBar(context, failureMessage(e));
        co_return;
    }
    if (!self)
        co_return;
    // Read after the record, which stores a storage type not known before.
    const std::optional<WorkspaceKey> key = ApiService::instance().currentWorkspaceKey();
    // A record that is not a JSON object is treated like a missing one, so the name lookup below
    // can rely on an object.
    if (!workspace || !workspace->is_object() || !key) {
        showSnackBar(context, QStringLiteral("无法获取 Workspace 信息"));
        co_return;
    }
    // A record without a name still exports, with an empty workspace name.
    const Json *name = JsonUtils::find(*workspace, {"name"});
    const WorkspaceDataFile::Source source{*username, name ? JsonUtils::textForm(*name) : QString(), *key};

    QPointer<ProgressDialog> progress = showProgressDialog(context, QStringLiteral("正在导出数据..."));
    const auto closeProgress = [&progress] {
        if (progress)
            progress->accept();
    };
    try {
        // The answer is not used, but a failure here throws into the catch below and ends the
        // export before any table is gathered.
        co_await AuthService::instance().getCurrentUser();
        Json data = co_await WorkspaceDataFile::gatherData(key->target());
        if (!self) {
            closeProgress();
            co_return;
        }
        const Json header = WorkspaceDataFile::exportInfo(source, clock());
        // A whole workspace's text is megabytes: written on the background pool, which is handed
        // the only reference to the data and moves it into the file.
        auto gathered = std::make_shared<Json>(std::move(data));
        QCoro::Task<QString> encoded = runInBackground(std::move(gathered), [header](const std::shared_ptr<Json> &all) {
            return QString::fromUtf8(WorkspaceDataFile::encode("exportInfo", header, std::move(*all)));
        });
        const QString text = co_await std::move(encoded);
        if (!self) {
            closeProgress();
            co_return;
        }
        const QString fileName = WorkspaceDataFile::exportFileName(source.username, source.workspaceName, clock());
        // Closed before the options open, so the progress dialog does not stay up while the user
        // chooses.
        closeProgress();
        co_await ExportService::showJSONExportOptions(context, fileName, text);
    } catch (const std::exception &e) {
        closeProgress();
        qInfo().noquote() << QStringLiteral("导出数据失败: ") + failureTextForm(e);
        if (self)
            showSnackBar(context, QStringLiteral("导出失败: ") + failureTextForm(e));
    }
}
