// The sales, returns and purchase reports in a local workspace and against a business server
// (the cases whose records are made through the API meet the suite's server, the others the
// fake): the empty states, the date order with undated records and its stored preference, the
// purchase report's kinds and cash directions, the filters through the sheet, the wheels, the
// date dialog, the band and its chips, the reload that keeps them, failures, a screen closed
// mid-load, overlapping loads, the table view and a list past one page.

#include "book_fixtures/current_record.h"
#include "record_list_driver.h"
#include "report_screen_driver.h"
#include "repositories/parties/customer_repository.h"
#include "screens/reports/record_report_screen.h"
#include "screens/reports/report_table_screen.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "widgets/lists/filter_strip.h"

#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

using Kind = RecordReportVariant::Kind;
Q_DECLARE_METATYPE(Kind)

class TstRecordReports : public QObject, public ListScreenCase {
    Q_OBJECT

    std::shared_ptr<ScriptedWheels> _wheels;
    QPointer<RecordReportScreen> _screen;
    QTemporaryDir _prefs;

    void open(Kind kind, bool wait = true) {
        if (_host->navigator->depth() == 0)
            _host->navigator->push(new QWidget());
        const ListScreenOpener opener = ScriptedWheels::answering(_dialogs.opener(), _wheels);
        if (kind == Kind::sales)
            _screen = new SalesReportScreen(opener, systemClock());
        else if (kind == Kind::returns)
            _screen = new ReturnsReportScreen(opener, systemClock());
        else
            _screen = new PurchaseReportScreen(opener, systemClock());
        _host->navigator->push(_screen);
        _host->show();
        if (wait)
            waitLoaded();
    }
    void waitLoaded() { QTRY_VERIFY(!_screen->isLoading()); }
    // Records are stored as they stand, past the server's rules (an id of their own), so that
    // they may lack a date, carry one that cannot be read or name a party that has gone.
    qint64 _nextId = 1;
    qint64 store(const char *collection, Json fields) {
        fields["id"] = _nextId++;
        return _ws->insertRecord(QString::fromLatin1(collection), fields);
    }
    qint64 sale(const QString &product, double q, std::optional<qint64> customer, std::optional<QString> date,
                std::optional<double> total) {
        return store("sales", goodsFields(product, q, customer, date, total));
    }
    // Made as any client makes it: a row locally, on a server through the API, which hands out
    // the id and moves the stock.
    qint64 madeSale(const QString &product, double q, std::optional<qint64> customer, std::optional<QString> date,
                    std::optional<double> total) {
        return _ws->insertRecord(QStringLiteral("sales"), goodsFields(product, q, customer, date, total));
    }
    qint64 purchase(const QString &product, double q, std::optional<qint64> supplier, std::optional<QString> date,
                    double total) {
        Json f = goodsFields(product, q, std::nullopt, date, total, "purchaseDate", "totalPurchasePrice");
        f.erase("customerId");
        f["supplierId"] = supplier ? Json(*supplier) : Json();
        return store("purchases", f);
    }
    QString label(const char *name) const { return shownLabel(_screen, name); }
    QStringList column(int role) const {
        QStringList out;
        for (int i = 0; i < _screen->cards()->rowCount(); ++i)
            out << _screen->cards()->index(i, 0).data(role).toString();
        return out;
    }
    QStringList chips() const { return _screen->filterStrip()->chipTexts(); }
    // Chooses the sheet's entry `entry`, whose wheel is turned to `answer` and confirmed.
    void pick(const char *entry, std::optional<QString> answer) {
        const qsizetype asked = _wheels->requests.size();
        _wheels->answers.push_back(answer);
        clickInReportSheet(_screen, entry);
        QTRY_COMPARE(_wheels->requests.size(), asked + 1);
    }
    void pickRange(std::optional<DayRange> answer) {
        const qsizetype asked = _dialogs.rangeRequests.size();
        _dialogs.rangeAnswers.push_back(answer);
        clickInReportSheet(_screen, "dateFilterEntry");
        QTRY_COMPARE(_dialogs.rangeRequests.size(), asked + 1);
    }
    // The texts of the sheet's labels; the sheet is closed again.
    QStringList sheetTexts() {
        ReportFilterSheet *sheet = openReportSheet(_screen);
        QStringList out;
        for (QLabel *l : sheet->findChildren<QLabel *>())
            out << l->text();
        for (QPushButton *b : sheet->findChildren<QPushButton *>())
            out << b->text();
        sheet->reject();
        [] { QTRY_VERIFY(!shownReportSheet()); }();
        return out;
    }
    void click(const char *name) { QTest::mouseClick(_screen->findChild<QAbstractButton *>(QString::fromLatin1(name)), Qt::LeftButton); }

private slots:
    void init() {
        QVERIFY(_prefs.isValid());
        Preferences::useFileForTests(_prefs.filePath(QStringLiteral("prefs.ini")));
        for (const char *key : {"sales_sort_descending", "returns_sort_descending", "purchases_sort_descending"})
            Preferences::instance().remove(QString::fromLatin1(key));
        _wheels = std::make_shared<ScriptedWheels>();
        _nextId = 1;
        SnackBar::setDurationScaleForTests(100.0);
    }
    void cleanup() {
        tearDown();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // The route builds each report; an empty workspace shows its own texts, no button, no
    // summary, no band, and the sheet offers no "清除所有筛选条件".
    void emptyWorkspace_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
            const QByteArray m = storageModeName(mode).toLatin1();
            QTest::newRow(m + " sales") << mode << QStringLiteral("/sales_report") << QStringLiteral("暂无销售记录")
                                        << QStringLiteral("添加销售记录后会显示在这里");
            QTest::newRow(m + " returns") << mode << QStringLiteral("/returns_report") << QStringLiteral("暂无退货记录")
                                          << QStringLiteral("添加退货记录后会显示在这里");
            QTest::newRow(m + " purchases") << mode << QStringLiteral("/purchase_report") << QStringLiteral("暂无采购记录")
                                            << QStringLiteral("添加采购记录后会显示在这里");
        }
    }
    void emptyWorkspace() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, route);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        setUpWorkspace(mode, TestServer::FromEnvironment);
        _host->navigator->push(new QWidget());
        QVERIFY(_host->navigator->pushNamed(route));
        _screen = qobject_cast<RecordReportScreen *>(_host->navigator->top());
        QVERIFY(_screen);
        _host->show();
        waitLoaded();
        QCOMPARE(label("emptyTitle"), title);
        QCOMPARE(label("emptyHint"), hint);
        QVERIFY(!_screen->findChild<QPushButton *>(QStringLiteral("emptyClearButton"))->isVisibleTo(_screen));
        QVERIFY(!summaryCardShown(_screen));
        QVERIFY(!_screen->filterStrip()->isVisibleTo(_screen));
        QVERIFY(!sheetTexts().contains(QStringLiteral("清除所有筛选条件")));
    }

    // Newest first with the undated and the unreadable last; the toggle stores the order,
    // reloads and shows the reverse; the next opening keeps it.
    void sortOrderAndUndated_data() { addStorageModes(); }
    void sortOrderAndUndated() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode);
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-02"), 1);
        sale(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-01"), 2);
        sale(QStringLiteral("尿素"), 3, std::nullopt, std::nullopt, 3);
        const qint64 bad = sale(QStringLiteral("尿素"), 4, std::nullopt, QStringLiteral("abc"), 4);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("销售统计: 记录 %1 的日期无法读取: abc").arg(bad)));
        open(Kind::sales);
        QCOMPARE(column(RecordReportCardModel::DateRole), (QStringList{"2024-05-02", "2024-05-01", "未知日期", "未知日期"}));
        QCOMPARE(label("sortText"), QStringLiteral("排序: 最新在前"));
        QVERIFY(sheetTexts().contains(QStringLiteral("当前: 最新在前")));

        QSignalSpy loads(_screen.data(), &RecordReportScreen::loadingEnded);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("销售统计: 记录 %1 的日期无法读取: abc").arg(bad)));
        clickInReportSheet(_screen, "sortEntry");
        QTRY_COMPARE(label("sortText"), QStringLiteral("排序: 最早在前"));
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("sales_sort_descending")), std::optional<bool>(false));
        QTRY_VERIFY(loads.count() >= 1);
        QCOMPARE(column(RecordReportCardModel::DateRole), (QStringList{"未知日期", "未知日期", "2024-05-01", "2024-05-02"}));
        QVERIFY(sheetTexts().contains(QStringLiteral("当前: 最早在前")));

        _host->navigator->pop();
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("销售统计: 记录 %1 的日期无法读取: abc").arg(bad)));
        open(Kind::sales);
        QVERIFY(!_screen->isDescending());
        QCOMPARE(label("sortText"), QStringLiteral("排序: 最早在前"));
        QCOMPARE(column(RecordReportCardModel::DateRole).last(), QStringLiteral("2024-05-02"));
    }

    // Kinds, signs and colours of purchases and returns to the supplier, the net summary, the
    // average of a negative net and none of a zero net, the supplier's dialog and chip, and the
    // table view's ten values.
    void purchaseReport_data() { addStorageModes(); }
    void purchaseReport() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode);
        _ws->addProduct(QStringLiteral("尿素"), 100, QStringLiteral("袋"));
        _ws->addProduct(QStringLiteral("农药"), 100, QStringLiteral("瓶"));

        _ws->addProduct(QStringLiteral("种子"), 100, QStringLiteral("袋"));
        const qint64 green = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿源"));
        purchase(QStringLiteral("尿素"), 5, green, QStringLiteral("2024-05-05"), 100);
        purchase(QStringLiteral("尿素"), -2, green, QStringLiteral("2024-05-04"), -40);
        purchase(QStringLiteral("种子"), 0, std::nullopt, QStringLiteral("2024-05-03"), 0);
        purchase(QStringLiteral("农药"), -4, 999, QStringLiteral("2024-05-02"), -20);
        open(Kind::purchases);

        QCOMPARE(column(RecordReportCardModel::KindRole), (QStringList{"采购", "退货", "采购", "退货"}));
        QCOMPARE(column(RecordReportCardModel::QuantityRole), (QStringList{"+5", "-2", "+0", "-4"}));
        QCOMPARE(column(RecordReportCardModel::AmountRole), (QStringList{"-¥100.00", "+¥40.00", "+¥0.00", "+¥20.00"}));
        QCOMPARE(column(RecordReportCardModel::PartyRole),
                 (QStringList{"供应商: 绿源", "供应商: 绿源", "供应商: 未知供应商", "供应商: 未知供应商"}));
        const auto colour = [this](int row, int role) { return _screen->cards()->index(row, 0).data(role).value<QColor>(); };
        QCOMPARE(colour(0, RecordReportCardModel::AmountColourRole), MaterialColors::green.shade(700));
        QCOMPARE(colour(1, RecordReportCardModel::AmountColourRole), MaterialColors::red.shade(700));
        QCOMPARE(colour(2, RecordReportCardModel::AmountColourRole), MaterialColors::red.shade(700));
        QCOMPARE(colour(1, RecordReportCardModel::KindColourRole), MaterialColors::red.shade(700));
        QCOMPARE(colour(2, RecordReportCardModel::KindColourRole), MaterialColors::green.shade(700));

        pick("productFilterEntry", QStringLiteral("尿素"));
        QCOMPARE(label("summaryCount"), QStringLiteral("总记录数: 2"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净数量: +3 袋"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("总采购额: -¥60.00"));
        QCOMPARE(label("summaryAverage"), QStringLiteral("平均单价: ¥20.00/袋"));

        // The supplier through its own texts.
        QVERIFY(sheetTexts().contains(QStringLiteral("按供应商筛选")));
        pick("customerFilterEntry", QStringLiteral("绿源"));
        QCOMPARE(_wheels->requests.last().title, QStringLiteral("选择供应商"));
        QCOMPARE(_wheels->requests.last().labels, (QStringList{"所有供应商", "绿源"}));
        QCOMPARE(chips(), (QStringList{"产品: 尿素", "供应商: 绿源"}));
        pickRange(DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31)));
        QCOMPARE(_dialogs.rangeRequests.last().accent, MaterialColors::green.primary());

        // The table receives the shown records and the totals as summed, without display signs.
        click("tableViewButton");
        auto *table = qobject_cast<PurchaseTableScreen *>(_host->navigator->top());
        QVERIFY(table);
        const ReportTableData &data = table->table().data();
        QCOMPARE(data.records.size(), 2);
        QCOMPARE(data.records.first().value("totalPurchasePrice", 0.0), 100.0);
        QCOMPARE(data.records.first().value("supplierId", qint64(0)), green);
        QCOMPARE(data.parties.size(), 1);
        QCOMPARE(data.products.size(), 3);
        QCOMPARE(data.totalQuantity, 3.0);
        QCOMPARE(data.totalAmount, 60.0);
        QCOMPARE(data.selectedProduct, std::optional<QString>(QStringLiteral("尿素")));
        QCOMPARE(data.selectedPartyId, std::optional<qint64>(green));
        QCOMPARE(data.startDate, std::optional<QDate>(QDate(2024, 5, 1)));
        QCOMPARE(data.endDate, std::optional<QDate>(QDate(2024, 5, 31)));
        QCOMPARE(data.partyModels.size(), 1);
        _host->navigator->pop();

        // A negative net shows the magnitude of its average; a zero net shows none.
        click("clearAllFiltersButton");
        pick("productFilterEntry", QStringLiteral("农药"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净数量: -4 瓶"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("总采购额: +¥20.00"));
        QCOMPARE(label("summaryAverage"), QStringLiteral("平均单价: ¥5.00/瓶"));
        pick("productFilterEntry", QStringLiteral("种子"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净数量: +0 袋"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("总采购额: +¥0.00"));
        QCOMPARE(label("summaryAverage"), QString());
    }

    // Purchases of 0.1 and 0.2 and a return of 0.3 leave nothing: the net reads "+0", not a
    // residue of binary addition, and no average is divided out of it; the table gets 0.
    void netOfTenthsIsZero() {
        setUpWorkspace(StorageMode::Local);
        _ws->addProduct(QStringLiteral("钾肥"), 100, QStringLiteral("斤"));
        purchase(QStringLiteral("钾肥"), 0.1, std::nullopt, QStringLiteral("2024-05-01"), 10);
        purchase(QStringLiteral("钾肥"), 0.2, std::nullopt, QStringLiteral("2024-05-02"), 20);
        purchase(QStringLiteral("钾肥"), -0.3, std::nullopt, QStringLiteral("2024-05-03"), -30);
        open(Kind::purchases);
        pick("productFilterEntry", QStringLiteral("钾肥"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净数量: +0 斤"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("总采购额: +¥0.00"));
        QCOMPARE(label("summaryAverage"), QString());
        click("tableViewButton");
        auto *table = qobject_cast<PurchaseTableScreen *>(_host->navigator->top());
        QVERIFY(table);
        QCOMPARE(table->table().data().totalQuantity, 0.0);
        QVERIFY(table->table().csvText(QStringLiteral("李四"), systemClock()).contains(QStringLiteral("\n净数量,0\n")));
    }

    // 100 purchases of 0.1 make a net of 10, not 9.99999999999998, in the summary, the average
    // divided out of it, the table and its CSV.
    void manyTenthsMakeWhole_data() { addStorageModes(); }
    void manyTenthsMakeWhole() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode, TestServer::FromEnvironment);
        _ws->addProduct(QStringLiteral("钾肥"), 100, QStringLiteral("袋"));
        Json tenth = goodsFields(QStringLiteral("钾肥"), 0.1, std::nullopt, QStringLiteral("2024-05-01"), 1, "purchaseDate",
                                 "totalPurchasePrice");
        tenth.erase("customerId");
        for (int i = 0; i < 100; ++i)
            _ws->insertRecord(QStringLiteral("purchases"), tenth);
        open(Kind::purchases);
        pick("productFilterEntry", QStringLiteral("钾肥"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("净数量: +10 袋"));
        QCOMPARE(label("summaryAverage"), QStringLiteral("平均单价: ¥10.00/袋"));
        click("tableViewButton");
        auto *table = qobject_cast<PurchaseTableScreen *>(_host->navigator->top());
        QVERIFY(table);
        QCOMPARE(table->table().data().totalQuantity, 10.0);
        QVERIFY(table->table().csvText(QStringLiteral("李四"), systemClock()).contains(QStringLiteral("\n净数量,10\n")));
    }

    // The filters through the sheet, the wheels and the date dialog; the chips, the summary, the
    // no-match state and the three ways of clearing; none of it reloads.
    void filtersAndChips_data() { addStorageModes(); }
    void filtersAndChips() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode, TestServer::FromEnvironment);
        _ws->addProduct(QStringLiteral("尿素"), 100, QStringLiteral("袋"));
        _ws->addProduct(QStringLiteral("磷肥"), 100, QStringLiteral("袋"));
        const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        madeSale(QStringLiteral("尿素"), 1, zhang, QStringLiteral("2024-05-01"), 0.10);
        madeSale(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-31T23:30:00"), 0.20);
        madeSale(QStringLiteral("尿素"), 4, zhang, QStringLiteral("2024-06-01"), 5);
        // Undated where a store keeps it so; elsewhere dated by the server, out of every range used here.
        storeAsLeft(*_ws, QStringLiteral("sales"), goodsFields(QStringLiteral("尿素"), 8, zhang, std::nullopt, 9), {"saleDate"},
                    "a sale without a date, as stored");
        madeSale(QStringLiteral("磷肥"), 1, std::nullopt, QStringLiteral("2024-05-31"), 3);
        open(Kind::sales);
        QSignalSpy loads(_screen.data(), &RecordReportScreen::loadingEnded);
        QCOMPARE(_screen->cards()->rowCount(), 5);
        QVERIFY(!summaryCardShown(_screen));
        QVERIFY(!_screen->filterStrip()->isVisibleTo(_screen));

        // The product wheel starts on "所有产品"; choosing the same entry again changes nothing.
        pick("productFilterEntry", QStringLiteral("尿素"));
        QCOMPARE(_wheels->requests.last().title, QStringLiteral("选择产品"));
        // The products in the repository's order (by pinyin).
        QCOMPARE(_wheels->requests.last().labels, (QStringList{"所有产品", "磷肥", "尿素"}));
        QCOMPARE(_wheels->requests.last().startIndex, 0);
        QCOMPARE(chips(), QStringList{"产品: 尿素"});
        QCOMPARE(label("summaryCount"), QStringLiteral("总记录数: 4"));
        QSignalSpy resets(_screen->cards(), &QAbstractItemModel::modelReset);
        pick("productFilterEntry", QStringLiteral("尿素"));
        QCOMPARE(_wheels->requests.last().startIndex, 2);
        pick("productFilterEntry", std::nullopt); // cancelled
        QCOMPARE(resets.count(), 0);
        QVERIFY(sheetTexts().contains(QStringLiteral("清除所有筛选条件")));

        // The date dialog: 2020-01-01 to today, nothing preselected, the whole last day held.
        pickRange(DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31)));
        const DateRangeRequest asked = _dialogs.rangeRequests.last();
        QCOMPARE(asked.earliest, QDate(2020, 1, 1));
        QCOMPARE(asked.latest, QDate::currentDate());
        QVERIFY(!asked.initial && !asked.preselectLast30Days);
        QCOMPARE(asked.accent, MaterialColors::blue.primary());
        QCOMPARE(chips(), (QStringList{"产品: 尿素", "时间: 2024-05-01 至 2024-05-31"}));
        QCOMPARE(column(RecordReportCardModel::DateRole), (QStringList{"2024-05-31", "2024-05-01"}));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("总数量: 3 袋"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("总售价: ¥0.30"));
        QCOMPARE(label("summaryAverage"), QStringLiteral("平均单价: ¥0.10/袋"));
        pickRange(std::nullopt);
        QCOMPARE(_dialogs.rangeRequests.last().initial,
                 std::optional<DayRange>(DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31))));

        // The customer, its chip, and the date chip closed: both days go.
        pick("customerFilterEntry", QStringLiteral("张三"));
        QCOMPARE(_wheels->requests.last().labels, (QStringList{"所有客户", "张三"}));
        QCOMPARE(chips(), (QStringList{"产品: 尿素", "客户: 张三", "时间: 2024-05-01 至 2024-05-31"}));
        QCOMPARE(column(RecordReportCardModel::PartyRole), QStringList{"客户: 张三"});
        _screen->filterStrip()->closeChip(2);
        QCOMPARE(chips(), (QStringList{"产品: 尿素", "客户: 张三"}));
        QVERIFY(!_screen->filters().startDate && !_screen->filters().endDate);
        QCOMPARE(_screen->cards()->rowCount(), 3);
        pick("productFilterEntry", QStringLiteral("所有产品"));
        QCOMPARE(chips(), QStringList{"客户: 张三"});
        QCOMPARE(label("summaryQuantity"), QStringLiteral("总数量: 13 "));
        QCOMPARE(label("summaryAverage"), QString());

        // Nothing matches: the no-match state; its button brings every record back.
        pick("productFilterEntry", QStringLiteral("磷肥"));
        QCOMPARE(label("emptyTitle"), QStringLiteral("没有符合条件的记录"));
        QCOMPARE(label("emptyHint"), QStringLiteral("请尝试更改筛选条件"));
        QVERIFY(!summaryCardShown(_screen));
        click("emptyClearButton");
        QCOMPARE(_screen->cards()->rowCount(), 5);
        QVERIFY(!_screen->filterStrip()->isVisibleTo(_screen));
        QVERIFY(!summaryCardShown(_screen));

        // The band's "清除所有筛选" and the sheet's "清除所有筛选条件".
        pick("customerFilterEntry", QStringLiteral("张三"));
        click("clearAllFiltersButton");
        QCOMPARE(_screen->cards()->rowCount(), 5);
        pick("customerFilterEntry", QStringLiteral("张三"));
        clickInReportSheet(_screen, ReportFilterSheet::kClearAll);
        QTRY_COMPARE(_screen->cards()->rowCount(), 5);
        QVERIFY(!summaryCardShown(_screen));
        QCOMPARE(loads.count(), 0);
    }

    // The returns report's texts and band; a customer and a product that have gone; a product
    // filter whose quantities add up to 0 shows no average.
    void returnsReport() {
        setUpWorkspace(StorageMode::Local);
        _ws->addProduct(QStringLiteral("钾肥"), 100, QStringLiteral("瓶"));
        store("returns", goodsFields(QStringLiteral("旧肥"), 2, 999, QStringLiteral("2024-05-02"), 12.5, "returnDate",
                                     "totalReturnPrice"));
        store("returns", goodsFields(QStringLiteral("钾肥"), 0, std::nullopt, QStringLiteral("2024-05-01"), 0, "returnDate",
                                     "totalReturnPrice"));
        open(Kind::returns);
        QCOMPARE(column(RecordReportCardModel::PartyRole), (QStringList{"客户: 未知客户", "客户: 未知客户"}));
        QCOMPARE(column(RecordReportCardModel::ProductRole), (QStringList{"旧肥", "钾肥"}));
        QCOMPARE(column(RecordReportCardModel::UnitRole), (QStringList{"公斤", "瓶"}));
        QCOMPARE(column(RecordReportCardModel::AmountRole), (QStringList{"¥ 12.50", "¥ 0.00"}));
        pick("productFilterEntry", QStringLiteral("钾肥"));
        QVERIFY(_screen->filterStrip()->styleSheet().contains(MaterialColors::red.shade(50).name()));
        QCOMPARE(label("summaryAmount"), QStringLiteral("总退款: ¥0.00"));
        QCOMPARE(label("summaryAverage"), QString());
        pickRange(DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 1)));
        QCOMPARE(_dialogs.rangeRequests.last().accent, MaterialColors::red.primary());
    }

    // "刷新数据" keeps every filter: a deleted customer's chip reads "客户: 未知" and still
    // filters by its id; a product filter whose product has gone keeps its name and starts
    // the wheel on "所有产品".
    void refreshKeepsFilters_data() { addStorageModes(); }
    void refreshKeepsFilters() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode);
        _ws->addProduct(QStringLiteral("尿素"), 100, QStringLiteral("袋"));
        const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 li = _ws->addParty(QStringLiteral("customers"), QStringLiteral("李四"));
        sale(QStringLiteral("尿素"), 1, zhang, QStringLiteral("2024-05-01"), 1);
        sale(QStringLiteral("尿素"), 2, li, QStringLiteral("2024-05-02"), 2);
        open(Kind::sales);
        pick("productFilterEntry", QStringLiteral("尿素"));
        pick("customerFilterEntry", QStringLiteral("张三"));
        pickRange(DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31)));

        QCoro::waitFor(CustomerRepository().deleteCustomer(QCoro::waitFor(currentParty(QStringLiteral("customers"), zhang)), std::nullopt));
        _ws->removeProduct(QStringLiteral("尿素"));
        QSignalSpy loads(_screen.data(), &RecordReportScreen::loadingEnded);
        clickInReportSheet(_screen, ReportFilterSheet::kRefresh);
        QTRY_VERIFY(loads.count() >= 1);
        QCOMPARE(chips(), (QStringList{"产品: 尿素", "客户: 未知", "时间: 2024-05-01 至 2024-05-31"}));
        QCOMPARE(_screen->filters().partyId, std::optional<qint64>(zhang));
        for (const StockRecord &r : _screen->filteredRecords())
            QCOMPARE(r.partyId, std::optional<qint64>(zhang));
        pick("productFilterEntry", std::nullopt);
        QCOMPARE(_wheels->requests.last().startIndex, 0);
        QCOMPARE(_wheels->requests.last().labels, QStringList{"所有产品"});
        pick("customerFilterEntry", std::nullopt);
        QCOMPARE(_wheels->requests.last().startIndex, 0);
    }

    // A 500 on both attempts: the first load shows the failure with "重试" (not the empty state:
    // nothing was read), a later one keeps the list, each under "加载数据失败: " and the message.
    void failedLoads() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripts a failure");
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
        _ws->server().script("GET", QStringLiteral("/api/sales"), FakeReply::error(500, QStringLiteral("服务器出错了")), 2);
        open(Kind::sales);
        QTRY_COMPARE(_host->snack(), QStringLiteral("加载数据失败: 服务器出错了"));
        QCOMPARE(_screen->findChild<QStackedWidget *>(QStringLiteral("content"))->currentWidget()->objectName(),
                 QStringLiteral("loadFailedState"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("errorText"))->text(), QStringLiteral("加载数据失败: 服务器出错了"));
        QCOMPARE(shownFailureBarText(_screen), QString());
        // Nothing was read: the table view says so again instead of opening an empty table.
        click("tableViewButton");
        QCOMPARE(_host->navigator->top(), _screen.data());
        QCOMPARE(_host->snack(), QStringLiteral("加载数据失败: 服务器出错了"));
        QSignalSpy loads(_screen.data(), &RecordReportScreen::loadingEnded);
        clickInReportSheet(_screen, ReportFilterSheet::kRefresh);
        QTRY_VERIFY(loads.count() >= 1);
        QCOMPARE(_screen->cards()->rowCount(), 1);

        _ws->server().script("GET", QStringLiteral("/api/customers/all"), FakeReply::error(500, QStringLiteral("客户表坏了")), 2);
        pull(_screen->listView());
        QTRY_VERIFY(loads.count() >= 2);
        QTRY_COMPARE(_host->snack(), QStringLiteral("加载数据失败: 客户表坏了"));
        QCOMPARE(_screen->cards()->rowCount(), 1);
        QVERIFY(!_screen->isLoading());
        // The kept rows sit under a line that outlives the snack bar, with "重试".
        QCOMPARE(shownFailureBarText(_screen), QStringLiteral("加载数据失败: 客户表坏了"));
        sale(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-02"), 2);
        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("loadFailureRetry")), Qt::LeftButton);
        QTRY_VERIFY(loads.count() >= 3);
        QCOMPARE(shownFailureBarText(_screen), QString());
        QCOMPARE(_screen->cards()->rowCount(), 2);
    }

    // A screen closed while its reads are held back shows nothing when they end.
    void closedDuringALoad() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "holds a read back");
        _ws->server().script("GET", QStringLiteral("/api/sales"), FakeReply::error(500, QStringLiteral("服务器出错了")), 2);
        _ws->server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(300));
        open(Kind::sales, false);
        QTRY_VERIFY(!_ws->server().requestsTo("GET", QStringLiteral("/api/products")).isEmpty());
        _host->navigator->pop();
        QTRY_VERIFY(!_screen);
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(_host->snack(), QString());
    }

    // The order toggled with a slow reload, then toggled back with a fast one: the fast one's
    // rows and order stay, and the heading matches them.
    void overtakenLoadIsDropped() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "slows one read");
        sale(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
        sale(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-05-02"), 2);
        open(Kind::sales);
        QSignalSpy loads(_screen.data(), &RecordReportScreen::loadingEnded);
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
        clickInReportSheet(_screen, "sortEntry");
        QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 2);
        clickInReportSheet(_screen, "sortEntry");
        QTRY_VERIFY(loads.count() >= 1);
        _ws->server().releaseHeld(); // the first sort's answer comes after the second's
        QTRY_VERIFY(loads.count() >= 2);
        QCOMPARE(label("sortText"), QStringLiteral("排序: 最新在前"));
        QCOMPARE(column(RecordReportCardModel::DateRole), (QStringList{"2024-05-02", "2024-05-01"}));
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("sales_sort_descending")), std::optional<bool>(true));
    }

    // The table view opens during the first load, with nothing.
    void tableViewWhileLoading() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "slows one read");
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(300));
        open(Kind::sales, false);
        QVERIFY(_screen->isLoading());
        click("tableViewButton");
        auto *table = qobject_cast<SalesTableScreen *>(_host->navigator->top());
        QVERIFY(table);
        QCOMPARE(table->table().rowCount(), 0);
        _host->navigator->pop();
        waitLoaded();
    }

    // 10,001 sales: the second page is read, every sale is listed without a widget per card,
    // counted in the totals and handed to the table view.
    void pastOnePage() {
        // Ten thousand records a page keep the event loop busy for seconds on a loaded machine:
        // no request of this case may time out meanwhile.
        setUpWorkspace(StorageMode::Server, std::chrono::seconds(20), TestServer::FromEnvironment);
        // Put in place in one import, as a restore does.
        Json sales = Json::array();
        for (int i = 0; i < 10001; ++i)
            sales.push_back(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1.5));
        const Json urea = Json::parse(R"({"name":"尿素","stock":100,"unit":"袋"})");
        _ws->importRecords(Json::object({{"products", Json::array({urea})}, {"sales", sales}}));
        open(Kind::sales);
        if (onFakeServer(*_ws, "the pages as asked for, from the fake's request log")) {
            const QList<FakeRequest> reads = _ws->server().requestsTo("GET", QStringLiteral("/api/sales"));
            QCOMPARE(reads.size(), 2);
            QCOMPARE(reads.at(0).queryValue(QStringLiteral("page_size")), QStringLiteral("10000"));
            QCOMPARE(reads.at(1).queryValue(QStringLiteral("page")), QStringLiteral("2"));
        }
        QCOMPARE(_screen->cards()->rowCount(), 10001);
        const qsizetype widgets = _screen->findChildren<QWidget *>().size();
        _screen->listView()->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(_screen->findChildren<QWidget *>().size(), widgets);
        pick("productFilterEntry", QStringLiteral("尿素"));
        QCOMPARE(label("summaryCount"), QStringLiteral("总记录数: 10001"));
        QCOMPARE(label("summaryQuantity"), QStringLiteral("总数量: 10001 袋"));
        QCOMPARE(label("summaryAmount"), QStringLiteral("总售价: ¥15001.50"));
        click("tableViewButton");
        auto *table = qobject_cast<SalesTableScreen *>(_host->navigator->top());
        QVERIFY(table);
        QCOMPARE(table->table().rowCount(), 10001);
    }
};

QTEST_MAIN(TstRecordReports)
#include "tst_record_reports.moc"
