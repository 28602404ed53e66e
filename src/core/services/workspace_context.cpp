// The current workspace: which one it is, whether it is local, and the local mirror of a local
// workspace's registration.
#include "database/database_helper.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"

namespace {

// Preference holding the storage type last learned. Both the local lookup and the server read
// write it, so later calls can choose their source without searching again.
const QString kTypeKey = QStringLiteral("current_workspace_storage_type");

// The `workspaces` row as the map the callers read.
Json workspaceRowJson(const Row &row) {
    Json j = Json::object();
    // The row must carry a non-null integer id, because it is dereferenced without a fallback. The
    // other columns tolerate NULL: the name becomes "", the owner 0, and the description and times
    // become JSON null.
    j["id"] = *row.integer(QStringLiteral("id"));
    j["name"] = JsonUtils::toStd(row.text(QStringLiteral("name")).value_or(QString()));
    const auto description = row.text(QStringLiteral("description"));
    j["description"] = description ? Json(JsonUtils::toStd(*description)) : Json();
    j["ownerId"] = row.integer(QStringLiteral("ownerId")).value_or(0);
    j["storage_type"] = JsonUtils::toStd(row.text(QStringLiteral("storage_type")).value_or(QString()));
    j["is_shared"] = row.integer(QStringLiteral("is_shared")).value_or(0) == 1;
    for (const char *key : {"created_at", "updated_at"}) {
        const auto t = row.text(QString::fromLatin1(key));
        j[key] = t ? Json(JsonUtils::toStd(*t)) : Json();
    }
    return j;
}

// With `localOnly` a row of another storage type counts as not found; without it the id alone
// decides.
QCoro::Task<std::optional<Row>> localWorkspaceRow(qint64 id, bool localOnly) {
    co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
    // The job captures by value because it runs through the database helper while this coroutine
    // is suspended.
    auto job = [id, localOnly](Db &d) {
        return localOnly ? d.queryFirst(QStringLiteral("SELECT * FROM workspaces WHERE id = ? AND storage_type = 'local'"), {id})
                         : d.queryFirst(QStringLiteral("SELECT * FROM workspaces WHERE id = ?"), {id});
    };
    co_return co_await DatabaseHelper::instance().run(job);
}

// The text under the first matching key. A missing key and a value that is not a string both give
// an empty text, so callers test `isEmpty()` for either case.
QString textOf(const Json &object, std::initializer_list<const char *> keys) {
    const Json *v = JsonUtils::find(object, keys);
    return v && v->is_string() ? JsonUtils::toQString(v->get<std::string>()) : QString();
}

// Mirrors a local workspace's registration into the local tables, when it is the signed-in
// user's own and not mirrored yet.
QCoro::Task<> mirrorLocalWorkspace(qint64 id, Json workspace) {
    const auto username = AuthService::instance().getCurrentUsername();
    if (!username)
        co_return;
    // Looked up by id alone, so a row of any storage type counts as mirrored. An existing row is
    // left as it is; nothing here updates it.
    const bool alreadyMirrored = bool(co_await localWorkspaceRow(id, false));
    if (alreadyMirrored)
        co_return;
    const Json *ownerValue = JsonUtils::find(workspace, {"ownerId", "owner_id"});
    // Without an integer owner id the ownership test below cannot be made, so nothing is copied.
    // An id sent as text, such as "42", also stops here.
    if (!ownerValue || !ownerValue->is_number_integer())
        co_return;
    const qint64 ownerId = ownerValue->get<qint64>();
    // The signed-in user's own id: the cached record, else the server's answer for "me".
    std::optional<qint64> selfId;
    // The cached record counts only when its user name matches the signed-in one; a record left
    // from another account would compare the wrong id. A failure of the server call leaves this
    // coroutine as an exception and is caught in `_getWorkspaceFromServer`.
    if (const auto cached = AuthService::instance().getCachedUserInfo(); cached && cached->username == *username)
        selfId = cached->id;
    else
        selfId = (co_await AuthService::instance().getCurrentUser()).id;
    if (*selfId != ownerId)
        co_return; // somebody else's local workspace is not copied into this user's file

    const QString name = textOf(workspace, {"name"});
    const Json *descriptionValue = JsonUtils::find(workspace, {"description"});
    // An absent or non-text description is stored as SQL NULL, while an empty text stays an empty
    // text.
    const QVariant description =
        descriptionValue && descriptionValue->is_string() ? QVariant(JsonUtils::toQString(descriptionValue->get<std::string>())) : QVariant();
    const Json *shared = JsonUtils::find(workspace, {"is_shared", "isShared"});
    // Only a JSON `true` gives 1; a numeric 1 gives 0.
    const int isShared = shared && shared->is_boolean() && shared->get<bool>() ? 1 : 0;
    const QString createdAt = textOf(workspace, {"created_at", "createdAt"});
    const QString updatedAt = textOf(workspace, {"updated_at", "updatedAt"});
    const QString user = *username;
    auto job = [id, ownerId, user, name, description, isShared, createdAt, updatedAt](Db &d) {
        // The row is owned by the user name's local id; a name without a local row gets one
        // under the user's server id.
        qint64 localOwnerId = ownerId;
        // For a server id of 42, a local `users` row with this name and id 7 makes the workspace's
        // owner 7. With no such row, a user with id 42 is inserted and the owner stays 42.
        if (const auto userRow = d.queryFirst(QStringLiteral("SELECT id FROM users WHERE username = ?"), {user}))
            localOwnerId = userRow->integer(QStringLiteral("id")).value_or(ownerId);
        else
            d.insert(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {ownerId, user});
        // The type is written as 'local', so the `localOnly` lookup finds this row from now on.
        // Empty names and times go in as NULL.
        d.insert(QStringLiteral("INSERT INTO workspaces (id, name, description, ownerId, storage_type, is_shared, created_at, "
                                "updated_at) VALUES (?, ?, ?, ?, 'local', ?, ?, ?)"),
                 {id, name.isEmpty() ? QVariant() : QVariant(name), description, localOwnerId, isShared,
                  createdAt.isEmpty() ? QVariant() : QVariant(createdAt), updatedAt.isEmpty() ? QVariant() : QVariant(updatedAt)});
    };
    // One transaction covers both inserts, so a failed workspace insert does not leave a new user
    // row behind.
    co_await DatabaseHelper::instance().transaction(job);
    qInfo().noquote() << QStringLiteral("✓ 本地 Workspace 信息已同步到本地数据库");
}

} // namespace

// A stored type answers at once. Otherwise the workspace is loaded, and no workspace, or one
// without a type, counts as not local.
QCoro::Task<bool> ApiService::isLocalWorkspace() {
    std::optional<QString> type = getWorkspaceStorageType();
    if (!type) {
        const auto workspace = co_await getCurrentWorkspace();
        if (!workspace)
            co_return false;
        type = JsonUtils::optString(*workspace, {"storage_type", "storageType"});
    }
    co_return type == QStringLiteral("local");
}

// The stored type picks the source: "server" goes straight to the server, "local" reads only the
// local table, and anything else tries the local table first and then the server.
QCoro::Task<std::optional<Json>> ApiService::getCurrentWorkspace() {
    const auto id = getWorkspaceId();
    if (!id)
        co_return std::nullopt;
    const auto type = getWorkspaceStorageType();
    if (type == QStringLiteral("server"))
        co_return co_await _getWorkspaceFromServer(*id);
    const bool localOnly = type == QStringLiteral("local");
    try {
        const auto row = co_await localWorkspaceRow(*id, localOnly);
        if (row) {
            // Remembers the type found, so the next call takes the direct path for it. With
            // `localOnly` the type is already known.
            if (!localOnly)
                Preferences::instance().setString(kTypeKey, row->text(QStringLiteral("storage_type")).value_or(QString()));
            co_return workspaceRowJson(*row);
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("从本地数据库获取 Workspace 信息失败: ") + QString::fromUtf8(e.what());
    }
    // A workspace known to be local is not asked of the server, even when the local read failed or
    // found no row.
    if (localOnly)
        co_return std::nullopt;
    co_return co_await _getWorkspaceFromServer(*id);
}

// Failures are logged or turned into `nullopt` rather than thrown. A successful read also updates
// the stored type and, for a local workspace, the local mirror.
QCoro::Task<std::optional<Json>> ApiService::_getWorkspaceFromServer(qint64 id) {
    Json workspace;
    try {
        const QString path = QStringLiteral("/api/workspaces/%1").arg(id);
        const auto response = co_await get(path);
        if (!response.success || !response.data || !response.data->is_object())
            co_return std::nullopt;
        workspace = *response.data;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("从服务器获取 Workspace 信息失败: ") + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
    const QString type = textOf(workspace, {"storage_type", "storageType"});
    // An answer without a type leaves the stored one untouched instead of blanking it.
    if (!type.isEmpty())
        Preferences::instance().setString(kTypeKey, type);
    if (type == QStringLiteral("local")) {
        // Mirroring has its own handler so that a database or user lookup failure is only logged
        // and the workspace already fetched is still returned.
        try {
            co_await mirrorLocalWorkspace(id, workspace);
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("同步本地 Workspace 到数据库失败: ") + QString::fromUtf8(e.what());
        }
    }
    co_return workspace;
}
