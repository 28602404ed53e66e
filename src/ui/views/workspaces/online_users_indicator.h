#pragma once

#include "models/workspace_member.h"
#include "net/periodic_request.h"
#include "notifications/notification_settings_service.h"
#include "repositories/workspace_repository.h"
#include "utils/load_generation.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QTimer;
class BusySpinner;

// The chip over the top-right corner of the workspace screen: how many members of the current
// server workspace are online. It polls their presence, tells its owner when another member
// comes online or goes offline, and opens the online-members dialog when pressed. In a local
// workspace, or with no current workspace, it takes no room and polls nothing. The chip shows
// only while the user's "show online users" toggle is on; the reports go on either way.
//
// Polls overlap freely; an answer that arrives after a later poll has started is dropped whole.
class OnlineUsersIndicator : public QWidget {
    Q_OBJECT
public:
    struct Intervals {
        std::chrono::milliseconds poll{5000};
        std::chrono::milliseconds settingsCheck{30000};
        std::chrono::milliseconds dialogRefresh{5000};
    };
    using Report = std::function<void(const QString &username)>;

    // The intervals of the system: poll 5 s, settings reload 30 s, dialog refresh 5 s.
    OnlineUsersIndicator(Report onMemberOnline, Report onMemberOffline, QWidget *parent = nullptr);
    OnlineUsersIndicator(Report onMemberOnline, Report onMemberOffline, QWidget *parent, Intervals intervals);
    ~OnlineUsersIndicator() override;

    // Reads the current workspace again after a switch: the chip shows the members of the
    // workspace entered (none in a local one), and nobody is reported as coming or going for
    // the change itself.
    void followCurrentWorkspace();

    bool isServerWorkspace() const { return _isServerWorkspace; }
    bool isLoading() const { return _isLoading; }
    int onlineCount() const { return _onlineCount; }
    // Why the last read of the members failed; none once one succeeded. Until a read has
    // succeeded the chip shows no count ("成员: —") and opens nothing; after one, the last good
    // list stays.
    const std::optional<QString> &loadFailure() const { return _loadFailure; }
    // Reads the members once more now (the retry of the owner's failure line).
    void reloadMembers();

signals:
    // `loadFailure` changed.
    void loadFailureChanged();
public:
    const QList<WorkspaceMemberOnlineDetail> &members() const { return _members; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _initializeAsync();
    QCoro::Task<> _loadSettings();
    QCoro::Task<> _loadCurrentUsername();
    QCoro::Task<> _loadOnlineMembers();
    void _detectMemberChanges(const QList<WorkspaceMemberOnlineDetail> &previous,
                              const QList<WorkspaceMemberOnlineDetail> &current);
    void _startPeriodicUpdate();
    void _startSettingsCheck();
    void _onSettingsChanged();
    void _showOnlineMembersDialog();
    // Shows the chip as the state says, or nothing.
    void _rebuild();
    void _setLoadFailure(std::optional<QString> failure);
    void _place();

    Report _onMemberOnline;
    Report _onMemberOffline;
    Intervals _intervals;
    std::optional<qint64> _workspaceId;
    bool _isServerWorkspace = false;
    bool _isLoading = true;
    bool _hasLoaded = false;
    std::optional<QString> _loadFailure;
    QList<WorkspaceMemberOnlineDetail> _members;
    int _onlineCount = 0;
    std::optional<QString> _currentUsername;
    std::optional<qint64> _currentUserId;
    QTimer *_updateTimer;
    QTimer *_settingsCheckTimer;
    PeriodicRequest _memberPolls;
    PeriodicRequest _settingsChecks;
    WorkspaceRepository _workspaceRepository;
    NotificationSettingsService::ListenerId _settingsListener = 0;
    LoadGeneration _memberLoads;
    LoadGeneration _workspaceReads;

    QWidget *_chip;
    BusySpinner *_spinner;
    QLabel *_icon;
    QLabel *_text;
    QLabel *_arrow;
};
