/*
 * Finds users by name or token and creates workspaces in the in-memory state. Lookups return
 * copies or nothing, and a new workspace is entered in both workspaces and workspaceMembers under
 * one id.
 */
#include "fake_state.h"

std::optional<FakeUser> FakeState::userByName(const QString &username) const {
    // Only the searched name is trimmed, so a stored name matches only if it has no blanks around
    // it.
    const QString key = userNameKey(username);
    for (const FakeUser &u : users)
        if (u.username.compare(key, Qt::CaseInsensitive) == 0)
            return u;
    return std::nullopt;
}

std::optional<qint64> FakeState::userIdForToken(const QString &token) const {
    const auto it = tokens.constFind(token);
    // A token whose user is gone from users counts as unknown.
    if (it == tokens.constEnd() || !users.contains(*it))
        return std::nullopt;
    return *it;
}

nlohmann::ordered_json FakeState::addWorkspace(qint64 ownerId, const QString &name, const QString &storageType,
                                               const QString &description) {
    const qint64 id = nextWorkspaceId++;
    nlohmann::ordered_json w = nlohmann::ordered_json::object();
    w["id"] = id;
    w["name"] = name.toStdString();
    // An empty description is stored as JSON null, not as "".
    w["description"] = description.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(description.toStdString());
    w["owner_id"] = ownerId;
    w["storage_type"] = storageType.toStdString();
    w["is_shared"] = false;
    w["created_at"] = nowText().toStdString();
    w["updated_at"] = nowText().toStdString();
    workspaces.insert(id, w);
    workspaceMembers[id] = {ownerId};
    return w;
}

QString FakeState::nowText() { return QDateTime::currentDateTime().toString(Qt::ISODateWithMs); }
