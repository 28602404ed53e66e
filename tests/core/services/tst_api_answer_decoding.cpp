// Large answers of the business server: decoded on a worker while the event loop runs on, with
// the same results and failures as answers decoded where they arrive.
#include "fake_business_server.h"
#include "services/api_service.h"
#include "test_support.h"
#include "utils/background_work.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

namespace {

// Well past the size decoded on the event loop's own thread.
constexpr qsizetype kLarge = 1024 * 1024;

QByteArray filler() { return QByteArray(kLarge, 'f'); }

// Every worker of the background pool held until `open` is called: work handed to the pool waits.
class HeldPool {
public:
    HeldPool() : _workers(backgroundThreadPool().maxThreadCount()) {
        for (int i = 0; i < _workers; ++i)
            backgroundThreadPool().start([this] {
                _started.release();
                _gate.acquire();
            });
        _started.acquire(_workers);
    }
    ~HeldPool() { open(); }
    void open() {
        if (!_opened)
            _gate.release(_workers);
        _opened = true;
    }

private:
    int _workers;
    bool _opened = false;
    QSemaphore _started;
    QSemaphore _gate;
};

} // namespace

class TstApiAnswerDecoding : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;
    ApiService &api() { return ApiService::instance(); }

private slots:
    void init() {
        // A megabyte or more may take a while on a loaded machine with sanitizers.
        _env = std::make_unique<TestEnvironment>(fastTimeouts(std::chrono::milliseconds(20000)));
        _server = std::make_unique<FakeBusinessServer>();
        QVERIFY(_server->start() != 0);
        api().setBaseUrl(_server->baseUrl());
    }
    void cleanup() {
        _server.reset();
        _env.reset();
    }

    // A large page is decoded off the event loop's thread: with every worker held, the answer
    // has been read off the network (no request is in flight any more) and the loop keeps
    // turning, but the request ends only once a worker is free to decode it.
    void largePageIsDecodedWhileTheLoopRuns() {
        FakeJson items = FakeJson::array();
        for (int i = 0; i < 20000; ++i)
            items.push_back(FakeJson{{"id", i}, {"productName", "尿素"}, {"quantity", 2.5}, {"note", std::string(40, 'n')}});
        _server->script("GET", "/api/page", FakeReply::ok(FakeJson{{"items", items}, {"total", 20000}}));

        HeldPool pool;
        bool done = false;
        int ticksWhileDecoding = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            const bool received = !_server->requestsTo("GET", "/api/page").isEmpty() && api().requestsInFlight() == 0;
            if (received && !done && ++ticksWhileDecoding == 100) {
                pool.open();
                tick.stop();
            }
        });
        tick.start();
        const auto read = [&]() -> QCoro::Task<Json> {
            const ApiResponse<Json> page = co_await api().get(QStringLiteral("/api/page"));
            done = true;
            co_return Json(*page.data);
        };
        const Json page = await(read());
        pool.open(); // in case the request ended without waiting for a worker
        QCOMPARE(ticksWhileDecoding, 100);
        QCOMPARE(page["items"].size(), size_t(20000));
        QCOMPARE(page["items"][19999]["id"].get<int>(), 19999);
        QCOMPARE(JsonUtils::dump(page["items"][0]),
                 QStringLiteral(R"({"id":0,"productName":"尿素","quantity":2.5,"note":"%1"})").arg(QString(40, QLatin1Char('n'))));
    }

    // Each outcome of a large answer is the one a small answer of the same kind has.
    void largeAnswersEndAsSmallOnesDo_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("code"); // "-": success expected
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("errorStatus"); // -1: none
        const QByteArray json("application/json");
        QTest::newRow("success") << 200 << QByteArray("{\"success\":true,\"message\":\"好\",\"data\":{\"f\":\"") + filler() + "\"}}" << json
                                 << "-" << "好" << -1;
        QTest::newRow("refusal with code") << 400 << QByteArray("{\"success\":false,\"message\":\"m\",\"error_code\":\"X\",\"f\":\"") + filler() + "\"}"
                                           << json << "X" << "m" << 400;
        const QString unrecognised = QStringLiteral("服务器返回了无法识别的内容（状态码 200）");
        QTest::newRow("not JSON") << 200 << "{\"a\":" + filler() << json << "SERVER_ERROR" << unrecognised << 200;
        QTest::newRow("cut short") << 200 << "{\"a\":\"" + filler() << json << "SERVER_ERROR" << "服务器的回答不完整" << 200;
        const QByteArray list = "[\"" + filler() + "\"]";
        QTest::newRow("a list") << 200 << list << json << "SERVER_ERROR" << unrecognised << 200;
        QTest::newRow("nested without end") << 200 << QByteArray(kLarge + 1, '[') << json << "SERVER_ERROR"
                                            << "服务器返回的数据嵌套过深（超过 512 层），无法读取" << 200;
        QTest::newRow("number beyond a double") << 200 << QByteArray("{\"success\":true,\"n\":1e400,\"f\":\"") + filler() + "\"}" << json
                                                << "SERVER_ERROR" << unrecognised << 200;
        QTest::newRow("invalid UTF-8") << 200 << "{\"message\":\"\xff" + filler() + "\"}" << json << "SERVER_ERROR"
                                       << "服务器的答复（状态码 200）不是可读的文本，字符编码有误" << 200;
        QTest::newRow("details not an object") << 400 << QByteArray("{\"message\":\"m\",\"details\":5,\"f\":\"") + filler() + "\"}" << json
                                               << "SERVER_ERROR" << "服务器答复了状态码 400，但答复的格式不对" << 400;
    }
    void largeAnswersEndAsSmallOnesDo() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, errorStatus);
        QVERIFY(body.size() > kLarge);
        _server->script("GET", "/api/t", FakeReply::raw(status, body, contentType), -1);
        if (code == QLatin1String("-")) {
            const auto r = await(api().get(QStringLiteral("/api/t")));
            QCOMPARE(r.message, message);
            QCOMPARE(qsizetype((*r.data)["f"].get_ref<const std::string &>().size()), kLarge);
            return;
        }
        const ApiError e = errorOf(api().get(QStringLiteral("/api/t")));
        QCOMPARE(e.errorCode.value_or(QString()), code);
        QCOMPARE(e.message, message);
        QCOMPARE(e.statusCode.value_or(-1), errorStatus);
    }
};

QTEST_GUILESS_MAIN(TstApiAnswerDecoding)
#include "tst_api_answer_decoding.moc"
