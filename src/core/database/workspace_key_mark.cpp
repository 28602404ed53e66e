#include "database/workspace_key_mark.h"

#include "database/database_error.h"
#include "database/database_schema.h"
#include "database/db.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace WorkspaceKeyMark {

namespace {
const QString kTable = QStringLiteral("workspace_key_mark");

// The lowest key the file names (0 when none is below zero): the workspace rows' own keys and
// the `workspaceId` of every table of ours that has one, those of deleted workspaces included.
qint64 lowestNamed(Db &db) {
    qint64 lowest = 0;
    auto lower = [&lowest](const QVariant &value) {
        if (!value.isNull())
            lowest = std::min(lowest, value.toLongLong());
    };
    if (db.tableExists(QStringLiteral("workspaces")))
        lower(db.scalar(QStringLiteral("SELECT MIN(id) FROM workspaces")));
    // The table names are the schema's fixed list, never input.
    for (const QString &table : DatabaseSchema::tableNames())
        if (db.tableExists(table) && db.columnNames(table).contains(QStringLiteral("workspaceId")))
            lower(db.scalar(QStringLiteral("SELECT MIN(workspaceId) FROM ") + table));
    return lowest;
}

qint64 mark(Db &db) {
    if (!db.tableExists(kTable))
        return 0;
    const QVariant value = db.scalar(QStringLiteral("SELECT lowest_key FROM workspace_key_mark WHERE id = 1"));
    return value.isNull() ? 0 : std::min<qint64>(value.toLongLong(), 0);
}

void write(Db &db, qint64 key) {
    db.exec(DatabaseSchema::createTable(kTable, DatabaseSchema::Create::IfNotExists));
    db.exec(QStringLiteral("INSERT OR REPLACE INTO workspace_key_mark (id, lowest_key) VALUES (1, ?)"), {key});
}
} // namespace

qint64 nextKey(Db &db) {
    const qint64 lowest = std::min(mark(db), lowestNamed(db));
    if (lowest == std::numeric_limits<qint64>::min())
        throw DatabaseError(QStringLiteral("no workspace key left below ") + QString::number(lowest), SQLITE_FULL);
    return lowest - 1;
}

void record(Db &db, qint64 key) {
    if (key < mark(db))
        write(db, key);
}

void seed(Db &db) { write(db, std::min(mark(db), lowestNamed(db))); }

} // namespace WorkspaceKeyMark
