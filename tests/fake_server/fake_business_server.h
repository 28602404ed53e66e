#pragma once

// An in-memory fake of the business server, speaking its REST API the way the client expects
// it: the envelope, snake_case fields, status codes and bearer tokens. Tests start one per case
// on port 0 and script answers, delays and silences on top of its routes; the
// `fake_business_server` executable serves one for local trials.

#include "fake_state.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;

using FakeJson = nlohmann::ordered_json;

// One request as the server received it.
struct FakeRequest {
    QByteArray method;
    QString path;
    QString rawQuery; // as sent, still percent-encoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peerAddress; // the client's address as the server saw it

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    FakeJson json() const; // the body as JSON, or null when it is not JSON
    QString queryValue(const QString &key) const;
};

// One answer. Handlers and scripts build these.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    int delayMs = 0;     // answer only after this long
    bool silent = false; // never answer (the connection stays open)
    bool drop = false;   // close the connection without answering
    bool gzip = false;   // send the body gzip-compressed with Content-Encoding: gzip
    bool cut = false;    // send the head and half the body, then close: a body cut short
    bool headOnly = false; // send the status line and headers, no length and no body, then close

    static FakeReply json(int status, const FakeJson &body);
    // {"success":true,"message":message,"data":data}
    static FakeReply ok(const FakeJson &data, const QString &message = QStringLiteral("成功"));
    // {"success":false,"message":message,"error_code":code} with the given status.
    static FakeReply error(int status, const QString &message, const QString &code = {});
    static FakeReply raw(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static FakeReply silence();
    static FakeReply dropped();
};

// What happens to the answer of a real route, for tests of slow servers and broken
// connections: the route still does its work (a dropped POST has been stored), then its answer
// comes `delayMs` late, never comes, comes only when the test releases it
// (`FakeBusinessServer::releaseHeld`), or the connection is closed instead.
struct FakeFault {
    int delayMs = 0;
    bool silent = false;
    bool drop = false;
    bool held = false;

    static FakeFault slow(int delayMs) { return {delayMs, false, false}; }
    static FakeFault silence() { return {0, true, false}; }
    static FakeFault dropped() { return {0, false, true}; }
    // An answer that comes after the case's next steps, however long they take, and no later
    // than needed.
    static FakeFault heldBack() { return {0, false, false, true}; }
};

class FakeBusinessServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // The signed-in caller of an authenticated route.
    struct Caller {
        qint64 userId = 0;
        QString username;
        QString token;
        std::optional<qint64> workspaceId; // X-Workspace-ID, when sent and numeric
        QString ipAddress;                  // what the audit log records of the caller
        QString deviceInfo;
    };
    using Match = QRegularExpressionMatch;
    using Handler = std::function<FakeReply(const FakeRequest &, const Match &, const Caller &)>;

    explicit FakeBusinessServer(QObject *parent = nullptr);
    ~FakeBusinessServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port (0 on failure).
    quint16 start(quint16 port = 0);
    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // Adds a route; `pattern` is a regular expression matched against the whole path.
    // Authenticated routes answer 401 unless a known bearer token is sent.
    // Every route but the health probe checks the client version first, then refuses a body
    // that is not a JSON object, or begins with a byte-order mark (400 INVALID_JSON). A path
    // that only other methods' routes match answers 405, one that no route matches 404.
    void route(const QByteArray &method, const QString &pattern, Handler handler, bool requiresAuth = true);
    void routeWithoutVersionCheck(const QByteArray &method, const QString &pattern, Handler handler);

    // Scripted answers for a method and exact path, served before any route. `times` answers
    // are queued (-1: this answer from now on, every time).
    void script(const QByteArray &method, const QString &path, const FakeReply &reply, int times = 1);
    // The same, served only to a request whose query carries every item of `when` (a page of a
    // list: requests read ahead may arrive in any order).
    void scriptWhen(const QByteArray &method, const QString &path, const QUrlQuery &when, const FakeReply &reply,
                    int times = 1);
    // An answer to every request of `method` whose path has no script of its own and is not
    // the health probe, from now on until clearScripts: every read of a screen failing alike.
    void scriptEvery(const QByteArray &method, const FakeReply &reply);
    void clearScripts();
    // A fault laid over the real route's answer for a method and exact path, for the next
    // `times` requests (-1: from now on).
    void fault(const QByteArray &method, const QString &path, const FakeFault &fault, int times = 1);
    void clearFaults() { _faults.clear(); }
    // Sends the answers held back so far (`FakeFault::heldBack`), in the order they were asked,
    // to the clients still waiting for them; a request that comes later, even under a held-back
    // fault laid before, is answered at once, until a held-back fault is laid again.
    void releaseHeld();

    // The oldest client version served (default "2.4.0") and the newest one the server knows,
    // named in its 426 answers. Every route but the health probe refuses a request whose
    // X-Client-Version is missing or older, compared by its first three numbers (a part that is
    // no number, such as "0-beta", counts as 0).
    void setMinimumClientVersion(const QString &version) { _minimumClientVersion = version; }
    void setCurrentClientVersion(const QString &version) { _currentClientVersion = version; }

    // Every request received, in order.
    QList<FakeRequest> requests() const { return _requests; }
    QList<FakeRequest> requestsTo(const QByteArray &method, const QString &path) const;
    // The answer to each request, in the same order (before any fault laid over it).
    QList<FakeReply> replies() const { return _replies; }
    void clearRequests() {
        _requests.clear();
        _replies.clear();
    }
    // Told of every request as it arrives (the executable's request log).
    void setRequestObserver(std::function<void(const FakeRequest &)> observer) { _observer = std::move(observer); }
    // Serves `request` now, past the request log and the scripts, through the routes: another
    // client's write landing at the moment a test picks. Called from a request observer, it lands
    // after the observed request left its client and before the server handles it: between a
    // client's read and its write.
    FakeReply serveNow(const FakeRequest &request) { return _dispatch(request); }

    FakeState &state() { return _state; }

    // Test conveniences over the state.
    qint64 addUser(const QString &username, const QString &password);
    QString issueToken(qint64 userId);
    void revokeToken(const QString &token);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QRegularExpression pattern;
        Handler handler;
        bool requiresAuth;
        bool checksVersion;
    };
    struct Script {
        FakeReply reply;
        int remaining; // -1: forever
        QUrlQuery when; // query items the request must carry; empty: any request
    };
    struct Fault {
        FakeFault fault;
        int remaining; // -1: forever
    };

    FakeReply _dispatch(const FakeRequest &request);
    std::optional<FakeReply> _versionRefusal(const FakeRequest &request) const;
    std::optional<FakeFault> _takeFault(const QString &key);
    void _send(std::shared_ptr<QHttpServerResponder> responder, const FakeReply &reply);

    quint16 _port = 0;
    std::vector<Route> _routes;
    QHash<QString, QList<Script>> _scripts; // key: "METHOD path"
    QHash<QString, QList<Fault>> _faults;
    QHash<QByteArray, FakeReply> _everyScripts; // key: method   // key: "METHOD path"
    QString _minimumClientVersion = QStringLiteral("2.4.0");
    QString _currentClientVersion = QStringLiteral("2.4.0");
    QList<FakeRequest> _requests;
    QList<FakeReply> _replies;
    std::vector<std::shared_ptr<QHttpServerResponder>> _held; // silent answers
    std::vector<std::function<void()>> _heldBack;             // answers waiting for releaseHeld
    bool _holding = false;                                    // held-back faults hold until releaseHeld
    std::function<void(const FakeRequest &)> _observer;
    FakeState _state;
};

// The routes of each area of the API; the constructor registers them all.
void registerHealthRoutes(FakeBusinessServer &server);
void registerAuthRoutes(FakeBusinessServer &server);
void registerPresenceRoutes(FakeBusinessServer &server);
void registerWorkspaceRoutes(FakeBusinessServer &server);
void registerSettingsRoutes(FakeBusinessServer &server);
void registerProductRoutes(FakeBusinessServer &server);
void registerMoneyRecordRoutes(FakeBusinessServer &server);
void registerPartyRoutes(FakeBusinessServer &server);
void registerAuditLogRoutes(FakeBusinessServer &server);
void registerStockRecordRoutes(FakeBusinessServer &server);
void registerNotificationRoutes(FakeBusinessServer &server);
void registerSystemNotificationRoutes(FakeBusinessServer &server);
void registerChatHistoryRoutes(FakeBusinessServer &server);
void registerHelpRoutes(FakeBusinessServer &server);

// A short manual ("/api/help") and the two policy texts by path, for a fake served on its own
// (whose help pages are otherwise empty) and for screen tours.
QMap<QString, QByteArray> sampleHelpTexts();
