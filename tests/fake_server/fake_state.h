#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The data the fake server keeps in memory.
struct FakeUser {
    qint64 id = 0;
    QString username;
    QString password;
    QString createdAt;
    QString lastLoginAt;
    // The system notifications this user has read or dismissed, by id.
    QSet<qint64> systemNotificationsRead;
    QSet<qint64> systemNotificationsDismissed;
};

struct FakeDevice {
    qint64 userId = 0;
    QString deviceId;
    QString platform;
    QString deviceName;
    QDateTime lastHeartbeat;
};

// A member's standing in a workspace.
struct FakeMembership {
    qint64 id = 0; // the member record's own id
    QString role;  // "owner", "admin", "editor" or "viewer"
    std::optional<qint64> invitedBy;
    QString joinedAt;
};

struct FakeState {
    QMap<qint64, FakeUser> users;
    QHash<QString, qint64> tokens; // token -> user id
    qint64 nextUserId = 1;
    qint64 nextWorkspaceId = 1;
    // Workspaces as the server answers them, by id, with their member user ids.
    QMap<qint64, nlohmann::ordered_json> workspaces;
    QMap<qint64, QList<qint64>> workspaceMembers;
    QHash<QString, FakeDevice> devices; // device id -> last heartbeat
    // Business records by collection ("products", "sales", "purchases", ...), then workspace
    // id, then record id, as the server answers them (snake_case or camelCase as each area
    // writes them).
    QMap<QString, QMap<qint64, QMap<qint64, nlohmann::ordered_json>>> records;
    qint64 nextRecordId = 1;

    // Roles of the members, by workspace and user id, kept in step with workspaceMembers by
    // the member calls below.
    QMap<qint64, QMap<qint64, FakeMembership>> memberships;
    qint64 nextMembershipId = 1;
    // The data assistant's stored conversation ("chat_data" text), by workspace and then user:
    // each member keeps a conversation of their own.
    QMap<qint64, QMap<qint64, QString>> chatHistories;
    // Each user's settings object, made with the defaults on first use.
    QMap<qint64, nlohmann::ordered_json> settings;
    // The manual and the policy texts by path ("/api/help", "/api/help/user-agreement", ...):
    // plain Markdown, served to anyone.
    QMap<QString, QByteArray> helpTexts;
    // Workspace-activity notifications of every user, as the server answers them (each with
    // its "userId" and "workspaceId"), in the server's order: newest first.
    QList<nlohmann::ordered_json> notifications;
    qint64 nextNotificationId = 1;
    // System notifications as the server answers them (without a user's marks), in the
    // server's order; each user's read and dismissed marks are kept with the user.
    QList<nlohmann::ordered_json> systemNotifications;

    // A user name is known by its text without the blanks around it, letter case ignored: the
    // name one registers with is the name one signs in and is invited by, however it was typed.
    static QString userNameKey(const QString &username) { return username.trimmed(); }
    std::optional<FakeUser> userByName(const QString &username) const;
    std::optional<qint64> userIdForToken(const QString &token) const;
    // Adds a workspace owned by `ownerId` and returns its object.
    nlohmann::ordered_json addWorkspace(qint64 ownerId, const QString &name, const QString &storageType,
                                        const QString &description = {});
    static QString nowText();

    // Members (fake_workspace_state.cpp). A user listed in workspaceMembers without a recorded
    // role is the owner when the workspace names them so, else an editor.
    void addMember(qint64 workspaceId, qint64 userId, const QString &role, std::optional<qint64> invitedBy = {});
    void removeMember(qint64 workspaceId, qint64 userId);
    bool isMember(qint64 workspaceId, qint64 userId) const;
    // The member's standing; only for members.
    FakeMembership &membership(qint64 workspaceId, qint64 userId);
    // "" for a user who is not a member.
    QString roleOf(qint64 workspaceId, qint64 userId);
    nlohmann::ordered_json &settingsOf(qint64 userId);

    // Notifications (fake_notification_routes.cpp). `addNotification` appends one after all
    // others (a test lists them in the server's order), with the next id when it has none, and
    // returns its id; `notifyMembers` tells every other member of the workspace about one
    // operation, newest first, as the server does for each change it logs.
    qint64 addNotification(nlohmann::ordered_json notification);
    void notifyMembers(qint64 workspaceId, qint64 operatorId, const nlohmann::ordered_json &operation);

    // System notifications (fake_system_notification_routes.cpp). `addSystemNotification`
    // appends one for every user (the next id when it has none) and returns its id;
    // `unreadSystemNotifications` is the number of them the user has neither read nor
    // dismissed, the count the heartbeat reports.
    qint64 addSystemNotification(nlohmann::ordered_json notification);
    bool isSystemNotificationUnread(qint64 userId, qint64 id) const;
    int unreadSystemNotifications(qint64 userId) const;
};
