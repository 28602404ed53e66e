/*
 * Sends the account requests through `ApiService` and keeps the local traces of a sign-in in step
 * with them: the token in `ApiService`, the user's name and cached details in `Preferences`.
 * `login()` and `registerUser()` share `_signIn()`, and `autoLogin()` reaches the server through
 * `getCurrentUser()`, which refreshes the cache on the way. `logout()` clears the local state
 * whatever the server says, `deleteAccount()` only after the server has agreed. Both then stop the
 * polling and reset the notifications.
 */
#include "services/auth_service.h"

#include "notifications/system_notification_service.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "services/user_status_service.h"
#include "utils/failure.h"

namespace {
void stopSignedInPolling() {
    // Nothing asks the server anything in the name of a user who has gone: the heartbeat and the
    // online members' poll end with the sign-in, not when the server refuses their next tick.
    UserStatusService &status = UserStatusService::instance();
    status.stopHeartbeat();
    status.stopOnlineUsersUpdate();
}
} // namespace

namespace {
// Serves both as the name saved at sign-in and as part of the cached user. `getCachedUserInfo()`
// needs it as well as the id, so removing the name alone makes the cache count as absent.
const QString kUsername = QStringLiteral("current_username");
const QString kCachedId = QStringLiteral("cached_user_id");
const QString kCachedCreatedAt = QStringLiteral("cached_user_created_at");
const QString kCachedLastLoginAt = QStringLiteral("cached_user_last_login_at");

Json credentials(const QString &username, const QString &password) {
    Json body = Json::object();
    body["username"] = JsonUtils::toStd(username);
    body["password"] = JsonUtils::toStd(password);
    return body;
}
} // namespace

AuthService &AuthService::instance() {
    static AuthService s;
    return s;
}

// The strings are taken by value because the coroutine outlives the call that starts it: the
// temporaries `login()` passes are gone by the time a suspended request resumes.
QCoro::Task<LoginResponse> AuthService::_signIn(QString path, QString username, QString password, QString consoleText,
                                                QString failureText) {
    ApiService &api = ApiService::instance();
    // Kept as a named local on purpose: a coroutine made from a capturing lambda reads its
    // captures from the lambda object, which therefore has to live until the attempts are over.
    const std::function<QCoro::Task<LoginResponse>(QString)> operation =
        [path, username, password, consoleText](QString address) -> QCoro::Task<LoginResponse> {
        // The address is used for this log line only; the request below names just the path and
        // leaves the server to `ApiService`.
        qInfo().noquote() << consoleText + address;
        ApiService::Options options;
        options.body = credentials(username, password);
        options.includeAuth = false;
        co_return requireData(co_await ApiService::instance().post<LoginResponse>(path, LoginResponse::fromJson, options));
    };
    // No address answering is the cause the user needs ("登录失败：服务器地址不可达"), not a bare
    // "登录失败": the fallback raises it as a plain failure, which the failure text would replace.
    auto unreachableNamed = [](QCoro::Task<LoginResponse> attempt, QString failureText) -> QCoro::Task<LoginResponse> {
        try {
            // Awaited inside the `try`: handing the task on without awaiting it would let its
            // exception pass by the handler below.
            co_return co_await std::move(attempt);
        } catch (const UnreachableError &e) {
            throw ApiError(failureText + QStringLiteral("：") + QString::fromUtf8(e.what()), QString(ErrorCodes::network));
        }
    };
    auto attempt = unreachableNamed(api.tryMultipleUrls(operation), failureText);
    const LoginResponse response = co_await withFailureText(std::move(attempt), failureText);
    // Reached only after success, so a failed attempt leaves an earlier token and name as they
    // were. The name saved is the one in the server's reply, not the one typed. The id and the
    // times are not stored here; that is left to `cacheUserInfo()`.
    api.setToken(response.token);
    _saveUsername(response.user.username);
    co_return response;
}

QCoro::Task<LoginResponse> AuthService::login(QString username, QString password) {
    return _signIn(QStringLiteral("/api/auth/login"), username, password, QStringLiteral("尝试登录，当前服务器地址: "),
                   QStringLiteral("登录失败"));
}

// A successful registration is also a sign-in: `_signIn()` stores the token of the reply, and no
// separate `login()` is needed.
QCoro::Task<LoginResponse> AuthService::registerUser(QString username, QString password) {
    return _signIn(QStringLiteral("/api/auth/register"), username, password, QStringLiteral("尝试注册，当前服务器地址: "),
                   QStringLiteral("注册失败"));
}

QCoro::Task<std::optional<UserInfo>> AuthService::autoLogin() {
    // Without a stored token no request is made at all.
    if (!isLoggedIn())
        co_return std::nullopt;
    try {
        const std::function<QCoro::Task<UserInfo>(QString)> operation = [this](QString address) -> QCoro::Task<UserInfo> {
            qInfo().noquote() << QStringLiteral("尝试自动登录，当前服务器地址: ") + address;
            co_return co_await getCurrentUser();
        };
        co_return co_await ApiService::instance().tryMultipleUrls(operation);
    } catch (const ApiError &e) {
        // Only a refused token is dropped. After any other failure the token and the name stay, so
        // that a later start can try again with them.
        if (e.isUnauthorized()) {
            ApiService::instance().clearToken();
            _clearUsername();
        }
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QCoro::Task<UserInfo> AuthService::getCurrentUser() {
    const auto fetch = []() -> QCoro::Task<UserInfo> {
        co_return requireData(co_await ApiService::instance().get<UserInfo>(QStringLiteral("/api/auth/me"), UserInfo::fromJson));
    };
    const UserInfo user = co_await withFailureText(fetch(), QStringLiteral("获取用户信息失败"));
    // Written only after a successful fetch; when the request fails, the details cached earlier
    // remain available.
    cacheUserInfo(user);
    co_return user;
}

void AuthService::cacheUserInfo(const UserInfo &user) {
    Preferences &prefs = Preferences::instance();
    prefs.setInt(kCachedId, user.id);
    prefs.setString(kUsername, user.username);
    if (user.createdAt)
        prefs.setString(kCachedCreatedAt, *user.createdAt);
    if (user.lastLoginAt)
        prefs.setString(kCachedLastLoginAt, *user.lastLoginAt);
}

std::optional<UserInfo> AuthService::getCachedUserInfo() const {
    const Preferences &prefs = Preferences::instance();
    const auto id = prefs.getInt(kCachedId);
    const auto name = prefs.getString(kUsername);
    // The id and the name are required, the two times are not: either may be missing from the
    // result.
    if (!id || !name)
        return std::nullopt;
    UserInfo u;
    u.id = *id;
    u.username = *name;
    u.createdAt = prefs.getString(kCachedCreatedAt);
    u.lastLoginAt = prefs.getString(kCachedLastLoginAt);
    return u;
}

QCoro::Task<> AuthService::logout() {
    ApiService &api = ApiService::instance();
    try {
        ApiService::Options options;
        // With no stored device id the request is sent without a body.
        if (const auto deviceId = UserStatusService::storedDeviceId()) {
            Json body = Json::object();
            body["device_id"] = JsonUtils::toStd(*deviceId);
            options.body = body;
        }
        // Sent before `clearToken()`, since afterwards there would be no token left to tell the
        // server whose sign-in ends.
        co_await api.post(QStringLiteral("/api/auth/logout"), {}, options);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("登出时出错: ") + QString::fromUtf8(e.what());
    }
    // Runs after a failed request too, because the handler above only logs. Moving these steps
    // into the `try` would leave the user signed in locally whenever the server cannot be reached.
    api.clearToken();
    _clearCachedUserInfo();
    stopSignedInPolling();
    _resetSystemNotifications();
}

QCoro::Task<> AuthService::changePassword(QString oldPassword, QString newPassword) {
    // Captures nothing and takes both passwords as parameters: those are copied into the
    // coroutine's own frame, so the task does not depend on the lambda object.
    const auto send = [](QString oldPassword, QString newPassword) -> QCoro::Task<> {
        Json body = Json::object();
        body["old_password"] = JsonUtils::toStd(oldPassword);
        body["new_password"] = JsonUtils::toStd(newPassword);
        ApiService::Options options;
        options.body = std::move(body);
        // Checked inside `send`, so that a refusal by the server passes through `withFailureText`
        // just as a failed request does.
        requireSuccess(co_await ApiService::instance().post(QStringLiteral("/api/auth/change-password"), {}, options));
    };
    co_await withFailureText(send(oldPassword, newPassword), QStringLiteral("修改密码失败"));
}

QCoro::Task<> AuthService::deleteAccount(QString password) {
    const auto send = [](QString password) -> QCoro::Task<> {
        Json body = Json::object();
        body["password"] = JsonUtils::toStd(password);
        ApiService::Options options;
        options.body = std::move(body);
        requireSuccess(co_await ApiService::instance().post(QStringLiteral("/api/auth/account/delete"), {}, options));
    };
    // Throws when the deletion fails, and nothing below runs then: a wrong password leaves the
    // user signed in with the local state intact.
    co_await withFailureText(send(password), QStringLiteral("注销账户失败"));
    ApiService &api = ApiService::instance();
    api.clearToken();
    _clearUsername();
    // `logout()` has no such step; here the chosen workspace is forgotten together with the
    // account.
    api.clearWorkspaceId();
    stopSignedInPolling();
    // The account is gone: so is its system-notification state, as after a sign-out.
    _resetSystemNotifications();
}

std::optional<QString> AuthService::getCurrentUsername() const { return Preferences::instance().getString(kUsername); }

// Looks only at the stored token and counts an empty one as none. True does not mean that the
// server still accepts it; `autoLogin()` finds that out.
bool AuthService::isLoggedIn() const {
    const auto token = ApiService::instance().getToken();
    return token && !token->isEmpty();
}

void AuthService::_saveUsername(const QString &username) { Preferences::instance().setString(kUsername, username); }

void AuthService::_clearUsername() { Preferences::instance().remove(kUsername); }

void AuthService::_clearCachedUserInfo() {
    Preferences &prefs = Preferences::instance();
    prefs.remove(kCachedId);
    prefs.remove(kUsername);
    prefs.remove(kCachedCreatedAt);
    prefs.remove(kCachedLastLoginAt);
}

namespace {
// A static inside a function is made on first use, so the hook can be installed from another
// library whatever the order in which statics are initialised.
std::function<void()> &popupResetHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

// There is one slot: a second call replaces the earlier hook.
void AuthService::setPopupResetHook(std::function<void()> hook) { popupResetHook() = std::move(hook); }

void AuthService::_resetSystemNotifications() {
    // Sign-out forgets the system-notification state of this user here: the unread count and
    // its listeners, and the pop-up queue.
    SystemNotificationService::instance().reset();
    // The slot stays empty until a hook is installed, and calling an empty `std::function` would
    // throw.
    if (popupResetHook())
        popupResetHook()();
}
