/*
 * Gives tests synchronous access to the local database and to the files around it. DatabaseHelper
 * is one shared instance, so useDocumentsFolder() resets it before reading the new path, and the
 * query helpers send a job to the database it points at and block in await() until the result is
 * there. writeFixture() uses a connection of its own, so it can prepare a file before the helper
 * opens it.
 */
#include "database_test_support.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString useDocumentsFolder(const QString &documentsDir) {
    DatabaseHelper::resetForTests(documentsDir);
    return DatabaseHelper::instance().databasePath();
}

// _env is declared before _databasePath, so it is already built when this initializer asks it for
// the folder.
DatabaseTestFolder::DatabaseTestFolder() : _databasePath(useDocumentsFolder(_env.documentsPath())) {}

// This body runs before _env is destroyed, so the helper is reset while the environment still
// exists.
DatabaseTestFolder::~DatabaseTestFolder() { DatabaseHelper::resetForTests(QString()); }

namespace {
const std::pair<QFile::Permission, int> kModeBits[] = {
    {QFile::ReadOwner, 0400}, {QFile::WriteOwner, 0200}, {QFile::ExeOwner, 0100},
    {QFile::ReadGroup, 040},  {QFile::WriteGroup, 020},  {QFile::ExeGroup, 010},
    {QFile::ReadOther, 04},   {QFile::WriteOther, 02},   {QFile::ExeOther, 01},
};
} // namespace

int fileMode(const QString &path) {
    if (!QFileInfo::exists(path))
        return -1;
    const QFile::Permissions p = QFile::permissions(path);
    int mode = 0;
    // A mode of 0644 is put together from 0400, 0200, 040 and 04. Qt's separate User flags are not
    // in the table and do not count.
    for (const auto &[flag, bit] : kModeBits)
        if (p & flag)
            mode |= bit;
    return mode;
}

bool setFileMode(const QString &path, int mode) {
    QFile::Permissions p;
    // Bits outside the nine, such as setuid (04000), have no entry and are dropped.
    for (const auto &[flag, bit] : kModeBits)
        if (mode & bit)
            p |= flag;
    return QFile::setPermissions(path, p);
}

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
    // The job holds its own copies of the text and values, so it needs nothing from this stack
    // frame wherever it runs.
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
    // SQLite keeps no text for the indexes it makes itself for UNIQUE or PRIMARY KEY; such a row
    // gives an empty string and keeps its place.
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
            // A line reads like "products: id=3,name=tea,stock=". A NULL leaves nothing after the
            // equals sign, just as an empty text does.
            for (const QString &column : rows.columns())
                values << column + QLatin1Char('=') + row.value(column).toString();
            dump << QLatin1String(table) + QStringLiteral(": ") + values.join(QLatin1Char(','));
        }
    }
    return dump;
}
