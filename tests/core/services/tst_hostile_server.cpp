// The server client against servers that break the rules: a keep-alive connection closed under
// a request, bodies without end, compression bombs and JSON nested without end.
#include "fake_business_server.h"
#include "raw_http_server.h"
#include "services/api_service.h"
#include "test_compressor.h"
#include "test_support.h"
#include "utils/http_body.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

void answerOk(QTcpSocket *socket) {
    const QByteArray body = R"({"success":true,"message":"ok","data":1})";
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

// Writes `head` and then bytes without end, a few MiB ahead of the reader, until the client
// goes (or a quarter GiB, should it never go). Returns the count of body bytes written.
std::shared_ptr<qint64> pour(QTcpSocket *socket, const QByteArray &head) {
    auto written = std::make_shared<qint64>(0);
    socket->write(head);
    const QByteArray chunk(1024 * 1024, 'x');
    const auto more = [socket, written, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size() &&
               *written < 256 * chunk.size()) {
            socket->write(chunk);
            *written += chunk.size();
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
    return written;
}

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

    // The server answers the first request of a keep-alive connection, then reads the second
    // and closes without answering. A POST may have been applied: it reaches the server once and
    // the call fails; a GET is sent again on a new connection and succeeds.
    void connectionClosedUnderARequest_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("arrivals");
        QTest::newRow("post") << QByteArray("POST") << 1;
        QTest::newRow("get") << QByteArray("GET") << 2;
    }
    void connectionClosedUnderARequest() {
        QFETCH(QByteArray, method);
        QFETCH(int, arrivals);
        RawHttpServer server([](QTcpSocket *socket, int connection, int nth) {
            if (connection == 0 && nth == 1)
                socket->disconnectFromHost();
            else
                answerOk(socket);
        });
        api().setBaseUrl(server.baseUrl());
        QCOMPARE(await(api().get(QStringLiteral("/api/warm"))).data->get<int>(), 1);

        LogCapture log;
        if (method == "POST") {
            Json body = Json::object();
            body["quantity"] = 2;
            QCOMPARE(errorOf(api().post(QStringLiteral("/api/sales"), {}, {.body = body})).errorCode,
                     QStringLiteral("NETWORK_ERROR"));
            QVERIFY(!log.contains(QStringLiteral("API 请求尝试 2/2")));
            QVERIFY(log.contains(QStringLiteral("请求异常: 服务器未答复就关闭了连接 (尝试 1/2)")));
        } else {
            QCOMPARE(await(api().get(QStringLiteral("/api/sales"))).data->get<int>(), 1);
        }
        QCOMPARE(server.count(method, "/api/sales"), arrivals);
        QCOMPARE(server.received.first().connection, server.received.at(1).connection); // the connection was reused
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
        std::shared_ptr<qint64> written;
        RawHttpServer server([&](QTcpSocket *socket, int, int) { written = pour(socket, head); });
        api().setBaseUrl(server.baseUrl());
        const ApiError e = errorOf(api().get(QStringLiteral("/api/huge")));
        QCOMPARE(e.errorCode, QStringLiteral("SERVER_ERROR"));
        QCOMPARE(e.message, QStringLiteral("服务器返回的数据过大（超过 32 MiB），已停止接收"));
        QCOMPARE(server.count("GET", "/api/huge"), 1); // an answer too large is not asked for again
        QVERIFY(written);
        QVERIFY2(*written < mostWritten, qPrintable(QString::number(*written)));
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
