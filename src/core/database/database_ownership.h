#pragma once

// Whether an SQLite file at the database's place is this program's database: read before
// anything is written into it, so that a file of another program is never changed.

class Db;

namespace DatabaseOwnership {

// A file that is not this program's: tables but no version (never created here), or a version
// of ours without the tables every version of ours has.
bool isForeign(Db &db);

// A file of this version (after its upgrade) whose tables lack a column of ours: damaged, or
// changed by another program. Every list and write would fail on it.
bool lacksColumns(Db &db);

} // namespace DatabaseOwnership
