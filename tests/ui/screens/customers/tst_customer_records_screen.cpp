// The customer sales records screen against a local workspace and a business server (the
// cases whose records are made through the API meet the suite's server, the others the fake):
// the range by day, both orders with the tie, the figures and the total row, a reload on every
// change and the newest load winning, failures, every record past the first page, the table as
// a model, the empty texts and the export.

#include "export_fakes.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar.h"
#include "records_screen_fixture.h"
#include "screens/customers/customer_records_screen.h"
#include "store_as_left.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace RecordsFixture;

namespace {

// The default of sale(), ret() and _open(), so a case that names no customer has its records and
// its screen on the same id.
constexpr qint64 kCustomer = 7;
// Red marks returns and negative sums, green the quantity of a sale.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kGreen(0x4C, 0xAF, 0x50);

// Date, total and customer are Json so that a case can pass null for an undated sale, a sale
// without a total or one without a customer. A note left out is stored as null too, not as an
// empty string.
Json saleFields(Json date, double quantity, Json total, const char *product, Json customer, const char *note = nullptr) {
    return {{"productName", product}, {"quantity", quantity}, {"saleDate", date}, {"customerId", customer},
            {"totalSalePrice", total}, {"note", note ? Json(note) : Json()}};
}
// Writes through store(), not insertRecord() as madeSale() does; the cases that use it never
// create customer 7 as a party.
void sale(DualModeWorkspace &ws, Json date, double quantity = 1, Json total = 10, const char *product = "化肥",
          Json customer = kCustomer, const char *note = nullptr) {
    store(ws, "sales", saleFields(date, quantity, total, product, customer, note));
}
// A sale made as any client makes it: a row locally, on a server through the API, which hands
// out the id and moves the stock.
void madeSale(DualModeWorkspace &ws, Json date, Json customer, Json total = 10) {
    ws.insertRecord(QStringLiteral("sales"), saleFields(date, 1, total, "化肥", customer));
}
// Quantity and total are given as positive numbers. The minus sign is added by the screen: 3 and
// 30 here show as "-3" and "-30.00".
void ret(DualModeWorkspace &ws, Json date, double quantity = 1, Json total = 10, const char *product = "化肥") {
    store(ws, "returns", {{"productName", product}, {"quantity", quantity}, {"returnDate", date},
                          {"customerId", kCustomer}, {"totalReturnPrice", total}});
}

} // namespace

// A case fills its workspace first and opens the screen afterwards, since _open() returns only
// when the first load has ended. A record added later shows up only after another reload.
class TstCustomerRecordsScreen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Snack bar times are stretched so that the message is still there when failures() reads
        // it. The setting is static and outlives the case, so cleanup() puts it back to 1.
        SnackBar::setDurationScaleForTests(100.0);
        // A new script for each case: no answers or recorded requests are carried over.
        _ranges = std::make_shared<ScriptedRanges>();
        _window = hostWindow();
    }
    void cleanup() {
        // The window goes first and takes its screens along, so none of them is left when the
        // export environment is reset.
        _window.reset();
        ExportService::resetEnvironmentForTests();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // Both days of the range are in, by day; undated records only without a range; the
    // picker is asked for 2000-01-01 to today in orange, and a cancel changes nothing.
    void rangeByDay_data() { addStorageModes(); }
    void rangeByDay() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 wang = ws.addParty(QStringLiteral("customers"), QStringLiteral("王五"));
        const qint64 zhao = ws.addParty(QStringLiteral("customers"), QStringLiteral("赵六"));
        // Both edges of May are covered: 05-31 at 10:00 must count as inside though it lies after
        // the midnight that starts the last day, while 04-30 and 06-01 lie one day outside.
        madeSale(ws, "2024-05-31T10:00", wang);
        madeSale(ws, "2024-05-01T10:00", wang);
        madeSale(ws, "2024-04-30", wang);
        madeSale(ws, "2024-06-01", wang);
        // The undated sale goes in by another way than the dated ones, naming the field that is to
        // be left without a value.
        storeAsLeft(ws, QStringLiteral("sales"), saleFields(Json(), 1, 10, "化肥", wang), {"saleDate"},
                    "a sale without a date, as stored");
        madeSale(ws, "2024-05-10", Json()); // no customer
        madeSale(ws, "2024-05-10", zhao);   // another customer's
        CustomerRecordsScreen *screen = _open(wang);
        // Four dated sales and the undated one; the sale without a customer and the one of the
        // other customer are not listed.
        QCOMPARE(screen->records().size(), 5);
        QCOMPARE(columnTexts(screen->table()->model(), 0).last(), QString()); // the total row

        // The answers are used up in order: the first opening of the picker is cancelled, the
        // second gives May.
        _ranges->answers = {std::nullopt, days(5, 1, 5, 31)};
        clickBox(screen, "dateRangeBox");
        QTRY_COMPARE(_ranges->requests.size(), 1);
        const DateRangeRequest asked = _ranges->requests.first();
        QCOMPARE(asked.earliest, QDate(2000, 1, 1));
        // The last day offered comes from the fixed clock, not from the date on which the test
        // runs.
        QCOMPARE(asked.latest, kNow.date());
        // No range has been chosen yet, so the picker gets none to start from.
        QVERIFY(!asked.initial);
        QCOMPARE(asked.accent, QColor(0xFF, 0x98, 0x00));
        QVERIFY(!screen->dateRange());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("日期范围"));

        clickBox(screen, "dateRangeBox");
        // Both conditions are needed: before the range is set the screen is idle as well, and the
        // old rows would be read.
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QStringList dates = columnTexts(screen->table()->model(), 0);
        // Newest first, with the time of day dropped. The undated sale is gone; the empty text at
        // the end belongs to the total row.
        QCOMPARE(dates, (QStringList{"2024-05-31", "2024-05-01", ""})); // the day, never the stored form
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("2024-05-01 至 2024-05-31"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n日期筛选: 日期范围 (2024-05-01 至 2024-05-31)\r\n")));
    }

    // On one date the sale comes first, the return after the tie toggle, in both date orders;
    // undated rows come first ascending and last descending.
    void ordersAndTie() {
        DualModeWorkspace ws(StorageMode::Local);
        sale(ws, "2024-05-01");
        ret(ws, "2024-05-01");
        sale(ws, Json());
        CustomerRecordsScreen *screen = _open();
        const QAbstractItemModel *model = screen->table()->model();
        auto *sort = screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"));
        auto *tie = screen->findChild<QToolButton *>(QStringLiteral("salesFirstButton"));
        QCOMPARE(sort->toolTip(), QStringLiteral("最新在前"));
        QCOMPARE(tie->toolTip(), QStringLiteral("购买在前"));
        // Newest first: the sale and the return of 05-01, then the undated sale. The total row is
        // not among these types.
        QCOMPARE(typesOf(model), (QStringList{"购买", "退货", "购买"}));
        QCOMPARE(columnTexts(model, 0).at(2), QString());
        tie->click();
        // A click on either button loads again, so the order is read only once that load has
        // ended.
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(tie->toolTip(), QStringLiteral("退货在前"));
        QCOMPARE(typesOf(model), (QStringList{"退货", "购买", "购买"}));
        sort->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(sort->toolTip(), QStringLiteral("最早在前"));
        QCOMPARE(columnTexts(model, 0).first(), QString()); // undated first when ascending
        // The same list as at the start but other rows: the undated sale now leads, and the return
        // still precedes the sale of 05-01 because the tie was toggled before.
        QCOMPARE(typesOf(model), (QStringList{"购买", "退货", "购买"}));
        tie->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(typesOf(model), (QStringList{"购买", "购买", "退货"}));
    }

    // More returned than sold, fractions that add to 0.3, a sale without a total, units.
    void figuresAndTotalRow() {
        DualModeWorkspace ws(StorageMode::Local);
        // Only this product exists, so its rows show its own unit while the unknown one falls back
        // to 公斤.
        ws.addProduct(QStringLiteral("化肥"), 10, QStringLiteral("袋"));
        sale(ws, "2024-05-01", 0.1, 5);
        sale(ws, "2024-05-02", 0.2, Json());
        sale(ws, "2024-05-04", 1, 1, "未知的肥");
        ret(ws, "2024-05-03", 3, 30);
        CustomerRecordsScreen *screen = _open();
        SummaryStrip *strip = screen->summaryStrip();
        QCOMPARE(figureLabels(strip), (QStringList{"总记录数", "购买记录数", "退货记录数", "购买总量", "退货总量", "净数量",
                                                   "购买总额", "退货总额", "净销售额"}));
        // Bought 0.1 + 0.2 + 1 = 1.3, returned 3, net -1.7. In money 5 + 0 + 1 = 6, where the
        // missing total counts as 0, less 30 gives -24.
        QCOMPARE(figureTexts(strip), (QStringList{"4", "3", "1", "+1.3", "-3", "-1.7", "+¥6.00", "-¥30.00", "-¥24.00"}));
        QVERIFY(figure(strip, QStringLiteral("净数量"))->styleSheet().contains(kRed.name()));
        QVERIFY(figure(strip, QStringLiteral("净销售额"))->styleSheet().contains(kRed.name()));
        const QAbstractItemModel *model = screen->table()->model();
        QCOMPARE(rowTexts(model, 0), (QStringList{"2024-05-04", "购买", "未知的肥", "1", "公斤", "1.00", ""})); // no such product
        QCOMPARE(rowTexts(model, 1), (QStringList{"2024-05-03", "退货", "化肥", "-3", "袋", "-30.00", ""}));
        QCOMPARE(rowTexts(model, 2), (QStringList{"2024-05-02", "购买", "化肥", "0.2", "袋", "0.00", ""}));
        // Column 3 is the quantity: row 1 is the return, row 2 a sale.
        QCOMPARE(model->index(1, 3).data(Qt::ForegroundRole).value<QColor>(), kRed);
        QCOMPARE(model->index(2, 3).data(Qt::ForegroundRole).value<QColor>(), kGreen);
        // Row 4 follows the four records. Its unit is blank because the quantities of several
        // products are added up.
        QCOMPARE(rowTexts(model, 4), (QStringList{"", "总计", "", "-1.7", "", "-¥24.00", ""}));
        QCOMPARE(model->index(4, 3).data(Qt::ForegroundRole).value<QColor>(), kRed);

        // Sales of 0.1 and 0.2 of one product: "+0.3"; the total row names the product's unit.
        screen->findChild<QComboBox *>(QStringLiteral("productFilter"))->setCurrentText(QStringLiteral("化肥"));
        // The filter and the end of its load are awaited together, so the figures below belong to
        // the chosen product.
        QTRY_VERIFY(screen->selectedProduct() == QStringLiteral("化肥") && !screen->isLoading());
        // In doubles 0.1 + 0.2 is slightly more than 0.3; the figure must not show the stray
        // digits.
        QCOMPARE(figure(strip, QStringLiteral("购买总量"))->text(), QStringLiteral("+0.3"));
        // With the unknown product filtered out: 0.3 - 3 = -2.7 and 5 - 30 = -25.
        QCOMPARE(rowTexts(model, model->rowCount() - 1), (QStringList{"", "总计", "", "-2.7", "袋", "-¥25.00", ""}));
        // The exported cells are bare numbers, without the currency sign or the plus that the
        // screen shows.
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n,总计,,-2.7,袋,-25.00,\r\n")));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n购买总量,0.3\r\n")));
        // The chosen product becomes part of the file name; without a filter that part is left
        // out.
        QCOMPARE(screen->exportBaseName(), QStringLiteral("王五_化肥_销售记录"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), QStringLiteral("王五  化肥"));
    }

    // Empty texts: no records, none of the chosen product, an empty name's badge.
    void emptyTexts() {
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct(QStringLiteral("化肥"), 10, QStringLiteral("袋"));
        CustomerRecordsScreen *screen = _open();
        auto *hint = screen->findChild<QLabel *>(QStringLiteral("emptyHint"));
        QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("recordsContent"))->currentWidget()->objectName(),
                 QStringLiteral("emptyState"));
        QCOMPARE(hint->text(), QStringLiteral("该客户还没有购买或退货记录"));
        // Zero has fixed signs: the returned quantity reads "+0", yet the returned amount keeps
        // its minus, "-¥0.00", and the net figures take a plus.
        QCOMPARE(figureTexts(screen->summaryStrip()),
                 (QStringList{"0", "0", "0", "+0", "+0", "+0", "+¥0.00", "-¥0.00", "+¥0.00"}));
        // The export writes a total row even when there are no records, again without signs.
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n,总计,,0,,0.00,\r\n")));
        auto *products = screen->findChild<QComboBox *>(QStringLiteral("productFilter"));
        // One entry for all products and one for 化肥.
        QCOMPARE(products->count(), 2);
        products->setCurrentText(QStringLiteral("化肥"));
        QTRY_VERIFY(!screen->isLoading() && hint->text() == QStringLiteral("该客户还没有购买或退货 化肥 的记录"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("avatarLetter"))->text(), QStringLiteral("王"));
        // A quantity that is not a number reads 0; sums show by formatQuantity.
        QCOMPARE(CustomerRecordsScreen::formatNumber(Json("abc")), QStringLiteral("0"));
        // A number held as text is accepted, and its trailing zero is dropped.
        QCOMPARE(CustomerRecordsScreen::formatNumber(Json("2.50")), QStringLiteral("2.5"));
        QCOMPARE(CustomerRecordsScreen::formatNumber(Json()), QStringLiteral("0"));
        QCOMPARE(CustomerRecordsScreen::formatNumber(Json(0.1 + 0.2)), QStringLiteral("0.3"));
        // The first screen is removed before the second joins the same layout.
        delete screen;

        // Built by hand because _open() gives its screens a fixed name.
        auto *unnamed = new CustomerRecordsScreen(kCustomer, QString(), fixedClock(), scriptedOpener(_ranges), _window.get());
        _window->layout()->addWidget(unnamed);
        QCOMPARE(unnamed->findChild<QLabel *>(QStringLiteral("avatarLetter"))->text(), QStringLiteral("?"));
        // The load is awaited so that it ends while the workspace of this case still exists.
        QTRY_VERIFY(!unnamed->isLoading());
    }

    // Every change reads sales, returns and products again; the summary card reads nothing;
    // of two overlapping loads the one started last wins.
    void everyChangeReloads() {
        // The case has a fake server to itself, since it counts requests and sets delays.
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "request log and delays");
        ws.addProduct(QStringLiteral("化肥"), 10, QStringLiteral("袋"));
        sale(ws, "2024-05-10", 1, 10);
        sale(ws, "2024-05-20", 2, 20);
        CustomerRecordsScreen *screen = _open();
        // Counts the GET requests for the three lists since the log was last cleared.
        const auto counts = [&ws] {
            QList<qsizetype> out;
            for (const char *path : {"/api/sales", "/api/returns", "/api/products"})
                out << ws.server().requestsTo("GET", QLatin1String(path)).size();
            return out;
        };
        // The load made on opening is wiped from the log, so counting starts at zero.
        ws.server().clearRequests();
        screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"))->click();
        screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"))->click();
        QCOMPARE(counts(), (QList<qsizetype>{0, 0, 0}));

        int expected = 0;
        // The count is cumulative: after the nth change each list must have been read exactly n
        // times, so a missing reload and a doubled one both fail.
        const auto changed = [&](const std::function<void()> &change) {
            change();
            ++expected;
            QTRY_VERIFY(!screen->isLoading());
            QCOMPARE(counts(), (QList<qsizetype>{expected, expected, expected}));
        };
        changed([&] { screen->findChild<QComboBox *>(QStringLiteral("productFilter"))->setCurrentText(QStringLiteral("化肥")); });
        _ranges->answers = {days(5, 1, 5, 15)};
        changed([&] { clickBox(screen, "dateRangeBox"); });
        // The range must really be set before the next step, which clears it by its button.
        QTRY_VERIFY(screen->dateRange());
        changed([&] { QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton")), Qt::LeftButton); });
        changed([&] { screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click(); });
        changed([&] { screen->findChild<QToolButton *>(QStringLiteral("salesFirstButton"))->click(); });
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).last().queryValue(QStringLiteral("page_size")),
                 QStringLiteral("10000"));

        // A slow load for 05-10, a quick one for 05-20: the second stays, and so does its export.
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
        // Two ranges of a single day each, one sale in each, so the date left in the table tells
        // which load won.
        _ranges->answers = {days(5, 10, 5, 10), days(5, 20, 5, 20)};
        clickBox(screen, "dateRangeBox");
        // The held request has to reach the server before the fault is replaced below; otherwise
        // it could get the quick answer meant for the second load.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), expected + 1);
        QVERIFY(screen->isLoading());
        QCOMPARE(screen->records().size(), 2); // the old table stays while a load runs
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(20));
        clickBox(screen, "dateRangeBox");
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), expected + 2);
        // The screen counts as idle once the newest load is done, though the answer to the older
        // one is still held back.
        QTRY_VERIFY(!screen->isLoading());
        ws.server().releaseHeld(); // the slow load's answer comes after the quick one's
        // Only after the late answer has come in and its events have run do the checks below prove
        // that it was dropped.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(typesOf(screen->table()->model()).size(), 1);
        QCOMPARE(columnTexts(screen->table()->model(), 0).first(), QStringLiteral("2024-05-20"));
        // The export must name the range of the load that won, not that of the one overtaken.
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("日期范围 (2024-05-20 至 2024-05-20)")));
    }

    // A failed reload keeps the table and figures; a screen closed during a load shows nothing.
    void failures() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failures");
        sale(ws, "2024-05-10", 1, 10);
        CustomerRecordsScreen *screen = _open();
        const QStringList figures = figureTexts(screen->summaryStrip());
        // Stored but not yet shown: if the failing reload were applied in part, the row count or
        // the figures would change.
        sale(ws, "2024-05-11", 5, 50);
        // Returns fail while sales are still under way, so the failure meets a load that is only
        // partly answered.
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(60));
        ws.server().script("GET", QStringLiteral("/api/returns"), FakeReply::error(400, QStringLiteral("数据库繁忙")));
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        // The server's own message follows the screen's prefix.
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载记录失败: 数据库繁忙"));
        QCOMPARE(screen->records().size(), 1);
        QCOMPARE(figureTexts(screen->summaryStrip()), figures);
        // The first message is removed, or the last check of this case would find it in place of a
        // new one.
        SnackBar::current(_window.get())->deleteLater();

        // With the log cleared, the wait below can only be met by the reload started next.
        ws.server().clearRequests();
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(200));
        ws.server().script("GET", QStringLiteral("/api/products"), FakeReply::error(500, QStringLiteral("失败")));
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        // The request must be with the server before the screen is deleted; otherwise no load
        // would be cut off.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        delete screen;
        // The scripted failure arrives with its screen already gone. Its work is waited out so
        // that a message it raised would be seen.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!SnackBar::current(_window.get()));
    }

    // Every record, not the first page: the customer's sale behind 10,001 others.
    void beyondTheFirstPage_data() { addStorageModes(); }
    void beyondTheFirstPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 wang = ws.addParty(QStringLiteral("customers"), QStringLiteral("王五"));
        const qint64 zhao = ws.addParty(QStringLiteral("customers"), QStringLiteral("赵六"));
        ws.addProduct(QStringLiteral("化肥"), 1000);
        // The callback adds one sale of the other customer. The returned value is kept in a
        // variable, so it lives until the end of the case, past the load.
        const auto smallPages = storePastOnePage(ws, [&] { madeSale(ws, "2024-05-10", zhao, 1); });
        madeSale(ws, "2020-01-01", wang, 77); // the oldest: listed last, on page 2
        CustomerRecordsScreen *screen = _open(wang);
        // The other customer's sales are left out, and the one on the later page is found.
        QCOMPARE(screen->records().size(), 1);
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("购买总额"))->text(), QStringLiteral("+¥77.00"));
    }

    // The number of child widgets must not grow with the rows: 300 records need as many as 3,
    // because the cells are drawn from the model and are not widgets.
    void tableIsModelView() {
        int widgetsFor3 = 0;
        for (const int rows : {3, 300}) {
            DualModeWorkspace ws(StorageMode::Local);
            // Days run from 01 to 28 and start over, so i = 28 gives 05-01 again and each date is
            // valid.
            for (int i = 0; i < rows; ++i)
                sale(ws, QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')).toStdString(), 1, i);
            CustomerRecordsScreen *screen = _open();
            // One row more than the records, for the total.
            QCOMPARE(screen->table()->model()->rowCount(), rows + 1);
            // The tester runs its checks on the model when constructed, so a temporary is enough;
            // what it finds is reported as a test failure.
            QAbstractItemModelTester(screen->table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            const int widgets = int(screen->findChildren<QWidget *>().size());
            if (rows == 3)
                widgetsFor3 = widgets;
            else
                QCOMPARE(widgets, widgetsFor3);
            // Deleted within the round, or the next one would count on with this screen still in
            // the window.
            delete screen;
        }
    }

    void stripThumb() {
        DualModeWorkspace ws(StorageMode::Local);
        CustomerRecordsScreen *screen = _open();
        SummaryStrip *strip = screen->summaryStrip();
        // At this width the nine figures no longer fit side by side, so the strip can scroll and
        // has a thumb to draw.
        _window->resize(360, 800);
        QTRY_VERIFY(strip->maxScrollExtent() > 0);
        const QImage shot = strip->indicator()->grab().toImage();
        QCOMPARE(shot.pixelColor(14, shot.height() / 2), QColor(0xEF, 0x6C, 0x00)); // the orange 800 thumb
    }

    // The export end to end under "<customer>_销售记录", and its quoted notes.
    void exportReachesTheShareService() {
        DualModeWorkspace ws(StorageMode::Local, QStringLiteral("李四"));
        // The note holds a comma, a line break and quotes, each of which forces quoting in CSV.
        sale(ws, "2024-05-10", 2, 12, "化肥", kCustomer, "送货,上门\n\"急\"");
        // The directory is deleted when the case ends, so the exported file is read before that.
        QTemporaryDir temp;
        auto share = std::make_shared<FakeShare>();
        // Dialog, share target, clock and directory are all replaced, so the export opens no real
        // dialog and its time stamp is known. cleanup() undoes this.
        ExportService::setEnvironmentForTests(
            {std::make_shared<FakeSaveDialog>(), share, fixedClock(), temp.path(), [] { return ChineseFontLoader::Options(); }});
        CustomerRecordsScreen *screen = _open();
        QCOMPARE(screen->exportBaseName(), QStringLiteral("王五_销售记录"));
        shareCsvExport(_window.get(), screen->findChild<QToolButton *>(QStringLiteral("exportButton")));
        QTRY_COMPARE(share->shared.size(), 1);
        // Only the start of the name is checked; what follows the last underscore is left open.
        QVERIFY(QFileInfo(share->shared.first().first).fileName().startsWith(QStringLiteral("王五_销售记录_")));
        QFile file(share->shared.first().first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("客户销售记录 - 用户: 李四\r\n导出时间: 2024-06-01 10:00:00\r\n客户: 王五\r\n"
                                               "产品筛选: 所有产品\r\n日期筛选: 所有日期\r\n")));
        // The note is wrapped in quotes with its own quotes doubled. Its line break stays a lone
        // \n, while the rows end in \r\n.
        QVERIFY(text.contains(
            QStringLiteral("\r\n2024-05-10,购买,化肥,2,公斤,12.00,\"送货,上门\n\"\"急\"\"\"\r\n,总计,,2,,12.00,\r\n")));
    }

private:
    // The window owns the screen; a case deletes it itself only to see what happens without it or
    // to open another.
    CustomerRecordsScreen *_open(qint64 customer = kCustomer) {
        auto *screen = new CustomerRecordsScreen(customer, QStringLiteral("王五"), fixedClock(), scriptedOpener(_ranges),
                                                 _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        // QTRY_VERIFY_WITH_TIMEOUT returns without a value on failure, which this function cannot
        // do, hence the lambda. After a timeout the failure is recorded and the screen is still
        // returned. The long limit leaves time for loading many pages.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 30000); }();
        return screen;
    }

    std::unique_ptr<QWidget> _window;
    // Shared with the opener given to the screen: the case writes the answers here and reads the
    // recorded requests.
    std::shared_ptr<ScriptedRanges> _ranges;
};

// The macro supplies main() with the application object that the widgets need.
QTEST_MAIN(TstCustomerRecordsScreen)
#include "tst_customer_records_screen.moc"
