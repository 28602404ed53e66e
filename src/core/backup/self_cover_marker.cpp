#include "self_cover_marker.h"

#include "services/preferences.h"

#include <chrono>

namespace SelfCoverMarker {

QString key(qint64 workspaceId) { return QStringLiteral("last_self_cover_time_") + QString::number(workspaceId); }

void write(qint64 workspaceId, const Clock &clock) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
    Preferences::instance().setInt(key(workspaceId), qint64(ms));
}

std::optional<qint64> read(qint64 workspaceId) { return Preferences::instance().getInt(key(workspaceId)); }

} // namespace SelfCoverMarker
