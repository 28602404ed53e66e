// The member and settings data of the fake server.
#include "fake_state.h"

// The member list holds a user once, but the membership record is replaced on every call: adding a
// present member again gives them a new id, role and join time.
void FakeState::addMember(qint64 workspaceId, qint64 userId, const QString &role, std::optional<qint64> invitedBy) {
    QList<qint64> &members = workspaceMembers[workspaceId];
    if (!members.contains(userId))
        members.append(userId);
    FakeMembership m;
    m.id = nextMembershipId++;
    m.role = role;
    m.invitedBy = invitedBy;
    m.joinedAt = nowText();
    memberships[workspaceId][userId] = m;
}

// Clears both places: isMember() reads the list, and a record left behind would hand its old id
// and role back through membership().
void FakeState::removeMember(qint64 workspaceId, qint64 userId) {
    workspaceMembers[workspaceId].removeAll(userId);
    memberships[workspaceId].remove(userId);
}

bool FakeState::isMember(qint64 workspaceId, qint64 userId) const {
    return workspaces.contains(workspaceId) && workspaceMembers.value(workspaceId).contains(userId);
}

// Creates and stores a record on first demand, so later calls return the same id. It does not
// check membership itself; roleOf() does that first. The workspace must exist, since value()
// throws on JSON that is not an object.
FakeMembership &FakeState::membership(qint64 workspaceId, qint64 userId) {
    QMap<qint64, FakeMembership> &byUser = memberships[workspaceId];
    auto it = byUser.find(userId);
    if (it == byUser.end()) {
        const nlohmann::ordered_json &w = workspaces[workspaceId];
        FakeMembership m;
        m.id = nextMembershipId++;
        m.role = w.value("owner_id", qint64(0)) == userId ? QStringLiteral("owner") : QStringLiteral("editor");
        m.joinedAt = QString::fromStdString(w.value("created_at", std::string()));
        it = byUser.insert(userId, m);
    }
    return *it;
}

// The membership check comes first, so asking about a non-member gives an empty string and creates
// no record.
QString FakeState::roleOf(qint64 workspaceId, qint64 userId) {
    return isMember(workspaceId, userId) ? membership(workspaceId, userId).role : QString();
}

nlohmann::ordered_json &FakeState::settingsOf(qint64 userId) {
    auto it = settings.find(userId);
    if (it != settings.end())
        return *it;
    // Keys without a value (the API key, the last backup time) are left out, not null.
    nlohmann::ordered_json s = nlohmann::ordered_json::object();
    s["id"] = userId;
    s["user_id"] = userId;
    s["deepseek_model"] = "deepseek-chat";
    s["deepseek_temperature"] = 0.4;
    s["deepseek_max_tokens"] = 4000;
    s["dark_mode"] = 0;
    s["auto_backup_enabled"] = 0;
    s["auto_backup_interval"] = 15;
    s["auto_backup_max_count"] = 20;
    s["show_online_devices"] = 1;
    s["show_online_users"] = 1;
    s["notify_device_online"] = 1;
    s["notify_device_offline"] = 1;
    s["notify_workspace_updates"] = 1;
    s["allow_workspace_invite"] = 0;
    s["show_reasoning_content"] = 1;
    s["created_at"] = nowText().toStdString();
    s["updated_at"] = nowText().toStdString();
    // Refers to the stored copy, not the local one, so what a caller changes through it is kept.
    return *settings.insert(userId, s);
}
