#pragma once

#include <QString>
#include <QStringList>

class Db;

// The local schema at `version`: the thirteen tables of a new file, their creation order and
// the three indexes of `operation_logs`. The upgrade steps (DatabaseUpgrade) build their tables
// from the same definitions.
class DatabaseSchema {
public:
    static constexpr int version = 17;

    enum class Create { Plain, IfNotExists };

    // The tables of a new file, in the order they are created.
    static const QStringList &tableNames();
    // CREATE TABLE for one of `tableNames()`, created under `as` when given (a rebuild creates
    // "products_new" with the shape of "products").
    static QString createTable(const QString &table, Create mode, const QString &as = QString());
    // CREATE INDEX IF NOT EXISTS for the three indexes of `operation_logs`.
    static QStringList operationLogIndexes();

    // `_onCreate`: the thirteen tables with plain CREATE TABLE, then the three indexes.
    static void onCreate(Db &db);
};
