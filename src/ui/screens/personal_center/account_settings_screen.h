#pragma once

#include "repositories/settings_repository.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class BusySpinner;
class LoadFailureBar;
class PasswordChangeForm;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SwitchRow;

// The account page "账户": whether other users may invite this user into their workspaces, the
// password change, signing out (exit backup, last heartbeat, timers stopped, sign-out on the
// server, then the sign-in screen alone) and deleting the account.
class AccountSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AccountSettingsScreen(QWidget *parent = nullptr);

    bool allowWorkspaceInvite() const { return _allowWorkspaceInvite; }
    bool isLoadingInviteSetting() const { return _isLoadingInviteSetting; }
    const std::optional<QString> &inviteLoadFailure() const { return _inviteLoadFailure; }

private:
    QCoro::Task<> _loadUsername();
    QCoro::Task<> _loadInviteSetting();
    QCoro::Task<> _updateAllowWorkspaceInvite(bool value);
    QCoro::Task<> _logout();
    QCoro::Task<> _signOutSteps();
    QCoro::Task<> _deleteAccount();
    void _showLoginScreenAlone();
    void _showInviteSwitch();
    void _showUserLine();
    QWidget *_buildPrivacyCard(QVBoxLayout *column);
    QWidget *_buildSecurityCard(QVBoxLayout *column);

    std::optional<QString> _username;
    std::optional<qint64> _currentUserId;
    bool _allowWorkspaceInvite = false;
    bool _isLoadingInviteSetting = true;
    // Why the invite setting could not be read; the switch then shows no value.
    std::optional<QString> _inviteLoadFailure;
    // Shared with the requests under way, which may end after the screen is gone.
    std::shared_ptr<SettingsRepository> _settingsRepository = std::make_shared<SettingsRepository>();

    LoadFailureBar *_failureBar;
    BusySpinner *_inviteSpinner;
    SwitchRow *_inviteRow;
    QLabel *_userLine;
    PasswordChangeForm *_passwordForm;
    QPushButton *_logoutButton;
    QToolButton *_deleteButton;
};
