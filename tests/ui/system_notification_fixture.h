#pragma once

// What the system-notification screen tests share: their own folders and preferences, a fake
// server with a user signed in, a fresh unread holder and an empty pop-up queue; at the end
// every dialog and the window go before the server does. A case that only reads and writes
// through the API starts again signed in to the suite's server (followSuiteServer).

#include "fake_business_server.h"
#include "notifications/notification_settings_service.h"
#include "notifications/system_notification_service.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "stub_routes.h"
#include "test_support.h"
#include "views/notifications/system_notification_popup.h"

#include <QApplication>
#include <QDialog>
#include <QtTest>

#include <memory>

struct SystemNotificationFixture {
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeBusinessServer> server;
    // In place of `env` and `server` once a case follows the suite's server.
    std::unique_ptr<SignedInServer> account;
    std::unique_ptr<StubShell> shell;

    void start() {
        env = std::make_unique<TestEnvironment>();
        server = startSignedInFakeServer();
        SystemNotificationService::resetForTests();
        SystemNotificationPopup::reset();
    }
    // Starts the case again with `user` (password `password`) signed in to the suite's server
    // (VALDRIN_TEST_SERVER_URL, else a fake of the case's own), made there as any client makes
    // a user; the fake's store and log are out of reach.
    void followSuiteServer(const QString &user = QStringLiteral("u"), const QString &password = QStringLiteral("secret")) {
        stop();
        account = std::make_unique<SignedInServer>(user, password, TestServer::FromEnvironment);
        // Made afresh with the new server client: the old ones keep the dropped one.
        NotificationSettingsService::resetForTests();
        SystemNotificationService::resetForTests();
        SystemNotificationPopup::reset();
    }
    void stop() {
        SystemNotificationPopup::reset();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                delete w;
        // A pop-up's queue moves on in a posted event: its dismissal goes to this case's server.
        QCoreApplication::processEvents();
        shell.reset();
        // Dismissals and marks of closed pop-ups and cards are answered before the server goes.
        QTRY_COMPARE(SystemNotificationService::requestsInFlight(), 0);
        // So are the loads of the screens that went: none is left waiting when the process ends.
        QVERIFY(waitForNoWorkInFlight());
        server.reset();
        env.reset();
        account.reset();
    }
};
