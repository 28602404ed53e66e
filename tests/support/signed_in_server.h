#pragma once

// A test's own documents folder and preferences, a fake business server on a free port that
// the server client talks to, and a user signed in to it.

#include "database_test_support.h"
#include "fake_business_server.h"
#include "models/api_error.h"
#include "test_support.h"

#include <QString>

#include <QCoroTask>

class SignedInServer {
public:
    explicit SignedInServer(const QString &username = QStringLiteral("alice"), const QString &password = QStringLiteral("pw"));
    ~SignedInServer();

    FakeBusinessServer &server() { return *_server; }
    FakeState &state() { return _server->state(); }
    qint64 userId() const { return _userId; }
    QString documentsPath() const { return _folder.documentsPath(); }

    // Signs `username` in (made on the server when missing): token stored, user cached.
    // Returns the user's server id.
    qint64 signIn(const QString &username, const QString &password);

private:
    DatabaseTestFolder _folder;
    std::unique_ptr<FakeBusinessServer> _server;
    qint64 _userId = 0;
};
