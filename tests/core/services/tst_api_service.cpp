// The server client against the fake business server: headers, retries, error mapping.
#include "fake_business_server.h"
#include "servers/silent_tls_server.h"
#include "servers/unconnectable_addresses.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

FakeJson parsed(const char *text) { return FakeJson::parse(text); }

// What a request of the outcome table meets.
enum class Meets {
    answer,             // the fake server's scripted answer
    silence,            // a server that reads the request and never answers
    silentTls,          // the same inside an HTTP/2 TLS session
    swallowedHandshake, // a connection whose handshake is never answered
    plainPortOverTls,   // https to a port that reads and never answers
    refusal,            // a refused connection
};

// The address whose handshake is swallowed, opened once for the program.
QString swallowedAddress() {
    static const QString url = swallowedHandshakeUrl();
    return url;
}

// A text in the body of a write that a port must never see when nothing left.
const QByteArray kBodyMarker("written-but-never-sent");

// A request by its method: a write with a body that carries the marker, a DELETE with none.
QCoro::Task<ApiResponse<Json>> sendMarkedRequest(const QByteArray &method, const QString &path) {
    ApiService &api = ApiService::instance();
    Json body = Json::object();
    body["note"] = kBodyMarker.toStdString();
    if (method == "GET")
        return api.get(path);
    if (method == "POST") {
        ApiService::Options options;
        options.body = body;
        return api.post(path, {}, options);
    }
    if (method == "PUT")
        return api.put(path, body);
    return api.del(path);
}

} // namespace

class TstApiService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;
    ApiService &api() { return ApiService::instance(); }
    // A fresh client whose attempts end after `attempt`, sending to `baseUrl`.
    void useClient(std::chrono::milliseconds attempt, const QString &baseUrl) {
        ApiService::resetForTests(fastTimeouts(attempt));
        api().setBaseUrl(baseUrl);
    }
    // A read whose first attempt meets a silenced answer: that attempt runs under the short limit
    // it waits out, and the retry, which must be answered, under the long one. A request takes
    // its attempt's limit as that attempt starts, and the first starts within the call.
    QCoro::Task<ApiResponse<Json>> readWithFirstAttemptWaitedOut(const QString &path) {
        ApiService::setTimeoutsForTests(fastTimeouts(kUnansweredRequestLimit));
        auto read = api().get(path);
        ApiService::setTimeoutsForTests(fastTimeouts());
        return read;
    }

private slots:
    void initTestCase() { SilentTlsServer::acceptItsCertificateForTests(); }
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _server = std::make_unique<FakeBusinessServer>();
        QVERIFY(_server->start() != 0);
        api().setBaseUrl(_server->baseUrl());
    }
    void cleanup() {
        _server.reset();
        _env.reset();
    }

    void scriptedAnswerAndRecordedRequest() {
        Preferences::instance().setString(QStringLiteral("current_workspace_id"), QStringLiteral("7"));
        _server->script("POST", "/api/sales", FakeReply::json(201, parsed(R"({"success":true,"message":"ok","data":{"id":3}})")));
        Json body = Json::object();
        body["productName"] = "尿素";
        body["quantity"] = 2.0;
        const auto response = await(api().post(QStringLiteral("/api/sales"), {}, {.body = body}));
        QVERIFY(response.success);
        QCOMPARE((*response.data)["id"].get<int>(), 3);
        const auto received = _server->requestsTo("POST", "/api/sales");
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].body, QByteArray(R"({"productName":"尿素","quantity":2.0})"));
        QCOMPARE(received[0].header("X-Workspace-ID"), QByteArray("7"));
        QCOMPARE(received[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    }

    void headers() {
        api().setToken(QStringLiteral("t"));
        Preferences::instance().setString(QStringLiteral("current_workspace_id"), QStringLiteral("7"));
        _server->script("GET", "/api/x", FakeReply::ok(nullptr));
        await(api().get(QStringLiteral("/api/x")));
        const FakeRequest get = _server->requestsTo("GET", "/api/x").first();
        QCOMPARE(get.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(get.header("Accept"), QByteArray("application/json"));
        QCOMPARE(get.header("Accept-Encoding"), QByteArray("gzip, deflate"));
        QCOMPARE(get.header("Connection").toLower(), QByteArray("keep-alive"));
        QCOMPARE(get.header("X-Client-Version"), QByteArray("2.4.0"));
        QCOMPARE(get.header("X-Client-Platform"), QByteArray("windows"));
        QCOMPARE(get.header("Authorization"), QByteArray("Bearer t"));
        QCOMPARE(get.header("X-Workspace-ID"), QByteArray("7"));

        // An explicit workspace wins over the stored one; sign-in calls send no token.
        _server->script("POST", "/api/y", FakeReply::ok(nullptr));
        await(api().post(QStringLiteral("/api/y"), {}, {.includeAuth = false, .workspaceId = 9}));
        const FakeRequest post = _server->requestsTo("POST", "/api/y").first();
        QVERIFY(!post.hasHeader("Authorization"));
        QCOMPARE(post.header("X-Workspace-ID"), QByteArray("9"));

        // A workspace id that is not a decimal number is no workspace.
        Preferences::instance().setString(QStringLiteral("current_workspace_id"), QStringLiteral("abc"));
        _server->script("GET", "/api/z", FakeReply::ok(nullptr));
        await(api().get(QStringLiteral("/api/z")));
        QVERIFY(!_server->requestsTo("GET", "/api/z").first().hasHeader("X-Workspace-ID"));
    }

    void replyTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("code");    // "-": success expected
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("errorStatus"); // -1: none
        QTest::newRow("2xx empty body") << 200 << QByteArray() << QByteArray("application/json") << "MALFORMED_ANSWER"
                                        << "服务器的回答格式不对" << -1;
        QTest::newRow("2xx plain text") << 200 << QByteArray("oops") << QByteArray("text/plain") << "SERVER_ERROR" << "oops" << 200;
        QTest::newRow("2xx json list") << 200 << QByteArray("[1,2]") << QByteArray("application/json") << "SERVER_ERROR" << "[1,2]" << 200;
        QTest::newRow("400 with code") << 400 << QByteArray(R"({"success":false,"message":"m","error_code":"X"})")
                                       << QByteArray("application/json") << "X" << "m" << 400;
        QTest::newRow("404 empty") << 404 << QByteArray() << QByteArray("application/json") << "" << "服务器答复了状态码 404（请求的内容不存在）" << 404;
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"bad token"})") << QByteArray("application/json")
                             << "UNAUTHORIZED" << "未授权，请重新登录" << 401;
        QTest::newRow("426") << 426 << QByteArray(R"({"min_version":"2.5.0"})") << QByteArray("application/json")
                             << "VERSION_TOO_OLD" << "您的客户端版本过低，请更新到最新版本" << 426;
        QTest::newRow("426 non-json") << 426 << QByteArray("upgrade") << QByteArray("text/plain") << "VERSION_TOO_OLD"
                                      << "您的客户端版本过低，请更新到最新版本" << 426;
        // A gateway's page is never the message, nor is a long text or a server's long message.
        QTest::newRow("html error page") << 502 << QByteArray("<html>bad gateway</html>") << QByteArray("text/html")
                                         << "SERVER_ERROR" << "服务器返回了无法识别的内容（状态码 502）" << 502;
        QTest::newRow("long plain text") << 200 << QByteArray(301, 'x') << QByteArray("text/plain") << "SERVER_ERROR"
                                         << "服务器返回了无法识别的内容（状态码 200）" << 200;
        QTest::newRow("long message") << 400 << "{\"message\":\"" + QByteArray(400, 'm') + "\"}" << QByteArray("application/json")
                                      << "" << QString(300, QLatin1Char('m')) + QStringLiteral("…") << 400;
        QTest::newRow("JSON cut short") << 200 << QByteArray(R"({"success":true,"data":[1,)") << QByteArray("application/json")
                                        << "SERVER_ERROR" << "服务器的回答不完整" << 200;
        QTest::newRow("invalid utf-8") << 200 << QByteArray("{\"message\":\"\xff\xfe\"}") << QByteArray("application/json")
                                       << "SERVER_ERROR" << "服务器的答复（状态码 200）不是可读的文本，字符编码有误" << 200;
        QTest::newRow("latin-1 without charset") << 200 << QByteArray("{\"success\":true,\"message\":\"caf\xe9\"}")
                                                 << QByteArray("text/plain") << "-" << "café" << -1;
        QTest::newRow("declared charset") << 200 << QByteArray("{\"success\":true,\"message\":\"\xd6\xd0\"}")
                                          << QByteArray("application/json; charset=GBK") << "-" << "中" << -1;
    }
    void replyTable() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, errorStatus);
        _server->script("GET", "/api/t", FakeReply::raw(status, body, contentType), -1);
        if (code == QLatin1String("-")) {
            const auto r = await(api().get(QStringLiteral("/api/t")));
            QCOMPARE(r.message, message);
            return;
        }
        const ApiError e = errorOf(api().get(QStringLiteral("/api/t")));
        QCOMPARE(e.errorCode.value_or(QString()), code);
        QCOMPARE(e.message, message);
        QCOMPARE(e.statusCode.value_or(-1), errorStatus);
        // 4xx and refusals are never retried; only 5xx get a second attempt.
        QCOMPARE(_server->requestsTo("GET", "/api/t").size(), status >= 500 ? 2 : 1);
    }

    void versionTooOldCarriesVersions() {
        _server->script("GET", "/api/v", FakeReply::json(426, parsed(R"({"message":"请升级","min_version":"2.5.0","current_version":"2.4.0"})")));
        const ApiError e = errorOf(api().get(QStringLiteral("/api/v")));
        QCOMPARE(e.message, QStringLiteral("请升级"));
        QCOMPARE(e.minVersion(), QStringLiteral("2.5.0"));
        QVERIFY(e.isVersionTooOld());
        _server->script("GET", "/api/v2", FakeReply::json(400, parsed(R"({"message":"m","error_code":"VERSION_REQUIRED"})")));
        QVERIFY(errorOf(api().get(QStringLiteral("/api/v2"))).isVersionTooOld());
    }

    void getRetriesOnceAfterServerError() {
        _server->script("GET", "/api/r", FakeReply::raw(503, ""));
        _server->script("GET", "/api/r", FakeReply::ok(5));
        QElapsedTimer timer;
        timer.start();
        const auto r = await(api().get(QStringLiteral("/api/r")));
        QVERIFY(r.success);
        QCOMPARE(r.data->get<int>(), 5);
        QCOMPARE(_server->requestsTo("GET", "/api/r").size(), 2);
        QVERIFY(timer.elapsed() >= 50);

        _server->script("GET", "/api/r2", FakeReply::json(503, parsed(R"({"message":"维护中"})")), 2);
        const ApiError e = errorOf(api().get(QStringLiteral("/api/r2")));
        QCOMPARE(e.statusCode, 503);
        QCOMPARE(e.message, QStringLiteral("维护中"));
        QCOMPARE(_server->requestsTo("GET", "/api/r2").size(), 2);
    }

    void retryPauseIsHalfASecondByDefault() {
        ApiService::resetForTests(ApiService::Timeouts{});
        api().setBaseUrl(_server->baseUrl());
        _server->script("GET", "/api/p", FakeReply::raw(500, ""));
        _server->script("GET", "/api/p", FakeReply::ok(nullptr));
        QElapsedTimer timer;
        timer.start();
        await(api().get(QStringLiteral("/api/p")));
        QVERIFY2(timer.elapsed() >= 490, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(_server->requestsTo("GET", "/api/p").size(), 2);
    }

    // A write that reached the server may have been applied: it is never sent twice, whether the
    // server failed it or never answered. Without the server's own answer (no answer in time, or
    // a gateway's 502/503/504) its outcome is unknown; the server's own refusal is a failure.
    // A request that never got out (its connection swallowed or refused, https to a port that
    // never speaks TLS) changed nothing, whatever time-out ended it: a plain failure, tried once
    // more, its body never received; once a secure session stood, a write's time-out is unknown.
    void transferOutcomes_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("meets");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString advice = QStringLiteral("，无法确定操作是否成功，请刷新后查看结果");
        const QString timedOut = QStringLiteral("请求已发出，服务器在限定时间内没有答复") + advice;
        const QString notSent = QStringLiteral("，请求没有发出，没有做任何更改，请检查网络连接和服务器地址后重试");
        const auto gateway = [&advice](int status) {
            return QStringLiteral("网关答复了错误，服务器本身没有答复（状态码 %1）").arg(status) + advice;
        };
        const QByteArray page("<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>");
        const auto neverOut = [](const QByteArray &m, Meets meets, const QString &message) {
            const char *where = meets == Meets::swallowedHandshake ? " handshake swallowed"
                                : meets == Meets::plainPortOverTls ? " https to a silent plain port"
                                                                   : " connection refused";
            const bool read = m == "GET";
            QTest::newRow(m + where) << m << int(meets) << 0 << QByteArray() << (read ? "TIMEOUT_ERROR" : "NETWORK_ERROR")
                                     << (read ? QStringLiteral("连接超时，请检查网络连接和服务器地址") : message);
        };
        const QString notConnectedInTime = QStringLiteral("在限定时间内未能连接到服务器") + notSent;
        neverOut("GET", Meets::swallowedHandshake, {});
        neverOut("GET", Meets::plainPortOverTls, {});
        for (const char *method : {"POST", "PUT", "DELETE"}) {
            const QByteArray m(method);
            QTest::newRow(m + " timed out") << m << int(Meets::silence) << 0 << QByteArray() << "OUTCOME_UNKNOWN" << timedOut;
            QTest::newRow(m + " timed out in a TLS session") << m << int(Meets::silentTls) << 0 << QByteArray() << "OUTCOME_UNKNOWN" << timedOut;
            neverOut(m, Meets::swallowedHandshake, notConnectedInTime);
            neverOut(m, Meets::plainPortOverTls, notConnectedInTime);
            neverOut(m, Meets::refusal, QStringLiteral("无法连接到服务器（服务器拒绝了连接）") + notSent);
            QTest::newRow(m + " 502 page") << m << int(Meets::answer) << 502 << page << "OUTCOME_UNKNOWN" << gateway(502);
            QTest::newRow(m + " 503 empty") << m << int(Meets::answer) << 503 << QByteArray() << "OUTCOME_UNKNOWN" << gateway(503);
            QTest::newRow(m + " 504 JSON of a gateway") << m << int(Meets::answer) << 504 << QByteArray(R"({"status":504})") << "OUTCOME_UNKNOWN" << gateway(504);
            QTest::newRow(m + " 503 of the server") << m << int(Meets::answer) << 503 << QByteArray(R"({"success":false,"message":"维护中"})") << "" << "维护中";
            QTest::newRow(m + " 500 page") << m << int(Meets::answer) << 500 << page << "SERVER_ERROR" << "服务器返回了无法识别的内容（状态码 500）";
            QTest::newRow(m + " 409 of the server") << m << int(Meets::answer) << 409 << QByteArray(R"({"success":false,"message":"冲突","error_code":"VERSION_CONFLICT"})")
                                                   << "VERSION_CONFLICT" << "冲突";
        }
    }
    void transferOutcomes() {
        QFETCH(QByteArray, method);
        QFETCH(int, meets);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const auto where = Meets(meets);
        std::unique_ptr<SilentServer> silent;
        std::unique_ptr<SilentTlsServer> silentTls;
        std::unique_ptr<SilentPlainPort> plainPort;
        switch (where) {
        case Meets::answer: {
            const QByteArray type = body.startsWith('{') ? "application/json" : "text/html";
            _server->script(method, "/api/sales", FakeReply::raw(status, body, type), -1);
            break;
        }
        case Meets::silence:
            silent = std::make_unique<SilentServer>();
            useClient(kUnansweredRequestLimit, silent->baseUrl());
            break;
        case Meets::silentTls:
            silentTls = std::make_unique<SilentTlsServer>(SilentTlsServer::Protocol::http2);
            // Long enough for the secure session to stand on a slow machine (the sanitizers'
            // build on two loaded cores took longer than the unanswered limit): what this case
            // asks is the verdict once the request has left.
            useClient(std::chrono::seconds(3), silentTls->url());
            break;
        case Meets::swallowedHandshake:
            useClient(kUnansweredRequestLimit, swallowedAddress());
            break;
        case Meets::plainPortOverTls:
            plainPort = std::make_unique<SilentPlainPort>();
            useClient(kUnansweredRequestLimit, plainPort->url(QStringLiteral("https")));
            break;
        case Meets::refusal:
            api().setBaseUrl(closedPortUrl());
            break;
        }
        LogCapture log;
        const ApiError e = errorOf(sendMarkedRequest(method, QStringLiteral("/api/sales")));
        QCOMPARE(e.errorCode.value_or(QString()), code);
        QCOMPARE(e.message, message);
        const bool neverOut = where == Meets::swallowedHandshake || where == Meets::plainPortOverTls || where == Meets::refusal;
        // Sent once when it may have reached the server; tried once more when nothing left.
        QCOMPARE(log.contains(QStringLiteral("API 请求尝试 2/2")), neverOut || method == "GET");
        if (silent)
            QCOMPARE(silent->connectionCount(), 1);
        if (silentTls) {
            QCOMPARE(silentTls->sessions(), 1);
            // The server reads on this thread's loop: what left may not be read by it yet.
            QTRY_VERIFY(silentTls->received().startsWith("PRI * HTTP/2.0"));
        }
        if (plainPort) {
            QCOMPARE(plainPort->connections(), 2);
            QVERIFY(!plainPort->received().contains("/api/sales"));
            QVERIFY(!plainPort->received().contains(kBodyMarker));
        }
        if (where == Meets::answer)
            QCOMPARE(_server->requestsTo(method, "/api/sales").size(), 1);
    }

    // A whole answer the client cannot take (a damaged compressed body, a redirect it does not
    // follow) says nothing of what the server did: the write is unknown and sent once. The same
    // damage on the server's refusal leaves it a refusal, its status read.
    void damagedAnswersOfWrites_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("brokenGzip");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString advice = QStringLiteral("，无法确定操作是否成功，请刷新后查看结果");
        for (const char *method : {"POST", "PUT", "DELETE"}) {
            const QByteArray m(method);
            QTest::newRow(m + " 200 with a damaged gzip body") << m << 200 << true << "OUTCOME_UNKNOWN"
                                                               << QStringLiteral("服务器的答复无法解码") + advice;
            QTest::newRow(m + " 302") << m << 302 << false << "OUTCOME_UNKNOWN"
                                      << QStringLiteral("服务器答复了重定向，客户端不跟随重定向（状态码 302）") + advice;
            QTest::newRow(m + " 307 with a damaged gzip body") << m << 307 << true << "OUTCOME_UNKNOWN"
                                                               << QStringLiteral("服务器答复了重定向，客户端不跟随重定向（状态码 307）") + advice;
            QTest::newRow(m + " 400 with a damaged gzip body") << m << 400 << true << "SERVER_ERROR"
                                                               << QStringLiteral("服务器的答复（状态码 400）无法解压，数据已损坏");
        }
    }
    void damagedAnswersOfWrites() {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(bool, brokenGzip);
        QFETCH(QString, code);
        QFETCH(QString, message);
        FakeReply reply = FakeReply::raw(status, brokenGzip ? QByteArray("\x1f\x8b\x08not gzip") : QByteArray(),
                                         "application/json");
        if (brokenGzip)
            reply.extraHeaders.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        if (status / 100 == 3)
            reply.extraHeaders.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        _server->script(method, "/api/sales", reply, -1);
        const ApiError e = errorOf(sendWrite(method, QStringLiteral("/api/sales")));
        QCOMPARE(e.errorCode.value_or(QString()), code);
        QCOMPARE(e.message, message);
        QCOMPARE(_server->requestsTo(method, "/api/sales").size(), 1);
        QCOMPARE(_server->requestsTo(method, "/elsewhere").size(), 0);
        // A read of the same answer fails, saying why.
        _server->script("GET", "/api/sales", reply, -1);
        const ApiError read = errorOf(api().get(QStringLiteral("/api/sales")));
        QVERIFY(!read.isOutcomeUnknown());
        QVERIFY2(read.message.contains(QString::number(status)), qPrintable(read.message));
    }

    // Signing in touches no books: a sign-in (sent without the token) that gets no answer in
    // time has timed out, as its screen says.
    void signInThatTimedOutIsATimeOut() {
        SilentServer silent;
        useClient(kUnansweredRequestLimit, silent.baseUrl());
        ApiService::Options withoutToken;
        withoutToken.includeAuth = false;
        withoutToken.body = Json::object();
        const ApiError e = errorOf(api().post<Json>(QStringLiteral("/api/auth/login"), {}, withoutToken));
        QCOMPARE(e.errorCode, QStringLiteral("TIMEOUT_ERROR"));
        QCOMPARE(silent.connectionCount(), 1);
    }

    // A write given a long limit for the server's work (an import) waits for its connection no
    // longer than any request: nothing of it left, and it fails as plainly.
    void aLongLimitWaitsNoLongerForItsConnection() {
        useClient(kUnansweredRequestLimit, swallowedAddress());
        ApiService::Options longWork;
        longWork.body = Json::object();
        longWork.timeout = std::chrono::minutes(5);
        QElapsedTimer timer;
        timer.start();
        const ApiError e = errorOf(api().post<Json>(QStringLiteral("/api/workspaces/1/import-data"), {}, longWork));
        QCOMPARE(e.errorCode, QStringLiteral("NETWORK_ERROR"));
        QVERIFY(e.message.startsWith(QStringLiteral("在限定时间内未能连接到服务器，请求没有发出")));
        // Two connection limits and a pause, with room for a loaded machine: not five minutes.
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }

    void timeoutTwiceThenFails() {
        SilentServer silent;
        useClient(kUnansweredRequestLimit, silent.baseUrl());
        QElapsedTimer timer;
        timer.start();
        const ApiError e = errorOf(api().get(QStringLiteral("/api/slow")));
        QCOMPARE(e.errorCode, QStringLiteral("TIMEOUT_ERROR"));
        QCOMPARE(e.message, QStringLiteral("连接超时，请检查网络连接和服务器地址"));
        QCOMPARE(silent.connectionCount(), 2);
        // The attempts' own limit, not the 20 s of the default: room for a loaded machine.
        QVERIFY(timer.elapsed() < 15000);
    }

    // The first attempt's answer never comes within its limit; the second attempt's does.
    void unansweredFirstAttemptThenSuccess() {
        _server->script("GET", "/api/late", FakeReply::silence());
        _server->script("GET", "/api/late", FakeReply::ok(2));
        QCOMPARE(await(readWithFirstAttemptWaitedOut(QStringLiteral("/api/late"))).data->get<int>(), 2);
    }

    // The fake's faults on a real route: the route does its work, its answer is lost.
    void silencedAndDroppedAnswersOfARealRoute() {
        api().setToken(_server->issueToken(_server->addUser(QStringLiteral("alice"), QStringLiteral("pw"))));
        const QString me = QStringLiteral("/api/auth/me");
        _server->fault("GET", me, FakeFault::silence());
        QCOMPARE((*await(readWithFirstAttemptWaitedOut(me)).data)["username"].get<std::string>(), std::string("alice"));
        QCOMPARE(_server->requestsTo("GET", me).size(), 2);

        // A dropped connection is retried (Qt may resend a GET on its own first).
        _server->fault("GET", me, FakeFault::dropped());
        QCOMPARE((*await(api().get(me)).data)["username"].get<std::string>(), std::string("alice"));
        QVERIFY(_server->requestsTo("GET", me).size() >= 4);

        _server->fault("GET", me, FakeFault::dropped(), -1);
        QCOMPARE(errorOf(api().get(me)).errorCode, QStringLiteral("NETWORK_ERROR"));
        _server->clearFaults();
        QCOMPARE((*await(api().get(me)).data)["username"].get<std::string>(), std::string("alice"));
    }

    // The server's own version check: every route but the health probe.
    void clientVersionIsCheckedByTheServer() {
        _server->setMinimumClientVersion(QStringLiteral("2.10.0"));
        _server->setCurrentClientVersion(QStringLiteral("2.11.1"));
        const ApiError e = errorOf(api().get(QStringLiteral("/api/auth/me")));
        QVERIFY(e.isVersionTooOld());
        QCOMPARE(e.statusCode, 426);
        QCOMPARE(e.minVersion(), QStringLiteral("2.10.0"));
        QCOMPARE(_server->requests().size(), 1);
        await(api().get(QStringLiteral("/health"))); // answered whatever the version
        QCOMPARE(_server->replies().last().status, 200);
    }

    void closedPortGivesNetworkError() {
        api().setBaseUrl(closedPortUrl());
        const ApiError e = errorOf(api().get(QStringLiteral("/api/x")));
        QCOMPARE(e.errorCode, QStringLiteral("NETWORK_ERROR"));
        QVERIFY(e.message.startsWith(QStringLiteral("无法连接到服务器，请检查：\n")));
    }

    // A plain GET with no answer gives the user's words (help, policies and updates show them),
    // never Qt's English text.
    void plainGetWithoutAnAnswerSaysWhyInChinese() {
        const HttpResult r = await(api().plainGet(QUrl(closedPortUrl() + "/help.md"), kAnsweredRequestLimit));
        QCOMPARE(r.error, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(r.errorText, QStringLiteral("服务器拒绝了连接"));
    }

    void unparsableAddress() {
        api().setBaseUrl(QStringLiteral("http://exa mple:xx"));
        const ApiError e = errorOf(api().get(QStringLiteral("/api/x")));
        QCOMPARE(e.errorCode, QStringLiteral("UNKNOWN_ERROR"));
        QCOMPARE(e.message, QStringLiteral("服务器地址无效，请在“服务器配置”中检查地址"));
    }

    void wireDetails() {
        FakeReply zipped = FakeReply::ok(parsed(R"({"name":"张三"})"));
        zipped.gzip = true;
        _server->script("GET", "/api/gz", zipped);
        QCOMPARE((*await(api().get(QStringLiteral("/api/gz"))).data)["name"].get<std::string>(), std::string("张三"));

        _server->script("DELETE", "/api/d", FakeReply::ok(nullptr));
        await(api().del(QStringLiteral("/api/d"), {}, parsed(R"({"password":"p"})")));
        QCOMPARE(_server->requestsTo("DELETE", "/api/d").first().body, QByteArray(R"({"password":"p"})"));

        _server->script("GET", "/api/q", FakeReply::ok(nullptr), -1);
        await(api().get(QStringLiteral("/api/q"), {}, {.query = {}}));
        QCOMPARE(_server->requestsTo("GET", "/api/q").last().rawQuery, QString());
        await(api().get(QStringLiteral("/api/q"), {}, {.query = {{"search", "a+b c"}, {"t", "2024-03-05T06:07:09+08:00"}}}));
        const FakeRequest q = _server->requestsTo("GET", "/api/q").last();
        QVERIFY2(q.rawQuery.startsWith(QStringLiteral("search=a%2Bb%20c&t=")), qPrintable(q.rawQuery));
        QCOMPARE(q.queryValue(QStringLiteral("search")), QStringLiteral("a+b c"));
        QCOMPARE(q.queryValue(QStringLiteral("t")), QStringLiteral("2024-03-05T06:07:09+08:00"));
    }

    // A plain GET leaves the encoding to Qt, which inflates the answer itself: it is not
    // inflated a second time (which failed, and threw out of a call that never throws).
    void plainGetTakesCompressedAnswers() {
        FakeReply zipped = FakeReply::raw(200, QByteArray(100000, 'f'), "font/ttf");
        zipped.gzip = true;
        _server->script("GET", "/f.ttf", zipped);
        const HttpResult r = await(api().plainGet(QUrl(_server->baseUrl() + "/f.ttf"), kAnsweredRequestLimit));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, QByteArray(100000, 'f'));
    }

    void hugeAndGarbageBodies() {
        // Eight megabytes take longer than an ordinary answer on a busy machine.
        useClient(3 * kAnsweredRequestLimit, _server->baseUrl());
        const QByteArray huge(8 * 1024 * 1024, 'x');
        _server->script("GET", "/api/huge", FakeReply::raw(200, huge));
        const ApiError e = errorOf(api().get(QStringLiteral("/api/huge")));
        QCOMPARE(e.errorCode, QStringLiteral("SERVER_ERROR"));
        QCOMPARE(e.message, QStringLiteral("服务器返回了无法识别的内容（状态码 200）"));

        _server->script("GET", "/api/deep", FakeReply::raw(200, QByteArray(100000, '['), "application/json"));
        QCOMPARE(errorOf(api().get(QStringLiteral("/api/deep"))).errorCode, QStringLiteral("SERVER_ERROR"));

        FakeReply badZip = FakeReply::raw(200, "not gzip", "application/json");
        badZip.extraHeaders.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        _server->script("GET", "/api/badzip", badZip);
        QCOMPARE(errorOf(api().get(QStringLiteral("/api/badzip"))).message,
                 QStringLiteral("服务器的答复（状态码 200）无法解压，数据已损坏"));
    }

    void requestsBeyondTheConnectionsWaitBeforeTheirLimitStarts() {
        // Nine at once, each answered 3 s after it came: the last three can only start once
        // three of the first six have ended, and are answered 6 s after the nine were asked.
        // Under a limit of 5.9 s they time out, had it been running while they waited; an
        // answer within it has 2.9 s to reach the client, however loaded the machine.
        constexpr int kLate = 3000;
        useClient(std::chrono::milliseconds(2 * kLate - 100), _server->baseUrl());
        std::vector<QCoro::Task<ApiResponse<Json>>> reads;
        for (int i = 1; i <= 9; ++i) {
            FakeReply slow = FakeReply::ok(i);
            slow.delayMs = kLate;
            const QString path = QStringLiteral("/api/slow%1").arg(i);
            _server->script("GET", path, slow);
            reads.push_back(api().get(path));
        }
        for (auto &read : reads)
            QVERIFY(await(std::move(read)).success);
        for (int i = 1; i <= 9; ++i)
            QCOMPARE(_server->requestsTo("GET", QStringLiteral("/api/slow%1").arg(i)).size(), 1);
    }

    void fakeServerChecksTheToken() {
        const ApiError e = errorOf(api().get(QStringLiteral("/api/auth/me")));
        QVERIFY(e.isUnauthorized());
        const qint64 id = _server->addUser(QStringLiteral("alice"), QStringLiteral("pw"));
        api().setToken(_server->issueToken(id));
        const auto me = await(api().get(QStringLiteral("/api/auth/me")));
        QCOMPARE((*me.data)["username"].get<std::string>(), std::string("alice"));
        const FakeReply health = FakeReply::raw(503, R"({"status":"unhealthy"})", "application/json");
        _server->script("GET", "/health", health);
        const HttpResult probe = await(api().plainGet(QUrl(_server->baseUrl() + "/health"), kAnsweredRequestLimit));
        QVERIFY(probe.answered);
        QCOMPARE(probe.status, 503);
        QVERIFY(!_server->requestsTo("GET", "/health").first().hasHeader("X-Client-Version"));
    }
};

QTEST_GUILESS_MAIN(TstApiService)
#include "tst_api_service.moc"
