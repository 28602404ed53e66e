#pragma once

#include "models/workspace_key.h"
#include "utils/json_utils.h"

#include <QString>

#include <optional>

// The one owner of the preference "last_self_cover_time_" + the workspace's stored form: when
// this user's own import or restore of that workspace last finished on this machine, in
// milliseconds since the epoch. The data management and backup list screens write it after
// every successful overwrite; the notification tinting reads it so that a cover the user made
// is not shown as news. Nothing else spells the key.
namespace SelfCoverMarker {

QString key(const WorkspaceKey &workspace);
// Stores the clock's time now for the workspace.
void write(const WorkspaceKey &workspace, const Clock &clock = systemClock());
// The stored time, or none when the workspace was never overwritten here.
std::optional<qint64> read(const WorkspaceKey &workspace);

} // namespace SelfCoverMarker
