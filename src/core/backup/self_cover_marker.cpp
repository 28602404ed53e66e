#include "backup/self_cover_marker.h"

#include "services/preferences.h"

#include <chrono>

namespace SelfCoverMarker {

QString key(const WorkspaceKey &workspace) { return QStringLiteral("last_self_cover_time_") + workspace.storedForm(); }

void write(const WorkspaceKey &workspace, const Clock &clock) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
    Preferences::instance().setInt(key(workspace), qint64(ms));
}

std::optional<qint64> read(const WorkspaceKey &workspace) {
    // Compared in microseconds with a server's time: a damaged marker beyond the years a clock
    // can show is none, never multiplied past a 64-bit number.
    constexpr qint64 kYear2200Ms = 7258118400000;
    return Preferences::instance().getIntWithin(key(workspace), 0, kYear2200Ms);
}

} // namespace SelfCoverMarker
