/*
 * Sends one REST request at a time, blocks until it is answered, and turns the answer's envelope
 * into its data or an exception. The verbs differ only in method and body and all end in the
 * static _send, which keeps nothing between calls. registerUser takes the same path without an
 * object, and the token it returns is what a seeder is then built with. Qt's application object
 * must exist, as the wait runs a local event loop.
 */
#include "api_seeder.h"

#include "constants/app_version.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

ApiSeeder::ApiSeeder(QString baseUrl, QString token)
    : _baseUrl(std::move(baseUrl)), _token(std::move(token)), _version(QByteArray(AppVersion::version)) {}

// The empty token leaves the Authorization header out, as a new user has none yet. An answer
// without user id or token makes at() throw, so a half-filled Account is never returned.
ApiSeeder::Account ApiSeeder::registerUser(const QString &baseUrl, const QString &username, const QString &password) {
    Json body = Json::object();
    body["username"] = JsonUtils::toStd(username);
    body["password"] = JsonUtils::toStd(password);
    const Json data = _send(baseUrl, {}, QByteArray(AppVersion::version), "POST", QStringLiteral("/api/auth/register"),
                            JsonUtils::dumpUtf8(body), std::nullopt);
    Account account;
    account.userId = data.at("user").at("id").get<qint64>();
    account.token = JsonUtils::toQString(data.at("token").get<std::string>());
    return account;
}

Json ApiSeeder::get(const QString &pathAndQuery, std::optional<qint64> workspaceId) const {
    return _send(_baseUrl, _token, _version, "GET", pathAndQuery, std::nullopt, workspaceId);
}

Json ApiSeeder::post(const QString &path, const Json &body, std::optional<qint64> workspaceId) const {
    return _send(_baseUrl, _token, _version, "POST", path, JsonUtils::dumpUtf8(body), workspaceId);
}

Json ApiSeeder::put(const QString &path, const Json &body, std::optional<qint64> workspaceId) const {
    return _send(_baseUrl, _token, _version, "PUT", path, JsonUtils::dumpUtf8(body), workspaceId);
}

void ApiSeeder::remove(const QString &path, std::optional<qint64> workspaceId) const {
    _send(_baseUrl, _token, _version, "DELETE", path, std::nullopt, workspaceId);
}

Json ApiSeeder::send(const QByteArray &method, const QString &path, const std::optional<QByteArray> &body,
                     std::optional<qint64> workspaceId) const {
    return _send(_baseUrl, _token, _version, method, path, body, workspaceId);
}

Json ApiSeeder::_send(const QString &baseUrl, const QString &token, const std::optional<QByteArray> &version,
                      const QByteArray &method, const QString &path, const std::optional<QByteArray> &body,
                      std::optional<qint64> workspaceId) {
    // A manager for this one request, so no cookie or connection carries over from one call to the
    // next.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    request.setRawHeader("Accept", "application/json");
    if (version)
        request.setRawHeader("X-Client-Version", *version);
    request.setRawHeader("X-Client-Platform", "windows");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (workspaceId)
        request.setRawHeader("X-Workspace-ID", QByteArray::number(*workspaceId));
    // Bounds the wait below: after 20 seconds without progress Qt aborts the request and finished
    // is still emitted, where a silent server would otherwise hang the test.
    request.setTransferTimeout(20000);
    // The request reads from this buffer while it is sent, so it has to live until the loop has
    // ended.
    QBuffer buffer;
    buffer.setData(body.value_or(QByteArray()));
    // No body and an empty body differ here: nullopt passes no device at all, an empty array
    // passes a buffer of zero bytes.
    QNetworkReply *reply = network.sendCustomRequest(request, method, body ? &buffer : nullptr);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished will not emit the signal again, and the loop would then
    // never quit.
    if (!reply->isFinished())
        loop.exec();
    // Without an HTTP answer the attribute is invalid and toInt() gives 0, which the range check
    // below refuses.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    // Parses without exceptions: text that is no JSON gives a discarded value, which is not an
    // object and so ends as a Failure with the raw answer in its message.
    const Json envelope = Json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
    // Status and envelope must both agree: a 200 with "success": false, or with no "success" at
    // all, is refused like a 404.
    if (status < 200 || status > 299 || !envelope.is_object() || envelope.value("success", false) != true) {
        const Json code = envelope.is_object() ? envelope.value("error_code", Json()) : Json();
        throw Failure(QStringLiteral("%1 %2 refused (%3): %4")
                          .arg(QString::fromLatin1(method), path, QString::number(status), QString::fromUtf8(answer))
                          .toStdString(),
                      status, code.is_string() ? JsonUtils::toQString(code.get<std::string>()) : QString());
    }
    // A success without "data" gives a null Json, so callers that expect none need no special
    // case.
    return envelope.value("data", Json());
}
