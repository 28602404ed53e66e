#pragma once

#include "models/user_info.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLabel;
class _OnlineUsersBadgeWidget;

// The user's own page: the card with the name, the registration and last sign-in times (in
// China time) and the online-devices badge, and the quick actions to the account,
// personalization, model, server and about screens. The user record is read once, when the
// screen is made: the cached one at once, then the server's.
class PersonalCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit PersonalCenterScreen(QWidget *parent = nullptr);

    // A server time as "yyyy-MM-dd HH:mm:ss" in China time; a text that cannot be read as it came.
    static QString formatDateTime(const std::optional<QString> &text);

    _OnlineUsersBadgeWidget *onlineUsersBadge() const { return _badge; }

private:
    void _loadCachedUserInfo();
    QCoro::Task<> _loadData();
    void _buildUserInfoCard(QWidget *card);
    void _buildQuickActions(QWidget *card);
    void _showUserInfo();

    std::optional<UserInfo> _userInfo;
    bool _isLoading = true;
    QWidget *_placeholders;
    QLabel *_name;
    QLabel *_createdAt;
    QLabel *_lastLogin;
    _OnlineUsersBadgeWidget *_badge;
};
