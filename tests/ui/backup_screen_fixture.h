#pragma once

// What the backup screens' tests share: a signed-in user, a backup folder of the case's own, a
// clock the case moves, the service's timers, and the user's local workspace 12 "门市".

#include "backup_test_support.h"
#include "database_test_support.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"

#include <memory>
#include <optional>

struct BackupScreenFixture {
    std::unique_ptr<SignedInServer> server;
    std::unique_ptr<BackupFolder> folder;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<TimerWatch> timers;

    // The signed-in user, the folder, the clock at `now` and a fresh service on them.
    void start(const QDateTime &now) {
        server = std::make_unique<SignedInServer>();
        folder = std::make_unique<BackupFolder>();
        clock = std::make_unique<ManualClock>(now);
        timers = std::make_unique<TimerWatch>();
        freshBackupService(*clock, *timers);
    }
    // The local workspace 12 "门市" owned by `owner` (the signed-in user when none), made the
    // current one, with the user's local row under the server's id.
    void localWorkspace(std::optional<qint64> owner = std::nullopt) {
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, '')"), {server->userId(), server->username()});
        execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (12, '门市', ?, 'local')"),
                {owner.value_or(server->userId())});
        ApiService::instance().setWorkspaceId(12, QStringLiteral("门市"), QStringLiteral("local"));
    }
    // Waits for the service's work, then lets everything go.
    void finish() {
        awaitBackupIdle();
        ApiService::instance().clearWorkspaceId();
        folder.reset();
        server.reset();
    }
};
