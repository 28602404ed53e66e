#pragma once

// Whether an SQLite file at the database's place is this program's database: read before
// anything is written into it, so that a file of another program is never changed.

class Db;

namespace DatabaseOwnership {

// A file that is not this program's: tables but no version (never created here), or any
// version number (older, ours or newer) without the users and products tables, and their first
// columns, that every version of ours has had.
bool isForeign(Db &db);

// A file of this version (after its upgrade) without one of the tables of ours, or with a
// table that lacks one of its columns: damaged, or changed by another program. Its creation
// and every upgrade make every table, so one that is missing was taken away with what it held:
// the books of a record table, the keys handed out of the key mark (without it a deleted
// workspace's key would be handed out again). Every list and write of that table would fail on
// it. The tables and columns are those of the schema's one definition (DatabaseSchema).
bool lacksTablesOrColumns(Db &db);

} // namespace DatabaseOwnership
