#pragma once

// Users are server accounts in local workspaces too: what asks the server who is signed in
// needs a server in the local mode as well. In the local mode this starts a fake server that
// knows the workspace's user and points the server client at it, signed in; in the server mode
// it leaves the workspace's own server in place.

#include "dual_mode_workspace.h"

#include <memory>

class AccountServer {
public:
    explicit AccountServer(const DualModeWorkspace &ws);
    // The signed-in user's id on the server.
    qint64 userId() const { return _userId; }
    // The server the client talks to in the local mode (none in the server mode).
    FakeBusinessServer *localModeServer() const { return _server.get(); }

private:
    std::unique_ptr<FakeBusinessServer> _server;
    qint64 _userId;
};
