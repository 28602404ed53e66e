// The total sales report in a local workspace and against the fake business server: the nets
// and the average, the filters through the wheel dialogs, the date dialog and the chips, the
// filter sheet, the stored sort order, the table view, undated records, failures, a screen
// closed mid-load and an overtaken load; the wheel picker itself.

#include "record_list_driver.h"
#include "report_screen_driver.h"
#include "reports/total_sales_report.h"
#include "screens/reports/report_table_screen.h"
#include "screens/reports/total_sales_report_screen.h"
#include "services/preferences.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "views/reports/report_filter_sheet.h"
#include "widgets/lists/filter_strip.h"
#include "widgets/pickers/wheel_picker_dialog.h"

#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

class TstTotalSalesReport : public QObject, public ListScreenCase {
    Q_OBJECT

    std::shared_ptr<ScriptedWheels> _wheels;
    QPointer<TotalSalesReportScreen> _screen;
    QTemporaryDir _prefs;

    ListScreenOpener opener() { return ScriptedWheels::answering(_dialogs.opener(), _wheels); }
    void open(bool wait = true) {
        if (_host->navigator->depth() == 0)
            _host->navigator->push(new QWidget());
        _screen = new TotalSalesReportScreen(opener(), systemClock());
        _host->navigator->push(_screen);
        _host->show();
        if (wait)
            QTRY_VERIFY(!_screen->isLoading());
    }
    qint64 sale(const QString &product, double q, std::optional<qint64> customer, std::optional<QString> date, double total) {
        return _ws->insertRecord(QStringLiteral("sales"), goodsFields(product, q, customer, date, total));
    }
    qint64 ret(const QString &product, double q, std::optional<qint64> customer, std::optional<QString> date, double total) {
        return _ws->insertRecord(QStringLiteral("returns"),
                                 goodsFields(product, q, customer, date, total, "returnDate", "totalReturnPrice"));
    }
    QString label(const char *name) const { return shownLabel(_screen, name); }
    bool summaryShown() const { return summaryCardShown(_screen); }
    QStringList cardColumn(int role) const {
        QStringList out;
        for (int i = 0; i < _screen->cards()->rowCount(); ++i)
            out << _screen->cards()->index(i, 0).data(role).toString();
        return out;
    }
    void pickWheel(const char *dialog, std::optional<QString> answer) {
        _wheels->answers.push_back(answer);
        QCoro::waitFor(QString::fromLatin1(dialog) == QLatin1String("product") ? _screen->showProductSelectionDialog()
                                                                               : _screen->showCustomerSelectionDialog());
    }
    // Opens the filter sheet and clicks its button `name`.
    void sheet(const char *name) { clickInReportSheet(_screen, name); }

private slots:
    void init() {
        QVERIFY(_prefs.isValid());
        Preferences::useFileForTests(_prefs.filePath(QStringLiteral("prefs.ini")));
        Preferences::instance().remove(QString::fromLatin1(TotalSalesReportScreen::kSortPreference));
        _wheels = std::make_shared<ScriptedWheels>();
        SnackBar::setDurationScaleForTests(100.0);
    }
    void cleanup() {
        tearDown();
        SnackBar::setDurationScaleForTests(1.0);
    }

    void netsFiltersChipsAndTable_data() { addStorageModes(); }
    void netsFiltersChipsAndTable() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode, TestServer::FromEnvironment);
        _ws->addProduct(QStringLiteral("尿素"), 100, QStringLiteral("袋"));
        _ws->addProduct(QStringLiteral("磷肥"), 100, QStringLiteral("袋"));
        const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        sale(QStringLiteral("尿素"), 10, zhang, QStringLiteral("2024-05-01"), 100);
        ret(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-02"), 20);
        sale(QStringLiteral("磷肥"), 1.5, std::nullopt, QStringLiteral("2024-05-03T09:00:00"), 7);
        open();

        // No filter: no strip, no summary, every record newest first.
        QVERIFY(!_screen->filterStrip()->isVisibleTo(_screen));
        QVERIFY(!summaryShown());
        QCOMPARE(cardColumn(TotalSalesCardModel::ProductRole), (QStringList{"磷肥", "尿素", "尿素"}));
        QCOMPARE(cardColumn(TotalSalesCardModel::QuantityRole), (QStringList{"-1.5 袋", "+2 袋", "-10 袋"}));
        QCOMPARE(cardColumn(TotalSalesCardModel::AmountRole), (QStringList{"+¥7.00", "-¥20.00", "+¥100.00"}));
        QCOMPARE(cardColumn(TotalSalesCardModel::CustomerRole), (QStringList{"未知客户", "未知客户", "张三"}));
        QCOMPARE(label("sortText"), QStringLiteral("排序: 最新在前"));

        // The product through its wheel: "所有产品", then the products in their order.
        pickWheel("product", QStringLiteral("尿素"));
        const QStringList productLabels = _wheels->requests.last().labels;
        QCOMPARE(productLabels.size(), 3);
        QCOMPARE(productLabels.first(), QStringLiteral("所有产品"));
        QCOMPARE(_wheels->requests.last().startIndex, 0);
        QCOMPARE(_screen->filterStrip()->chipTexts(), QStringList{"产品: 尿素"});
        QCOMPARE(label("summaryCount"), QStringLiteral("总记录数: 2"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净销量: -8 袋"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("净销售额: +¥80.00"));
        QCOMPARE(label("summaryAverage"), QStringLiteral("平均单价: ¥10.00/袋"));
        // The entry already chosen starts the wheel and changes nothing.
        pickWheel("product", QStringLiteral("尿素"));
        QCOMPARE(_wheels->requests.last().startIndex, productLabels.indexOf(QStringLiteral("尿素")));
        QCOMPARE(_screen->filteredRecords().size(), 2);

        // The customer, then "所有客户" clears it and its chip.
        pickWheel("customer", QStringLiteral("张三"));
        QCOMPARE(_wheels->requests.last().labels, (QStringList{"所有客户", "张三"}));
        QCOMPARE(_screen->filterStrip()->chipTexts(), (QStringList{"产品: 尿素", "客户: 张三"}));
        QCOMPARE(_screen->filteredRecords().size(), 1);
        pickWheel("customer", QStringLiteral("所有客户"));
        QCOMPARE(_screen->filterStrip()->chipTexts(), QStringList{"产品: 尿素"});
        pickWheel("customer", std::nullopt); // cancelled
        QCOMPARE(_screen->filterStrip()->chipTexts(), QStringList{"产品: 尿素"});

        // The date dialog opens with nothing preselected; the whole end day is held.
        _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2024, 5, 2), QDate(2024, 5, 3)));
        sheet("dateFilterEntry");
        QTRY_COMPARE(_dialogs.rangeRequests.size(), 1);
        QVERIFY(!_dialogs.rangeRequests.first().initial);
        QVERIFY(!_dialogs.rangeRequests.first().preselectLast30Days);
        QCOMPARE(_dialogs.rangeRequests.first().earliest, QDate(2020, 1, 1));
        QCOMPARE(_screen->filterStrip()->chipTexts(), (QStringList{"产品: 尿素", "时间: 2024-05-02 至 2024-05-03"}));
        QCOMPARE(cardColumn(TotalSalesCardModel::DateRole), QStringList{"2024-05-02"});
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净销量: +2 袋"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("净销售额: -¥20.00"));

        // The table view gets the list on screen and the nets.
        QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("tableViewButton")), Qt::LeftButton);
        auto *table = qobject_cast<TotalSalesTableScreen *>(_host->navigator->top());
        QVERIFY(table);
        QCOMPARE(table->table().rowCount(), 1);
        QCOMPARE(table->table().data().totalQuantity, 2.0);
        QCOMPARE(table->table().data().totalAmount, -20.0);
        QCOMPARE(table->table().data().selectedProduct, std::optional<QString>(QStringLiteral("尿素")));
        QCOMPARE(table->table().data().startDate, std::optional<QDate>(QDate(2024, 5, 2)));
        _host->navigator->pop();

        // The date dialog opens on the range; closing the date chip keeps the product.
        _dialogs.rangeAnswers.push_back(std::nullopt);
        sheet("dateFilterEntry");
        QTRY_COMPARE(_dialogs.rangeRequests.size(), 2);
        QVERIFY(_dialogs.rangeRequests.last().initial);
        _screen->filterStrip()->closeChip(1);
        QCOMPARE(_screen->filterStrip()->chipTexts(), QStringList{"产品: 尿素"});
        QCOMPARE(_screen->filteredRecords().size(), 2);

        // A filter that matches nothing, and "清除筛选条件".
        _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2024, 6, 1), QDate(2024, 6, 2)));
        sheet("dateFilterEntry");
        QTRY_COMPARE(_dialogs.rangeRequests.size(), 3);
        QCOMPARE(label("emptyTitle"), QStringLiteral("没有符合条件的记录"));
        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("emptyClearButton")), Qt::LeftButton);
        QCOMPARE(_screen->filteredRecords().size(), 3);
        QVERIFY(!_screen->filterStrip()->isVisibleTo(_screen));
    }

    // The order toggle is stored, reloads in the new order with the filters kept, and the next
    // opening starts in it.
    void sortOrderPreference() {
        setUpWorkspace(StorageMode::Local);
        _ws->addProduct(QStringLiteral("尿素"), 100);
        _ws->addProduct(QStringLiteral("磷肥"), 100);
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
        sale(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-03"), 2);
        sale(QStringLiteral("磷肥"), 3, std::nullopt, QStringLiteral("2024-05-02"), 3);
        Preferences::instance().setBool(QString::fromLatin1(TotalSalesReportScreen::kSortPreference), false);
        open();
        QVERIFY(!_screen->isDescending());
        QCOMPARE(cardColumn(TotalSalesCardModel::DateRole), (QStringList{"2024-05-01", "2024-05-02", "2024-05-03"}));
        pickWheel("product", QStringLiteral("尿素"));
        QSignalSpy loads(_screen.data(), &TotalSalesReportScreen::loadingEnded);
        sheet("sortEntry");
        QTRY_VERIFY(loads.count() >= 1);
        QCOMPARE(Preferences::instance().getBool(QString::fromLatin1(TotalSalesReportScreen::kSortPreference)),
                 std::optional<bool>(true));
        QCOMPARE(cardColumn(TotalSalesCardModel::DateRole), (QStringList{"2024-05-03", "2024-05-01"}));
        QCOMPARE(label("sortText"), QStringLiteral("排序: 最新在前"));
        _host->navigator->pop();
        open();
        QVERIFY(_screen->isDescending());
    }

    // A sale dated "abc" and one without a date: the report loads, their cards say "未知日期",
    // they sort as 1970-01-01 and any date bound drops them.
    void undatedRecords() {
        setUpWorkspace(StorageMode::Local);
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("abc"), 1);
        sale(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-03"), 2);
        sale(QStringLiteral("尿素"), 3, std::nullopt, std::nullopt, 3);
        open();
        QCOMPARE(cardColumn(TotalSalesCardModel::DateRole), (QStringList{"2024-05-03", "未知日期", "未知日期"}));
        _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2020, 1, 1), QDate(2024, 12, 31)));
        sheet("dateFilterEntry");
        QTRY_COMPARE(cardColumn(TotalSalesCardModel::DateRole), QStringList{"2024-05-03"});
    }

    void emptyWorkspaceAndTableWhileLoading() {
        setUpWorkspace(StorageMode::Server);
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(300));
        open(false);
        QVERIFY(_screen->isLoading());
        QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("tableViewButton")), Qt::LeftButton);
        auto *table = qobject_cast<TotalSalesTableScreen *>(_host->navigator->top());
        QVERIFY(table);
        QCOMPARE(table->table().rowCount(), 0);
        _host->navigator->pop();
        QTRY_VERIFY(!_screen->isLoading());
        QCOMPARE(label("emptyTitle"), QStringLiteral("暂无交易记录"));
        QCOMPARE(label("emptyHint"), QStringLiteral("添加销售或退货记录后会显示在这里"));
    }

    // A failed reload keeps the list under a line with its message and "重试"; the retry after
    // the server recovers brings the rows back without the line.
    void failedReadKeepsTheList() {
        setUpWorkspace(StorageMode::Server);
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
        open();
        _ws->server().script("GET", QStringLiteral("/api/returns"), FakeReply::error(400, QStringLiteral("服务器出错了")));
        QSignalSpy loads(_screen.data(), &TotalSalesReportScreen::loadingEnded);
        sheet(ReportFilterSheet::kRefresh);
        QTRY_VERIFY(loads.count() >= 1);
        QTRY_COMPARE(_host->snack(), QStringLiteral("加载数据失败: 服务器出错了"));
        QCOMPARE(_screen->filteredRecords().size(), 1);
        QVERIFY(!_screen->isLoading());
        QCOMPARE(shownFailureBarText(_screen), QStringLiteral("加载数据失败: 服务器出错了"));
        sale(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-02"), 2);
        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("loadFailureRetry")), Qt::LeftButton);
        QTRY_VERIFY(loads.count() >= 2);
        QCOMPARE(shownFailureBarText(_screen), QString());
        QCOMPARE(_screen->filteredRecords().size(), 2);
    }

    // Before any load has read the products and customers, their pickers are not offered as
    // though the workspace had none: the user reads why; once a load reads them, they open.
    void pickersBeforeTheListsWereRead() {
        setUpWorkspace(StorageMode::Server);
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
        _ws->server().script("GET", QStringLiteral("/api/products"), FakeReply::error(400, QStringLiteral("服务器出错了")));
        open();
        for (const char *dialog : {"product", "customer"}) {
            pickWheel(dialog, QStringLiteral("尿素"));
            _wheels->answers.clear();
            QVERIFY(_wheels->requests.isEmpty());
            const QString list = QString::fromLatin1(dialog) == QLatin1String("product") ? QStringLiteral("产品列表")
                                                                                         : QStringLiteral("客户列表");
            QTRY_COMPARE(_host->snack(), list + QStringLiteral("未能读取，暂不能按它筛选（加载数据失败: 服务器出错了）"));
        }

        QSignalSpy loads(_screen.data(), &TotalSalesReportScreen::loadingEnded);
        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("loadFailureRetry")), Qt::LeftButton);
        QTRY_VERIFY(loads.count() >= 1);
        pickWheel("product", std::nullopt);
        QCOMPARE(_wheels->requests.size(), 1);
        QCOMPARE(_wheels->requests.first().labels.first(), QStringLiteral("所有产品"));
    }

    void closedDuringADelayedLoad() {
        setUpWorkspace(StorageMode::Server);
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(200));
        open(false);
        _host->navigator->pop();
        QTRY_VERIFY(!_screen);
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(_host->snack(), QString());
    }

    // A slow load overtaken by a fast one leaves the fast one's rows.
    void overtakenLoadIsDropped() {
        setUpWorkspace(StorageMode::Server);
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
        open(false);
        QSignalSpy loads(_screen.data(), &TotalSalesReportScreen::loadingEnded);
        QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        QVERIFY(_screen->isLoading());
        // Straight into the fake's books: no request whose wait would let the late answer in.
        Json later = goodsFields(QStringLiteral("磷肥"), 2, std::nullopt, QStringLiteral("2024-05-02"), 2);
        later["id"] = _ws->server().state().nextRecordId++;
        _ws->insertRecord(QStringLiteral("sales"), later);
        sheet(ReportFilterSheet::kRefresh);
        QTRY_VERIFY(loads.count() >= 1);
        _ws->server().releaseHeld(); // the first load's answer comes after the refresh's
        QTRY_VERIFY(loads.count() >= 2);
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(cardColumn(TotalSalesCardModel::ProductRole), (QStringList{"磷肥", "尿素"}));
    }

    // 1,000 sales of 0.1 (¥1 each) and a return of 100 (¥10) of the selected product leave a net
    // of exactly nothing: "+0", and no average divided by a residue.
    void tenthsNetToNothing_data() { addStorageModes(); }
    void tenthsNetToNothing() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode);
        _ws->addProduct(QStringLiteral("尿素"), 100, QStringLiteral("袋"));
        // In one statement locally (a row at a time takes a transaction each) and with ids on the
        // server (stored as they are, without a thousand requests).
        if (_ws->isLocal()) {
            execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                   "INSERT INTO sales (id, userId, workspaceId, productName, quantity, saleDate, "
                                   "totalSalePrice) SELECT i, ?, ?, ?, ?, '2024-05-01', 1 FROM n"),
                    {_ws->userId(), _ws->workspaceId(), QStringLiteral("尿素"), 0.1});
        } else {
            for (int i = 0; i < 1000; ++i) {
                Json fields = goodsFields(QStringLiteral("尿素"), 0.1, std::nullopt, QStringLiteral("2024-05-01"), 1);
                fields["id"] = i + 1;
                _ws->insertRecord(QStringLiteral("sales"), fields);
            }
        }
        Json back = goodsFields(QStringLiteral("尿素"), 100, std::nullopt, QStringLiteral("2024-05-02"), 10, "returnDate",
                                "totalReturnPrice");
        back["id"] = 1;
        _ws->insertRecord(QStringLiteral("returns"), back);
        open();
        pickWheel("product", QStringLiteral("尿素"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净销量: +0 袋"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("净销售额: +¥990.00"));
        QCOMPARE(label("summaryAverage"), QString());
    }

    void totals() {
        const auto r = [](const char *type, double q, Json total) {
            return Json{{"type", type}, {"quantity", q}, {"totalPrice", total}};
        };
        const struct {
            QList<Json> records;
            double quantity;
            const char *amount;
        } cases[] = {
            {{r("销售", 10, 100), r("退货", 2, 20)}, -8.0, "80.00"},
            {{r("退货", 2, 20)}, 2.0, "-20.00"},
            {{r("销售", 0.1, 0.1), r("销售", 0.2, 0.2)}, -0.3, "0.30"},
            {{r("退货", 0.1, -0.1), r("退货", 0.2, -0.2)}, 0.3, "0.30"},
            // Nothing left, not the residue 5.55e-17 of binary addition.
            {{r("销售", 0.3, 3), r("退货", 0.1, 1), r("退货", 0.2, 2)}, 0.0, "0.00"},
            {{r("销售", 1, nullptr)}, -1.0, "0.00"},
        };
        for (const auto &c : cases) {
            const TotalSalesReport::Totals t = TotalSalesReport::totals(c.records);
            QCOMPARE(t.netQuantity, c.quantity);
            QCOMPARE(MoneyUtils::formatMoneyValue(t.netAmount), QString::fromUtf8(c.amount));
        }
        // 1,000 sales of 0.1 and a return of 100 leave exactly nothing, not 1e-12.
        QList<Json> tenths(1000, r("销售", 0.1, 1));
        tenths.append(r("退货", 100, 10));
        const TotalSalesReport::Totals none = TotalSalesReport::totals(tenths);
        QCOMPARE(none.netQuantity, 0.0);
        QVERIFY(!std::signbit(none.netQuantity));
        QCOMPARE(MoneyUtils::formatMoneyValue(none.netAmount), QStringLiteral("990.00"));
        QCOMPARE(formatQuantity(-(0.1 + 0.2)), QStringLiteral("-0.3"));
    }

    // The real wheel: it opens on its starting index, "确定" gives the row in the middle,
    // "取消" nothing.
    void wheelPickerDialog() {
        QWidget window;
        window.resize(480, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const bool confirm : {true, false}) {
            std::optional<int> result = -1;
            bool done = false;
            auto run = [&]() -> QCoro::Task<> {
                result = co_await WheelPickerDialog::pick(&window, QStringLiteral("选择客户"),
                                                          {"所有客户", "张三", "李四", "王五"}, 1, Qt::magenta);
                done = true;
            };
            auto task = run();
            WheelPickerDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = window.findChild<WheelPickerDialog *>()) && dialog->isVisible());
            QCOMPARE(dialog->pickedIndex(), 1);
            QCOMPARE(dialog->wheel()->height(), 200);
            dialog->setPickedIndex(3);
            QTest::mouseClick(dialog->findChild<QPushButton *>(confirm ? QStringLiteral("okButton") : QStringLiteral("cancelButton")),
                              Qt::LeftButton);
            QTRY_VERIFY(done);
            QVERIFY(result == (confirm ? std::optional<int>(3) : std::nullopt));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

QTEST_MAIN(TstTotalSalesReport)
#include "tst_total_sales_report.moc"
