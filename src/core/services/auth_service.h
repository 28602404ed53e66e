#pragma once

#include "models/user_info.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// The account operations of the signed-in user. Sign-in, registration and automatic sign-in
// run through the server client's address fallback.
class AuthService {
public:
    static AuthService &instance();

    QCoro::Task<LoginResponse> login(QString username, QString password);
    QCoro::Task<LoginResponse> registerUser(QString username, QString password); // "register"
    // The signed-in user for a stored token, or none; never throws. A refused token removes
    // the token and the stored user name.
    QCoro::Task<std::optional<UserInfo>> autoLogin();
    QCoro::Task<UserInfo> getCurrentUser();
    void cacheUserInfo(const UserInfo &user);
    std::optional<UserInfo> getCachedUserInfo() const;
    // Never throws: without a server the local state is still cleared.
    QCoro::Task<> logout();
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<> deleteAccount(QString password);
    std::optional<QString> getCurrentUsername() const;
    bool isLoggedIn() const;

    // Sign-out also empties the pop-up queue of system notifications, which lives in the
    // widgets library; the queue installs its reset here when it is first used.
    static void setPopupResetHook(std::function<void()> hook);

private:
    AuthService() = default;
    QCoro::Task<LoginResponse> _signIn(QString path, QString username, QString password, QString consoleText,
                                       QString failureText);
    void _saveUsername(const QString &username);
    void _clearUsername();
    void _clearCachedUserInfo();
    void _resetSystemNotifications();
};
