#pragma once

// Writing a whole file, and the one reading of a failed file write for the user, shared by every
// writer of files (backups, exports, temporary files) and by the local database's errors: a full
// disk says the disk is full, whoever met it, never the system's "Unknown error".

#include <QByteArray>
#include <QFileDevice>
#include <QString>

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

} // namespace FileWrite
