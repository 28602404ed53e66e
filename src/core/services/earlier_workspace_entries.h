#pragma once

#include "models/workspace_key.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

// Preferences that earlier versions kept per workspace under its bare id ("<name>_workspace_7",
// "last_self_cover_time_7", "chat_history_<user>_7"), taken over by the workspace they belong
// to under its WorkspaceKey, so that nothing stored before is lost or shown in another
// workspace.
//
// A bare id does not say whether it meant local books or a server workspace, nor which server.
// The rule: the entries of id N belong to the local workspace whose books have the key N, when
// the local file has one; otherwise to the first server workspace with the id N entered since
// ("earlier_workspace_N_taken_by" remembers which). Each entry is copied, never moved: the old
// entry stays where it was, and an entry already kept under the new key is never replaced.
namespace EarlierWorkspaceEntries {

// The backup setting names kept as "<name>_workspace_<id>".
const QStringList &settingNames();

// Whether the entries of the workspace's id belong to it: `localBooks` says whether the local
// file has local books under that key, `takenBy` which workspace took them over already (its
// stored form), if any.
bool belongs(const WorkspaceKey &workspace, bool localBooks, const std::optional<QString> &takenBy);

// Copies what belongs to the workspace (the signed-in user's chat history among it) to its keys
// now. Never fails: a failure is printed and leaves the entries where they were.
QCoro::Task<> adopt(WorkspaceKey workspace);

} // namespace EarlierWorkspaceEntries
