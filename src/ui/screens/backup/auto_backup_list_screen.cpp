/*
 * Lists the automatic backups as cards and lets the user restore, delete or compare them. Two
 * reads start with the screen: the backup list, and the user's role, which decides whether
 * restoring is offered. The state members are drawn by _refresh, which picks the page to show,
 * while _loads makes the newest read of the list win over older ones. Buttons on the cards arrive
 * in _onButton and start coroutines that hold a copy of their entry. Since the screen may close
 * during any wait, they check a PageGuard before using it again.
 */
#include "screens/backup/auto_backup_list_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "backup/self_cover_marker.h"
#include "backup/workspace_overwrite_service.h"
#include "compare/comparison_selection.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/workspace_repository.h"
#include "screens/backup/backup_card_delegate.h"
#include "screens/backup/backup_list_model.h"
#include "screens/data_compare/data_compare_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/background_work.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/progress_dialog.h"
#include "widgets/lists/card_list_keyboard.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/page_states.h"
#include "widgets/lists/pull_to_refresh.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QDebug>
#include <QFileInfo>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroFuture>

namespace {
// Indexes into _pages; they must follow the order of the addWidget calls in the constructor.
enum BackupsPage { backupsLoading = 0, noBackups = 1, backupRows = 2, backupsFailed = 3 };

} // namespace

// The clock goes to the list model and, after a restore, to the marker, so both tell the time from
// the same source.
AutoBackupListScreen::AutoBackupListScreen(QWidget *parent, Clock clock) : QWidget(parent), _clock(std::move(clock)) {
    setObjectName(QStringLiteral("autoBackupListScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new PageAppBar(QStringLiteral("备份列表"), this);
    _deleteAll = new QToolButton(bar);
    _deleteAll->setObjectName(QStringLiteral("deleteAllButton"));
    _deleteAll->setIcon(appBarIcon("delete_sweep", 24));
    _deleteAll->setIconSize(QSize(24, 24));
    _deleteAll->setToolTip(QStringLiteral("全部删除"));
    _deleteAll->setAutoRaise(true);
    _deleteAll->setCursor(Qt::PointingHandCursor);
    // The slot cannot wait for the coroutine, so it is handed to detached together with the text
    // that goes with a failure.
    connect(_deleteAll, &QToolButton::clicked, this,
            [this] { detached(deleteAllBackups(), QStringLiteral("删除所有备份失败: ")); });
    bar->addTrailingWidget(_deleteAll);
    outer->addWidget(bar);

    _pages = new QStackedWidget(this);
    _pages->addWidget(loadingPage(_pages));
    _pages->addWidget(emptyStatePage(_pages, MaterialIcons::icon("history", MaterialColors::grey.shade(400), 72), QStringLiteral("暂无备份"),
                                     QStringLiteral("开启自动备份后将在这里显示")));
    _list = cardListView(_pages, QStringLiteral("backupList"));
    // The current card shows the keyboard's focus (BackupCardDelegate), not a ring round the list.
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // The cards differ in height; with uniform sizes the view would lay them all out by the first
    // one.
    _list->setUniformItemSizes(false);
    _model = new BackupListModel(_clock, this);
    _delegate = new BackupCardDelegate(this);
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    connect(_delegate, &CardButtonsDelegate::buttonClicked, this, &AutoBackupListScreen::_onButton);
    // A backup is restored or deleted without a mouse too: Delete, or the menu key's list.
    makeCardsKeyboardReachable(_list, _delegate);
    _pages->addWidget(_list);
    _failed = new LoadStateView(_pages);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failed, &LoadStateView::retryRequested, this,
            [this] { detached(loadBackupList(), QStringLiteral("加载备份列表失败: ")); });
    _pages->addWidget(_failed);
    outer->addWidget(_pages, 1);
    outer->addWidget(new FooterWidget(this));

    _pull = new PullToRefresh(this, ComponentStyles::brand().accent);
    _pull->watch(_list);
    connect(_pull, &PullToRefresh::refreshRequested, this, [this] {
        // A second pull while one is running starts no further read.
        if (_pull->isRefreshing())
            return;
        // Must come before the read: loadBackupList calls _refresh at once, which shows the
        // loading page unless a pull is running.
        _pull->setRefreshing(true);
        detached(loadBackupList(), QStringLiteral("加载备份列表失败: "));
    });

    // A timed run, or one started elsewhere, changes the list while it is open: the list is put
    // in place under the user's eyes, never through its loading state, which would drop the
    // scroll position and the keyboard's card.
    const auto reload = [this] { detached(_followRun(), QStringLiteral("加载备份列表失败: ")); };
    // Only a run that wrote a backup changes the list; the other outcomes leave it alone. Pruning
    // removes files and has its own signal below.
    connect(&AutoBackupService::instance(), &AutoBackupService::runFinished, this,
            [reload](const AutoBackupService::RunOutcome &outcome) {
                if (outcome.kind == AutoBackupService::RunOutcome::Kind::written)
                    reload();
            });
    connect(&AutoBackupService::instance(), &AutoBackupService::backupsPruned, this, reload);

    // Gives the pages and the delete button a defined state before the reads begin.
    _refresh();
    detached(loadBackupList(), QStringLiteral("加载备份列表失败: "));
    // Runs beside the list's read, and either may finish first. A role that comes later is drawn
    // into the cards already shown.
    detached(loadUserRole(), QStringLiteral("加载用户角色失败: "));
}

const QList<AutoBackupService::BackupEntry> &AutoBackupListScreen::backups() const { return _model->entries(); }

// False also while the role is not read yet or could not be read; _roleFailure tells that last
// case from a real refusal.
bool AutoBackupListScreen::canRestore() const {
    return _userRole && (*_userRole == QLatin1String("owner") || *_userRole == QLatin1String("admin"));
}

// Draws the state and changes none of it, so it can be called after any change. A failure gets the
// failed page only when there are no cards; with cards in hand they stay in sight. During a pull
// the page is left as it is.
void AutoBackupListScreen::_refresh() {
    const bool none = _model->entries().isEmpty();
    // A pull keeps the list in sight under its own spinner.
    if (_isLoading && !_pull->isRefreshing())
        _pages->setCurrentIndex(backupsLoading);
    else if (!_isLoading && none && _failure) {
        _failed->showError(*_failure);
        _pages->setCurrentIndex(backupsFailed);
    } else if (!_isLoading)
        _pages->setCurrentIndex(none ? noBackups : backupRows);
    _deleteAll->setVisible(!none);
    // The delegate paints the restore button itself, so a changed permission shows only once the
    // viewport is painted again. Without a change the repaint is spared.
    if (_delegate->canRestore() != canRestore()) {
        _delegate->setCanRestore(canRestore());
        _list->viewport()->update();
    }
    emit stateChanged();
}

// Reads the list anew through the loading state, for the first load, a retry, a pull and after a
// deletion. Changes that come from outside go through _followRun instead.
QCoro::Task<> AutoBackupListScreen::loadBackupList() {
    const PageGuard self(this);
    // Each read gets its own number. If a second one starts while this one waits, this one ends
    // below without touching the flags, which the newer read will settle.
    const quint64 load = _loads.start();
    _isLoading = true;
    _failure.reset();
    _refresh();
    BackupListRead read = co_await _readBackupList();
    if (!self || !_loads.isCurrent(load))
        co_return;
    // After a failed read the old cards are kept, so a passing error does not empty the list.
    if (!read.failure)
        _model->setEntries(read.entries);
    _failure = read.failure;
    _isLoading = false;
    // Ends the pull's spinner on success and failure alike; when no pull was running there is
    // nothing to end.
    _pull->setRefreshing(false);
    _refresh();
    if (_failure)
        showSnackBar(this, *_failure);
}

QCoro::Task<AutoBackupListScreen::BackupListRead> AutoBackupListScreen::_readBackupList() {
    // An exception is turned into a value here, so both callers can first check that their read
    // still counts and only then report the failure.
    BackupListRead read;
    try {
        read.entries = co_await AutoBackupService::instance().getBackupList();
    } catch (const std::exception &e) {
        read.failure = QStringLiteral("加载备份列表失败: ") + failureMessage(e);
    }
    co_return read;
}

QCoro::Task<> AutoBackupListScreen::_followRun() {
    // The first read still on its way: read again the same way, under the loading state shown.
    if (_isLoading) {
        // This starts a newer read, so the one on its way is dropped when it arrives and cannot
        // put back a list from before the run.
        co_await loadBackupList();
        co_return;
    }
    const PageGuard self(this);
    // _isLoading stays false here, which keeps the cards on view. The read is still numbered, so a
    // pull or retry begun meanwhile overrules it.
    const quint64 load = _loads.start();
    BackupListRead read = co_await _readBackupList();
    if (!self || !_loads.isCurrent(load))
        co_return;
    _failure = read.failure;
    if (_failure) {
        // The cards shown stay, as after a failed pull; with none, the failure is shown, not "暂无备份".
        _refresh();
        showSnackBar(this, *_failure);
        co_return;
    }
    // The entries go in before _refresh, which chooses between the cards and the empty page by
    // what the model holds.
    _putInPlace(read.entries);
    _refresh();
}

void AutoBackupListScreen::_putInPlace(const QList<AutoBackupService::BackupEntry> &entries) {
    // Cards are recognised by their file's path: row numbers shift when a backup is added or
    // removed, the path does not.
    const auto pathOf = [](const QModelIndex &index) { return index.data(BackupListModel::PathRole).toString(); };
    // The first card in sight, by its file, and how far down the view it stands.
    _list->doItemsLayout();
    QString anchor;
    int anchorTop = 0;
    // Walks down from the top of the view to the first row that has a path. Rows without one
    // cannot be found again in the new list, so they are passed over; the walk ends at the lower
    // edge of the view.
    for (QModelIndex row = _list->indexAt(QPoint(0, 0)); row.isValid(); row = _model->index(row.row() + 1, 0)) {
        const QRect shown = _list->visualRect(row);
        if (shown.top() >= _list->viewport()->height())
            break;
        if (!pathOf(row).isEmpty()) {
            anchor = pathOf(row);
            anchorTop = shown.top();
            break;
        }
    }
    // Read before the new entries go in, since an index into the old list says nothing about the
    // new one.
    const QString current = pathOf(_list->currentIndex());
    _model->setEntries(entries);
    // Lays the cards out now instead of at the next event, because visualRect below needs their
    // new positions.
    _list->doItemsLayout();
    // The current card first: making it current scrolls it into sight, which the anchor undoes.
    if (const QModelIndex row = _model->rowOfPath(current); row.isValid())
        _list->setCurrentIndex(row);
    // Scrolls by as much as the anchor has moved. If it stood at -30 and a new card of 100 px
    // pushed it down to 70, the bar goes up by 70 - (-30) = 100 and the card is back at -30. If
    // its file is gone, the position is not corrected.
    if (const QModelIndex row = _model->rowOfPath(anchor); row.isValid())
        _list->verticalScrollBar()->setValue(_list->verticalScrollBar()->value() + _list->visualRect(row).top() - anchorTop);
}

// Finds out the role in two steps: the workspace's owner by comparing ids, anyone else by the
// member list. The result stays in locals until the end, so the cards do not show a half-read
// state.
QCoro::Task<> AutoBackupListScreen::loadUserRole() {
    const PageGuard self(this);
    std::optional<QString> role;
    std::optional<QString> failure;
    try {
        const std::optional<qint64> workspaceId = ApiService::instance().getWorkspaceId();
        std::optional<Json> record;
        // Without a workspace there is nothing to ask: the role stays empty, and that is no
        // failure.
        if (workspaceId)
            record = co_await ApiService::instance().getCurrentWorkspace();
        if (workspaceId && record && self) {
            const UserInfo user = co_await AuthService::instance().getCurrentUser();
            const QString storageType = JsonUtils::optString(*record, {"storage_type", "storageType"}).value_or(QString());
            const std::optional<qint64> owner = JsonUtils::optInt(*record, {"ownerId", "owner_id"});
            // The owner is known from the record itself, which spares the request for the members.
            if (owner && *owner == user.id) {
                role = QStringLiteral("owner");
            } else if (storageType == QLatin1String("server") && self) {
                // Only a workspace kept on the server is asked for its members; in any other, a
                // user who is not the owner gets no role. A failure here is kept for the text
                // below and does not reach the outer catch.
                try {
                    WorkspaceRepository workspaces;
                    const QList<WorkspaceMember> members = co_await workspaces.getWorkspaceMembers(*workspaceId);
                    for (const WorkspaceMember &m : members)
                        if (m.userId == user.id)
                            role = m.role;
                } catch (const std::exception &e) {
                    qInfo().noquote() << QStringLiteral("获取 Workspace 成员失败: ") + failureTextForm(e);
                    failure = failureMessage(e);
                }
            }
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("加载用户角色失败: ") + failureTextForm(e);
        // Whatever was found before the exception is dropped, so a failed read never grants the
        // right to restore.
        role.reset();
        failure = failureMessage(e);
    }
    if (!self)
        co_return;
    _userRole = role;
    _roleLoaded = true;
    // A role that could not be read is no refusal: restoring stays off, and says why.
    _roleFailure = failure ? std::optional<QString>(QStringLiteral("无法确认恢复权限: ") + *failure) : std::nullopt;
    // An empty text takes back the reason of an earlier failed read.
    _delegate->setRestoreOffText(_roleFailure.value_or(QString()));
    _list->viewport()->update();
    _refresh();
}

// The dialog lives as long as the object returned, so callers bound it with a block of their own
// or close it early.
ScopedProgressDialog AutoBackupListScreen::_blockingLoadingDialog(const QString &text) { return ScopedProgressDialog(this, text); }

void AutoBackupListScreen::_onButton(const QModelIndex &index, const QString &name) {
    // The entry is copied out of the model and passed on by value: the list may be read again
    // while the action waits, and the index would then point elsewhere.
    const std::optional<AutoBackupService::BackupEntry> entry = _model->entryAt(index);
    if (!entry)
        return;
    if (name == BackupCardDelegate::restoreButton)
        detached(restoreBackup(*entry), QStringLiteral("恢复失败: "));
    else if (name == BackupCardDelegate::deleteButton)
        detached(deleteBackup(*entry), QStringLiteral("删除备份失败: "));
    else if (name == BackupCardDelegate::diffButton)
        detached(openBackupDiff(*entry), QStringLiteral("打开差异对比失败："));
}

// Goes through the role, the backup's owner, the user's consent and a last refusal check before
// any data is replaced. Each step ends the coroutine when it fails, and each question is asked
// with no progress dialog over it.
QCoro::Task<> AutoBackupListScreen::restoreBackup(AutoBackupService::BackupEntry entry) {
    const PageGuard self(this);
    if (!canRestore()) {
        showErrorSnackBar(this, _roleFailure.value_or(QStringLiteral("只有拥有者和管理员可以恢复备份")));
        co_return;
    }
    std::optional<AutoBackupService::RestoreOwner> owner;
    {
        // The block ends the progress dialog before a message or question about the owner appears.
        ScopedProgressDialog blocking = _blockingLoadingDialog(QStringLiteral("正在检查备份..."));
        owner = co_await AutoBackupService::instance().restoreOwner(entry.path);
    }
    if (!self)
        co_return;
    // Stays notAsked for a backup that is plainly this workspace's own. Only the user's yes to the
    // undecided case turns it into confirmed, and the restore is told which of the two it was.
    AutoBackupService::OwnerAnswer answer = AutoBackupService::OwnerAnswer::notAsked;
    switch (owner->ownership) {
    case BackupFileRules::Ownership::own:
        break;
    case BackupFileRules::Ownership::other:
        showErrorSnackBar(this, owner->text);
        co_return;
    case BackupFileRules::Ownership::undecided: {
        // The file gives no clear owner, so the user decides, with its name in view. Saying yes
        // here settles only whose backup it is; the restore itself is asked about next.
        const bool mine = co_await ConfirmDialog::ask(
            this, QStringLiteral("确认备份所属 Workspace"), owner->text + QStringLiteral("\n") + entry.fileName,
            ConfirmLook{QStringLiteral("是当前 Workspace 的备份"), true, true, false});
        if (!mine || !self)
            co_return;
        answer = AutoBackupService::OwnerAnswer::confirmed;
        break;
    }
    }
    const bool confirmed = co_await ConfirmDialog::ask(
        this, QStringLiteral("确认恢复"), QStringLiteral("确定要恢复到这个备份吗？当前数据将被覆盖，此操作不可撤销！\n") + entry.fileName,
        ConfirmLook{QStringLiteral("恢复"), false, false, true});
    if (!confirmed || !self)
        co_return;
    // The screen may be closed while the restore runs; the marker is still written then, for the
    // workspace that was restored.
    const Clock clock = _clock;
    // Taken before the restore, so the marker names the workspace that was current when the user
    // agreed, even if another is chosen meanwhile.
    const std::optional<WorkspaceKey> workspace = ApiService::instance().currentWorkspaceKey();
    AutoBackupService::RestoreOutcome outcome;
    {
        ScopedProgressDialog blocking = _blockingLoadingDialog(QStringLiteral("正在恢复数据..."));
        try {
            // The sign-in is confirmed with the server before anything is overwritten.
            co_await AuthService::instance().getCurrentUser();
            // A file of another workspace is refused with what it is, before anything is read.
            const std::optional<QString> refusal = co_await AutoBackupService::instance().restoreRefusal(entry.path);
            if (refusal) {
                // Closed by hand, as the message is shown while the block is still open and the
                // progress dialog would stand over it.
                blocking.close();
                if (self)
                    showErrorSnackBar(this, *refusal);
                co_return;
            }
            outcome = co_await AutoBackupService::instance().restoreBackup(entry.path, answer);
        } catch (const std::exception &e) {
            blocking.close();
            if (self)
                showSnackBar(this, QStringLiteral("恢复失败: ") + failureTextForm(e));
            co_return;
        }
    }
    // Stands before the check of the screen on purpose: moved below it, the marker would be
    // missing whenever the user left during the restore.
    if (outcome.restored && workspace)
        SelfCoverMarker::write(*workspace, clock);
    if (!self)
        co_return;
    if (!outcome.restored) {
        // The reason names the row it is about; an unknown outcome is said as it is, no failure.
        showErrorSnackBar(this, outcome.outcomeUnknown ? outcome.reason : QStringLiteral("恢复失败: ") + outcome.reason);
        co_return;
    }
    QString doneText = QStringLiteral("数据已恢复！");
    // Notes from the overwrite are set off by an empty line; without any, the text is just
    // "数据已恢复！".
    if (const QString notes = overwriteNotesText(outcome.notes); !notes.isEmpty())
        doneText += QStringLiteral("\n\n") + notes;
    auto *done = new ChoiceDialog(this, true, QStringLiteral("恢复成功"), doneText);
    done->setObjectName(QStringLiteral("restoreDoneDialog"));
    done->titleLabel()->setAlignment(Qt::AlignCenter);
    done->textLabel()->setAlignment(Qt::AlignCenter);
    done->addChoice(QStringLiteral("确定"), QDialog::Accepted, QStringLiteral("okButton"));
    // The row opens with a stretch of its own: one more after the button centres it.
    done->buttonRow()->addStretch(1);
    const int result = co_await showAndTake(done, [](ChoiceDialog &d) { return d.result(); });
    if (result != QDialog::Accepted || !self)
        co_return;
    // Leaves only if this screen is still on top; otherwise pop would close some other page that
    // was opened over it.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->top() == this)
        navigator->pop();
}

QCoro::Task<> AutoBackupListScreen::deleteBackup(AutoBackupService::BackupEntry entry) {
    const PageGuard self(this);
    const bool confirmed = co_await ConfirmDialog::ask(this, QStringLiteral("确认删除"),
                                                       QStringLiteral("确定要删除这个备份吗？\n") + entry.fileName,
                                                       ConfirmLook{QStringLiteral("删除"), true, false, true});
    if (!confirmed || !self)
        co_return;
    // Filled by the service with the reason. As a local of this coroutine it lives through the
    // wait, so its address can be handed out.
    QString failure;
    const bool deleted = co_await AutoBackupService::instance().deleteBackup(entry.path, &failure);
    if (!self)
        co_return;
    if (!deleted) {
        // A reason that stayed empty gives the bare "删除失败" instead of a colon with nothing after
        // it.
        showSnackBar(this, failure.isEmpty() ? QStringLiteral("删除失败") : QStringLiteral("删除失败：") + failure);
        co_return;
    }
    showSnackBar(this, QStringLiteral("删除成功"));
    // The list is read from the source again rather than having the one card taken out.
    co_await loadBackupList();
}

QCoro::Task<> AutoBackupListScreen::deleteAllBackups() {
    const PageGuard self(this);
    // The files the question counts are the ones deleted: the list may be read again (a timed
    // run wrote a backup) while the question is open.
    const QList<AutoBackupService::BackupEntry> asked = _model->entries();
    const qsizetype count = asked.size();
    // The button is hidden while the list is empty, but the method can also be called without it;
    // a question about 0 backups would make no sense.
    if (count == 0) {
        showSnackBar(this, QStringLiteral("没有备份可删除"));
        co_return;
    }
    const bool confirmed =
        co_await ConfirmDialog::ask(this, QStringLiteral("删除全部备份"),
                                    QStringLiteral("确定要删除所有 %1 个备份吗？此操作不可撤销！").arg(count),
                                    ConfirmLook{QStringLiteral("删除"), true, false, true});
    if (!confirmed || !self)
        co_return;
    int deleted = 0;
    {
        ScopedProgressDialog blocking = _blockingLoadingDialog(QStringLiteral("正在删除..."));
        deleted = co_await AutoBackupService::instance().deleteAllBackups(asked);
    }
    if (!self)
        co_return;
    // Gives the number the service reports, which need not be the number asked about.
    showSnackBar(this, QStringLiteral("已删除 %1 个备份").arg(deleted));
    co_await loadBackupList();
}

// Checks everything that can fail before the page opens: the workspace, its record, the file and
// its structure. Each failure has its own message, and the list stays as it is.
QCoro::Task<> AutoBackupListScreen::openBackupDiff(AutoBackupService::BackupEntry entry) {
    const PageGuard self(this);
    try {
        const std::optional<qint64> workspaceId = ApiService::instance().getWorkspaceId();
        if (!workspaceId) {
            showErrorSnackBar(this, QStringLiteral("未选择 Workspace，无法查看差异"));
            co_return;
        }
        // A record that could not be read says why (a busy database, a refused connection).
        const std::optional<Json> record = co_await ApiService::instance().readCurrentWorkspace();
        if (!self)
            co_return;
        if (!record) {
            showErrorSnackBar(this, QStringLiteral("无法获取当前 Workspace 信息"));
            co_return;
        }
        QString storageType = JsonUtils::optString(*record, {"storage_type", "storageType"}).value_or(QString());
        // A record without a storage type is treated as local, which also makes the key below that
        // of a local workspace.
        if (storageType.isEmpty())
            storageType = QStringLiteral("local");
        if (!QFileInfo::exists(entry.path)) {
            showErrorSnackBar(this, QStringLiteral("备份文件不存在"));
            co_return;
        }
        // A backup may be tens of megabytes: read and decoded off the UI thread.
        Json root = co_await runInBackground(entry.path, [](const QString &path) {
            // Gets the path as an argument and captures nothing, so the background thread has no
            // hold on the screen or the entry.
            return ComparisonSelection::decodeFile(ComparisonSelection::readFile(path));
        });
        if (!self)
            co_return;
        // Must come before the look for "data", which makes sense only for an object: a file
        // holding a plain list such as [1, 2] ends here.
        if (!root.is_object()) {
            showErrorSnackBar(this, QStringLiteral("备份文件格式错误：根节点必须是 JSON 对象"));
            co_return;
        }
        if (!root.contains("data")) {
            showErrorSnackBar(this, QStringLiteral("备份文件格式错误：缺少 data 节点"));
            co_return;
        }
        Navigator *navigator = Navigator::of(this);
        if (!navigator)
            co_return;
        // Names the workspace the backup is compared with, made up of its id, whether it is local,
        // and the server's address.
        const QString key = ComparisonSelection::workspaceKey(
            WorkspaceKey::of(WorkspaceTarget{*workspaceId, storageType == QLatin1String("local")}, ApiService::instance().baseUrl()));
        // The decoded backup is moved, not copied, since it can be large; root is not used after
        // this.
        co_await navigator->pushForResult(new DataCompareScreen(key, std::move(root), entry.fileName, true));
    } catch (const std::exception &e) {
        if (self)
            showErrorSnackBar(this, QStringLiteral("打开差异对比失败：") + failureTextForm(e));
    }
}
