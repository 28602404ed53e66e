// Health probe, accounts and presence.
#include "fake_business_server.h"

namespace {

// The public view of an account: the password stays out.
FakeJson userJson(const FakeUser &u) {
    FakeJson j = FakeJson::object();
    j["id"] = u.id;
    j["username"] = u.username.toStdString();
    j["created_at"] = u.createdAt.toStdString();
    // Left out, not sent as an empty text, for an account that has not signed in yet.
    if (!u.lastLoginAt.isEmpty())
        j["last_login_at"] = u.lastLoginAt.toStdString();
    return j;
}

// Gives an empty text when the body is no object, the key is missing or the value is not a string,
// so {"username": 5} reads like a missing name. Handlers need just one check for emptiness.
QString bodyText(const FakeJson &body, const char *key) {
    if (body.is_object() && body.contains(key) && body[key].is_string())
        return QString::fromStdString(body[key].get<std::string>());
    return {};
}

// Shared by login and registration, so both answer with the same user, token and lifetime.
FakeJson loginData(FakeBusinessServer &server, FakeUser &user) {
    user.lastLoginAt = FakeState::nowText();
    // `user` may be the caller's own copy, as it is in registration. Without this write the new
    // login time would be in the reply but not in the state.
    server.state().users[user.id] = user;
    FakeJson data = FakeJson::object();
    data["user"] = userJson(user);
    data["token"] = server.issueToken(user.id).toStdString();
    data["expires_in"] = 86400;
    return data;
}

} // namespace

void registerHealthRoutes(FakeBusinessServer &server) {
    // The probe is sent without the client's headers, so it is the one route that does not
    // ask for the client version.
    server.routeWithoutVersionCheck("GET", QStringLiteral("/health"), [](const FakeRequest &, const auto &, const auto &) {
        FakeJson body = FakeJson::object();
        body["status"] = "healthy";
        body["database"] = "connected";
        return FakeReply::json(200, body);
    });
}

void registerAuthRoutes(FakeBusinessServer &server) {
    // Login and registration end with `false` and ignore the caller argument; the account routes
    // after them leave that argument out and read `caller`.
    server.route("POST", QStringLiteral("/api/auth/login"), [&server](const FakeRequest &r, const auto &, const auto &) {
        const FakeJson body = r.json();
        auto user = server.state().userByName(bodyText(body, "username"));
        // An unknown name and a wrong password get the same answer, so the client cannot tell
        // which of the two was wrong.
        if (!user || user->password != bodyText(body, "password"))
            return FakeReply::error(401, QStringLiteral("用户名或密码错误"), QStringLiteral("INVALID_CREDENTIALS"));
        return FakeReply::ok(loginData(server, *user), QStringLiteral("登录成功"));
    }, false);

    server.route("POST", QStringLiteral("/api/auth/register"), [&server](const FakeRequest &r, const auto &, const auto &) {
        const FakeJson body = r.json();
        // One of blanks only is no name.
        const QString name = FakeState::userNameKey(bodyText(body, "username"));
        const QString password = bodyText(body, "password");
        // The name is tested in its key form, the password as it was sent. "12" is refused and
        // "123" is accepted.
        if (name.isEmpty() || password.size() < 3)
            return FakeReply::error(400, QStringLiteral("用户名或密码无效"), QStringLiteral("VALIDATION_ERROR"));
        // Must come before addUser. It looks up the same key form that is stored next, so two
        // spellings with one key count as one name.
        if (server.state().userByName(name))
            return FakeReply::error(400, QStringLiteral("用户名已存在"), QStringLiteral("DUPLICATE"));
        // addUser gives the new id and value() a copy of the stored user, which loginData fills in
        // and writes back. Registering thus signs the user in as well.
        FakeUser user = server.state().users.value(server.addUser(name, password));
        return FakeReply::ok(loginData(server, user), QStringLiteral("注册成功"));
    }, false);

    server.route("GET", QStringLiteral("/api/auth/me"), [&server](const FakeRequest &, const auto &, const auto &caller) {
        return FakeReply::ok(userJson(server.state().users.value(caller.userId)));
    });

    server.route("POST", QStringLiteral("/api/auth/logout"), [&server](const FakeRequest &r, const auto &, const auto &caller) {
        const QString deviceId = bodyText(r.json(), "device_id");
        // The device id is optional: without one the token is still revoked, and the device entry
        // simply stays until its heartbeat is too old to be listed.
        if (!deviceId.isEmpty())
            server.state().devices.remove(deviceId);
        server.revokeToken(caller.token);
        return FakeReply::ok(nullptr, QStringLiteral("已登出"));
    });

    server.route("POST", QStringLiteral("/api/auth/change-password"), [&server](const FakeRequest &r, const auto &, const auto &caller) {
        const FakeJson body = r.json();
        // A reference into the state, so assigning the password below changes the stored account
        // without a write back.
        FakeUser &user = server.state().users[caller.userId];
        // The old password is checked before the new one's length. If both are wrong, the client
        // gets INVALID_PASSWORD.
        if (user.password != bodyText(body, "old_password"))
            return FakeReply::error(400, QStringLiteral("原密码错误"), QStringLiteral("INVALID_PASSWORD"));
        const QString newPassword = bodyText(body, "new_password");
        if (newPassword.size() < 3)
            return FakeReply::error(400, QStringLiteral("新密码长度至少为3个字符"));
        user.password = newPassword;
        return FakeReply::ok(nullptr, QStringLiteral("密码修改成功"));
    });

    server.route("POST", QStringLiteral("/api/auth/account/delete"), [&server](const FakeRequest &r, const auto &, const auto &caller) {
        FakeState &state = server.state();
        // value() reads without adding an entry, unlike operator[], which would create an empty
        // user for an unknown id.
        if (state.users.value(caller.userId).password != bodyText(r.json(), "password"))
            return FakeReply::error(400, QStringLiteral("密码错误"), QStringLiteral("INVALID_PASSWORD"));
        state.users.remove(caller.userId);
        // The map goes from token to user id, and an account may hold several tokens. erase()
        // returns the next position, so the loop header has no step of its own: advancing there as
        // well would skip entries.
        for (auto it = state.tokens.begin(); it != state.tokens.end();)
            it = *it == caller.userId ? state.tokens.erase(it) : std::next(it);
        return FakeReply::ok(nullptr, QStringLiteral("账户已注销"));
    });
}

void registerPresenceRoutes(FakeBusinessServer &server) {
    server.route("POST", QStringLiteral("/api/users/heartbeat"), [&server](const FakeRequest &r, const auto &, const auto &caller) {
        const FakeJson body = r.json();
        FakeDevice device;
        device.userId = caller.userId;
        device.deviceId = bodyText(body, "device_id");
        device.platform = bodyText(body, "platform");
        device.deviceName = bodyText(body, "device_name");
        device.lastHeartbeat = QDateTime::currentDateTime();
        // Checked before the insert, so no device is stored under an empty id.
        if (device.deviceId.isEmpty())
            return FakeReply::error(400, QStringLiteral("缺少设备标识"));
        // Keyed by device id: a later heartbeat replaces the earlier one, and a device appears
        // once however often it reports.
        server.state().devices.insert(device.deviceId, device);
        FakeJson data = FakeJson::object();
        data["device_id"] = device.deviceId.toStdString();
        data["last_heartbeat"] = device.lastHeartbeat.toString(Qt::ISODateWithMs).toStdString();
        // value() throws on anything but an object, hence the test before it. The count is added
        // only on request; otherwise the key is absent, not 0.
        if (body.is_object() && body.value("include_system_notification_count", false))
            data["system_notification_count"] = server.state().unreadSystemNotifications(caller.userId);
        return FakeReply::ok(data);
    });

    // The signed-in account's own devices: other users' presence is told only per workspace.
    server.route("GET", QStringLiteral("/api/users/online"), [&server](const FakeRequest &, const auto &, const auto &caller) {
        FakeJson list = FakeJson::array();
        // A device counts as online for 60 seconds after its last heartbeat, the limit included:
        // one from 12:00:00 is still listed at 12:01:00. Older entries are passed over here but
        // not removed.
        const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-60);
        for (const FakeDevice &d : server.state().devices) {
            if (d.lastHeartbeat < cutoff || d.userId != caller.userId)
                continue;
            FakeJson u = FakeJson::object();
            u["user_id"] = d.userId;
            u["device_id"] = d.deviceId.toStdString();
            u["username"] = server.state().users.value(d.userId).username.toStdString();
            u["last_heartbeat"] = d.lastHeartbeat.toString(Qt::ISODateWithMs).toStdString();
            u["platform"] = d.platform.toStdString();
            if (!d.deviceName.isEmpty())
                u["device_name"] = d.deviceName.toStdString();
            list.push_back(u);
        }
        FakeJson data = FakeJson::object();
        data["online_users"] = list;
        data["count"] = list.size();
        return FakeReply::ok(data);
    });
}
