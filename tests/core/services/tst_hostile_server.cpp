// The server client against servers that break the rules: a keep-alive connection closed under
// a request, bodies without end, compression bombs and JSON nested without end.
#include "fake_business_server.h"
#include "net/http_body.h"
#include "raw_http_server.h"
#include "services/api_service.h"
#include "test_compressor.h"
#include "test_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

void answerOk(QTcpSocket *socket) {
    const QByteArray body = R"({"success":true,"message":"ok","data":1})";
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

// Writes `head` and then `chunk` without end, a few MiB ahead of the reader, until the client
// goes (or a quarter GiB, should it never go), counting the bytes after the head in `written`.
void pour(QTcpSocket *socket, const QByteArray &head, std::shared_ptr<std::atomic<qint64>> written,
          const QByteArray &chunk = QByteArray(1024 * 1024, 'x')) {
    socket->write(head);
    const auto more = [socket, written, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size() &&
               *written < 256 * chunk.size()) {
            socket->write(chunk);
            *written += chunk.size();
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

const QByteArray endlessHead("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");

// A status line and then header lines without end, 1 MiB of them a chunk.
const QByteArray headerFloodHead("HTTP/1.1 200 OK\r\n");
QByteArray headerLines() {
    QByteArray lines;
    while (lines.size() < 1024 * 1024)
        lines += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    return lines;
}

// Pours an endless answer (`head`, then `chunk` without end) to the first `pours` requests (all
// when -1) from a thread of its own, so that it goes on while the test's thread is blocked; any
// later request is answered at once.
class PouringThread : public QThread {
public:
    explicit PouringThread(QByteArray head = endlessHead, QByteArray chunk = QByteArray(1024 * 1024, 'x'), int pours = -1)
        : _head(std::move(head)), _chunk(std::move(chunk)), _pours(pours) {
        start();
        _listening.acquire();
    }
    ~PouringThread() override {
        quit();
        wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    qint64 written() const { return *_written; }

protected:
    void run() override {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("PouringThread: cannot listen on 127.0.0.1");
        _port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (socket->property("pouring").toBool())
                        return;
                    if (_pours == 0) {
                        answerOk(socket);
                        return;
                    }
                    if (_pours > 0)
                        --_pours;
                    socket->setProperty("pouring", true);
                    pour(socket, _head, _written, _chunk);
                });
            }
        });
        _listening.release();
        exec();
    }

private:
    QByteArray _head;
    QByteArray _chunk;
    int _pours; // read and written on the thread only
    QSemaphore _listening;
    quint16 _port = 0;
    std::shared_ptr<std::atomic<qint64>> _written = std::make_shared<std::atomic<qint64>>(0);
};

// A gzip body of `inflated` zero bytes, made without holding them: a few hundred KB for 300 MiB.
QByteArray gzipOfZeros(qint64 inflated) {
    const QByteArray zeros(1024 * 1024, '\0');
    TestCompressor gzip;
    for (qint64 left = inflated; left > 0; left -= zeros.size())
        gzip.add(zeros.left(std::min<qint64>(left, zeros.size())), left <= zeros.size() ? Z_FINISH : Z_NO_FLUSH);
    return gzip.bytes();
}

} // namespace

class TstHostileServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> _env;
    ApiService &api() { return ApiService::instance(); }

private slots:
    void init() { _env = std::make_unique<TestEnvironment>(fastTimeouts(10s)); }
    void cleanup() { _env.reset(); }

    // The server reads a request and closes without answering, on a fresh connection or on a
    // keep-alive one that has answered before. A write may have been applied: it reaches the
    // server once, neither Qt nor the client sends it again, and its outcome is unknown. A GET
    // is asked again on a new connection and succeeds. The write's attempt reads as a connection
    // closed without an answer, whatever error Qt gave it.
    void connectionClosedUnderARequest_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("keptConnection");
        for (const QByteArray &method : {QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE")}) {
            QTest::newRow(method + " on a fresh connection") << method << false;
            QTest::newRow(method + " on a kept connection") << method << true;
        }
        QTest::newRow("GET on a kept connection") << QByteArray("GET") << true;
    }
    void connectionClosedUnderARequest() {
        QFETCH(QByteArray, method);
        QFETCH(bool, keptConnection);
        RawHttpServer *self = nullptr;
        RawHttpServer server([&self, method](QTcpSocket *socket, int, int) {
            if (self->received.last().path == "/api/sales" && self->count(method, "/api/sales") == 1)
                socket->disconnectFromHost();
            else
                answerOk(socket);
        });
        self = &server;
        api().setBaseUrl(server.baseUrl());
        if (keptConnection)
            QCOMPARE(await(api().get(QStringLiteral("/api/warm"))).data->get<int>(), 1);

        LogCapture log;
        const QString path = QStringLiteral("/api/sales");
        if (method == "GET") {
            QCOMPARE(await(api().get(path)).data->get<int>(), 1);
            QCOMPARE(server.count(method, "/api/sales"), 2);
        } else {
            const ApiError e = errorOf(sendWrite(method, path));
            QCOMPARE(e.errorCode, QStringLiteral("OUTCOME_UNKNOWN"));
            QCOMPARE(e.message, QStringLiteral("连接在请求发出后中断，无法确定操作是否成功，请刷新后查看结果"));
            QVERIFY(!log.contains(QStringLiteral("API 请求尝试 2/2")));
            QCOMPARE(server.count(method, "/api/sales"), 1);
            QVERIFY(log.contains(QStringLiteral("请求异常: 服务器未答复就关闭了连接 (尝试 1/2)")));
        }
        if (keptConnection)
            QCOMPARE(server.received.first().connection, server.received.at(1).connection);
    }

    // Bodies past the limit are cut off as they come, whether announced or not.
    void oversizedBodiesAreCutOff_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("mostWritten");
        QTest::newRow("no length, no end") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n")
                                           // what the sockets hold on a loaded machine comes on top
                                           << qint64(HttpBody::maxBodyBytes + 128 * 1024 * 1024);
        QTest::newRow("announced past the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n")
            << qint64(HttpBody::maxBodyBytes);
    }
    void oversizedBodiesAreCutOff() {
        QFETCH(QByteArray, head);
        QFETCH(qint64, mostWritten);
        auto written = std::make_shared<std::atomic<qint64>>(0);
        RawHttpServer server([&](QTcpSocket *socket, int, int) { pour(socket, head, written); });
        api().setBaseUrl(server.baseUrl());
        // What ends the wait is the pour's own progress, not a clock: a loaded machine may take
        // long to carry 32 MiB across, so the attempt has a limit that only a stalled transfer
        // meets, and the case fails at once if the pour stops before the answer has ended.
        ApiService::Options untimed;
        untimed.timeout = std::chrono::minutes(4);
        QCoro::Task<ApiResponse<Json>> request = api().get<Json>(QStringLiteral("/api/huge"), {}, untimed);
        qint64 seen = -1;
        QElapsedTimer still;
        while (!request.isReady()) {
            if (*written != seen) {
                seen = *written;
                still.restart();
            }
            QVERIFY2(still.elapsed() < kPatientWaitMs, qPrintable(QStringLiteral("the pour stopped at %1 bytes").arg(seen)));
            TestWait::processEventsOrWait(50);
        }
        const ApiError e = errorOf(std::move(request));
        QCOMPARE(e.errorCode, QStringLiteral("SERVER_ERROR"));
        QCOMPARE(e.message, QStringLiteral("服务器返回的数据过大（超过 32 MiB），已停止接收"));
        QCOMPARE(server.count("GET", "/api/huge"), 1); // an answer too large is not asked for again
        QVERIFY2(*written < mostWritten, qPrintable(QString::number(*written)));
    }

    // While this thread is busy (a slow parse), Qt's network thread holds no more than a bounded
    // part of an endless body: the server stalls instead of pouring on into memory. Once this
    // thread is free the answer ends as too large.
    void endlessBodyWhileBusy() {
        PouringThread server;
        api().setBaseUrl(server.baseUrl());
        QCoro::Task<ApiResponse<Json>> request = api().get(QStringLiteral("/api/endless"));
        // Under way, and far from the size limit.
        const QDeadlineTimer started(10s);
        while (server.written() < 8 * 1024 * 1024 && !started.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        const qint64 before = server.written();
        QVERIFY2(before >= 8 * 1024 * 1024 && before < HttpBody::maxBodyBytes, qPrintable(QString::number(before)));
        const QDeadlineTimer busy(1500ms);
        while (!busy.hasExpired() && server.written() - before < 256 * 1024 * 1024)
            QThread::yieldCurrentThread();
        const qint64 pouredWhileBusy = server.written() - before;
        QVERIFY2(pouredWhileBusy < 64 * 1024 * 1024, qPrintable(QString::number(pouredWhileBusy)));
        const ApiError e = errorOf(std::move(request));
        QCOMPARE(e.message, QStringLiteral("服务器返回的数据过大（超过 32 MiB），已停止接收"));
    }

    // Header lines without end: each attempt fails at its time limit and its flooding connection
    // is cut, so the network thread reading it is free again: the next request, to a healthy
    // server, is answered at its first attempt.
    void headerLinesWithoutEnd() {
        ApiService::resetForTests(fastTimeouts(std::chrono::milliseconds(500)));
        PouringThread flood(headerFloodHead, headerLines());
        api().setBaseUrl(flood.baseUrl());
        LogCapture log;
        const ApiError e = errorOf(api().get(QStringLiteral("/api/flood")));
        QCOMPARE(e.errorCode, QStringLiteral("TIMEOUT_ERROR"));
        // Each attempt cuts its own connection; the second may also meet the first's, not yet
        // closed by its network thread.
        QCOMPARE(log.lines().filter(QRegularExpression(QStringLiteral("已切断 [12] 个未发完答复头的连接"))).size(), 2);

        // The network thread may still be reading what the sockets held before the cut: the
        // next request has a time limit of a loaded machine, and needs only one attempt.
        RawHttpServer healthy([](QTcpSocket *socket, int, int) { answerOk(socket); });
        api().setBaseUrl(healthy.baseUrl());
        ApiService::Options generous;
        generous.timeout = std::chrono::milliseconds(10000);
        QCOMPARE(await(api().get<Json>(QStringLiteral("/api/ok"), {}, generous)).data->get<int>(), 1);
        QCOMPARE(healthy.count("GET", "/api/ok"), 1);
    }

    // Header lines without end cost the other requests nothing: while one server floods, a
    // request to another server is sent and answered at once, long before the flooding attempt
    // reaches its time limit; once that attempt is cut, its retry to the same server (which now
    // answers) is answered at once too, without waiting for anything of the cut connection.
    void headerFloodHoldsNoOtherRequest() {
        constexpr std::chrono::milliseconds attempt(5000);
        ApiService::resetForTests(fastTimeouts(attempt));
        PouringThread flood(headerFloodHead, headerLines(), 1);
        RawHttpServer healthy([](QTcpSocket *socket, int, int) { answerOk(socket); });
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        api().setBaseUrl(flood.baseUrl());
        QCoro::Task<ApiResponse<Json>> flooded = api().get(QStringLiteral("/api/flood"));
        // Under way: header lines are pouring in.
        const QDeadlineTimer started(kAnsweredRequestLimit);
        while (flood.written() < 4 * 1024 * 1024 && !started.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        QVERIFY2(flood.written() >= 4 * 1024 * 1024, qPrintable(QString::number(flood.written())));

        api().setBaseUrl(healthy.baseUrl());
        const qint64 askedAt = clock.elapsed();
        QCOMPARE(await(api().get(QStringLiteral("/api/ok"))).data->get<int>(), 1);
        const qint64 answeredAt = clock.elapsed();
        QVERIFY2(answeredAt < attempt.count(), qPrintable(QStringLiteral("%1 ms").arg(answeredAt)));
        QVERIFY2(log.lines().filter(QStringLiteral("已切断")).isEmpty(), "answered only after the cut");
        qInfo().noquote() << QStringLiteral("healthy server answered %1 ms after it was asked").arg(answeredAt - askedAt);

        // The flooding attempt is cut at its limit; the retry goes on a new connection and client.
        QCOMPARE(await(std::move(flooded)).data->get<int>(), 1);
        QCOMPARE(log.lines().filter(QStringLiteral("已切断 1 个未发完答复头的连接")).size(), 1);
        QVERIFY2(clock.elapsed() < 2 * attempt.count(), qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    }

    // An answer that ends before its announced end is no answer, however readable its start: a
    // GET fails after its retry, saying the answer was incomplete, and a write, sent once, has an
    // unknown outcome.
    void shortBodyIsAFailure_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<int>("arrivals");
        QTest::newRow("GET") << QByteArray("GET") << "SERVER_ERROR" << 2;
        QTest::newRow("POST") << QByteArray("POST") << "OUTCOME_UNKNOWN" << 1;
        QTest::newRow("PUT") << QByteArray("PUT") << "OUTCOME_UNKNOWN" << 1;
        QTest::newRow("DELETE") << QByteArray("DELETE") << "OUTCOME_UNKNOWN" << 1;
    }
    void shortBodyIsAFailure() {
        QFETCH(QByteArray, method);
        QFETCH(QString, errorCode);
        QFETCH(int, arrivals);
        // 40 bytes of 1000, readable as they are.
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n"
                                  R"({"success":true,"message":"ok","data":1})";
        RawHttpServer server([answer](QTcpSocket *socket, int, int) {
            socket->write(answer);
            socket->disconnectFromHost();
        });
        api().setBaseUrl(server.baseUrl());
        const QString path = QStringLiteral("/api/short");
        LogCapture log;
        const ApiError e = method == "GET" ? errorOf(api().get(path)) : errorOf(sendWrite(method, path));
        QCOMPARE(e.errorCode, errorCode);
        QVERIFY(log.contains(QStringLiteral("请求异常: 服务器未发完答复就关闭了连接 (尝试 1/2)")));
        if (method == "GET")
            QCOMPARE(e.message, QStringLiteral("服务器的回答不完整"));
        QCOMPARE(server.count(method, "/api/short"), arrivals);
    }

    // A success status with no envelope after it (headers and then a close or a reset, no length
    // and no chunks; "Content-Length: 0"; a page that is no JSON): for a write that went out, the
    // server may have stored it, so its outcome is unknown and it is sent once; a read fails with
    // the malformed-answer text (never a success with an empty message).
    void successWithoutAnEnvelope_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("readMessage");
        const QByteArray malformed = QStringLiteral("服务器的回答格式不对").toUtf8();
        QTest::newRow("head then close") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                       "Connection: close\r\n\r\n")
                                         << false << QString::fromUtf8(malformed);
        QTest::newRow("head then reset") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                       "Connection: close\r\n\r\n")
                                         << true << QString();
        QTest::newRow("Content-Length 0") << QByteArray("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                                                        "Connection: close\r\nContent-Length: 0\r\n\r\n")
                                          << false << QString::fromUtf8(malformed);
        QTest::newRow("a page, not JSON") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                                        "Connection: close\r\nContent-Length: 13\r\n\r\n<html></html>")
                                          << false << QStringLiteral("服务器返回了无法识别的内容（状态码 200）");
    }
    void successWithoutAnEnvelope() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, reset);
        QFETCH(QString, readMessage);
        RawHttpServer server([answer, reset](QTcpSocket *socket, int, int) {
            socket->write(answer);
            socket->flush();
            if (reset)
                socket->abort();
            else
                socket->disconnectFromHost();
        });
        api().setBaseUrl(server.baseUrl());
        const QString path = QStringLiteral("/api/sales");
        for (const QByteArray &method : {QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE")}) {
            const ApiError e = errorOf(sendWrite(method, path));
            QVERIFY2(e.isOutcomeUnknown(), qPrintable(method + ": " + e.diagnostic()));
            QCOMPARE(server.count(method, "/api/sales"), 1);
        }
        const ApiError e = errorOf(api().get(path));
        if (readMessage.isEmpty())
            QVERIFY2(e.isMalformedAnswer() || e.isNetworkError(), qPrintable(e.diagnostic()));
        else
            QCOMPARE(e.message, readMessage);
        QVERIFY(!e.message.isEmpty());
    }

    // A chunked answer cut off (closed or reset) before its end, at any point: never data, never
    // an empty success, whatever Qt makes of the cut. Each shape is tried a few times: Qt has
    // taken some cuts as complete in a few runs of a hundred. (Qt 6.4 does not tell an answer
    // that lacks only its last, empty chunk from a whole one; what came is then one whole JSON
    // value, and is taken.)
    void cutChunkedAnswerIsNeverData_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("reset");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray body = R"({"success":true,"message":"ok","data":[1,2,3]})";
        const auto chunk = [](const QByteArray &part) { return QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n"; };
        const QByteArray first = chunk(body.left(20));
        for (const bool reset : {false, true}) {
            const QByteArray how = reset ? " then reset" : " then closed";
            QTest::newRow("head only" + how) << head << reset;
            QTest::newRow("inside the first chunk" + how) << head + first.left(12) << reset;
            QTest::newRow("after the first chunk" + how) << head + first << reset;
            QTest::newRow("inside the second chunk" + how) << head + first + chunk(body.mid(20)).left(10) << reset;
        }
    }
    void cutChunkedAnswerIsNeverData() {
        QFETCH(QByteArray, sent);
        QFETCH(bool, reset);
        RawHttpServer server([sent, reset](QTcpSocket *socket, int, int) {
            socket->write(sent);
            socket->flush();
            if (reset)
                socket->abort();
            else
                socket->disconnectFromHost();
        });
        api().setBaseUrl(server.baseUrl());
        for (int run = 0; run < 10; ++run) {
            try {
                const ApiResponse<Json> r = await(api().get(QStringLiteral("/api/list")));
                QFAIL(qPrintable(QStringLiteral("taken as an answer: success %1, message \"%2\"").arg(r.success).arg(r.message)));
            } catch (const ApiError &e) {
                QVERIFY2(e.message == QStringLiteral("服务器的回答不完整") || e.isNetworkError(), qPrintable(e.diagnostic()));
            }
        }
    }

    void compressionBombIsRefused() {
        FakeBusinessServer server;
        QVERIFY(server.start() != 0);
        api().setBaseUrl(server.baseUrl());
        const QByteArray bomb = gzipOfZeros(qint64(300) * 1024 * 1024);
        QVERIFY2(bomb.size() < 1024 * 1024, qPrintable(QString::number(bomb.size())));
        FakeReply reply = FakeReply::raw(200, bomb, "application/json");
        reply.extraHeaders.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        server.script("GET", "/api/bomb", reply);
        const ApiError e = errorOf(api().get(QStringLiteral("/api/bomb")));
        QCOMPARE(e.errorCode, QStringLiteral("SERVER_ERROR"));
        QCOMPARE(e.message, QStringLiteral("服务器返回的数据过大（超过 32 MiB），已停止接收"));
    }

    void deeplyNestedJson_data() {
        QTest::addColumn<int>("depth"); // of the data inside the envelope object
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the limit") << JsonUtils::maxDepth - 1 << false;
        QTest::newRow("one past it") << JsonUtils::maxDepth << true;
        QTest::newRow("100,000 levels") << 100000 << true;
    }
    void deeplyNestedJson() {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        FakeBusinessServer server;
        QVERIFY(server.start() != 0);
        api().setBaseUrl(server.baseUrl());
        const QByteArray body = R"({"success":true,"message":"ok","data":)" + QByteArray(depth, '[') +
                                QByteArray(depth, ']') + "}";
        server.script("GET", "/api/deep", FakeReply::raw(200, body, "application/json"));
        if (!refused) {
            const auto response = await(api().get(QStringLiteral("/api/deep")));
            QVERIFY(response.data->is_array());
            return;
        }
        const ApiError e = errorOf(api().get(QStringLiteral("/api/deep")));
        QCOMPARE(e.errorCode, QStringLiteral("SERVER_ERROR"));
        QCOMPARE(e.statusCode, 200);
        QCOMPARE(e.message, QStringLiteral("服务器返回的数据嵌套过深（超过 512 层），无法读取"));
    }
};

QTEST_GUILESS_MAIN(TstHostileServer)
#include "tst_hostile_server.moc"
