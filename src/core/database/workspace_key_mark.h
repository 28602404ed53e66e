#pragma once

#include <QtGlobal>

class Db;

// The keys below zero that local workspaces kept apart get (see LocalWorkspaceTable) are never
// handed out twice in one file. A deleted workspace leaves its key behind: its audit-log rows
// stay under it, and backups, settings and chat history outside the file name it too, so a
// second workspace under that key would show them as its own, and an action on the first one
// still under way (a deletion waiting for its password check) would reach the second.
//
// As AUTOINCREMENT keeps its counter in sqlite_sequence, the file keeps the lowest key it
// handed out in the one-row table `workspace_key_mark`; a file without a row has handed out
// none. The functions run inside the caller's job.
namespace WorkspaceKeyMark {

// The key for the next workspace kept apart: below the mark, below every workspace row's key
// and every `workspaceId` a table of the file names, and below zero. Reads only.
qint64 nextKey(Db &db);

// Lowers the mark to `key` when it lies below it. Call it in the transaction that writes the
// row under that key, so that the two are kept or rolled back together. Makes the table when a
// damaged file lacks it.
void record(Db &db, qint64 key);

// Upgrade step: makes the table and sets the mark to the lowest key the file names anywhere, so
// that no key an earlier version handed out, and deleted, is handed out again.
void seed(Db &db);

} // namespace WorkspaceKeyMark
