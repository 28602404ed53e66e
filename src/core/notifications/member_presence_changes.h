#pragma once

#include "models/workspace_member.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Who came online and who went offline between two presence lists of a workspace.
struct MemberPresenceChanges {
    QStringList cameOnline; // in the new list's order
    QStringList wentOffline; // in the previous list's order
};

// Compares the previous presence list with the new one. Nothing is reported when the previous
// list is empty (the first load). The signed-in user's own records (`ownUsername`) are left
// out; a user id listed twice keeps its first place and its later record. A member is online
// now when it is online in the new list and was absent or offline before; offline when it was
// online and is now absent or offline.
MemberPresenceChanges detectMemberChanges(const QList<WorkspaceMemberOnlineDetail> &previous,
                                          const QList<WorkspaceMemberOnlineDetail> &current,
                                          const std::optional<QString> &ownUsername);
