#pragma once

#include "models/user_info.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class LoadFailureBar;
class QLabel;
class _OnlineUsersBadgeWidget;

// The user's own page: the card with the name, the registration and last sign-in times (in
// China time) and the online-devices badge, and the quick actions to the account,
// personalization, model, server and about screens. The user record is read once, when the
// screen is made: the cached one at once, then the server's. A failed read of the record or of
// the devices shows on a line under the banner with "重试"; a cached record stays under it.
class PersonalCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit PersonalCenterScreen(QWidget *parent = nullptr);

    // A server time as "yyyy-MM-dd HH:mm:ss" in China time; a text that cannot be read as it came.
    static QString formatDateTime(const std::optional<QString> &text);

    _OnlineUsersBadgeWidget *onlineUsersBadge() const { return _badge; }
    const std::optional<QString> &userLoadFailure() const { return _userFailure; }

private:
    void _loadCachedUserInfo();
    QCoro::Task<> _loadData();
    void _buildUserInfoCard(QWidget *card);
    void _buildQuickActions(QWidget *card);
    void _showUserInfo();
    // The failure line: why the user's record or the devices could not be read, or hidden.
    void _showFailure();

    std::optional<UserInfo> _userInfo;
    bool _isLoading = true;
    std::optional<QString> _userFailure;
    LoadFailureBar *_failureBar;
    QWidget *_placeholders;
    QLabel *_name;
    QLabel *_createdAt;
    QLabel *_lastLogin;
    _OnlineUsersBadgeWidget *_badge;
};
