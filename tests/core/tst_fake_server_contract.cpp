// The refusals the business server makes and the fake server must make too, so that tests
// meet the answers a user meets: an old or missing client version, values outside the
// server's sets and types. Requests go out as any client's, through the REST API.
#include "api_seeder.h"
#include "fake_business_server.h"
#include "test_support.h"

#include <QtTest>

class TstFakeServerContract : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;
    std::optional<ApiSeeder> _api;
    qint64 _workspace = 0;

    // The refusal of a request that must fail.
    static ApiSeeder::Failure refusal(const std::function<void()> &request) {
        try {
            request();
        } catch (const ApiSeeder::Failure &f) {
            return f;
        }
        qFatal("the server accepted what it must refuse");
    }

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _server = std::make_unique<FakeBusinessServer>();
        QVERIFY(_server->start() != 0);
        const ApiSeeder::Account alice = ApiSeeder::registerUser(_server->baseUrl(), QStringLiteral("alice"), QStringLiteral("secret"));
        _api.emplace(_server->baseUrl(), alice.token);
        _workspace = _api->post(QStringLiteral("/api/workspaces"), Json::parse(R"({"name":"店","storage_type":"server"})"))["id"]
                         .get<qint64>();
        _api->post(QStringLiteral("/api/products"), Json::parse(R"({"name":"尿素","stock":5,"unit":"袋"})"), _workspace);
    }
    void cleanup() {
        _api.reset();
        _server.reset();
        _env.reset();
    }

    void clientVersion_data() {
        QTest::addColumn<QByteArray>("version"); // "-": no header
        QTest::addColumn<QString>("code");       // empty: served
        QTest::newRow("missing") << QByteArray("-") << "VERSION_REQUIRED";
        QTest::newRow("unreadable") << QByteArray("2.x") << "VERSION_REQUIRED";
        QTest::newRow("older") << QByteArray("2.3.9") << "VERSION_TOO_OLD";
        QTest::newRow("2.10 is newer than 2.4") << QByteArray("2.10") << "";
        QTest::newRow("the minimum") << QByteArray("2.4.0") << "";
    }
    void clientVersion() {
        QFETCH(QByteArray, version);
        QFETCH(QString, code);
        _server->setMinimumClientVersion(QStringLiteral("2.4.0"));
        _server->setCurrentClientVersion(QStringLiteral("2.6.1"));
        _api->setClientVersion(version == "-" ? std::nullopt : std::optional<QByteArray>(version));
        const auto request = [this] { _api->get(QStringLiteral("/api/workspaces")); };
        if (code.isEmpty()) {
            request();
            return;
        }
        const ApiSeeder::Failure f = refusal(request);
        QCOMPARE(f.status, 426);
        QCOMPARE(f.code, code);
        const Json body = Json::parse(_server->replies().last().body.constData());
        QCOMPARE(body["min_version"].get<std::string>(), std::string("2.4.0"));
        QCOMPARE(body["current_version"].get<std::string>(), std::string("2.6.1"));
        QVERIFY(!body["message"].get<std::string>().empty());
    }

    void valuesOutsideTheServersSetsAreRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown unit") << QByteArray("POST") << "/api/products" << QByteArray(R"({"name":"钾肥","stock":1,"unit":"吨"})");
        QTest::newRow("negative stock") << QByteArray("POST") << "/api/products" << QByteArray(R"({"name":"钾肥","stock":-1,"unit":"袋"})");
        QTest::newRow("sale of nothing") << QByteArray("POST") << "/api/sales" << QByteArray(R"({"productName":"尿素","quantity":0})");
        QTest::newRow("unknown payment method")
            << QByteArray("POST") << "/api/income" << QByteArray(R"({"incomeDate":"2024-03-05","amount":5,"paymentMethod":"支付宝"})");
        QTest::newRow("flag as a boolean") << QByteArray("PUT") << "/api/settings" << QByteArray(R"({"show_online_users":true})");
        QTest::newRow("flag out of range") << QByteArray("PUT") << "/api/settings" << QByteArray(R"({"allow_workspace_invite":2})");
    }
    void valuesOutsideTheServersSetsAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const Json json = Json::parse(body.constData());
        const ApiSeeder::Failure f = refusal([&] {
            if (method == "PUT")
                _api->put(path, json, _workspace);
            else
                _api->post(path, json, _workspace);
        });
        QCOMPARE(f.status, 400);
        QCOMPARE(f.code, QStringLiteral("VALIDATION_ERROR"));
        // Nothing was stored.
        QCOMPARE(_api->get(QStringLiteral("/api/products?page=1&page_size=10"), _workspace)["total"].get<int>(), 1);
        QCOMPARE(_api->get(QStringLiteral("/api/sales?page=1&page_size=10"), _workspace)["total"].get<int>(), 0);
        const Json settings = _api->get(QStringLiteral("/api/settings"));
        QCOMPARE(settings["show_online_users"].get<int>(), 1);
        QCOMPARE(settings["allow_workspace_invite"].get<int>(), 0);
        // Keys without a value are left out, not sent as null.
        QVERIFY(!settings.contains("deepseek_api_key"));
        QVERIFY(!settings.contains("last_backup_time"));
    }
};

QTEST_GUILESS_MAIN(TstFakeServerContract)
#include "tst_fake_server_contract.moc"
