#pragma once

#include "models/workspace_member.h"

#include <QList>
#include <QString>

// The four roles of a cloud workspace as the screens order them: "owner" 0, "admin" 1,
// "editor" 2, "viewer" 3; any other role text 999.
int workspaceRoleRank(const QString &role);

// Orders by role rank, members of equal rank by user name in plain code-unit order ("B" before
// "b", Latin before Chinese); members equal in both keep their order.
QList<WorkspaceMember> sortMembersByRole(QList<WorkspaceMember> members);

// Whether a role may open member management: "owner" or "admin".
bool canManageMembers(const QString &role);
