#pragma once

#include "notifications/notification_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Which rows of one record list to tint, condensed from the unread workspace-activity
// notifications of one entity type: "CREATE" (created by another member), "UPDATE" (changed
// by one) or nothing.
//
// An unread overwrite of the whole workspace by another member (a "COVER" of
// "workspace_data") puts a cover time in force: every record then counts as created, except
// one created, or in some cases updated, after the overwrite. Built once per list load;
// `getHighlightOp` runs per drawn row and only looks up and compares.
class HighlightInfo {
public:
    // Nothing tinted.
    static HighlightInfo empty() { return {}; }

    // Condenses `notifications` (in the server's order) for `entityType`. `ownCoverTimeMs` is
    // the time of the user's own last overwrite of the workspace (milliseconds since the epoch),
    // when known: a cover notification not later than it is disregarded.
    static HighlightInfo fromNotifications(const QList<NotificationItem> &notifications, const QString &entityType,
                                           std::optional<qint64> ownCoverTimeMs);

    // Entity id -> "CREATE" or "UPDATE".
    const QHash<qint64, QString> &operations() const { return _operations; }
    // The operation time of the cover notification in force.
    const std::optional<QString> &coverTime() const { return _coverTime; }
    // With a cover time: some unread creation or change, of any entity type, is later than it.
    bool hasPostCoverChanges() const { return _hasPostCoverChanges; }

    // "CREATE", "UPDATE" or none for one row. Transaction lists pass the record's "created_at";
    // entity lists also its "updated_at". Under a cover, a time that cannot be read gives
    // "CREATE".
    std::optional<QString> getHighlightOp(qint64 entityId, const std::optional<QString> &createdAt,
                                          const std::optional<QString> &entityUpdatedAt = std::nullopt) const;

private:
    QHash<qint64, QString> _operations;
    std::optional<QString> _coverTime;
    std::optional<qint64> _coverInstant; // microseconds since the epoch; none when it cannot be read
    bool _hasPostCoverChanges = false;
};
