// Workspaces, their members and presence, and the user's settings. Member management is
// refused as the real server refuses it: only the owner and admins manage members, an admin
// only editors and viewers, and nobody changes or removes the owner.
#include "fake_business_server.h"

namespace {

using Caller = FakeBusinessServer::Caller;
using Match = FakeBusinessServer::Match;

const QStringList kAssignableRoles{QStringLiteral("admin"), QStringLiteral("editor"), QStringLiteral("viewer")};
const QStringList kOverviewKeys{QStringLiteral("products"), QStringLiteral("customers"), QStringLiteral("suppliers"),
                                QStringLiteral("employees"), QStringLiteral("purchases"), QStringLiteral("sales"),
                                QStringLiteral("returns"),   QStringLiteral("income"),    QStringLiteral("remittance")};
const char *const kSettingsKeys[] = {"deepseek_api_key",      "deepseek_model",         "deepseek_temperature",
                                     "deepseek_max_tokens",   "show_online_devices",    "show_online_users",
                                     "notify_device_online",  "notify_device_offline",  "notify_workspace_updates",
                                     "allow_workspace_invite", "show_reasoning_content"};

QString text(const FakeJson &body, const char *key) {
    if (body.is_object() && body.contains(key) && body[key].is_string())
        return QString::fromStdString(body[key].get<std::string>());
    return {};
}

qint64 idAt(const Match &m, int index = 1) { return m.captured(index).toLongLong(); }

FakeReply notFound() { return FakeReply::error(404, QStringLiteral("Workspace 不存在"), QStringLiteral("NOT_FOUND")); }

// A route of the workspace whose id the path carries, for its members only: anyone else learns
// nothing of it.
using MemberHandler = std::function<FakeReply(const FakeRequest &, const Match &, const Caller &, qint64 workspaceId)>;
FakeBusinessServer::Handler membersOnly(const FakeState &state, MemberHandler handler) {
    return [&state, handler](const FakeRequest &r, const Match &m, const Caller &c) {
        const qint64 id = idAt(m);
        return state.isMember(id, c.userId) ? handler(r, m, c, id) : notFound();
    };
}
FakeReply forbidden(const QString &message = QStringLiteral("权限不足")) {
    return FakeReply::error(403, message, QStringLiteral("FORBIDDEN"));
}

bool managesMembers(const QString &role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

// An admin may manage editors and viewers; the owner anyone but themself.
bool mayManage(const QString &callerRole, const QString &targetRole) {
    if (targetRole == QLatin1String("owner"))
        return false;
    return callerRole == QLatin1String("owner") || (callerRole == QLatin1String("admin") && targetRole != QLatin1String("admin"));
}

// Devices with a heartbeat in the last minute, of one user.
QList<FakeDevice> onlineDevices(const FakeState &state, qint64 userId) {
    QList<FakeDevice> list;
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-60);
    for (const FakeDevice &d : state.devices)
        if (d.userId == userId && d.lastHeartbeat >= cutoff)
            list.append(d);
    return list;
}

FakeJson memberJson(FakeState &state, qint64 workspaceId, qint64 userId) {
    const FakeMembership &m = state.membership(workspaceId, userId);
    FakeJson j = FakeJson::object();
    j["id"] = m.id;
    j["workspace_id"] = workspaceId;
    j["user_id"] = userId;
    j["username"] = state.users.value(userId).username.toStdString();
    j["role"] = m.role.toStdString();
    if (m.invitedBy) {
        j["invited_by"] = *m.invitedBy;
        j["invited_by_username"] = state.users.value(*m.invitedBy).username.toStdString();
    }
    j["joined_at"] = m.joinedAt.toStdString();
    return j;
}

void registerWorkspaceCrud(FakeBusinessServer &server) {
    FakeState &state = server.state();

    server.route("GET", QStringLiteral("/api/workspaces"), [&state](const FakeRequest &, const auto &, const Caller &c) {
        FakeJson list = FakeJson::array();
        for (auto it = state.workspaces.cbegin(); it != state.workspaces.cend(); ++it)
            if (state.isMember(it.key(), c.userId))
                list.push_back(*it);
        return FakeReply::ok(list);
    });

    server.route("GET", QStringLiteral("/api/workspaces/(\\d+)"),
                 membersOnly(state, [&state](const FakeRequest &, const Match &, const Caller &, qint64 id) {
                     return FakeReply::ok(state.workspaces.value(id));
                 }));

    server.route("POST", QStringLiteral("/api/workspaces"), [&state](const FakeRequest &r, const auto &, const Caller &c) {
        const FakeJson body = r.json();
        const QString name = text(body, "name");
        const QString type = text(body, "storage_type");
        if (name.trimmed().isEmpty())
            return FakeReply::error(400, QStringLiteral("Workspace 名称不能为空"), QStringLiteral("VALIDATION_ERROR"));
        if (type != QLatin1String("local") && type != QLatin1String("server"))
            return FakeReply::error(400, QStringLiteral("存储类型无效"), QStringLiteral("VALIDATION_ERROR"));
        return FakeReply::ok(state.addWorkspace(c.userId, name, type, text(body, "description")), QStringLiteral("创建成功"));
    });

    server.route("PUT", QStringLiteral("/api/workspaces/(\\d+)"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &, const Caller &c, qint64 id) {
                     if (!managesMembers(state.roleOf(id, c.userId)))
                         return forbidden();
                     const FakeJson body = r.json();
                     const QString name = text(body, "name");
                     if (name.trimmed().isEmpty())
                         return FakeReply::error(400, QStringLiteral("Workspace 名称不能为空"),
                                                 QStringLiteral("VALIDATION_ERROR"));
                     FakeJson &w = state.workspaces[id];
                     w["name"] = name.toStdString();
                     if (body.contains("description"))
                         w["description"] = body["description"];
                     w["updated_at"] = FakeState::nowText().toStdString();
                     return FakeReply::ok(w, QStringLiteral("更新成功"));
                 }));

    server.route("POST", QStringLiteral("/api/workspaces/(\\d+)/delete"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &, const Caller &c, qint64 id) {
                     if (state.roleOf(id, c.userId) != QLatin1String("owner"))
                         return forbidden(QStringLiteral("只有所有者可以删除 Workspace"));
                     if (state.users.value(c.userId).password != text(r.json(), "password"))
                         return FakeReply::error(400, QStringLiteral("密码错误"), QStringLiteral("INVALID_PASSWORD"));
                     state.workspaces.remove(id);
                     state.workspaceMembers.remove(id);
                     state.memberships.remove(id);
                     return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
                 }));

    server.route("GET", QStringLiteral("/api/workspaces/(\\d+)/overview"),
                 membersOnly(state, [](const FakeRequest &, const Match &, const Caller &, qint64) {
                     FakeJson data = FakeJson::object();
                     for (const QString &key : kOverviewKeys)
                         data[key.toStdString()] = 0; // the fake keeps no records of server workspaces
                     return FakeReply::ok(data);
                 }));

    server.route("POST", QStringLiteral("/api/workspaces/(\\d+)/import-data"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &, const Caller &c, qint64 id) {
                     if (!managesMembers(state.roleOf(id, c.userId)))
                         return forbidden();
                     const FakeJson body = r.json();
                     if (!body.is_object())
                         return FakeReply::error(400, QStringLiteral("数据格式无效"), QStringLiteral("VALIDATION_ERROR"));
                     FakeJson imported = FakeJson::object();
                     for (const auto &[key, value] : body.items())
                         if (value.is_array())
                             imported[key] = value.size();
                     FakeJson data = FakeJson::object();
                     data["workspace_id"] = id;
                     data["imported"] = imported;
                     return FakeReply::ok(data, QStringLiteral("导入成功"));
                 }));
}

void registerMemberRoutes(FakeBusinessServer &server) {
    FakeState &state = server.state();

    server.route("GET", QStringLiteral("/api/workspaces/(\\d+)/members"),
                 membersOnly(state, [&state](const FakeRequest &, const Match &, const Caller &, qint64 id) {
                     FakeJson list = FakeJson::array();
                     for (qint64 userId : state.workspaceMembers.value(id))
                         list.push_back(memberJson(state, id, userId));
                     return FakeReply::ok(list);
                 }));

    server.route("GET", QStringLiteral("/api/workspaces/(\\d+)/members/online-status"),
                 membersOnly(state, [&state](const FakeRequest &, const Match &, const Caller &, qint64 id) {
                     FakeJson list = FakeJson::array();
                     for (qint64 userId : state.workspaceMembers.value(id)) {
                         const QList<FakeDevice> devices = onlineDevices(state, userId);
                         FakeJson s = FakeJson::object();
                         s["user_id"] = userId;
                         s["username"] = state.users.value(userId).username.toStdString();
                         s["role"] = state.roleOf(id, userId).toStdString();
                         s["online"] = !devices.isEmpty();
                         s["device_count"] = devices.size();
                         if (!devices.isEmpty())
                             s["last_heartbeat"] = devices.first().lastHeartbeat.toString(Qt::ISODateWithMs).toStdString();
                         list.push_back(s);
                     }
                     return FakeReply::ok(list);
                 }));

    server.route("GET", QStringLiteral("/api/workspaces/(\\d+)/members/online-details"),
                 membersOnly(state, [&state](const FakeRequest &, const Match &, const Caller &, qint64 id) {
                     FakeJson list = FakeJson::array();
                     for (qint64 userId : state.workspaceMembers.value(id)) {
                         FakeJson devices = FakeJson::array();
                         for (const FakeDevice &d : onlineDevices(state, userId)) {
                             FakeJson device = FakeJson::object();
                             device["device_id"] = d.deviceId.toStdString();
                             device["device_name"] = d.deviceName.toStdString();
                             device["platform"] = d.platform.toStdString();
                             device["last_heartbeat"] = d.lastHeartbeat.toString(Qt::ISODateWithMs).toStdString();
                             devices.push_back(device);
                         }
                         FakeJson detail = FakeJson::object();
                         detail["user_id"] = userId;
                         detail["username"] = state.users.value(userId).username.toStdString();
                         detail["role"] = state.roleOf(id, userId).toStdString();
                         detail["is_online"] = !devices.empty();
                         detail["device_count"] = devices.size();
                         detail["devices"] = devices;
                         list.push_back(detail);
                     }
                     return FakeReply::ok(list);
                 }));

    server.route("POST", QStringLiteral("/api/workspaces/(\\d+)/members/invite"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &, const Caller &c, qint64 id) {
                     const QString callerRole = state.roleOf(id, c.userId);
                     if (!managesMembers(callerRole))
                         return forbidden();
                     const FakeJson body = r.json();
                     const QString role = text(body, "role");
                     if (!kAssignableRoles.contains(role))
                         return FakeReply::error(400, QStringLiteral("角色无效"), QStringLiteral("VALIDATION_ERROR"));
                     if (!mayManage(callerRole, role))
                         return forbidden();
                     const auto invitee = state.userByName(text(body, "username"));
                     if (!invitee)
                         return FakeReply::error(404, QStringLiteral("用户不存在"), QStringLiteral("NOT_FOUND"));
                     if (state.isMember(id, invitee->id))
                         return FakeReply::error(400, QStringLiteral("该用户已是成员"), QStringLiteral("DUPLICATE"));
                     state.addMember(id, invitee->id, role, c.userId);
                     state.workspaces[id]["is_shared"] = true;
                     return FakeReply::ok(nullptr, QStringLiteral("邀请成功"));
                 }));

    server.route("PUT", QStringLiteral("/api/workspaces/(\\d+)/members/(\\d+)"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &m, const Caller &c, qint64 id) {
                     const qint64 target = idAt(m, 2);
                     const QString callerRole = state.roleOf(id, c.userId);
                     if (!managesMembers(callerRole))
                         return forbidden();
                     if (!state.isMember(id, target))
                         return FakeReply::error(404, QStringLiteral("成员不存在"), QStringLiteral("NOT_FOUND"));
                     const QString role = text(r.json(), "role");
                     if (!kAssignableRoles.contains(role))
                         return FakeReply::error(400, QStringLiteral("角色无效"), QStringLiteral("VALIDATION_ERROR"));
                     if (!mayManage(callerRole, state.roleOf(id, target)) || !mayManage(callerRole, role))
                         return forbidden();
                     state.membership(id, target).role = role;
                     return FakeReply::ok(nullptr, QStringLiteral("角色已更新"));
                 }));

    server.route("DELETE", QStringLiteral("/api/workspaces/(\\d+)/members/(\\d+)"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &m, const Caller &c, qint64 id) {
                     const qint64 target = idAt(m, 2);
                     if (!state.isMember(id, target))
                         return FakeReply::error(404, QStringLiteral("成员不存在"), QStringLiteral("NOT_FOUND"));
                     const QString callerRole = state.roleOf(id, c.userId);
                     if (target == c.userId) {
                         if (callerRole == QLatin1String("owner"))
                             return FakeReply::error(400, QStringLiteral("所有者不能退出 Workspace"),
                                                     QStringLiteral("VALIDATION_ERROR"));
                         const FakeJson body = r.json();
                         if (body.is_object() && body.contains("password") &&
                             state.users.value(c.userId).password != text(body, "password"))
                             return FakeReply::error(400, QStringLiteral("密码错误"), QStringLiteral("INVALID_PASSWORD"));
                     } else if (!mayManage(callerRole, state.roleOf(id, target))) {
                         return forbidden();
                     }
                     state.removeMember(id, target);
                     return FakeReply::ok(nullptr, QStringLiteral("成员已移除"));
                 }));
}

} // namespace

void registerWorkspaceRoutes(FakeBusinessServer &server) {
    registerWorkspaceCrud(server);
    registerMemberRoutes(server);
}

void registerSettingsRoutes(FakeBusinessServer &server) {
    FakeState &state = server.state();

    server.route("GET", QStringLiteral("/api/settings"), [&state](const FakeRequest &, const auto &, const Caller &c) {
        return FakeReply::ok(state.settingsOf(c.userId));
    });

    // Changes only the keys sent and answers the whole stored settings.
    server.route("PUT", QStringLiteral("/api/settings"), [&state](const FakeRequest &r, const auto &, const Caller &c) {
        const FakeJson body = r.json();
        if (!body.is_object())
            return FakeReply::error(400, QStringLiteral("数据格式无效"), QStringLiteral("VALIDATION_ERROR"));
        FakeJson &settings = state.settingsOf(c.userId);
        for (const char *key : kSettingsKeys)
            if (body.contains(key))
                settings[key] = body[key];
        settings["updated_at"] = FakeState::nowText().toStdString();
        return FakeReply::ok(settings, QStringLiteral("设置已更新"));
    });
}
