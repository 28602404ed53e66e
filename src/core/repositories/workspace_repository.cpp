#include "repositories/workspace_repository.h"

#include "database/database_error.h"
#include "database/database_helper.h"
#include "repositories/local_workspace_table.h"
#include "repositories/server_envelope.h"
#include "services/auth_service.h"
#include "utils/failure.h"

namespace {
QString workspacePath(qint64 id, const char *rest = "") {
    return QStringLiteral("/api/workspaces/") + QString::number(id) + QString::fromLatin1(rest);
}

QString failureText(const std::exception &e) { return QString::fromUtf8(e.what()); }

ApiError notFoundError() {
    return ApiError(QStringLiteral("Workspace 不存在或无权限访问"), QString(ErrorCodes::notFound));
}

// Its server id names another workspace, or none, on any server but its own: nothing about it
// is sent to the signed-in one.
ApiError registeredElsewhereError(const QString &origin) {
    return ApiError(QStringLiteral("该本地 Workspace 登记在另一台服务器（%1）上，请登录该服务器后再修改").arg(origin),
                    QString(ErrorCodes::otherServer));
}

// What went wrong with the local file, for the user: the file's own problem when it has one
// (full disk, read-only, damaged), else the cause's text.
QString localFailureText(const std::exception &e) {
    if (const auto *database = dynamic_cast<const DatabaseError *>(&e); database && database->userMessage())
        return *database->userMessage();
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->message;
    return failureText(e);
}

// Whether the change-password request was refused for its password by the server itself. A
// failure to reach the server, a time-out, a server fault or an unreadable answer says nothing
// about the password and is reported as it is.
bool isPasswordRefusal(const ApiError &e) {
    if (e.isNetworkError() || e.isTimeoutError() || e.errorCode == ErrorCodes::unknown ||
        e.statusCode.value_or(0) >= 500)
        return false;
    return e.errorCode == ErrorCodes::invalidPassword || e.message.contains(QStringLiteral("密码"));
}
} // namespace

WorkspaceRepository::WorkspaceRepository() : _api(ApiService::instance()) {}

// ---- Public operations: each runs its body under its failure text ----

QCoro::Task<QList<Workspace>> WorkspaceRepository::getWorkspaces() {
    return withFailureText(_getWorkspaces(), QStringLiteral("获取 Workspace 列表失败"));
}

QCoro::Task<Workspace> WorkspaceRepository::getWorkspace(WorkspaceTarget workspace) {
    return withFailureText(_getWorkspace(workspace), QStringLiteral("获取 Workspace 详情失败"));
}

QCoro::Task<Workspace> WorkspaceRepository::createWorkspace(WorkspaceCreate body) {
    return withFailureText(_createWorkspace(std::move(body)), QStringLiteral("创建 Workspace 失败"));
}

QCoro::Task<Workspace> WorkspaceRepository::updateWorkspace(WorkspaceTarget workspace, WorkspaceUpdate body) {
    return withFailureText(_updateWorkspace(workspace, std::move(body)), QStringLiteral("更新 Workspace 失败"));
}

QCoro::Task<> WorkspaceRepository::deleteWorkspace(WorkspaceTarget workspace, QString password) {
    return withFailureText(_deleteWorkspace(workspace, std::move(password)), QStringLiteral("删除 Workspace 失败"));
}

QCoro::Task<WorkspaceOverview> WorkspaceRepository::getWorkspaceOverview(qint64 id) {
    return withFailureText(_getWorkspaceOverview(id), QStringLiteral("获取 Workspace 概览失败"));
}

QCoro::Task<Json> WorkspaceRepository::importWorkspaceData(qint64 id, Json data, std::chrono::milliseconds timeout) {
    return withFailureText(_importWorkspaceData(id, std::move(data), timeout), QStringLiteral("导入数据失败"));
}

QCoro::Task<QList<WorkspaceMember>> WorkspaceRepository::getWorkspaceMembers(qint64 workspaceId) {
    return withFailureText(_getList(workspacePath(workspaceId, "/members"), &WorkspaceMember::fromJson),
                           QStringLiteral("获取 Workspace 成员列表失败"));
}

QCoro::Task<QList<WorkspaceMemberOnlineStatus>> WorkspaceRepository::getWorkspaceMemberOnlineStatus(qint64 workspaceId) {
    return withFailureText(_getList(workspacePath(workspaceId, "/members/online-status"),
                                    &WorkspaceMemberOnlineStatus::fromJson),
                           QStringLiteral("获取成员在线状态失败"));
}

QCoro::Task<QList<WorkspaceMemberOnlineDetail>>
WorkspaceRepository::getWorkspaceMemberOnlineDetails(qint64 workspaceId) {
    return withFailureText(_getList(workspacePath(workspaceId, "/members/online-details"),
                                    &WorkspaceMemberOnlineDetail::fromJson),
                           QStringLiteral("获取 Workspace 成员在线详情失败"));
}

QCoro::Task<> WorkspaceRepository::inviteMember(qint64 workspaceId, WorkspaceInviteRequest request) {
    return withFailureText(_send("POST", workspacePath(workspaceId, "/members/invite"), request.toJson()),
                           QStringLiteral("邀请成员失败"));
}

QCoro::Task<> WorkspaceRepository::updateMemberRole(qint64 workspaceId, qint64 userId, WorkspaceMemberUpdate body) {
    return withFailureText(_send("PUT", workspacePath(workspaceId, "/members/") + QString::number(userId), body.toJson()),
                           QStringLiteral("更新成员角色失败"));
}

QCoro::Task<> WorkspaceRepository::removeMember(qint64 workspaceId, qint64 userId, std::optional<QString> password) {
    std::optional<Json> body;
    if (password) {
        body = Json::object();
        (*body)["password"] = JsonUtils::toStd(*password);
    }
    return withFailureText(_send("DELETE", workspacePath(workspaceId, "/members/") + QString::number(userId), body),
                           QStringLiteral("移除成员失败"));
}

// ---- Bodies ----

QCoro::Task<QList<Workspace>> WorkspaceRepository::_getWorkspaces() {
    const QString path = QStringLiteral("/api/workspaces");
    const QString origin = _api.serverOrigin();
    const ApiResponse<Json> response = co_await ServerEnvelope::get(_api, path);
    // A server that declines leaves its part of the list empty (the local rows still show); one
    // that says yes without a list is a malformed answer, never an empty list.
    QList<Workspace> list;
    if (response.success)
        list = ServerEnvelope::readList(requireData(response), &Workspace::fromJson);

    // The user's local workspaces, every one of them: a server workspace or another server's
    // registration with the same id never hides one. The server's own entry for a local
    // workspace whose row is here gives way to the row, which keys its books; a row registered
    // on another server stands for a registration there, not for this server's entry of the
    // same id. An entry whose id keys another server's books here gives way too: named by that
    // id it would be taken for them.
    try {
        co_await DatabaseHelper::instance().ensureWorkspacesTableExists();
        const std::optional<qint64> localUserId = co_await LocalWorkspaceTable::signedInOwnerId();
        if (localUserId) {
            const QList<Workspace> local = co_await LocalWorkspaceTable::listLocal(*localUserId);
            list.removeIf([&local, &origin](const Workspace &listed) {
                return listed.isLocal() && std::any_of(local.begin(), local.end(), [&](const Workspace &row) {
                           return row.id == listed.id ||
                                  (row.registrationId() == listed.id && !row.registeredElsewhere(origin));
                       });
            });
            list.append(local);
        }
    } catch (const std::exception &e) {
        // A list without the local workspaces is no whole list: the caller says why it failed.
        qInfo().noquote() << QStringLiteral("从本地数据库获取本地 Workspace 失败: ") + failureText(e);
        throw;
    }
    co_return list;
}

QCoro::Task<Workspace> WorkspaceRepository::_getWorkspace(WorkspaceTarget target) {
    if (target.local)
        co_return co_await _getLocalWorkspace(target.id);
    const QString path = workspacePath(target.id);
    co_return readAnswerData(co_await ServerEnvelope::get(_api, path), &Workspace::fromJson);
}

QCoro::Task<Workspace> WorkspaceRepository::_getLocalWorkspace(qint64 id) {
    try {
        const std::optional<qint64> localUserId = co_await LocalWorkspaceTable::signedInOwnerId();
        if (localUserId) {
            const std::optional<Workspace> row = co_await LocalWorkspaceTable::findOwned(id, *localUserId);
            if (row)
                co_return Workspace(*row);
        }
    } catch (const std::exception &e) {
        // A file that cannot be read is no missing row: taken for one, the workspace would be
        // called gone and dropped as the current one.
        qInfo().noquote() << QStringLiteral("从本地数据库获取 Workspace 失败: ") + failureText(e);
        throw;
    }
    // No row here: the server's registration of a local workspace whose books this file does
    // not hold yet. A key below zero was never the server's.
    if (id <= 0)
        throw notFoundError();
    const QString path = workspacePath(id);
    const Workspace workspace = readAnswerData(co_await ServerEnvelope::get(_api, path), &Workspace::fromJson);
    if (!workspace.isLocal())
        throw notFoundError();
    co_return workspace;
}

QCoro::Task<Workspace> WorkspaceRepository::_createWorkspace(WorkspaceCreate body) {
    const bool local = body.storage_type == QStringLiteral("local");
    std::optional<QString> username;
    if (local) {
        // The local file is checked before anything is registered: a workspace registered on
        // the server whose row cannot be stored here would be half made.
        username = AuthService::instance().getCurrentUsername();
        if (!username)
            throw ApiError(QStringLiteral("未登录"));
        try {
            const std::optional<UserInfo> self = AuthService::instance().getCachedUserInfo();
            co_await LocalWorkspaceTable::checkStorable(*username, self ? self->id : 0);
        } catch (const std::exception &e) {
            throw ApiError(QStringLiteral("无法创建本地 Workspace：") + localFailureText(e));
        }
    }
    const QString path = QStringLiteral("/api/workspaces");
    const Json payload = body.toJson();
    // The server the registration is made on, as the request goes out.
    const QString origin = _api.serverOrigin();
    Workspace workspace = readWriteAnswerData(co_await ServerEnvelope::post(_api, path, payload), &Workspace::fromJson);
    if (!workspace.isLocal())
        co_return workspace;
    if (!username) // the server made a local workspace of a server one
        co_return workspace;
    workspace.serverOrigin = origin;
    try {
        co_return co_await LocalWorkspaceTable::insertMirror(workspace, *username, workspace.ownerId);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("存储本地 Workspace 到数据库失败: ") + failureText(e);
        throw ApiError(QStringLiteral("Workspace 已在服务器上登记，但未能保存到本地数据库：") + localFailureText(e));
    }
}

QCoro::Task<Workspace> WorkspaceRepository::_updateWorkspace(WorkspaceTarget target, WorkspaceUpdate body) {
    if (target.local)
        co_return co_await _updateLocalWorkspace(target.id, std::move(body));
    const QString path = workspacePath(target.id);
    const Json payload = body.toJson();
    co_return readWriteAnswerData(co_await ServerEnvelope::put(_api, path, payload), &Workspace::fromJson);
}

QCoro::Task<Workspace> WorkspaceRepository::_updateLocalWorkspace(qint64 id, WorkspaceUpdate body) {
    const std::optional<Workspace> row = co_await LocalWorkspaceTable::find(id);
    if (row && row->registeredElsewhere(_api.serverOrigin()))
        throw registeredElsewhereError(*row->serverOrigin);
    // Without a row here the workspace is only the server's registration: its id is the key.
    const qint64 serverId = row ? row->registrationId() : id;
    const QString path = workspacePath(serverId);
    const Json payload = body.toJson();
    const Workspace updated = readWriteAnswerData(co_await ServerEnvelope::put(_api, path, payload), &Workspace::fromJson);
    if (!row)
        co_return updated;
    // The row follows the server's copy, so local lists show the new name; the workspace
    // stays the one of this row, under its own key.
    Workspace result = *row;
    result.name = updated.name;
    result.description = updated.description;
    result.updated_at = updated.updated_at;
    try {
        co_await LocalWorkspaceTable::updateDetails(*row, updated);
        const std::optional<Workspace> stored = co_await LocalWorkspaceTable::find(id);
        if (stored)
            result = *stored;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("更新本地 Workspace 信息失败: ") + failureText(e);
    }
    co_return result;
}

QCoro::Task<> WorkspaceRepository::_deleteWorkspace(WorkspaceTarget target, QString password) {
    if (!target.local) {
        co_await _deleteWorkspaceServer(target.id, password);
        co_return;
    }
    const std::optional<Workspace> row = co_await LocalWorkspaceTable::find(target.id);
    if (!row)
        throw ApiError(QStringLiteral("本地 Workspace 不存在"), QString(ErrorCodes::notFound));
    co_await _deleteWorkspaceLocal(*row, password);
}

QCoro::Task<> WorkspaceRepository::_deleteWorkspaceLocal(Workspace workspace, QString password) {
    const std::optional<qint64> localUserId = co_await LocalWorkspaceTable::signedInOwnerId();
    if (localUserId != workspace.ownerId)
        throw ApiError(QStringLiteral("只有 Workspace 的所有者可以删除本地 Workspace"), QStringLiteral("PERMISSION_DENIED"));
    if (password.isEmpty())
        throw ApiError(QStringLiteral("删除 Workspace 需要密码验证"), QString(ErrorCodes::passwordRequired));

    // The server offers no plain password check: a change to the same password is one.
    try {
        co_await AuthService::instance().changePassword(password, password);
    } catch (const ApiError &e) {
        if (isPasswordRefusal(e))
            throw ApiError(QStringLiteral("密码不正确，无法删除 Workspace"), QString(ErrorCodes::passwordInvalid));
        // The check changes nothing whatever became of it, and nothing was deleted: an unknown
        // outcome of the check is no unknown outcome of the deletion.
        if (e.isOutcomeUnknown())
            throw ApiError(QStringLiteral("未能验证密码：服务器没有完整答复，Workspace 未删除，请稍后重试"), QString(ErrorCodes::network));
        throw;
    }

    const bool deleted = bool(co_await LocalWorkspaceTable::deleteWithRecords(workspace));
    if (!deleted)
        throw ApiError(QStringLiteral("删除本地 Workspace 失败"), QString(ErrorCodes::deleteFailed));
    qInfo().noquote() << QStringLiteral("本地 Workspace 已删除: ") + QString::number(workspace.id);
}

QCoro::Task<> WorkspaceRepository::_deleteWorkspaceServer(qint64 id, QString password) {
    if (password.isEmpty())
        throw ApiError(QStringLiteral("删除服务器 Workspace 需要密码验证"), QString(ErrorCodes::passwordRequired));
    const QString path = workspacePath(id, "/delete");
    Json body = Json::object();
    body["password"] = JsonUtils::toStd(password);
    requireWriteSuccess(co_await ServerEnvelope::post(_api, path, body));
}

QCoro::Task<WorkspaceOverview> WorkspaceRepository::_getWorkspaceOverview(qint64 id) {
    const QString path = workspacePath(id, "/overview");
    co_return readAnswerData(co_await ServerEnvelope::get(_api, path), &WorkspaceOverview::fromJson);
}

QCoro::Task<Json> WorkspaceRepository::_importWorkspaceData(qint64 id, Json data, std::chrono::milliseconds timeout) {
    const QString path = workspacePath(id, "/import-data");
    const auto object = [](const Json &answer) {
        if (!answer.is_object())
            throw JsonTypeError("数据不是 JSON 对象");
        return answer;
    };
    co_return readWriteAnswerData(co_await ServerEnvelope::post(_api, path, data, timeout), object);
}

template <typename T>
QCoro::Task<QList<T>> WorkspaceRepository::_getList(QString path, T (*fromJson)(const Json &)) {
    co_return ServerEnvelope::readList(requireData(co_await ServerEnvelope::get(_api, path)), fromJson);
}

QCoro::Task<> WorkspaceRepository::_send(QByteArray method, QString path, std::optional<Json> body) {
    const Json payload = body.value_or(Json::object());
    ApiResponse<Json> response;
    if (method == "POST")
        response = co_await ServerEnvelope::post(_api, path, payload);
    else if (method == "PUT")
        response = co_await ServerEnvelope::put(_api, path, payload);
    else
        response = co_await ServerEnvelope::del(_api, path, body);
    requireWriteSuccess(response);
}
