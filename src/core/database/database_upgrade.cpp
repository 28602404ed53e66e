#include "database/database_upgrade.h"

#include "database/database_schema.h"
#include "database/db.h"
#include "database/workspace_key_mark.h"
#include "utils/text/console_line.h"

#include <QDebug>
#include <QSet>

namespace {
// The shapes that files before version 5 lacked; step 4 adds their later columns.
const char *const kPre13Employees = R"(CREATE TABLE IF NOT EXISTS employees (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    name TEXT NOT NULL,
    note TEXT,
    FOREIGN KEY (userId) REFERENCES users (id),
    UNIQUE (userId, name)
))";
const char *const kPre13Income = R"(CREATE TABLE IF NOT EXISTS income (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    incomeDate TEXT NOT NULL,
    customerId INTEGER,
    amount REAL NOT NULL,
    discount REAL DEFAULT 0,
    employeeId INTEGER,
    paymentMethod TEXT NOT NULL CHECK (paymentMethod IN ('现金', '微信转账', '银行卡')),
    note TEXT,
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (customerId) REFERENCES customers (id),
    FOREIGN KEY (employeeId) REFERENCES employees (id)
))";
const char *const kPre13Remittance = R"(CREATE TABLE IF NOT EXISTS remittance (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    remittanceDate TEXT NOT NULL,
    supplierId INTEGER,
    amount REAL NOT NULL,
    employeeId INTEGER,
    paymentMethod TEXT NOT NULL CHECK (paymentMethod IN ('现金', '微信转账', '银行卡')),
    note TEXT,
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (supplierId) REFERENCES suppliers (id),
    FOREIGN KEY (employeeId) REFERENCES employees (id)
))";

// The record tables that step 4 brings to the workspace shape, in its order.
const QStringList kRecordTables = {
    QStringLiteral("products"),  QStringLiteral("suppliers"), QStringLiteral("customers"),
    QStringLiteral("employees"), QStringLiteral("purchases"), QStringLiteral("sales"),
    QStringLiteral("returns"),   QStringLiteral("income"),    QStringLiteral("remittance"),
};
// Of those, the ones that also carry `updated_at`.
const QStringList kUpdatedAtTables = {
    QStringLiteral("products"), QStringLiteral("suppliers"), QStringLiteral("customers"), QStringLiteral("employees"),
};

void addColumn(Db &db, const QString &table, const QString &column, const QString &type) {
    db.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + QLatin1Char(' ') + type);
}

// Adds `column` to `table` when missing, with the console line of step 4.
void addColumnOnce(Db &db, const QString &table, const QString &column, const QString &type) {
    if (db.columnNames(table).contains(column))
        return;
    addColumn(db, table, column, type);
    printLine(QStringLiteral("✓ 已为 ") + table + QStringLiteral(" 表添加 ") + column + QStringLiteral(" 列"));
}

// The AUTOINCREMENT counter of `table`: the largest id it ever gave, or 0 when it has none.
qint64 sequenceOf(Db &db, const QString &table) {
    if (!db.tableExists(QStringLiteral("sqlite_sequence")))
        return 0;
    return db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table}).toLongLong();
}

// Puts `fresh` (made with the shape of a new file) in the place of `table`, the standard way
// SQLite changes a table's constraints: copy `columns` of every row with its id, drop the old
// table, rename the copy, and make the old table's indexes and triggers again (dropping a table
// drops them). The copy would start its AUTOINCREMENT counter at the largest id left, so the id
// of a deleted last row could be given again, and old audit rows would then name the new
// record: the counter is carried over. A row that a CHECK of the new shape would refuse (an old
// file's value from before the CHECK) is kept as it is: the books hold it, and an upgrade never
// drops a row.
void replaceTable(Db &db, const QString &table, const QString &fresh, const QStringList &columns) {
    const QString list = columns.join(QStringLiteral(", "));
    const qint64 sequence = sequenceOf(db, table);
    QStringList dependents;
    for (const Row &row : db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN "
                                                  "('index', 'trigger') AND sql IS NOT NULL ORDER BY rowid"),
                                   {table}))
        dependents << row.text(QStringLiteral("sql")).value_or(QString());
    db.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    try {
        db.exec(QStringLiteral("INSERT INTO ") + fresh + QStringLiteral(" (") + list + QStringLiteral(") SELECT ") +
                list + QStringLiteral(" FROM ") + table);
    } catch (...) {
        db.exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
        throw;
    }
    db.exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
    db.exec(QStringLiteral("DROP TABLE ") + table);
    db.exec(QStringLiteral("ALTER TABLE ") + fresh + QStringLiteral(" RENAME TO ") + table);
    for (const QString &statement : dependents)
        db.exec(statement);
    if (sequence > sequenceOf(db, table)) {
        db.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
        db.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, sequence});
    }
}

// Rebuilds `table` through `<table>_new` with the shape of a new file, copying `columns`.
void rebuild(Db &db, const QString &table, const QStringList &columns) {
    const QString fresh = table + QStringLiteral("_new");
    db.exec(DatabaseSchema::createTable(table, DatabaseSchema::Create::IfNotExists, fresh));
    replaceTable(db, table, fresh, columns);
}

// Whether `table` of the file was made by the very statement a new file makes it with.
bool hasNewShape(Db &db, const QString &table) {
    const QString stored =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).toString();
    return DatabaseSchema::normalisedSql(stored) ==
           DatabaseSchema::normalisedSql(DatabaseSchema::createTable(table, DatabaseSchema::Create::Plain));
}
} // namespace

void DatabaseUpgrade::onUpgrade(Db &db, int oldVersion, int newVersion) {
    printLine(QStringLiteral("数据库升级: 从版本 %1 到版本 %2").arg(oldVersion).arg(newVersion));
    if (oldVersion < 5)
        _addPre13Tables(db);
    if (oldVersion < 11)
        _addProductSupplier(db);
    _addBackupSettings(db, oldVersion);
    if (oldVersion < 13)
        _addWorkspaceColumns(db);
    if (oldVersion < 14)
        _addWorkspacesTable(db);
    if (oldVersion < 15)
        _addOperationLogs(db);
    if (oldVersion < 16)
        _rebuildProducts(db);
    if (oldVersion < 17)
        _rebuildOperationLogs(db);
    if (oldVersion < 18)
        _addWorkspaceServerIds(db);
    if (oldVersion < 19)
        _addWorkspaceOriginsAndKeyMark(db);
    if (oldVersion < 20)
        _rebuildToNewShape(db);
    DatabaseSchema::createMissing(db);
    printLine(QStringLiteral("数据库升级完成！所有数据已保留。"));
}

void DatabaseUpgrade::_addPre13Tables(Db &db) {
    printLine(QStringLiteral("升级到版本5: 添加employees, income, remittance表"));
    db.exec(QString::fromUtf8(kPre13Employees));
    db.exec(QString::fromUtf8(kPre13Income));
    db.exec(QString::fromUtf8(kPre13Remittance));
}

void DatabaseUpgrade::_addProductSupplier(Db &db) {
    printLine(QStringLiteral("升级到版本11: 为products表添加supplierId字段"));
    if (db.columnNames(QStringLiteral("products")).contains(QStringLiteral("supplierId"))) {
        printLine(QStringLiteral("✓ products表已包含supplierId列，跳过"));
        return;
    }
    addColumn(db, QStringLiteral("products"), QStringLiteral("supplierId"), QStringLiteral("INTEGER"));
    printLine(QStringLiteral("✓ 已为products表添加supplierId列，现有产品的供应商设为未分配"));
}

void DatabaseUpgrade::_addBackupSettings(Db &db, int oldVersion) {
    static const std::pair<const char *, const char *> columns[] = {
        {"auto_backup_enabled", "INTEGER DEFAULT 0"},
        {"auto_backup_interval", "INTEGER DEFAULT 15"},
        {"auto_backup_max_count", "INTEGER DEFAULT 20"},
        {"last_backup_time", "TEXT"},
    };
    const QString table = QStringLiteral("user_settings");
    const QStringList present = db.columnNames(table);
    int added = 0;
    for (const auto &[name, type] : columns) {
        const QString column = QString::fromLatin1(name);
        if (present.contains(column))
            continue;
        addColumn(db, table, column, QString::fromLatin1(type));
        printLine(QStringLiteral("✓ 已添加 ") + column + QStringLiteral(" 列"));
        ++added;
    }
    if (added == 0 && oldVersion < 12)
        printLine(QStringLiteral("✓ user_settings表已包含所有自动备份字段"));
}

// The time columns are added as plain TEXT without the `datetime('now')` default of a new
// file: SQLite refuses ADD COLUMN with a non-constant default on a table that holds rows; step
// 11 rebuilds the tables with the defaults and constraints of a new file. Rows older than the
// upgrade keep these columns empty (NULL), just as they keep an empty `workspaceId`.
void DatabaseUpgrade::_addWorkspaceColumns(Db &db) {
    printLine(QStringLiteral("升级到版本13: 添加 workspaceId 支持本地存储"));
    const QString integer = QStringLiteral("INTEGER");
    const QString text = QStringLiteral("TEXT");
    for (const QString &table : kRecordTables)
        addColumnOnce(db, table, QStringLiteral("workspaceId"), integer);
    addColumnOnce(db, QStringLiteral("products"), QStringLiteral("version"), QStringLiteral("INTEGER DEFAULT 1"));
    for (const QString &table : kRecordTables) {
        addColumnOnce(db, table, QStringLiteral("created_at"), text);
        if (kUpdatedAtTables.contains(table))
            addColumnOnce(db, table, QStringLiteral("updated_at"), text);
    }
    printLine(QStringLiteral("✓ 升级到版本13完成：已添加 workspaceId 支持"));
}

void DatabaseUpgrade::_addWorkspacesTable(Db &db) {
    printLine(QStringLiteral("升级到版本14: 添加 workspaces 表"));
    db.exec(DatabaseSchema::createTable(QStringLiteral("workspaces"), DatabaseSchema::Create::IfNotExists));
    printLine(QStringLiteral("✓ 升级到版本14完成：已添加 workspaces 表"));
}

void DatabaseUpgrade::_addOperationLogs(Db &db) {
    printLine(QStringLiteral("升级到版本15: 添加 operation_logs 表"));
    db.exec(DatabaseSchema::createTable(QStringLiteral("operation_logs"), DatabaseSchema::Create::IfNotExists));
    for (const QString &index : DatabaseSchema::operationLogIndexes())
        db.exec(index);
    printLine(QStringLiteral("✓ 升级到版本15完成：已添加 operation_logs 表"));
}

void DatabaseUpgrade::_rebuildProducts(Db &db) {
    printLine(QStringLiteral("升级到版本16: 更新 products 表的 CHECK 约束，添加新单位（件、瓶）"));
    rebuild(db, QStringLiteral("products"),
            {QStringLiteral("id"), QStringLiteral("userId"), QStringLiteral("workspaceId"), QStringLiteral("name"),
             QStringLiteral("description"), QStringLiteral("stock"), QStringLiteral("unit"),
             QStringLiteral("supplierId"), QStringLiteral("version"), QStringLiteral("created_at"),
             QStringLiteral("updated_at")});
    printLine(QStringLiteral("✓ 升级到版本16完成：products 表已支持新单位（件、瓶）"));
}

void DatabaseUpgrade::_rebuildOperationLogs(Db &db) {
    printLine(QStringLiteral("升级到版本17: 修复 operation_logs 表的 CHECK 约束"));
    const QString table = QStringLiteral("operation_logs");
    if (!db.tableExists(table)) {
        printLine(QStringLiteral("✓ 升级到版本17：operation_logs 表不存在，跳过"));
        return;
    }
    rebuild(db, table,
            {QStringLiteral("id"), QStringLiteral("userId"), QStringLiteral("workspaceId"), QStringLiteral("username"),
             QStringLiteral("operation_type"), QStringLiteral("entity_type"), QStringLiteral("entity_id"),
             QStringLiteral("entity_name"), QStringLiteral("old_data"), QStringLiteral("new_data"),
             QStringLiteral("changes"), QStringLiteral("ip_address"), QStringLiteral("device_info"),
             QStringLiteral("operation_time"), QStringLiteral("note")});
    for (const QString &index : DatabaseSchema::operationLogIndexes())
        db.exec(index);
    printLine(QStringLiteral("✓ 升级到版本17完成：operation_logs 表已支持 COVER 操作类型"));
}

// A local workspace registered while another local workspace of the file had the same id (the
// two came from different servers) keeps its books under a key of its own; this column holds
// the id its server knows it by. Rows of earlier files keep it empty: their key is that id.
void DatabaseUpgrade::_addWorkspaceServerIds(Db &db) {
    printLine(QStringLiteral("升级到版本18: 为 workspaces 表添加 server_id 列"));
    const QString table = QStringLiteral("workspaces");
    if (db.tableExists(table))
        addColumnOnce(db, table, QStringLiteral("server_id"), QStringLiteral("INTEGER"));
    printLine(QStringLiteral("✓ 升级到版本18完成"));
}

// A local workspace's server id means something only on the server that handed it out: each row
// now names that server. Rows of earlier files keep it empty, which reads as "unknown" and is
// treated as before. The keys below zero handed out so far are marked, so that none of them is
// handed out again (see WorkspaceKeyMark): a deleted one still names audit-log rows and backups.
void DatabaseUpgrade::_addWorkspaceOriginsAndKeyMark(Db &db) {
    printLine(QStringLiteral("升级到版本19: 为 workspaces 表添加 server_origin 列，并记录已分配的本地账本键"));
    const QString table = QStringLiteral("workspaces");
    if (db.tableExists(table))
        addColumnOnce(db, table, QStringLiteral("server_origin"), QStringLiteral("TEXT"));
    WorkspaceKeyMark::seed(db);
    printLine(QStringLiteral("✓ 升级到版本19完成"));
}

// Files from before version 13 kept the shapes of their time: one name per user over all
// workspaces (UNIQUE (userId, name), so a party or product of one workspace refused the same
// name in another), time columns without their default, old columns first. Each table whose
// statement differs from a new file's is rebuilt with a new file's statement, so that an
// upgraded file behaves as a new one. This also mends a file an earlier program already brought
// to version 19 in its old shapes. Only the constraints, defaults and column order change: a
// table whose columns are not those of a new file is left as it is, since a rebuild would drop
// a column a new file lacks (nothing of ours writes one) with its values, and a column the
// steps before should have added and did not marks a damaged file, which the check after the
// upgrade refuses. A program of version 19 opens a file of version 20 as it is and finds the
// very tables it makes in a new file itself.
void DatabaseUpgrade::_rebuildToNewShape(Db &db) {
    printLine(QStringLiteral("升级到版本20: 按新数据库的结构重建旧表（唯一约束、默认值）"));
    for (const QString &table : DatabaseSchema::tableNames()) {
        if (!db.tableExists(table) || hasNewShape(db, table))
            continue;
        const QString fresh = table + QStringLiteral("_new");
        db.exec(DatabaseSchema::createTable(table, DatabaseSchema::Create::Plain, fresh));
        const QStringList wanted = db.columnNames(fresh);
        const QStringList present = db.columnNames(table);
        if (QSet<QString>(wanted.begin(), wanted.end()) != QSet<QString>(present.begin(), present.end())) {
            db.exec(QStringLiteral("DROP TABLE ") + fresh);
            printLine(table + QStringLiteral(" 表的列与新结构不同，保持原样"));
            continue;
        }
        replaceTable(db, table, fresh, wanted);
        printLine(QStringLiteral("✓ 已重建 ") + table + QStringLiteral(" 表"));
    }
    printLine(QStringLiteral("✓ 升级到版本20完成"));
}
