#include "notifications/highlight_info.h"

#include "utils/dates/iso_date_time.h"

namespace {
const QString kCreate = QStringLiteral("CREATE");
const QString kUpdate = QStringLiteral("UPDATE");

// A record's own times are shifted by 8 hours before they are compared with the cover time:
// the server's records lag its operation times by that much, and the rule relies on it.
constexpr qint64 kRecordTimeShiftUs = qint64(8) * 3600 * 1000 * 1000;

std::optional<qint64> instantOf(const QString &text) {
    const auto parsed = IsoDateTime::parse(text);
    return parsed ? std::optional<qint64>(parsed->toMicrosecondsSinceEpoch()) : std::nullopt;
}

bool isCreateOrUpdate(const NotificationItem &n) { return n.operationType == kCreate || n.operationType == kUpdate; }

// Whether the record time, shifted, is strictly later than the cover; none when it cannot be read.
std::optional<bool> laterThanCover(const QString &recordTime, qint64 coverInstant) {
    const auto instant = instantOf(recordTime);
    if (!instant)
        return std::nullopt;
    return *instant + kRecordTimeShiftUs > coverInstant;
}
} // namespace

HighlightInfo HighlightInfo::fromNotifications(const QList<NotificationItem> &notifications, const QString &entityType,
                                               std::optional<qint64> ownCoverTimeMs) {
    HighlightInfo info;
    for (const NotificationItem &n : notifications) {
        if (!n.isNew)
            continue;
        if (!info._coverTime && n.entityType == QStringLiteral("workspace_data") && n.operationType == QStringLiteral("COVER"))
            info._coverTime = n.operationTime;
        if (n.entityType == entityType && n.entityId && isCreateOrUpdate(n)) {
            auto it = info._operations.find(*n.entityId);
            if (it == info._operations.end())
                info._operations.insert(*n.entityId, n.operationType);
            else if (n.operationType == kCreate)
                *it = kCreate;
        }
    }
    if (!info._coverTime)
        return info;

    info._coverInstant = instantOf(*info._coverTime);
    // The user's own later overwrite replaced what the other member's cover brought.
    if (ownCoverTimeMs && info._coverInstant && *ownCoverTimeMs * 1000 > *info._coverInstant) {
        info._coverTime.reset();
        info._coverInstant.reset();
        return info;
    }
    // Compared as texts, code unit by code unit, as the server writes them.
    for (const NotificationItem &n : notifications)
        if (n.isNew && isCreateOrUpdate(n) && QString::compare(n.operationTime, *info._coverTime, Qt::CaseSensitive) > 0) {
            info._hasPostCoverChanges = true;
            break;
        }
    return info;
}

std::optional<QString> HighlightInfo::getHighlightOp(qint64 entityId, const std::optional<QString> &createdAt,
                                                     const std::optional<QString> &entityUpdatedAt) const {
    const auto op = _operations.constFind(entityId);
    if (!_coverTime)
        return op == _operations.cend() ? std::nullopt : std::optional<QString>(*op);
    if (op != _operations.cend() || !_coverInstant)
        return kCreate;
    if (createdAt) {
        const auto later = laterThanCover(*createdAt, *_coverInstant);
        if (!later)
            return kCreate;
        if (*later)
            return std::nullopt; // came after the overwrite, and no unread notification names it
    }
    if (_hasPostCoverChanges || !entityUpdatedAt)
        return kCreate;
    const auto later = laterThanCover(*entityUpdatedAt, *_coverInstant);
    if (later && *later)
        return std::nullopt;
    return kCreate;
}
