#pragma once

// What the data comparison compares: the two sides' selections, the workspace keys that name
// listed workspaces, the list's order and the selections a fresh screen starts with. Plain
// values and functions; the screen holds the state.

#include "models/workspace.h"
#include "models/workspace_key.h"
#include "utils/json_utils.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

enum class CompareSourceType { workspace, jsonFile };

// One side's choice. It is replaced whole on every change; a field once set is never cleared
// through `copyWith`, so a side switched from a workspace to a file and back finds both again.
// The decoded file is shared, not copied, between the selections that hold it: it may be tens
// of megabytes and is never changed.
struct SourceSelection {
    CompareSourceType type = CompareSourceType::workspace;
    std::optional<QString> workspaceKey;
    std::shared_ptr<const Json> jsonData;
    std::optional<QString> jsonLabel;

    // A new selection; an argument left out (none, nullptr) keeps the current value.
    SourceSelection copyWith(std::optional<CompareSourceType> type = std::nullopt,
                             std::optional<QString> workspaceKey = std::nullopt,
                             std::shared_ptr<const Json> jsonData = nullptr,
                             std::optional<QString> jsonLabel = std::nullopt) const;
};

// One side ready for the engine: its label in the report and its data.
struct ResolvedSource {
    QString label;
    Json data;
};

namespace ComparisonSelection {

// "local:3", "server:12": the storage type, ":" and the id.
QString workspaceKey(const Workspace &workspace);
QString workspaceKey(const WorkspaceKey &workspace);
// The name, then "（本地）" for a local workspace or "（云端）" for any other.
QString workspaceLabel(const Workspace &workspace);

// The list order of the comparison: a local workspace before a server one, otherwise by name in
// plain UTF-16 code-unit order (not pinyin, not the locale's). Stable.
void sortWorkspaces(QList<Workspace> &workspaces);

// The key of the current workspace: none without an id; with a storage type the key of that
// type and id, listed or not; without one the key of the first listed workspace of that id.
std::optional<QString> currentWorkspaceKey(const QList<Workspace> &sorted, std::optional<qint64> currentId,
                                           const std::optional<QString> &currentStorageType);

// Fills a side of type workspace whose key is missing or not in `map`: the left with the current
// key, else the first workspace's; the right with the current key, or the second workspace's when
// that equals the left's and there are two, else the first's. A file side is never changed.
void applyDefaultSelections(SourceSelection &left, SourceSelection &right, const QList<Workspace> &sorted,
                            const QHash<QString, Workspace> &map, const std::optional<QString> &currentKey);

// The text of a data file picked for a comparison: UTF-8 with malformed sequences replaced and
// one leading byte-order mark dropped, parsed as JSON (any root). Throws JsonParseError.
Json decodeFile(const QByteArray &bytes);
// The whole file at `path`, a file from outside (OutsideFile::read): anything but a regular file
// under the bound is refused. Throws ApiError with the cause in the user's words.
QByteArray readFile(const QString &path);

} // namespace ComparisonSelection
