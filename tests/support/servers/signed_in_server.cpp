#include "signed_in_server.h"

#include "case_guard.h"
#include "services/api_service.h"
#include "services/auth_service.h"

SignedInServer::SignedInServer(const QString &username, const QString &password, TestServer choice) : _firstName(username) {
    const std::optional<QString> url =
        choice == TestServer::FromEnvironment ? DualModeWorkspace::externalServerUrl() : std::nullopt;
    if (url) {
        _baseUrl = *url;
    } else {
        _server = std::make_unique<FakeBusinessServer>();
        _server->start();
        _baseUrl = _server->baseUrl();
    }
    ApiService::instance().setBaseUrl(_baseUrl);
    _userId = signIn(username, password);
}

SignedInServer::~SignedInServer() = default;

FakeBusinessServer &SignedInServer::server() {
    if (!_server)
        failCase(QStringLiteral("SignedInServer::server: no fake server against VALDRIN_TEST_SERVER_URL (a case that needs it "
                                "starts with FAKE_SERVER_ONLY)"));
    return *_server;
}

qint64 SignedInServer::signIn(const QString &username, const QString &password) {
    Known known;
    if (_users.contains(username)) {
        known = _users.value(username);
    } else if (_server) {
        // Put straight into the fake's store: its request log starts empty.
        const std::optional<FakeUser> user = _server->state().userByName(username);
        known.name = username;
        known.account.userId = user ? user->id : _server->addUser(username, password);
        known.account.token = _server->issueToken(known.account.userId);
        _users.insert(username, known);
    } else {
        registerUser(username, password);
        known = _users.value(username);
    }
    ApiService::instance().setToken(known.account.token);
    UserInfo user;
    user.id = known.account.userId;
    user.username = known.name;
    AuthService::instance().cacheUserInfo(user);
    return known.account.userId;
}

ApiSeeder::Account SignedInServer::registerUser(const QString &username, const QString &password) {
    Known known;
    known.name = _server ? username : uniqueUsername(username);
    known.account = ApiSeeder::registerUser(_baseUrl, known.name, password);
    _users.insert(username, known);
    return known.account;
}

QString SignedInServer::nameOf(const QString &username) const {
    return _users.contains(username) ? _users.value(username).name : username;
}

ApiSeeder SignedInServer::apiAs(const QString &username) const {
    return ApiSeeder(_baseUrl, _users.value(username).account.token);
}

qint64 SignedInServer::makeWorkspace(const QString &name, const std::optional<QString> &description) {
    Json body = Json::object();
    body["name"] = JsonUtils::toStd(name);
    if (description)
        body["description"] = JsonUtils::toStd(*description);
    body["storage_type"] = "server";
    return apiAs(_firstName).post(QStringLiteral("/api/workspaces"), body)["id"].get<qint64>();
}

qint64 SignedInServer::registerInvitable(const QString &member) {
    const qint64 userId = registerUser(member, QStringLiteral("secret")).userId;
    // Users are invited only once they allowed it in their settings.
    apiAs(member).put(QStringLiteral("/api/settings"), Json::parse(R"({"allow_workspace_invite":1})"));
    return userId;
}

qint64 SignedInServer::inviteNewMember(qint64 id, const QString &member, const QString &role,
                                       const std::optional<QString> &inviter) {
    const qint64 userId = registerInvitable(member);
    Json invite = Json::object();
    invite["username"] = JsonUtils::toStd(nameOf(member));
    invite["role"] = JsonUtils::toStd(role);
    apiAs(inviter.value_or(_firstName)).post(QStringLiteral("/api/workspaces/%1/members/invite").arg(id), invite);
    return userId;
}

qint64 SignedInServer::workspaceWithRole(const QString &role, const QString &name) {
    const bool own = role == QLatin1String("owner");
    const QString owner = own ? _firstName : QStringLiteral("boss");
    if (!own && !_users.contains(owner))
        registerUser(owner, QStringLiteral("bosspw"));
    Json body = Json::object();
    body["name"] = JsonUtils::toStd(name);
    body["storage_type"] = "server";
    const qint64 id = apiAs(owner).post(QStringLiteral("/api/workspaces"), body)["id"].get<qint64>();
    if (!own) {
        apiAs(_firstName).put(QStringLiteral("/api/settings"), Json::parse(R"({"allow_workspace_invite":1})"));
        Json invite = Json::object();
        invite["username"] = JsonUtils::toStd(username());
        invite["role"] = JsonUtils::toStd(role);
        apiAs(owner).post(QStringLiteral("/api/workspaces/%1/members/invite").arg(id), invite);
    }
    return id;
}
