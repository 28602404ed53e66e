#pragma once

#include <QString>
#include <QList>
#include <QStringList>

class Db;

// The local schema at `version`: the fourteen tables of a new file, their creation order and
// the three indexes of `operation_logs`. The upgrade steps (DatabaseUpgrade) build their tables
// from the same definitions.
class DatabaseSchema {
public:
    static constexpr int version = 20;

    enum class Create { Plain, IfNotExists };

    // The tables of a new file, in the order they are created.
    static const QStringList &tableNames();
    // CREATE TABLE for one of `tableNames()`, created under `as` when given (a rebuild creates
    // "products_new" with the shape of "products").
    static QString createTable(const QString &table, Create mode, const QString &as = QString());
    // A CREATE statement in the form two files are compared in: SQLite keeps each statement as
    // it was written, and quotes a table's name once ALTER TABLE has renamed it, so quotes are
    // dropped, every run of white space becomes one space and none stays beside a bracket or a
    // comma. Two tables whose statements read alike here have the same columns, types, defaults
    // and constraints.
    static QString normalisedSql(const QString &sql);
    struct Index {
        QString table;
        QString name;      // "idx_sales_paging"
        QString statement; // CREATE INDEX IF NOT EXISTS ...
    };
    // The three indexes of `operation_logs`, and their CREATE INDEX IF NOT EXISTS.
    static QList<Index> operationLogIndexList();
    static QStringList operationLogIndexes();

    // `_onCreate`: the fourteen tables with plain CREATE TABLE, then the three indexes.
    static void onCreate(Db &db);

    // The end of every upgrade: each table and index `onCreate` makes that the file still lacks
    // is made (empty, as the upgrade steps make the tables of later versions), so that an
    // upgraded file holds exactly the tables and indexes of a new one. Prints a line for each
    // table made.
    static void createMissing(Db &db);

    // The indexes the record lists page through: the scope columns (userId, workspaceId), then
    // exactly the expression of the list's ORDER BY, then id, so that a page is read from the
    // index instead of sorting the whole table.
    using PagingIndex = Index;
    static QList<PagingIndex> pagingIndexes();
    // Every index of a file of this version: operationLogIndexList, then pagingIndexes.
    static QList<Index> indexes();
    // Adds the indexes a file of this version has (`indexes`) to an open file of this version or
    // older, to the tables it has. They change no table and no user_version, so a file of any
    // version gets them when it is opened; a file of a newer version is left untouched. A
    // failure is printed and skipped: the indexes only make reading faster.
    static void ensureIndexes(Db &db);
};
