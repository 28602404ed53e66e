// What Qt reports of a request whose bytes began to leave, as RequestDeparture reads it: checked
// here because the outcome of every write rests on it. Over HTTP/1.1 Qt says so for a request
// with a body and one without any, but not for a write whose body is empty (a plain DELETE): its
// head goes out without a word. That is why the server client opens a write's connection before
// it hands the write over. Over HTTP/2 in a TLS session every request is reported.
#include "fake_business_server.h"
#include "net/one_shot_body.h"
#include "net/request_departure.h"
#include "servers/silent_tls_server.h"
#include "servers/unconnectable_addresses.h"
#include "test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>

namespace {

// A request as the server client sends it: a write's body goes out once, an empty one too.
QNetworkReply *send(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &method, const QByteArray &body) {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    return method == "GET" ? nam.get(request) : sendOnce(nam, request, method, body);
}

void addRequestColumns() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
}

} // namespace

class TstRequestDeparture : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;

private slots:
    void initTestCase() { SilentTlsServer::acceptItsCertificateForTests(); }
    void init() { _env = std::make_unique<TestEnvironment>(); }
    void cleanup() { _env.reset(); }

    // Against the fake server, which answers: whether Qt said "sent" before the answer came.
    void plainHttp_data() {
        addRequestColumns();
        QTest::addColumn<bool>("reported");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << true;
        QTest::newRow("POST with a body") << QByteArray("POST") << QByteArray(R"({"a":1})") << true;
        QTest::newRow("PUT with a body") << QByteArray("PUT") << QByteArray(R"({"a":1})") << true;
        QTest::newRow("DELETE without a body") << QByteArray("DELETE") << QByteArray() << false;
        QTest::newRow("POST without a body") << QByteArray("POST") << QByteArray() << false;
    }
    void plainHttp() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(bool, reported);
        FakeBusinessServer server;
        QVERIFY(server.start() != 0);
        QNetworkAccessManager nam;
        QNetworkReply *reply = send(nam, QUrl(server.baseUrl() + QStringLiteral("/api/sales/1")), method, body);
        const RequestDeparture departure(reply);
        QStringList seen;
        connect(reply, &QNetworkReply::requestSent, this, [&seen] { seen << QStringLiteral("sent"); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [&seen] { seen << QStringLiteral("answer"); });
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(server.requestsTo(method, "/api/sales/1").size(), 1);
        // Qt says "sent" before anything of the answer, or never.
        QCOMPARE(seen.value(0), reported ? QStringLiteral("sent") : QStringLiteral("answer"));
        QCOMPARE(seen.contains(QStringLiteral("sent")), reported);
        QVERIFY(departure.left()); // the answer proves it either way
        delete reply;
    }

    // Against a server that negotiates HTTP/2 and never answers: Qt says "sent" of each.
    void http2OverTls_data() {
        addRequestColumns();
        QTest::newRow("GET") << QByteArray("GET") << QByteArray();
        QTest::newRow("POST with a body") << QByteArray("POST") << QByteArray(R"({"a":1})");
        QTest::newRow("DELETE without a body") << QByteArray("DELETE") << QByteArray();
    }
    void http2OverTls() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        SilentTlsServer server(SilentTlsServer::Protocol::http2);
        QNetworkAccessManager nam;
        QNetworkReply *reply = send(nam, QUrl(server.url() + QStringLiteral("/api/sales/1")), method, body);
        const RequestDeparture departure(reply);
        QSignalSpy sent(reply, &QNetworkReply::requestSent);
        QTRY_VERIFY(departure.left());
        QCOMPARE(sent.size(), 1);
        QVERIFY(!reply->isFinished());
        QTRY_VERIFY(server.received().startsWith("PRI * HTTP/2.0"));
        reply->abort();
        delete reply;
    }

    // A request that never got out is never reported: its connection swallowed, or https to a
    // port that never speaks TLS, ended by a time limit.
    void neverOut_data() {
        addRequestColumns();
        QTest::addColumn<bool>("tlsToPlainPort");
        for (const bool tls : {false, true}) {
            const QByteArray where = tls ? " https to a silent plain port" : " handshake swallowed";
            QTest::newRow("GET" + where) << QByteArray("GET") << QByteArray() << tls;
            QTest::newRow("POST with a body" + where) << QByteArray("POST") << QByteArray(R"({"a":1})") << tls;
        }
    }
    void neverOut() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(bool, tlsToPlainPort);
        static const QString swallowed = swallowedHandshakeUrl();
        SilentPlainPort port;
        const QString base = tlsToPlainPort ? port.url(QStringLiteral("https")) : swallowed;
        QNetworkAccessManager nam;
        QNetworkReply *reply = send(nam, QUrl(base + QStringLiteral("/api/sales")), method, body);
        const RequestDeparture departure(reply);
        QTimer::singleShot(kUnansweredRequestLimit, reply, &QNetworkReply::abort);
        QTRY_VERIFY(reply->isFinished());
        QVERIFY(!departure.left());
        QVERIFY(!port.received().contains("/api/sales"));
        delete reply;
    }
};

QTEST_GUILESS_MAIN(TstRequestDeparture)
#include "tst_request_departure.moc"
