// A local list read page after page: the following pages continue where the last one ended
// (through the paging index, with the count taken once) and hold exactly the rows LIMIT/OFFSET
// gives, also across ties of the sort key, rows without one, and a change between pages.
#include "dual_mode_workspace.h"
#include "repositories/goods_records/sale_repository.h"
#include "test_support.h"
#include "utils/read_all_pages.h"

#include <QtTest>

namespace {

const QString kInOrder = QStringLiteral("SELECT id FROM sales ORDER BY COALESCE(saleDate, created_at) DESC, id DESC");

QList<qint64> idsInOrder() {
    QList<qint64> ids;
    for (const Row &row : queryNow(kInOrder))
        ids << row.integer(QStringLiteral("id")).value_or(0);
    return ids;
}

QList<qint64> idsOf(const QList<Sale> &sales) {
    QList<qint64> ids;
    for (const Sale &s : sales)
        ids << s.id;
    return ids;
}

// Eleven sales: three share a day, two have no date and no creation time (no sort key at
// all), the rest have a date or only a creation time.
void seedSales(const DualModeWorkspace &ws) {
    const QList<std::pair<QVariant, QVariant>> dates{
        {QStringLiteral("2024-03-05"), QStringLiteral("2024-01-01T08:00:00.000")},
        {QVariant(), QVariant()},
        {QStringLiteral("2024-03-05"), QStringLiteral("2024-01-02T08:00:00.000")},
        {QVariant(), QStringLiteral("2024-02-01T08:00:00.000")},
        {QStringLiteral("2024-03-07"), QStringLiteral("2024-01-01T08:00:00.000")},
        {QVariant(), QVariant()},
        {QStringLiteral("2024-03-05"), QStringLiteral("2024-01-03T08:00:00.000")},
        {QStringLiteral("2024-03-01"), QStringLiteral("2024-01-01T08:00:00.000")},
        {QVariant(), QStringLiteral("2024-03-06T08:00:00.000")},
        {QStringLiteral("2024-02-29"), QStringLiteral("2024-01-01T08:00:00.000")},
        {QStringLiteral("2024-03-08"), QStringLiteral("2024-01-01T08:00:00.000")},
    };
    for (const auto &[saleDate, createdAt] : dates)
        execNow(QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity, saleDate, created_at) "
                               "VALUES (?, ?, '尿素', 1, ?, ?)"),
                {ws.userId(), ws.workspaceId(), saleDate, createdAt});
}

} // namespace

class TstLocalPageReader : public QObject {
    Q_OBJECT
private slots:
    // Every page size, from one row a page to more than the list: the pages read in turn hold
    // the list in its order, once each, with one OFFSET read for the whole list, and one COUNT
    // for all the reads (the data did not change in between).
    // Sort keys that another program stored as text that is not valid UTF-8: every page size
    // still reads each row once, in the list's order.
    void keysThatAreNotUtf8ReadEveryRowOnce() {
        DualModeWorkspace ws(StorageMode::Local);
        seedSales(ws);
        execNow(QStringLiteral("UPDATE sales SET saleDate = CAST(X'FF3230323401' || CAST(id AS TEXT) AS TEXT) "
                               "WHERE saleDate IS NOT NULL AND id % 2 = 0"));
        const QList<qint64> expected = idsInOrder();
        QCOMPARE(expected.size(), 11);
        for (int pageSize : {1, 2, 3, 4}) {
            SaleRepository repo;
            QList<qint64> read;
            for (int page = 1;; ++page) {
                const PaginatedResponse<Sale> current = await(repo.getSales(page, pageSize));
                read << idsOf(current.items);
                if (current.items.size() < pageSize || page > 20)
                    break;
            }
            QCOMPARE(read, expected);
        }
    }

    void followingPagesContinueTheList() {
        DualModeWorkspace ws(StorageMode::Local);
        seedSales(ws);
        const QList<qint64> expected = idsInOrder();
        QCOMPARE(expected.size(), 11);
        const QList<int> pageSizes{1, 2, 3, 4, 11, 12};
        StatementLog log;
        for (int pageSize : pageSizes) {
            SaleRepository repo;
            QList<qint64> read;
            for (int page = 1;; ++page) {
                const PaginatedResponse<Sale> current = await(repo.getSales(page, pageSize));
                QCOMPARE(current.total, 11);
                read << idsOf(current.items);
                if (current.items.size() < pageSize)
                    break;
            }
            QCOMPARE(read, expected);
        }
        QCOMPARE(log.containing(QStringLiteral("OFFSET")).size(), pageSizes.size());
        QCOMPARE(log.containing(QStringLiteral("COUNT(*)")).size(), 1);
    }

    // The continuing statements read the paging index in its order, without sorting the table,
    // and the rest of the last key's rows is entered at the last row read, not at the key's
    // first: rows that share a date would otherwise be walked again on every page.
    void continuationUsesThePagingIndex() {
        DualModeWorkspace ws(StorageMode::Local);
        seedSales(ws);
        SaleRepository repo;
        await(repo.getSales(1, 3));
        StatementLog log;
        await(repo.getSales(2, 3));
        const QStringList continued = log.containing(QStringLiteral("ORDER BY"));
        QVERIFY(!continued.isEmpty());
        QStringList plans;
        for (const QString &statement : continued) {
            QVariantList nulls;
            for (qsizetype i = 0; i < statement.count(QLatin1Char('?')); ++i)
                nulls << QVariant();
            QStringList plan;
            for (const Row &row : queryNow(QStringLiteral("EXPLAIN QUERY PLAN ") + statement, nulls))
                plan << row.text(QStringLiteral("detail")).value_or(QString());
            QVERIFY2(plan.join(' ').contains(QStringLiteral("idx_sales_paging")), qPrintable(plan.join(' ')));
            QVERIFY2(!plan.join(' ').contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan.join(' ')));
            plans << plan.join(' ');
        }
        QVERIFY2(plans.first().contains(QStringLiteral("=? AND id<?")), qPrintable(plans.first()));
    }

    // A change between two pages (a sale added before the end of page 1, one deleted) makes
    // the next page what LIMIT/OFFSET gives on the changed list, with its new count; pages
    // asked out of turn likewise.
    void changedListOrPageOutOfTurnReadsAfresh() {
        DualModeWorkspace ws(StorageMode::Local);
        seedSales(ws);
        SaleRepository repo;
        await(repo.getSales(1, 3));
        execNow(QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity, saleDate) VALUES (?, ?, '尿素', 1, '2024-12-31')"),
                {ws.userId(), ws.workspaceId()});
        PaginatedResponse<Sale> page2 = await(repo.getSales(2, 3));
        QCOMPARE(idsOf(page2.items), idsInOrder().mid(3, 3));
        QCOMPARE(page2.total, 12);

        execNow(QStringLiteral("DELETE FROM sales WHERE id = ?"), {idsInOrder().first()});
        const PaginatedResponse<Sale> page3 = await(repo.getSales(3, 3));
        QCOMPARE(idsOf(page3.items), idsInOrder().mid(6, 3));
        QCOMPARE(page3.total, 11);
        const PaginatedResponse<Sale> again = await(repo.getSales(2, 3));
        QCOMPARE(idsOf(again.items), idsInOrder().mid(3, 3));
    }

    // readAllPages over the local list: every sale in order, also when several pages are in
    // flight at once.
    void wholeListThroughReadAllPages() {
        DualModeWorkspace ws(StorageMode::Local);
        seedSales(ws);
        SaleRepository repo;
        auto readPage = [&repo](int page) { return repo.getSales(page, 2); };
        StatementLog log;
        const AllRecords<Sale> all = await(readAllPages(readPage, 2));
        QCOMPARE(idsOf(all.items), idsInOrder());
        QCOMPARE(all.total, 11);
        QCOMPARE(log.containing(QStringLiteral("COUNT(*)")).size(), 1);
        QCOMPARE(log.containing(QStringLiteral("OFFSET")).size(), 1);
    }

    // Pages whose jobs reach the worker out of turn (page 4 before 3 before 2) are still read
    // by key, each once and in the list's order; a page kept for its own job is not served
    // once the data has changed, and a first page read again starts afresh.
    void pagesOutOfTurnAreReadByKey() {
        DualModeWorkspace ws(StorageMode::Local);
        seedSales(ws);
        const QList<qint64> expected = idsInOrder();
        SaleRepository repo;
        StatementLog log;
        QCOMPARE(idsOf(await(repo.getSales(1, 2)).items), expected.mid(0, 2));
        QCoro::Task<PaginatedResponse<Sale>> page4 = repo.getSales(4, 2);
        QCoro::Task<PaginatedResponse<Sale>> page3 = repo.getSales(3, 2);
        QCoro::Task<PaginatedResponse<Sale>> page2 = repo.getSales(2, 2);
        QCOMPARE(idsOf(await(std::move(page4)).items), expected.mid(6, 2));
        QCOMPARE(idsOf(await(std::move(page3)).items), expected.mid(4, 2));
        const PaginatedResponse<Sale> second = await(std::move(page2));
        QCOMPARE(idsOf(second.items), expected.mid(2, 2));
        QCOMPARE(second.total, 11);
        QCOMPARE(log.containing(QStringLiteral("OFFSET")).size(), 1);
        QCOMPARE(log.containing(QStringLiteral("COUNT(*)")).size(), 1);

        // Page 6 reads page 5 ahead; a sale added before page 5's own turn changes the list.
        QCOMPARE(idsOf(await(repo.getSales(6, 2)).items), expected.mid(10, 2));
        execNow(QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity, saleDate) VALUES (?, ?, '尿素', 1, '2024-12-31')"),
                {ws.userId(), ws.workspaceId()});
        const PaginatedResponse<Sale> fifth = await(repo.getSales(5, 2));
        QCOMPARE(idsOf(fifth.items), idsInOrder().mid(8, 2));
        QCOMPARE(fifth.total, 12);
    }

    // A page kept ahead as sales goes to the job of the sales' own page, never to a read of the
    // same list in another form (the goods lists' shared records, or plain rows), which reads
    // its page for itself; each still gets the list's rows in order.
    void pagesKeptAheadGoOnlyToTheirOwnForm() {
        DualModeWorkspace ws(StorageMode::Local);
        seedSales(ws);
        const QList<qint64> expected = idsInOrder();
        SaleRepository repo;
        QCOMPARE(idsOf(await(repo.getSales(1, 3)).items), expected.mid(0, 3));
        QCOMPARE(idsOf(await(repo.getSales(3, 3)).items), expected.mid(6, 3)); // page 2 kept ahead
        QList<qint64> records;
        for (const StockRecord &r : await(repo.getRecords(1, 3)).items)
            records << r.id;
        for (const StockRecord &r : await(repo.getRecords(2, 3)).items)
            records << r.id;
        QCOMPARE(records, expected.mid(0, 6));
        QCOMPARE(idsOf(await(repo.getSales(2, 3)).items), expected.mid(3, 3));
    }
};

QTEST_GUILESS_MAIN(TstLocalPageReader)
#include "tst_local_page_reader.moc"
