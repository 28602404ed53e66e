#pragma once

// Whether an SQLite file at the database's place is this program's database: read before
// anything is written into it, so that a file of another program is never changed.

class Db;

namespace DatabaseOwnership {

// A file that is not this program's: tables but no version (never created here), or any
// version number (older, ours or newer) without the users and products tables, and their first
// columns, that every version of ours has had.
bool isForeign(Db &db);

// A file of this version (after its upgrade) with a table of ours that lacks one of its
// columns: damaged, or changed by another program. Every list and write of that table would fail
// on it. (A missing table is added where it is needed.)
bool lacksColumns(Db &db);

} // namespace DatabaseOwnership
