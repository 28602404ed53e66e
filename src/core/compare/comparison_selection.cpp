/*
 * Settles which workspaces a comparison starts with and decodes the JSON of a chosen file.
 * Workspaces are identified by the text workspaceKey makes, so the selections, the lookup map and
 * the current key must all use that form. The defaults depend on list order, so sortWorkspaces has
 * to run before the list goes to currentWorkspaceKey and applyDefaultSelections.
 */
#include "compare/comparison_selection.h"

#include "files/outside_file.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

// An argument left empty means "keep the old value", so this cannot clear a field. The JSON data
// is shared with the copy, not duplicated.
SourceSelection SourceSelection::copyWith(std::optional<CompareSourceType> newType, std::optional<QString> newKey,
                                          std::shared_ptr<const Json> newData, std::optional<QString> newLabel) const {
    SourceSelection out = *this;
    if (newType)
        out.type = *newType;
    if (newKey)
        out.workspaceKey = std::move(newKey);
    if (newData)
        out.jsonData = std::move(newData);
    if (newLabel)
        out.jsonLabel = std::move(newLabel);
    return out;
}

namespace ComparisonSelection {

// The server is left out: the comparison lists the workspaces of one sign-in, all on one server.
QString workspaceKey(const WorkspaceKey &workspace) {
    // The storage type is part of the key so that two workspaces with the same id but different
    // storage stay apart.
    return workspace.storageType() + QLatin1Char(':') + QString::number(workspace.id());
}

QString workspaceKey(const Workspace &workspace) { return workspaceKey(WorkspaceKey::of(workspace, QString())); }

QString workspaceLabel(const Workspace &workspace) {
    return WorkspaceKey::describe(workspace.name, WorkspaceKey::of(workspace, QString()));
}

void sortWorkspaces(QList<Workspace> &workspaces) {
    std::stable_sort(workspaces.begin(), workspaces.end(), [](const Workspace &a, const Workspace &b) {
        // The storage type matters only when exactly one side is local, and that one goes first.
        // Two different non-local types are ordered by name alone, and equal names keep their
        // earlier order.
        if (a.storage_type != b.storage_type && (a.isLocal() || b.isLocal()))
            return a.isLocal();
        // QString's operator< compares UTF-16 code units.
        return a.name < b.name;
    });
}

std::optional<QString> currentWorkspaceKey(const QList<Workspace> &sorted, std::optional<qint64> currentId,
                                           const std::optional<QString> &currentStorageType) {
    if (!currentId)
        return std::nullopt;
    // With a known storage type the key is built without consulting the list, so it may name a
    // workspace that is not in it. Without one, the first listed workspace with that id is taken,
    // which after sorting is a local one if there is any.
    if (currentStorageType && !currentStorageType->isEmpty())
        return workspaceKey(WorkspaceKey::of(WorkspaceTarget{*currentId, *currentStorageType == QLatin1String("local")}, QString()));
    for (const Workspace &w : sorted)
        if (w.id == *currentId)
            return workspaceKey(w);
    return std::nullopt;
}

void applyDefaultSelections(SourceSelection &left, SourceSelection &right, const QList<Workspace> &sorted,
                            const QHash<QString, Workspace> &map, const std::optional<QString> &currentKey) {
    // File selections are left alone, and so is a workspace key that the map still holds.
    const auto needsKey = [&map](const SourceSelection &s) {
        return s.type == CompareSourceType::workspace && (!s.workspaceKey || !map.contains(*s.workspaceKey));
    };
    const std::optional<QString> first = sorted.isEmpty() ? std::nullopt : std::optional(workspaceKey(sorted.first()));
    if (needsKey(left)) {
        const std::optional<QString> key = currentKey ? currentKey : first;
        if (key)
            left.workspaceKey = key;
    }
    // The right side comes second because its default is compared with the key just settled on the
    // left. With A, B, C sorted and A current, two unset sides become A and B. The size test
    // guards sorted.at(1), so a lone workspace is used for both sides.
    if (needsKey(right)) {
        std::optional<QString> key = currentKey;
        if (key && key == left.workspaceKey && sorted.size() >= 2)
            key = workspaceKey(sorted.at(1));
        if (!key)
            key = first;
        if (key)
            right.workspaceKey = key;
    }
}

Json decodeFile(const QByteArray &bytes) {
    static const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = bytes.startsWith(bom) ? bytes.sliced(bom.size()) : bytes;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // hasError below means something only after this decoding, so the text is produced even when
    // it then goes unused.
    const QString text = decoder.decode(body);
    // Well-formed text (nearly every file) is parsed as it is read, without a second copy.
    if (!decoder.hasError())
        return JsonUtils::parse(body);
    // Malformed bytes have become U+FFFD in `text`, so the parser gets well-formed text and a
    // damaged character inside a string need not make the whole file unreadable.
    return JsonUtils::parse(text);
}

QByteArray readFile(const QString &path) { return OutsideFile::read(path); }

} // namespace ComparisonSelection
