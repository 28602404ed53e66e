// The local database: opening, the schema of a new file, the worker thread, transactions,
// the statement API and the drain at exit.

#include "database/database_helper.h"
#include "database/database_schema.h"
#include "database_test_support.h"
#include "test_support.h"
#include "utils/failure.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {
// The parent test passes this as the child's first argument and the documents folder as its
// second. `main` matches the text exactly before it hands over to `jobAtExit`.
const char *const kJobAtExit = "--job-at-exit";
const QString kWrittenAtExit = QStringLiteral("written at exit");

// Run as a child process by `jobRunningAtExitEndsBeforeTheProcess`: opens the database in the
// documents folder `argv[2]`, starts a job that is still running when main returns, and
// returns without waiting for it.
int jobAtExit(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The parent passes the folder of its own test here, so both processes work on one database
    // file and the parent can look for the row after the child has ended.
    DatabaseHelper::resetForTests(QString::fromLocal8Bit(argv[2]));
    // The open is finished before the job is handed over, so the job itself, not a slow open, is
    // what is still running when `main` returns.
    await(DatabaseHelper::instance().database());
    auto slowWrite = [](Db &d) {
        // The sleep comes before the INSERT, so when `main` returns the row is not written yet. It
        // can reach the file only if the exit waits for the job to end.
        QThread::msleep(300);
        d.exec(QStringLiteral("INSERT INTO users (username, password) VALUES (?, '')"), {kWrittenAtExit});
    };
    // The returned task is dropped on purpose: awaiting it would end the job before `main` returns
    // and leave nothing to drain at exit.
    DatabaseHelper::instance().run(slowWrite);
    return 0;
}

// How many hold the result of `task` right after it has been awaited: 1 when it was handed over,
// more when a copy stayed behind (in a finished future) to be freed later on the UI thread.
QCoro::Task<long> holdersAfterAwait(QCoro::Task<std::shared_ptr<int>> task) {
    // `std::move` lets the await take the result out of the task. The local pointer is then one
    // holder, so a count of 2 would mean that one more copy still lives in a future.
    const std::shared_ptr<int> result = co_await std::move(task);
    co_return result.use_count();
}

QStringList names(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *n : list)
        out.append(QString::fromLatin1(n));
    return out;
}
} // namespace

// Test class around the one shared `DatabaseHelper`. A test starts in a fresh folder with nothing
// opened, and the first awaited call makes or opens the file. Tests that need a prepared file open
// it once, call `useDocumentsFolder` with the same folder to make the helper start over, change
// the file from outside and then await a second open.
class TstDatabaseHelper : public QObject {
    Q_OBJECT

private:
    // Optional, so that `init` can build a new folder for a test and `cleanup` can destroy it at a
    // fixed moment, instead of one folder living as long as the test object.
    std::optional<DatabaseTestFolder> _folder;
    // Path of the database file inside the current folder. `init` sets it, and a test that moves
    // to another documents folder has to set it again.
    QString _path;
    DatabaseHelper &db() { return DatabaseHelper::instance(); }

    // Keeps the first open busy for a moment, so that a second call comes in while it runs.
    void slowFirstStatement() {
        // Shared and captured by value, because the observer stays installed after this method has
        // returned. A captured local would be gone by the time a statement runs.
        auto slowed = std::make_shared<std::atomic_bool>(false);
        db().setStatementObserverForTests([slowed](const QString &) {
            // `exchange(true)` returns the old value, which is false for the first statement
            // alone. That one sleeps 100 ms and later ones pass straight through. The flag is
            // atomic because the observer is called on the worker thread.
            if (!slowed->exchange(true))
                QThread::msleep(100);
        });
    }

private slots:
    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // so rows do not see what an earlier row wrote.
    void init() {
        _folder.emplace();
        _path = _folder->databasePath();
    }
    // Runs after a failed test too, so a folder does not outlive the test it was made for.
    void cleanup() { _folder.reset(); }

    void newFileHasTheWholeSchema() {
        // Neither `not` nor `yet` exists, so the open has to make the whole chain of folders, not
        // just the last one.
        const QString documents = _folder->documentsPath() + QStringLiteral("/not/yet");
        _path = useDocumentsFolder(documents);
        QCOMPARE(_path, QDir::toNativeSeparators(documents + QStringLiteral("/valdrin/agriculture_management.db")));
        // Choosing the folder must not create anything; the file appears with the first open.
        QVERIFY(!QFileInfo::exists(_path));

        await(db().database());

        QVERIFY(QFileInfo::exists(_path));
        // The order counts twice: the list is compared as a whole with `schemaNames()`, and
        // position `i` here is paired with position `i` of `columns` below. A new table has to be
        // added at the same place in both.
        const QStringList tables = names({"users", "workspaces", "workspace_key_mark", "products", "suppliers", "customers", "employees",
                                          "income", "remittance", "purchases", "sales", "returns", "user_settings",
                                          "operation_logs"});
        QCOMPARE(schemaNames(), tables);
        QStringList indexes = names({"idx_operation_logs_workspaceId", "idx_operation_logs_userId",
                                     "idx_operation_logs_operation_time"});
        // The paging indexes are taken from the schema's own list, so one added there is expected
        // here without a change to the test. They have to come after the three log indexes, since
        // the comparison includes the order.
        for (const DatabaseSchema::PagingIndex &index : DatabaseSchema::pagingIndexes())
            indexes << index.name;
        QCOMPARE(schemaNames(QStringLiteral("index")), indexes);
        QCOMPARE(queryNow(QStringLiteral("PRAGMA user_version")).first().at(0).toInt(), 20);
        // Foreign keys are declared but not enforced on this connection. That is why other tests
        // can insert rows with `userId` 1 or `workspaceId` 7 without first making such a user or
        // workspace.
        QCOMPARE(queryNow(QStringLiteral("PRAGMA foreign_keys")).first().at(0).toInt(), 0);

        // Suppliers, customers and employees share this one column list, used three times in a row
        // below.
        const QStringList party = names({"id", "userId", "workspaceId", "name", "note", "created_at", "updated_at"});
        // One list per table, in the order of `tables`. The comparison covers the order of the
        // columns too, so a column added in the middle of a table shows up as a difference.
        const QList<QStringList> columns = {
            names({"id", "username", "password"}),
            names({"id", "name", "description", "ownerId", "storage_type", "is_shared", "created_at", "updated_at", "server_id",
                   "server_origin"}),
            names({"id", "lowest_key"}),
            names({"id", "userId", "workspaceId", "name", "description", "stock", "unit", "supplierId", "version",
                   "created_at", "updated_at"}),
            party,
            party,
            party,
            names({"id", "userId", "workspaceId", "incomeDate", "customerId", "amount", "discount", "employeeId",
                   "paymentMethod", "note", "created_at"}),
            names({"id", "userId", "workspaceId", "remittanceDate", "supplierId", "amount", "employeeId",
                   "paymentMethod", "note", "created_at"}),
            names({"id", "userId", "workspaceId", "productName", "quantity", "purchaseDate", "supplierId",
                   "totalPurchasePrice", "note", "created_at"}),
            names({"id", "userId", "workspaceId", "productName", "quantity", "customerId", "saleDate",
                   "totalSalePrice", "note", "created_at"}),
            names({"id", "userId", "workspaceId", "productName", "quantity", "customerId", "returnDate",
                   "totalReturnPrice", "note", "created_at"}),
            names({"id", "userId", "deepseek_api_key", "deepseek_model", "deepseek_temperature", "deepseek_max_tokens",
                   "dark_mode", "auto_backup_enabled", "auto_backup_interval", "auto_backup_max_count",
                   "last_backup_time"}),
            names({"id", "userId", "workspaceId", "username", "operation_type", "entity_type", "entity_id",
                   "entity_name", "old_data", "new_data", "changes", "ip_address", "device_info", "operation_time",
                   "note"}),
        };
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(columnsOf(tables[i]), columns[i]);

        // Types, NOT NULL and defaults where they are not the plain case.
        struct Column {
            const char *table, *column, *type;
            int notNull;
            const char *defaultValue;
        };
        // `defaultValue` is the SQL text of the default as SQLite reports it, not its value: a
        // text default keeps its quotes, as in `'deepseek-chat'`, and a number is compared as
        // text, as in `0.7`. A null pointer means that the column declares no default.
        const Column details[] = {
            {"users", "password", "TEXT", 1, nullptr},
            {"workspaces", "is_shared", "INTEGER", 0, "0"},
            {"products", "unit", "TEXT", 1, nullptr},
            {"products", "stock", "REAL", 0, nullptr},
            {"products", "version", "INTEGER", 0, "1"},
            {"products", "updated_at", "TEXT", 0, "datetime('now')"},
            {"income", "discount", "REAL", 0, "0"},
            {"remittance", "amount", "REAL", 1, nullptr},
            {"user_settings", "deepseek_model", "TEXT", 0, "'deepseek-chat'"},
            {"user_settings", "deepseek_temperature", "REAL", 0, "0.7"},
            {"user_settings", "deepseek_max_tokens", "INTEGER", 0, "2000"},
            {"user_settings", "auto_backup_interval", "INTEGER", 0, "15"},
            {"user_settings", "auto_backup_max_count", "INTEGER", 0, "20"},
            {"operation_logs", "operation_time", "TEXT", 0, "datetime('now')"},
        };
        for (const Column &c : details) {
            const Rows rows = queryNow(QStringLiteral("SELECT type, \"notnull\", dflt_value FROM pragma_table_info(?) "
                                                      "WHERE name = ?"),
                                       {QString::fromLatin1(c.table), QString::fromLatin1(c.column)});
            // A misspelt table or column gives no row at all, so the count is checked before
            // `first()` is used.
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value(QStringLiteral("type")).toString(), QString::fromLatin1(c.type));
            QCOMPARE(rows.first().integer(QStringLiteral("notnull")), std::optional<qint64>(c.notNull));
            // Comparing optionals keeps a missing default (SQL NULL) apart from a default whose
            // text happens to be empty.
            QCOMPARE(rows.first().text(QStringLiteral("dflt_value")),
                     c.defaultValue ? std::optional<QString>(QString::fromLatin1(c.defaultValue)) : std::nullopt);
        }

        // `table` and `from` are keywords and need the quotes. Sorting by `from` puts `userId`
        // before `workspaceId`, which fixes which key is `keys[0]`.
        const Rows keys = queryNow(QStringLiteral("SELECT \"table\", \"from\", on_delete FROM "
                                                  "pragma_foreign_key_list('operation_logs') ORDER BY \"from\""));
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[0].values(), QVariantList({QStringLiteral("users"), QStringLiteral("userId"),
                                                 QStringLiteral("CASCADE")}));
        // A log entry is declared to outlive its workspace with `workspaceId` set to NULL, while
        // the key on `userId` declares that it goes with its user.
        QCOMPARE(keys[1].values(), QVariantList({QStringLiteral("workspaces"), QStringLiteral("workspaceId"),
                                                 QStringLiteral("SET NULL")}));
    }

    // The statements in `setup` have to succeed; then `sql` is expected to be refused or accepted.
    // Many refused rows have an accepted neighbour that differs in one value, which shows that the
    // constraint and not some other mistake in the statement caused the refusal.
    void engineHoldsTheConstraints_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        // The prefix ends before the values, so a row can vary workspace and unit. It names `unit`
        // because that column is NOT NULL without a default, and leaving it out would be refused
        // for the wrong reason.
        const QString product = QStringLiteral("INSERT INTO products (userId, workspaceId, name, unit) VALUES ");
        const QString income = QStringLiteral("INSERT INTO income (userId, incomeDate, amount, paymentMethod) "
                                              "VALUES (1, '2024-01-01', 10, ");
        const QString log = QStringLiteral("INSERT INTO operation_logs (userId, username, operation_type, "
                                           "entity_type) VALUES (1, 'alice', ");
        QTest::newRow("unit 克") << QStringList() << product + QStringLiteral("(1, 7, '尿素', '克')") << true;
        QTest::newRow("unit 瓶") << QStringList() << product + QStringLiteral("(1, 7, '尿素', '瓶')") << false;
        QTest::newRow("payment 支付宝") << QStringList() << income + QStringLiteral("'支付宝')") << true;
        QTest::newRow("payment 银行卡") << QStringList() << income + QStringLiteral("'银行卡')") << false;
        QTest::newRow("remittance 支付宝")
            << QStringList()
            << QStringLiteral("INSERT INTO remittance (userId, remittanceDate, amount, paymentMethod) "
                              "VALUES (1, '2024-01-01', 10, '支付宝')")
            << true;
        QTest::newRow("operation cover") << QStringList() << log + QStringLiteral("'cover', '产品')") << true;
        QTest::newRow("operation COVER") << QStringList() << log + QStringLiteral("'COVER', '产品')") << false;
        QTest::newRow("storage cloud")
            << QStringList()
            << QStringLiteral("INSERT INTO workspaces (name, ownerId, storage_type) VALUES ('w', 1, 'cloud')") << true;
        // The units differ (袋, then 斤) and the second row is still refused: the unit does not make
        // a product a different one within a workspace.
        QTest::newRow("same product, same workspace")
            << QStringList{product + QStringLiteral("(1, 7, '尿素', '袋')")} << product + QStringLiteral("(1, 7, '尿素', '斤')")
            << true;
        QTest::newRow("same product, other workspace")
            << QStringList{product + QStringLiteral("(1, 7, '尿素', '袋')")} << product + QStringLiteral("(1, 8, '尿素', '袋')")
            << false;
        // SQLite treats NULLs as distinct in a unique constraint, so two products of the same name
        // without a workspace do not collide.
        QTest::newRow("same product, no workspace")
            << QStringList{product + QStringLiteral("(1, NULL, '尿素', '袋')")}
            << product + QStringLiteral("(1, NULL, '尿素', '袋')") << false;
        QTest::newRow("same customer, same workspace")
            << QStringList{QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (1, 7, '老王')")}
            << QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (1, 7, '老王')") << true;
        QTest::newRow("same user name")
            << QStringList{QStringLiteral("INSERT INTO users (username, password) VALUES ('alice', '')")}
            << QStringLiteral("INSERT INTO users (username, password) VALUES ('alice', '')") << true;
        QTest::newRow("second settings row of a user")
            << QStringList{QStringLiteral("INSERT INTO user_settings (userId) VALUES (1)")}
            << QStringLiteral("INSERT INTO user_settings (userId) VALUES (1)") << true;
    }

    void engineHoldsTheConstraints() {
        QFETCH(QStringList, setup);
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        for (const QString &statement : setup)
            execNow(statement);
        // An accepted row needs no further check: if the engine refused it, `execNow` would throw
        // and the test would fail.
        if (!refused) {
            execNow(sql);
            return;
        }
        try {
            execNow(sql);
            QFAIL("the engine accepted the row");
        } catch (const DatabaseError &e) {
            // The primary code is compared because SQLite's extended codes say which kind of
            // constraint failed. A UNIQUE failure is 2067, for example, whose low byte is 19, the
            // value of `SQLITE_CONSTRAINT`.
            QCOMPARE(e.primaryCode(), SQLITE_CONSTRAINT);
        }
    }

    void fileAtCurrentVersionOpensWithoutSchemaStatements() {
        await(db().database());
        // The same folder again: the helper starts over while the file made by the first open
        // stays, so the next await is a real second open.
        useDocumentsFolder(_folder->documentsPath());
        const QByteArray before = fileBytes(_path);
        QStringList statements;
        // Installed after the restart and before the second open, so the list holds the statements
        // of that open alone. They are added on the worker and read here only after the await has
        // finished.
        db().setStatementObserverForTests([&statements](const QString &sql) { statements.append(sql); });
        LogCapture log;

        await(db().database());
        // The count is 1 and not 2 although the file has been opened twice in this test, because
        // choosing the folder started it afresh.
        QCOMPARE(db().openCountForTests(), 1);
        QVERIFY(!statements.isEmpty()); // the version was read
        const QRegularExpression schemaChange(QStringLiteral("^\\s*(CREATE|ALTER|DROP|INSERT|BEGIN)"),
                                              QRegularExpression::CaseInsensitiveOption);
        for (const QString &sql : statements)
            QVERIFY2(!schemaChange.match(sql).hasMatch(), qPrintable(sql));
        QVERIFY(!log.contains(QStringLiteral("数据库升级")));
        QCOMPARE(fileBytes(_path), before);
    }

    void everyStatementRunsOnTheWorkerThread() {
        // The observer fills the set on the worker while this thread owns it, so both sides take
        // the lock, including the final comparison.
        std::mutex mutex;
        QSet<QThread *> threads;
        db().setStatementObserverForTests([&](const QString &) {
            std::lock_guard lock(mutex);
            threads.insert(QThread::currentThread());
        });
        // The open, a read, a table check and a transaction enter the helper by different methods,
        // so a path that ran its SQL on the calling thread would add a second thread to the set.
        await(db().database());
        QCOMPARE(await(db().getCurrentUserId(QStringLiteral("alice"))), std::nullopt);
        await(db().ensureWorkspacesTableExists());
        auto insert = [](Db &d) { d.exec(QStringLiteral("INSERT INTO users (username, password) VALUES ('a', '')")); };
        await(db().transaction(insert));

        auto currentThread = [](Db &) { return QThread::currentThread(); };
        QThread *worker = await(db().run(currentThread));
        QVERIFY(worker != QThread::currentThread());
        std::lock_guard lock(mutex);
        // Set equality says two things: no statement ran elsewhere, and the thread stayed the same
        // one from the first open to the last job.
        QCOMPARE(threads, QSet<QThread *>{worker});

        // The connection refuses to be used from any other thread.
        auto leak = [](Db &d) { return &d; };
        // The pointer is carried out of its job just to try it from the wrong thread. Real jobs
        // must not let the `Db` they are given escape.
        Db *leaked = await(db().run(leak));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, leaked->exec(QStringLiteral("SELECT 1")));
    }

    void overlappingFirstCallsShareOneOpen() {
        slowFirstStatement();
        // Both calls are made before either is awaited. The first statement of the open sleeps 100
        // ms, so the second call arrives while the open is still under way and has to join it.
        QCoro::Task<> first = db().database();
        QCoro::Task<std::optional<qint64>> second = db().getCurrentUserId(QStringLiteral("alice"));
        await(std::move(first));
        QCOMPARE(await(std::move(second)), std::nullopt);
        QCOMPARE(db().openCountForTests(), 1);
    }

    void failedOpenReachesEveryCallerAndIsRetried_data() {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<int>("opensOfTheFailure");
        // Here the failure comes before a file can be opened, so the open counter stays at 0. In
        // the next row the file is opened and turns out unusable when it is read, which counts as
        // 1.
        QTest::newRow("folder cannot be made") << true << 0;
        QTest::newRow("file is not a database") << false << 1;
    }

    void failedOpenReachesEveryCallerAndIsRetried() {
        QFETCH(bool, folderIsAFile);
        QFETCH(int, opensOfTheFailure);
        // The obstacle is either a plain file where the database's folder should be, or a file of
        // wrong content at the database path itself. Removing this one file clears the way in both
        // cases.
        const QString blocker = folderIsAFile ? QFileInfo(_path).absolutePath() : _path;
        QDir().mkpath(QFileInfo(blocker).absolutePath());
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 4096 bytes of `x` cannot pass for a database, which has to begin with SQLite's
            // header text. The inner scope closes the file, so the bytes are on disk before the
            // open reads them.
            file.write(QByteArray(4096, 'x'));
        }

        slowFirstStatement();
        QCoro::Task<> first = db().database();
        QCoro::Task<> second = db().database();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(std::move(second)));
        // Two callers failed, yet the counter is that of a single attempt: the second shared the
        // failure of the first instead of trying again by itself.
        QCOMPARE(db().openCountForTests(), opensOfTheFailure);

        QVERIFY(QFile::remove(blocker));
        await(db().database());
        // The failure is not remembered. The next call makes exactly one new attempt, so the
        // counter goes from 0 to 1 in the first row and from 1 to 2 in the second.
        QCOMPARE(db().openCountForTests(), opensOfTheFailure + 1);
        QCOMPARE(schemaNames().size(), 14);
    }

    void currentUserIdIsTheUsersRow() {
        QCOMPARE(await(db().getCurrentUserId(QStringLiteral("nobody"))), std::nullopt);
        // The id 42 cannot be confused with a row count or the first automatic id. The null
        // `QString` is accepted for the NOT NULL password because it is bound as an empty text,
        // not as NULL.
        execNow(QStringLiteral("INSERT INTO users (id, username, password) VALUES (?, ?, ?)"),
                {42, QStringLiteral("alice"), QString()});
        QCOMPARE(await(db().getCurrentUserId(QStringLiteral("alice"))), std::optional<qint64>(42));
        // User names are compared with case, so `Alice` does not find the row of `alice`.
        QCOMPARE(await(db().getCurrentUserId(QStringLiteral("Alice"))), std::nullopt);
    }

    void missingWorkspacesTableIsCreated() {
        LogCapture log;
        await(db().ensureWorkspacesTableExists());
        // With the table in place the call must be silent. The same log is used again below, where
        // the two messages are expected.
        QVERIFY(!log.contains(QStringLiteral("workspaces 表")));

        // Dropped on the open connection, since a file that lacks the table is refused at open and
        // would not get as far as this repair.
        execNow(QStringLiteral("DROP TABLE workspaces"));
        await(db().ensureWorkspacesTableExists());
        const QStringList lines = log.lines();
        const qsizetype missing = lines.indexOf(QStringLiteral("workspaces 表不存在，正在创建..."));
        QVERIFY(missing >= 0);
        // The success line has to follow directly after the line about the missing table.
        // `value()` gives an empty string when there is no next line, so that case fails the
        // comparison instead of reading past the end.
        QCOMPARE(lines.value(missing + 1), QStringLiteral("✓ workspaces 表已创建"));
        QCOMPARE(columnsOf(QStringLiteral("workspaces")).size(), 10);
    }

    void transactionsCommitOrRollBackAsOneJob() {
        const QString insert = QStringLiteral("INSERT INTO users (username, password) VALUES (?, '')");
        auto count = [] { return queryNow(QStringLiteral("SELECT COUNT(*) AS n FROM users")).first().at(0).toInt(); };

        auto first = [insert](Db &d) { return d.insert(insert, {QStringLiteral("a")}); };
        // `insert` returns the new row's id, which is 1 in an empty table, and `transaction`
        // passes the job's return value on to the caller.
        QCOMPARE(await(db().transaction(first)), 1);
        QCOMPARE(count(), 1);

        // What the job throws reaches the caller unchanged; its writes are gone.
        auto throwing = [insert](Db &d) {
            d.insert(insert, {QStringLiteral("b")});
            // Deliberately not a `DatabaseError`, so the check shows that the rollback is not tied
            // to one exception type and that the exception is not wrapped in another.
            throw std::logic_error("stop");
        };
        QVERIFY_THROWS_EXCEPTION(std::logic_error, await(db().transaction(throwing)));
        auto failing = [insert](Db &d) {
            d.insert(insert, {QStringLiteral("c")});
            // The name `a` was committed earlier, so this insert breaks the unique constraint. The
            // insert of `c` just before it had succeeded and must disappear with it, leaving the
            // count at 1.
            d.insert(insert, {QStringLiteral("a")}); // duplicate name
        };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(db().transaction(failing)));
        QCOMPARE(count(), 1);

        // A job may not leave a transaction open for the next one to fall into.
        auto leftOpen = [insert](Db &d) {
            // The job opens a transaction by hand inside `run` and returns without ending it.
            // `run` has to report that as an error and roll back, or the next job's writes would
            // land in the stray transaction.
            d.exec(QStringLiteral("BEGIN"));
            d.insert(insert, {QStringLiteral("d")});
        };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(db().run(leftOpen)));
        auto inTransaction = [](Db &d) { return d.isInTransaction(); };
        QCOMPARE(await(db().run(inTransaction)), false);
        QCOMPARE(count(), 1);
    }

    // A savepoint left unreleased undoes its own statements, several of them, and nothing before
    // it; the transaction goes on and commits the rest. Outside a transaction there is none.
    void savepointUndoesOnlyItsOwnStatements() {
        const QString insert = QStringLiteral("INSERT INTO users (username, password) VALUES (?, '')");
        auto job = [insert](Db &d) {
            d.insert(insert, {QStringLiteral("kept")});
            {
                // The block's end destroys the savepoint unreleased, which undoes both inserts
                // below. The name `step` can be used again afterwards because this savepoint has
                // ended by then.
                Savepoint undone(d, "step");
                d.insert(insert, {QStringLiteral("undone 1")});
                d.insert(insert, {QStringLiteral("undone 2")});
            }
            {
                Savepoint released(d, "step");
                d.insert(insert, {QStringLiteral("released")});
                released.release();
            }
            // Tells the caller that undoing a savepoint left the surrounding transaction open, so
            // `kept` and `released` are committed together.
            return d.isInTransaction();
        };
        QVERIFY(await(db().transaction(job)));
        const Rows rows = queryNow(QStringLiteral("SELECT username FROM users ORDER BY id"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].text(QStringLiteral("username")), std::optional<QString>(QStringLiteral("kept")));
        QCOMPARE(rows[1].text(QStringLiteral("username")), std::optional<QString>(QStringLiteral("released")));

        // In SQLite a SAVEPOINT outside a transaction would start one of its own, so the
        // constructor has to refuse. The check after it confirms that none was left open.
        auto outside = [](Db &d) { Savepoint s(d, "step"); };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(db().run(outside)));
        auto inTransaction = [](Db &d) { return d.isInTransaction(); };
        QCOMPARE(await(db().run(inTransaction)), false);
    }

    // `storedType` is what SQLite's `typeof` says about the bound value and `readBack` is what
    // comes out again. They differ from the input where SQLite has fewer types than Qt: an `int`
    // and a `bool` both return as `qint64`.
    void valuesTravelAsBoundParameters_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QVariant>("readBack");
        QTest::newRow("null") << QVariant() << "null" << QVariant();
        QTest::newRow("int") << QVariant(7) << "integer" << QVariant(qint64(7));
        QTest::newRow("int64") << QVariant(qint64(1) << 40) << "integer" << QVariant(qint64(1) << 40);
        QTest::newRow("bool") << QVariant(true) << "integer" << QVariant(qint64(1));
        QTest::newRow("real") << QVariant(2.5) << "real" << QVariant(2.5);
        // The quote and the DROP are stored as plain characters, which would not work if the value
        // were pasted into the SQL text.
        QTest::newRow("text") << QVariant(QStringLiteral("尿素 '; DROP TABLE users; --")) << "text"
                              << QVariant(QStringLiteral("尿素 '; DROP TABLE users; --"));
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << "text" << QVariant(QString());
        // Only an invalid `QVariant` becomes SQL NULL. A null `QString` is stored as an empty text
        // and an empty `QByteArray` as an empty blob, so neither trips a NOT NULL column.
        QTest::newRow("null QString is text") << QVariant(QString()) << "text" << QVariant(QString());
        QTest::newRow("blob") << QVariant(QByteArray("\0\1\2", 3)) << "blob" << QVariant(QByteArray("\0\1\2", 3));
        QTest::newRow("empty blob") << QVariant(QByteArray()) << "blob" << QVariant(QByteArray());
    }

    void valuesTravelAsBoundParameters() {
        QFETCH(QVariant, value);
        QFETCH(QString, storedType);
        QFETCH(QVariant, readBack);
        auto job = [value](Db &d) {
            // Both uses of `?1` refer to the one bound value, so type and value describe the same
            // thing. A SELECT without FROM yields one row, which is why the result can be
            // dereferenced unchecked.
            return *d.queryFirst(QStringLiteral("SELECT typeof(?1) AS type, ?1 AS value"), {value});
        };
        const Row row = await(db().run(job));
        QCOMPARE(row.value(QStringLiteral("type")).toString(), storedType);
        QCOMPARE(row.value(QStringLiteral("value")), readBack);
        // Comparing values alone might let an empty text pass for NULL, so the null flag is
        // checked separately. It must be set in the `null` row and clear in the others.
        QCOMPARE(row.isNull(QStringLiteral("value")), storedType == QStringLiteral("null"));
    }

    void statementApiRefusesMisuse() {
        // Runs a job and turns its outcome into a number: the code of the `DatabaseError` it
        // threw, or `SQLITE_OK` when it went through. An unexpected success therefore shows up as
        // 0.
        auto misuse = [this](std::function<void(Db &)> job) {
            try {
                await(db().run(job));
            } catch (const DatabaseError &e) {
                return e.code();
            }
            return SQLITE_OK;
        };
        // A `QDate` has no SQLite type to be bound as, so it is refused instead of being turned
        // into some text. The next case gives one value for two placeholders, which must not
        // quietly leave the second as NULL.
        QCOMPARE(misuse([](Db &d) { d.exec(QStringLiteral("SELECT ?"), {QDate(2024, 1, 1)}); }), SQLITE_MISMATCH);
        QCOMPARE(misuse([](Db &d) { d.exec(QStringLiteral("SELECT ?, ?"), {1}); }), SQLITE_RANGE);
        // A second statement after the semicolon is refused, not ignored. The count of 14 tables
        // below shows that the DROP did not run either.
        QCOMPARE(misuse([](Db &d) { d.exec(QStringLiteral("SELECT 1; DROP TABLE users")); }), SQLITE_MISUSE);
        QCOMPARE(misuse([](Db &d) { d.query(QStringLiteral("SELECT 1 AS a")).first().value(QStringLiteral("b")); }),
                 SQLITE_MISUSE);
        QCOMPARE(misuse([](Db &d) { d.exec(QStringLiteral("SELECT * FROM nowhere")); }), SQLITE_ERROR);
        QCOMPARE(schemaNames().size(), 14);

        // changes() and the rowid belong to the job that ran the statement.
        auto writes = [](Db &d) {
            // The two rows get ids 1 and 2, and the single insert after them gets 3. The UPDATE
            // with `id < 3` then changes 2 rows, so the returned pair is 3 and 2.
            d.exec(QStringLiteral("INSERT INTO users (username, password) VALUES ('a', ''), ('b', '')"));
            const qint64 id = d.insert(QStringLiteral("INSERT INTO users (username, password) VALUES ('c', '')"));
            return std::pair{id, d.exec(QStringLiteral("UPDATE users SET password = 'x' WHERE id < 3"))};
        };
        const auto [rowid, changed] = await(db().run(writes));
        QCOMPARE(rowid, 3);
        QCOMPARE(changed, 2);
        const Rows rows = queryNow(QStringLiteral("SELECT id, username FROM users WHERE id > ?"), {5});
        // The column names are known even when no row matches, so a caller can look up columns
        // without first testing for an empty result.
        QCOMPARE(rows.columns(), names({"id", "username"}));
        QVERIFY(rows.isEmpty());
    }

    // A row read in place as it is stepped gives what the same row read whole gives, for every
    // stored type read as every type (the readers of large lists take the first, single-record
    // reads the second); an index out of range and a reader that throws end the statement
    // cleanly, and the connection runs it again.
    void cursorReadsEveryStoredValueAsARowDoes() {
        // This connection is opened on the test's own thread and used there directly, without the
        // worker.
        std::unique_ptr<Db> d = Db::openInMemory();
        // The values sit where conversions tend to differ: 1099511627776 is too big for 32 bits,
        // 1e300 for a 64-bit integer, -2.7 has to be cut or rounded, and ` 3.5x` is a number only
        // in part.
        const QString sql = QStringLiteral("SELECT NULL AS n, 7 AS i, 1099511627776 AS big, 2.5 AS r, -2.7 AS neg, 1e300 AS huge, "
                                           "'12' AS digits, '尿素' AS name, '' AS empty, ' 3.5x' AS junk, X'0102' AS blob");
        const Row whole = d->query(sql).first();
        qsizetype seen = d->forEachRow(sql, {}, [&whole](const Db::Cursor &row) {
            // A failed check inside the lambda leaves just the lambda, but Qt Test has recorded
            // the failure by then, so the test still counts as failed.
            QCOMPARE(row.columns(), whole.columns());
            for (qsizetype i = 0; i < whole.size(); ++i) {
                const QByteArray column = whole.columns().at(i).toUtf8();
                // Both sides are optionals, so the NULL column is compared as well: it has to come
                // out empty from both readers, not as 0 from one of them.
                QVERIFY2(row.integerAt(i) == whole.integerAt(i), column.constData());
                QVERIFY2(row.realAt(i) == whole.realAt(i), column.constData());
                QVERIFY2(row.textAt(i) == whole.textAt(i), column.constData());
                QVERIFY2(row.valueAt(i) == whole.at(i), column.constData());
                QCOMPARE(row.columnIndex(whole.columns().at(i)), i);
            }
            // Two ways to look up a column: `indexOf` answers -1 for a name that may be absent,
            // while `columnIndex` throws where the column is required.
            QCOMPARE(row.indexOf(u"missing"), -1);
            QVERIFY_THROWS_EXCEPTION(DatabaseError, row.columnIndex(u"missing"));
            // `size()` is the first index past the end and -1 lies before the start, so both edges
            // of the range are tried.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, row.integerAt(whole.size()));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, row.textAt(-1));
        });
        QCOMPARE(seen, 1);
        QCOMPARE(whole.textAt(2), std::optional<QString>(QStringLiteral("1099511627776")));
        QCOMPARE(whole.integerAt(8), std::optional<qint64>(0)); // an empty text is a text, read as 0

        // Two rows, so that the throwing reader abandons the statement with a row still to come.
        // The later run of the same text must begin at the first row again and give 1 and 2.
        const QString two = QStringLiteral("SELECT 1 AS a UNION ALL SELECT 2");
        auto fails = [](const Db::Cursor &) { throw DatabaseError(QStringLiteral("读不下去"), SQLITE_ABORT); };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, d->forEachRow(two, {}, fails));
        QList<qint64> again;
        QCOMPARE(d->forEachRow(two, {}, [&again](const Db::Cursor &row) { again << *row.integerAt(0); }), 2);
        QCOMPARE(again, (QList<qint64>{1, 2}));
        // The reader passed here throws if it is called, so the result 0 also proves that it is
        // not called for an empty result.
        QCOMPARE(d->forEachRow(QStringLiteral("SELECT 1 WHERE 0"), {}, fails), 0);
    }

    // The statements a connection keeps: a table changed by another connection is read with
    // its new columns, a text kept by one connection reads the other's own rows, a statement
    // whose run failed runs again, and no more than the cache's size are kept.
    void keptStatementsFollowTheSchemaAndTheirConnection() {
        // A second file with a table of the same name, so one SQL text is valid on both
        // connections but has to give different rows.
        const QString other = QFileInfo(_path).dir().filePath(QStringLiteral("other.db"));
        // `Db::open` is used here without the helper, so the test makes the folder itself.
        QDir().mkpath(QFileInfo(_path).absolutePath());
        std::unique_ptr<Db> first = Db::open(_path);
        std::unique_ptr<Db> second = Db::open(_path);
        std::unique_ptr<Db> elsewhere = Db::open(other);
        for (Db *d : {first.get(), elsewhere.get()})
            d->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (x INTEGER UNIQUE)"));
        // Different values, 1 here and 2 in the other file, show which file a kept statement
        // really reads.
        first->exec(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {1});
        elsewhere->exec(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {2});

        const QString all = QStringLiteral("SELECT * FROM t ORDER BY x");
        QCOMPARE(first->query(all).columns(), names({"x"}));
        QCOMPARE(elsewhere->query(all).first().integer(QStringLiteral("x")), 2);

        // The change comes from the other connection to the same file, so `first` is not told. Its
        // kept statement was prepared when the table had one column and has to be prepared again
        // to show `y`.
        second->exec(QStringLiteral("ALTER TABLE t ADD COLUMN y TEXT DEFAULT 'new'"));
        const Rows changed = first->query(all);
        QCOMPARE(changed.columns(), names({"x", "y"}));
        QCOMPARE(changed.first().text(QStringLiteral("y")), QStringLiteral("new"));
        QCOMPARE(elsewhere->query(all).columns(), names({"x"}));

        const QString insert = QStringLiteral("INSERT INTO t (x) VALUES (?)");
        // The value 1 is already there, so the run fails. The next line runs the same text with 3,
        // which works only if the failed statement was reset and its old value replaced.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, first->exec(insert, {1}));
        QCOMPARE(first->exec(insert, {3}), 1);
        QCOMPARE(first->scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);

        // Ten more distinct texts than the cache holds, since the number is part of the SQL.
        // Comparing each result with `i` shows that a statement is not mistaken for another while
        // older ones are dropped.
        for (int i = 0; i < int(Db::statementCacheSize) + 10; ++i)
            QCOMPARE(first->scalar(QStringLiteral("SELECT %1").arg(i)).toInt(), i);
        QCOMPARE(first->cachedStatementCount(), Db::statementCacheSize);
        // The query still works after so many other statements have passed through the cache. The
        // rows are 1 and 3, as the failed insert added nothing.
        QCOMPARE(first->query(all).size(), 2);
    }

    void openWaitsForAnotherConnectionsLock() {
        await(db().database());
        useDocumentsFolder(_folder->documentsPath());
        // A second instance of the application in the middle of a write.
        std::unique_ptr<Db> other = Db::open(_path);
        // An exclusive transaction in rollback-journal mode keeps out readers too, so even reading
        // the version during the open has to wait.
        other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        other->exec(QStringLiteral("INSERT INTO users (username, password) VALUES ('bob', '')"));
        bool released = false;
        // The timer fires on this thread, which is also the one that opened `other`. The await
        // below must therefore keep the event loop turning, or the lock would not be given up.
        QTimer::singleShot(200, [&] {
            other->exec(QStringLiteral("COMMIT"));
            released = true;
        });

        await(db().database());
        // Shows that the open really waited for the COMMIT. Had it finished or failed sooner, the
        // flag would still be false or the await would have thrown.
        QVERIFY(released);
        QCOMPARE(await(db().getCurrentUserId(QStringLiteral("bob"))), std::optional<qint64>(1));
    }

    void readOnlyFileIsRefusedAndLeftUntouched() {
        await(db().database());
        useDocumentsFolder(_folder->documentsPath());
        // An older version, so that an open that went ahead would upgrade, that is write.
        Db::open(_path)->exec(QStringLiteral("PRAGMA user_version = 16"));
        const QFile::Permissions writable = QFile::permissions(_path);
        QVERIFY(QFile::setPermissions(_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Taken after the version was lowered, so the comparison measures what the refused open
        // does and not the test's own preparation.
        const QByteArray before = fileBytes(_path);

        try {
            await(db().database());
            QFAIL("a read-only file was opened");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.code(), SQLITE_READONLY);
            QCOMPARE(e.message(), QStringLiteral("数据库文件是只读的，无法保存数据，请检查文件的写入权限: ") + _path);
            // The text meant for the user is the full message with the path, not a general
            // sentence in its place.
            QCOMPARE(e.userMessage(), e.message());
        }
        QCOMPARE(fileBytes(_path), before);
        QVERIFY(!QFileInfo::exists(_path + QStringLiteral("-journal")));

        // Nothing of the refusal is kept: once writable, the file opens and is upgraded.
        QVERIFY(QFile::setPermissions(_path, writable));
        await(db().database());
        QCOMPARE(queryNow(QStringLiteral("PRAGMA user_version")).first().at(0).toInt(), 20);
    }

    // A file that cannot serve as the books is refused at open with the user's text of what is
    // wrong and what to do, and left exactly as it was: a folder that takes no new file (every
    // write's journal goes there), a file of other bytes, a damaged file. The folder counts as
    // unwritable by its mark too, so the rows hold for root, whom permissions do not stop.
    void unusableFileIsRefusedAtOpenWithTheUsersText_data() {
        // `kind` selects how the file or folder is spoiled. The prefixes `table:` and `column:`
        // carry the name to drop, so a new case of these sorts needs only a row and no new branch.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("folder without write permission") << "folder" << true;
        QTest::newRow("folder without write permission, no file yet") << "folder" << false;
        QTest::newRow("foreign file (random bytes)") << "foreign" << true;
        QTest::newRow("damaged file (pages overwritten)") << "damaged" << true;
        // SQLite files of another program: nothing is written into them.
        QTest::newRow("another program's file with a products table") << "sqlite0" << true;
        QTest::newRow("another program's file at this version") << "sqlite17" << true;
        QTest::newRow("a table of ours without a column") << "column:products.description" << true;
        QTest::newRow("workspaces without the server's origin") << "column:workspaces.server_origin" << true;
        QTest::newRow("the key mark without its key") << "column:workspace_key_mark.lowest_key" << true;
        // Every table of this version is made with the file or its upgrade: one missing was
        // taken away with what it held (the key mark: the keys handed out, which would be given
        // again).
        for (const QString &table : DatabaseSchema::tableNames())
            QTest::addRow("without %s", qPrintable(table)) << QStringLiteral("table:") + table << true;
    }
    void unusableFileIsRefusedAtOpenWithTheUsersText() {
        QFETCH(QString, kind);
        QFETCH(bool, fileExists);
        const QString folder = QFileInfo(_path).absolutePath();
        // The damage is done to a real file of the current version with a user in it, so there is
        // content that could be lost if the open tried to repair or replace it.
        if (fileExists) {
            await(db().database());
            execNow(QStringLiteral("INSERT INTO users (username, password) VALUES ('bob', '')"));
        }
        // Makes the helper let go of its connection before the file is changed from outside, so
        // the second open reads the file as it then is.
        useDocumentsFolder(_folder->documentsPath());
        if (!fileExists)
            QDir().mkpath(folder);
        if (kind == QLatin1String("foreign") || kind == QLatin1String("damaged")) {
            QByteArray bytes = fileBytes(_path);
            QVERIFY(bytes.size() > 4096);
            // Random bytes for the whole file, or all but the 100-byte header.
            const qsizetype from = kind == QLatin1String("foreign") ? 0 : 100;
            for (qsizetype i = from; i < bytes.size(); ++i)
                bytes[i] = char(QRandomGenerator::global()->bounded(256));
            QFile file(_path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // The file is replaced by a valid one whose `products` table has other columns. `sqlite17`
        // also sets a version number, so a plausible version must not be enough to accept the
        // file.
        if (kind == QLatin1String("sqlite0") || kind == QLatin1String("sqlite17")) {
            QVERIFY(QFile::remove(_path));
            const std::unique_ptr<Db> other = Db::open(_path);
            other->exec(QStringLiteral("CREATE TABLE products (code TEXT, label TEXT)"));
            if (kind == QLatin1String("sqlite17"))
                other->exec(QStringLiteral("PRAGMA user_version = 17"));
        } else if (kind.startsWith(QLatin1String("table:"))) {
            // 6 is the length of `table:`, so `table:users` gives `DROP TABLE users`. The 7 below
            // does the same for `column:`.
            Db::open(_path)->exec(QStringLiteral("DROP TABLE ") + kind.mid(6));
        } else if (kind.startsWith(QLatin1String("column:"))) {
            const QStringList dropped = kind.mid(7).split(QLatin1Char('.'));
            // `products.description` is split at the dot into the table and the column to drop.
            Db::open(_path)->exec(QStringLiteral("ALTER TABLE ") + dropped[0] + QStringLiteral(" DROP COLUMN ") + dropped[1]);
        }
        const QFile::Permissions folderRights = QFile::permissions(folder);
        // Read and enter but not write: existing files can still be opened, while no new file,
        // such as a journal, can be made beside them.
        if (kind == QLatin1String("folder"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // A failed check returns from the test at once, so the rights are restored by a guard.
        // Without it the test folder could not be emptied afterwards.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, folderRights); });
        const QByteArray before = fileBytes(_path);

        QString expected;
        if (kind == QLatin1String("folder"))
            expected = QStringLiteral("数据库所在的文件夹不允许写入，无法保存数据，请检查文件夹的写入权限: ") + folder;
        else
            expected = QStringLiteral("数据库文件已损坏或不是本程序的数据库，无法读取。请将该文件移到别处后重新打开（将新建空数据库），"
                                      "再从备份恢复数据: ") +
                       _path;
        try {
            await(db().database());
            QFAIL("an unusable file was opened");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.userMessage(), expected);
            // The reason reaches the user in place of the operation's failure text.
            const ApiError shown = replaceFailure(QStringLiteral("获取产品列表失败"), e);
            QCOMPARE(shown.message, expected);
            QVERIFY(shown.isLocalDatabaseError());
        }
        QCOMPARE(QFileInfo::exists(_path), fileExists);
        QCOMPARE(fileBytes(_path), before);
        QVERIFY(!QFileInfo::exists(_path + QStringLiteral("-journal")));
        // Counts hidden files too, so a leftover of any name in the folder shows up, not just a
        // journal. One file is expected when the database existed and none when it did not.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), fileExists ? 1 : 0);
    }

    // Only the owner may read the books: the folder rwx------, the file and its journal, -wal
    // and -shm files rw-------, whether the file is new or one of an earlier version (0644 in a
    // 0755 folder, with a -wal and -shm left by another connection).
    void filesAreTheOwnersAlone_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("existing 0644 file") << true;
    }
    void filesAreTheOwnersAlone() {
#ifdef Q_OS_WIN
        // The modes checked below are Unix permission bits, so on Windows the test ends here.
        QSKIP("rights are the ACL's on Windows");
#endif
        QFETCH(bool, existing);
        const QString folder = QFileInfo(_path).absolutePath();
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        std::unique_ptr<Db> other;
        if (existing) {
            QVERIFY(QDir().mkpath(folder));
            // `shared` is 0644, and the three execute bits make it 0755 for the folder.
            QVERIFY(QFile::setPermissions(folder, shared | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
            // This connection stays open while the helper opens the file. SQLite normally deletes
            // the `-wal` and `-shm` files when the last connection closes, and then there would be
            // none left to tighten.
            other = Db::open(_path);
            other->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            // Written to, and left without a table: not another program's file.
            other->exec(QStringLiteral("CREATE TABLE earlier (x)"));
            other->exec(QStringLiteral("DROP TABLE earlier"));
            for (const char *suffix : {"", "-wal", "-shm"}) {
                QVERIFY(QFileInfo::exists(_path + QLatin1String(suffix)));
                QVERIFY(QFile::setPermissions(_path + QLatin1String(suffix), shared));
            }
        }
        await(db().database());
        QCOMPARE(fileMode(folder), 0700);
        QCOMPARE(fileMode(_path), 0600);
        if (existing) {
            QCOMPARE(fileMode(_path + QStringLiteral("-wal")), 0600);
            QCOMPARE(fileMode(_path + QStringLiteral("-shm")), 0600);
            // Closed before the job below, because SQLite cannot leave WAL mode while another
            // connection has the file open.
            other.reset();
        }
        // The files SQLite makes itself take the file's mode: the rollback journal of a write
        // under way, then -wal and -shm.
        auto journal = [path = _path](Db &d) {
            d.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            d.exec(QStringLiteral("BEGIN IMMEDIATE"));
            d.exec(QStringLiteral("INSERT INTO users (username, password) VALUES ('bob', '')"));
            // The rollback journal exists only while the write is under way, so its mode is read
            // before the ROLLBACK deletes it.
            const int mode = fileMode(path + QStringLiteral("-journal"));
            // Ends the transaction, since the journal mode cannot change inside one. It also
            // removes `bob`, so the same name can be inserted again in WAL mode without a
            // conflict.
            d.exec(QStringLiteral("ROLLBACK"));
            d.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            d.exec(QStringLiteral("INSERT INTO users (username, password) VALUES ('bob', '')"));
            return QList<int>{mode, fileMode(path + QStringLiteral("-wal")), fileMode(path + QStringLiteral("-shm"))};
        };
        QCOMPARE(await(db().run(journal)), (QList<int>{0600, 0600, 0600}));
    }

    void stoppedWorkerHasRunEveryJobAndRefusesNewOnes() {
        // A worker of its own, apart from the helper's, so it can be stopped without affecting the
        // shared database.
        DatabaseWorker worker;
        QStringList ran;
        // The 50 ms keep this job busy while the next is submitted and `stop` is called, so one
        // job is running and one waiting at that moment.
        QFuture<void> running = worker.submit([&ran] {
            QThread::msleep(50);
            ran << QStringLiteral("running");
        });
        QFuture<int> queued = worker.submit([&ran] {
            ran << QStringLiteral("queued");
            return 2;
        });
        worker.stop();
        // The list is filled on the worker without a lock. It can be read here because `stop`
        // returns only after both jobs have ended, and the order shows that they ran one after the
        // other.
        QCOMPARE(ran, QStringList({QStringLiteral("running"), QStringLiteral("queued")}));
        QVERIFY(running.isFinished());
        QCOMPARE(queued.result(), 2);

        bool ranLate = false;
        QFuture<void> late = worker.submit([&ranLate] { ranLate = true; });
        // A late job gets a future that is already finished and holds an error. A future that
        // stayed unfinished would leave its caller waiting for ever.
        QVERIFY(late.isFinished());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, late.waitForFinished());
        QVERIFY(!ranLate);
        worker.stop(); // a second stop does nothing
    }

    void jobRunningAtExitEndsBeforeTheProcess() {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same test program again. The two arguments lead `main` into `jobAtExit`
        // instead of the tests.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kJobAtExit), _folder->documentsPath()});
        QVERIFY(child.waitForFinished(60000));
        // Exit status and code are checked first, so a crash during the drain is reported as that
        // and not as a missing row.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The helper of this process opens the file here for the first time, after the child has
        // gone. The id 1 is that of the child's single row.
        QCOMPARE(await(db().getCurrentUserId(kWrittenAtExit)), std::optional<qint64>(1));
        // A journal left behind would mean that the child ended in the middle of its write.
        QVERIFY(!QFileInfo::exists(_path + QStringLiteral("-journal")));
    }

    void engineCheckOpensAnInMemoryDatabase() {
        // Called on the class and not on the shared object: the check uses a database in memory
        // and gives back the version text of the SQLite library.
        const QString version = await(DatabaseHelper::checkEngine());
        QVERIFY2(version.startsWith(QStringLiteral("3.")), qPrintable(version));
        QCOMPARE(db().openCountForTests(), 0); // the database file is not opened by it
        QVERIFY(!QFileInfo::exists(_path));
    }

    // The rows of a long list are freed where they are used, not on a later turn of the event
    // loop by whoever let the finished future go last.
    void resultsAreHandedOverNotCopied() {
        // A `shared_ptr` is returned because it counts its holders, which makes a leftover copy
        // visible. The value 7 itself does not matter.
        auto job = [](Db &) { return std::make_shared<int>(7); };
        QCOMPARE(await(holdersAfterAwait(db().run(job))), 1L);
        QCOMPARE(await(holdersAfterAwait(db().transaction(job))), 1L);
        auto work = [](int value) { return std::make_shared<int>(value); };
        // The same rule holds for work that has nothing to do with the database, so the background
        // runner is tested along with the two ways into the helper.
        QCOMPARE(await(holdersAfterAwait(runInBackground(8, work))), 1L);
    }
};

int main(int argc, char **argv) {
    // Decided before the application object below is built, because Qt allows one per process and
    // `jobAtExit` makes its own. Other arguments fall through to Qt Test.
    if (argc == 3 && qstrcmp(argv[1], kJobAtExit) == 0)
        return jobAtExit(argc, argv);
    GuardedApplication<QCoreApplication> app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    return execGuarded<TstDatabaseHelper>(argc, argv);
}
#include "tst_database_helper.moc"
