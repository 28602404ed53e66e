#include "fake_business_server.h"

#include <algorithm>

#include <QPointer>
#include <QTcpSocket>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>
#include <QUuid>

#include <zlib.h>

#include <array>
#include <utility>

namespace {

// Compresses in one call. deflateBound gives the worst-case output size, so a single deflate with
// Z_FINISH has room to end the stream, and the buffer is then trimmed to the bytes really written.
QByteArray gzipBytes(const QByteArray &data) {
    z_stream s{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own zlib
    // wrapper, which is what "Content-Encoding: gzip" promises.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&s, uLong(data.size()))), Qt::Uninitialized);
    // The cast is needed because next_in may be declared non-const; deflate only reads from it.
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// These upper-case names are one half of the script and fault keys and are compared exactly with a
// route's method, so "get" would match nothing.
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

// The first three numbers of a version, read as the client's update check reads them: a part
// that is no whole number (an empty part, "0-beta", "rc1") counts as 0, missing parts as 0, and
// parts after the third are ignored, so "2.4.0-beta" is 2.4.0 and no older than it.
std::array<int, 3> versionNumbers(const QByteArray &text) {
    std::array<int, 3> numbers{0, 0, 0};
    const QList<QByteArray> parts = text.trimmed().split('.');
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i) {
        bool ok = false;
        const int n = parts[i].toInt(&ok, 10);
        // A negative part, or one too large for an int, also counts as 0: "2.-1.7" reads as 2.0.7.
        numbers[size_t(i)] = ok && n >= 0 ? n : 0;
    }
    return numbers;
}

// The size is passed along so the copy does not depend on a terminating zero.
QByteArray dump(const FakeJson &j) {
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

// The first header of that name wins when it is repeated. An absent header and one sent empty both
// give an empty value; hasHeader tells them apart.
QByteArray FakeRequest::header(const QByteArray &name) const {
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool FakeRequest::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// With exceptions turned off, text that does not parse, an empty body included, gives a discarded
// value instead of throwing. Callers test is_object() before reading fields, which is false for
// it.
FakeJson FakeRequest::json() const {
    return FakeJson::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// A repeated key gives its first value. Percent escapes are decoded, but a plus sign stays a plus
// sign.
QString FakeRequest::queryValue(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }

FakeReply FakeReply::json(int status, const FakeJson &body) {
    FakeReply r;
    r.status = status;
    r.body = dump(body);
    return r;
}

// FakeJson keeps insertion order, so the envelope's fields are written in the order they are set
// here. A null `data` is still written, as "data":null.
FakeReply FakeReply::ok(const FakeJson &data, const QString &message) {
    FakeJson env = FakeJson::object();
    env["success"] = true;
    env["message"] = message.toStdString();
    env["data"] = data;
    return json(200, env);
}

FakeReply FakeReply::error(int status, const QString &message, const QString &code) {
    FakeJson env = FakeJson::object();
    env["success"] = false;
    env["message"] = message.toStdString();
    // Without a code the field is left out altogether rather than sent empty.
    if (!code.isEmpty())
        env["error_code"] = code.toStdString();
    return json(status, env);
}

FakeReply FakeReply::raw(int status, const QByteArray &body, const QByteArray &contentType) {
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeReply FakeReply::silence() {
    FakeReply r;
    r.silent = true;
    return r;
}

FakeReply FakeReply::dropped() {
    FakeReply r;
    r.drop = true;
    return r;
}

// _dispatch takes the first route that fits, in the order of registration. A route added later for
// the same method and path therefore never replaces one registered here.
FakeBusinessServer::FakeBusinessServer(QObject *parent) : QAbstractHttpServer(parent) {
    registerHealthRoutes(*this);
    registerAuthRoutes(*this);
    registerPresenceRoutes(*this);
    registerWorkspaceRoutes(*this);
    registerSettingsRoutes(*this);
    registerProductRoutes(*this);
    registerMoneyRecordRoutes(*this);
    registerPartyRoutes(*this);
    registerAuditLogRoutes(*this);
    registerStockRecordRoutes(*this);
    registerNotificationRoutes(*this);
    registerSystemNotificationRoutes(*this);
    registerChatHistoryRoutes(*this);
    registerHelpRoutes(*this);
}

FakeBusinessServer::~FakeBusinessServer() = default;

// The port is kept because listen may have picked it (port 0); baseUrl is only meaningful after
// this has succeeded.
quint16 FakeBusinessServer::start(quint16 port) {
    _port = listen(QHostAddress::LocalHost, port);
    return _port;
}

QString FakeBusinessServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void FakeBusinessServer::route(const QByteArray &method, const QString &pattern, Handler handler, bool requiresAuth) {
    // The anchors are joined on as text, so a pattern with alternatives needs its own group: "a|b"
    // would become "^a|b$", which anchors each alternative at one end only.
    _routes.push_back(Route{method, QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")),
                            std::move(handler), requiresAuth, true});
}

void FakeBusinessServer::routeWithoutVersionCheck(const QByteArray &method, const QString &pattern, Handler handler) {
    _routes.push_back(Route{method, QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")),
                            std::move(handler), false, false});
}

void FakeBusinessServer::fault(const QByteArray &method, const QString &path, const FakeFault &fault, int times) {
    // Faults for one key queue up and are used in order. One laid with -1 stays in front, so those
    // laid after it are not reached until clearFaults.
    _faults[QString::fromLatin1(method) + QLatin1Char(' ') + path].append(Fault{fault, times});
    if (fault.held)
        _holding = true;
}

// Takes the front fault for the key and counts it down. A count that is not above zero is left
// alone, which is how -1 lasts. The list may stay behind empty, hence the isEmpty test.
std::optional<FakeFault> FakeBusinessServer::_takeFault(const QString &key) {
    auto it = _faults.find(key);
    if (it == _faults.end() || it->isEmpty())
        return std::nullopt;
    Fault &f = it->first();
    // Copied before the count is touched, because removeFirst destroys the entry that `f` refers
    // to.
    const FakeFault fault = f.fault;
    if (f.remaining > 0 && --f.remaining == 0)
        it->removeFirst();
    return fault;
}

std::optional<FakeReply> FakeBusinessServer::_versionRefusal(const FakeRequest &request) const {
    const QByteArray sent = request.header("X-Client-Version").trimmed();
    const bool missing = sent.isEmpty();
    // The arrays compare number by number, so 2.10.0 is newer than 2.9.9, which a text comparison
    // would reverse. Against a minimum of 2.4.0, "2.4" passes, while "2.3.9" and "abc" (read as
    // 0.0.0) are too old.
    if (!missing && versionNumbers(sent) >= versionNumbers(_minimumClientVersion.toLatin1()))
        return std::nullopt;
    FakeJson body = FakeJson::object();
    body["success"] = false;
    body["message"] = missing ? "缺少客户端版本信息，请更新到最新版本" : "您的客户端版本过低，请更新到最新版本";
    body["error_code"] = missing ? "VERSION_REQUIRED" : "VERSION_TOO_OLD";
    body["min_version"] = _minimumClientVersion.toStdString();
    body["current_version"] = _currentClientVersion.toStdString();
    return FakeReply::json(426, body);
}

void FakeBusinessServer::script(const QByteArray &method, const QString &path, const FakeReply &reply, int times) {
    // The empty query asks for nothing, so this script fits any request to the path.
    _scripts[QString::fromLatin1(method) + QLatin1Char(' ') + path].append(Script{reply, times, {}});
}

void FakeBusinessServer::scriptWhen(const QByteArray &method, const QString &path, const QUrlQuery &when,
                                    const FakeReply &reply, int times) {
    _scripts[QString::fromLatin1(method) + QLatin1Char(' ') + path].append(Script{reply, times, when});
}

void FakeBusinessServer::scriptEvery(const QByteArray &method, const FakeReply &reply) {
    // One reply is kept per method; a second call replaces the first.
    _everyScripts.insert(method, reply);
}

// Faults are kept apart and survive this; clearFaults removes them.
void FakeBusinessServer::clearScripts() {
    _scripts.clear();
    _everyScripts.clear();
}

QList<FakeRequest> FakeBusinessServer::requestsTo(const QByteArray &method, const QString &path) const {
    QList<FakeRequest> out;
    for (const FakeRequest &r : _requests)
        if (r.method == method && r.path == path)
            out.append(r);
    return out;
}

qint64 FakeBusinessServer::addUser(const QString &username, const QString &password) {
    FakeUser u;
    // Ids must never be 0, since _dispatch reads a caller id of 0 as not signed in.
    u.id = _state.nextUserId++;
    u.username = username;
    u.password = password;
    u.createdAt = FakeState::nowText();
    _state.users.insert(u.id, u);
    return u.id;
}

// Earlier tokens of the user stay valid, so one user can hold several sessions.
QString FakeBusinessServer::issueToken(qint64 userId) {
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _state.tokens.insert(token, userId);
    return token;
}

void FakeBusinessServer::revokeToken(const QString &token) { _state.tokens.remove(token); }

// Finds the answer without logging it or applying faults, which is why serveNow can call it
// directly. Scripted answers return before the version, body and sign-in checks, so they are
// served even to a request a route would refuse.
FakeReply FakeBusinessServer::_dispatch(const FakeRequest &request) {
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    if (auto it = _scripts.find(key); it != _scripts.end()) {
        const auto carries = [&request](const QUrlQuery &when) {
            const auto items = when.queryItems(QUrl::FullyDecoded);
            return std::all_of(items.begin(), items.end(), [&request](const auto &item) {
                // Other items in the request are ignored. A missing key reads as an empty string,
                // so a `when` item with an empty value also fits a request without that key.
                return request.query.queryItemValue(item.first, QUrl::FullyDecoded) == item.second;
            });
        };
        // The first script that fits is used, not simply the first queued. With one for page=2
        // queued before an unconditional one, a request for page=1 skips to the second and leaves
        // the first waiting.
        for (qsizetype i = 0; i < it->size(); ++i) {
            Script &s = (*it)[i];
            if (!carries(s.when))
                continue;
            // Copied first, because removeAt destroys the script `s` refers to.
            const FakeReply reply = s.reply;
            if (s.remaining > 0 && --s.remaining == 0)
                it->removeAt(i);
            return reply;
        }
    }
    // Also reached when the path has scripts but none fits this query.
    if (const auto every = _everyScripts.constFind(request.method);
        every != _everyScripts.constEnd() && request.path != QLatin1String("/health"))
        return *every;
    // Remembers that some route matched the path, so that a wrong method ends in 405 and an
    // unknown path in 404.
    bool pathKnown = false;
    for (const Route &route : _routes) {
        const QRegularExpressionMatch match = route.pattern.match(request.path);
        if (!match.hasMatch())
            continue;
        pathKnown = true;
        if (route.method != request.method)
            continue;
        // Checked before the body and the token, so an outdated client without a token gets 426,
        // not 401.
        if (route.checksVersion)
            if (auto refusal = _versionRefusal(request))
                return *refusal;
        // A body is read as a JSON object before anything else looks at it: a body that is not
        // one is refused, never taken for an empty object. JSON text carries no byte-order mark.
        if (!request.body.trimmed().isEmpty() && (request.body.startsWith("\xEF\xBB\xBF") || !request.json().is_object()))
            return FakeReply::error(400, QStringLiteral("请求数据格式无效"), QStringLiteral("INVALID_JSON"));
        Caller caller;
        const QByteArray auth = request.header("Authorization");
        // "Bearer " is seven characters long, hence mid(7). An unknown token leaves userId at 0;
        // routes without required sign-in still receive the caller when the token is known.
        if (auth.startsWith("Bearer ")) {
            caller.token = QString::fromUtf8(auth.mid(7));
            if (auto id = _state.userIdForToken(caller.token)) {
                caller.userId = *id;
                caller.username = _state.users.value(*id).username;
            }
        }
        caller.ipAddress = request.peerAddress;
        caller.deviceInfo = QString::fromUtf8(request.header("X-Client-Platform"));
        bool ok = false;
        const qint64 ws = request.header("X-Workspace-ID").toLongLong(&ok, 10);
        // A missing, non-numeric or overflowing header leaves workspaceId unset, so handlers can
        // tell that from a real id.
        if (ok)
            caller.workspaceId = ws;
        if (route.requiresAuth && caller.userId == 0)
            return FakeReply::error(401, QStringLiteral("未授权"), QStringLiteral("UNAUTHORIZED"));
        return route.handler(request, match, caller);
    }
    if (pathKnown)
        return FakeReply::error(405, QStringLiteral("不支持的请求方法"), QStringLiteral("METHOD_NOT_ALLOWED"));
    return FakeReply::error(404, QStringLiteral("接口不存在"), QStringLiteral("NOT_FOUND"));
}

// Returns true on every path, which tells Qt the request is taken care of even when the answer
// comes later or not at all.
bool FakeBusinessServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    FakeRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.rawQuery = request.url().query(QUrl::FullyEncoded);
    r.query = QUrlQuery(request.url());
    r.headers = request.headers();
    r.body = request.body();
    r.peerAddress = request.remoteAddress().toString();
    // Logged before the observer runs, so the observer already finds this request in requests().
    _requests.append(r);
    if (_observer)
        _observer(r);

    // The route does its work before any fault is looked up, so stored changes remain even if the
    // client never sees the answer.
    FakeReply reply = _dispatch(r);
    _replies.append(reply);
    bool heldBack = false;
    // The fault is used up whether the reply came from a script or a route, and it overwrites all
    // three settings: a slow fault laid over a silent reply makes it answer after all.
    if (const auto fault = _takeFault(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path)) {
        reply.delayMs = fault->delayMs;
        reply.silent = fault->silent;
        reply.drop = fault->drop;
        // After releaseHeld a held fault is still counted down, but its answer goes out at once.
        heldBack = fault->held && _holding;
    }
    // These replies leave here, so delays, silence, drops, compression and extra headers have no
    // effect on them.
    if (reply.cut || reply.headOnly) {
        // Written by hand: the responder always states the length it sends.
        const QByteArray length =
            reply.headOnly ? QByteArray() : "\r\nContent-Length: " + QByteArray::number(reply.body.size());
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " OK\r\nContent-Type: " +
                                reply.contentType + length + "\r\nConnection: close\r\n\r\n";
        // For a cut reply with a 10-byte body the head promises 10 bytes and 5 follow, so the
        // client sees the connection end too early. If both flags are set, headOnly wins.
        socket->write(reply.headOnly ? head : head + reply.body.left(reply.body.size() / 2));
        socket->flush();
        const QPointer<QTcpSocket> alive(socket);
        // Closing waits for the next turn of the event loop, after this handler has returned. The
        // socket may be deleted by then, hence the QPointer.
        QTimer::singleShot(0, this, [alive] {
            if (alive)
                alive->disconnectFromHost();
        });
        return true;
    }
    // Shared because the responder can only be moved, while the closures stored in std::function
    // must be copyable.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (heldBack) {
        const QPointer<QTcpSocket> alive(socket);
        // The closure owns copies of the reply and responder, since the locals are gone when
        // releaseHeld runs it.
        _heldBack.push_back([this, responder, reply, alive] {
            if (alive && alive->state() == QAbstractSocket::ConnectedState)
                _send(responder, reply);
        });
        return true;
    }
    if (reply.delayMs == 0 && !reply.silent && !reply.drop) {
        _send(responder, reply);
        return true;
    }
    // Keeps the responder for the life of the server, so a silent one is not destroyed when this
    // method returns. Silence is tested first and therefore wins over a drop.
    _held.push_back(responder);
    if (reply.silent)
        return true;
    // A client that gave up meanwhile has closed the socket: nothing to answer then. A drop
    // waits for the event loop too, so the server's own request handling has ended first.
    const QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(reply.delayMs, this, [this, responder, reply, alive] {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
        if (reply.drop)
            alive->abort();
        else
            _send(responder, reply);
    });
    return true;
}

// The flag is cleared and the list emptied before anything is sent, so the loop runs over its own
// copy and cannot be disturbed by changes to _heldBack.
void FakeBusinessServer::releaseHeld() {
    _holding = false;
    const std::vector<std::function<void()>> answers = std::exchange(_heldBack, {});
    for (const auto &answer : answers)
        answer();
}

// Writes the parts in the order HTTP needs: status line, headers, body. Callers with a delayed
// answer must check that the socket is still connected first.
void FakeBusinessServer::_send(std::shared_ptr<QHttpServerResponder> responder, const FakeReply &reply) {
    QByteArray body = reply.body;
    responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder->writeHeader("Content-Type", reply.contentType);
    if (reply.gzip) {
        body = gzipBytes(body);
        responder->writeHeader("Content-Encoding", "gzip");
    }
    for (const auto &[k, v] : reply.extraHeaders)
        responder->writeHeader(k, v);
    // Measured after compression, because the length must be that of the bytes sent, not of the
    // original text.
    responder->writeHeader("Content-Length", QByteArray::number(body.size()));
    responder->writeBody(body);
}

// Answers with a bare 404. The 404 for a path that no route matches is made in _dispatch instead
// and carries the JSON envelope.
void FakeBusinessServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
