#pragma once

#include "models/api_error.h"
#include "models/api_response.h"
#include "models/workspace.h"
#include "models/workspace_key.h"
#include "net/transfer_outcome.h"
#include "services/server_addresses.h"
#include "utils/failure.h"
#include "utils/json_utils.h"

#include <QByteArray>
#include <QDebug>
#include <QStringList>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <stdexcept>
#include <memory>
#include <optional>
#include <utility>

class NetworkClientPool;
class RequestSlots;

// The failure of an address fallback whose candidates were all unreachable.
class UnreachableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Query parameters of a GET, in the order they are sent.
using QueryParams = QList<std::pair<QString, QString>>;

// The outcome of one HTTP exchange, before any mapping: either a status with its body, or a
// failure to get an answer.
struct HttpResult {
    bool answered = false;
    int status = 0;
    // The status line's text ("Not Found"); empty when the server sent none.
    QString reasonPhrase;
    QByteArray body;
    QByteArray contentType;
    bool timedOut = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    // The status line came and the answer broke off before its end (`status` is set, nothing
    // else of it is).
    bool cutShort = false;
    // An answer whose body passed its size limit: the transfer was aborted and `body` is empty.
    bool tooLarge = false;
    // A 3xx answer's Location, resolved against the request address (redirects are not followed).
    QUrl redirectTarget;
    // An answer whose body could not be inflated (a damaged gzip or deflate stream): `body` is
    // empty.
    bool undecodable = false;
    // The time limit passed while the request waited for its turn (`timedOut` is set too):
    // nothing of it left this client.
    bool notSent = false;
    // Its bytes may have begun to leave, as the network layer saw it (see RequestDeparture; a
    // write, once its connection stood): only then may the server have it. A time-out, a refusal
    // or a close before that is a request that never got out.
    bool left = false;
};

// Named arguments of a request (`ApiService::Options`). Inside a coroutine, build it as a named
// local and pass that: g++ 12 destroys a braced temporary (`{.body = b}`) inside a co_await
// expression twice. It lives outside ApiService because a nested struct with default member
// initializers cannot be a default argument inside its own class (clang refuses it).
struct ApiRequestOptions {
    QueryParams query;                    // get only
    std::optional<Json> body;             // post, put, delete
    // In place of `body`: its JSON bytes, encoded by the caller off the window's thread (a
    // whole conversation takes tens of milliseconds to encode).
    std::optional<QByteArray> encodedBody;
    bool includeAuth = true;              // post only
    std::optional<qint64> workspaceId;    // get and post
    // The time limit of each attempt of this request, in place of `Timeouts::attempt`: a
    // request the server may work on for minutes (a whole workspace's import) gets its own.
    std::optional<std::chrono::milliseconds> timeout;
};

// The one client of the business server: builds the address and the headers, sends with a
// time-out and one retry, and turns the answer into an ApiResponse or an ApiError.
class ApiService : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        std::chrono::milliseconds attempt{20000};
        std::chrono::milliseconds retryPause{500};
        std::chrono::milliseconds healthProbe{5000};
    };

    using Options = ApiRequestOptions;

    static ApiService &instance();
    // Drops the process-wide instance and makes a fresh one with the given time limits (tests).
    static void resetForTests(Timeouts timeouts);
    // Gives the requests asked from now on these time limits, and keeps the instance (tests: a
    // case waits out a silenced server under a short limit, and its answered requests under a
    // long one).
    static void setTimeoutsForTests(Timeouts timeouts);
    // Runs the event loop until every request of the instance has ended (tests, before the
    // instance or its server goes).
    static void waitForRequestsForTests();

    // The address requests go to; empty until an address the user saved is set, and then every
    // request fails with `ApiError::noServerAddress` without being sent.
    QString baseUrl() const { return _baseUrl; }
    // Drops one trailing "/" and makes the rest the base address. Nothing is validated.
    void setBaseUrl(const QString &url);

    // The name of the sign-in token in protected storage (read ahead of use at start-up).
    static QString tokenKey();
    // The stored sign-in token, kept in protected storage.
    std::optional<QString> getToken() const;
    void setToken(const QString &token);
    void clearToken();

    // "current_workspace_id" parsed in base 10; none when unset or not a number.
    std::optional<qint64> getWorkspaceId() const;
    // With an id: stores the id, the storage type and the name; without a storage type the
    // stored one is kept. With none: removes all three.
    void setWorkspaceId(std::optional<qint64> id, const QString &name = {},
                        std::optional<QString> storageType = std::nullopt);
    void clearWorkspaceId() { setWorkspaceId(std::nullopt); }
    // Makes `workspace` the current one (id, name, storage type), and remembers the id the
    // server knows it by when its local books have a key of their own, and the server a local
    // one is registered on when that is known.
    void setCurrentWorkspace(const Workspace &workspace);
    // The current workspace as its storage type and id; none when none is set.
    std::optional<WorkspaceTarget> currentWorkspaceTarget() const;
    // The id the server knows the current workspace by (what "X-Workspace-ID" names); none
    // when none is set, its local books have a key the server never gave, or it is a local one
    // registered on another server than the one requests go to now.
    std::optional<qint64> currentRegistrationId() const;
    std::optional<QString> getWorkspaceStorageType() const;
    std::optional<QString> getCachedWorkspaceName() const;
    // The origin of the server requests go to now (see WorkspaceKey::originOf); empty without
    // an address.
    QString serverOrigin() const;
    // Whether requests go to the server a server workspace lives on now.
    bool reachesServerOf(const WorkspaceKey &workspace) const { return serverOrigin() == workspace.server(); }
    // The current workspace as everything kept per workspace names it; none when none is set or
    // its storage type is not stored (`resolveCurrentWorkspaceKey` then looks it up).
    std::optional<WorkspaceKey> currentWorkspaceKey() const;
    // As `currentWorkspaceKey`, reading the workspace's record when its storage type is not
    // stored; none when that fails too.
    QCoro::Task<std::optional<WorkspaceKey>> resolveCurrentWorkspaceKey();

    // True when the current workspace's storage type is "local"; read anew on every call. A
    // storage type that is not a text is not "local".
    QCoro::Task<bool> isLocalWorkspace();
    // The current workspace as a JSON object (the local row, or the server's object), or none.
    QCoro::Task<std::optional<Json>> getCurrentWorkspace();
    // The same, but a record that could not be read raises an ApiError that says why
    // ("无法获取 Workspace 信息：" + the cause); none only when there is no such record.
    QCoro::Task<std::optional<Json>> readCurrentWorkspace();
    // GET "/api/workspaces/{id}"; none on any failure.
    QCoro::Task<std::optional<Json>> getWorkspaceFromServer(qint64 id);
    // The same, raising why the record could not be read. A local workspace
    // owned by the signed-in user is mirrored into the local `users` and `workspaces` tables.
    QCoro::Task<std::optional<Json>> fetchWorkspaceFromServer(qint64 id);

    // Runs `operation` on the first reachable address of `ServerAddresses::candidates` that
    // accepts it, and keeps that address as "server_url". An unreachable address, a time-out or
    // a server error moves on to the next candidate; an answer of a reachable server that
    // refuses the operation (a wrong password, a refused token, a client too old) ends the
    // fallback and is raised, so a password is never offered to another server after one
    // refused it. With no address stored it fails with `ApiError::noServerAddress`.
    template <typename T>
    QCoro::Task<T> tryMultipleUrls(std::function<QCoro::Task<T>(QString)> operation);

    // GET <address>/health within the probe time limit; reachable as
    // `ServerHealthCheck::isReachable` decides.
    QCoro::Task<bool> quickTestUrl(QString address);

    // The four request methods are plain functions that hand their arguments, moved, to one
    // coroutine: a coroutine's by-value parameter given a temporary is destroyed twice by
    // g++ 12, so no temporary of a caller ever lands in a coroutine parameter here.
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> get(QString path, FromJson<T> fromJsonT = {}, Options options = {}) {
        return _send<T>(QByteArray("GET"), std::move(path), std::move(options), std::move(fromJsonT));
    }
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> post(QString path, FromJson<T> fromJsonT = {}, Options options = {}) {
        return _send<T>(QByteArray("POST"), std::move(path), std::move(options), std::move(fromJsonT));
    }
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> put(QString path, Json body, FromJson<T> fromJsonT = {}) {
        Options options;
        options.body = std::move(body);
        return _send<T>(QByteArray("PUT"), std::move(path), std::move(options), std::move(fromJsonT));
    }
    // A PUT whose body `encodedBody` is JSON the caller encoded already.
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> putEncoded(QString path, QByteArray encodedBody, FromJson<T> fromJsonT = {}) {
        Options options;
        options.encodedBody = std::move(encodedBody);
        return _send<T>(QByteArray("PUT"), std::move(path), std::move(options), std::move(fromJsonT));
    }
    // DELETE ("delete" is a keyword).
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> del(QString path, FromJson<T> fromJsonT = {}, std::optional<Json> body = {}) {
        Options options;
        options.body = std::move(body);
        return _send<T>(QByteArray("DELETE"), std::move(path), std::move(options), std::move(fromJsonT));
    }

    // One plain GET through the shared HTTP client, without the client's headers and outside
    // the request loop: for health probes and downloads. Never throws.
    QCoro::Task<HttpResult> plainGet(QUrl url, std::chrono::milliseconds timeout);
    // The same with the given headers only (a connection test that asks for JSON).
    QCoro::Task<HttpResult> plainGet(QUrl url, std::chrono::milliseconds timeout,
                                     QList<std::pair<QByteArray, QByteArray>> headers);

    const Timeouts &timeouts() const { return _timeouts; }

    static QString platformName() { return QStringLiteral("windows"); }

    // How many requests are on the network at once to one server; more wait their turn in this
    // client, each no longer than its time limit.
    static constexpr int maxRequestsInFlight = 6;
    // Requests not yet ended: on the network, waiting for their turn or pausing before their
    // retry (tests wait for none before a server goes).
    int requestsInFlight() const;
    // Requests waiting for their turn now, over every server.
    int requestsWaiting() const;

private:
    explicit ApiService(Timeouts timeouts);

    // Sends the request through the request loop and hands back the decoded envelope object
    // (an empty object for an empty 2xx body). Throws ApiError; any other failure is turned
    // into `replaceFailure(failureText, it)`.
    QCoro::Task<Json> _request(QByteArray method, QString path, Options options);
    QCoro::Task<Json> _requestUnwrapped(QByteArray method, QString path, Options options);
    QList<std::pair<QByteArray, QByteArray>> _buildHeaders(bool includeAuth, std::optional<qint64> workspaceId) const;
    QCoro::Task<HttpResult> _sendOnce(QByteArray method, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                                      std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                      qint64 maxBodyBytes);
    QCoro::Task<HttpResult> _plainGet(QUrl url, std::chrono::milliseconds timeout,
                                      QList<std::pair<QByteArray, QByteArray>> headers, qint64 maxBodyBytes);
    QCoro::Task<HttpResult> _executeRequest(QByteArray method, QUrl url, Options options);
    // The pause before a retry, counted among the requests in flight.
    QCoro::Task<> _retryPause();
    Json _handleResponse(const HttpResult &response) const;
    NetworkClientPool &_clientPool();

    int _retryPauses = 0; // requests between their two attempts
    RequestSlots *_slots = nullptr; // see _sendOnce

    template <typename T>
    QCoro::Task<ApiResponse<T>> _send(QByteArray method, QString path, Options options, FromJson<T> fromJsonT) {
        Json envelope = co_await _request(method, path, options);
        try {
            co_return _convert<T>(std::move(envelope), fromJsonT, "服务器的答复无法读取");
        } catch (const ApiError &e) {
            // A write's success answer that is not what its route returns says nothing of
            // whether it was applied.
            using TransferOutcome::AnswerFault;
            if (method == "GET" || !e.isMalformedAnswer() ||
                TransferOutcome::ofAnswer(AnswerFault::wrongShape, true) == TransferOutcome::Verdict::failure)
                throw;
            throw ApiError::outcomeUnknown(TransferOutcome::unknownOutcomeCause(AnswerFault::wrongShape));
        }
    }

    template <typename T>
    static ApiResponse<T> _convert(Json &&envelope, const FromJson<T> &fromJsonT, const char *failureText) {
        try {
            return ApiResponse<T>::fromJson(std::move(envelope), fromJsonT);
        } catch (const ApiError &) {
            throw;
        } catch (const JsonTypeError &e) {
            // The envelope or its data is not what the route returns.
            qInfo().noquote() << QString::fromUtf8(failureText) + QStringLiteral(": ") + QString::fromUtf8(e.what());
            if (dynamic_cast<const JsonRangeError *>(&e))
                throw ApiError::numberOutOfRange(QString::fromUtf8(e.what()));
            throw ApiError::malformedAnswer();
        } catch (const std::exception &e) {
            throw replaceFailure(QString::fromUtf8(failureText), e);
        }
    }

    // The fallback's bookkeeping, kept out of the template.
    enum class FallbackVerdict { NextCandidate, Raise };
    FallbackVerdict _fallbackFailed(const QString &address, const QString &previousBase, const std::exception &e,
                                    bool isApiError);
    void _fallbackSucceeded(const QString &address);

    QString _baseUrl;
    Timeouts _timeouts;
    NetworkClientPool *_clients = nullptr;
};

template <typename T>
QCoro::Task<T> ApiService::tryMultipleUrls(std::function<QCoro::Task<T>(QString)> operation) {
    const QStringList candidates = ServerAddresses::candidates();
    qInfo().noquote() << QStringLiteral("将按顺序尝试以下服务器地址: ") + candidates.join(QStringLiteral(", "));
    std::exception_ptr lastFailure;
    QString lastAddress;
    for (const QString &address : candidates) {
        lastAddress = address;
        qInfo().noquote() << QStringLiteral("正在测试服务器地址: ") + address;
        const bool reachable = bool(co_await quickTestUrl(address));
        if (!reachable) {
            qInfo().noquote() << QStringLiteral("服务器地址 ") + address + QStringLiteral(" 不可达，快速跳过");
            lastFailure = std::make_exception_ptr(UnreachableError("服务器地址不可达"));
            continue;
        }
        qInfo().noquote() << QStringLiteral("服务器地址 ") + address + QStringLiteral(" 可达，执行登录操作...");
        const QString previousBase = _baseUrl;
        setBaseUrl(address);
        try {
            T result = co_await operation(address);
            _fallbackSucceeded(address);
            co_return result;
        } catch (const ApiError &e) {
            lastFailure = std::current_exception();
            if (_fallbackFailed(address, previousBase, e, true) == FallbackVerdict::Raise)
                throw;
        } catch (const std::exception &e) {
            lastFailure = std::current_exception();
            _fallbackFailed(address, previousBase, e, false);
        }
    }
    if (candidates.isEmpty())
        throw ApiError::noServerAddress();
    if (!lastFailure)
        throw UnreachableError("无法连接到任何服务器地址");
    qInfo().noquote() << QStringLiteral("所有服务器地址都失败，最后失败的地址: ") + lastAddress;
    std::rethrow_exception(lastFailure);
}
