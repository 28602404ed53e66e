/*
 * Keeps one note about a backup file as JSON text in the preferences, under a key made for each
 * workspace, and looks up a file's present identity to test such a note against. `keep` writes
 * what `recall` reads, so the member names and types in `noteJson` and `recall` must change
 * together. A note is recalled whole or not at all. Exceptions derived from std::exception end in
 * a console line in both, since losing the note costs no more than reading the file again.
 */
#include "backup/backup_file_note.h"

#include "services/preferences.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>

namespace {

const QString kNoteName = QStringLiteral("auto_backup_newest_file");

// An unknown time becomes -1, so two looks at a file system without creation times still agree on
// that member.
qint64 msecsOf(const QDateTime &time) { return time.isValid() ? time.toMSecsSinceEpoch() : -1; }

Json noteJson(const BackupFileNote &note) {
    Json j = Json::object();
    j["path"] = JsonUtils::toStd(note.file.path);
    j["size"] = note.file.size;
    j["modified"] = note.file.modified;
    j["changed"] = note.file.changed;
    j["born"] = note.file.born;
    j["automatic"] = note.header.automatic;
    j["header"] = note.header.info;
    j["dataLength"] = note.data.length;
    // Written as hex because raw digest bytes need not be valid UTF-8, which JSON text has to be.
    j["digest"] = note.data.digest.toHex().toStdString();
    return j;
}

// A member of the note as the type it was written with; a missing or damaged one throws.
template <typename T>
T member(const Json &note, const char *name) {
    const auto it = note.find(name);
    if (it == note.end())
        throw JsonTypeError(std::string("备份记录缺少 ") + name);
    // The type is checked before `get`, which would convert between number types: 12.5 is refused
    // here, not cut to 12.
    if constexpr (std::is_same_v<T, qint64>) {
        if (!it->is_number_integer())
            throw JsonTypeError(std::string("备份记录的 ") + name + " 不是整数");
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            throw JsonTypeError(std::string("备份记录的 ") + name + " 不是布尔值");
    } else {
        if (!it->is_string())
            throw JsonTypeError(std::string("备份记录的 ") + name + " 不是文本");
    }
    return it->get<T>();
}

} // namespace

std::optional<BackupFileNote::Identity> BackupFileNote::Identity::of(const QString &path) {
    // A fresh look each time: QFileInfo keeps what it read once. A link is known by the file
    // it leads to, which is what a read of it reads.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    // The path is kept as given, so one file reached by two spellings has two unequal identities.
    Identity identity{path, info.size(), msecsOf(info.lastModified()), msecsOf(info.metadataChangeTime()),
                      msecsOf(info.birthTime())};
    // Without its modification time nothing tells a rewritten file from the one noted.
    if (identity.modified < 0)
        return std::nullopt;
    return identity;
}

std::optional<BackupFileNote> BackupFileNote::recall(const WorkspaceKey &workspace) {
    try {
        const std::optional<QString> text = Preferences::instance().getString(workspace.preferenceKey(kNoteName));
        if (!text || text->isEmpty())
            return std::nullopt;
        const Json j = JsonUtils::parse(text->toUtf8());
        if (!j.is_object())
            return std::nullopt;
        const auto header = j.find("header");
        if (header == j.end() || !header->is_object())
            return std::nullopt;
        const QByteArray digest = QByteArray::fromHex(QByteArray::fromStdString(member<std::string>(j, "digest")));
        // `fromHex` skips characters that are not hex digits instead of failing: "zz" comes out
        // empty and is turned away here.
        if (digest.isEmpty())
            return std::nullopt;
        BackupFileNote note;
        // Filled by position: four qint64 members follow the path, and swapping two of them would
        // still compile.
        note.file = Identity{JsonUtils::toQString(member<std::string>(j, "path")), member<qint64>(j, "size"),
                             member<qint64>(j, "modified"), member<qint64>(j, "changed"), member<qint64>(j, "born")};
        note.header = BackupFileRules::Header{*header, member<bool>(j, "automatic")};
        note.data = Data{digest, member<qint64>(j, "dataLength")};
        return note;
    } catch (const std::exception &e) {
        printLine(QStringLiteral("读取最近备份的记录失败（将重新比较备份文件）: ") + failureTextForm(e));
    }
    return std::nullopt;
}

void BackupFileNote::keep(const WorkspaceKey &workspace) const {
    try {
        const QString key = workspace.preferenceKey(kNoteName);
        const QString text = JsonUtils::toQString(noteJson(*this).dump());
        Preferences &prefs = Preferences::instance();
        // A missing preference compares unequal to the text, so the first note is written too.
        if (prefs.getString(key) != text)
            prefs.setString(key, text);
    } catch (const std::exception &e) {
        // Only a later run's shortcut is lost: it reads the file.
        printLine(QStringLiteral("保存最近备份的记录失败（不影响备份）: ") + failureTextForm(e));
    }
}
