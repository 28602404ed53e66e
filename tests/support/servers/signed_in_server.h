#pragma once

// A test's own documents folder and preferences, a business server that the server client
// talks to, and a user signed in to it. The server is a fake of the test's own, or, when
// VALDRIN_TEST_SERVER_URL names one and the suite follows it (TestServer::FromEnvironment),
// that business server: users are then registered through the API under unique names (see
// DualModeWorkspace), and cases that need the fake start with FAKE_SERVER_ONLY.

#include "api_seeder.h"
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "models/api_error.h"
#include "test_support.h"

#include <QHash>
#include <QString>

#include <optional>

#include <QCoroTask>

class SignedInServer {
public:
    explicit SignedInServer(const QString &username = QStringLiteral("alice"), const QString &password = QStringLiteral("secret"),
                            TestServer choice = TestServer::FromEnvironment);
    ~SignedInServer();

    bool hasFakeServer() const { return bool(_server); }
    // True when the cases meet another server than the fake (for FAKE_SERVER_ONLY).
    bool againstOtherServer() const { return !hasFakeServer(); }
    // The fake server and its store (against the fake only).
    FakeBusinessServer &server();
    FakeState &state() { return server().state(); }
    QString baseUrl() const { return _baseUrl; }

    qint64 userId() const { return _userId; }
    // The first user's name on the server: as given against the fake, unique against another server.
    QString username() const { return nameOf(_firstName); }
    QString documentsPath() const { return _folder.documentsPath(); }

    // Signs `username` in (made on the server when missing): token stored, user cached.
    // Returns the user's server id.
    qint64 signIn(const QString &username, const QString &password);
    // Registers `username` through the API without signing it in; the same given name later
    // signs the same user in.
    ApiSeeder::Account registerUser(const QString &username, const QString &password);
    // The name the server knows a user made here by: as given against the fake, unique
    // against another server.
    QString nameOf(const QString &username) const;
    // REST calls as a user made here.
    ApiSeeder apiAs(const QString &username) const;
    // A server workspace named `name` in which the signed-in user has `role`: their own for
    // "owner", else one that the user "boss" (made when missing) owns and invites them to with
    // that role, all through the REST API. Returns its id; the current workspace is not set.
    qint64 workspaceWithRole(const QString &role, const QString &name);
    // A server workspace of the first user named `name`, made through the REST API. Returns its
    // id; the current workspace is not set.
    qint64 makeWorkspace(const QString &name, const std::optional<QString> &description = std::nullopt);
    // A new user `member`, registered through the API with invitations allowed. Returns their
    // user id; the server knows them by nameOf(member).
    qint64 registerInvitable(const QString &member);
    // A new user `member` (registerInvitable) invited to workspace `id` with `role` by
    // `inviter` (the first user by default). Returns their user id.
    qint64 inviteNewMember(qint64 id, const QString &member, const QString &role,
                           const std::optional<QString> &inviter = std::nullopt);

private:
    struct Known {
        QString name;
        ApiSeeder::Account account;
    };

    DatabaseTestFolder _folder;
    std::unique_ptr<FakeBusinessServer> _server;
    QString _baseUrl;
    QString _firstName;
    QHash<QString, Known> _users; // by the name as given
    qint64 _userId = 0;
};
