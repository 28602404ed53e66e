#include "signed_in_server.h"

#include "services/api_service.h"
#include "services/auth_service.h"

SignedInServer::SignedInServer(const QString &username, const QString &password)
    : _server(std::make_unique<FakeBusinessServer>()) {
    _server->start();
    ApiService::instance().setBaseUrl(_server->baseUrl());
    _userId = signIn(username, password);
}

SignedInServer::~SignedInServer() = default;

qint64 SignedInServer::signIn(const QString &username, const QString &password) {
    const std::optional<FakeUser> known = _server->state().userByName(username);
    const qint64 id = known ? known->id : _server->addUser(username, password);
    ApiService::instance().setToken(_server->issueToken(id));
    UserInfo user;
    user.id = id;
    user.username = username;
    AuthService::instance().cacheUserInfo(user);
    return id;
}
