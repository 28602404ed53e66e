#include "services/api_service.h"

#include "constants/app_version.h"
#include "net/connection_opening.h"
#include "net/flooded_connections.h"
#include "net/http_body.h"
#include "net/network_client_pool.h"
#include "net/network_error_text.h"
#include "net/one_shot_body.h"
#include "net/read_buffer_bound.h"
#include "net/request_departure.h"
#include "net/request_slots.h"
#include "services/secret_store.h"
#include "services/server_health_check.h"
#include "utils/background_work.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTimer>

namespace {

std::unique_ptr<ApiService> &apiServiceSlot() {
    static std::unique_ptr<ApiService> s;
    return s;
}

// Percent-encodes a query part fully: QUrlQuery leaves "+" alone, which a server reads as a
// blank.
QByteArray encodeQueryPart(const QString &text) { return QUrl::toPercentEncoding(text); }

using TransferOutcome::AnswerFault;
using TransferOutcome::Verdict;

// Whether the request of an attempt without a whole answer may have reached the server: once
// its bytes began to leave, as the network layer saw it, whatever the error's name. Before that,
// and only then, a write may be sent again without risking a second application of it.
bool mayHaveReachedServer(const HttpResult &r) { return r.answered || r.cutShort || r.left; }

// The fault of an answer that came whole but could not be taken as the route's answer
// (`decoded`: what decoding it raised).
AnswerFault answerFault(int status, bool undecodable, bool tooLarge, const ApiError &decoded) {
    if (status >= 300 && status < 400)
        return AnswerFault::redirect;
    // The status of a refusal is read even when its body is not.
    if (status >= 400)
        return AnswerFault::refusal;
    if (undecodable)
        return AnswerFault::undecodableBody;
    if (tooLarge)
        return AnswerFault::tooLarge;
    if (decoded.message == HttpBody::incompleteAnswerMessage())
        return AnswerFault::cutShort;
    return decoded.isMalformedAnswer() ? AnswerFault::empty : AnswerFault::wrongShape;
}

// Whether an answer of 502, 503 or 504 came from a gateway rather than from the server: the
// server's own failure is a JSON object in its envelope's terms; a gateway sends a page of its
// own, or nothing.
bool gatewayFailure(const HttpResult &r) {
    if (r.status != 502 && r.status != 503 && r.status != 504)
        return false;
    // The server's own failures are small: a large body is read no further here.
    constexpr qsizetype mostRead = 64 * 1024;
    if (r.tooLarge || r.body.isEmpty() || r.body.size() > mostRead)
        return true;
    try {
        const Json parsed = JsonUtils::parse(HttpBody::toText(r.body, r.contentType));
        return !JsonUtils::find(parsed, {"success", "message", "error_code", "detail"});
    } catch (const std::exception &) {
        return true;
    }
}

// How much of an answer Qt's network thread may hold before this client has taken it.
constexpr qint64 readBufferBytes = 1024 * 1024;

QString tooLargeMessage() {
    return QStringLiteral("服务器返回的数据过大（超过 %1 MiB），已停止接收").arg(HttpBody::maxBodyBytes / (1024 * 1024));
}

// Whether a text that failed to parse began as JSON does: an object or a list.
bool looksLikeJson(const QString &text) {
    for (const QChar c : text) {
        if (!c.isSpace())
            return c == QLatin1Char('{') || c == QLatin1Char('[');
    }
    return false;
}

// Bodies up to this size are decoded where they arrive: handing them to a worker would cost
// more than the decoding. A page of a few thousand records is well past it.
constexpr qsizetype decodeOnUiThreadUpTo = 256 * 1024;

// The envelope object of an answer (an empty object for an empty 2xx body), or the ApiError
// it stands for. Pure: it may run on any thread. What the user reads of a body that is no JSON
// object is bounded: a gateway's error page of megabytes is never the message.
Json decodeAnswer(const HttpResult &response) {
    if (response.tooLarge)
        throw ApiError::server(response.status, tooLargeMessage());
    if (response.undecodable)
        throw ApiError::server(response.status,
                               QStringLiteral("服务器的答复（状态码 %1）无法解压，数据已损坏").arg(response.status));
    QString text;
    try {
        text = HttpBody::toText(response.body, response.contentType);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("答复的字符编码无法识别: ") + QString::fromUtf8(e.what());
        throw ApiError::server(response.status,
                               QStringLiteral("服务器的答复（状态码 %1）不是可读的文本，字符编码有误").arg(response.status));
    }
    std::optional<Json> parsed;
    if (!text.isEmpty()) {
        try {
            parsed = JsonUtils::parse(text);
        } catch (const JsonParseError &e) {
            if (e.reason() == JsonParseError::Reason::tooDeep)
                throw ApiError::server(response.status, JsonUtils::parseFailureText(e));
            if (e.reason() == JsonParseError::Reason::endedEarly && looksLikeJson(text))
                throw ApiError::server(response.status, HttpBody::incompleteAnswerMessage());
            throw ApiError::server(response.status, HttpBody::unrecognisedAnswerMessage(text, response.status));
        }
        if (!parsed->is_object())
            throw ApiError::server(response.status, HttpBody::unrecognisedAnswerMessage(text, response.status));
    }
    if (response.status < 200 || response.status > 299) {
        std::optional<ApiError> refusal;
        try {
            refusal = ApiError::fromHttpResponse(response.status, parsed);
        } catch (const JsonTypeError &e) {
            qInfo().noquote() << QStringLiteral("拒绝答复的格式不对: ") + QString::fromUtf8(e.what());
            throw ApiError::server(response.status,
                                   QStringLiteral("服务器答复了状态码 %1，但答复的格式不对").arg(response.status));
        }
        ApiError error = *refusal;
        error.message = HttpBody::boundedMessage(error.message);
        throw error;
    }
    // Every answer of the server is an envelope: a success with nothing in it (headers and then
    // a close, "Content-Length: 0") is no answer to read, and for a write no word on whether it
    // was applied (see _requestUnwrapped).
    if (!parsed)
        throw ApiError::malformedAnswer();
    return std::move(*parsed);
}

// The pause between two attempts. A precise timer: a coarse one may fire 5 % early.
QCoro::Task<> pauseFor(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(&timer).waitForTimeout();
}

} // namespace

// No base address until one the user saved is set (start-up, the address forms, a fallback):
// a built-in address is never asked on the user's behalf.
ApiService::ApiService(Timeouts timeouts) : _timeouts(timeouts) { _slots = new RequestSlots(maxRequestsInFlight, this); }

int ApiService::requestsInFlight() const { return _slots->running() + _slots->waiting() + _retryPauses; }

int ApiService::requestsWaiting() const { return _slots->waiting(); }

ApiService &ApiService::instance() {
    auto &s = apiServiceSlot();
    if (!s)
        s.reset(new ApiService(Timeouts{}));
    return *s;
}

void ApiService::waitForRequestsForTests() {
    // Each attempt has its time limit, so this ends.
    if (const auto &api = apiServiceSlot()) {
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        while (api->requestsInFlight() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

void ApiService::resetForTests(Timeouts timeouts) {
    // A request still running belongs to the old instance and would go on inside a dropped client.
    waitForRequestsForTests();
    apiServiceSlot().reset(new ApiService(timeouts));
}

void ApiService::setTimeoutsForTests(Timeouts timeouts) { instance()._timeouts = timeouts; }

void ApiService::setBaseUrl(const QString &url) {
    _baseUrl = url.endsWith(QLatin1Char('/')) ? url.left(url.size() - 1) : url;
}

QString ApiService::tokenKey() { return QStringLiteral("api_token"); }

std::optional<QString> ApiService::getToken() const { return SecretStore::instance().read(tokenKey()); }

void ApiService::setToken(const QString &token) { SecretStore::instance().write(tokenKey(), token); }

void ApiService::clearToken() { SecretStore::instance().remove(tokenKey()); }

QCoro::Task<bool> ApiService::quickTestUrl(QString address) {
    QString base = address;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const HttpResult r = co_await plainGet(QUrl(base + QStringLiteral("/health"), QUrl::StrictMode), _timeouts.healthProbe);
    co_return ServerHealthCheck::isReachable(r);
}

ApiService::FallbackVerdict ApiService::_fallbackFailed(const QString &address, const QString &previousBase,
                                                        const std::exception &e, bool isApiError) {
    _baseUrl = previousBase;
    if (!isApiError) {
        qInfo().noquote() << QStringLiteral("服务器地址 ") + address + QStringLiteral(" 失败: ") + QString::fromUtf8(e.what());
        return FallbackVerdict::NextCandidate;
    }
    const auto &error = static_cast<const ApiError &>(e);
    if (error.isVersionTooOld()) {
        qInfo().noquote() << QStringLiteral("客户端版本过低，无需尝试其他地址，立即抛出");
        return FallbackVerdict::Raise;
    }
    qInfo().noquote() << QStringLiteral("服务器地址 ") + address + QStringLiteral(" 失败 (ApiError): ") + error.diagnostic();
    // Only an address that could not serve the operation is worth another try: one that
    // answered and refused it (below 500) has spoken for the account.
    const bool couldNotServe = error.isNetworkError() || error.isTimeoutError() ||
                               error.errorCode == ErrorCodes::server || error.statusCode.value_or(0) >= 500;
    return couldNotServe ? FallbackVerdict::NextCandidate : FallbackVerdict::Raise;
}

void ApiService::_fallbackSucceeded(const QString &address) {
    ServerAddresses::setInUse(address);
    setBaseUrl(address);
    qInfo().noquote() << QStringLiteral("操作成功，已保存并切换到服务器地址: ") + address;
}

NetworkClientPool &ApiService::_clientPool() {
    if (!_clients)
        _clients = new NetworkClientPool(
            [](QNetworkAccessManager &client) {
                // Redirects are answers of their own here; the server does not send any.
                client.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            },
            maxRequestsInFlight, this);
    return *_clients;
}

QList<std::pair<QByteArray, QByteArray>> ApiService::_buildHeaders(bool includeAuth,
                                                                   std::optional<qint64> workspaceId) const {
    QList<std::pair<QByteArray, QByteArray>> headers{
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"Accept-Encoding", "gzip, deflate"},
        {"Connection", "keep-alive"},
        {"X-Client-Version", AppVersion::version},
        {"X-Client-Platform", platformName().toLatin1()},
    };
    if (includeAuth) {
        if (const auto token = getToken())
            headers.append({"Authorization", "Bearer " + token->toUtf8()});
    }
    if (!workspaceId)
        workspaceId = currentRegistrationId();
    if (workspaceId)
        headers.append({"X-Workspace-ID", QByteArray::number(*workspaceId)});
    return headers;
}

QCoro::Task<HttpResult> ApiService::_sendOnce(QByteArray method, QUrl url,
                                              QList<std::pair<QByteArray, QByteArray>> headers,
                                              std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                              qint64 maxBodyBytes) {
    // Qt opens a handful of connections to a host and queues further requests where nobody sees
    // them, their time limit already running: nine lists read at once, each page several MB,
    // would time out while still waiting for a connection. They wait here instead, and their
    // transfer gets its whole limit once it starts. The wait has a limit of its own, one time
    // limit from when the request asked: behind a server that takes requests and never answers
    // a queue would otherwise grow without end. Each server has its own slots, so a hung one
    // holds up no other.
    const QString server = NetworkClientPool::originOf(url);
    RequestSlots::Wait turn(*_slots, server, timeout);
    const bool slotTaken = co_await turn;
    if (!slotTaken) {
        qInfo().noquote() << QStringLiteral("请求等待发送超时，未发出");
        HttpResult notSent;
        notSent.timedOut = true;
        notSent.notSent = true;
        co_return notSent;
    }
    const auto freeSlot = qScopeGuard([this, server] { _slots->release(server); });

    // A client of this request's own while it runs: a server flooding header lines holds no
    // other request (see NetworkClientPool).
    NetworkClientPool::Lease client = _clientPool().take(url);
    QNetworkAccessManager &nam = *client;

    HttpResult result;
    // The time limit aborts what runs (the connection's opening, then the request), which then
    // finishes like any other. (Waiting for `finished` with a time limit of its own can resume
    // this coroutine twice when the answer and the limit arrive together.)
    bool timedOut = false;
    bool headCame = false;
    bool requestOut = false;
    QPointer<QNetworkReply> running;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &limit, [&running, &timedOut, &headCame, &requestOut, url] {
        timedOut = true;
        // Without its head the answer may be header lines without end, holding the network
        // thread that would read the abort (see FloodedConnections).
        if (requestOut && !headCame)
            FloodedConnections::cutOff(url);
        if (running)
            running->abort();
    });

    // A write goes to Qt only once its connection stands (see ConnectionOpening): until then
    // nothing of it has left, whatever ends the attempt. Through a proxy the connection is not
    // the server's, and the write is taken as gone out from the start. Opening a connection asks
    // no work of the server: a request given a long limit for the server's work (an import)
    // waits for its connection no longer than any other, and gets its whole limit once it is out.
    bool connectionStood = false;
    if (method != "GET") {
        if (!ConnectionOpening::watchable(url)) {
            connectionStood = true;
        } else {
            limit.start(std::min(timeout, _timeouts.attempt));
            QNetworkReply *opening = nam.get(ConnectionOpening::connectionOnly(url));
            running = opening;
            if (!opening->isFinished())
                co_await qCoro(opening).waitForFinished();
            const QNetworkReply::NetworkError error = opening->error();
            const QString qtText = opening->errorString();
            opening->deleteLater();
            if (timedOut || error != QNetworkReply::NoError) {
                limit.stop();
                if (timedOut) {
                    qInfo().noquote() << QStringLiteral("在限定时间内未能建立连接，请求未发出");
                    result.timedOut = true;
                    // The connection may still be on its way inside the client.
                    client.retire();
                } else {
                    qInfo().noquote() << QStringLiteral("连接失败，请求未发出: ") + qtText;
                    result.error = error;
                    result.errorText = networkErrorText(error);
                }
                co_return result;
            }
            connectionStood = true;
        }
    }

    limit.start(timeout);
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (body)
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    // Only the client's retry rule may send a write again (see OneShotBody): Qt's own resend
    // after a dropped keep-alive connection would apply a PUT or DELETE twice and answer the
    // second with 409 or 404.
    QNetworkReply *reply =
        method == "GET" ? nam.get(request) : sendOnce(nam, request, method, body.value_or(QByteArray()));
    running = reply;
    requestOut = true;
    const RequestDeparture departure(reply);
    // Without a bound Qt's network thread reads on while this thread is busy (a slow parse), and
    // holds gigabytes of an endless body before `readyRead` gets to the size limit below.
    keepReadBufferBound(reply, readBufferBytes);

    // The body is taken as it comes, so a server that sends without end is cut off at the size
    // limit instead of filling the memory until the time limit.
    QByteArray received;
    bool tooLarge = false;
    const auto takeBody = [reply, &received, &tooLarge, maxBodyBytes] {
        if (tooLarge)
            return;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // Checked before the bytes are kept: Qt holds a write's reply to no read buffer.
        if (announced > maxBodyBytes || received.size() + reply->bytesAvailable() > maxBodyBytes) {
            tooLarge = true;
            received.clear();
            reply->abort();
            return;
        }
        HttpBody::appendAvailable(received, reply);
    };
    const QMetaObject::Connection reading = QObject::connect(reply, &QNetworkReply::readyRead, reply, takeBody);
    const QMetaObject::Connection announcing =
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&headCame, takeBody] {
            headCame = true;
            takeBody();
        });
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    limit.stop();
    QObject::disconnect(reading);
    QObject::disconnect(announcing);
    result.left = connectionStood || departure.left();
    if (timedOut) {
        // The attempt is over: the connection was dropped rather than left running unseen.
        result.timedOut = true;
        if (!headCame)
            client.retire();
        reply->deleteLater();
        co_return result;
    }
    if (!tooLarge)
        takeBody();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt ends an answer whose connection closed mid-body now with an error, now as complete,
    // whatever its Content-Length said (Qt drops that header when it inflates the body itself).
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // A chunked answer cut before its first chunk can end without an error and without a byte;
    // the server never answers with nothing that way (every answer is an envelope).
    const bool chunkedWithNothing = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked") && received.isEmpty();
    const bool cutShort = (announced.isValid() && received.size() < announced.toLongLong()) || chunkedWithNothing;
    // A redirect is whole at its status line: its body, which Qt may leave unread, is no part of it.
    const bool redirect = status.isValid() && status.toInt() >= 300 && status.toInt() < 400;
    if (status.isValid() && !tooLarge && !redirect && (cutShort || brokenTransfer(reply->error()))) {
        // The status line came, the rest did not: what was received is no answer, and a write
        // may or may not have been applied.
        result.error = QNetworkReply::RemoteHostClosedError;
        result.errorText = transferErrorText(result.error, true);
        result.cutShort = true;
        result.status = status.toInt();
    } else if (status.isValid()) {
        result.answered = true;
        result.status = status.toInt();
        result.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (result.status >= 300 && result.status < 400) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isValid())
                result.redirectTarget = url.resolved(target);
        }
        // Qt inflates an answer to its own Accept-Encoding; only an encoding asked for by hand is
        // left compressed, for this client to undo.
        const bool encodingAskedFor = std::any_of(headers.cbegin(), headers.cend(), [](const auto &header) {
            return header.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
        });
        try {
            if (!tooLarge)
                result.body = encodingAskedFor
                                  ? HttpBody::decode(received, reply->rawHeader("Content-Encoding"), maxBodyBytes)
                                  : received;
        } catch (const HttpBody::TooLarge &) {
            tooLarge = true;
        } catch (const std::exception &e) {
            // The whole answer came and cannot be read: no failure of the transfer, no answer either.
            qInfo().noquote() << QStringLiteral("答复无法解压: ") + QString::fromUtf8(e.what());
            result.undecodable = true;
        }
        result.tooLarge = tooLarge;
    } else {
        // No answer: the user's words for it (callers show them after their own); Qt's English
        // text stays on the console.
        result.error = transferError(reply->error());
        result.errorText = transferErrorText(result.error, false);
        qInfo().noquote() << QStringLiteral("网络请求失败: ") + reply->errorString();
        result.timedOut = reply->error() == QNetworkReply::TimeoutError;
    }
    reply->deleteLater();
    co_return result;
}

QCoro::Task<HttpResult> ApiService::plainGet(QUrl url, std::chrono::milliseconds timeout) {
    const QList<std::pair<QByteArray, QByteArray>> noHeaders;
    co_return co_await _plainGet(url, timeout, noHeaders, HttpBody::maxBodyBytes);
}

QCoro::Task<HttpResult> ApiService::plainGet(QUrl url, std::chrono::milliseconds timeout,
                                             QList<std::pair<QByteArray, QByteArray>> headers) {
    co_return co_await _plainGet(url, timeout, headers, HttpBody::maxBodyBytes);
}


QCoro::Task<HttpResult> ApiService::_plainGet(QUrl url, std::chrono::milliseconds timeout,
                                              QList<std::pair<QByteArray, QByteArray>> headers, qint64 maxBodyBytes) {
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        HttpResult invalid;
        invalid.error = QNetworkReply::ProtocolUnknownError;
        invalid.errorText = QStringLiteral("地址无效");
        co_return invalid;
    }
    const QByteArray method("GET");
    const std::optional<QByteArray> noBody;
    co_return co_await _sendOnce(method, url, headers, noBody, timeout, maxBodyBytes);
}

QCoro::Task<HttpResult> ApiService::_executeRequest(QByteArray method, QUrl url, Options options) {
    std::optional<QByteArray> body;
    if (options.encodedBody)
        body = std::move(options.encodedBody);
    else if (options.body)
        body = JsonUtils::dumpUtf8(*options.body);
    const bool includeAuth = method == "POST" ? options.includeAuth : true;
    const std::optional<qint64> workspaceId =
        (method == "GET" || method == "POST") ? options.workspaceId : std::nullopt;
    // A write that reached the server may have been applied: it is sent once, and again only
    // when nothing of it left.
    const bool isWrite = method != "GET";

    HttpResult last;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        qInfo().noquote() << QStringLiteral("API 请求尝试 %1/2").arg(attempt);
        const auto headers = _buildHeaders(includeAuth, workspaceId); // built afresh for every attempt
        last = co_await _sendOnce(method, url, headers, body, options.timeout.value_or(_timeouts.attempt),
                                  HttpBody::maxBodyBytes);
        // Its server already holds a full set of requests unanswered for a whole time limit: a
        // second wait would only add to them. Nothing left, so a write failed for certain.
        if (last.notSent)
            throw isWrite ? ApiError::notSent() : ApiError::timeout();
        if (last.answered) {
            qInfo().noquote() << QStringLiteral("API 响应状态码: %1").arg(last.status);
            if (last.status == 426) {
                QString message = QStringLiteral("您的客户端版本过低，请更新到最新版本");
                std::optional<QString> minVersion, currentVersion;
                try {
                    const Json parsed = JsonUtils::parse(last.body);
                    if (const Json *m = JsonUtils::find(parsed, {"message"}))
                        message = JsonUtils::textForm(*m);
                    if (const Json *v = JsonUtils::find(parsed, {"min_version"}))
                        minVersion = JsonUtils::textForm(*v);
                    if (const Json *v = JsonUtils::find(parsed, {"current_version"}))
                        currentVersion = JsonUtils::textForm(*v);
                } catch (const std::exception &) {
                    // Not JSON: the defaults stand.
                }
                throw ApiError::versionTooOld(message, minVersion, currentVersion);
            }
            if (last.status == 401)
                throw ApiError::unauthorized();
            if (last.status < 500)
                co_return last;
            // A gateway's 502, 503 or 504 does not say whether the server behind it applied the
            // write: only the server's own answer does.
            if (isWrite && gatewayFailure(last) &&
                TransferOutcome::ofAnswer(AnswerFault::gateway, true) == Verdict::outcomeUnknown) {
                qInfo().noquote() << QStringLiteral("写请求由网关答复 %1，结果未知").arg(last.status);
                throw ApiError::outcomeUnknown(TransferOutcome::unknownOutcomeCause(AnswerFault::gateway) +
                                               QStringLiteral("（状态码 %1）").arg(last.status));
            }
            // A write's answer stands, whatever it says.
            if (attempt == 1 && !isWrite) {
                qInfo().noquote() << QStringLiteral("服务器错误，准备重试...");
                co_await _retryPause();
                continue;
            }
            co_return last;
        }
        if (last.timedOut)
            qInfo().noquote() << QStringLiteral("请求超时 (尝试 %1/2)").arg(attempt);
        else
            qInfo().noquote() << QStringLiteral("请求异常: %1 (尝试 %2/2)").arg(last.errorText).arg(attempt);
        if (attempt == 1 && (!isWrite || !mayHaveReachedServer(last)))
            co_await _retryPause();
        else
            break;
    }
    // A write that may have gone out and got no whole answer, in time or at all, may have been
    // applied. A request sent without the sign-in token (signing in, registering) touches no
    // books: its time-out stays a time-out, which its screen explains.
    const bool sent = mayHaveReachedServer(last);
    const Verdict verdict = last.timedOut   ? TransferOutcome::ofAnswer(AnswerFault::timedOut, sent)
                            : last.cutShort ? TransferOutcome::ofAnswer(AnswerFault::cutShort, sent)
                                            : TransferOutcome::ofNetworkError(last.error, sent);
    if (isWrite && verdict == Verdict::outcomeUnknown && (!last.timedOut || includeAuth)) {
        QString cause;
        if (last.timedOut)
            cause = TransferOutcome::unknownOutcomeCause(AnswerFault::timedOut);
        else if (last.cutShort || last.error == QNetworkReply::RemoteHostClosedError)
            cause = TransferOutcome::unknownOutcomeCause(AnswerFault::cutShort);
        else
            cause = QStringLiteral("请求发出后网络出错（%1）").arg(last.errorText);
        qInfo().noquote() << QStringLiteral("写请求已发出，结果未知: ") + cause;
        throw ApiError::outcomeUnknown(cause);
    }
    // A write of the books that never left changed nothing, however its attempts ended: a plain
    // failure, and it says so.
    if (isWrite && includeAuth && !sent) {
        const QString cause = last.timedOut ? QStringLiteral("在限定时间内未能连接到服务器")
                                            : QStringLiteral("无法连接到服务器（%1）").arg(last.errorText);
        qInfo().noquote() << QStringLiteral("写请求未发出: ") + cause;
        throw ApiError::notSent(cause);
    }
    if (last.timedOut) {
        qInfo().noquote() << QStringLiteral("所有重试失败：超时");
        throw ApiError::timeout();
    }
    if (last.cutShort) {
        // The server answered, and the answer broke off: not a connection that could not be made.
        qInfo().noquote() << QStringLiteral("所有重试失败：答复不完整");
        throw ApiError::server(last.status, HttpBody::incompleteAnswerMessage());
    }
    qInfo().noquote() << QStringLiteral("所有重试失败：网络错误");
    throw ApiError::network();
}

Json ApiService::_handleResponse(const HttpResult &response) const { return decodeAnswer(response); }

QCoro::Task<> ApiService::_retryPause() {
    ++_retryPauses;
    co_await pauseFor(_timeouts.retryPause);
    --_retryPauses;
}

QCoro::Task<Json> ApiService::_requestUnwrapped(QByteArray method, QString path, Options options) {
    QUrl url(_baseUrl + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw ApiError::unknown(QStringLiteral("服务器地址无效，请在“服务器配置”中检查地址"));
    if (method == "GET" && !options.query.isEmpty()) {
        QByteArray query;
        for (const auto &[key, value] : options.query) {
            if (!query.isEmpty())
                query += '&';
            query += encodeQueryPart(key) + '=' + encodeQueryPart(value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }
    HttpResult response = co_await _executeRequest(method, url, options);
    // A write whose answer came and cannot be read (an empty or cut body, one that cannot be
    // inflated, a redirect this client does not follow) may have been applied: its outcome is
    // unknown, and a retry by the user could record it twice. The server's refusal stands.
    const bool isWrite = method != "GET";
    const int status = response.status;
    const bool undecodable = response.undecodable;
    const bool tooLarge = response.tooLarge;
    try {
        if (response.body.size() <= decodeOnUiThreadUpTo)
            co_return _handleResponse(response);
        // Decoding a large page takes long enough to be seen: the window keeps running meanwhile.
        co_return co_await runInBackground(std::move(response), &decodeAnswer);
    } catch (const ApiError &e) {
        const AnswerFault fault = answerFault(status, undecodable, tooLarge, e);
        if (!isWrite || TransferOutcome::ofAnswer(fault, true) == Verdict::failure)
            throw;
        qInfo().noquote() << QStringLiteral("写请求的答复无法读取（%1），结果未知").arg(e.message);
        QString cause = TransferOutcome::unknownOutcomeCause(fault);
        if (fault == AnswerFault::redirect)
            cause += QStringLiteral("（状态码 %1）").arg(status);
        throw ApiError::outcomeUnknown(cause);
    }
}

QCoro::Task<Json> ApiService::_request(QByteArray method, QString path, Options options) {
    // Without an address the user entered or picked, nothing is sent anywhere.
    if (_baseUrl.isEmpty())
        throw ApiError::noServerAddress();
    try {
        co_return co_await _requestUnwrapped(method, path, std::move(options));
    } catch (const ApiError &) {
        throw;
    } catch (const std::exception &e) {
        throw replaceFailure(QStringLiteral("处理服务器的答复时出错"), e);
    }
}
