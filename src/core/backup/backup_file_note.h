#pragma once

// What a backup run knows of one backup file without opening it: which file it is, its header
// and, when a run learnt it, the digest and length of its data section.
//
// Which file it is: its path, its size and its modification, status-change and creation times,
// taken before the file was read (or right after this program wrote it). Writing the file
// moves its modification and status-change times, and putting its old modification time back
// moves the status-change time again; a file put in its place is created anew. So as long as
// all of them are what was noted, the file holds what was read from it. When any of them cannot
// be told, the note describes nothing and the run reads the file.
//
// The service keeps such notes in memory for the files the process read or wrote, and one in
// the preferences for the newest automatic backup of each local workspace: the first run of a
// later process then finds that file by its note, and compares the digest of the books it reads
// with the one noted, never opening the file. The digest is of the data section's text, exactly
// what the comparison of a run compares; books whose text differs never share it. No record of
// the books is kept, only the digest and the header the file itself carries.

#include "backup/backup_file_rules.h"
#include "models/workspace_key.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct BackupFileNote {
    // Which file a path names now. Times in milliseconds since the epoch, -1 where the system
    // keeps none (a creation time on some file systems).
    struct Identity {
        QString path;
        qint64 size = -1;
        qint64 modified = -1;
        qint64 changed = -1;
        qint64 born = -1;
        bool operator==(const Identity &) const = default;
        // The file at `path` as it is now; none for anything but a regular file that exists.
        static std::optional<Identity> of(const QString &path);
    };
    // A data section's digest (BackupDataText::digest) and length in bytes.
    struct Data {
        QByteArray digest;
        qint64 length = 0;
        bool operator==(const Data &) const = default;
    };

    Identity file;
    BackupFileRules::Header header;
    Data data;

    // Whether the path still names the noted file.
    bool describesFileNow() const { return Identity::of(file.path) == file; }

    // The note kept for the workspace's newest automatic backup; none when there is none or it
    // cannot be read whole (the run then reads the file as always).
    static std::optional<BackupFileNote> recall(const WorkspaceKey &workspace);
    // Keeps this note for the workspace in place of the one before; nothing is written when the
    // same note is kept already.
    void keep(const WorkspaceKey &workspace) const;
};
