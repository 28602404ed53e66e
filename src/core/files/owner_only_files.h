#pragma once

#include <QString>

// Files and folders that only their owner may read: the local database, backups, export
// temporaries. This is the one place that knows how a platform says "this user alone".
//
// On Windows a file's rights are its ACL, which a user's own folders already limit to that user,
// and the only permission Qt can set is the read-only mark, which the database reads as "do not
// write": there `restrictExisting` changes nothing and `createFile` makes a plain new file.
namespace OwnerOnlyFiles {

// Makes `folder` (with its parents) when missing and leaves it to its owner alone (rwx------).
// False when it cannot be made, cannot be restricted (a folder of another user), or is a link:
// a link in its place is refused rather than followed.
bool prepareFolder(const QString &folder);

// Creates `path` as a new empty file that only its owner may read and write (rw-------).
// False when the file already exists or cannot be created.
bool createFile(const QString &path);

// Takes the group's and everybody's rights off an existing file or folder that the current user
// owns; the owner's own rights stay as they are (a file marked read-only stays marked). A
// missing path, or one owned by another user, is left alone. False only when a change that was
// due failed.
bool restrictExisting(const QString &path);

// Makes every file and folder this process creates from now on its owner's alone from its first
// byte (umask 077): the settings files Qt writes on its own, the lock and temporary files beside
// them, the journal of a new database, exports. Called once at start-up, before anything is
// written; files that already exist keep their rights (see `restrictExisting`).
void ownerOnlyFromNowOn();

// True when the current user owns `path` (always false on Windows and for a missing path).
bool ownedByCurrentUser(const QString &path);

} // namespace OwnerOnlyFiles
