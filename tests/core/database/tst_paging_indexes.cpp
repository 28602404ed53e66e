// The indexes the record lists page through: every list's page statement, as the repository
// runs it, is read from its index instead of sorting the table, and existing files get the
// indexes when opened without any other change.
#include "database/database_schema.h"
#include "dual_mode_workspace.h"
#include "repositories/audit_log_repository.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/products/product_repository.h"
#include "test_support.h"

#include <QtTest>

namespace {

// The query plan of a statement, its lines joined; the placeholders are bound to NULL.
QString planOf(const QString &sql) {
    QVariantList nulls;
    for (qsizetype i = 0; i < sql.count(QLatin1Char('?')); ++i)
        nulls.append(QVariant());
    QStringList lines;
    for (const Row &row : queryNow(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, nulls))
        lines << row.text(QStringLiteral("detail")).value_or(QString());
    return lines.join(QStringLiteral(" | "));
}

QStringList tableStatements() {
    QStringList tables;
    for (const Row &row : queryNow(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        tables << row.text(QStringLiteral("sql")).value_or(QString());
    return tables;
}

} // namespace

using ListRead = std::function<void()>;
Q_DECLARE_METATYPE(ListRead)

class TstPagingIndexes : public QObject {
    Q_OBJECT
private slots:
    void pageStatementsUseTheirIndex_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<ListRead>("read");
        QTest::newRow("sales") << "sales" << ListRead([] { SaleRepository r; await(r.getSales(3, 50)); });
        QTest::newRow("purchases") << "purchases" << ListRead([] { PurchaseRepository r; await(r.getPurchases(3, 50)); });
        QTest::newRow("returns") << "returns" << ListRead([] { ReturnRepository r; await(r.getReturns(3, 50)); });
        QTest::newRow("income") << "income" << ListRead([] { IncomeRepository r; await(r.getIncomes(3, 50)); });
        QTest::newRow("remittance") << "remittance" << ListRead([] { RemittanceRepository r; await(r.getRemittances(3, 50)); });
        QTest::newRow("products") << "products" << ListRead([] { ProductRepository r; await(r.getProducts(3, 50)); });
        QTest::newRow("operation_logs") << "operation_logs" << ListRead([] { AuditLogRepository r; await(r.getAuditLogs(3, 50)); });
    }
    void pageStatementsUseTheirIndex() {
        QFETCH(QString, table);
        QFETCH(ListRead, read);
        DualModeWorkspace ws(StorageMode::Local);
        StatementLog log;
        read();
        const QStringList pages = log.containing(QStringLiteral("ORDER BY")).filter(QStringLiteral(" FROM ") + table + QLatin1Char(' '));
        QCOMPARE(pages.size(), 1);
        const QString plan = planOf(pages.first());
        QVERIFY2(plan.contains(QStringLiteral("idx_%1_paging").arg(table)), qPrintable(plan));
        QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan));
    }

    // Files written before the indexes existed get them at open: no table, row or version
    // changes. A file of an earlier version that lacks a table or an index of a new file gets
    // it from its upgrade, and the indexes of that table with it.
    void existingFileGetsTheIndexes_data() {
        QTest::addColumn<QString>("missingTable");
        QTest::addColumn<QString>("missingIndex");
        QTest::newRow("whole schema") << QString() << QString();
        QTest::newRow("without returns") << QStringLiteral("returns") << QString();
        QTest::newRow("without the audit log's time index") << QString() << QStringLiteral("idx_operation_logs_operation_time");
    }
    void existingFileGetsTheIndexes() {
        QFETCH(QString, missingTable);
        QFETCH(QString, missingIndex);
        DatabaseTestFolder folder;
        QStringList fixture;
        for (const QString &table : DatabaseSchema::tableNames())
            if (table != missingTable)
                fixture << DatabaseSchema::createTable(table, DatabaseSchema::Create::Plain);
        for (const DatabaseSchema::Index &index : DatabaseSchema::operationLogIndexList())
            if (index.name != missingIndex)
                fixture << index.statement;
        fixture << QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity, saleDate) VALUES (1, 2, '尿素', 3, '2024-03-05')");
        writeFixture(folder.databasePath(), fixture, 17);
        // The shape of the tables before the open, read through a plain connection.
        QStringList tablesBefore;
        {
            std::unique_ptr<Db> plain = Db::open(folder.databasePath());
            for (const Row &row : plain->query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name")))
                tablesBefore << row.text(QStringLiteral("sql")).value_or(QString());
        }

        await(DatabaseHelper::instance().database());

        QStringList expected;
        for (const DatabaseSchema::Index &index : DatabaseSchema::indexes())
            expected << index.name;
        QStringList indexes = schemaNames(QStringLiteral("index"));
        expected.sort();
        indexes.sort();
        QCOMPARE(indexes, expected);
        QStringList tables = tableStatements();
        if (!missingTable.isEmpty()) {
            QVERIFY(schemaNames().contains(missingTable));
            tables.removeIf([&](const QString &sql) { return sql.startsWith(QStringLiteral("CREATE TABLE ") + missingTable + QLatin1Char(' ')); });
        }
        QCOMPARE(tables, tablesBefore);
        QCOMPARE(queryNow(QStringLiteral("PRAGMA user_version")).first().at(0).toInt(), 20);
        QCOMPARE(queryNow(QStringLiteral("SELECT COUNT(*) FROM sales")).first().at(0).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstPagingIndexes)
#include "tst_paging_indexes.moc"
