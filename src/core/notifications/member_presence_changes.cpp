/*
 * Reduces each presence list to a map keyed by user id plus the order of the ids, then compares
 * online states in both directions. One pass over the new list finds arrivals, one over the
 * previous list finds departures.
 */
#include "notifications/member_presence_changes.h"

#include <QHash>

namespace {
// Members by user id in list order, without the signed-in user.
struct MemberMap {
    QList<qint64> order;
    QHash<qint64, WorkspaceMemberOnlineDetail> byId;

    MemberMap(const QList<WorkspaceMemberOnlineDetail> &list, const std::optional<QString> &ownUsername) {
        for (const WorkspaceMemberOnlineDetail &member : list) {
            if (ownUsername && member.username == *ownUsername)
                continue;
            // Must run before the insert: afterwards the id would be found and never reach
            // `order`.
            if (!byId.contains(member.userId))
                order.append(member.userId);
            byId.insert(member.userId, member);
        }
    }
    bool isOnline(qint64 id) const {
        auto found = byId.constFind(id);
        return found != byId.constEnd() && found->is_online;
    }
};
} // namespace

MemberPresenceChanges detectMemberChanges(const QList<WorkspaceMemberOnlineDetail> &previous,
                                          const QList<WorkspaceMemberOnlineDetail> &current,
                                          const std::optional<QString> &ownUsername) {
    MemberPresenceChanges changes;
    if (previous.isEmpty())
        return changes;
    const MemberMap before(previous, ownUsername);
    const MemberMap now(current, ownUsername);
    for (qint64 id : now.order)
        if (now.isOnline(id) && !before.isOnline(id))
            changes.cameOnline.append(now.byId.value(id).username);
    // The name comes from `before`, since a member who left the workspace has no record in `now`.
    for (qint64 id : before.order)
        if (before.isOnline(id) && !now.isOnline(id))
            changes.wentOffline.append(before.byId.value(id).username);
    return changes;
}
