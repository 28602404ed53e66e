#pragma once

// Writing a whole file, and the one reading of a failed file write for the user, shared by every
// writer of files (settings, conversations, backups, exports, temporary files) and by the local
// database's errors: a full disk says the disk is full, whoever met it, never the system's
// "Unknown error".

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace FileWrite {

// The words for a full disk, with the file's path.
QString diskFullText(const QString &path);

// Why a write of `bytesWanted` bytes to `file` (at `path`) failed, in the user's words: the
// full-disk words when the system said so (a QFileDevice::ResourceError) or when the folder has
// less room left than the write needed (a short write that the system did not report); else
// "<prefix> <path>: <the system's reason>".
QString failureText(const QFileDevice &file, const QString &path, qint64 bytesWanted, const QString &prefix);

// Writes all of `bytes` to the open `file` and flushes it; throws std::runtime_error with
// `failureText` when the file did not take them all (its size is checked too: a short write on a
// full disk can pass for a whole one until the file is looked at).
void writeAll(QFileDevice &file, const QByteArray &bytes, const QString &path, const QString &prefix);

// The one way a file of this program replaces its earlier self. The bytes go to a new temporary
// file beside `path` (created exclusively, its owner's alone), every write and the flush are
// checked, the file is synced to the disk and its size read back, and only then is it renamed
// over `path`. A library's "saved" is never taken on trust: a full disk can accept a buffered
// write and refuse it at the flush or the sync, and a rename after that would put an empty file
// in place of a good one.
//
// Throws std::runtime_error with the reason in the user's words (`diskFullText` for a full disk,
// else "<prefix> <path>: <reason>"); the file at `path` is then as it was, byte for byte, and the
// temporary file is gone.
void saveAtomically(const QString &path, const QByteArray &bytes, const QString &prefix);

// The temporary files that saves of `path` left behind when their process was killed mid-write;
// removed by whoever opens `path` next, before its first save.
void removeLeftTemporaries(const QString &path);

// ---- Test seam ----
// The steps of `saveAtomically`, each of which a test can make fail as a full disk or another
// error would.
enum class SaveStep { Open, Write, Flush, Sync, Rename };
struct InjectedFailure {
    SaveStep step = SaveStep::Open;
    int writeIndex = 0; // for SaveStep::Write: which write (the bytes go in pieces) fails
    bool diskFull = true; // else an input/output error
};
// Every save of `path` fails at `failure` from now on, until it is called with none; process-wide
// and safe from any thread (the writers of settings and conversations run on their own).
void injectFailureForTests(const QString &path, std::optional<InjectedFailure> failure);
// How many bytes one write of `saveAtomically` takes at most.
qint64 writePieceSize();

} // namespace FileWrite
