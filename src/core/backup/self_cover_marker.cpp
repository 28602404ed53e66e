#include "self_cover_marker.h"

#include "services/preferences.h"

#include <chrono>

namespace SelfCoverMarker {

QString key(const WorkspaceKey &workspace) { return QStringLiteral("last_self_cover_time_") + workspace.storedForm(); }

void write(const WorkspaceKey &workspace, const Clock &clock) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
    Preferences::instance().setInt(key(workspace), qint64(ms));
}

std::optional<qint64> read(const WorkspaceKey &workspace) { return Preferences::instance().getInt(key(workspace)); }

} // namespace SelfCoverMarker
