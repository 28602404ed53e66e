// The refusals the business server makes and the fake server must make too, so that tests
// meet the answers a user meets: an old or missing client version, values outside the
// server's sets and types, bodies that are no JSON object, methods a path does not take, paging
// sent wrong, a refused token, a workspace the caller is no member of, a role
// that may not do what it asks, taken names, stale versions, short stock, quantities that
// mean nothing and stocks past the books' bound. Requests go out as any client's, through the
// REST API, and a refused request changes nothing.
#include "api_seeder.h"
#include "fake_business_server.h"
#include "test_support.h"

#include <QHash>
#include <QtTest>

#include <functional>
#include <optional>
#include <utility>

class TstFakeServerContract : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<FakeBusinessServer> _server;
    std::optional<ApiSeeder> _api;
    qint64 _workspace = 0;

    // The refusal of a request that must fail; none when the server accepted it.
    static std::optional<ApiSeeder::Failure> refusal(const std::function<void()> &request) {
        try {
            request();
        } catch (const ApiSeeder::Failure &f) {
            return f;
        }
        return std::nullopt;
    }

    // What the members of the workspace see of it, its records and its audit log.
    QByteArray workspaceView() const {
        Json view = Json::object();
        view["workspaces"] = _api->get(QStringLiteral("/api/workspaces"));
        view["members"] = _api->get(QStringLiteral("/api/workspaces/%1/members").arg(_workspace));
        for (const char *collection : {"products", "customers", "sales", "purchases", "returns"})
            view[collection] = _api->get(QStringLiteral("/api/%1?page=1&page_size=50").arg(QLatin1String(collection)), _workspace);
        view["audit_logs"] = _api->get(QStringLiteral("/api/audit-logs?page=1&page_size=50"), _workspace);
        return JsonUtils::dumpUtf8(view);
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
        QTest::newRow("a part that is no number counts as 0") << QByteArray("2.x") << "VERSION_TOO_OLD";
        QTest::newRow("older") << QByteArray("2.3.9") << "VERSION_TOO_OLD";
        QTest::newRow("2.10 is newer than 2.4") << QByteArray("2.10") << "";
        QTest::newRow("the minimum") << QByteArray("2.4.0") << "";
        QTest::newRow("a pre-release of the minimum") << QByteArray("2.4.0-beta") << "";
        QTest::newRow("a fourth number") << QByteArray("2.3.9.9") << "VERSION_TOO_OLD";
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
        const std::optional<ApiSeeder::Failure> f = refusal(request);
        QVERIFY2(f, "the server accepted what it must refuse");
        QCOMPARE(f->status, 426);
        QCOMPARE(f->code, code);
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
        QTest::newRow("stock as text") << QByteArray("POST") << "/api/products" << QByteArray(R"({"name":"钾肥","stock":"1","unit":"袋"})");
        QTest::newRow("empty product name") << QByteArray("POST") << "/api/products" << QByteArray(R"({"name":"","stock":1,"unit":"袋"})");
        QTest::newRow("blank customer name") << QByteArray("POST") << "/api/customers" << QByteArray(R"({"name":"  "})");
        QTest::newRow("negative sale") << QByteArray("POST") << "/api/sales" << QByteArray(R"({"productName":"尿素","quantity":-1})");
        QTest::newRow("negative customer return")
            << QByteArray("POST") << "/api/returns" << QByteArray(R"({"productName":"尿素","quantity":-1})");
        QTest::newRow("purchase of nothing") << QByteArray("POST") << "/api/purchases" << QByteArray(R"({"productName":"尿素","quantity":0})");
        QTest::newRow("return of nothing") << QByteArray("POST") << "/api/returns" << QByteArray(R"({"productName":"尿素","quantity":0})");
        QTest::newRow("sale total as text")
            << QByteArray("POST") << "/api/sales" << QByteArray(R"({"productName":"尿素","quantity":1,"totalSalePrice":"9"})");
        QTest::newRow("sale date of a year only")
            << QByteArray("POST") << "/api/sales" << QByteArray(R"({"productName":"尿素","quantity":1,"saleDate":"2024"})");
        QTest::newRow("purchase date that is no day")
            << QByteArray("POST") << "/api/purchases" << QByteArray(R"({"productName":"尿素","quantity":1,"purchaseDate":"2024-02-30"})");
        QTest::newRow("discount as text")
            << QByteArray("POST") << "/api/income" << QByteArray(R"({"incomeDate":"2024-03-05","amount":5,"discount":"x"})");
        QTest::newRow("remittance date of a year only")
            << QByteArray("POST") << "/api/remittance" << QByteArray(R"({"remittanceDate":"2024","amount":5})");
        QTest::newRow("flag as a boolean") << QByteArray("PUT") << "/api/settings" << QByteArray(R"({"show_online_users":true})");
        QTest::newRow("flag out of range") << QByteArray("PUT") << "/api/settings" << QByteArray(R"({"allow_workspace_invite":2})");
        QTest::newRow("product without a stock") << QByteArray("POST") << "/api/products" << QByteArray(R"({"name":"钾肥","unit":"袋"})");
        // Numbers the books cannot hold: more than 10^12.
        QTest::newRow("stock beyond the books")
            << QByteArray("POST") << "/api/products" << QByteArray(R"({"name":"钾肥","stock":1e13,"unit":"袋"})");
        QTest::newRow("sale of a quantity beyond the books")
            << QByteArray("POST") << "/api/sales" << QByteArray(R"({"productName":"尿素","quantity":1e300})");
        QTest::newRow("income beyond the books")
            << QByteArray("POST") << "/api/income" << QByteArray(R"({"incomeDate":"2024-03-05","amount":-2e12})");
    }
    void valuesOutsideTheServersSetsAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const Json json = Json::parse(body.constData());
        const std::optional<ApiSeeder::Failure> f = refusal([&] {
            if (method == "PUT")
                _api->put(path, json, _workspace);
            else
                _api->post(path, json, _workspace);
        });
        QVERIFY2(f, "the server accepted what it must refuse");
        QCOMPARE(f->status, 400);
        QCOMPARE(f->code, QStringLiteral("VALIDATION_ERROR"));
        // Nothing was stored, and the stock did not move.
        const Json products = _api->get(QStringLiteral("/api/products?page=1&page_size=10"), _workspace);
        QCOMPARE(products["total"].get<int>(), 1);
        QCOMPARE(products["items"][0]["stock"].get<double>(), 5.0);
        for (const char *collection : {"sales", "purchases", "returns", "income", "remittance", "customers"})
            QVERIFY2(_api->get(QStringLiteral("/api/%1?page=1&page_size=10").arg(QLatin1String(collection)), _workspace)["total"]
                             .get<int>() == 0,
                     collection);
        const Json settings = _api->get(QStringLiteral("/api/settings"));
        QCOMPARE(settings["show_online_users"].get<int>(), 1);
        QCOMPARE(settings["allow_workspace_invite"].get<int>(), 0);
        // Keys without a value are left out, not sent as null.
        QVERIFY(!settings.contains("deepseek_api_key"));
        QVERIFY(!settings.contains("last_backup_time"));
    }

    // Requests no client makes: a body that is no JSON object is refused as such, never read as
    // an empty one, and a path asked with a method it does not take answers 405, not 404.
    void malformedRequests_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // {product}: the product's id
        QTest::addColumn<QByteArray>("body"); // empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("broken JSON") << QByteArray("POST") << "/api/customers" << QByteArray(R"({"name":"王五")") << 400
                                     << "INVALID_JSON";
        QTest::newRow("array") << QByteArray("POST") << "/api/customers" << QByteArray(R"([{"name":"王五"}])") << 400
                               << "INVALID_JSON";
        QTest::newRow("text as an update") << QByteArray("PUT") << "/api/products/{product}" << QByteArray(R"("钾肥")") << 400
                                           << "INVALID_JSON";
        QTest::newRow("PATCH of a product") << QByteArray("PATCH") << "/api/products/{product}"
                                            << QByteArray(R"({"stock":9})") << 405 << "METHOD_NOT_ALLOWED";
        QTest::newRow("DELETE of a list") << QByteArray("DELETE") << "/api/products" << QByteArray() << 405
                                          << "METHOD_NOT_ALLOWED";
        QTest::newRow("byte-order mark") << QByteArray("POST") << "/api/customers"
                                         << QByteArray("\xEF\xBB\xBF") + QByteArray(R"({"name":"王五"})") << 400 << "INVALID_JSON";
    }
    void malformedRequests() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const qint64 product =
            _api->get(QStringLiteral("/api/products?page=1&page_size=10"), _workspace)["items"][0]["id"].get<qint64>();
        path.replace(QStringLiteral("{product}"), QString::number(product));
        const QByteArray before = workspaceView();
        const std::optional<ApiSeeder::Failure> f = refusal([&] {
            _api->send(method, path, body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body), _workspace);
        });
        QVERIFY2(f, "the server accepted what it must refuse");
        QCOMPARE(f->status, status);
        QCOMPARE(f->code, code);
        QCOMPARE(workspaceView(), before);
    }

    // Callers: alice owns the workspaces "店" (product "尿素" with stock 5, customer "张三") and
    // "分店"; bob is the admin of "店", carol its editor, vic its viewer; dave allows invitations
    // but is no member, erin allows none; "nobody" sends no token, "stranger" a token the server
    // never gave. Paths name the workspace "店" as {ws}, the product as {product}, the customer
    // as {customer}, alice, bob and carol by {alice}, {bob} and {carol}.
    void refusals_data() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // empty: none
        QTest::addColumn<bool>("inWorkspace"); // sends X-Workspace-ID {ws}
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const auto row = [](const char *name, const char *caller, const char *method, const char *path, const char *body,
                            bool inWorkspace, int status, const char *code) {
            QTest::newRow(name) << QString::fromLatin1(caller) << QByteArray(method) << QString::fromUtf8(path)
                                << QByteArray(body) << inWorkspace << status << QString::fromLatin1(code);
        };
        // Who may ask at all.
        row("no token", "nobody", "GET", "/api/workspaces", "", false, 401, "UNAUTHORIZED");
        row("unknown token", "stranger", "GET", "/api/workspaces", "", false, 401, "UNAUTHORIZED");
        row("records without a workspace", "alice", "GET", "/api/products?page=1&page_size=10", "", false, 400,
            "WORKSPACE_REQUIRED");
        row("records of another's workspace", "dave", "GET", "/api/products?page=1&page_size=10", "", true, 403, "FORBIDDEN");
        row("write into another's workspace", "dave", "POST", "/api/customers", R"({"name":"王五"})", true, 403, "FORBIDDEN");
        row("another's workspace", "dave", "GET", "/api/workspaces/{ws}", "", false, 404, "NOT_FOUND");
        row("another's conversation", "dave", "GET", "/api/workspaces/{ws}/chat-history", "", false, 404, "NOT_FOUND");
        row("list without paging", "alice", "GET", "/api/products", "", true, 400, "VALIDATION_ERROR");
        // Lists that stand in a default for missing paging still refuse paging that is sent wrong.
        row("page 0", "alice", "GET", "/api/customers?page=0&page_size=10", "", true, 400, "VALIDATION_ERROR");
        row("page size 0", "alice", "GET", "/api/audit-logs?page=1&page_size=0", "", true, 400, "VALIDATION_ERROR");
        row("page that is no number", "alice", "GET", "/api/customers?page=x", "", true, 400, "VALIDATION_ERROR");
        // The rules of the records.
        row("taken product name", "alice", "POST", "/api/products", R"({"name":"尿素","stock":1,"unit":"袋"})", true, 400,
            "DUPLICATE");
        row("stale product version", "alice", "PUT", "/api/products/{product}",
            R"({"name":"尿素","stock":9,"unit":"袋","version":0})", true, 409, "VERSION_CONFLICT");
        row("sale beyond the stock", "alice", "POST", "/api/sales", R"({"productName":"尿素","quantity":6})", true, 400,
            "INSUFFICIENT_STOCK");
        row("sale of an unknown product", "alice", "POST", "/api/sales", R"({"productName":"钾肥","quantity":1})", true, 404,
            "NOT_FOUND");
        row("sale to an unknown customer", "alice", "POST", "/api/sales",
            R"({"productName":"尿素","quantity":1,"customerId":987654321})", true, 404, "NOT_FOUND");
        row("taken customer name", "alice", "POST", "/api/customers", R"({"name":"张三"})", true, 400, "DUPLICATE");
        row("change of a missing record", "alice", "PUT", "/api/customers/987654321", R"({"name":"王五"})", true, 404,
            "NOT_FOUND");
        row("product update without a stock", "alice", "PUT", "/api/products/{product}",
            R"({"name":"尿素","unit":"袋","version":1})", true, 400, "VALIDATION_ERROR");
        // What each role may do to records: a viewer reads only, an editor deletes nothing.
        row("viewer sells", "vic", "POST", "/api/sales", R"({"productName":"尿素","quantity":1})", true, 403,
            "PERMISSION_DENIED");
        row("viewer adds a customer", "vic", "POST", "/api/customers", R"({"name":"王五"})", true, 403, "PERMISSION_DENIED");
        row("viewer changes a product's stock", "vic", "PUT", "/api/products/{product}",
            R"({"name":"尿素","stock":95,"unit":"袋","version":1})", true, 403, "PERMISSION_DENIED");
        row("viewer deletes a customer", "vic", "DELETE", "/api/customers/{customer}", "", true, 403, "PERMISSION_DENIED");
        row("editor deletes a customer", "carol", "DELETE", "/api/customers/{customer}", "", true, 403, "PERMISSION_DENIED");
        row("editor deletes a product", "carol", "DELETE", "/api/products/{product}", "", true, 403, "PERMISSION_DENIED");
        // Accounts.
        row("taken user name", "nobody", "POST", "/api/auth/register", R"({"username":"alice","password":"secret"})", false,
            400, "DUPLICATE");
        row("taken user name with blanks around", "nobody", "POST", "/api/auth/register",
            R"({"username":" alice ","password":"secret"})", false, 400, "DUPLICATE");
        row("user name of blanks", "nobody", "POST", "/api/auth/register", R"({"username":"   ","password":"secret"})", false,
            400, "VALIDATION_ERROR");
        row("wrong password at sign-in", "nobody", "POST", "/api/auth/login", R"({"username":"alice","password":"wrong"})",
            false, 401, "INVALID_CREDENTIALS");
        row("wrong old password", "alice", "POST", "/api/auth/change-password",
            R"({"old_password":"wrong","new_password":"newer"})", false, 400, "INVALID_PASSWORD");
        row("account deletion with a wrong password", "alice", "POST", "/api/auth/account/delete", R"({"password":"wrong"})",
            false, 400, "INVALID_PASSWORD");
        // Workspaces and their members. A role short of what is asked is refused as on the
        // records; a caller who is no member, or an invitee who allows no invitations, otherwise.
        row("taken workspace name", "alice", "POST", "/api/workspaces", R"({"name":"店","storage_type":"server"})", false, 400,
            "DUPLICATE");
        row("renamed to a taken name", "alice", "PUT", "/api/workspaces/{ws}", R"({"name":"分店"})", false, 400, "DUPLICATE");
        row("editor renames the workspace", "carol", "PUT", "/api/workspaces/{ws}", R"({"name":"新店"})", false, 403,
            "PERMISSION_DENIED");
        row("admin deletes the workspace", "bob", "POST", "/api/workspaces/{ws}/delete", R"({"password":"secret"})", false,
            403, "PERMISSION_DENIED");
        row("workspace deletion with a wrong password", "alice", "POST", "/api/workspaces/{ws}/delete",
            R"({"password":"wrong"})", false, 400, "INVALID_PASSWORD");
        row("workspace deletion without a password", "alice", "POST", "/api/workspaces/{ws}/delete", "{}", false, 400,
            "PASSWORD_REQUIRED");
        row("leaving without a password", "carol", "DELETE", "/api/workspaces/{ws}/members/{carol}", "", false, 400,
            "PASSWORD_REQUIRED");
        row("leaving with a wrong password", "carol", "DELETE", "/api/workspaces/{ws}/members/{carol}",
            R"({"password":"wrong"})", false, 400, "INVALID_PASSWORD");
        row("editor imports data", "carol", "POST", "/api/workspaces/{ws}/import-data", R"({"data":{}})", false, 403,
            "PERMISSION_DENIED");
        row("viewer imports data", "vic", "POST", "/api/workspaces/{ws}/import-data", R"({"data":{}})", false, 403,
            "PERMISSION_DENIED");
        // An import is checked whole before anything is replaced: field types, finite numbers
        // within the books' bound, record days, unique names and references within the file.
        const auto importRow = [&row](const char *name, const char *data) {
            const QByteArray body = QByteArray(R"({"data":)") + data + "}";
            row(name, "alice", "POST", "/api/workspaces/{ws}/import-data", body.constData(), false, 400, "VALIDATION_ERROR");
        };
        importRow("import: text quantity", R"({"products":[{"name":"尿素","stock":1}],"sales":[{"productName":"尿素","quantity":"3"}]})");
        importRow("import: text stock", R"({"products":[{"name":"尿素","stock":"5"}]})");
        importRow("import: numeric date", R"({"products":[{"name":"尿素"}],"sales":[{"productName":"尿素","quantity":1,"saleDate":20240315}]})");
        importRow("import: date of another form", R"({"income":[{"incomeDate":"2024/03/20","amount":1}]})");
        importRow("import: compact date", R"({"income":[{"incomeDate":"20240325","amount":1}]})");
        importRow("import: numeric product name", R"({"products":[{"name":5}]})");
        importRow("import: boolean amount", R"({"income":[{"incomeDate":"2024-03-15","amount":true}]})");
        importRow("import: text customerId", R"({"customers":[{"id":1,"name":"张三"}],"income":[{"incomeDate":"2024-03-15","amount":1,"customerId":"1"}]})");
        importRow("import: Infinity as text", R"({"income":[{"incomeDate":"2024-03-15","amount":"Infinity"}]})");
        importRow("import: amount beyond the books", R"({"income":[{"incomeDate":"2024-03-15","amount":1e13}]})");
        importRow("import: copied product row", R"({"products":[{"name":"复合肥"},{"name":"复合肥"}]})");
        importRow("import: customer not in the file", R"({"income":[{"incomeDate":"2024-03-15","amount":1,"customerId":42}]})");
        importRow("import: sale of a product not in the file", R"({"sales":[{"productName":"钾肥","quantity":1}]})");
        importRow("import: income without a date", R"({"income":[{"amount":1}]})");
        row("editor invites", "carol", "POST", "/api/workspaces/{ws}/members/invite", R"({"username":"dave","role":"viewer"})",
            false, 403, "PERMISSION_DENIED");
        row("invitee allows no invitations", "alice", "POST", "/api/workspaces/{ws}/members/invite",
            R"({"username":"erin","role":"viewer"})", false, 403, "FORBIDDEN");
        row("admin invites an admin", "bob", "POST", "/api/workspaces/{ws}/members/invite",
            R"({"username":"dave","role":"admin"})", false, 403, "PERMISSION_DENIED");
        row("invitation as owner", "alice", "POST", "/api/workspaces/{ws}/members/invite",
            R"({"username":"dave","role":"owner"})", false, 400, "VALIDATION_ERROR");
        row("invitation of a member", "alice", "POST", "/api/workspaces/{ws}/members/invite",
            R"({"username":"carol","role":"viewer"})", false, 400, "DUPLICATE");
        row("invitation of no user", "alice", "POST", "/api/workspaces/{ws}/members/invite",
            R"({"username":"nobody","role":"viewer"})", false, 404, "NOT_FOUND");
        row("admin demotes the owner", "bob", "PUT", "/api/workspaces/{ws}/members/{alice}", R"({"role":"viewer"})", false,
            403, "PERMISSION_DENIED");
        row("editor removes the admin", "carol", "DELETE", "/api/workspaces/{ws}/members/{bob}", "", false, 403, "PERMISSION_DENIED");
        row("owner leaves", "alice", "DELETE", "/api/workspaces/{ws}/members/{alice}", "", false, 400, "VALIDATION_ERROR");
    }
    void refusals() {
        QFETCH(QString, caller);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, inWorkspace);
        QFETCH(int, status);
        QFETCH(QString, code);

        const QString url = _server->baseUrl();
        const qint64 customer = _api->post(QStringLiteral("/api/customers"), Json::parse(R"({"name":"张三"})"), _workspace)["id"]
                                    .get<qint64>();
        _api->post(QStringLiteral("/api/workspaces"), Json::parse(R"({"name":"分店","storage_type":"server"})"));
        const qint64 product =
            _api->get(QStringLiteral("/api/products?page=1&page_size=10"), _workspace)["items"][0]["id"].get<qint64>();
        QHash<QString, ApiSeeder::Account> accounts;
        accounts.insert(QStringLiteral("alice"), {_api->get(QStringLiteral("/api/auth/me"))["id"].get<qint64>(), {}});
        for (const char *name : {"bob", "carol", "vic", "dave", "erin"})
            accounts.insert(QLatin1String(name), ApiSeeder::registerUser(url, QLatin1String(name), QStringLiteral("secret")));
        const Json allowInvites = Json::parse(R"({"allow_workspace_invite":1})");
        for (const char *name : {"bob", "carol", "vic", "dave"})
            ApiSeeder(url, accounts.value(QLatin1String(name)).token).put(QStringLiteral("/api/settings"), allowInvites);
        const QString invite = QStringLiteral("/api/workspaces/%1/members/invite").arg(_workspace);
        _api->post(invite, Json::parse(R"({"username":"bob","role":"admin"})"));
        _api->post(invite, Json::parse(R"({"username":"carol","role":"editor"})"));
        _api->post(invite, Json::parse(R"({"username":"vic","role":"viewer"})"));

        const QString token = caller == QLatin1String("stranger") ? QStringLiteral("never-issued") : accounts.value(caller).token;
        const ApiSeeder as = caller == QLatin1String("alice") ? *_api : ApiSeeder(url, token);
        path.replace(QStringLiteral("{ws}"), QString::number(_workspace))
            .replace(QStringLiteral("{product}"), QString::number(product))
            .replace(QStringLiteral("{customer}"), QString::number(customer))
            .replace(QStringLiteral("{carol}"), QString::number(accounts.value(QStringLiteral("carol")).userId))
            .replace(QStringLiteral("{alice}"), QString::number(accounts.value(QStringLiteral("alice")).userId))
            .replace(QStringLiteral("{bob}"), QString::number(accounts.value(QStringLiteral("bob")).userId));
        const std::optional<qint64> workspace = inWorkspace ? std::optional<qint64>(_workspace) : std::nullopt;
        const Json json = body.isEmpty() ? Json() : Json::parse(body.constData());

        const QByteArray before = workspaceView();
        const std::optional<ApiSeeder::Failure> f = refusal([&] {
            if (method == "GET")
                as.get(path, workspace);
            else if (method == "POST")
                as.post(path, json, workspace);
            else if (method == "PUT")
                as.put(path, json, workspace);
            else if (!body.isEmpty())
                as.send(method, path, body, workspace);
            else
                as.remove(path, workspace);
        });
        QVERIFY2(f, "the server accepted what it must refuse");
        QCOMPARE(f->status, status);
        QCOMPARE(f->code, code);
        // Refused means untouched: no record, member, name or audit entry changed, and the
        // owner still signs in with the password she had.
        QCOMPARE(workspaceView(), before);
        const std::optional<ApiSeeder::Failure> signIn = refusal([&] {
            ApiSeeder(url, {}).post(QStringLiteral("/api/auth/login"), Json::parse(R"({"username":"alice","password":"secret"})"));
        });
        QVERIFY2(!signIn, signIn ? signIn->what() : "");
    }

    // A user name is the same name at registration and at sign-in: the blanks around it and
    // its letter case are not part of it, and the name the server answers is the registered one.
    void userNamesAreReadAlikeAtRegistrationAndSignIn_data() {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("known"); // the name the server answers
        QTest::newRow("blanks at both") << " pad " << " pad " << "pad";
        QTest::newRow("blanks at registration only") << " pad " << "pad" << "pad";
        QTest::newRow("blanks at sign-in only") << "pad" << "  pad\t" << "pad";
        QTest::newRow("another letter case") << "Pad" << "pAD" << "Pad";
    }
    void userNamesAreReadAlikeAtRegistrationAndSignIn() {
        QFETCH(QString, registered);
        QFETCH(QString, signedIn);
        QFETCH(QString, known);
        const QString url = _server->baseUrl();
        ApiSeeder::registerUser(url, registered, QStringLiteral("secret"));
        const ApiSeeder nobody(url, {});
        const auto credentials = [&signedIn](const char *password) {
            Json body = Json::object();
            body["username"] = JsonUtils::toStd(signedIn);
            body["password"] = password;
            return body;
        };
        Json data;
        const std::optional<ApiSeeder::Failure> signIn =
            refusal([&] { data = nobody.post(QStringLiteral("/api/auth/login"), credentials("secret")); });
        QVERIFY2(!signIn, signIn ? signIn->what() : "");
        QCOMPARE(QString::fromStdString(data["user"]["username"].get<std::string>()), known);
        const std::optional<ApiSeeder::Failure> wrong =
            refusal([&] { nobody.post(QStringLiteral("/api/auth/login"), credentials("wrong")); });
        QVERIFY2(wrong, "the server accepted a wrong password");
        QCOMPARE(wrong->code, QStringLiteral("INVALID_CREDENTIALS"));
        const std::optional<ApiSeeder::Failure> taken =
            refusal([&] { nobody.post(QStringLiteral("/api/auth/register"), credentials("secret")); });
        QVERIFY2(taken, "the server registered a name it already knows");
        QCOMPARE(taken->code, QStringLiteral("DUPLICATE"));
    }

    // Writes of sales, purchases and returns: a negative quantity is taken only where it means
    // something (a purchase's goods sent back), and no write takes a stock past the books' bound
    // of 10^12, up or down, whether it creates, changes, moves or deletes a record; a refused
    // write moves no stock of either product. "尿素" starts with a stock of 5. Steps:
    // "PRODUCT name stock", "POST kind quantity", and on the first record of a kind the set-up
    // made "PUT kind quantity [product]" and "DELETE kind".
    void stockRecordWrites_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("stocks"); // "refused", or the stocks afterwards as "尿素 钾肥"
        const QStringList none;
        const QStringList fullFromSale{"PRODUCT 钾肥 10", "POST sales 5", "POST purchases 1e12"};
        QTest::newRow("purchase return") << none << "POST purchases -2" << "3 -";
        QTest::newRow("purchase changed to a return") << QStringList{"POST purchases 1"} << "PUT purchases -1" << "4 -";
        QTest::newRow("customer return changed to a negative one") << QStringList{"POST returns 1"} << "PUT returns -1" << "refused";
        QTest::newRow("sale changed to a negative one") << QStringList{"POST sales 1"} << "PUT sales -1" << "refused";
        QTest::newRow("purchase up to the bound") << none << "POST purchases 999999999995" << "1000000000000 -";
        QTest::newRow("purchase past the bound") << none << "POST purchases 1e12" << "refused";
        QTest::newRow("customer return past the bound") << none << "POST returns 1e12" << "refused";
        QTest::newRow("purchase raised past the bound") << QStringList{"POST purchases 1"} << "PUT purchases 1e12" << "refused";
        QTest::newRow("customer return raised past the bound") << QStringList{"POST returns 1"} << "PUT returns 1e12" << "refused";
        QTest::newRow("sale lowered past the bound") << fullFromSale << "PUT sales 1" << "refused";
        QTest::newRow("sale deleted past the bound") << fullFromSale << "DELETE sales" << "refused";
        QTest::newRow("sale moved off a full product") << fullFromSale << "PUT sales 1 钾肥" << "refused";
        QTest::newRow("purchase return deleted past the bound")
            << QStringList{"POST purchases -5", "POST purchases 1e12"} << "DELETE purchases" << "refused";
        QTest::newRow("customer return moved onto a full product")
            << QStringList{"PRODUCT 钾肥 1e12", "POST returns 1"} << "PUT returns 1 钾肥" << "refused";
    }
    void stockRecordWrites() {
        QFETCH(QStringList, setup);
        QFETCH(QString, step);
        QFETCH(QString, stocks);
        QHash<QString, qint64> first; // kind -> the first record of it the set-up made
        const auto run = [&](const QString &line) {
            const QStringList w = line.split(QLatin1Char(' '));
            const auto number = [](const QString &text) { return Json::parse(text.toStdString()); };
            const QString path = QStringLiteral("/api/") + w[1];
            if (w[0] == QLatin1String("PRODUCT")) {
                Json body = Json::object();
                body["name"] = JsonUtils::toStd(w[1]);
                body["stock"] = number(w[2]);
                body["unit"] = "袋";
                _api->post(QStringLiteral("/api/products"), body, _workspace);
                return;
            }
            if (w[0] == QLatin1String("DELETE")) {
                _api->remove(path + QStringLiteral("/%1").arg(first.value(w[1])), _workspace);
                return;
            }
            Json body = Json::object();
            body["productName"] = JsonUtils::toStd(w.value(3, QStringLiteral("尿素")));
            body["quantity"] = number(w[2]);
            if (w[0] == QLatin1String("PUT")) {
                _api->put(path + QStringLiteral("/%1").arg(first.value(w[1])), body, _workspace);
                return;
            }
            const qint64 id = _api->post(path, body, _workspace)["id"].get<qint64>();
            if (!first.contains(w[1]))
                first.insert(w[1], id);
        };
        for (const QString &line : setup)
            run(line);
        const QByteArray before = workspaceView();
        const std::optional<ApiSeeder::Failure> f = refusal([&] { run(step); });
        if (stocks == QLatin1String("refused")) {
            QVERIFY2(f, "the server accepted what it must refuse");
            QCOMPARE(f->status, 400);
            QCOMPARE(f->code, QStringLiteral("VALIDATION_ERROR"));
            QCOMPARE(workspaceView(), before);
            return;
        }
        QVERIFY2(!f, f ? f->what() : "");
        const Json products = _api->get(QStringLiteral("/api/products?page=1&page_size=10"), _workspace);
        QStringList shown;
        for (const char *name : {"尿素", "钾肥"}) {
            QString stock = QStringLiteral("-");
            for (const Json &p : products["items"])
                if (p["name"] == name)
                    stock = QString::number(p["stock"].get<double>(), 'f', 0);
            shown << stock;
        }
        QCOMPARE(shown.join(QLatin1Char(' ')), stocks);
    }

    // The server moves stock in binary floating point, as real servers do, so clients meet the
    // residue such a server leaves: 0 + 0.1 + 0.2 - 0.3 is stored as 5.55e-17, not 0.
    void stockMovesLeaveTheBinaryResidue() {
        _api->post(QStringLiteral("/api/products"), Json::parse(R"({"name":"钾肥","stock":0,"unit":"袋"})"), _workspace);
        for (const auto &[kind, quantity] : {std::pair{"purchases", "0.1"}, {"purchases", "0.2"}, {"sales", "0.3"}}) {
            Json body = Json::object();
            body["productName"] = "钾肥";
            body["quantity"] = Json::parse(quantity);
            _api->post(QStringLiteral("/api/%1").arg(QLatin1String(kind)), body, _workspace);
        }
        const Json products = _api->get(QStringLiteral("/api/products?page=1&page_size=10"), _workspace);
        std::optional<double> stock;
        for (const Json &p : products["items"])
            if (p["name"] == "钾肥")
                stock = p["stock"].get<double>();
        QVERIFY(stock);
        // Exactly, not by QCOMPARE's fuzzy match of doubles.
        QVERIFY2(*stock == 0.1 + 0.2 - 0.3, qPrintable(QString::number(*stock, 'g', 17)));
        QCOMPARE(QString::number(*stock, 'g', 17), QStringLiteral("5.5511151231257827e-17"));
    }

    // What the server keeps per account: the devices it lists as online, the system
    // notifications' read and dismissed marks with the heartbeat's count of the rest, and the
    // user name as registered, without the blanks around it.
    void eachUserHasStateOfTheirOwn() {
        const QString url = _server->baseUrl();
        const ApiSeeder::Account bobAccount = ApiSeeder::registerUser(url, QStringLiteral("  bob "), QStringLiteral("secret"));
        const ApiSeeder bob(url, bobAccount.token);
        QCOMPARE(bob.get(QStringLiteral("/api/auth/me"))["username"].get<std::string>(), std::string("bob"));
        const auto beat = [](const ApiSeeder &as, const char *device) {
            Json body = Json::object();
            body["device_id"] = device;
            body["platform"] = "Windows";
            body["include_system_notification_count"] = true;
            return as.post(QStringLiteral("/api/users/heartbeat"), body)["system_notification_count"].get<int>();
        };
        Json notice = Json::object();
        notice["title"] = "维护通知";
        const qint64 first = _server->state().addSystemNotification(notice);
        _server->state().addSystemNotification(notice);
        QCOMPARE(beat(*_api, "device_a"), 2);
        QCOMPARE(beat(bob, "device_b"), 2);

        const Json online = _api->get(QStringLiteral("/api/users/online"));
        QCOMPARE(online["count"].get<int>(), 1);
        QCOMPARE(online["online_users"].size(), size_t(1));
        QCOMPARE(online["online_users"][0]["device_id"].get<std::string>(), std::string("device_a"));

        _api->post(QStringLiteral("/api/system-notifications/%1/read").arg(first), Json::object());
        QCOMPARE(beat(*_api, "device_a"), 1);
        QCOMPARE(beat(bob, "device_b"), 2);
        QCOMPARE(bob.get(QStringLiteral("/api/system-notifications/unread"))["notifications"].size(), size_t(2));
        const Json mine = _api->get(QStringLiteral("/api/system-notifications?page=1&page_size=20"))["notifications"];
        QCOMPARE(mine[0]["is_read"].get<bool>(), true);
        bob.post(QStringLiteral("/api/system-notifications/%1/dismiss").arg(first), Json::object());
        QCOMPARE(beat(bob, "device_b"), 1);
        QCOMPARE(_api->get(QStringLiteral("/api/system-notifications/unread"))["notifications"].size(), size_t(1));
    }

    // A short stock's message names both numbers in full, however large the one asked for.
    void shortStockMessageNamesTheNumbers() {
        const std::optional<ApiSeeder::Failure> f = refusal([this] {
            _api->post(QStringLiteral("/api/sales"), Json::parse(R"({"productName":"尿素","quantity":1e12})"), _workspace);
        });
        QVERIFY2(f, "the server accepted what it must refuse");
        QCOMPARE(f->code, QStringLiteral("INSUFFICIENT_STOCK"));
        QVERIFY2(QString::fromUtf8(f->what()).contains(QStringLiteral("库存不足，当前库存：5.0，需要：1000000000000.0")), f->what());
    }
};

QTEST_GUILESS_MAIN(TstFakeServerContract)
#include "tst_fake_server_contract.moc"
