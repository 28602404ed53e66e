#include "models/workspace_key.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {
const QString kLocal = QStringLiteral("local");
const QString kServer = QStringLiteral("server");

const Json *headerMember(const Json &header, const char *key) {
    if (!header.is_object())
        return nullptr;
    const auto it = header.find(key);
    return it == header.end() || it->is_null() ? nullptr : &*it;
}
} // namespace

WorkspaceKey WorkspaceKey::local(qint64 booksKey) { return WorkspaceKey(booksKey, true, QString()); }

WorkspaceKey WorkspaceKey::server(qint64 id, const QString &serverAddress) {
    return WorkspaceKey(id, false, originOf(serverAddress));
}

WorkspaceKey WorkspaceKey::of(const Workspace &workspace, const QString &serverAddress) {
    return workspace.isLocal() ? local(workspace.id) : server(workspace.id, serverAddress);
}

WorkspaceKey WorkspaceKey::of(WorkspaceTarget target, const QString &serverAddress) {
    return target.local ? local(target.id) : server(target.id, serverAddress);
}

QString WorkspaceKey::storageType() const { return _local ? kLocal : kServer; }

QString WorkspaceKey::storedForm() const {
    if (_local)
        return kLocal + QLatin1Char('_') + QString::number(_id);
    // A short, stable stand-in for the server: preference keys and file names cannot hold "://".
    const QByteArray digest = QCryptographicHash::hash(_server.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return kServer + QLatin1Char('_') + QString::fromLatin1(digest) + QLatin1Char('_') + QString::number(_id);
}

QString WorkspaceKey::preferenceKey(const QString &name) const { return name + QStringLiteral("_workspace_") + storedForm(); }

void WorkspaceKey::writeTo(Json &header) const {
    header["storageType"] = JsonUtils::toStd(storageType());
    if (!_local)
        header["server"] = JsonUtils::toStd(_server);
}

std::optional<WorkspaceKey> WorkspaceKey::fromHeader(const Json &header) {
    const Json *type = headerMember(header, "storageType");
    const Json *id = headerMember(header, "workspaceId");
    if (!type || !type->is_string() || !id || !id->is_number_integer())
        return std::nullopt;
    const std::string text = type->get<std::string>();
    if (text == "local")
        return local(id->get<qint64>());
    const Json *server = headerMember(header, "server");
    if (text != "server" || !server || !server->is_string())
        return std::nullopt;
    return WorkspaceKey(id->get<qint64>(), false, JsonUtils::toQString(server->get<std::string>()));
}

std::optional<bool> WorkspaceKey::matchesHeader(const Json &header) const {
    if (!headerMember(header, "storageType"))
        return std::nullopt;
    const std::optional<WorkspaceKey> named = fromHeader(header);
    return named && *named == *this;
}

QString WorkspaceKey::originOf(const QString &address) {
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return QString();
    const int port = url.port(scheme == QStringLiteral("https") ? 443 : 80);
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return scheme + QStringLiteral("://") + shownHost + QLatin1Char(':') + QString::number(port);
}

QString WorkspaceKey::describe(const QString &name, const WorkspaceKey &key) {
    return name + (key.isLocal() ? QStringLiteral("（本地）") : QStringLiteral("（云端）"));
}
