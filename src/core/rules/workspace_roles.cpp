/*
 * Ranks role texts for sorting members and decides who may manage them; the permission check
 * compares the texts itself, not the rank.
 */
#include "rules/workspace_roles.h"

#include <algorithm>

int workspaceRoleRank(const QString &role) {
    if (role == QLatin1String("owner"))
        return 0;
    if (role == QLatin1String("admin"))
        return 1;
    if (role == QLatin1String("editor"))
        return 2;
    if (role == QLatin1String("viewer"))
        return 3;
    // Matching is exact, so "Owner" also lands here and sorts after the viewers.
    return 999;
}

QList<WorkspaceMember> sortMembersByRole(QList<WorkspaceMember> members) {
    // This sorts the function's own by-value list; a list the caller passed as a copy keeps its
    // order.
    std::stable_sort(members.begin(), members.end(), [](const WorkspaceMember &a, const WorkspaceMember &b) {
        const int ra = workspaceRoleRank(a.role);
        const int rb = workspaceRoleRank(b.role);
        if (ra != rb)
            return ra < rb;
        // Not locale-aware: the order is that of the code units.
        return QString::compare(a.username, b.username, Qt::CaseSensitive) < 0;
    });
    return members;
}

bool canManageMembers(const QString &role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }
