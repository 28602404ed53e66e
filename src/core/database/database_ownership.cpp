#include "database/database_ownership.h"

#include "database/database_schema.h"
#include "database/db.h"

#include <QRegularExpression>

namespace DatabaseOwnership {

namespace {

// Tables every version of the file has had from its first, with the columns they have had
// from the first; a file of ours may lack other tables (they are added when missing), and a
// newer version of this program may add tables and columns but keeps these.
const QList<std::pair<QString, QStringList>> &firstVersionTables() {
    static const QList<std::pair<QString, QStringList>> tables{
        {QStringLiteral("users"), {QStringLiteral("id"), QStringLiteral("username"), QStringLiteral("password")}},
        {QStringLiteral("products"),
         {QStringLiteral("id"), QStringLiteral("userId"), QStringLiteral("name"), QStringLiteral("unit")}},
    };
    return tables;
}

// The column names of a table's CREATE TABLE: one column a line, constraints left out.
QStringList columnsOf(const QString &table) {
    static const QRegularExpression columnLine(QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s+[A-Za-z])"),
                                               QRegularExpression::MultilineOption);
    static const QStringList constraints{QStringLiteral("FOREIGN"), QStringLiteral("UNIQUE"), QStringLiteral("PRIMARY"),
                                         QStringLiteral("CHECK"), QStringLiteral("CONSTRAINT")};
    const QString create = DatabaseSchema::createTable(table, DatabaseSchema::Create::Plain);
    const QString body = create.mid(create.indexOf(QLatin1Char('(')) + 1);
    QStringList columns;
    for (auto it = columnLine.globalMatch(body); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!constraints.contains(name.toUpper()))
            columns << name;
    }
    return columns;
}

} // namespace

bool isForeign(Db &db) {
    if (db.userVersion() == 0)
        return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
                   .toLongLong() > 0;
    // Any version number, older, ours or newer: the number alone says nothing of whose file it is.
    for (const auto &[table, columns] : firstVersionTables()) {
        if (!db.tableExists(table))
            return true;
        const QStringList present = db.columnNames(table);
        for (const QString &column : columns)
            if (!present.contains(column))
                return true;
    }
    return false;
}

bool lacksTablesOrColumns(Db &db) {
    if (db.userVersion() != DatabaseSchema::version)
        return false;
    for (const QString &table : DatabaseSchema::tableNames()) {
        if (!db.tableExists(table))
            return true;
        const QStringList present = db.columnNames(table);
        for (const QString &column : columnsOf(table))
            if (!present.contains(column))
                return true;
    }
    return false;
}

} // namespace DatabaseOwnership
