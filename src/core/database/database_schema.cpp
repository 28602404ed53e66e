/*
 * Keeps one list of table names and column bodies and assembles every CREATE statement of the
 * schema from it: for a new file, for tables an upgrade still lacks, and for copies made under
 * another name during a rebuild. Index statements are generated the same way from short lists of
 * columns and sort keys. onCreate and createMissing run tables first and then the audit-log
 * indexes, while the paging indexes reach a file only through ensureIndexes. The upgrade compares
 * stored statements with these bodies, so an edit to a body also changes which old tables count as
 * having the new shape.
 */
#include "database/database_schema.h"

#include "database/database_error.h"
#include "database/db.h"
#include "database/transaction.h"
#include "utils/text/console_line.h"

#include <QDebug>
#include <QRegularExpression>

#include <sqlite3.h>

#include <utility>

namespace {
// suppliers, customers and employees share one shape.
const char *const kPartyTable = R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    name TEXT NOT NULL,
    note TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (userId) REFERENCES users (id),
    UNIQUE (userId, workspaceId, name)
)";

// Table name and the inside of its CREATE TABLE, in creation order.
const std::pair<const char *, const char *> kTables[] = {
    {"users", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    password TEXT NOT NULL
)"},
    {"workspaces", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    description TEXT,
    ownerId INTEGER NOT NULL,
    storage_type TEXT NOT NULL CHECK (storage_type IN ('local', 'server')),
    is_shared INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now')),
    server_id INTEGER,
    server_origin TEXT,
    FOREIGN KEY (ownerId) REFERENCES users (id)
)"},
    {"workspace_key_mark", R"(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    lowest_key INTEGER NOT NULL
)"},
    {"products", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    name TEXT NOT NULL,
    description TEXT,
    stock REAL,
    unit TEXT NOT NULL CHECK (unit IN ('斤', '公斤', '袋', '件', '瓶')),
    supplierId INTEGER,
    version INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (supplierId) REFERENCES suppliers (id),
    UNIQUE (userId, workspaceId, name)
)"},
    {"suppliers", kPartyTable},
    {"customers", kPartyTable},
    {"employees", kPartyTable},
    {"income", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    incomeDate TEXT NOT NULL,
    customerId INTEGER,
    amount REAL NOT NULL,
    discount REAL DEFAULT 0,
    employeeId INTEGER,
    paymentMethod TEXT NOT NULL CHECK (paymentMethod IN ('现金', '微信转账', '银行卡')),
    note TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (customerId) REFERENCES customers (id),
    FOREIGN KEY (employeeId) REFERENCES employees (id)
)"},
    {"remittance", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    remittanceDate TEXT NOT NULL,
    supplierId INTEGER,
    amount REAL NOT NULL,
    employeeId INTEGER,
    paymentMethod TEXT NOT NULL CHECK (paymentMethod IN ('现金', '微信转账', '银行卡')),
    note TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (supplierId) REFERENCES suppliers (id),
    FOREIGN KEY (employeeId) REFERENCES employees (id)
)"},
    {"purchases", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    productName TEXT NOT NULL,
    quantity REAL NOT NULL,
    purchaseDate TEXT,
    supplierId INTEGER,
    totalPurchasePrice REAL,
    note TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (supplierId) REFERENCES suppliers (id)
)"},
    {"sales", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    productName TEXT NOT NULL,
    quantity REAL NOT NULL,
    customerId INTEGER,
    saleDate TEXT,
    totalSalePrice REAL,
    note TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (customerId) REFERENCES customers (id)
)"},
    {"returns", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    productName TEXT NOT NULL,
    quantity REAL NOT NULL,
    customerId INTEGER,
    returnDate TEXT,
    totalReturnPrice REAL,
    note TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (userId) REFERENCES users (id),
    FOREIGN KEY (customerId) REFERENCES customers (id)
)"},
    {"user_settings", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL UNIQUE,
    deepseek_api_key TEXT,
    deepseek_model TEXT DEFAULT 'deepseek-chat',
    deepseek_temperature REAL DEFAULT 0.7,
    deepseek_max_tokens INTEGER DEFAULT 2000,
    dark_mode INTEGER DEFAULT 0,
    auto_backup_enabled INTEGER DEFAULT 0,
    auto_backup_interval INTEGER DEFAULT 15,
    auto_backup_max_count INTEGER DEFAULT 20,
    last_backup_time TEXT,
    FOREIGN KEY (userId) REFERENCES users (id)
)"},
    {"operation_logs", R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL,
    workspaceId INTEGER,
    username TEXT NOT NULL,
    operation_type TEXT NOT NULL CHECK (operation_type IN ('CREATE', 'UPDATE', 'DELETE', 'COVER')),
    entity_type TEXT NOT NULL,
    entity_id INTEGER,
    entity_name TEXT,
    old_data TEXT,
    new_data TEXT,
    changes TEXT,
    ip_address TEXT,
    device_info TEXT,
    operation_time TEXT DEFAULT (datetime('now')),
    note TEXT,
    FOREIGN KEY (userId) REFERENCES users (id) ON DELETE CASCADE,
    FOREIGN KEY (workspaceId) REFERENCES workspaces (id) ON DELETE SET NULL
)"},
};
} // namespace

// Built from kTables on the first call and kept for the life of the program, so the returned
// reference stays valid. The list order is the creation order.
const QStringList &DatabaseSchema::tableNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const auto &[name, body] : kTables)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

// `table` selects the body and `as` changes only the name that is written: "products" with
// "products_new" in Plain mode gives "CREATE TABLE products_new (" followed by the products
// columns.
QString DatabaseSchema::createTable(const QString &table, Create mode, const QString &as) {
    for (const auto &[name, body] : kTables) {
        if (table != QLatin1String(name))
            continue;
        const QString head = mode == Create::IfNotExists ? QStringLiteral("CREATE TABLE IF NOT EXISTS ")
                                                         : QStringLiteral("CREATE TABLE ");
        // The bodies are decoded as UTF-8 because the CHECK lists of units and payment methods
        // hold Chinese text; read as Latin-1 they would refuse the real values.
        return head + (as.isEmpty() ? table : as) + QStringLiteral(" (") + QString::fromUtf8(body) +
               QStringLiteral(")");
    }
    // A name outside kTables throws, so a caller never gets an empty statement to run.
    throw DatabaseError(QStringLiteral("未知的表: ") + table, SQLITE_MISUSE);
}

// For example, CREATE TABLE "products" ( id INTEGER, name TEXT ) becomes CREATE TABLE products(id
// INTEGER,name TEXT). Letter case and the words IF NOT EXISTS are kept, so an expected text has to
// be made with Create::Plain. The result is meant for comparing, not for running, since white
// space inside string literals is changed too.
QString DatabaseSchema::normalisedSql(const QString &sql) {
    static const QRegularExpression spaceAround(QStringLiteral(R"(\s*([(),])\s*)"));
    QString text = sql;
    text.remove(QLatin1Char('"'));
    // Line breaks and indentation become single spaces here and both ends are trimmed; the spaces
    // beside brackets and commas are left for the next step.
    text = text.simplified();
    text.replace(spaceAround, QStringLiteral("\\1"));
    return text;
}

QList<DatabaseSchema::Index> DatabaseSchema::operationLogIndexList() {
    QList<Index> indexes;
    const QString table = QStringLiteral("operation_logs");
    // Each column gets an index of its own, with a name derived from it: userId gives
    // idx_operation_logs_userId on operation_logs (userId).
    for (const char *column : {"workspaceId", "userId", "operation_time"}) {
        const QString name = QStringLiteral("idx_operation_logs_") + QLatin1String(column);
        indexes.append({table, name,
                        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, QLatin1String(column))});
    }
    return indexes;
}

QStringList DatabaseSchema::operationLogIndexes() {
    QStringList statements;
    for (const Index &index : operationLogIndexList())
        statements << index.statement;
    return statements;
}

// Needs a file without these tables, since plain CREATE TABLE fails on a name already taken.
// products may come before the suppliers table it refers to, because SQLite does not look up a
// foreign key's parent table when the child is created.
void DatabaseSchema::onCreate(Db &db) {
    for (const QString &table : tableNames())
        db.exec(createTable(table, Create::Plain));
    for (const QString &index : operationLogIndexes())
        db.exec(index);
}

void DatabaseSchema::createMissing(Db &db) {
    for (const QString &table : tableNames()) {
        // Only the name is checked: a table that exists with other columns is left alone. The
        // check also keeps the printed line to tables that are really made.
        if (db.tableExists(table))
            continue;
        db.exec(createTable(table, Create::IfNotExists));
        printLine(QStringLiteral("✓ 已添加缺少的 ") + table + QStringLiteral(" 表"));
    }
    // Runs even when no table was added, as an index can be missing on its own; IF NOT EXISTS
    // passes over those already there.
    for (const QString &index : operationLogIndexes())
        db.exec(index);
}

QList<DatabaseSchema::PagingIndex> DatabaseSchema::pagingIndexes() {
    // The ORDER BY texts of the stock records, the money records, products, the parties and the
    // audit log;
    // SQLite matches an expression index only against the very same expression.
    const std::pair<const char *, const char *> sortKeys[] = {
        {"sales", "COALESCE(saleDate, created_at)"},
        {"purchases", "COALESCE(purchaseDate, created_at)"},
        {"returns", "COALESCE(returnDate, created_at)"},
        {"income", "COALESCE(incomeDate, created_at)"},
        {"remittance", "COALESCE(remittanceDate, created_at)"},
        {"products", "created_at"},
        {"customers", "created_at"},
        {"suppliers", "created_at"},
        {"employees", "created_at"},
        {"operation_logs", "operation_time"},
    };
    QList<PagingIndex> indexes;
    // The key is pasted in unchanged: sales gives idx_sales_paging on (userId, workspaceId,
    // COALESCE(saleDate, created_at), id). When a list's ORDER BY changes, its key here must
    // change too. ensureIndexes looks only at index names, so a new key under an old name does not
    // reach files that already have that index.
    for (const auto &[table, key] : sortKeys) {
        const QString name = QString::fromLatin1(table);
        const QString index = QStringLiteral("idx_%1_paging").arg(name);
        indexes.append({name, index,
                        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (userId, workspaceId, %3, id)")
                            .arg(index, name, QString::fromLatin1(key))});
    }
    return indexes;
}

// Three audit-log indexes and ten paging indexes, thirteen in all; operation_logs appears in both
// lists and so has four.
QList<DatabaseSchema::Index> DatabaseSchema::indexes() { return operationLogIndexList() + pagingIndexes(); }

void DatabaseSchema::ensureIndexes(Db &db) {
    try {
        // Leaves before any write when the file's version is above ours; an equal or lower one
        // goes on.
        if (db.userVersion() > version)
            return;
        // Read first, so that a file that has them all opens without writing anything.
        QStringList tables, present;
        // One query fills both lists: the type of each row decides whether its name goes to
        // `tables` or to `present`.
        for (const Row &row : db.query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index')")))
            (row.text(QStringLiteral("type")) == QStringLiteral("table") ? tables : present)
                << row.text(QStringLiteral("name")).value_or(QString());
        QStringList missing;
        // An index whose table is absent is passed over, because its CREATE INDEX would fail and
        // keep the others from being committed. An old file without operation_logs thus skips four
        // indexes and still gets the rest.
        for (const Index &index : indexes())
            if (tables.contains(index.table) && !present.contains(index.name))
                missing << index.statement;
        if (missing.isEmpty())
            return;
        // Immediate mode takes the write lock at the start, so a busy file fails before any index
        // is built. If another connection made an index after the read above, IF NOT EXISTS lets
        // its statement pass.
        Transaction transaction(db, Transaction::Mode::Immediate);
        for (const QString &statement : missing)
            db.exec(statement);
        transaction.commit();
    } catch (const DatabaseError &e) {
        // Only DatabaseError ends here, including one from reading the version or from a table
        // that lacks an indexed column; any other exception reaches the caller.
        qInfo().noquote() << QStringLiteral("创建索引失败: ") + e.message();
    }
}
