/*
 * Builds, stores and compares the keys under which per-workspace data is kept. Server addresses go
 * through `originOf`, so that several spellings of one server give one key; the origin is then
 * hashed into the stored form or written in full into a file header. `fromHeader` reads back what
 * `writeTo` wrote together with the caller's "workspaceId", and `matchesHeader` compares through
 * it. A change to `originOf` or `storedFormOf` changes the names under which existing data is
 * looked up.
 */
#include "models/workspace_key.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QUrl>

namespace {
const QString kLocalStorage = QStringLiteral("local");
const QString kServerStorage = QStringLiteral("server");

const QString kLoopbackHost = QStringLiteral("127.0.0.1");

bool isLoopbackName(const QString &host) {
    if (host == QStringLiteral("localhost"))
        return true;
    // A host name that is not an IP address gives a null address, which equals neither loopback
    // address.
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6);
}

// Hashes the text exactly as given, so another spelling of the same server yields another form.
// `earlierStoredForms` relies on this to find older names.
QString storedFormOf(qint64 id, const QString &server) {
    // A short, stable stand-in for the server: preference keys and file names cannot hold "://".
    const QByteArray digest = QCryptographicHash::hash(server.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return kServerStorage + QLatin1Char('_') + QString::fromLatin1(digest) + QLatin1Char('_') + QString::number(id);
}

// Treats an absent member, a null one and a header that is no object alike, so that `fromHeader`
// can answer none instead of throwing. The pointer leads into `header` and is valid only as long
// as that is.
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

QString WorkspaceKey::storageType() const { return _local ? kLocalStorage : kServerStorage; }

QString WorkspaceKey::storedForm() const {
    if (_local)
        return kLocalStorage + QLatin1Char('_') + QString::number(_id);
    return storedFormOf(_id, _server);
}

QStringList WorkspaceKey::spellingsOf(const QString &origin) {
    const QString prefix = QStringLiteral("://") + kLoopbackHost + QLatin1Char(':');
    const qsizetype at = origin.indexOf(prefix);
    if (at < 0)
        return {origin};
    const QString scheme = origin.left(at);
    const QString port = origin.mid(at + prefix.size());
    QStringList spellings{origin};
    for (const QString host : {QStringLiteral("localhost"), QStringLiteral("[::1]")})
        spellings.append(scheme + QStringLiteral("://") + host + QLatin1Char(':') + port);
    return spellings;
}

QStringList WorkspaceKey::earlierStoredForms() const {
    if (_local)
        return {};
    QStringList forms;
    // The first spelling is the origin itself, whose form `storedForm()` already gives; for a
    // server that is not loopback nothing remains after it.
    for (const QString &spelling : spellingsOf(_server).mid(1))
        forms.append(storedFormOf(_id, spelling));
    return forms;
}

QString WorkspaceKey::preferenceKey(const QString &name) const { return name + QStringLiteral("_workspace_") + storedForm(); }

void WorkspaceKey::writeTo(Json &header) const {
    header["storageType"] = JsonUtils::toStd(storageType());
    if (!_local)
        header["server"] = JsonUtils::toStd(_server);
}

std::optional<WorkspaceKey> WorkspaceKey::fromHeader(const Json &header) {
    const Json *type = headerMember(header, "storageType");
    const Json *idValue = headerMember(header, "workspaceId");
    // 12.0 is the id 12, as everywhere a file's numbers are read.
    const std::optional<qint64> id = idValue ? JsonUtils::integerValue<qint64>(*idValue) : std::nullopt;
    if (!type || !type->is_string() || !id)
        return std::nullopt;
    const std::string text = type->get<std::string>();
    // A local key is settled before "server" is looked at, because `writeTo` writes no such member
    // for it.
    if (text == "local")
        return local(*id);
    const Json *server = headerMember(header, "server");
    if (text != "server" || !server || !server->is_string())
        return std::nullopt;
    // A file written before the loopback names were taken as one still names its server.
    const QString written = JsonUtils::toQString(server->get<std::string>());
    const QString origin = originOf(written);
    // Calls the constructor rather than `server()`, which would turn an address without an origin
    // into an empty text; here it is kept as written.
    return WorkspaceKey(*id, false, origin.isEmpty() ? written : origin);
}

std::optional<bool> WorkspaceKey::matchesHeader(const Json &header) const {
    // None means the header does not say. A header that has a storage type but is otherwise
    // unusable gives false instead, as `fromHeader` then returns none.
    if (!headerMember(header, "storageType"))
        return std::nullopt;
    const std::optional<WorkspaceKey> named = fromHeader(header);
    return named && *named == *this;
}

QString WorkspaceKey::originOf(const QString &address) {
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    QString host = url.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return QString();
    if (isLoopbackName(host))
        host = kLoopbackHost;
    const int port = url.port(scheme == QStringLiteral("https") ? 443 : 80);
    // QUrl hands out an IPv6 host without its brackets; they are put back so that the port stays
    // distinguishable from the address.
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return scheme + QStringLiteral("://") + shownHost + QLatin1Char(':') + QString::number(port);
}

bool WorkspaceKey::sameServer(const QString &a, const QString &b) {
    const QString first = originOf(a);
    // Addresses without an origin are compared as plain text; otherwise two different unreadable
    // ones would both give an empty origin and count as one server.
    return !first.isEmpty() ? first == originOf(b) : a == b;
}

QString WorkspaceKey::describe(const QString &name, const WorkspaceKey &key) {
    return name + (key.isLocal() ? QStringLiteral("（本地）") : QStringLiteral("（云端）"));
}
