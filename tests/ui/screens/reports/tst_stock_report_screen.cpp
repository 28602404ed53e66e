// The stock report in a local workspace and against the fake business server: the cards, the
// search as the user types, the supplier dialog, the clear icon, the record history pushed
// from the table icon, a pull and F5, the empty states, failures, a screen closed mid-load and
// ten thousand products.

#include "database_test_support.h"
#include "record_list_driver.h"
#include "screens/products/product_detail_screen.h"
#include "screens/reports/stock_report_list.h"
#include "screens/reports/stock_report_screen.h"
#include "scripted_pickers.h"
#include "services/api_service.h"
#include "utils/detached.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QtTest>

// Drives the stock report screen through its real widgets and compares what its cards, empty
// pages, messages and picker requests hold with records inserted beforehand. A test first sets up
// a workspace and its records, then calls open(), which pushes the screen on the host's navigator
// and by default waits for the first load to end. Supplier choices come from scripted answers,
// which must be queued before the dialog is asked for. Tests of a reload or a failure change the
// data or the server's replies, then wait for loadingEnded before they read the model.
class TstStockReportScreen : public QObject, public ListScreenCase {
    Q_OBJECT

    QPointer<StockReportScreen> _screen;
    ScriptedPickers _pickers;

    // Pass false to look at the screen while its first load still runs; with true, the model can
    // be read as soon as this returns.
    void open(bool wait = true) {
        // An empty navigator first gets a plain page, so that popping the report leaves something
        // below it.
        if (_host->navigator->depth() == 0)
            _host->navigator->push(new QWidget());
        _screen = new StockReportScreen(_pickers.opener());
        _host->navigator->push(_screen);
        _host->show();
        if (wait)
            QTRY_VERIFY(!_screen->isLoading());
    }
    // Reads the model behind the cards, so rows that are scrolled out of view count too. The
    // default role gives the product names.
    QStringList shown(int role = Qt::DisplayRole) const {
        QStringList out;
        QAbstractItemModel *m = _screen->shownProducts();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data(role).toString();
        return out;
    }
    // Takes a copy, so the caller's list keeps its order. Used where a test checks which cards are
    // shown and not their order.
    static QStringList sorted(QStringList list) {
        list.sort();
        return list;
    }
    // The stock and supplier texts of the card of `name`.
    QStringList cardTexts(const QString &name) const {
        QAbstractItemModel *m = _screen->shownProducts();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == name)
                return {m->index(r, 0).data(StockReportModel::StockTextRole).toString(),
                        m->index(r, 0).data(StockReportModel::SupplierRole).toString()};
        // No card of that name gives an empty list, which fails a comparison with the two expected
        // texts.
        return {};
    }
    QLineEdit *search() const { return _screen->findChild<QLineEdit *>(QStringLiteral("searchField")); }
    QAction *clearIcon() const { return _screen->findChild<QAction *>(QStringLiteral("clearSearch")); }
    // Gives title and hint only while the empty page is the current one, and an empty list while
    // the cards or the load failure are shown.
    QStringList emptyState() const {
        QWidget *page = _screen->findChild<QStackedWidget *>(QStringLiteral("listArea"))->currentWidget();
        if (page->objectName() != QLatin1String("emptyState"))
            return {};
        return {page->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
                page->findChild<QLabel *>(QStringLiteral("emptyHint"))->text()};
    }
    // The answer is a row of the wheel counted from 0. It is queued before the click, because the
    // click is what makes the screen ask for it.
    void pickSupplier(std::optional<int> answer) {
        _pickers.wheelAnswers.push_back(answer);
        QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("supplierFilterButton")), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

private slots:
    void cleanup() {
        tearDown();
        // Qt Test runs every slot on the same object, so without fresh pickers the unused answers
        // and recorded requests of one test would reach the next.
        _pickers = ScriptedPickers();
    }

    void searchSupplierAndClear_data() { addStorageModes(); }
    void searchSupplierAndClear() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode, TestServer::FromEnvironment);
        const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("丰收农资"));
        _ws->insertRecord(QStringLiteral("products"), {{"name", "abc肥料"}, {"stock", 12.0}, {"unit", "袋"}});
        // The server refuses a supplier id 0; a local workspace may hold one.
        Json urea{{"name", "尿素"}, {"description", "含 aBc"}, {"stock", 2.5}, {"unit", "公斤"}};
        if (_ws->isLocal())
            urea["supplierId"] = 0;
        _ws->insertRecord(QStringLiteral("products"), urea);
        _ws->insertRecord(QStringLiteral("products"), {{"name", "复合肥"}, {"stock", 1}, {"unit", "件"}, {"supplierId", supplier}});
        open();
        QCOMPARE(sorted(shown()), sorted({"abc肥料", "尿素", "复合肥"}));
        // A whole stock loses its decimals (12.0 reads "12"), while 2.5 below keeps them.
        QCOMPARE(cardTexts(QStringLiteral("abc肥料")), (QStringList{"12 袋", "未分配"}));
        // The stored id 0 belongs to no supplier here and reads "未知"; on the server the product
        // has no id and reads "未分配".
        QCOMPARE(cardTexts(QStringLiteral("尿素")), (QStringList{"2.5 公斤", _ws->isLocal() ? "未知" : "未分配"}));
        QCOMPARE(cardTexts(QStringLiteral("复合肥")), (QStringList{"1 件", "丰收农资"}));
        QVERIFY(!clearIcon()->isVisible());

        // The search ignores case and outer spaces: " ABC " finds "abc肥料" by its name and "尿素" by
        // "aBc" in its description.
        QTest::keyClicks(search(), QStringLiteral(" ABC "));
        QCOMPARE(sorted(shown()), sorted({"abc肥料", "尿素"}));
        QVERIFY(clearIcon()->isVisible());
        search()->setText(QStringLiteral("x").repeated(10000));
        QCOMPARE(emptyState(), (QStringList{"没有匹配的产品", "请尝试其他搜索条件"}));
        clearIcon()->trigger();
        QCOMPARE(search()->text(), QString());
        QCOMPARE(shown().size(), 3);

        // Wheel: 所有供应商, 未分配供应商, 丰收农资.
        pickSupplier(1);
        QCOMPARE(_pickers.wheelRequests.last().title, QStringLiteral("选择供应商"));
        QCOMPARE(_pickers.wheelRequests.last().labels, (QStringList{"所有供应商", "未分配供应商", "丰收农资"}));
        // The filter for unassigned products also takes the local "尿素" with id 0, though its card
        // reads "未知".
        QCOMPARE(sorted(shown()), sorted({"abc肥料", "尿素"}));
        pickSupplier(2);
        // The wheel starts on the choice in force, row 1 from the pick before.
        QCOMPARE(_pickers.wheelRequests.last().startIndex, 1);
        QCOMPARE(shown(), QStringList{"复合肥"});
        // The search field is empty here, so the supplier filter alone is enough to show the icon,
        // and the icon clears that filter as well.
        QVERIFY(clearIcon()->isVisible());
        clearIcon()->trigger();
        QCOMPARE(_screen->selectedSupplierId(), std::nullopt);
        QCOMPARE(shown().size(), 3);
        pickSupplier(2);
        // Row 0, "所有供应商", lifts the filter without the clear icon.
        pickSupplier(0);
        QCOMPARE(shown().size(), 3);
        QVERIFY(!_screen->isFiltering());
    }

    void tableIconPushesTheRecordHistory() {
        setUpWorkspace(StorageMode::Local);
        _ws->insertRecord(QStringLiteral("products"), {{"name", "尿素"}, {"stock", 3}, {"unit", "袋"}});
        open();
        QListView *list = _screen->list();
        const QRect cell = list->visualRect(_screen->shownProducts()->index(0, 0));
        // This point lies on the card but outside its icon, so the report must stay on top.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(30, 30));
        QCOMPARE(_host->navigator->top(), _screen.data());
        // Cards have no child widgets to click, so the icon's place comes from the delegate for
        // the same cell.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, StockReportDelegate::detailIconRect(cell).center());
        auto *detail = qobject_cast<ProductDetailScreen *>(_host->navigator->top());
        QVERIFY(detail);
    }

    // A pull on the cards and F5 reload; a reload keeps the search text.
    void refreshKeepsTheSearch() {
        setUpWorkspace(StorageMode::Local);
        _ws->insertRecord(QStringLiteral("products"), {{"name", "尿素"}, {"stock", 3}, {"unit", "袋"}});
        open();
        const auto reloadBy = [&](auto action) {
            // The spy exists before the action, so a load that ends at once is still counted.
            QSignalSpy ended(_screen.data(), &StockReportScreen::loadingEnded);
            action();
            QTRY_VERIFY(ended.count() >= 1);
        };
        // Inserted behind the open screen: only a reload can bring it in.
        _ws->insertRecord(QStringLiteral("products"), {{"name", "硫酸钾"}, {"stock", 2}, {"unit", "袋"}});
        reloadBy([&] { pull(_screen->list()); });
        QCOMPARE(sorted(shown()), sorted({"尿素", "硫酸钾"}));

        search()->setText(QStringLiteral("肥"));
        QCOMPARE(emptyState(), (QStringList{"没有匹配的产品", "请尝试其他搜索条件"}));
        _ws->insertRecord(QStringLiteral("products"), {{"name", "复合肥"}, {"stock", 1}, {"unit", "件"}});
        reloadBy([&] { QTest::keyClick(_screen->list(), Qt::Key_F5); });
        // "复合肥" is the one name with "肥", so its lone card shows both that the reload read it and
        // that the search still applies.
        QCOMPARE(shown(), QStringList{"复合肥"});
    }

    void emptyWorkspace() {
        setUpWorkspace(StorageMode::Local);
        open();
        QCOMPARE(emptyState(), (QStringList{"暂无产品库存信息", "请先添加产品"}));
    }

    void failureKeepsTheCards() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripted failures");
        _ws->insertRecord(QStringLiteral("products"), {{"name", "尿素"}, {"stock", 3}, {"unit", "袋"}});
        open();
        // Scripted after open(), so the first load has cards to keep. Only the suppliers request
        // fails, yet the whole reload counts as failed.
        _ws->server().script("GET", QStringLiteral("/api/suppliers/all"), FakeReply::error(500, QStringLiteral("服务器出错了")), 2);
        QSignalSpy ended(_screen.data(), &StockReportScreen::loadingEnded);
        detached(_screen->fetchData(true), QString());
        QTRY_VERIFY(ended.count() >= 1);
        QTRY_COMPARE(_host->snack(), QStringLiteral("加载数据失败: 服务器出错了"));
        QCOMPARE(shown(), QStringList{"尿素"});
        auto *bar = _screen->findChild<LoadFailureBar *>();
        QVERIFY(bar->isVisibleTo(_screen));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("加载数据失败: 服务器出错了"));
    }

    // A first load that fails shows why, with "重试", in place of the list: never "暂无产品库存信息".
    // "重试" once the server answers again lists the products.
    void failedFirstLoadShowsTheFailure() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripted failures");
        _ws->insertRecord(QStringLiteral("products"), {{"name", "尿素"}, {"stock", 3}, {"unit", "袋"}});
        _ws->server().script("GET", QStringLiteral("/api/products"), FakeReply::error(500, QStringLiteral("服务器出错了")), -1);
        open();
        auto *area = _screen->findChild<QStackedWidget *>(QStringLiteral("listArea"));
        auto *failed = _screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
        QCOMPARE(area->currentWidget(), failed);
        QCOMPARE(failed->errorLabel()->text(), QStringLiteral("加载数据失败: 服务器出错了"));
        QVERIFY(emptyState().isEmpty());
        // The bar belongs to a failure above kept cards; here there are none, and the page itself
        // tells the reason.
        QVERIFY(!_screen->findChild<LoadFailureBar *>()->isVisibleTo(_screen));
        // The supplier filter says why it has nothing to offer, in place of a wheel of "所有供应商".
        QCoro::waitFor(_screen->showSupplierFilterDialog());
        QVERIFY(_pickers.wheelRequests.isEmpty());
        QTRY_COMPARE(_host->snack(), QStringLiteral("供应商列表未能读取，暂不能按它筛选（加载数据失败: 服务器出错了）"));

        // The script must go before the retry, or the products request would fail again.
        _ws->server().clearScripts();
        QSignalSpy ended(_screen.data(), &StockReportScreen::loadingEnded);
        QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(ended.count() >= 1);
        QCOMPARE(shown(), QStringList{"尿素"});
        QCOMPARE(area->currentWidget(), _screen->list());
        // The wheel opens this time and needs an answer; an empty one chooses nothing.
        _pickers.wheelAnswers.push_back(std::nullopt);
        QCoro::waitFor(_screen->showSupplierFilterDialog());
        QCOMPARE(_pickers.wheelRequests.size(), 1);
    }

    // Ten thousand products: painted cards, no widget per card, while scrolling and searching.
    void tenThousandProducts() {
        setUpWorkspace(StorageMode::Local);
        // One recursive statement counts i from 1 to 10000 and gives each product its number in
        // name, description and stock.
        execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                               "INSERT INTO products (userId, workspaceId, name, description, stock, unit) "
                               "SELECT ?, ?, '产品' || i, '说明' || i, i, '袋' FROM n"),
                {_ws->userId(), _ws->workspaceId()});
        open();
        QCOMPARE(_screen->shownProducts()->rowCount(), 10000);
        // Counted before scrolling and searching; a widget made for a card would raise the later
        // counts.
        const qsizetype widgets = _screen->findChildren<QWidget *>().size();
        _screen->list()->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(_screen->findChildren<QWidget *>().size(), widgets);
        QTest::keyClicks(search(), QStringLiteral("9999"));
        // Among 1 to 10000 only 9999 contains "9999", so one card is left.
        QCOMPARE(shown(), QStringList{"产品9999"});
        QCOMPARE(_screen->findChildren<QWidget *>().size(), widgets);
    }

    void closedMidLoadShowsNothing() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "delays");
        _ws->server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(200));
        // Gives the load a failure to report, so the empty snack at the end shows that a closed
        // screen stays silent.
        _ws->server().script("GET", QStringLiteral("/api/suppliers/all"), FakeReply::error(500, QStringLiteral("失败")), 2);
        open(false);
        // Popping waits until the server has the products request, so the screen closes with the
        // load really under way.
        QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/products")).size(), 1);
        _host->navigator->pop();
        // The QPointer turns null once the popped screen is deleted.
        QTRY_VERIFY(!_screen);
        // The abandoned load has to finish and its events be delivered first; otherwise the check
        // below could run before a late message.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(_host->snack(), QString());
    }
};

QTEST_MAIN(TstStockReportScreen)
#include "tst_stock_report_screen.moc"
