// Workspaces, their members and presence, and the user's settings. Member management is
// refused as the real server refuses it: only the owner and admins manage members, an admin
// only editors and viewers, and nobody changes or removes the owner. Deleting or leaving a
// workspace asks for the account password.
#include "fake_import_check.h"
#include "fake_record_helpers.h"

namespace {

using Caller = FakeBusinessServer::Caller;
using Match = FakeBusinessServer::Match;

// Leaves out "owner", so neither an invitation nor a role change can hand out that role.
const QStringList kAssignableRoles{QStringLiteral("admin"), QStringLiteral("editor"), QStringLiteral("viewer")};
// Each key serves both as the table name looked up in state.records and as the field name in the
// overview answer, so the two must stay the same.
const QStringList kOverviewKeys{QStringLiteral("products"), QStringLiteral("customers"), QStringLiteral("suppliers"),
                                QStringLiteral("employees"), QStringLiteral("purchases"), QStringLiteral("sales"),
                                QStringLiteral("returns"),   QStringLiteral("income"),    QStringLiteral("remittance")};
// The keys a settings update may change, with the JSON type each must have.
enum class SettingType { OptionalText, Text, Number, Integer, Flag };
// Both passes of the settings update walk this table. A key of the body that isn't listed here is
// ignored without an error.
const std::pair<const char *, SettingType> kSettingsKeys[] = {
    {"deepseek_api_key", SettingType::OptionalText}, {"deepseek_model", SettingType::Text},
    {"deepseek_temperature", SettingType::Number},   {"deepseek_max_tokens", SettingType::Integer},
    {"show_online_devices", SettingType::Flag},      {"show_online_users", SettingType::Flag},
    {"notify_device_online", SettingType::Flag},     {"notify_device_offline", SettingType::Flag},
    {"notify_workspace_updates", SettingType::Flag}, {"allow_workspace_invite", SettingType::Flag},
    {"show_reasoning_content", SettingType::Flag}};

// OptionalText is the one type that accepts null, and null is what clears a stored setting; for
// the other types null is refused.
bool hasType(const FakeJson &value, SettingType type) {
    switch (type) {
    case SettingType::OptionalText: return value.is_null() || value.is_string();
    case SettingType::Text: return value.is_string();
    case SettingType::Number: return value.is_number();
    // Goes by how the JSON was written: 4096 passes, while 4096.0 is parsed as a floating-point
    // number and is refused.
    case SettingType::Integer: return value.is_number_integer();
    // Flags are the integers 0 and 1. JSON true and false are of boolean type and are refused, as
    // is 2.
    case SettingType::Flag: return value.is_number_integer() && (value == 0 || value == 1);
    }
    return false;
}

// The record tables a workspace's data holds, parties first, so an import can map the ids that
// later tables name.
const char *const kDataTables[] = {"suppliers", "customers", "employees", "products", "purchases",
                                   "sales",     "returns",   "income",    "remittance"};
// Maps a record's reference field to the party table it points into. Each table named here must
// come before the tables that refer to it in kDataTables, or its new ids wouldn't be known yet.
const std::pair<const char *, const char *> kPartyReferences[] = {
    {"supplierId", "suppliers"}, {"customerId", "customers"}, {"employeeId", "employees"}};

// A body that isn't an object, a missing key and a value that isn't a string all give an empty
// string, so callers need just one emptiness check.
QString fieldText(const FakeJson &body, const char *key) {
    if (body.is_object() && body.contains(key) && body[key].is_string())
        return QString::fromStdString(body[key].get<std::string>());
    return {};
}

// Capture groups count from 1: the workspace id is the first group, and the member routes read the
// user id from the second. A number too large for qint64 becomes 0.
qint64 idAt(const Match &m, int index = 1) { return m.captured(index).toLongLong(); }

// Whether the owner already has a workspace of that name other than `exceptId`.
bool nameTaken(const FakeState &state, qint64 ownerId, const QString &name, qint64 exceptId = 0) {
    // Names are compared exactly, with case and surrounding spaces counting. Workspaces of other
    // owners are skipped, so two owners may use the same name.
    for (auto it = state.workspaces.cbegin(); it != state.workspaces.cend(); ++it)
        if (it.key() != exceptId && it->value("owner_id", qint64(0)) == ownerId &&
            it->value("name", std::string()) == name.toStdString())
            return true;
    return false;
}

// Shared by creating and renaming, so both report a name clash with the same status and code.
FakeReply duplicateName(const QString &name) {
    return FakeReply::error(400, QStringLiteral("已有名为“%1”的 Workspace，请换一个名称").arg(name), QStringLiteral("DUPLICATE"));
}

// The check of the account password that deleting or leaving a workspace asks for: none when
// the body carries the caller's password.
std::optional<FakeReply> passwordRefusal(const FakeState &state, const Caller &c, const FakeJson &body) {
    // A password sent as anything but a string reads as empty, and so is reported as missing
    // rather than wrong.
    const QString password = fieldText(body, "password");
    if (password.isEmpty())
        return FakeReply::error(400, QStringLiteral("需要密码验证"), QStringLiteral("PASSWORD_REQUIRED"));
    if (state.users.value(c.userId).password != password)
        return FakeReply::error(400, QStringLiteral("密码错误"), QStringLiteral("INVALID_PASSWORD"));
    // An empty optional means the caller may go on; otherwise the route returns the contained
    // reply unchanged.
    return std::nullopt;
}

FakeReply notFound() { return FakeReply::error(404, QStringLiteral("Workspace 不存在"), QStringLiteral("NOT_FOUND")); }

// A route of the workspace whose id the path carries, for its members only: anyone else learns
// nothing of it.
using MemberHandler = std::function<FakeReply(const FakeRequest &, const Match &, const Caller &, qint64 workspaceId)>;
// Wraps a handler so that it runs only after the membership check and receives the parsed
// workspace id. The handler is copied into the lambda, but state is held by reference and must
// outlive the route. Role checks remain the work of each handler.
FakeBusinessServer::Handler membersOnly(const FakeState &state, MemberHandler handler) {
    return [&state, handler](const FakeRequest &r, const Match &m, const Caller &c) {
        const qint64 id = idAt(m);
        return state.isMember(id, c.userId) ? handler(r, m, c, id) : notFound();
    };
}
// A member whose role does not allow what they ask is refused with the one code the record
// routes give a role too, so that a client meets one refusal whatever the role was short of.
FakeReply roleRefused(const QString &message = QStringLiteral("权限不足")) {
    return FakeReply::error(403, message, QStringLiteral("PERMISSION_DENIED"));
}

const QString kMemberRefusal = QStringLiteral("权限不足，只有所有者和管理员可以管理成员");

// Besides the member routes, renaming a workspace and importing data are gated by this check.
bool managesMembers(const QString &role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

// An admin may manage editors and viewers; the owner anyone but themself.
bool mayManage(const QString &callerRole, const QString &targetRole) {
    // Tested first so that it holds for every caller, the owner included. Below it, an admin gets
    // true for an editor and false for another admin, and an editor or viewer gets false for any
    // target.
    if (targetRole == QLatin1String("owner"))
        return false;
    return callerRole == QLatin1String("owner") || (callerRole == QLatin1String("admin") && targetRole != QLatin1String("admin"));
}

// Devices with a heartbeat in the last minute, of one user.
QList<FakeDevice> onlineDevices(const FakeState &state, qint64 userId) {
    QList<FakeDevice> list;
    // The cutoff is taken once, so all devices are measured against the same moment. A heartbeat
    // exactly at the cutoff still counts as online.
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-60);
    for (const FakeDevice &d : state.devices)
        if (d.userId == userId && d.lastHeartbeat >= cutoff)
            list.append(d);
    return list;
}

// Joins the membership with the user's name. Callers pass user ids taken from the workspace's own
// member list, so that a membership is there to read.
FakeJson memberJson(FakeState &state, qint64 workspaceId, qint64 userId) {
    const FakeMembership &m = state.membership(workspaceId, userId);
    FakeJson j = FakeJson::object();
    j["id"] = m.id;
    j["workspace_id"] = workspaceId;
    j["user_id"] = userId;
    j["username"] = state.users.value(userId).username.toStdString();
    j["role"] = m.role.toStdString();
    // Without an inviter, both invited_by fields are left out rather than sent as null.
    if (m.invitedBy) {
        j["invited_by"] = *m.invitedBy;
        j["invited_by_username"] = state.users.value(*m.invitedBy).username.toStdString();
    }
    j["joined_at"] = m.joinedAt.toStdString();
    return j;
}

// Replaces the workspace's records by the tables of `data`; answers the imported counts.
FakeReply importData(FakeState &state, qint64 workspaceId, const Caller &caller, const FakeJson &data) {
    // The shape of every table is checked before the second loop clears anything, so a refusal
    // here leaves the stored records untouched. A table that is missing or null passes and counts
    // as empty.
    for (const char *table : kDataTables) {
        const FakeJson rows = data.value(table, FakeJson());
        if (!rows.is_null() && !rows.is_array())
            return FakeReply::error(400, QStringLiteral("数据格式无效"), QStringLiteral("VALIDATION_ERROR"));
        for (const FakeJson &row : rows)
            if (!row.is_object())
                return FakeReply::error(400, QStringLiteral("数据格式无效"), QStringLiteral("VALIDATION_ERROR"));
    }
    FakeJson before = FakeJson::object();
    FakeJson counts = FakeJson::object();
    QMap<QString, QMap<qint64, qint64>> newIds; // party table -> file id -> stored id
    // Taken once so that all records of one import carry the same creation time.
    const std::string now = FakeState::nowText().toStdString();
    for (const char *table : kDataTables) {
        // operator[] creates the table's map when the workspace has none yet, so the reference can
        // be filled directly.
        QMap<qint64, FakeJson> &stored = state.records[QString::fromLatin1(table)][workspaceId];
        // The old size must be read before the clear, since the change log reports it. A table the
        // file doesn't mention is cleared too: the import replaces everything and merges nothing.
        before[table] = stored.size();
        stored.clear();
        const FakeJson rows = data.value(table, FakeJson::array());
        // value() uses its default only for an absent key, so a table given as null arrives here
        // as null; the array test turns it into no rows.
        for (const FakeJson &row : rows.is_array() ? rows : FakeJson::array()) {
            FakeJson record = row;
            // One counter serves all the tables, so an imported record's id is new across the
            // whole import and not just within its table.
            const qint64 id = state.nextRecordId++;
            // Remembers the id the file used, for the references of later tables. A row without an
            // integer id is stored all the same, but nothing can refer to it. If an id occurs
            // twice in a table, the later row takes over the mapping.
            if (row.contains("id") && row["id"].is_number_integer())
                newIds[QString::fromLatin1(table)].insert(row["id"].get<qint64>(), id);
            record["id"] = id;
            // The records become the importing user's, whatever user id the file carried.
            record["userId"] = caller.userId;
            for (const auto &[key, party] : kPartyReferences)
                if (record.contains(key) && record[key].is_number_integer()) {
                    // The party tables come first in kDataTables, so by the time a purchase or
                    // sale is handled the map for its party is complete.
                    const auto &ids = newIds.value(QString::fromLatin1(party));
                    // Say the file's supplier 7 was stored as 120. A purchase with supplierId 7
                    // then gets 120, one with 0 keeps 0, and one naming a supplier 9 that isn't in
                    // the file gets null, so that it can't point at an unrelated record.
                    const qint64 fileId = record[key].get<qint64>();
                    // 0 is the books' mark of a party deleted meanwhile (a party delete leaves
                    // it): it is kept, as any other id of the file is mapped.
                    record[key] = fileId == 0 ? FakeJson(0) : ids.contains(fileId) ? FakeJson(ids.value(fileId)) : FakeJson();
                }
            // Product versions start again at 1, replacing any version in the file.
            if (QLatin1String(table) == QLatin1String("products"))
                record["version"] = 1;
            record["created_at"] = now;
            stored.insert(id, record);
        }
        // Every row was stored under an id of its own, so the map's size is the number of rows
        // imported.
        counts[table] = stored.size();
    }
    // Adds up the per-table counts; tables of 3, 0 and 5 records give 8. Every value must be a
    // number, which holds for both objects passed in.
    const auto total = [](const FakeJson &tables) {
        qint64 n = 0;
        for (const auto &[key, value] : tables.items())
            n += value.get<qint64>();
        return n;
    };
    // Gives the counts before and after the import the same shape, so the two sides of the log
    // entry can be compared field by field.
    const auto summary = [&workspaceId, &total](const FakeJson &tables) {
        FakeJson j = FakeJson::object();
        j["workspaceId"] = workspaceId;
        j["import_counts"] = tables;
        j["total_count"] = total(tables);
        return j;
    };
    // Logged only after all tables are replaced, because the new counts are complete only then. A
    // refused import returns earlier and leaves no entry.
    FakeRecords::logChange(state, workspaceId, caller, "COVER", "workspace_data", workspaceId, QStringLiteral("数据导入"),
                           summary(before), summary(counts),
                           QStringLiteral("导入数据（覆盖）：总计 %1 条").arg(total(counts)));
    FakeJson reply = FakeJson::object();
    reply["counts"] = counts;
    return FakeReply::ok(reply, QStringLiteral("导入成功"));
}

void registerWorkspaceCrud(FakeBusinessServer &server) {
    FakeState &state = server.state();

    server.route("GET", QStringLiteral("/api/workspaces"), [&state](const FakeRequest &, const auto &, const Caller &c) {
        FakeJson list = FakeJson::array();
        // Walks all workspaces and keeps those the caller belongs to, so a caller without any gets
        // an empty array.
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
        const QString name = fieldText(body, "name");
        const QString type = fieldText(body, "storage_type");
        // Trimming serves only this test: a name of blanks is refused, while the spaces around a
        // real name are stored as sent.
        if (name.trimmed().isEmpty())
            return FakeReply::error(400, QStringLiteral("Workspace 名称不能为空"), QStringLiteral("VALIDATION_ERROR"));
        if (type != QLatin1String("local") && type != QLatin1String("server"))
            return FakeReply::error(400, QStringLiteral("存储类型无效"), QStringLiteral("VALIDATION_ERROR"));
        // The caller is the owner of what they create, so the name has to be free among their own
        // workspaces only.
        if (nameTaken(state, c.userId, name))
            return duplicateName(name);
        return FakeReply::ok(state.addWorkspace(c.userId, name, type, fieldText(body, "description")), QStringLiteral("创建成功"));
    });

    server.route("PUT", QStringLiteral("/api/workspaces/(\\d+)"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &, const Caller &c, qint64 id) {
                     if (!managesMembers(state.roleOf(id, c.userId)))
                         return roleRefused();
                     const FakeJson body = r.json();
                     const QString name = fieldText(body, "name");
                     if (name.trimmed().isEmpty())
                         return FakeReply::error(400, QStringLiteral("Workspace 名称不能为空"),
                                                 QStringLiteral("VALIDATION_ERROR"));
                     // A reference into the stored map: the assignments below change the workspace
                     // itself, so every refusal has to come before them.
                     FakeJson &w = state.workspaces[id];
                     // Checked against the workspace's owner and not the caller, since an admin
                     // may be the one renaming. Passing the workspace's own id lets an update keep
                     // the current name, for instance to change only the description.
                     if (nameTaken(state, w.value("owner_id", qint64(0)), name, id))
                         return duplicateName(name);
                     w["name"] = name.toStdString();
                     // An omitted description keeps the stored one. The body is known to be an
                     // object here, as fieldText found a name in it.
                     if (body.contains("description"))
                         w["description"] = body["description"];
                     w["updated_at"] = FakeState::nowText().toStdString();
                     return FakeReply::ok(w, QStringLiteral("更新成功"));
                 }));

    server.route("POST", QStringLiteral("/api/workspaces/(\\d+)/delete"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &, const Caller &c, qint64 id) {
                     // The role is checked before the password, so an admin is told that only the
                     // owner may delete, whatever password was sent.
                     if (state.roleOf(id, c.userId) != QLatin1String("owner"))
                         return roleRefused(QStringLiteral("只有所有者可以删除 Workspace"));
                     if (auto refusal = passwordRefusal(state, c, r.json()))
                         return *refusal;
                     // The workspace, its member list and its memberships live in three maps under
                     // the same id and have to go together, or member data would remain for a
                     // workspace that is gone.
                     state.workspaces.remove(id);
                     state.workspaceMembers.remove(id);
                     state.memberships.remove(id);
                     return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
                 }));

    server.route("GET", QStringLiteral("/api/workspaces/(\\d+)/overview"),
                 membersOnly(state, [&state](const FakeRequest &, const Match &, const Caller &, qint64 id) {
                     FakeJson data = FakeJson::object();
                     // value() returns an empty map for a missing table or workspace, so the count
                     // is 0 and reading the overview adds no entries to the state.
                     for (const QString &key : kOverviewKeys)
                         data[key.toStdString()] = state.records.value(key).value(id).size();
                     return FakeReply::ok(data);
                 }));

    // The body is a workspace data file, {"exportInfo", "data"} (a restore adds "source"):
    // the workspace's records are replaced by the file's, under new ids.
    server.route("POST", QStringLiteral("/api/workspaces/(\\d+)/import-data"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &, const Caller &c, qint64 id) {
                     if (!managesMembers(state.roleOf(id, c.userId)))
                         return roleRefused();
                     const FakeJson body = r.json();
                     // importData calls value() on this part, which throws on anything but an
                     // object, so the type has to be settled here.
                     if (!body.is_object() || !body.contains("data") || !body["data"].is_object())
                         return FakeReply::error(400, QStringLiteral("数据格式无效"), QStringLiteral("VALIDATION_ERROR"));
                     // The file's content is checked before importData runs, because that call
                     // starts clearing the stored tables once its own shape check has passed.
                     if (auto refusal = FakeImportCheck::refusal(body["data"]))
                         return *refusal;
                     return importData(state, id, c, body["data"]);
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
                         // The device list is built once per member, so the online flag, the count
                         // and the heartbeat in one entry agree with each other.
                         const QList<FakeDevice> devices = onlineDevices(state, userId);
                         FakeJson s = FakeJson::object();
                         s["user_id"] = userId;
                         s["username"] = state.users.value(userId).username.toStdString();
                         s["role"] = state.roleOf(id, userId).toStdString();
                         s["online"] = !devices.isEmpty();
                         s["device_count"] = devices.size();
                         // An offline member has no last_heartbeat key at all. The test also keeps
                         // first() from being called on an empty list.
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
                         // Created as an array and not a null value, so that a member with no
                         // device online still answers an empty list.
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
                         // Derived from the same list that is sent, so the flag and the count
                         // always match the devices shown.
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
                         return roleRefused(kMemberRefusal);
                     const FakeJson body = r.json();
                     const QString role = fieldText(body, "role");
                     // An owner role, an unknown one and a missing one all end here with 400,
                     // before the user name is even looked up.
                     if (!kAssignableRoles.contains(role))
                         return FakeReply::error(400, QStringLiteral("角色无效"), QStringLiteral("VALIDATION_ERROR"));
                     // The role offered is treated as the target's role: an admin may invite an
                     // editor or a viewer, but only the owner may invite an admin.
                     if (!mayManage(callerRole, role))
                         return roleRefused(kMemberRefusal);
                     const auto invitee = state.userByName(fieldText(body, "username"));
                     if (!invitee)
                         return FakeReply::error(404, QStringLiteral("用户不存在"), QStringLiteral("NOT_FOUND"));
                     // Users are invited only once they allowed it in their settings.
                     if (state.settingsOf(invitee->id).value("allow_workspace_invite", 0) != 1)
                         return FakeReply::error(403, QStringLiteral("该用户未开启被邀请功能"), QStringLiteral("FORBIDDEN"));
                     // Stops a second membership for the same user; a changed role goes through
                     // the PUT route instead.
                     if (state.isMember(id, invitee->id))
                         return FakeReply::error(400, QStringLiteral("该用户已是成员"), QStringLiteral("DUPLICATE"));
                     // The caller is passed along as the inviter. All refusals lie above this
                     // line, so a refused invitation adds no member and doesn't mark the workspace
                     // as shared.
                     state.addMember(id, invitee->id, role, c.userId);
                     state.workspaces[id]["is_shared"] = true;
                     return FakeReply::ok(nullptr, QStringLiteral("邀请成功"));
                 }));

    server.route("PUT", QStringLiteral("/api/workspaces/(\\d+)/members/(\\d+)"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &m, const Caller &c, qint64 id) {
                     const qint64 target = idAt(m, 2);
                     const QString callerRole = state.roleOf(id, c.userId);
                     if (!managesMembers(callerRole))
                         return roleRefused(kMemberRefusal);
                     // Has to come before the role checks below, which read the target's role and
                     // need an existing membership for it.
                     if (!state.isMember(id, target))
                         return FakeReply::error(404, QStringLiteral("成员不存在"), QStringLiteral("NOT_FOUND"));
                     const QString role = fieldText(r.json(), "role");
                     if (!kAssignableRoles.contains(role))
                         return FakeReply::error(400, QStringLiteral("角色无效"), QStringLiteral("VALIDATION_ERROR"));
                     // Both the present and the new role must be within the caller's reach. An
                     // admin may turn a viewer into an editor, but can't demote another admin
                     // (first test) or raise an editor to admin (second test). The owner's role
                     // can't be changed even by the owner.
                     if (!mayManage(callerRole, state.roleOf(id, target)) || !mayManage(callerRole, role))
                         return roleRefused(kMemberRefusal);
                     // Writes through the reference into the stored membership, so the new role
                     // applies from the next request on.
                     state.membership(id, target).role = role;
                     return FakeReply::ok(nullptr, QStringLiteral("角色已更新"));
                 }));

    server.route("DELETE", QStringLiteral("/api/workspaces/(\\d+)/members/(\\d+)"),
                 membersOnly(state, [&state](const FakeRequest &r, const Match &m, const Caller &c, qint64 id) {
                     const qint64 target = idAt(m, 2);
                     if (!state.isMember(id, target))
                         return FakeReply::error(404, QStringLiteral("成员不存在"), QStringLiteral("NOT_FOUND"));
                     const QString callerRole = state.roleOf(id, c.userId);
                     // Removing oneself is leaving and skips mayManage, so editors, viewers and
                     // admins can all go, though none of them could remove someone of their own
                     // role.
                     if (target == c.userId) {
                         // The owner can't leave, which keeps every workspace from losing the one
                         // role that may delete it.
                         if (callerRole == QLatin1String("owner"))
                             return FakeReply::error(400, QStringLiteral("所有者不能退出 Workspace"),
                                                     QStringLiteral("VALIDATION_ERROR"));
                         // Only leaving asks for the password; removing another member rests on
                         // the caller's role alone.
                         if (auto refusal = passwordRefusal(state, c, r.json()))
                             return *refusal;
                     } else if (!mayManage(callerRole, state.roleOf(id, target))) {
                         // Reached by editors and viewers removing anyone else, by admins removing
                         // another admin, and by anyone trying to remove the owner.
                         return roleRefused(kMemberRefusal);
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
        // Refuses arrays, plain values and the like, so the lookups by key below always work on an
        // object.
        if (!body.is_object())
            return FakeReply::error(400, QStringLiteral("数据格式无效"), QStringLiteral("VALIDATION_ERROR"));
        // All values are checked before the first is stored, so an update is applied whole or not
        // at all: a valid model name sent with a flag of 2 is refused and the model stays as it
        // was.
        for (const auto &[key, type] : kSettingsKeys)
            if (body.contains(key) && !hasType(body[key], type))
                return FakeReply::error(400, QStringLiteral("设置值无效: %1").arg(QLatin1String(key)),
                                        QStringLiteral("VALIDATION_ERROR"));
        // A reference to the stored settings, so the changes below last and the reply shows the
        // result, untouched keys included.
        FakeJson &settings = state.settingsOf(c.userId);
        for (const auto &[key, type] : kSettingsKeys) {
            if (!body.contains(key))
                continue;
            // A cleared key is left out of the stored settings, as the server answers unset keys.
            if (body[key].is_null())
                settings.erase(key);
            else
                settings[key] = body[key];
        }
        // Set on every accepted update, even when the body held none of the known keys.
        settings["updated_at"] = FakeState::nowText().toStdString();
        return FakeReply::ok(settings, QStringLiteral("设置已更新"));
    });
}
