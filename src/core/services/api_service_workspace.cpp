// ApiService's workspace context: which workspace is current, whether it is local, and the
// local mirror of a local workspace's registration.
#include "services/api_service.h"

#include "models/workspace.h"
#include "repositories/local_workspace_table.h"
#include "services/auth_service.h"
#include "services/preferences.h"

namespace {

const QString kWorkspaceIdKey = QStringLiteral("current_workspace_id");
const QString kWorkspaceTypeKey = QStringLiteral("current_workspace_storage_type");
const QString kWorkspaceNameKey = QStringLiteral("current_workspace_name");
const QString kWorkspaceServerIdKey = QStringLiteral("current_workspace_server_id");
const QString kWorkspaceServerOriginKey = QStringLiteral("current_workspace_server_origin");

// A text value under the first present key; anything else (absent, a number, an object)
// reads as no text, so an odd answer never fails a caller that only asks "is it local?".
// The local row as callers read it: every column present, an empty one as null.
Json rowMap(const Workspace &workspace) {
    const Json present = workspace.toJson();
    Json map = Json::object();
    for (const char *key : {"id", "name", "description", "ownerId", "storage_type", "is_shared", "created_at", "updated_at"}) {
        const auto it = present.find(key);
        map[key] = it == present.end() ? Json() : *it;
    }
    return map;
}

// Mirrors a local workspace's registration on the server at `origin` into the local tables,
// when it is the signed-in user's own and none of the user's rows stands for it yet (a row of
// another server with the same id does not); returns the row as stored (its books may have
// been given a key of their own), or none when nothing was written.
QCoro::Task<std::optional<Workspace>> mirrorLocalWorkspace(qint64 id, Json data, QString origin) {
    const auto username = AuthService::instance().getCurrentUsername();
    if (!username)
        co_return std::nullopt;
    if (const std::optional<qint64> localUserId = co_await LocalWorkspaceTable::signedInOwnerId()) {
        const bool alreadyMirrored = bool(co_await LocalWorkspaceTable::findRegistered(id, *localUserId, origin));
        if (alreadyMirrored)
            co_return std::nullopt;
    }
    Workspace workspace = Workspace::fromJson(data);
    workspace.id = id;
    workspace.serverId.reset();
    workspace.serverOrigin = origin;
    // The signed-in user's own id: the cached record, else the server's answer for "me".
    std::optional<qint64> selfId;
    if (const auto cached = AuthService::instance().getCachedUserInfo(); cached && cached->username == *username)
        selfId = cached->id;
    else
        selfId = (co_await AuthService::instance().getCurrentUser()).id;
    if (*selfId != workspace.ownerId)
        co_return std::nullopt; // somebody else's local workspace is not copied into this user's file
    Workspace stored = co_await LocalWorkspaceTable::insertMirror(workspace, *username, workspace.ownerId);
    qInfo().noquote() << QStringLiteral("✓ 本地 Workspace 信息已同步到本地数据库");
    co_return stored;
}

} // namespace

std::optional<qint64> ApiService::getWorkspaceId() const { return Preferences::instance().getInt(kWorkspaceIdKey); }

void ApiService::setWorkspaceId(std::optional<qint64> id, const QString &name, std::optional<QString> storageType) {
    Preferences &prefs = Preferences::instance();
    prefs.remove(kWorkspaceServerIdKey);
    prefs.remove(kWorkspaceServerOriginKey);
    if (!id) {
        prefs.remove(kWorkspaceIdKey);
        prefs.remove(kWorkspaceTypeKey);
        prefs.remove(kWorkspaceNameKey);
        return;
    }
    prefs.setString(kWorkspaceIdKey, QString::number(*id));
    if (storageType)
        prefs.setString(kWorkspaceTypeKey, *storageType);
    prefs.setString(kWorkspaceNameKey, name);
}

void ApiService::setCurrentWorkspace(const Workspace &workspace) {
    setWorkspaceId(workspace.id, workspace.name, workspace.storage_type);
    if (workspace.serverId)
        Preferences::instance().setString(kWorkspaceServerIdKey, QString::number(*workspace.serverId));
    if (workspace.isLocal() && workspace.serverOrigin)
        Preferences::instance().setString(kWorkspaceServerOriginKey, *workspace.serverOrigin);
}

std::optional<WorkspaceTarget> ApiService::currentWorkspaceTarget() const {
    const std::optional<qint64> id = getWorkspaceId();
    if (!id)
        return std::nullopt;
    return WorkspaceTarget{*id, getWorkspaceStorageType() == QStringLiteral("local")};
}

std::optional<qint64> ApiService::currentRegistrationId() const {
    // Its id names another workspace, or none, on any other server than its own.
    if (const std::optional<QString> origin = Preferences::instance().getString(kWorkspaceServerOriginKey);
        origin && !WorkspaceKey::sameServer(*origin, serverOrigin()))
        return std::nullopt;
    if (const std::optional<qint64> serverId = Preferences::instance().getInt(kWorkspaceServerIdKey))
        return serverId;
    const std::optional<qint64> id = getWorkspaceId();
    // A key below zero keys local books only; the server never gave it.
    if (id && *id <= 0)
        return std::nullopt;
    return id;
}

std::optional<QString> ApiService::getWorkspaceStorageType() const {
    return Preferences::instance().getString(kWorkspaceTypeKey);
}

QString ApiService::serverOrigin() const { return WorkspaceKey::originOf(_baseUrl); }

std::optional<WorkspaceKey> ApiService::currentWorkspaceKey() const {
    const std::optional<qint64> id = getWorkspaceId();
    const std::optional<QString> type = getWorkspaceStorageType();
    if (!id || !type)
        return std::nullopt;
    if (*type == QStringLiteral("local"))
        return WorkspaceKey::local(*id);
    if (*type == QStringLiteral("server"))
        return WorkspaceKey::server(*id, _baseUrl);
    return std::nullopt;
}

QCoro::Task<std::optional<WorkspaceKey>> ApiService::resolveCurrentWorkspaceKey() {
    if (!getWorkspaceId())
        co_return std::nullopt;
    if (!getWorkspaceStorageType())
        co_await getCurrentWorkspace(); // stores the storage type it finds
    // Looked up again: tests replace the instance, and a wait may outlive this one.
    co_return ApiService::instance().currentWorkspaceKey();
}

std::optional<QString> ApiService::getCachedWorkspaceName() const {
    return Preferences::instance().getString(kWorkspaceNameKey);
}

QCoro::Task<bool> ApiService::isLocalWorkspace() {
    std::optional<QString> type = getWorkspaceStorageType();
    if (!type) {
        const auto workspace = co_await getCurrentWorkspace();
        if (!workspace)
            co_return false;
        type = JsonUtils::textAt(*workspace, {"storage_type", "storageType"});
    }
    co_return type == QStringLiteral("local");
}

QCoro::Task<std::optional<Json>> ApiService::getCurrentWorkspace() {
    try {
        co_return co_await readCurrentWorkspace();
    } catch (const std::exception &e) {
        qInfo().noquote() << QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Json>> ApiService::readCurrentWorkspace() {
    const auto id = getWorkspaceId();
    if (!id)
        co_return std::nullopt;
    const auto type = getWorkspaceStorageType();
    if (type == QStringLiteral("server"))
        co_return co_await fetchWorkspaceFromServer(*id);
    const bool localOnly = type == QStringLiteral("local");
    std::optional<QString> localFailure;
    try {
        const std::optional<Workspace> row = co_await LocalWorkspaceTable::find(*id);
        if (row && (!localOnly || row->isLocal())) {
            const Json map = rowMap(*row);
            if (!localOnly)
                Preferences::instance().setString(kWorkspaceTypeKey, JsonUtils::textAt(map, {"storage_type"}));
            co_return map;
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("从本地数据库获取 Workspace 信息失败: ") + failureCause(e);
        localFailure = failureTextForm(e);
    }
    if (localOnly) {
        if (localFailure)
            throw ApiError::unknown(QStringLiteral("无法获取 Workspace 信息：") + *localFailure);
        co_return std::nullopt;
    }
    co_return co_await fetchWorkspaceFromServer(*id);
}

QCoro::Task<std::optional<Json>> ApiService::getWorkspaceFromServer(qint64 id) {
    try {
        co_return co_await fetchWorkspaceFromServer(id);
    } catch (const std::exception &) {
        co_return std::nullopt; // why is on the console
    }
}

QCoro::Task<std::optional<Json>> ApiService::fetchWorkspaceFromServer(qint64 id) {
    Json workspace;
    const QString origin = serverOrigin(); // the server asked, as the request goes out
    try {
        const QString path = QStringLiteral("/api/workspaces/%1").arg(id);
        const auto response = co_await get(path);
        if (!response.success || !response.data || !response.data->is_object())
            co_return std::nullopt;
        workspace = *response.data;
    } catch (const std::exception &e) {
        // Why the record could not be read goes with the failure, up to whoever shows it.
        qInfo().noquote() << QStringLiteral("从服务器获取 Workspace 信息失败: ") + failureCause(e);
        const ApiError *api = dynamic_cast<const ApiError *>(&e);
        throw ApiError(QStringLiteral("无法获取 Workspace 信息：") + failureTextForm(e),
                       api ? api->errorCode : std::optional<QString>(ErrorCodes::unknown), api ? api->statusCode : std::nullopt);
    }
    const QString type = JsonUtils::textAt(workspace, {"storage_type", "storageType"});
    if (!type.isEmpty())
        Preferences::instance().setString(kWorkspaceTypeKey, type);
    if (type == QStringLiteral("local")) {
        try {
            const std::optional<Workspace> stored = co_await mirrorLocalWorkspace(id, workspace, origin);
            // Books of another workspace of the file had this id: this one's were given a key
            // of their own, which is the current workspace from now on.
            if (stored && stored->id != id && getWorkspaceId() == id) {
                setCurrentWorkspace(*stored);
                co_return rowMap(*stored);
            }
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("同步本地 Workspace 到数据库失败: ") + QString::fromUtf8(e.what());
        }
    }
    co_return workspace;
}
