/*
 * Gives a local-mode workspace a fake server to sign in to through ApiService; otherwise it just
 * takes over the workspace's user id.
 */
#include "account_server.h"

#include "services/api_service.h"

AccountServer::AccountServer(const DualModeWorkspace &ws) : _userId(ws.userId()) {
    if (!ws.isLocal())
        return;
    _server = std::make_unique<FakeBusinessServer>();
    _server->start();
    _userId = _server->addUser(ws.username(), QStringLiteral("secret"));
    ApiService::instance().setBaseUrl(_server->baseUrl());
    ApiService::instance().setToken(_server->issueToken(_userId));
}
