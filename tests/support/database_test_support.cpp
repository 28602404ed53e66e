#include "database_test_support.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString useDocumentsFolder(const QString &documentsDir) {
    DatabaseHelper::resetForTests(documentsDir);
    return DatabaseHelper::instance().databasePath();
}

DatabaseTestFolder::DatabaseTestFolder() : _databasePath(useDocumentsFolder(_env.documentsPath())) {}

DatabaseTestFolder::~DatabaseTestFolder() { DatabaseHelper::resetForTests(QString()); }

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFixture(const QString &path, const QStringList &statements, int version) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::unique_ptr<Db> db = Db::open(path);
    for (const QString &sql : statements)
        db->exec(sql);
    db->exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

Rows queryNow(const QString &sql, const QVariantList &params) {
    auto job = [sql, params](Db &d) { return d.query(sql, params); };
    return await(DatabaseHelper::instance().run(job));
}

void execNow(const QString &sql, const QVariantList &params) {
    auto job = [sql, params](Db &d) { d.exec(sql, params); };
    await(DatabaseHelper::instance().run(job));
}

QStringList columnsOf(const QString &table) {
    auto job = [table](Db &d) { return d.columnNames(table); };
    return await(DatabaseHelper::instance().run(job));
}

QStringList schemaNames(const QString &type) {
    QStringList names;
    for (const Row &row : queryNow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                                  "'sqlite_%' ORDER BY rowid"),
                                   {type}))
        names.append(row.value(QStringLiteral("name")).toString());
    return names;
}

QStringList schemaText() {
    QStringList sql;
    for (const Row &row : queryNow(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY rowid")))
        sql.append(row.text(QStringLiteral("sql")).value_or(QString()));
    return sql;
}

QStringList workspaceTableDump(qint64 workspaceId) {
    static const char *const tables[] = {"suppliers", "customers", "employees", "products", "purchases",
                                         "sales",     "returns",   "income",    "remittance"};
    QStringList dump;
    for (const char *table : tables) {
        const Rows rows = queryNow(QStringLiteral("SELECT * FROM %1 WHERE workspaceId = ? ORDER BY id").arg(QLatin1String(table)),
                                   {workspaceId});
        for (const Row &row : rows) {
            QStringList values;
            for (const QString &column : rows.columns())
                values << column + QLatin1Char('=') + row.value(column).toString();
            dump << QLatin1String(table) + QStringLiteral(": ") + values.join(QLatin1Char(','));
        }
    }
    return dump;
}
