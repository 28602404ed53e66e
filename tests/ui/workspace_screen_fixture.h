#pragma once

// A signed-in user against the fake server, a page stack with the application's routes, and
// the small readers the workspace screen tests share. A case that only reads and writes through
// the API signs in again against the suite's server (followSuiteServer) and makes its workspaces
// and members as any client would (makeCloud, inviteMember, workspaceWithRole).

#include "app/navigator.h"
#include "app/route_table.h"
#include "feedback/snack_bar.h"
#include "notifications/notification_settings_service.h"
#include "repositories/workspace_repository.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "test_support.h"
#include "widget_events.h"

#include <QAbstractItemView>
#include <QStackedWidget>
#include <QTest>

#include <memory>

// A member as the server lists it, for scripted member lists.
inline FakeJson memberJson(qint64 userId, const QString &name, const QString &role, const char *joinedAt = nullptr) {
    FakeJson m = FakeJson::object();
    m["id"] = userId;
    m["workspace_id"] = 1;
    m["user_id"] = userId;
    m["username"] = name.toStdString();
    m["role"] = role.toStdString();
    if (joinedAt)
        m["joined_at"] = joinedAt;
    return m;
}

struct WorkspaceScreenFixture {
    std::unique_ptr<SignedInServer> env;
    std::unique_ptr<QStackedWidget> stack;
    Navigator *navigator = nullptr;

    void setUp(const QString &user = QStringLiteral("alice"), TestServer choice = TestServer::OwnFake) {
        _user = user;
        env = std::make_unique<SignedInServer>(user, QStringLiteral("secret"), choice);
        NotificationSettingsService::resetForTests();
        SnackBar::setDurationScaleForTests(100.0);
        stack = std::make_unique<QStackedWidget>();
        stack->resize(480, 860);
        navigator = new Navigator(stack.get(), RouteTable::application());
        // The page the screens are pushed over, so that they can be closed with a result.
        navigator->push(new QWidget());
        stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(stack.get()));
    }
    void tearDown() {
        deleteOpenDialogs();
        stack.reset();
        // Requests of the closed screens still on their way end before the server goes.
        QVERIFY(waitForNoWorkInFlight());
        env.reset();
    }

    // Starts the case again signed in to the suite's server (VALDRIN_TEST_SERVER_URL, else a fake
    // of the case's own), with nothing made yet.
    void followSuiteServer() {
        tearDown();
        setUp(_user, TestServer::FromEnvironment);
    }
    // Whether the checks of the fake's store and request log can be made (see onFakeServer).
    bool onFake(const char *check) const { return onFakeServer(*env, check); }

    FakeBusinessServer &server() { return env->server(); }
    FakeState &state() { return env->state(); }
    qint64 userId() const { return env->userId(); }

    // A cloud workspace of `owner` (the signed-in user by default), straight into the store.
    qint64 addCloud(const QString &name, std::optional<qint64> owner = std::nullopt, bool shared = false) {
        nlohmann::ordered_json w = state().addWorkspace(owner.value_or(userId()), name, QStringLiteral("server"));
        const qint64 id = w["id"].get<qint64>();
        if (shared)
            markShared(id);
        return id;
    }
    void markShared(qint64 id) { state().workspaces[id]["is_shared"] = true; }
    // A cloud workspace of the signed-in user made through the API, which hands out the id.
    qint64 makeCloud(const QString &name, std::optional<QString> description = std::nullopt) {
        return env->makeWorkspace(name, description);
    }
    // A new user `member` with invitations allowed, and one invited to workspace `id`: see
    // SignedInServer. Their user id; the server knows them by env->nameOf(member).
    qint64 registerInvitable(const QString &member) { return env->registerInvitable(member); }
    qint64 inviteMember(qint64 id, const QString &member, const QString &role, std::optional<QString> inviter = std::nullopt) {
        return env->inviteNewMember(id, member, role, inviter);
    }
    // The role of `member` in workspace `id` as the server lists it to the signed-in user.
    QString roleOf(qint64 id, const QString &member) {
        const Json members = env->apiAs(_user).get(QStringLiteral("/api/workspaces/%1/members").arg(id));
        for (const Json &m : members)
            if (m.value("username", std::string()) == env->nameOf(member).toStdString())
                return QString::fromStdString(m.value("role", std::string()));
        return {};
    }
    // A local workspace of the signed-in user, made as the application makes one (registered on
    // the server, its row in the local file).
    qint64 addLocal(const QString &name) {
        WorkspaceRepository repository;
        WorkspaceCreate body;
        body.name = name;
        body.storage_type = QStringLiteral("local");
        return await(repository.createWorkspace(body)).id;
    }
    qint64 addUser(const QString &name) { return server().addUser(name, QStringLiteral("secret")); }

    int requests(const QByteArray &method, const QString &path) { return int(server().requestsTo(method, path).size()); }

    QString snackText() const {
        SnackBar *bar = SnackBar::current(stack.get());
        return bar ? bar->message() : QString();
    }
    static void dismissSnack(QWidget *window) {
        if (SnackBar *bar = SnackBar::current(window))
            bar->dismiss();
    }

    // A left click at `offset` from the top left of `row`'s rectangle in `view`.
    static void clickRow(QAbstractItemView *view, int row, QPoint offset = QPoint(40, 40)) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.topLeft() + offset);
    }
    static void clickAt(QAbstractItemView *view, QPoint at) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); }

private:
    QString _user;
};
