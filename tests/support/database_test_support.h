#pragma once

// Helpers for the tests of the local database: fixture files written with plain SQL, and
// short synchronous reads through DatabaseHelper.

#include "database/database_helper.h"
#include "test_support.h"

#include <QStringList>

// Points DatabaseHelper at `documentsDir` (closing any open connection) and returns the path
// of the database file it will open there.
QString useDocumentsFolder(const QString &documentsDir);

// A test's own environment with DatabaseHelper pointed at its documents folder; on
// destruction the helper is closed again.
class DatabaseTestFolder {
public:
    DatabaseTestFolder();
    ~DatabaseTestFolder();
    QString documentsPath() const { return _env.documentsPath(); }
    // The file DatabaseHelper opens in that folder.
    QString databasePath() const { return _databasePath; }

private:
    TestEnvironment _env;
    QString _databasePath;
};

// A file's or folder's rights as the octal mode ls shows (0644); -1 for a missing path.
int fileMode(const QString &path);
// Gives a file or folder the rights of an octal mode (0644); false when that fails.
bool setFileMode(const QString &path, int mode);

// The bytes of a file (empty when it cannot be read).
QByteArray fileBytes(const QString &path);

// Writes a database file at `path` (folder made when missing) by running `statements` on a
// connection of the calling thread, then sets PRAGMA user_version to `version`.
void writeFixture(const QString &path, const QStringList &statements, int version);

// Runs one query through DatabaseHelper and waits for its rows.
Rows queryNow(const QString &sql, const QVariantList &params = {});
// Runs one statement through DatabaseHelper and waits; throws what the engine threw.
void execNow(const QString &sql, const QVariantList &params = {});
// Column names of a table, in stored order.
QStringList columnsOf(const QString &table);
// Names of the tables (or indexes, with type "index") in sqlite_master, in creation order,
// leaving out SQLite's own.
QStringList schemaNames(const QString &type = QStringLiteral("table"));
// The CREATE statements of sqlite_master, in order: the whole schema as text.
QStringList schemaText();

// Every row of the nine business tables of a workspace (every user's), as text, table by
// table in id order: what an overwrite that fails must leave unchanged.
QStringList workspaceTableDump(qint64 workspaceId);
