/*
 * Builds the data management page and runs its export and import as coroutines. Their state lives
 * in a few fields (load, export and import flags, the workspace, the role and its failure), which
 * _refresh() turns into what is visible and enabled. The constructor starts loadUserRole(), and
 * canImportData() then decides which import row shows. An import goes from importWorkspaceData(),
 * which picks, decodes and summarizes the file, through the confirmation dialog to _overwrite().
 * After a wait the screen may be gone, so members are touched only once a PageGuard says it still
 * exists.
 */
#include "screens/data_management/workspace_data_management_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "backup/auto_backup_service.h"
#include "backup/self_cover_marker.h"
#include "backup/workspace_import_file.h"
#include "backup/workspace_overwrite_service.h"
#include "compare/comparison_selection.h"
#include "exporting/open_file_dialog.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/workspace_repository.h"
#include "screens/data_compare/data_compare_screen.h"
#include "screens/data_management/import_confirm_dialog.h"
#include "screens/data_management/workspace_data_export.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "styling/material_icons.h"
#include "utils/background_work.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/action_row.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/dialogs/progress_dialog.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoroFuture>

#include <utility>

namespace {
// A chosen file that could not be read (as against one read whose content is refused).
class ImportFileUnread : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Said in two places: under the refused import row, and in the snack bar when
// importWorkspaceData() is called without the right.
const QString kNotAllowed = QStringLiteral("只有 Workspace 拥有者和管理员可以导入数据（覆盖）");

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    return line;
}
} // namespace

// Builds every widget once; later changes only show, hide, enable or relabel them. Both pages and
// both import rows exist from the start, so _refresh() can run at any time after this.
WorkspaceDataManagementScreen::WorkspaceDataManagementScreen(QWidget *parent, Clock clock)
    : QWidget(parent), _clock(std::move(clock)) {
    setObjectName(QStringLiteral("workspaceDataManagementScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(QStringLiteral("数据管理"), this));

    // The order of addWidget() matters: the loading page becomes index 0 and the scrolling content
    // index 1, the numbers _refresh() switches between.
    _pages = new QStackedWidget(this);
    auto *spinner = new BusySpinner(palette().color(QPalette::Highlight), 32, _pages);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    auto *loading = new QWidget(_pages);
    auto *centre = new QVBoxLayout(loading);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    _pages->addWidget(loading);

    auto *scroll = new QScrollArea(_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto *cardFrame = new QFrame(content);
    cardFrame->setObjectName(QStringLiteral("dataCard"));
    cardFrame->setStyleSheet(QStringLiteral("#dataCard { background: white; border-radius: 12px; border: 1px solid #E0E0E0; }"));
    auto *card = new QVBoxLayout(cardFrame);
    card->setContentsMargins(0, 16, 0, 8);
    card->setSpacing(0);
    auto *heading = new QLabel(QStringLiteral("数据管理"), cardFrame);
    heading->setObjectName(QStringLiteral("cardHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; padding: 0 16px;"));
    card->addWidget(heading);
    auto *note = new QLabel(QStringLiteral("仅针对当前 Workspace 的数据进行导入和导出"), cardFrame);
    note->setObjectName(QStringLiteral("cardNote"));
    note->setStyleSheet(QStringLiteral("color: #757575; padding: 6px 16px 12px 16px;"));
    card->addWidget(note);
    card->addWidget(divider(cardFrame));
    _exportEntry = new ActionRow(MaterialIcons::icon("download", QColor(0x4C, 0xAF, 0x50), 24), QStringLiteral("导出 Workspace 数据"),
                                 QStringLiteral("将当前 Workspace 的所有数据导出为JSON备份文件"), cardFrame);
    _exportEntry->setObjectName(QStringLiteral("exportEntry"));
    connect(_exportEntry, &ActionRow::clicked, this, [this] { detached(exportWorkspaceData(), QStringLiteral("导出数据失败: ")); });
    card->addWidget(_exportEntry);
    card->addWidget(divider(cardFrame));
    _importEntry = new ActionRow(MaterialIcons::icon("upload", QColor(0xFF, 0x98, 0x00), 24), QStringLiteral("导入数据（覆盖）"),
                                 QStringLiteral("从备份文件恢复数据，将完全替换当前 Workspace 的业务数据"), cardFrame);
    _importEntry->setObjectName(QStringLiteral("importEntry"));
    connect(_importEntry, &ActionRow::clicked, this, [this] { detached(importWorkspaceData(), QStringLiteral("导入数据失败: ")); });
    card->addWidget(_importEntry);
    // Twin of the import row for users without the right: grey, disabled for good and not
    // connected to anything. _refresh() shows exactly one of the two.
    _importRefused = new ActionRow(MaterialIcons::icon("upload", QColor(0x9E, 0x9E, 0x9E), 24), QStringLiteral("导入数据（覆盖）"),
                                   kNotAllowed, cardFrame);
    _importRefused->setObjectName(QStringLiteral("importEntryRefused"));
    _importRefused->titleLabel()->setStyleSheet(QStringLiteral("font-size: 16px; color: #9E9E9E;"));
    if (auto *sub = _importRefused->findChild<QLabel *>(QStringLiteral("actionSubtitle")))
        sub->setStyleSheet(QStringLiteral("color: #F44336; font-size: 13px;"));
    _importRefused->setEnabled(false);
    card->addWidget(_importRefused);
    // Shown while the workspace or the user's role could not be read: reads them again.
    _roleRetry = new QPushButton(QStringLiteral("重试"), cardFrame);
    _roleRetry->setObjectName(QStringLiteral("roleRetryButton"));
    _roleRetry->setCursor(Qt::PointingHandCursor);
    _roleRetry->setFlat(true);
    _roleRetry->setStyleSheet(QStringLiteral("color: #C62828; font-weight: 600; padding: 4px 8px;"));
    connect(_roleRetry, &QPushButton::clicked, this, [this] { detached(loadUserRole(), QStringLiteral("加载用户角色失败: ")); });
    card->addWidget(_roleRetry, 0, Qt::AlignRight);
    _reading = new BusySpinner(QColor(0xFF, 0x98, 0x00), 20, cardFrame);
    _reading->setObjectName(QStringLiteral("importSpinner"));
    card->addWidget(_reading, 0, Qt::AlignHCenter);
    _importFailure = new LoadFailureBar(cardFrame);
    _importFailure->setObjectName(QStringLiteral("importFailureBar"));
    connect(_importFailure, &LoadFailureBar::retryRequested, this, [this] {
        // The exchange takes the remembered file out of the field and hands it over as `again`.
        // When picking itself had failed the field is empty, so the same call opens the file
        // picker instead.
        if (!_importing)
            detached(importWorkspaceData(std::exchange(_failedPick, std::nullopt)), QStringLiteral("导入数据失败: "));
    });
    card->addWidget(_importFailure);
    column->addWidget(cardFrame);
    column->addStretch(1);
    scroll->setWidget(content);
    _pages->addWidget(scroll);
    outer->addWidget(_pages, 1);
    outer->addWidget(new FooterWidget(this));

    _refresh();
    detached(loadUserRole(), QStringLiteral("加载用户角色失败: "));
}

// Derives the view from the state fields and changes none of them, so code that changes a flag,
// the workspace, the role or its failure has to call it afterwards. The import failure bar is the
// exception: importWorkspaceData() shows and hides it directly.
void WorkspaceDataManagementScreen::_refresh() {
    _pages->setCurrentIndex(_isLoading ? 0 : 1);
    const bool allowed = canImportData();
    _importEntry->setVisible(allowed);
    _importRefused->setVisible(!allowed);
    // A role that could not be read is no refusal: the entry says why it is off.
    if (auto *why = _importRefused->findChild<QLabel *>(QStringLiteral("actionSubtitle")))
        why->setText(_roleFailure ? QStringLiteral("无法确认导入权限: ") + *_roleFailure : kNotAllowed);
    // Hidden during a reading, so a second one cannot be started from the button while the first
    // is under way.
    _roleRetry->setVisible(_roleFailure.has_value() && !_isLoading);
    // One import at a time: the entry is off while the file is read and the dialogs are open.
    setEnabledKeepingFocus(_importEntry, !_importing);
    setEnabledKeepingFocus(_exportEntry, !_exporting);
    _reading->setVisible(_importing);
}

// An unknown workspace or role counts as no right, which also covers the time before loading ends.
// In a local workspace only "owner" passes; in a server workspace "admin" does too, so the role
// "admin" gives false for the first and true for the second.
bool WorkspaceDataManagementScreen::canImportData() const {
    if (!_currentWorkspace || !_userRole)
        return false;
    if (_currentWorkspace->isLocal())
        return *_userRole == QLatin1String("owner");
    return *_userRole == QLatin1String("owner") || *_userRole == QLatin1String("admin");
}

// Reads the workspace, then the user, then, for a server workspace the user does not own, the
// member list. A failure is kept in _roleFailure rather than thrown, so the loading page is left
// on every path where the screen survives. With no current workspace nothing is read and the
// import stays refused without a failure text.
QCoro::Task<> WorkspaceDataManagementScreen::loadUserRole() {
    const PageGuard self(this);
    _isLoading = true;
    _roleFailure.reset();
    _refresh();
    const std::optional<WorkspaceTarget> target = ApiService::instance().currentWorkspaceTarget();
    if (target) {
        const std::optional<qint64> workspaceId = target->id;
        try {
            WorkspaceRepository workspaces;
            const Workspace workspace = co_await workspaces.getWorkspace(*target);
            if (!self)
                co_return;
            // Stored before the user is read: if that next step fails, the workspace is known but
            // the role is not, and canImportData() needs both.
            _currentWorkspace = workspace;
            const UserInfo user = co_await AuthService::instance().getCurrentUser();
            if (!self)
                co_return;
            // Ownership is settled by comparing ids, without the member list. A local workspace
            // owned by someone else gets no role here, as its members are not looked up.
            if (workspace.ownerId == user.id) {
                _userRole = QStringLiteral("owner");
            } else if (!workspace.isLocal()) {
                QList<WorkspaceMember> members;
                // Has its own catch, so that a failed member list becomes a role failure with its
                // retry button, and the loading still runs to its end.
                try {
                    members = co_await workspaces.getWorkspaceMembers(*workspaceId);
                } catch (const std::exception &e) {
                    qInfo().noquote() << QStringLiteral("获取 Workspace 成员失败: ") + failureTextForm(e);
                    // An unread member list says nothing of the user's role: not "not allowed".
                    if (self)
                        _roleFailure = failureMessage(e);
                }
                if (!self)
                    co_return;
                // After a failed reading the list is empty and the loop does nothing. A user who
                // is not in the list is given no role.
                for (const WorkspaceMember &m : members)
                    if (m.userId == user.id)
                        _userRole = m.role;
            }
        } catch (const ApiError &e) {
            qInfo().noquote() << QStringLiteral("加载用户角色失败: ") + failureTextForm(e);
            // Refused (the workspace is none of the user's) is an answer: the entry stays refused.
            const bool refused = e.errorCode == QLatin1String(ErrorCodes::notFound) ||
                                 (e.statusCode && (*e.statusCode == 403 || *e.statusCode == 404));
            // A 404 leaves _roleFailure empty, so the row shows the plain "not allowed" text and
            // no retry button; a 500 stores its message, which the row then shows with the button.
            if (self && !refused)
                _roleFailure = e.message;
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("加载用户角色失败: ") + failureTextForm(e);
            if (self)
                _roleFailure = failureMessage(e);
        }
    }
    if (!self)
        co_return;
    _isLoading = false;
    _refresh();
}

QCoro::Task<> WorkspaceDataManagementScreen::exportWorkspaceData() {
    // One export at a time: the current workspace is read before the progress dialog covers the
    // screen, and a second press meanwhile would start a second export.
    if (_exporting)
        co_return;
    const PageGuard self(this);
    // Set before the first wait, so a second press finds it already true.
    _exporting = true;
    _refresh();
    // The leading :: picks the free function; the bare name would find this member first. It
    // reports its own failures, which the reset below depends on: an exception passing through
    // here would leave _exporting set.
    co_await ::exportWorkspaceData(this, _clock);
    if (!self)
        co_return;
    _exporting = false;
    _refresh();
}

// Takes one import from the checks to the result. The checks return before _importing is set; once
// it is set, every path runs on to the reset at the end, unless the screen is destroyed. A
// cancelled picker leaves `summary` empty, so the dialog and the overwrite are skipped without a
// message.
QCoro::Task<> WorkspaceDataManagementScreen::importWorkspaceData(std::optional<PickedFile> again) {
    const PageGuard self(this);
    if (!canImportData()) {
        showErrorSnackBar(this, kNotAllowed);
        co_return;
    }
    if (_importing)
        co_return;
    const std::optional<QString> username = Preferences::instance().getString(QStringLiteral("current_username"));
    if (!username) {
        showSnackBar(this, QStringLiteral("请先登录"));
        co_return;
    }
    // The import goes to the workspace whose role was checked, named by its storage type and
    // id: a local and a server workspace may share the id.
    const std::optional<WorkspaceTarget> target = ApiService::instance().currentWorkspaceTarget();
    // canImportData() has already shown that _currentWorkspace is set, so it can be dereferenced.
    // The comparison catches a current workspace that changed after the role was loaded.
    if (!target || WorkspaceTarget::of(*_currentWorkspace) != *target) {
        showSnackBar(this, QStringLiteral("请先选择 Workspace"));
        co_return;
    }
    const WorkspaceKey workspace = WorkspaceKey::of(*target, ApiService::instance().baseUrl());
    // Nothing is awaited between the test of this flag and this line, so two presses cannot both
    // get through.
    _importing = true;
    _importFailure->hide();
    _failedPick.reset();
    _refresh();
    // Shared and const: the comparison handler and the overwrite hold the same decoded object, and
    // neither can alter it for the other.
    std::shared_ptr<const Json> file;
    QString fileName;
    std::optional<WorkspaceImportFile::Summary> summary;
    std::optional<PickedFile> picked = std::move(again);
    // Turns true once the picker has returned or was skipped for `again`; it is still false in the
    // catch below only when picking itself threw.
    bool pickedOne = false;
    try {
        if (!picked)
            picked = co_await OpenFileDialog::current().pickFile(this, QStringLiteral("选择备份文件"), {QStringLiteral("json")});
        pickedOne = true;
        if (self && picked && (picked->bytes || picked->path)) {
            fileName = picked->name;
            // A file of tens of megabytes is read and decoded off the UI thread.
            QCoro::Task<std::shared_ptr<const Json>> reading = runInBackground(*picked, [](const PickedFile &f) {
                QByteArray bytes;
                // Only the reading is wrapped. An error from decode() keeps its own type, which is
                // how the handlers below tell an unreadable file, worth a retry, from one with
                // unusable content.
                try {
                    bytes = f.bytes ? *f.bytes : ComparisonSelection::readFile(*f.path);
                } catch (const std::exception &e) {
                    throw ImportFileUnread(e.what());
                }
                return std::make_shared<const Json>(WorkspaceImportFile::decode(bytes));
            });
            file = co_await std::move(reading);
            if (self)
                summary = WorkspaceImportFile::summarize(*file, *username, workspace);
        }
    } catch (const ImportFileRefused &e) {
        // A refused file carries its own complete text, shown without the "导入失败" prefix and
        // without the retry bar.
        if (self)
            showSnackBar(this, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        if (self) {
            const QString text = QStringLiteral("导入失败: ") + failureTextForm(e);
            showSnackBar(this, text);
            // The file could not be had or read: "重试" reads it again (picks one anew when
            // the picking itself failed). A file read whole whose content is wrong reads no
            // better a second time.
            if (!pickedOne || dynamic_cast<const ImportFileUnread *>(&e)) {
                // `picked` still holds the file here, since the background work was given a copy
                // of it.
                _failedPick = pickedOne ? picked : std::nullopt;
                _importFailure->showFailure(text);
            }
        }
    }
    if (self && summary) {
        auto *dialog = new ImportConfirmDialog(this, *summary);
        connect(dialog, &ImportConfirmDialog::compareRequested, this,
                [this, dialog, file, fileName] { openDataCompareFromImportDialog(dialog, file, fileName); });
        // Only an accepted dialog goes on to the overwrite; any other way of closing it gives
        // false and the import ends with nothing written.
        const bool confirmed = co_await showAndTake(dialog, [](ImportConfirmDialog &d) { return d.result() == QDialog::Accepted; });
        if (self && confirmed)
            co_await _overwrite(workspace, file);
    }
    if (!self)
        co_return;
    // Reached after a result, a cancellation or a reported failure alike, and only after
    // _overwrite() has been waited for, so the import row stays off throughout.
    _importing = false;
    _refresh();
}

// Replaces the workspace's data with the file's, then reports the result. The arguments come by
// value because the coroutine outlives the call that started it; between the waits it works on
// them and on locals, so closing the screen does not stop the write.
QCoro::Task<> WorkspaceDataManagementScreen::_overwrite(WorkspaceKey workspace, std::shared_ptr<const Json> file) {
    const PageGuard self(this);
    const bool server = !workspace.isLocal();
    const qint64 workspaceId = workspace.id();
    // The screen may be closed while the overwrite runs; the marker is still written then.
    const Clock clock = _clock;
    QPointer<ProgressDialog> progress = showProgressDialog(this, QStringLiteral("正在导入数据..."));
    const auto closeProgress = [&progress] {
        if (progress)
            progress->accept();
    };
    // No automatic backup reads the workspace while it is overwritten, nor starts meanwhile:
    // one in progress is waited for first.
    AutoBackupService::RunGuard guard = co_await AutoBackupService::instance().holdRunGuard();
    // The text for a local import; a server import replaces it with one that adds the counts from
    // the answer.
    QString message = QStringLiteral("数据导入成功");
    QString notes; // what the import kept as it stood or mapped, said in a dialog
    try {
        OverwriteOutcome outcome;
        if (server) {
            // The file object as it was read: the comparison opened meanwhile had its own copy.
            WorkspaceOverwriteService service;
            // The server is sent the whole file with its header, while the local variant below
            // takes only the "data" part.
            outcome = co_await service.overwriteServer(workspaceId, *file);
            message = QStringLiteral("数据导入成功！\n") + WorkspaceImportFile::countLine(outcome.answer);
        } else {
            // Only values taken before the wait: the screen may have been closed meanwhile.
            WorkspaceOverwriteService service(clock);
            outcome = co_await service.overwriteLocal(workspaceId, (*file)["data"], OverwriteVariant::import);
        }
        closeProgress();
        // Reached only when the overwrite returned without throwing, and deliberately not tied to
        // `self`: the marker belongs to the workspace, not to the screen.
        SelfCoverMarker::write(workspace, clock);
        // Without notes a snack bar is enough; with notes the message waits for the dialog at the
        // end.
        if (self && outcome.notes.isEmpty())
            showSuccessSnackBar(this, message);
        else if (self)
            notes = overwriteNotesText(outcome.notes);
    } catch (const ApiError &e) {
        closeProgress();
        if (self)
            showErrorSnackBar(this, writeFailureText(QStringLiteral("导入失败: "), e));
    } catch (const std::exception &e) {
        closeProgress();
        if (self)
            showSnackBar(this, QStringLiteral("导入失败: ") + failureTextForm(e));
    }
    // Both handlers above swallow their exception, so success and failure both pass here.
    // Releasing before the notes dialog keeps automatic backups from being held off until the user
    // closes it.
    guard.release();
    // `notes` is filled only after a successful import with the screen still open, so a failure
    // never reaches the dialog.
    if (!self || notes.isEmpty())
        co_return;
    auto *done = new ChoiceDialog(this, true, QStringLiteral("导入完成"), message + QStringLiteral("\n\n") + notes);
    done->setObjectName(QStringLiteral("importNotesDialog"));
    done->addChoice(QStringLiteral("确定"), QDialog::Accepted, QStringLiteral("okButton"));
    co_await showAndTake(done, [](ChoiceDialog &d) { return d.result(); });
}

// Does nothing when the workspace, the navigator or the file is missing; the confirmation dialog
// then simply stays as it is.
void WorkspaceDataManagementScreen::openDataCompareFromImportDialog(OverlayDialog *dialog, std::shared_ptr<const Json> file,
                                                                     const QString &fileName) {
    Navigator *navigator = Navigator::of(this);
    if (!_currentWorkspace || !navigator || !file)
        return;
    const QString key = ComparisonSelection::workspaceKey(*_currentWorkspace);
    // The comparison gets its own copy; the dialog keeps the file as it was read.
    auto *page = new DataCompareScreen(key, Json(*file), fileName, true);
    // Arranged before the push, so that the dialog is already set to give way when the comparison
    // covers this screen.
    dialog->hideWhileCovered(this);
    navigator->push(page);
}
