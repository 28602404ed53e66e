// The local database: bringing files of older schema versions up to version 20.
// Fixtures are written here with plain SQL and PRAGMA user_version, then opened through
// DatabaseHelper.

#include "database/database_helper.h"
#include "database/database_schema.h"
#include "database_test_support.h"
#include "repositories/local_workspace_table.h"
#include "repositories/parties/customer_repository.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <sqlite3.h>

namespace {
// Test literals hold Chinese text as UTF-8 bytes, and decoding them here gives a QString that can
// be compared with console lines and table cells, or extended with arg() and +.
QString s(const char *text) { return QString::fromUtf8(text); }

// Builds expected lists from plain literals. An initializer_list of const char pointers cannot
// become a QStringList of decoded text by itself, so each item goes through the same UTF-8
// conversion as s().
QStringList list(std::initializer_list<const char *> items) {
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// The console lines of one upgrade, from its first line to its last.
QStringList upgradeLines(const LogCapture &log) {
    // The slice is cut between two fixed texts, so whatever the program logs before or after the
    // upgrade does not disturb the comparison. A log without a start line, or with an upgrade that
    // broke off before its closing line, gives an empty list.
    const QStringList lines = log.lines();
    qsizetype first = -1;
    // The loop does not stop at the first match: with several upgrades in the log, first ends at
    // the start line of the latest one.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(s("数据库升级: ")))
            first = i;
    // The search for the closing line begins at first, so an end line of an earlier upgrade cannot
    // be paired with a later start. With first at -1 the result does not matter, because the check
    // below returns an empty list.
    const qsizetype last = lines.indexOf(s("数据库升级完成！所有数据已保留。"), first);
    if (first < 0 || last < 0)
        return {};
    return lines.mid(first, last - first + 1);
}

// A file from before workspaces (below version 13). `sinceVersion5` adds the tables of step 1,
// `supplierColumn` the products column of step 2, `backupColumns` the settings columns of
// step 3, `someWorkspaceColumns` a few of the columns of step 4 (on products, suppliers, sales
// and income). Every record table holds a row.
struct Legacy {
    // With the four flags left false the fixture has the oldest shape used here, the one opened as
    // version 4. The flags are independent of the version number stamped on the file, so a test
    // can also pair a low version with tables that are already present.
    bool sinceVersion5 = false;
    bool supplierColumn = false;
    bool backupColumns = false;
    bool someWorkspaceColumns = false;
};

// Returns the statements in the order they must run: each table is created before rows go into it.
// The ids come from AUTOINCREMENT, so the first row of each table gets id 1, and tests refer to
// rows by those numbers.
QStringList legacyFixture(Legacy o) {
    // The text starts with a comma because it is pasted behind the last column of a definition. It
    // is empty without the flag, and then the statement closes as if the placeholder were not
    // there.
    const QString stamped =
        o.someWorkspaceColumns ? s(", workspaceId INTEGER, created_at TEXT DEFAULT (datetime('now'))") : QString();
    // The extra columns go in before UNIQUE because SQLite wants a table's constraints after its
    // columns. UNIQUE (userId, name) knows no workspace: it would refuse one name in two
    // workspaces, which is why these tables have to be rebuilt and not just given a new column.
    auto party = [](const char *table, const QString &extra) {
        return s("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, userId INTEGER NOT NULL, name TEXT NOT NULL, "
                 "note TEXT%2, UNIQUE (userId, name))")
            .arg(s(table), extra);
    };
    // No constraint follows the columns here, so the extra ones can simply close the list, and the
    // same movement may be stored more than once.
    auto moves = [](const char *table, const char *date, const char *party, const char *price, const QString &extra) {
        return s("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, userId INTEGER NOT NULL, productName TEXT NOT "
                 "NULL, quantity REAL NOT NULL, %2 TEXT, %3 INTEGER, %4 REAL, note TEXT%5)")
            .arg(s(table), s(date), s(party), s(price), extra);
    };
    // The rows are chosen to show losses in a copy: a NULL description next to a filled one, a
    // stock of 0 next to 12.5, an empty note next to an absent one. The CHECK on unit lists the
    // three old units, so a file in this shape refuses the two that version 16 adds.
    QStringList sql = {
        s("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE, password TEXT NOT "
          "NULL)"),
        s("CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, userId INTEGER NOT NULL, name TEXT NOT NULL, "
          "description TEXT, stock REAL, unit TEXT NOT NULL CHECK (unit IN ('斤', '公斤', '袋'))%1%2, "
          "UNIQUE (userId, name))")
            .arg(o.supplierColumn ? s(", supplierId INTEGER") : QString(), stamped),
        party("suppliers", o.someWorkspaceColumns ? stamped + s(", updated_at TEXT") : QString()),
        party("customers", QString()),
        moves("purchases", "purchaseDate", "supplierId", "totalPurchasePrice", QString()),
        moves("sales", "customerId", "saleDate", "totalSalePrice", stamped),
        moves("returns", "customerId", "returnDate", "totalReturnPrice", QString()),
        s("CREATE TABLE user_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, userId INTEGER NOT NULL UNIQUE, "
          "deepseek_api_key TEXT, deepseek_model TEXT DEFAULT 'deepseek-chat', deepseek_temperature REAL DEFAULT 0.7, "
          "deepseek_max_tokens INTEGER DEFAULT 2000, dark_mode INTEGER DEFAULT 0%1)")
            .arg(o.backupColumns ? s(", auto_backup_enabled INTEGER DEFAULT 0, auto_backup_interval INTEGER DEFAULT "
                                     "15, auto_backup_max_count INTEGER DEFAULT 20, last_backup_time TEXT")
                                 : QString()),
        s("INSERT INTO users (id, username, password) VALUES (1, 'alice', '')"),
        s("INSERT INTO products (userId, name, description, stock, unit) VALUES (1, '尿素', '氮肥', 12.5, '袋'), "
          "(1, '复合肥', NULL, 0, '公斤')"),
        s("INSERT INTO suppliers (userId, name, note) VALUES (1, '农资公司', '老客户')"),
        s("INSERT INTO customers (userId, name) VALUES (1, '老王')"),
        s("INSERT INTO purchases (userId, productName, quantity, purchaseDate) VALUES (1, '尿素', 20, '2023-04-01')"),
        s("INSERT INTO sales (userId, productName, quantity, customerId, saleDate, totalSalePrice, note) "
          "VALUES (1, '尿素', 2, 1, '2023-05-01', 80.0, '')"),
        s("INSERT INTO returns (userId, productName, quantity, customerId) VALUES (1, '尿素', 1, 1)"),
        s("INSERT INTO user_settings (userId) VALUES (1)"),
    };
    // Without this flag employees, income and remittance are missing and the upgrade has to make
    // them. With someWorkspaceColumns income gets created_at but no workspaceId, and employees and
    // remittance get neither, so the steps must decide column by column and not table by table.
    if (o.sinceVersion5) {
        sql << party("employees", QString())
            << s("CREATE TABLE income (id INTEGER PRIMARY KEY AUTOINCREMENT, userId INTEGER NOT NULL, incomeDate TEXT "
                 "NOT NULL, customerId INTEGER, amount REAL NOT NULL, discount REAL DEFAULT 0, employeeId INTEGER, "
                 "paymentMethod TEXT NOT NULL, note TEXT%1)")
                   .arg(o.someWorkspaceColumns ? s(", created_at TEXT") : QString())
            << s("CREATE TABLE remittance (id INTEGER PRIMARY KEY AUTOINCREMENT, userId INTEGER NOT NULL, "
                 "remittanceDate TEXT NOT NULL, supplierId INTEGER, amount REAL NOT NULL, employeeId INTEGER, "
                 "paymentMethod TEXT NOT NULL, note TEXT)")
            << s("INSERT INTO employees (userId, name) VALUES (1, '张三')")
            << s("INSERT INTO income (userId, incomeDate, amount, paymentMethod) VALUES (1, '2023-05-02', 50, '现金')")
            << s("INSERT INTO remittance (userId, remittanceDate, amount, paymentMethod) VALUES (1, '2023-05-03', 30, "
                 "'银行卡')");
    }
    return sql;
}

// A file from version 14 on: the tables of a new file as they stood at `version` (before 15
// without operation_logs, before 16 with the three old units, before 17 without "COVER",
// before 18 without workspaces.server_id, before 19 without workspaces.server_origin and the
// key mark), with rows in products and operation_logs.
QStringList workspaceFixture(int version) {
    // The old shapes are made by taking pieces out of the current schema text, so the fixture
    // follows later schema changes on its own. The price is that each piece must match that text:
    // QString::replace leaves the statement as it is when it finds nothing, and the fixture would
    // then be newer than its version says.
    QStringList sql;
    for (const QString &table : DatabaseSchema::tableNames()) {
        // The workspaces table is included whatever the version, so a file of version 13 needs it
        // taken out afterwards, as the "from 13" row does.
        QString create = DatabaseSchema::createTable(table, DatabaseSchema::Create::Plain);
        if (table == s("operation_logs") && version < 15)
            continue;
        if (table == s("products") && version < 16)
            create.replace(s(", '件', '瓶'"), QString());
        if (table == s("operation_logs") && version < 17)
            create.replace(s(", 'COVER'"), QString());
        // The leading blanks are part of the pattern, so the line break and indentation before the
        // column go with it and the columns around it still join up correctly.
        if (table == s("workspaces") && version < 18)
            create.replace(QRegularExpression(s("\\s*server_id INTEGER,")), QString());
        if (table == s("workspaces") && version < 19)
            create.replace(QRegularExpression(s("\\s*server_origin TEXT,")), QString());
        if (table == s("workspace_key_mark") && version < 19)
            continue;
        sql << create;
    }
    // Both products have the same user and name and differ in workspaceId, 7 and NULL, so a copy
    // that loses the workspace would collide with the UNIQUE constraint. The time columns of the
    // second row are written as explicit NULLs: left out of the INSERT, a column default would
    // fill them, and the test could not tell a kept NULL from a new value.
    sql << s("INSERT INTO users (id, username, password) VALUES (1, 'alice', '')")
        << s("INSERT INTO products (userId, workspaceId, name, description, stock, unit, supplierId, version, "
             "created_at, updated_at) VALUES (1, 7, '尿素', NULL, 3.5, '袋', 2, 4, '2024-01-01T08:00:00.000', "
             "'2024-02-01T08:00:00.000'), (1, NULL, '尿素', '旧数据', NULL, '斤', NULL, 1, NULL, NULL)");
    // The audit log exists from version 15 on, so its indexes and its row are added from there.
    // The row uses UPDATE because the CHECK before version 17 has no COVER. The paging indexes are
    // in no fixture, so the upgrade has to make them.
    if (version >= 15) {
        sql << DatabaseSchema::operationLogIndexes()
            << s("INSERT INTO operation_logs (userId, workspaceId, username, operation_type, entity_type, entity_id, "
                 "entity_name, old_data, new_data, changes, ip_address, device_info, operation_time, note) VALUES "
                 "(1, 7, 'alice', 'UPDATE', 'product', 1, '尿素', '{\"stock\":1.0}', '{\"stock\":3.5}', "
                 "'{\"stock\":{\"old\":1.0,\"new\":3.5}}', NULL, 'linux', '2024-02-01 08:00:00', '')");
    }
    return sql;
}

// Reads through the database the helper has open, that is, after the upgrade. SELECT * gives the
// cells in the table's own column order, so comparing two results also compares the order of the
// columns; ORDER BY id keeps the row order stable.
QList<QVariantList> rowsOf(const QString &table) {
    QList<QVariantList> out;
    for (const Row &row : queryNow(s("SELECT * FROM ") + table + s(" ORDER BY id")))
        out.append(row.values());
    return out;
}

// Opens the file directly and not through DatabaseHelper, so it is read in its old shape without
// being upgraded. The connection is released on return, before the test lets the helper open the
// same file.
QList<QVariantList> fixtureRowsOf(const QString &path, const QString &table) {
    std::unique_ptr<Db> db = Db::open(path);
    QList<QVariantList> out;
    for (const Row &row : db->query(s("SELECT * FROM ") + table + s(" ORDER BY id")))
        out.append(row.values());
    return out;
}

int userVersion() { return queryNow(s("PRAGMA user_version")).first().at(0).toInt(); }

// The items of a CREATE TABLE statement (normalised) at the top level: its column definitions
// and its table constraints.
QStringList topLevelItems(const QString &create) {
    // Splits at commas outside nested parentheses. In "(id INTEGER,unit TEXT CHECK (unit IN
    // ('a','b')),UNIQUE (x,y))" the commas at depth 0 give three items, while those inside IN and
    // UNIQUE stay within theirs. Quotes get no special treatment, so a literal must hold no
    // unpaired parenthesis. Items are not trimmed, which matters to a caller that matches their
    // beginning.
    QStringList items;
    // The first opening and the last closing parenthesis bound the definition list, so the table
    // name before it and any table options after it stay out of the items.
    const qsizetype open = create.indexOf(QLatin1Char('('));
    const qsizetype close = create.lastIndexOf(QLatin1Char(')'));
    int depth = 0;
    QString item;
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = create[i];
        // The depth is updated before the comma test, but a comma itself never changes it, so a
        // comma right after a closing parenthesis is already seen at the outer level.
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (c == QLatin1Char(',') && depth == 0) {
            items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no comma behind it and is added here. An empty definition list therefore
    // gives one empty item, not an empty list.
    return items << item;
}

// The schema of the open file, one line a part, to be compared with a new file's: for each
// table (by name) its columns as PRAGMA table_info reads them (order, type, NOT NULL, default,
// key), its constraints as its CREATE statement lists them and the statement itself; then each
// index's and trigger's statement. SQLite's own objects are left out: the autoindexes follow
// from the constraints.
QStringList schemaStatements() {
    // The pattern is anchored at the start of an item, so a column definition with CHECK or
    // PRIMARY KEY further along is not taken for a table constraint; it depends on items beginning
    // without a blank.
    static const QRegularExpression constraint(s("^(UNIQUE|FOREIGN|CHECK|PRIMARY|CONSTRAINT)\\b"));
    QStringList lines;
    // The sort makes two files comparable whatever order their objects were created in: type !=
    // 'table' is 0 for tables, which puts them first, and the rest follows by type and name.
    for (const Row &row : queryNow(s("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                     "ORDER BY type != 'table', type, name"))) {
        const QString type = row.text(s("type")).value_or(QString());
        const QString name = row.text(s("name")).value_or(QString());
        const QString sql = DatabaseSchema::normalisedSql(row.text(s("sql")).value_or(QString()));
        // Indexes and triggers have no columns to list, so one line with the table they belong to
        // and their statement is enough.
        if (type != s("table")) {
            lines << type + s(" ") + name + s(" on ") + row.text(s("tbl_name")).value_or(QString()) + s(": ") + sql;
            continue;
        }
        for (const Row &column : queryNow(s("PRAGMA table_info(") + name + s(")")))
            lines << s("table %1 column %2: %3 %4%5 default=%6%7")
                         .arg(name, column.text(s("cid")).value_or(QString()), column.text(s("name")).value_or(QString()),
                              column.text(s("type")).value_or(QString()),
                              column.integer(s("notnull")).value_or(0) ? s(" NOT NULL") : QString(),
                              column.text(s("dflt_value")).value_or(s("none")),
                              column.integer(s("pk")).value_or(0) ? s(" key") : QString());
        // The constraints are also part of the full statement added last. Listing them singly
        // first makes a reported difference point at the one constraint that differs instead of at
        // the whole table.
        for (const QString &item : topLevelItems(sql))
            if (constraint.match(item).hasMatch())
                lines << s("table %1 constraint: %2").arg(name, item);
        lines << s("table %1: %2").arg(name, sql);
    }
    return lines;
}

// The first line where `upgraded` parts from `fresh`, with both; empty when they are alike.
QString firstDifference(const QStringList &upgraded, const QStringList &fresh) {
    // Runs to the longer list's end, so surplus lines on either side count as a difference.
    // value(i) gives an empty string past the end, and since the lines of schemaStatements() are
    // never empty, a missing line cannot pass for an equal one.
    for (qsizetype i = 0; i < std::max(upgraded.size(), fresh.size()); ++i)
        if (upgraded.value(i) != fresh.value(i))
            return s("line %1\n  upgraded: %2\n  new file: %3")
                .arg(i)
                .arg(i < upgraded.size() ? upgraded[i] : s("(none)"), i < fresh.size() ? fresh[i] : s("(none)"));
    return QString();
}

// The rows of a table as text, the given columns of each by name: what an upgrade must keep,
// whatever order and further columns it gives the table.
QStringList rowsAsText(const Rows &rows, const QStringList &columns) {
    // Values are compared as text, so a cell that only changes its storage class still counts as
    // kept: 20 and 20.0 both read "20". NULL is spelled out because toString() would make it look
    // like an empty string.
    QStringList out;
    for (const Row &row : rows) {
        QStringList values;
        for (const QString &column : columns)
            values << column + s("=") + (row.value(column).isNull() ? s("NULL") : row.value(column).toString());
        out << values.join(s(", "));
    }
    return out;
}

bool refused(const QString &sql) {
    // The statement really runs. When it is accepted the row stays in the database, and later
    // checks in the same test build on it. Only a constraint error counts as refused; any other
    // DatabaseError gives false.
    try {
        execNow(sql);
    } catch (const DatabaseError &e) {
        return e.primaryCode() == SQLITE_CONSTRAINT;
    }
    return false;
}

// The tests below cut this list by position: 0 and 1 belong to version 14, 2 and 3 to 15, 4 and 5
// to 16, 6 and 7 to 17, 8 to 10 to 18, and 11 to 13 to 19. A line added or removed here shifts the
// mid() offsets that depend on it.
const QStringList kLinesFrom14 = list({
    "升级到版本14: 添加 workspaces 表",
    "✓ 升级到版本14完成：已添加 workspaces 表",
    "升级到版本15: 添加 operation_logs 表",
    "✓ 升级到版本15完成：已添加 operation_logs 表",
    "升级到版本16: 更新 products 表的 CHECK 约束，添加新单位（件、瓶）",
    "✓ 升级到版本16完成：products 表已支持新单位（件、瓶）",
    "升级到版本17: 修复 operation_logs 表的 CHECK 约束",
    "✓ 升级到版本17完成：operation_logs 表已支持 COVER 操作类型",
    "升级到版本18: 为 workspaces 表添加 server_id 列",
    "✓ 已为 workspaces 表添加 server_id 列",
    "✓ 升级到版本18完成",
    "升级到版本19: 为 workspaces 表添加 server_origin 列，并记录已分配的本地账本键",
    "✓ 已为 workspaces 表添加 server_origin 列",
    "✓ 升级到版本19完成",
});
// Step 11's lines with the tables it rebuilds, and the upgrade's last line.
QStringList linesFrom20(const QStringList &rebuilt) {
    // The list of rebuilt tables is in the order the upgrade reports them, since the lines are
    // compared one by one. With an empty list, the heading is followed directly by the completion
    // line.
    QStringList lines{s("升级到版本20: 按新数据库的结构重建旧表（唯一约束、默认值）")};
    for (const QString &table : rebuilt)
        lines << s("✓ 已重建 ") + table + s(" 表");
    return lines << s("✓ 升级到版本20完成") << s("数据库升级完成！所有数据已保留。");
}
// The tables of a file from before 13 that keep their old shape up to step 11: all but users
// and those that steps 5 to 10 made or rebuilt.
const QStringList kLegacyRebuilt = list({"suppliers", "customers", "employees", "income", "remittance", "purchases",
                                         "sales", "returns", "user_settings"});
// From before 14: step 5 makes the workspaces table in its current shape, so steps 9 and 10
// find their columns there already.
const QStringList kLinesWithNewWorkspacesTable = [] {
    // Copies kLinesFrom14, which must be defined above it: variables at namespace scope with
    // dynamic initialisation are initialised in their order within one source file. removeAll
    // compares whole strings, so the texts must stay equal to the entries above.
    QStringList lines = kLinesFrom14;
    lines.removeAll(QStringLiteral("✓ 已为 workspaces 表添加 server_id 列"));
    lines.removeAll(QStringLiteral("✓ 已为 workspaces 表添加 server_origin 列"));
    return lines;
}();
} // namespace

// Each test writes an old file, has the DatabaseHelper singleton open it, and then inspects the
// result with queryNow or compares the file's bytes. Qt Test calls init and cleanup around each
// test function, and again for each data row, so the rows of a table do not see each other's
// files.
class TstDatabaseUpgrade : public QObject {
    Q_OBJECT

private:
    // Optional, so that the folder can be built anew in init and destroyed in cleanup while the
    // test object itself lives through the whole run. _path is read from it and is valid only
    // between those two calls.
    std::optional<DatabaseTestFolder> _folder;
    QString _path;

    // Writes the fixture at the place the helper looks in, then asks for the database, which opens
    // the file and runs the upgrade. A failed upgrade arrives here as a DatabaseError. A test that
    // wants the console lines must create its LogCapture before this call.
    void open(const QStringList &fixture, int version) {
        writeFixture(_path, fixture, version);
        await(DatabaseHelper::instance().database());
    }

private slots:
    void init() {
        _folder.emplace();
        _path = _folder->databasePath();
    }
    void cleanup() { _folder.reset(); }

    void stepsRunByVersionWithTheirConsoleLines_data() {
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("lines");

        // The three tables made by the version 5 step still get workspaceId and time columns in
        // the version 13 step and are rebuilt at version 20, so their lines appear although the
        // upgrade itself has just created them.
        QTest::newRow("4") << legacyFixture({}) << 4
                           << list({
                                  "数据库升级: 从版本 4 到版本 20",
                                  "升级到版本5: 添加employees, income, remittance表",
                                  "升级到版本11: 为products表添加supplierId字段",
                                  "✓ 已为products表添加supplierId列，现有产品的供应商设为未分配",
                                  "✓ 已添加 auto_backup_enabled 列",
                                  "✓ 已添加 auto_backup_interval 列",
                                  "✓ 已添加 auto_backup_max_count 列",
                                  "✓ 已添加 last_backup_time 列",
                                  "升级到版本13: 添加 workspaceId 支持本地存储",
                                  "✓ 已为 products 表添加 workspaceId 列",
                                  "✓ 已为 suppliers 表添加 workspaceId 列",
                                  "✓ 已为 customers 表添加 workspaceId 列",
                                  "✓ 已为 employees 表添加 workspaceId 列",
                                  "✓ 已为 purchases 表添加 workspaceId 列",
                                  "✓ 已为 sales 表添加 workspaceId 列",
                                  "✓ 已为 returns 表添加 workspaceId 列",
                                  "✓ 已为 income 表添加 workspaceId 列",
                                  "✓ 已为 remittance 表添加 workspaceId 列",
                                  "✓ 已为 products 表添加 version 列",
                                  "✓ 已为 products 表添加 created_at 列",
                                  "✓ 已为 products 表添加 updated_at 列",
                                  "✓ 已为 suppliers 表添加 created_at 列",
                                  "✓ 已为 suppliers 表添加 updated_at 列",
                                  "✓ 已为 customers 表添加 created_at 列",
                                  "✓ 已为 customers 表添加 updated_at 列",
                                  "✓ 已为 employees 表添加 created_at 列",
                                  "✓ 已为 employees 表添加 updated_at 列",
                                  "✓ 已为 purchases 表添加 created_at 列",
                                  "✓ 已为 sales 表添加 created_at 列",
                                  "✓ 已为 returns 表添加 created_at 列",
                                  "✓ 已为 income 表添加 created_at 列",
                                  "✓ 已为 remittance 表添加 created_at 列",
                                  "✓ 升级到版本13完成：已添加 workspaceId 支持",
                              }) + kLinesWithNewWorkspacesTable + linesFrom20(kLegacyRebuilt);
        // Checks that a present column is passed over without a line. Suppliers and sales have
        // what they need and do not appear; products lacks version and updated_at and gets two
        // lines; income has created_at but no workspaceId and gets one.
        QTest::newRow("12, some columns already there")
            << legacyFixture({.sinceVersion5 = true, .supplierColumn = true, .backupColumns = true,
                              .someWorkspaceColumns = true})
            << 12
            << list({
                   "数据库升级: 从版本 12 到版本 20",
                   "升级到版本13: 添加 workspaceId 支持本地存储",
                   "✓ 已为 customers 表添加 workspaceId 列",
                   "✓ 已为 employees 表添加 workspaceId 列",
                   "✓ 已为 purchases 表添加 workspaceId 列",
                   "✓ 已为 returns 表添加 workspaceId 列",
                   "✓ 已为 income 表添加 workspaceId 列",
                   "✓ 已为 remittance 表添加 workspaceId 列",
                   "✓ 已为 products 表添加 version 列",
                   "✓ 已为 products 表添加 updated_at 列",
                   "✓ 已为 customers 表添加 created_at 列",
                   "✓ 已为 customers 表添加 updated_at 列",
                   "✓ 已为 employees 表添加 created_at 列",
                   "✓ 已为 employees 表添加 updated_at 列",
                   "✓ 已为 purchases 表添加 created_at 列",
                   "✓ 已为 returns 表添加 created_at 列",
                   "✓ 已为 remittance 表添加 created_at 列",
                   "✓ 升级到版本13完成：已添加 workspaceId 支持",
               }) + kLinesWithNewWorkspacesTable + linesFrom20(kLegacyRebuilt);
        // mid(2) leaves out the two lines of version 14, because the file already has a workspaces
        // table. No table is named under version 20: the other tables are already in their current
        // shape, and products and operation_logs were rebuilt by the steps for 16 and 17.
        QTest::newRow("14: steps 3, 6, 7, 8") << workspaceFixture(14) << 14
                                              << list({"数据库升级: 从版本 14 到版本 20"}) + kLinesFrom14.mid(2) + linesFrom20({});
        // mid(6) starts at the lines of version 17. The products table already takes the new
        // units, so only operation_logs is rebuilt before the workspaces columns are added.
        QTest::newRow("16: steps 3 and 8") << workspaceFixture(16) << 16
                                           << list({"数据库升级: 从版本 16 到版本 20"}) + kLinesFrom14.mid(6) + linesFrom20({});
        // mid(11) starts at the lines of version 19: server_id is there, server_origin is not.
        QTest::newRow("18: steps 3 and 10") << workspaceFixture(18) << 18
                                            << list({"数据库升级: 从版本 18 到版本 20"}) + kLinesFrom14.mid(11) + linesFrom20({});
    }

    void stepsRunByVersionWithTheirConsoleLines() {
        QFETCH(QStringList, fixture);
        QFETCH(int, version);
        QFETCH(QStringList, lines);
        // Must exist before open(), since the lines are written while the file is being opened.
        LogCapture log;
        open(fixture, version);
        QCOMPARE(upgradeLines(log), lines);
        QCOMPARE(userVersion(), 20);
        // Both lists are sorted because an upgraded file holds its tables in another order than
        // tableNames(). Equality also shows that no helper table of a rebuild is left behind.
        QStringList tables = schemaNames();
        tables.sort();
        QStringList expected = DatabaseSchema::tableNames();
        expected.sort();
        QCOMPARE(tables, expected);
        // The 3 stands for the indexes of the audit log. Older fixtures have neither these nor the
        // paging indexes, so the total shows that the upgrade made them and that a rebuilt table
        // has its indexes.
        QCOMPARE(schemaNames(s("index")).size(), 3 + DatabaseSchema::pagingIndexes().size());
        // No column twice, and every column of the current shape present.
        for (const QString &table : DatabaseSchema::tableNames()) {
            // A set drops duplicates, so equal sizes mean that no column name occurs twice, as
            // could happen if a step added a column that was already there.
            const QStringList columns = columnsOf(table);
            QCOMPARE(QSet<QString>(columns.begin(), columns.end()).size(), columns.size());
            QVERIFY2(columns.contains(s("id")) && columns.size() >= 2, qPrintable(table));
        }
        // These two rows need the widened CHECKs on unit and operation_type. The schema text alone
        // would not show that the constraints in force are the new ones.
        QVERIFY(!refused(s("INSERT INTO products (userId, workspaceId, name, unit) VALUES (1, 9, '新品', '瓶')")));
        QVERIFY(!refused(s("INSERT INTO operation_logs (userId, username, operation_type, entity_type) "
                           "VALUES (1, 'alice', 'COVER', 'workspace_data')")));
        QVERIFY(columnsOf(s("workspaces")).contains(s("server_id")));
        QVERIFY(columnsOf(s("workspaces")).contains(s("server_origin")));
    }

    void alternativeLinesWhenColumnsArePresent() {
        LogCapture log;
        open(legacyFixture({.sinceVersion5 = true, .supplierColumn = true, .backupColumns = true}), 10);
        const QStringList lines = upgradeLines(log);
        QCOMPARE(lines.value(1), s("升级到版本11: 为products表添加supplierId字段"));
        QCOMPARE(lines.value(2), s("✓ products表已包含supplierId列，跳过"));
        QCOMPARE(lines.value(3), s("✓ user_settings表已包含所有自动备份字段"));
        QCOMPARE(lines.value(4), s("升级到版本13: 添加 workspaceId 支持本地存储"));
    }

    void oldRowsAreKeptInTheShapeOfANewFile() {
        open(legacyFixture({}), 4);

        // Every table in a new file's column order, every row kept.
        QCOMPARE(columnsOf(s("products")),
                 list({"id", "userId", "workspaceId", "name", "description", "stock", "unit", "supplierId", "version",
                       "created_at", "updated_at"}));
        // Cells are addressed by position, which relies on the column order checked just before.
        // In the first product, workspaceId and supplierId are NULL because the old file had no
        // such columns, while version has been filled with 1.
        const QList<QVariantList> products = rowsOf(s("products"));
        QCOMPARE(products.size(), 2);
        QCOMPARE(products[0], QVariantList({qint64(1), qint64(1), QVariant(), s("尿素"), s("氮肥"), 12.5, s("袋"),
                                            QVariant(), qint64(1), QVariant(), QVariant()}));
        QCOMPARE(products[1][3], QVariant(s("复合肥")));
        QCOMPARE(columnsOf(s("suppliers")),
                 list({"id", "userId", "workspaceId", "name", "note", "created_at", "updated_at"}));
        QCOMPARE(columnsOf(s("sales")), list({"id", "userId", "workspaceId", "productName", "quantity", "customerId",
                                               "saleDate", "totalSalePrice", "note", "created_at"}));
        QCOMPARE(rowsOf(s("suppliers")),
                 QList<QVariantList>({{qint64(1), qint64(1), QVariant(), s("农资公司"), s("老客户"), QVariant(), QVariant()}}));
        // Cell 7 is totalSalePrice, counting from id as 0 in the column list checked above.
        QCOMPARE(rowsOf(s("sales")).value(0).value(7), QVariant(80.0));
        // The first seven cells, id to dark_mode, are skipped. The rest are the four backup
        // columns, which the old file lacked: off, 15, 20 and no last backup, the defaults an
        // existing user's row receives.
        QCOMPARE(rowsOf(s("user_settings")).value(0).mid(7),
                 QVariantList({qint64(0), qint64(15), qint64(20), QVariant()}));

        // Rows from before the upgrade belong to no workspace and keep empty time columns ...
        QVERIFY(queryNow(s("SELECT id FROM products WHERE workspaceId IS NOT NULL OR created_at IS NOT NULL")).isEmpty());
        // ... while a row written now gets a new file's defaults.
        execNow(s("INSERT INTO sales (userId, workspaceId, productName, quantity) VALUES (1, 7, '尿素', 1)"));
        QVERIFY(!queryNow(s("SELECT created_at FROM sales WHERE workspaceId = 7")).first().at(0).isNull());

        // One name per user and workspace, as in a new file; a new file's CHECKs hold.
        execNow(s("INSERT INTO employees (userId, workspaceId, name) VALUES (1, 7, '李四')"));
        QVERIFY(!refused(s("INSERT INTO employees (userId, workspaceId, name) VALUES (1, 8, '李四')")));
        QVERIFY(refused(s("INSERT INTO employees (userId, workspaceId, name) VALUES (1, 8, '李四')")));
        QVERIFY(refused(s("INSERT INTO income (userId, incomeDate, amount, paymentMethod) "
                          "VALUES (1, '2024-01-01', 1, '支付宝')")));
    }

    // The file of version 4 the way a shop has it: a customer "C1" is added in two workspaces
    // through the repository, every row of the file is still there, and no id is given twice.
    void version4FileTakesOneNameInTwoWorkspaces() {
        // Stamped as version 4 although the tables of version 5 are present: the upgrade must
        // accept them as they are, with their rows, instead of stumbling over its own CREATE
        // statements.
        QStringList fixture = legacyFixture({.sinceVersion5 = true});
        // The newest customer and sale were deleted: their ids are not to be given again.
        fixture << s("INSERT INTO customers (id, userId, name) VALUES (5, 1, '已删除')") << s("DELETE FROM customers WHERE id = 5")
                << s("INSERT INTO sales (id, userId, productName, quantity) VALUES (9, 1, '尿素', 1)")
                << s("DELETE FROM sales WHERE id = 9")
                // A way of payment its income table took before the CHECK of a new file.
                << s("INSERT INTO income (userId, incomeDate, amount, paymentMethod) VALUES (1, '2023-05-04', 20, '支付宝')");
        writeFixture(_path, fixture, 4);
        QHash<QString, QStringList> columns, before;
        {
            // The block closes this connection before the helper opens the file.
            std::unique_ptr<Db> old = Db::open(_path);
            // sqlite_master lists sqlite_sequence as a table too, so the id counters are recorded
            // along with the ordinary rows. It has no id column, which is why the rows are sorted
            // by their first column and not by id.
            for (const Row &row : old->query(s("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                const QString table = row.text(s("name")).value_or(QString());
                columns[table] = old->columnNames(table);
                before[table] = rowsAsText(old->query(s("SELECT * FROM ") + table + s(" ORDER BY 1")), columns[table]);
            }
        }
        // Checks the fixture itself: without this counter, the comparison of ids further down
        // would prove nothing.
        QVERIFY(before.value(s("sqlite_sequence")).contains(s("name=customers, seq=5")));

        await(DatabaseHelper::instance().database());
        // Every row, and the counter of every table the old file had (an empty audit log made
        // since may hold one of 0).
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // The rows are read by the old file's column names, so columns added or moved by the
            // upgrade do not count as a difference, while a lost or changed old value does.
            QStringList after = rowsAsText(queryNow(s("SELECT * FROM ") + it.key() + s(" ORDER BY 1")), columns[it.key()]);
            // Tables that the upgrade created have counters the old file could not have. From
            // "name=customers, seq=5" the part before the comma is "name=customers", and mid(5)
            // leaves "customers"; a row whose table is not among the old ones is dropped before
            // comparing.
            if (it.key() == s("sqlite_sequence"))
                after.removeIf([&](const QString &row) { return !before.contains(row.section(u',', 0, 0).mid(5)); });
            QCOMPARE(after, it.value());
        }

        // alice of the old file works in two local workspaces.
        Preferences::instance().setString(s("current_username"), s("alice"));
        // The workspace is set on a singleton that outlives this test, and a failed QCOMPARE
        // returns at once. The guard clears it on every way out, so later tests do not run inside
        // this workspace.
        const auto guard = qScopeGuard([] { ApiService::instance().clearWorkspaceId(); });
        CustomerRepository customers;
        QList<qint64> made;
        for (const char *shop : {"总店", "分店"}) {
            execNow(s("INSERT INTO workspaces (name, ownerId, storage_type) VALUES (?, 1, 'local')"), {s(shop)});
            // The highest id is the workspace just inserted, because nothing else adds one in
            // between and AUTOINCREMENT ids grow.
            const qint64 workspace = queryNow(s("SELECT max(id) FROM workspaces")).first().at(0).toLongLong();
            ApiService::instance().setWorkspaceId(workspace, s(shop), s("local"));
            made << await(customers.createCustomer(CustomerCreate{s("C1"), std::nullopt})).id;
        }
        // The counter stood at 5, so the two new customers get 6 and 7. Had a rebuild lost the
        // counter, numbering would resume after the highest remaining id, 1, and the first new
        // customer would be 2.
        QCOMPARE(made, (QList<qint64>{6, 7}));
        QCOMPARE(queryNow(s("SELECT count(*) FROM customers WHERE name = 'C1' AND workspaceId IS NOT NULL")).first().at(0),
                 QVariant(qint64(2)));
        // Same check for a movement table: the deleted sale had id 9, so the next one is 10.
        execNow(s("INSERT INTO sales (userId, productName, quantity) VALUES (1, '尿素', 1)"));
        QCOMPARE(queryNow(s("SELECT max(id) FROM sales")).first().at(0), QVariant(qint64(10)));
        // The same name twice in one workspace is the repository's refusal, in its words.
        const ApiError again = errorOf(customers.createCustomer(CustomerCreate{s("C1"), std::nullopt}));
        QCOMPARE(again.message, s("客户名称已存在"));
        QCOMPARE(again.errorCode, std::optional<QString>(s("DUPLICATE")));
    }

    void rebuildsKeepEveryRowAndAdmitTheNewValues() {
        // Version 15 is the oldest file that has an audit log and still needs both rebuilds, of
        // products for the units and of operation_logs for COVER.
        writeFixture(_path, workspaceFixture(15), 15);
        const QList<QVariantList> products = fixtureRowsOf(_path, s("products"));
        const QList<QVariantList> logs = fixtureRowsOf(_path, s("operation_logs"));
        {
            // Shows first that the old file refuses the new values. Without this, the later
            // inserts would also succeed if the fixture had been written with the current
            // constraints.
            std::unique_ptr<Db> fixture = Db::open(_path);
            QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                     fixture->exec(s("INSERT INTO products (userId, name, unit) VALUES (1, 'x', '件')")));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, fixture->exec(s("INSERT INTO operation_logs (userId, username, "
                                                                     "operation_type, entity_type) VALUES (1, 'a', "
                                                                     "'COVER', 'p')")));
        }

        await(DatabaseHelper::instance().database());

        // Compared cell by cell and by position, which works because a version 15 file already has
        // these columns in their present order. The NULL stock and NULL times of the second
        // product must come through as NULL.
        QCOMPARE(rowsOf(s("products")), products);
        QCOMPARE(rowsOf(s("operation_logs")), logs);
        QVERIFY(!refused(s("INSERT INTO products (userId, workspaceId, name, unit) VALUES (1, 7, '农药', '件')")));
        QVERIFY(!refused(s("INSERT INTO operation_logs (userId, username, operation_type, entity_type) "
                           "VALUES (1, 'alice', 'COVER', 'workspace_data')")));
        // Each refusal has one cause: the first repeats a name within workspace 7 but uses a valid
        // unit, the second has a new name but a unit outside the CHECK. So the UNIQUE constraint
        // and the widened CHECK both survived the rebuild.
        QVERIFY(refused(s("INSERT INTO products (userId, workspaceId, name, unit) VALUES (1, 7, '尿素', '斤')")));
        QVERIFY(refused(s("INSERT INTO products (userId, workspaceId, name, unit) VALUES (1, 7, '农膜', '克')")));
        // SQLite drops a table's indexes together with the table, so a rebuild that replaces a
        // table has to create them again.
        QCOMPARE(schemaNames(s("index")).size(), 3 + DatabaseSchema::pagingIndexes().size());
    }

    void rebuildsKeepTheIdCounters() {
        // The newest product and the newest audit row were deleted before the upgrade.
        writeFixture(_path,
                     workspaceFixture(15)
                         << s("INSERT INTO products (id, userId, workspaceId, name, unit) VALUES (9, 1, 7, '旧农药', '袋')")
                         << s("DELETE FROM products WHERE id = 9")
                         << s("INSERT INTO operation_logs (id, userId, username, operation_type, entity_type) "
                              "VALUES (5, 1, 'alice', 'DELETE', 'product')")
                         << s("DELETE FROM operation_logs WHERE id = 5"),
                     15);
        await(DatabaseHelper::instance().database());

        // Runs on the helper's own connection through run() and hands back both new ids. With the
        // counters at 9 and 5 before the upgrade they must be 10 and 6; with lost counters the
        // products would continue at 3 and the audit log at 2.
        auto insertNew = [](Db &d) {
            const qint64 product = d.insert(s("INSERT INTO products (userId, workspaceId, name, unit) "
                                              "VALUES (1, 7, '新农药', '瓶')"));
            const qint64 log = d.insert(s("INSERT INTO operation_logs (userId, username, operation_type, "
                                          "entity_type) VALUES (1, 'alice', 'CREATE', 'product')"));
            return std::pair{product, log};
        };
        const auto [product, log] = await(DatabaseHelper::instance().run(insertNew));
        QCOMPARE(product, 10);
        QCOMPARE(log, 6);
    }

    // A version-18 file knows no mark, only the keys its tables still name: a workspace kept
    // apart and deleted left its audit-log rows under its key, and that key is not handed out
    // again after the upgrade.
    void keysApartOfEarlierVersionsAreNotHandedOutAgain_data() {
        QTest::addColumn<QStringList>("rows");
        // The expected mark is the lowest negative workspace key named in the file, or 0 when
        // there is none. In the last row -3 is in use and -4 appears just in the audit log, so the
        // mark is -4.
        QTest::addColumn<qint64>("mark");
        QTest::newRow("nothing below zero") << QStringList() << qint64(0);
        QTest::newRow("-1 deleted, its audit rows left")
            << QStringList{s("INSERT INTO operation_logs (userId, workspaceId, username, operation_type, entity_type) "
                             "VALUES (1, -1, 'alice', 'CREATE', 'customer')")}
            << qint64(-1);
        QTest::newRow("-3 in use, -4 deleted")
            << QStringList{s("INSERT INTO workspaces (id, name, ownerId, storage_type, server_id) VALUES (-3, '分店', 1, 'local', 7)"),
                           s("INSERT INTO operation_logs (userId, workspaceId, username, operation_type, entity_type) "
                             "VALUES (1, -4, 'alice', 'DELETE', 'product')")}
            << qint64(-4);
    }
    void keysApartOfEarlierVersionsAreNotHandedOutAgain() {
        QFETCH(QStringList, rows);
        QFETCH(qint64, mark);
        // The extra rows are added to the version 18 fixture before it is written, so the upgrade
        // has to derive the mark from them; the mark's table does not exist in that file.
        open(workspaceFixture(18) << rows, 18);
        QCOMPARE(queryNow(s("SELECT lowest_key FROM workspace_key_mark")).first().values(), QVariantList{mark});

        // Server id 7 keys books here already (products, audit rows): the new one goes apart.
        Workspace mirrored;
        mirrored.id = 7;
        mirrored.name = s("新店");
        mirrored.storage_type = s("local");
        mirrored.serverOrigin = s("http://127.0.0.1:1");
        // The key is one below the mark: 0 gives -1, -1 gives -2 and -4 gives -5, and the mark
        // moves down with it. The server's own id stays in serverId. In the last row the workspace
        // at -3 also carries server_id 7, yet the new one gets its own key.
        const Workspace stored = await(LocalWorkspaceTable::insertMirror(mirrored, s("alice"), 1));
        QCOMPARE(stored.id, mark - 1);
        QCOMPARE(stored.serverId, std::optional<qint64>(7));
        QCOMPARE(queryNow(s("SELECT lowest_key FROM workspace_key_mark")).first().values(), QVariantList{mark - 1});
    }

    // An upgraded file holds exactly the schema of a new one, statement by statement (columns
    // with their types, NOT NULL and defaults, constraints, indexes), also when the old file
    // lacked an index or a table that its version had, and when an earlier program had brought
    // a file to version 19 in the shapes from before workspaces.
    void upgradedFileHasTheSchemaOfANewFile_data() {
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<int>("version");
        // Takes the fixture by value and removes the CREATE statements that name the given object
        // between blanks, plus the inserts into it. The blanks keep a table's name from matching
        // inside a longer index name; an index statement that names the table as a separate word
        // goes with it.
        const auto without = [](QStringList fixture, const QString &left) {
            fixture.removeIf([&](const QString &sql) {
                return sql.contains(s(" ") + left + s(" ")) &&
                       (sql.startsWith(s("CREATE")) || sql.startsWith(s("INSERT INTO ") + left));
            });
            return fixture;
        };
        QTest::newRow("from 4") << legacyFixture({}) << 4;
        QTest::newRow("from 10, partly") << legacyFixture({.sinceVersion5 = true, .supplierColumn = true, .backupColumns = true}) << 10;
        QTest::newRow("from 12") << legacyFixture({true, true, true, true}) << 12;
        // There is no direct fixture for 13: it is a version 14 file without its workspaces table.
        QTest::newRow("from 13") << without(workspaceFixture(14), s("workspaces")) << 13;
        for (int version = 14; version <= 19; ++version)
            QTest::addRow("from %d", version) << workspaceFixture(version) << version;
        QTest::newRow("from 17 without the audit log's time index")
            << without(workspaceFixture(17), s("idx_operation_logs_operation_time")) << 17;
        QTest::newRow("from 16 without the audit log") << without(workspaceFixture(16), s("operation_logs")) << 16;
        QTest::newRow("from 18 without returns") << without(workspaceFixture(18), s("returns")) << 18;
        // The version number says 19, but three tables have the old UNIQUE and no time defaults.
        // The row shows that the last step judges tables by their shape and does not rely on the
        // steps that the number claims have run.
        QStringList leftOld = workspaceFixture(19);
        for (QString &sql : leftOld)
            if (sql.startsWith(s("CREATE TABLE suppliers")) || sql.startsWith(s("CREATE TABLE customers")) ||
                sql.startsWith(s("CREATE TABLE employees")))
                sql.replace(s("UNIQUE (userId, workspaceId, name)"), s("UNIQUE (userId, name)"))
                    .replace(s("TEXT DEFAULT (datetime('now'))"), s("TEXT"));
        QTest::newRow("19, parties left in their old shape by an earlier program") << leftOld << 19;
    }
    void upgradedFileHasTheSchemaOfANewFile() {
        QFETCH(QStringList, fixture);
        QFETCH(int, version);
        // With no file at the path yet, the helper creates a new one, whose schema serves as the
        // model. It must be read before the file is removed, and the removal is checked because
        // the fixture is then written at the same path.
        await(DatabaseHelper::instance().database());
        const QStringList fresh = schemaStatements();
        useDocumentsFolder(_folder->documentsPath());
        QVERIFY(QFile::remove(_path));

        open(fixture, version);
        QCOMPARE(userVersion(), 20);
        // Stops at the first difference and prints both lines, since one changed column would
        // otherwise show up again in the table's full statement.
        const QString difference = firstDifference(schemaStatements(), fresh);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void newerFileIsLeftAsItIs() {
        // Version 21 is above the 20 this program knows. The extra table stands for something a
        // later program might have added, and it has to survive the opening.
        writeFixture(_path, workspaceFixture(19) << s("CREATE TABLE later_things (id INTEGER PRIMARY KEY)"), 21);
        const QByteArray before = fileBytes(_path);
        LogCapture log;
        await(DatabaseHelper::instance().database());
        QCOMPARE(userVersion(), 21);
        QVERIFY(schemaNames().contains(s("later_things")));
        // Empty also means that no complete upgrade ran. The byte comparison below goes further:
        // opening the file did not write to it at all.
        QVERIFY(upgradeLines(log).isEmpty());
        QCOMPARE(fileBytes(_path), before);
    }

    // A file that is refused keeps its bytes and its rights, and nothing is made beside it:
    // another program's file with its own users and products tables, whatever version number
    // it carries (below ours, ours, above ours); a file of ours whose upgrade meets a table of
    // another shape, or that would still lack a column after it; a file marked read-only; a
    // folder in the file's place.
    void refusedFileKeepsItsBytesAndRights_data() {
        // kind selects how the file is made: "foreign", "folder", or "lacks:" followed by
        // table.column, the column to take out of an otherwise regular file. mode is in octal, as
        // for chmod: 0644 lets the owner write, 0444 lets nobody write.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("mode");
        // The range includes 20 itself and higher numbers, where no upgrade step would run. The
        // refusal must therefore come from looking at the tables and not from a step that fails on
        // them.
        for (int version : {3, 10, 13, 16, 19, 20, 21, 25, 99})
            QTest::addRow("another program's file at version %d", version) << "foreign" << version << 0644;
        QTest::newRow("another program's file, read-only") << "foreign" << 16 << 0444;
        QTest::newRow("ours at 17 without products.description") << "lacks:products.description" << 17 << 0644;
        QTest::newRow("ours at 15 without products.stock (a step fails)") << "lacks:products.stock" << 15 << 0644;
        QTest::newRow("a folder in the file's place") << "folder" << 0 << 0755;
    }
    void refusedFileKeepsItsBytesAndRights() {
#ifdef Q_OS_WIN
        QSKIP("rights are the ACL's on Windows");
#endif
        QFETCH(QString, kind);
        QFETCH(int, version);
        QFETCH(int, mode);
        const QString folder = QFileInfo(_path).absolutePath();
        if (kind == s("foreign")) {
            writeFixture(_path,
                         {s("CREATE TABLE users (id INTEGER PRIMARY KEY, email TEXT NOT NULL, pass_hash TEXT)"),
                          s("CREATE TABLE products (id INTEGER PRIMARY KEY, sku TEXT, title TEXT, price REAL)"),
                          s("INSERT INTO users (email) VALUES ('a@example.invalid')"),
                          s("INSERT INTO products (sku, title, price) VALUES ('X-1', 'seed', 2.5)")},
                         version);
        } else if (kind.startsWith(s("lacks:"))) {
            // "lacks:" has six characters, so mid(6) leaves "products.stock", which splits into
            // the table at 0 and the column at 1 for the ALTER TABLE below.
            const QStringList dropped = kind.mid(6).split(QLatin1Char('.'));
            writeFixture(_path,
                         workspaceFixture(version) << s("ALTER TABLE ") + dropped[0] + s(" DROP COLUMN ") + dropped[1],
                         version);
        } else {
            QVERIFY(QDir().mkpath(_path));
        }
        // The rights are remembered and their return arranged before the mode is changed, so the
        // file gets them back even when a check fails halfway and the function returns early.
        const QFile::Permissions rights = QFile::permissions(_path);
        const auto restore = qScopeGuard([&] { QFile::setPermissions(_path, rights); });
        QVERIFY(setFileMode(_path, mode));
        QCOMPARE(fileMode(_path), mode);
        // Rights and entries of the folder are recorded before the opening. Hidden files are
        // listed as well, so a journal, a copy or a temporary file left beside the database would
        // show up.
        const int folderMode = fileMode(folder);
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray before = fileBytes(_path);

        // The general answer for a file that is not ours or lacks a column; the branches below
        // replace it. The read-only case is tested first, so the foreign file with mode 0444 is
        // reported as read-only and not as foreign.
        QString expected = s("数据库文件已损坏或不是本程序的数据库，无法读取。请将该文件移到别处后重新打开（将新建空数据库），"
                             "再从备份恢复数据: ") +
                           _path;
        if (mode == 0444)
            expected = s("数据库文件是只读的，无法保存数据，请检查文件的写入权限: ") + _path;
        else if (kind == s("folder"))
            expected = s("无法打开数据库文件，请检查文件及其所在文件夹是否存在、能否访问: ") + _path;
        // Bytes, rights and entries are checked after each attempt, so a change made by the first
        // refusal cannot be hidden by the second.
        for (int attempt = 0; attempt < 2; ++attempt) { // the second open is refused the same way
            try {
                await(DatabaseHelper::instance().database());
                QFAIL("the file was opened");
            } catch (const DatabaseError &e) {
                QCOMPARE(e.userMessage(), expected);
            }
            QCOMPARE(fileBytes(_path), before);
            QCOMPARE(fileMode(_path), mode);
            QCOMPARE(fileMode(folder), folderMode);
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
        }
    }

    void failedUpgradeLeavesTheFileAsItWasAndIsRetried() {
        // A leftover products_new of another shape makes step 7's copy fail.
        writeFixture(_path, workspaceFixture(15) << s("CREATE TABLE products_new (x TEXT)"), 15);
        const QByteArray before = fileBytes(_path);
        DatabaseHelper &helper = DatabaseHelper::instance();

        LogCapture log;
        try {
            await(helper.database());
            QFAIL("the upgrade succeeded");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(s("products_new")), qPrintable(e.message()));
        }
        QVERIFY(log.contains(s("升级到版本16")));      // the steps before 7 had run ...
        QVERIFY(!log.contains(s("✓ 升级到版本16完成"))); // ... and 7 failed
        // Equal bytes show that the work done before the failure was rolled back as a whole,
        // version number included. The missing journal shows that no transaction is left half
        // finished for the next opening.
        QCOMPARE(fileBytes(_path), before);
        QVERIFY(!QFileInfo::exists(_path + s("-journal")));
        // The failure is not remembered: asking again opens the file a second time and fails
        // again, and the count of 2 shows that it was a real attempt and not a stored error.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(helper.database()));
        QCOMPARE(helper.openCountForTests(), 2);
        QCOMPARE(fileBytes(_path), before);

        {
            // Removes the obstacle through a connection of its own, which is closed at the end of
            // the block before the helper tries again. The file's bytes change here, so they are
            // not compared with before from now on.
            std::unique_ptr<Db> fixture = Db::open(_path);
            fixture->exec(s("DROP TABLE products_new"));
        }
        // The same helper object succeeds at the third opening, without a restart. That
        // products_new is gone afterwards shows that the rebuild cleared up its working table.
        await(helper.database());
        QCOMPARE(helper.openCountForTests(), 3);
        QCOMPARE(userVersion(), 20);
        QVERIFY(!schemaNames().contains(s("products_new")));
        QVERIFY(!refused(s("INSERT INTO products (userId, workspaceId, name, unit) VALUES (1, 7, '农药', '件')")));
    }
};

// Runs the tests with a QCoreApplication, so there is an event loop but no need for a display. The
// .moc file below must be included because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TstDatabaseUpgrade)
#include "tst_database_upgrade.moc"
