// The record list with many records: every sale and product is read (not the first page
// only), cards are painted, never made as widgets, and the list's models pass Qt's model
// checks through loading, searching and resetting.
#include "database_test_support.h"
#include "goods_dialog_driver.h"
#include "record_list_driver.h"
#include "resident_memory.h"
#include "screens/goods_records/goods_list_screen.h"
#include "screens/goods_records/sales_dialog.h"
#include "test_support.h"
#include "utils/background_work.h"
#include "utils/read_all_pages.h"
#include "widget_events.h"

#include <limits>
#include <QAbstractItemModelTester>

class TstRecordListScale : public QObject, public ListScreenCase {
    Q_OBJECT

    void addSales(int from, int to, const QString &product = QStringLiteral("尿素")) {
        if (_ws->isLocal()) {
            // One statement: a row at a time would take a transaction each.
            execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                   "INSERT INTO sales (id, userId, workspaceId, productName, quantity, saleDate, "
                                   "totalSalePrice) SELECT i, ?, ?, ?, 1, date('2020-01-01', '+' || i || ' days'), 1 FROM n"),
                    {from, to, _ws->userId(), _ws->workspaceId(), product});
            return;
        }
        for (int i = from; i <= to; ++i) {
            // Dated newest first by id, so the oldest is the last the repository lists.
            Json f = goodsFields(product, 1, std::nullopt, QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate), 1);
            f["id"] = i;
            _ws->insertRecord(QStringLiteral("sales"), f);
        }
    }

private slots:
    void cleanup() { tearDown(); }

    void everySaleAndProductIsRead_data() { addStorageModes(); }
    void everySaleAndProductIsRead();
    void tenThousandSalesMakeNoWidgetPerRow();
    void modelsPassTheModelTester();
    void aClosedListLeavesNoMemoryBehind();
};

void TstRecordListScale::everySaleAndProductIsRead() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    // Pages of 1,000, so that both lists run past their first page.
    const FullReadPageSize pages(1000);
    const auto dayOfSale = [](int i) { return QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate); };
    // The oldest sale names a product the first page of products would not hold.
    const Json oldest = goodsFields(QStringLiteral("产品1100"), 2, std::nullopt, QStringLiteral("2019-01-01"), 1);
    if (_ws->isLocal()) {
        execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                               "INSERT INTO products (id, userId, workspaceId, name, stock, unit, version, created_at) "
                               "SELECT i, ?, ?, '产品' || i, 50, '袋', 1, datetime('2020-01-01', '+' || i || ' seconds') FROM n"),
                {_ws->userId(), _ws->workspaceId()});
        addSales(2, 1500);
        _ws->insertRecord(QStringLiteral("sales"), oldest);
    } else {
        // Put in place in one import, as a restore does; the server hands out the ids.
        Json products = Json::array();
        for (int i = 1; i <= 1200; ++i)
            products.push_back({{"name", JsonUtils::toStd(QStringLiteral("产品%1").arg(i))}, {"stock", 50}, {"unit", "袋"}});
        Json sales = Json::array({oldest});
        for (int i = 2; i <= 1500; ++i)
            sales.push_back(goodsFields(QStringLiteral("产品1"), 1, std::nullopt, dayOfSale(i), 1)); // a product of the file
        _ws->importRecords(Json::object({{"products", products}, {"sales", sales}}));
    }

    _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener()));
    _host->waitLoaded();
    QCOMPARE(_host->count(), QStringLiteral("共 1500 条记录"));
    QCOMPARE(qobject_cast<GoodsListScreen *>(_host->screen.data())->loadedProducts().size(), 1200);
    // Newest first: the oldest sale is listed last.
    const qint64 oldestId = _host->shownIds().last();
    _host->toggleRecordIdMode();
    _host->search(QString::number(oldestId));
    QCOMPARE(_host->shownIds(), QList<qint64>({oldestId}));
    QCOMPARE(_host->card(oldestId).at(3), QStringLiteral("数量: 2 袋"));

    _host->clickCardButton(oldestId, QStringLiteral("edit"));
    SalesDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shownTopLevel<SalesDialog>()));
    QCOMPARE(dialog->selectedProduct(), std::optional<QString>(QStringLiteral("产品1100")));
    for (QLabel *warning : dialog->findChildren<QLabel *>(QStringLiteral("warningText")))
        QVERIFY2(!warning->isVisible(), qPrintable(warning->text()));
    dialog->reject();
}

void TstRecordListScale::tenThousandSalesMakeNoWidgetPerRow() {
    setUpWorkspace(StorageMode::Server);
    addSales(1, 10);
    _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener(), _dialogs.dialog()));
    _host->waitLoaded();
    QCOMPARE(_host->count(), QStringLiteral("共 10 条记录"));
    const qsizetype widgetsForTen = _host->screen->findChildren<QWidget *>().size();

    addSales(11, 10000);
    reloadWithNoWidgetPerRow(*_host, QStringLiteral("共 10000 条记录"), widgetsForTen);
    _host->search(QStringLiteral("2047-"));
    QVERIFY(_host->shownCount() > 0);
    QCOMPARE(_host->screen->findChildren<QWidget *>().size(), widgetsForTen);
}

void TstRecordListScale::modelsPassTheModelTester() {
    setUpWorkspace(StorageMode::Local);
    addSales(1, 30);
    _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener(), _dialogs.dialog()));
    QAbstractItemModelTester sourceTester(_host->screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester shownTester(_host->screen->shownRecords(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    _host->waitLoaded();
    QCOMPARE(_host->shownCount(), 30);
    _host->search(QStringLiteral("2020-01-1"));
    QCOMPARE(_host->shownCount(), 10);
    _host->toggleRecordIdMode();
    _host->search(QStringLiteral("7"));
    QCOMPARE(_host->shownCount(), 1);
    _host->clickTool("clearFiltersButton");
    QCOMPARE(_host->shownCount(), 30);
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    pull(_host->screen->listView());
    _host->waitLoadings(loadings, 1);
    QCOMPARE(_host->shownCount(), 30);
}

// A list opened again ends where the one before it did: closing it lets go of its records,
// rows and search texts, whatever a pool thread or the database connection kept on the way.
void TstRecordListScale::aClosedListLeavesNoMemoryBehind() {
    if (!residentBytesMeasurable())
        QSKIP("the process's heap use is not measurable here");
    setUpWorkspace(StorageMode::Local);
    addSales(1, 40000);
    // A page under the list, for the list to be closed back to.
    _host->navigator->push(new QWidget());
    auto openAndClose = [this](qint64 *before, qint64 *loaded) {
        if (before)
            *before = residentBytesNow();
        _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener(), _dialogs.dialog()));
        _host->waitLoaded();
        QCOMPARE(_host->shownCount(), 40000);
        // Measured once the pool's work of the loading has ended too.
        backgroundThreadPool().waitForDone();
        QCoreApplication::processEvents();
        if (loaded)
            *loaded = residentBytesNow();
        QVERIFY(_host->navigator->pop());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        backgroundThreadPool().waitForDone();
        QCoreApplication::processEvents();
    };
    // The first openings also load the typefaces and styles and give the pool's threads their
    // heaps, which stay.
    openAndClose(nullptr, nullptr);
    openAndClose(nullptr, nullptr);
    qint64 before = 0;
    QList<qint64> loaded(4);
    openAndClose(&before, &loaded[0]);
    for (int i = 1; i < loaded.size(); ++i)
        openAndClose(nullptr, &loaded[i]);
    const qint64 held = loaded[0] - before;
    QVERIFY2(held > 0, "the open list holds no memory");
    // What a closed list leaves behind, it leaves at every opening; a heap that another test
    // program's load made grow once shows between one pair of openings only.
    qint64 least = std::numeric_limits<qint64>::max();
    for (int i = 1; i < loaded.size(); ++i)
        least = std::min(least, loaded[i] - loaded[i - 1]);
    QVERIFY2(least <= held / 20,
             qPrintable(QStringLiteral("an open list holds %1 KiB; opened again, at least %2 KiB more each time")
                            .arg(held / 1024)
                            .arg(least / 1024)));
}

QTEST_MAIN(TstRecordListScale)
#include "tst_record_list_scale.moc"
