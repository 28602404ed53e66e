#pragma once

#include "backup/auto_backup_service.h"
#include "utils/json_utils.h"
#include "utils/load_generation.h"
#include "widgets/dialogs/progress_dialog.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class LoadStateView;
class BackupCardDelegate;
class BackupListModel;
class PullToRefresh;
class QListView;
class QStackedWidget;
class QToolButton;

// "备份列表": the signed-in user's backups of the current workspace, grouped by age, each with
// its comparison with the current data, its deletion and, for the workspace's owner and
// administrators, the restore of the workspace from it. The list is one model with a painted
// card per backup; pull-to-refresh (or F5) reads it again.
class AutoBackupListScreen : public QWidget {
    Q_OBJECT
public:
    // `clock` gives the age groups, the relative times and the marker of the user's own restore.
    explicit AutoBackupListScreen(QWidget *parent = nullptr, Clock clock = systemClock());

    bool isLoading() const { return _isLoading; }
    const QList<AutoBackupService::BackupEntry> &backups() const;
    const std::optional<QString> &userRole() const { return _userRole; }
    // True once the role has been loaded (or found to be none).
    bool roleLoaded() const { return _roleLoaded; }
    // True while the role loaded is "owner" or "admin".
    bool canRestore() const;

    QListView *listView() const { return _list; }
    BackupListModel *model() const { return _model; }
    BackupCardDelegate *delegate() const { return _delegate; }

    QCoro::Task<> loadBackupList();
    QCoro::Task<> loadUserRole();
    // A file of an earlier version that may be another workspace's is restored only once the
    // user says it is this one's; another's is refused with whose it is.
    QCoro::Task<> restoreBackup(AutoBackupService::BackupEntry entry);
    QCoro::Task<> deleteBackup(AutoBackupService::BackupEntry entry);
    // Deletes the backups the question counted, not those listed by the time it is answered.
    QCoro::Task<> deleteAllBackups();
    // Opens the comparison of the current workspace (left) with the backup (right) and waits
    // until it is closed.
    QCoro::Task<> openBackupDiff(AutoBackupService::BackupEntry entry);

signals:
    // After every load of the list and of the role.
    void stateChanged();

private:
    // A progress dialog a press outside does not close, closed when the flow that opened it
    // lets it go.
    ScopedProgressDialog _blockingLoadingDialog(const QString &text);
    void _refresh();
    // After a run or a pruning: the list read again and put in place, with no loading state.
    QCoro::Task<> _followRun();
    // The backups as read now, or why they could not be read (with the words the user reads).
    struct BackupListRead {
        QList<AutoBackupService::BackupEntry> entries;
        std::optional<QString> failure;
    };
    static QCoro::Task<BackupListRead> _readBackupList();
    // The entries shown in place of the ones shown, the cards in sight and the current card
    // (the keyboard's) staying where they are.
    void _putInPlace(const QList<AutoBackupService::BackupEntry> &entries);
    void _onButton(const QModelIndex &index, const QString &name);

    const Clock _clock;
    bool _isLoading = true;
    // Why the newest load failed: shown in place of an empty list.
    std::optional<QString> _failure;
    LoadStateView *_failed = nullptr;
    std::optional<QString> _userRole;
    bool _roleLoaded = false;
    // Why the user's role could not be told (its read failed): restoring stays off, saying so.
    std::optional<QString> _roleFailure;
    LoadGeneration _loads;

    QStackedWidget *_pages = nullptr;
    QListView *_list = nullptr;
    BackupListModel *_model = nullptr;
    BackupCardDelegate *_delegate = nullptr;
    QToolButton *_deleteAll = nullptr;
    PullToRefresh *_pull = nullptr;
};
