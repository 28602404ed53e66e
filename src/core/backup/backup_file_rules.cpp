#include "backup/backup_file_rules.h"

#include "backup/backup_schedule.h"
#include "export/export_files.h"

#include <algorithm>

namespace BackupFileRules {

namespace {

// A member that is absent or null counts as absent.
const Json *member(const Json &header, const char *key) {
    const auto it = header.find(key);
    return it == header.end() || it->is_null() ? nullptr : &*it;
}

bool equals(const Json *value, const Json &expected) { return value && *value == expected; }

// The rows shared by the list and the checks; none for the last row ("anything else").
enum class Row { byIdAndUser, byNameAndUser, byNameOnly, other };

Row rowOf(const Json &header) {
    const bool user = member(header, "username");
    const bool id = member(header, "workspaceId");
    const bool name = member(header, "workspaceName");
    if (id && user)
        return Row::byIdAndUser;
    if (name && user)
        return Row::byNameAndUser;
    if (name)
        return Row::byNameOnly;
    return Row::other;
}

bool sameId(const Json &header, const WorkspaceKey &key) { return equals(member(header, "workspaceId"), Json(key.id())); }

// The user's workspaces an earlier version's file ties with: those with its id, narrowed to
// those with its name when the name tells one or more apart. The current workspace counts
// whether or not the list holds it.
QList<KnownWorkspace> tied(const Json &header, const Context &c) {
    QList<KnownWorkspace> byId;
    if (!c.workspaces)
        return byId;
    const auto add = [&byId](const KnownWorkspace &w) {
        if (std::none_of(byId.begin(), byId.end(), [&w](const KnownWorkspace &k) { return k.key == w.key; }))
            byId.append(w);
    };
    if (sameId(header, c.workspace))
        add(KnownWorkspace{c.workspace, c.workspaceName});
    for (const KnownWorkspace &w : *c.workspaces)
        if (sameId(header, w.key))
            add(w);
    QList<KnownWorkspace> byName;
    for (const KnownWorkspace &w : byId)
        if (equals(member(header, "workspaceName"), Json(JsonUtils::toStd(w.name))))
            byName.append(w);
    return byName.isEmpty() ? byId : byName;
}

// Never this workspace's own without the user's word: the header names no server and no storage
// mode, every server hands out the same workspace ids (and its first users the same names), and
// a workspace since deleted or on a server not signed in to now is in no list read here, so a
// file that ties with this workspace alone may still be another's. The list only rules out: a
// name that points at another of the user's workspaces and not at this one.
Ownership oldFormatOwnership(const Json &header, const Context &c) {
    if (!equals(member(header, "username"), Json(JsonUtils::toStd(c.username))) || !sameId(header, c.workspace))
        return Ownership::other;
    if (!c.workspaces)
        return Ownership::undecided;
    const QList<KnownWorkspace> ties = tied(header, c);
    const bool current = std::any_of(ties.begin(), ties.end(), [&c](const KnownWorkspace &w) { return w.key == c.workspace; });
    return current ? Ownership::undecided : Ownership::other;
}

Ownership ownershipOf(const Json &header, Row row, const Context &c) {
    const Json user(JsonUtils::toStd(c.username));
    const Json name(JsonUtils::toStd(c.workspaceName));
    // A header that says which workspace it is belongs to that one alone, whatever its row.
    // One with a storage mode but no id (a file edited by hand, or cut down) says only which
    // kind: every workspace of that kind and name would take it as its own, list it and prune
    // it. Like an earlier version's file, it is nobody's without the user's word.
    bool kindOnly = false;
    if (const Json *type = member(header, "storageType")) {
        kindOnly = !member(header, "workspaceId");
        const bool named = kindOnly ? equals(type, Json(JsonUtils::toStd(c.workspace.storageType())))
                                    : c.workspace.matchesHeader(header).value_or(false);
        if (!named)
            return Ownership::other;
    }
    bool mine = false;
    switch (row) {
    case Row::byIdAndUser:
        if (!member(header, "storageType"))
            return oldFormatOwnership(header, c);
        mine = sameId(header, c.workspace) && equals(member(header, "username"), user);
        break;
    case Row::byNameAndUser:
        mine = equals(member(header, "workspaceName"), name) && equals(member(header, "username"), user);
        break;
    case Row::byNameOnly:
        mine = equals(member(header, "workspaceName"), name);
        break;
    case Row::other:
        break;
    }
    if (!mine)
        return Ownership::other;
    return kindOnly ? Ownership::undecided : Ownership::own;
}

bool matches(const Json &header, Row row, const Context &c) { return ownershipOf(header, row, c) != Ownership::other; }

Verdict check(const std::optional<Json> &header, const Context &c, bool refuseOther) {
    if (!header)
        return Verdict::allowed;
    const Row row = rowOf(*header);
    if (row == Row::other)
        return refuseOther ? Verdict::otherUserOrWorkspace : Verdict::allowed;
    if (matches(*header, row, c))
        return Verdict::allowed;
    return row == Row::byNameOnly ? Verdict::otherWorkspace : Verdict::otherUserOrWorkspace;
}

Json memberOr(const Json &header, const char *key, Json fallback) {
    const Json *value = member(header, key);
    return value ? *value : fallback;
}

} // namespace

std::optional<Header> readHeader(const QByteArray &text) {
    // The whole text is read (text that is not JSON after a good header is no header), but
    // only the headers are built: the tables of a large file are passed over.
    const Json root = JsonUtils::parseKeepingMembers(text, {"backupInfo", "exportInfo"});
    if (!root.is_object())
        throw JsonTypeError("备份文件的内容不是对象");
    for (const char *key : {"backupInfo", "exportInfo"}) {
        const auto it = root.find(key);
        if (it == root.end())
            continue;
        if (!it->is_object())
            throw JsonTypeError(std::string(key) + " 不是对象");
        return Header{*it, std::string_view(key) == "backupInfo"};
    }
    return std::nullopt;
}

Ownership ownership(const std::optional<Json> &header, const QString &fileName, const Context &context) {
    if (!header)
        return fileName.contains(QLatin1Char('_') + context.workspaceName + QLatin1Char('_')) ? Ownership::own
                                                                                              : Ownership::other;
    const Row row = rowOf(*header);
    return row == Row::other ? Ownership::other : ownershipOf(*header, row, context);
}

bool isOldFormat(const Json &header) { return rowOf(header) == Row::byIdAndUser && !member(header, "storageType"); }

std::optional<QDateTime> headerTime(const Json &header) {
    const Json *time = member(header, "backupTime");
    if (!time)
        time = member(header, "exportTime");
    if (!time || !time->is_string())
        return std::nullopt;
    const std::optional<BackupSchedule::TimePoint> parsed = BackupSchedule::parseTime(JsonUtils::toQString(time->get<std::string>()));
    if (!parsed)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(parsed->time_since_epoch()).count());
}

QString headerTimeText(const Json &header) {
    if (const std::optional<QDateTime> time = headerTime(header))
        return time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const Json *time = member(header, "backupTime");
    if (!time)
        time = member(header, "exportTime");
    return time ? JsonUtils::textForm(*time) : QStringLiteral("未记录");
}

QString headerUser(const Json &header) {
    const Json *user = member(header, "username");
    return user ? JsonUtils::textForm(*user) : QStringLiteral("未记录");
}

QStringList candidateNames(const Json &header, const Context &context) {
    QStringList names;
    for (const KnownWorkspace &w : tied(header, context))
        names << WorkspaceKey::describe(w.name, w.key);
    return names;
}

bool listed(const std::optional<Json> &header, const QString &fileName, const Context &context) {
    return ownership(header, fileName, context) != Ownership::other;
}

Verdict checkBeforeDeleting(const std::optional<Json> &header, const Context &context) {
    return check(header, context, false);
}

Verdict checkBeforeRestoring(const std::optional<Json> &header, const Context &context) {
    return check(header, context, true);
}

std::optional<QString> restoreRefusal(const std::optional<Json> &header, const Context &context) {
    if (checkBeforeRestoring(header, context) == Verdict::allowed)
        return std::nullopt;
    const QString current = WorkspaceKey::describe(context.workspaceName, context.workspace);
    if (!header)
        return QStringLiteral("该备份文件无法识别，不能恢复到当前 Workspace「%1」").arg(current);
    const Json *user = member(*header, "username");
    if (user && *user != Json(JsonUtils::toStd(context.username)))
        return QStringLiteral("该备份属于其他用户（%1）的 Workspace「%2」，不能恢复到当前 Workspace「%3」")
            .arg(JsonUtils::textForm(*user), describeHeader(*header), current);
    QString owner = describeHeader(*header);
    // The same name and id on another server: the server tells them apart.
    if (const std::optional<WorkspaceKey> key = WorkspaceKey::fromHeader(*header);
        key && !key->isLocal() && key->server() != context.workspace.server())
        owner += QStringLiteral("（服务器 %1）").arg(key->server());
    return QStringLiteral("该备份属于 Workspace「%1」，不能恢复到当前 Workspace「%2」").arg(owner, current);
}

Json restoreDocument(const Json &root, const Context &context, const QString &nowText, const QString &version) {
    const auto backup = root.find("backupInfo");
    if (backup != root.end()) {
        const Json &h = *backup;
        Json info = Json::object();
        info["username"] = memberOr(h, "username", Json("未知"));
        const Json *time = member(h, "backupTime");
        if (!time)
            time = member(h, "exportTime");
        info["exportTime"] = time ? *time : Json(JsonUtils::toStd(nowText));
        info["version"] = memberOr(h, "version", Json(JsonUtils::toStd(version)));
        info["workspaceName"] = memberOr(h, "workspaceName", Json());
        info["workspaceId"] = memberOr(h, "workspaceId", Json());
        Json document = Json::object();
        document["exportInfo"] = std::move(info);
        document["data"] = root.at("data");
        return document;
    }
    Json document = root;
    Json &info = document["exportInfo"];
    if (!info.contains("workspaceName"))
        info["workspaceName"] = JsonUtils::toStd(context.workspaceName);
    if (!info.contains("workspaceId"))
        info["workspaceId"] = context.workspace.id();
    return document;
}

QString backupFileName(const QString &workspaceName, const WorkspaceKey &workspace, const QDateTime &localTime,
                       int sequence) {
    return QStringLiteral("auto_backup_") + ExportFiles::sanitizeFileNamePart(workspaceName, QStringLiteral("workspace")) +
           QLatin1Char('_') + workspace.storedForm() + QLatin1Char('_') +
           localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           (sequence > 1 ? QLatin1Char('_') + QString::number(sequence) : QString()) + QStringLiteral(".json");
}

QString describeHeader(const Json &header) {
    const Json *name = member(header, "workspaceName");
    const QString shown = name ? JsonUtils::textForm(*name) : QStringLiteral("未知");
    if (const std::optional<WorkspaceKey> key = WorkspaceKey::fromHeader(header))
        return WorkspaceKey::describe(shown, *key);
    return shown;
}

} // namespace BackupFileRules
