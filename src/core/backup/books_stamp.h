#pragma once

// Whether a local workspace's books may have changed between two moments of this process: a
// stamp of the local database taken at each, compared. Equal stamps mean that nothing was
// written to the file in between by anyone (this program, another instance, a second program
// writing raw rows) and its tables were not altered, so every read in between saw the same rows.
//
// A server workspace has no such stamp: other members write on the server, which tells the
// client of no change. Its books are read again at every run.

#include "database/db.h"
#include "models/workspace_key.h"

#include <QCoroTask>

#include <optional>

namespace BooksStamp {

struct Stamp {
    Db::DataStamp data;
    qint64 schema = 0; // PRAGMA schema_version: this connection's own changes of the tables
    bool operator==(const Stamp &) const = default;
};

// The local database's stamp now, for a local workspace; none for a server workspace, or when
// the database cannot be read (a run then reads the books as always).
QCoro::Task<std::optional<Stamp>> of(WorkspaceKey workspace);

} // namespace BooksStamp
