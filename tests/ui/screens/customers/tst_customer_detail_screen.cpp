// The customer statement screen against a local workspace and a business server (the cases
// whose records are made through the API meet the suite's server, the others the fake): the
// figures, the date window and the income request, overlapping loads, failures, every record
// past the first page, the four layouts as models, the summary strip and the export.

#include "dual_mode_workspace.h"
#include "export_fakes.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar.h"
#include "screens/customers/customer_detail_screen.h"
#include "statement_fixture.h"
#include "store_as_left.h"
#include "test_support.h"
#include "views/statements/statement_group_model.h"
#include "views/statements/statement_table_model.h"
#include "widgets/lists/summary_strip.h"
#include "widgets/pickers/date_range_picker.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QAbstractButton>
#include <QtTest>

using namespace std::chrono_literals;
using namespace StatementView;
using namespace StatementFixture;

namespace {

// The customer of the tests that store records directly under fixed ids. Tests built on
// MadeDealings use the id that addParty hands out instead.
constexpr qint64 kCustomer = 7;

// A range whose first and last day are the same, so day(5, 10) covers just 2024-05-10. The year is
// fixed to 2024, the year of the tests' fixed clock.
DayRange day(int month, int d) { return DayRange::custom(QDate(2024, month, d), QDate(2024, month, d)); }

// Stored straight into the store with a fixed id, past the API's own rules.
qint64 nextId = 1000;
// The id counter is shared by sale, ret and income and is not reset between tests, so no two
// records stored this way in one run have the same id; the first gets 1001. The date is a Json
// value and not a string because a sale may also carry a time stamp or no date at all.
void sale(DualModeWorkspace &ws, Json date, double total, qint64 customer = kCustomer, const char *product = "尿素") {
    ws.insertRecord(QStringLiteral("sales"), {{"id", ++nextId}, {"productName", product}, {"quantity", 2.0},
                                              {"customerId", customer}, {"saleDate", date}, {"totalSalePrice", total}});
}
// The total is passed and stored as a positive number. The minus sign expected on screen comes
// from the record being a return, not from the stored value.
void ret(DualModeWorkspace &ws, Json date, double total, qint64 customer = kCustomer) {
    ws.insertRecord(QStringLiteral("returns"), {{"id", ++nextId}, {"productName", "尿素"}, {"quantity", 1.0},
                                                {"customerId", customer}, {"returnDate", date}, {"totalReturnPrice", total}});
}
// A positive amount is a receipt and lowers the balance; a negative one is a refund and raises it.
// The record names no handler, which is why the tables are expected to show an empty handler cell
// for it.
void income(DualModeWorkspace &ws, const char *date, double amount, double discount = 0) {
    ws.insertRecord(QStringLiteral("income"), {{"id", ++nextId}, {"incomeDate", date}, {"customerId", kCustomer},
                                               {"amount", amount}, {"discount", discount}, {"paymentMethod", "现金"}});
}

// The statement's customer and another one with records made as any client makes them: rows
// locally, on a server through the API, which hands out the ids and keeps its rules.
struct MadeDealings {
    // Must stay the first member. The initialisers of customer and other call ws.addParty, and
    // members are initialised in the order they are declared, so MadeDealings made{ws} binds the
    // workspace first and then adds both parties.
    DualModeWorkspace &ws;
    qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("王五"));
    qint64 other = ws.addParty(QStringLiteral("customers"), QStringLiteral("赵六"));

    // With ours set to false the sale is booked to the other customer. Tests use this to show that
    // someone else's dealings stay out of the statement.
    void sale(const char *date, double total, bool ours = true) {
        ws.insertRecord(QStringLiteral("sales"), {{"productName", "尿素"}, {"quantity", 2.0},
                                                  {"customerId", ours ? customer : other},
                                                  {"saleDate", date}, {"totalSalePrice", total}});
    }
    void ret(const char *date, double total) {
        ws.insertRecord(QStringLiteral("returns"), {{"productName", "尿素"}, {"quantity", 1.0}, {"customerId", customer},
                                                    {"returnDate", date}, {"totalReturnPrice", total}});
    }
    void income(const char *date, double amount, double discount = 0) {
        ws.insertRecord(QStringLiteral("income"), {{"incomeDate", date}, {"customerId", customer}, {"amount", amount},
                                                   {"discount", discount}, {"paymentMethod", "现金"}});
    }
    // A sale dated as only a store keeps it (no date, a time stamp): see storeAsLeft; made
    // elsewhere it is dated as the server dates a sale without a date, the day it is made.
    void storedSale(Json date, double total) {
        const Json fields{{"productName", "尿素"}, {"quantity", 2.0}, {"customerId", customer}, {"saleDate", date},
                          {"totalSalePrice", total}};
        storeAsLeft(ws, QStringLiteral("sales"), fields, {"saleDate"}, "a sale whose date is none or a time stamp, as stored");
    }
};


} // namespace

// Each test fills a workspace of its own, opens the screen in the shared window, drives it through
// its buttons and reads the result back from named child widgets and their models. The object
// names are therefore part of what the tests depend on: renaming a widget makes findChild return
// null. Waits use the QTRY macros because loads finish asynchronously.
class TstCustomerDetailScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The script of range answers is made anew
    // because tests count the picker requests from zero. The window must be exposed first, since
    // many checks ask isVisible() or send real mouse clicks.
    void init() {
        _ranges = std::make_shared<ScriptedRanges>();
        _window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    // The window goes first and takes the screen parented to it along, so no widget of the test is
    // left when the environment is reset.
    void cleanup() {
        _window.reset();
        resetEnvironment();
    }

    // The figures are listed in the order of the strip: sales, returns, receipts, refunds,
    // discounts and, last, the balance. Each case runs once per storage mode, with the mode's name
    // in the row name to keep the rows apart.
    void figuresAndBalance_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QColor>("balanceColour");
        // Red marks a balance of zero or more, green one below zero.
        const QColor red(0xF4, 0x43, 0x36), green(0x4C, 0xAF, 0x50);
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
            const QByteArray m = storageModeName(mode).toLatin1();
            // The balance is sales - returns - receipts + refunds - discounts: 1000 - 100 - 500 +
            // 50 - 20 = 430. The refund's discount of 5 would make it 425 if it were counted.
            QTest::newRow(m + " all kinds")
                << mode << "all" << QStringList{"+¥1000.00", "-¥100.00", "-¥500.00", "+¥50.00", "¥20.00", "+¥430.00"} << red;
            // A receipt without any sale leaves 0 - 12.50 = -12.50, so the balance turns negative
            // and green.
            QTest::newRow(m + " negative balance")
                << mode << "owing" << QStringList{"+¥0.00", "-¥0.00", "-¥12.50", "+¥0.00", "¥0.00", "-¥12.50"} << green;
            // Zero counts as non-negative: the balance reads "+¥0.00" in red. The other figures
            // keep the sign of their kind even at zero, as in "-¥0.00" for returns.
            QTest::newRow(m + " no dealings")
                << mode << "none" << QStringList{"+¥0.00", "-¥0.00", "-¥0.00", "+¥0.00", "¥0.00", "+¥0.00"} << red;
        }
    }
    void figuresAndBalance() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, fixture);
        QFETCH(QStringList, figures);
        QFETCH(QColor, balanceColour);
        DualModeWorkspace ws(mode);
        MadeDealings made{ws};
        if (fixture == QLatin1String("all")) {
            made.sale("2024-05-01", 1000);
            made.ret("2024-05-02", 100);
            made.income("2024-05-03", 500, 20);
            made.income("2024-05-04", -50, 5); // a refund's discount counts nowhere
            // Belongs to the other customer. If the statement failed to filter by customer, the
            // sales figure would be 1999 and not 1000.
            made.sale("2024-05-01", 999, false);
        } else if (fixture == QLatin1String("owing")) {
            made.income("2024-05-03", 12.5);
        }
        CustomerDetailScreen *screen = _open(made.customer);
        QCOMPARE(figureTexts(screen), figures);
        // The labels come back in the order they were added, so the last one is the balance, the
        // figure whose colour depends on its sign.
        const QList<QLabel *> values = screen->summaryStrip()->findChildren<QLabel *>(QStringLiteral("summaryItemValue"));
        QVERIFY(values.last()->styleSheet().contains(balanceColour.name()));
        // The count covers records of every kind, not just sales: the "all" case has one sale, one
        // return and two incomes, which gives 4.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(),
                 QStringLiteral("共 %1 条记录").arg(screen->records().size()));
        // A load that succeeds with nothing to list shows the empty state with the hint for an
        // unfiltered statement. emptyRangeHint covers the other wording.
        if (fixture == QLatin1String("none")) {
            auto *content = screen->findChild<QStackedWidget *>(QStringLiteral("statementContent"));
            QCOMPARE(content->currentWidget()->objectName(), QStringLiteral("emptyState"));
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), QStringLiteral("暂无交易记录"));
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
                     QStringLiteral("该客户还没有任何交易记录\n可在销售、退货或进账页面添加记录"));
        }
    }

    void dateWindowAndIncomeRequest_data() { addStorageModes(); }
    void dateWindowAndIncomeRequest() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        MadeDealings made{ws};
        // The records lie on and around 2024-05-10, the day chosen later. Each amount is
        // different, so the amounts alone tell which records passed the filter.
        made.sale("2024-05-09", 1);
        made.sale("2024-05-10", 2);
        made.sale("2024-05-11", 3);
        // A sale without a date belongs to the full statement but to no date range, so it must
        // vanish once a range is set.
        made.storedSale(Json(), 4);
        made.storedSale("2024-05-09T12:00:00", 5); // a stamp of the day before
        made.sale("2024-05-10", 6, false);
        made.ret("2024-05-10", 7);
        made.ret("2024-05-09", 8);
        made.income("2024-05-10", 9);
        made.income("2024-05-12", 10);
        CustomerDetailScreen *screen = _open(made.customer);
        // Five sales, two returns and two incomes of this customer. The sale of 6 is the other
        // customer's and is not counted.
        QCOMPARE(screen->records().size(), 9);

        // The picker: 2000-01-01 to today, no range yet (it presets the last 30 days itself).
        _ranges->answers = {std::nullopt, day(5, 10)};
        // The script answers the first click with no range, which stands for a cancelled picker,
        // and the second with 2024-05-10.
        clickRangeBox(screen);
        QTRY_COMPARE(_ranges->requests.size(), 1);
        const StatementRangeRequest asked = _ranges->requests.first();
        QCOMPARE(asked.earliest, QDate(2000, 1, 1));
        QCOMPARE(asked.latest, kNow.date());
        // No range is in force yet, so the screen hands the picker none to start from.
        QVERIFY(!asked.initial);
        // The preset goes back 30 days from the clock's today: 2024-06-01 less 30 days is
        // 2024-05-02. Both ends belong to the range.
        QCOMPARE(DayRange::preset(DayRange::Preset::last30Days, asked.clock),
                 DayRange::custom(QDate(2024, 5, 2), QDate(2024, 6, 1)));
        QVERIFY(!screen->dateRange()); // a cancel changes nothing
        QVERIFY(!screen->isLoading());

        // The log can be read only where the fake answers. In the other modes the test still
        // checks the rows, but skips the checks on the request.
        const bool fake = onFakeServer(ws, "the income request's query, from the fake's request log");
        // Drops the requests of the opening load, so that the single income request counted below
        // is the filtered load's.
        if (fake)
            ws.server().clearRequests();
        clickRangeBox(screen);
        // Waits for the range before the load. Asking isLoading() first could succeed too early,
        // before the picker's answer has started the new load at all.
        QTRY_VERIFY(screen->dateRange());
        QTRY_VERIFY(!screen->isLoading());
        // Of the nine records only the sale of 2, the return of 7 and the receipt of 9 fall on the
        // day. The stamp of 2024-05-09T12:00:00 counts as the 9th and is left out.
        QCOMPARE(amounts(screen), (QStringList{"+¥2.00", "-¥7.00", "-¥9.00"}));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("2024-05-10 至 2024-05-10"));
        if (fake) {
            // The customer is filtered by the server through customer_id, while the date range
            // stays out of the query. The large page size asks for many rows in one go.
            const QList<FakeRequest> incomes = ws.server().requestsTo("GET", QStringLiteral("/api/income"));
            QCOMPARE(incomes.size(), 1);
            QCOMPARE(incomes.first().queryValue(QStringLiteral("customer_id")), QString::number(made.customer));
            // The range is kept on the client by the day rule of sales and returns, not by text.
            QVERIFY(!incomes.first().query.hasQueryItem(QStringLiteral("start_date")));
            QVERIFY(!incomes.first().query.hasQueryItem(QStringLiteral("end_date")));
            QCOMPARE(incomes.first().queryValue(QStringLiteral("page_size")), QStringLiteral("10000"));
        }

        // The picker starts from the range; the clear icon drops it and reloads.
        _ranges->answers = {std::nullopt};
        clickRangeBox(screen);
        // The third request of this test, after the cancelled one and the one that set the range.
        // It is cancelled as well, so the range of 2024-05-10 remains in force for the clear
        // button.
        QTRY_COMPARE(_ranges->requests.size(), 3);
        QCOMPARE(_ranges->requests.last().initial, std::optional<DayRange>(day(5, 10)));
        auto *clear = screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton"));
        QVERIFY(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        // Checked without waiting: the range is gone as soon as the click returns, and only the
        // reload takes time.
        QVERIFY(!screen->dateRange());
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->records().size(), 9);
        // The clear button is shown only while there is a range to drop.
        QVERIFY(!clear->isVisible());
    }

    // The customer has a sale, but on the day before the chosen one. The hint must then blame the
    // date range and not claim that the customer has no dealings at all.
    void emptyRangeHint() {
        DualModeWorkspace ws(StorageMode::Local);
        sale(ws, "2024-05-09", 1);
        CustomerDetailScreen *screen = _open();
        _ranges->answers = {day(5, 10)};
        clickRangeBox(screen);
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
                 QStringLiteral("该客户在选定日期范围内没有交易记录\n请尝试调整日期范围"));
    }

    // Without a picker of its own the screen asks for the first day, then the last.
    void defaultPickerIsTheRangePicker() {
        DualModeWorkspace ws(StorageMode::Local);
        sale(ws, "2024-05-10", 1);
        sale(ws, "2024-05-12", 2);
        // Built by hand and not through _open(), because _open() passes the scripted opener. The
        // empty opener makes the screen fall back on its own picker.
        auto *screen = new CustomerDetailScreen(kCustomer, QStringLiteral("王五"), fixedClock(), {}, _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        QTRY_VERIFY(!screen->isLoading());
        clickRangeBox(screen);
        // The dialog appears some time after the click, so the assignment sits inside the retried
        // condition and the pointer is looked up again on each try until a visible picker is
        // found.
        DateRangePicker *picker = nullptr;
        QTRY_VERIFY((picker = qobject_cast<DateRangePicker *>(_visibleDialog(QStringLiteral("dateRangePicker")))));
        // The last 30 days to start with, up to today at the latest.
        QCOMPARE(picker->firstCalendar()->selectedDate(), QDate(2024, 5, 2));
        QCOMPARE(picker->lastCalendar()->selectedDate(), kNow.date());
        QCOMPARE(picker->firstCalendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->lastCalendar()->maximumDate(), kNow.date());
        // The last day still stands at 2024-06-01 when the first moves to the 9th, so the first
        // day never lies after the last while the two are being set.
        picker->firstCalendar()->setSelectedDate(QDate(2024, 5, 9));
        picker->lastCalendar()->setSelectedDate(QDate(2024, 5, 11));
        picker->confirmButton()->click();
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(*screen->dateRange(), DayRange::custom(QDate(2024, 5, 9), QDate(2024, 5, 11)));
        // The sale of the 12th lies one day past the end and drops out, which leaves the sale of
        // 1.
        QCOMPARE(amounts(screen), QStringList{"+¥1.00"});
    }

    // The first load is slow, the second quick: what shows, and what an export names, is the
    // second range's; an export during a load names what is on screen.
    void newestLoadWins() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "delays");
        sale(ws, "2024-05-10", 10);
        sale(ws, "2024-05-20", 20);
        income(ws, "2024-05-10", 1);
        income(ws, "2024-05-20", 2);
        CustomerDetailScreen *screen = _open();
        ws.server().clearRequests();

        // Keeps the first range's sales answer back until releaseHeld(), so that load cannot
        // finish on its own, however long the rest of the test takes.
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
        _ranges->answers = {day(5, 10), day(5, 20)};
        clickRangeBox(screen);
        // Waits until the first load's request has reached the server. Otherwise the next fault
        // could be set too soon and apply to the wrong load.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        QVERIFY(screen->isLoading());
        // The chosen range is not yet on screen, so an export made now must still name all dates,
        // in step with the four old rows.
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n日期筛选: 所有日期\r\n")));
        QCOMPARE(screen->records().size(), 4); // the rows on screen stay while a load runs
        for (const char *name : {"exportButton", "sortOrderButton", "viewModeButton", "groupByDateButton"})
            QVERIFY(screen->findChild<QToolButton *>(QLatin1String(name))->isEnabled());

        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(50));
        clickRangeBox(screen);
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 2);
        // The screen is done as soon as the newest load is, although the first load's answer is
        // still held back.
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(amounts(screen), (QStringList{"+¥20.00", "-¥2.00"}));
        // The slow first answer arrives later and changes nothing.
        ws.server().releaseHeld();
        // Waits for the released answer to be dealt with, then runs the events still queued.
        // Without both, the next comparison could pass simply because the late answer had not
        // arrived yet.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(amounts(screen), (QStringList{"+¥20.00", "-¥2.00"}));
        // The balance belongs to the second range as well: 20 - 2 = 18.
        QCOMPARE(figureTexts(screen).last(), QStringLiteral("+¥18.00"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n日期筛选: 日期范围 (2024-05-20 至 2024-05-20)\r\n")));
    }

    // One of the five reads fails while the others answer late: one red bar, nothing else changes.
    void failedReadKeepsRowsAndFigures() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failure");
        sale(ws, "2024-05-10", 10);
        CustomerDetailScreen *screen = _open();
        const QStringList figures = figureTexts(screen);
        // Products and sales answer late, so the failed income read comes in while they are still
        // under way. Their later success must not bring new rows onto the screen.
        ws.server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(120));
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(60));
        // The reply is used up by one request, which is why the retry further down succeeds
        // without clearing the script.
        ws.server().script("GET", QStringLiteral("/api/income"), FakeReply::error(400, QStringLiteral("数据库繁忙")));
        // Stored before the failing load, so that a partly applied result would show up as a
        // second row.
        sale(ws, "2024-05-11", 5);
        // The sort toggle serves here as a way to start a reload without changing the date range.
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载数据失败: 数据库繁忙"));
        SnackBar *bar = SnackBar::current(_window.get());
        QCOMPARE(bar->backgroundColor(), QColor(0xF4, 0x43, 0x36));
        // The sales answer already held two sales; showing them beside an income list that could
        // not be read would give a wrong balance. The old single row and its figures stay.
        QCOMPARE(screen->records().size(), 1);
        QCOMPARE(figureTexts(screen), figures);
        // The rows and figures of the last whole load stay under a line that says why, with
        // "重试", also once the snack bar is gone.
        bar->dismiss();
        auto *failure = screen->findChild<QWidget *>(QStringLiteral("loadFailureBar"));
        QVERIFY(failure && failure->isVisible());
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("loadFailureText"))->text(),
                 QStringLiteral("加载数据失败: 数据库繁忙"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("共 1 条记录"));
        failure->findChild<QAbstractButton *>(QStringLiteral("loadFailureRetry"))->click();
        // The retry is the first complete load since the second sale was stored, so both sales
        // appear and the failure line goes away.
        QTRY_VERIFY(!screen->isLoading() && screen->records().size() == 2);
        QVERIFY(!failure->isVisible());
    }

    // A first load that fails has no figure to show: no "应收余额 +¥0.00", no "共 0 条记录".
    void failedFirstLoadShowsNoFigure() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failure");
        sale(ws, "2024-05-10", 10);
        // The -1 makes the failure repeat for each income request until clearScripts(), so the
        // first load cannot recover by asking again.
        ws.server().script("GET", QStringLiteral("/api/income"), FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        CustomerDetailScreen *screen = _open();
        QVERIFY(screen->records().isEmpty());
        // A dash stands for "not known", in the balance too. A zero here would read as a customer
        // who owes nothing.
        for (const QString &figure : figureTexts(screen))
            QCOMPARE(figure, QStringLiteral("—"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("加载失败"));
        auto *failed = screen->findChild<QWidget *>(QStringLiteral("loadFailedState"));
        QVERIFY(failed && failed->isVisible());
        // The empty state would claim that there are no dealings, which a failed load cannot know.
        // The failure has a state of its own.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("emptyState"))->isVisible());
        // "重试" reads again; the figures are the whole load's.
        ws.server().clearScripts();
        // The button is found by its text among all buttons inside the failure state, and only if
        // it is visible, as a user would find it.
        for (QAbstractButton *button : failed->findChildren<QAbstractButton *>())
            if (button->text() == QStringLiteral("重试") && button->isVisible())
                button->click();
        QTRY_VERIFY(!screen->isLoading() && screen->records().size() == 1);
        QVERIFY(!figureTexts(screen).contains(QStringLiteral("—")));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("共 1 条记录"));
    }

    void closedDuringLoadShowsNothing() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "delays");
        sale(ws, "2024-05-10", 10);
        // The slow sales read keeps the load open while the employees read fails, so at the time
        // of deletion there is both an unfinished request and an error that could be reported.
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(200));
        ws.server().script("GET", QStringLiteral("/api/employees"), FakeReply::error(500, QStringLiteral("失败")));
        // Built by hand because the tests rely on _open() returning after the load, while here the
        // screen must go away in the middle of it.
        auto *screen = new CustomerDetailScreen(kCustomer, QStringLiteral("王五"), fixedClock(), scriptedOpener(_ranges),
                                                _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        // Deleting the screen also takes it out of the window's children, so the window does not
        // delete it again in cleanup().
        delete screen;
        // Lets the late answers and queued events come through first. A screen that still reacted
        // to them would crash or put a snack bar on the window, which outlives it.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QVERIFY(!SnackBar::current(_window.get()));
    }

    // Every record, not the first page: a sale of the customer behind 10,001 others.
    void salesBeyondTheFirstPage_data() { addStorageModes(); }
    void salesBeyondTheFirstPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode, TestServer::OwnFake);
        // The filler sales belong to customer 8, so they fill the first page without adding to
        // this statement.
        const auto smallPages = storePastOnePage(ws, [&] { sale(ws, "2024-05-10", 1, 8); });
        sale(ws, "2020-01-01", 77); // the oldest: listed last, on page 2
        CustomerDetailScreen *screen = _open();
        // Reading one page alone would give no record and a sales figure of zero, since this
        // customer's one sale lies behind the filler.
        QCOMPARE(screen->records().size(), 1);
        QCOMPARE(figureTexts(screen).first(), QStringLiteral("+¥77.00"));
    }

    void layoutsAsColumnSets() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "request counts");
        // Seven records on five days: a sale and a receipt on the 5th, a return on the 4th, a
        // receipt on the 3rd, a refund on the 2nd and two sales on the 1st, one of them with a
        // time of day.
        sale(ws, "2024-05-05", 100);
        income(ws, "2024-05-05", 100, 5);
        ret(ws, "2024-05-04", 30);
        income(ws, "2024-05-03", 80);
        income(ws, "2024-05-02", -30);
        sale(ws, "2024-05-01T08:30:00", 10);
        sale(ws, "2024-05-01", 10);
        CustomerDetailScreen *screen = _open();
        auto *content = screen->findChild<QStackedWidget *>(QStringLiteral("statementContent"));
        auto *info = screen->findChild<QLabel *>(QStringLiteral("infoText"));
        ws.server().clearRequests();

        auto *unified = screen->findChild<QTableView *>(QStringLiteral("unifiedTable"));
        QCOMPARE(content->currentWidget(), unified);
        QCOMPARE(headers(unified->model()),
                 (QStringList{"日期", "类型", "产品", "数量", "金额", "优惠", "付款方式", "经手人", "备注"}));
        QCOMPARE(unified->model()->rowCount(), 7);
        // The newest day comes first, and within the 5th the sale stands before the receipt. A
        // sale has no discount, payment method or handler, so those cells show a dash.
        QCOMPARE(rowTexts(unified->model(), 0), (QStringList{"2024-05-05", "销售", "尿素", "2 斤", "+¥100.00", "-", "-", "-", "-"}));
        QCOMPARE(rowTexts(unified->model(), 1), (QStringList{"2024-05-05", "收款", "-", "-", "-¥100.00", "¥5.00", "现金", "", "-"}));
        QCOMPARE(info->text(), QStringLiteral("横向和纵向滑动可查看完整表格。应收余额：正数=客户欠我们，负数=我们欠客户"));

        screen->findChild<QToolButton *>(QStringLiteral("viewModeButton"))->click();
        QCOMPARE(screen->viewMode(), QStringLiteral("separated"));
        auto *business = screen->findChild<QTableView *>(QStringLiteral("businessTable"));
        auto *payment = screen->findChild<QTableView *>(QStringLiteral("paymentTable"));
        QCOMPARE(headers(business->model()), (QStringList{"日期", "类型", "产品", "数量", "金额", "备注"}));
        QCOMPARE(headers(payment->model()), (QStringList{"日期", "类型", "金额", "优惠", "付款方式", "经手人", "备注"}));
        // Three sales and one return, plus the subtotal row that the separated tables add at the
        // end. The unified table has no such row.
        QCOMPARE(business->model()->rowCount(), 4 + 1);
        // Business subtotal: 100 + 10 + 10 - 30 = 90.
        QCOMPARE(rowTexts(business->model(), 4), (QStringList{"", "小计", "", "", "+¥90.00", ""}));
        // Payment subtotal: -100 - 80 + 30 = -150. The discount of 5 on the first receipt is not
        // part of it.
        QCOMPARE(rowTexts(payment->model(), 3), (QStringList{"", "小计", "-¥150.00", "", "", "", ""}));
        QCOMPARE(payment->model()->index(3, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0x4C, 0xAF, 0x50));

        screen->findChild<QToolButton *>(QStringLiteral("groupByDateButton"))->click();
        auto *tree = screen->findChild<QTreeView *>(QStringLiteral("groupedTree"));
        QCOMPARE(content->currentWidget(), tree);
        QCOMPARE(info->text(), QStringLiteral("点击日期展开/折叠详细记录。应收余额 = 销售 - 退货 - 收款 + 退款 - 优惠"));
        const QAbstractItemModel *groups = tree->model();
        QCOMPARE(groups->rowCount(), 5);
        QList<bool> open;
        // Unless toggled by hand, the first three days in the list start open and the rest closed.
        for (int d = 0; d < 5; ++d)
            open << tree->isExpanded(groups->index(d, 0));
        QCOMPARE(open, (QList<bool>{true, true, true, false, false}));
        // 2024-05-05 holds a sale and a receipt: a heading and titles per section, no subtotal.
        const QModelIndex first = groups->index(0, 0);
        // Heading, column titles and the sale make three rows; heading, column titles and the
        // receipt make three more.
        QCOMPARE(groups->rowCount(first), 6);
        QCOMPARE(groups->index(0, 0, first).data().toString(), QStringLiteral("业务记录"));
        // The business section has five titles and the payment section six. Both share the tree's
        // columns, so the shorter row ends in an empty cell.
        QCOMPARE(rowTexts(groups, 1, first), (QStringList{"类型", "产品", "数量", "金额", "备注", ""}));
        QCOMPARE(groups->index(3, 0, first).data().toString(), QStringLiteral("收付款记录"));
        QCOMPARE(rowTexts(groups, 4, first), (QStringList{"类型", "金额", "优惠", "付款方式", "经手人", "备注"}));
        QCOMPARE(groups->index(4, 0).data().toString(), QStringLiteral("2024-05-01")); // with and without a time
        // The sale stamped 08:30 and the one with a bare date are grouped by day, so they count as
        // two records of one group.
        QCOMPARE(groups->index(4, 0).data(DayCountRole).toInt(), 2);

        // Day chips of a sale of 100 and a receipt of 100 with discount 5.
        const auto chips = first.data(DayChipsRole).value<QList<SummaryChip::Chip>>();
        QStringList chipTexts;
        for (const SummaryChip::Chip &chip : chips)
            chipTexts << SummaryChip::text(chip.label, chip.amount);
        // The day's net is 100 - 100 - 5 = -5. The chip's text leaves out the sign, so the green
        // colour checked next is what tells that the net is negative.
        QCOMPARE(chipTexts, (QStringList{"销售 +¥100.00", "收款 ¥100.00", "优惠 ¥5.00", "净额 ¥5.00"}));
        QCOMPARE(chips.last().colour, QColor(0x4C, 0xAF, 0x50));

        screen->findChild<QToolButton *>(QStringLiteral("viewModeButton"))->click();
        // Unified grouping uses the same tree and model with other columns. The date has no column
        // because the group row already carries it.
        QCOMPARE(headers(groups), (QStringList{"类型", "产品", "数量", "金额", "优惠", "付款方式", "经手人", "备注"}));
        QCOMPARE(groups->rowCount(first), 2);

        // A day opened by hand keeps its state through grouping off and on.
        tree->setExpanded(groups->index(4, 0), true);
        // Off and on again: the open state is kept per date by the screen, not just by the tree,
        // and so survives the tree being hidden.
        screen->findChild<QToolButton *>(QStringLiteral("groupByDateButton"))->click();
        screen->findChild<QToolButton *>(QStringLiteral("groupByDateButton"))->click();
        QCOMPARE(screen->expandedDates().value(QStringLiteral("2024-05-01")), true);
        QCOMPARE(screen->expandedDates().value(QStringLiteral("2024-05-02")), false);
        QVERIFY(ws.server().requests().isEmpty()); // the view toggles read nothing

        // A day that first appears after a later load starts closed; the order toggle reloads.
        sale(ws, "2024-05-06", 1);
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        // The request log was empty before the toggle, so this one read belongs to the reload that
        // the new order causes.
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        QCOMPARE(groups->index(5, 0).data().toString(), QStringLiteral("2024-05-06")); // oldest first now
        // The days open by default were settled by the first load. 2024-05-06 is new to the screen
        // and gets no such start.
        QVERIFY(!tree->isExpanded(groups->index(5, 0)));
        // The order has turned round, moving 2024-05-01 from row 4 to row 0. It is still open, so
        // the state follows the date and not the row position.
        QVERIFY(tree->isExpanded(groups->index(0, 0))); // 2024-05-01, opened by hand
    }

    // A customer with incomes only: the business section is hidden altogether and not shown as an
    // empty table.
    void separatedShowsOnlyPresentSections() {
        DualModeWorkspace ws(StorageMode::Local);
        income(ws, "2024-05-03", 80);
        income(ws, "2024-05-02", -30);
        CustomerDetailScreen *screen = _open();
        screen->findChild<QToolButton *>(QStringLiteral("viewModeButton"))->click();
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("businessSection"))->isVisible());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("paymentSection"))->isVisible());
        const QAbstractItemModel *payment = screen->findChild<QTableView *>(QStringLiteral("paymentTable"))->model();
        // Row 2 is the subtotal after the two incomes: -80 + 30 = -50, shown in green as a
        // negative sum.
        QCOMPARE(payment->index(2, 2).data().toString(), QStringLiteral("-¥50.00"));
        QCOMPARE(payment->index(2, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0x4C, 0xAF, 0x50));
        // The subtotal is told from ordinary records by its row kind, not by its text.
        QCOMPARE(payment->index(2, 0).data(KindRole).toInt(), int(RowKind::subtotal));
    }

    // Every single toggle between the four layouts, both ways round, without a reload: what is
    // shown always matches the toggles, even where two layouts share the grouped tree.
    void everyLayoutSwitchShowsItsLayout() {
        DualModeWorkspace ws(StorageMode::Local);
        sale(ws, "2024-05-05", 100);
        income(ws, "2024-05-05", 100, 5);
        CustomerDetailScreen *screen = _open();
        auto *content = screen->findChild<QStackedWidget *>(QStringLiteral("statementContent"));
        auto *tree = screen->findChild<QTreeView *>(QStringLiteral("groupedTree"));
        auto *viewMode = screen->findChild<QToolButton *>(QStringLiteral("viewModeButton"));
        auto *grouping = screen->findChild<QToolButton *>(QStringLiteral("groupByDateButton"));
        // The expected layout is worked out from the screen's own toggles, then compared with the
        // widgets and rows really shown. The step name is there to identify the switch that
        // failed.
        const auto check = [&](const char *step) {
            const bool separated = screen->viewMode() == QLatin1String("separated");
            if (!screen->groupByDate()) {
                QCOMPARE(content->currentWidget()->objectName(),
                         separated ? QStringLiteral("separatedTables") : QStringLiteral("unifiedTable"));
                return;
            }
            QCOMPARE(content->currentWidget(), tree);
            const QModelIndex day = tree->model()->index(0, 0);
            // Separated groups open with a section heading and its column titles; unified ones
            // list the sale and the receipt under the tree's header.
            QVERIFY2(tree->isHeaderHidden() == separated, step);
            // One sale and one receipt on the same day: two plain rows when unified, or six when
            // separated, as each section adds a heading and a row of titles.
            QVERIFY2(tree->model()->rowCount(day) == (separated ? 6 : 2), step);
            QVERIFY2((tree->model()->index(0, 0, day).data().toString() == QStringLiteral("业务记录")) == separated, step);
        };
        check("unified");
        // Round the four layouts one way, then the other: each directed switch once.
        const QList<std::pair<QToolButton *, const char *>> walk{
            {viewMode, "separated"},         {grouping, "separated grouped"}, {viewMode, "unified grouped"},
            {grouping, "unified"},           {grouping, "unified grouped"},   {viewMode, "separated grouped"},
            {grouping, "separated"},         {viewMode, "unified"},           {grouping, "unified grouped"},
            {viewMode, "separated grouped"}, {viewMode, "unified grouped"},
        };
        for (const auto &[button, step] : walk) {
            button->click();
            check(step);
            // A failed check inside the lambda returns only from the lambda. Without this test the
            // walk would go on and bury the first failure under later ones.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Rows are model rows: the screen holds as many widgets for 300 rows as for 3, in every
    // layout; the models pass the model tester.
    void rowsAreModelViewNotWidgets() {
        int widgetsFor3 = 0;
        // Three rows must come first: that pass sets the widget count which the pass with 300 rows
        // is compared against.
        for (const int rows : {3, 300}) {
            DualModeWorkspace ws(StorageMode::Local);
            for (int i = 0; i < rows; ++i) {
                // The days run from 01 to 28 and then start over, padded to two digits: i = 30
                // gives 1 + 2, so "2024-05-03". With 300 rows each day therefore holds several
                // records.
                const QByteArray date = QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')).toLatin1();
                // Alternating the kinds puts both sales and incomes even into the set of three
                // rows, so both separated tables have something to show.
                if (i % 2)
                    sale(ws, date.constData(), i);
                else
                    income(ws, date.constData(), i, 1);
            }
            CustomerDetailScreen *screen = _open();
            int most = 0;
            // Goes through unified, separated, separated grouped and unified grouped by pressing
            // one toggle per step; step 0 takes the layout as opened.
            for (int layout = 0; layout < 4; ++layout) {
                if (layout == 1 || layout == 3)
                    screen->toggleViewMode();
                if (layout == 2)
                    screen->toggleGroupByDate();
                QCoreApplication::processEvents();
                // Keeps the highest count over the four layouts, so widgets made for rows in just
                // one of them would still be noticed.
                most = std::max(most, int(screen->findChildren<QWidget *>().size()));
            }
            // The tester runs its checks in its constructor, so a temporary object is enough. In
            // this mode a broken model rule is reported as a test failure.
            for (const char *name : {"unifiedTable", "businessTable", "paymentTable"})
                QAbstractItemModelTester(screen->findChild<QTableView *>(QLatin1String(name))->model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
            QAbstractItemModelTester(screen->findChild<QTreeView *>(QStringLiteral("groupedTree"))->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
            if (rows == 3)
                widgetsFor3 = most;
            else
                QCOMPARE(most, widgetsFor3);
            // Removes the screen while its workspace still exists and leaves the window empty for
            // the next pass.
            delete screen;
        }
    }

    // The track is 24 narrower than the strip: 224 leaves 200, and 20 leaves nothing to draw on.
    // The thumb moves in proportion to the offset: halfway, 100 of 200, puts it at 50, half of the
    // 100 it can travel.
    void thumbTable_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("extent");
        QTest::addColumn<QList<double>>("thumb"); // track, left, width; empty for none
        QTest::newRow("everything fits") << 224.0 << 0.0 << 0.0 << QList<double>{};
        QTest::newRow("no track") << 20.0 << 0.0 << 50.0 << QList<double>{};
        QTest::newRow("start") << 224.0 << 0.0 << 200.0 << QList<double>{200, 0, 100};
        QTest::newRow("middle") << 224.0 << 100.0 << 200.0 << QList<double>{200, 50, 100};
        QTest::newRow("end") << 224.0 << 200.0 << 200.0 << QList<double>{200, 100, 100};
        // An offset beyond the extent is treated as the extent, so 260 gives the same thumb as
        // 200. Negative offsets are treated as 0 in the same way.
        QTest::newRow("clamped past the end") << 224.0 << 260.0 << 200.0 << QList<double>{200, 100, 100};
        QTest::newRow("clamped before the start") << 224.0 << -40.0 << 200.0 << QList<double>{200, 0, 100};
    }
    void thumbTable() {
        QFETCH(double, width);
        QFETCH(double, offset);
        QFETCH(double, extent);
        QFETCH(QList<double>, thumb);
        const auto got = scrollThumb(width, offset, extent);
        // Settles first whether there should be a thumb at all; its numbers are compared only when
        // there is one.
        QCOMPARE(got.has_value(), !thumb.isEmpty());
        if (got)
            QCOMPARE((QList<double>{got->trackWidth, got->left, got->width}), thumb);
    }

    // Narrowing the window until the figures overflow shows a thumb without any scrolling.
    void stripThumbFollowsTheWidth() {
        // No records are needed: a statement without dealings still shows all six figures at zero,
        // and these are what overflows.
        DualModeWorkspace ws(StorageMode::Local);
        CustomerDetailScreen *screen = _open();
        SummaryStrip *strip = screen->summaryStrip();
        QTRY_VERIFY(strip->isVisible());
        QCOMPARE(strip->maxScrollExtent(), 0.0);
        QVERIFY(!strip->thumb());
        _window->resize(360, 800);
        QTRY_VERIFY(strip->maxScrollExtent() > 0);
        // The offset is still 0, so the thumb came from the change of width and not from a scroll.
        QCOMPARE(strip->scrollOffset(), 0.0);
        QVERIFY(strip->thumb() && strip->thumb()->width > 0);
        QImage shot = strip->indicator()->grab().toImage();
        QCOMPARE(shot.pixelColor(14, shot.height() / 2), QColor(0x19, 0x76, 0xD2)); // the blue 700 thumb
        _window->resize(1100, 800);
        // Widening the window again must take the overflow back to nothing, so the extent follows
        // the width both ways.
        QTRY_COMPARE(strip->maxScrollExtent(), 0.0);

        // "汇总信息" folds the figures away and back.
        auto *toggle = screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"));
        QCOMPARE(toggle->text(), QStringLiteral("汇总信息"));
        toggle->click();
        QVERIFY(!strip->isVisible());
        toggle->click();
        QVERIFY(strip->isVisible());
    }

    // The action end to end: the text of what is on screen reaches the share service under
    // "<customer>_对账单".
    void exportReachesTheShareService() {
        // The user is named 李四 and the customer 王五, so a header that mixed up the two names would
        // fail the checks below.
        DualModeWorkspace ws(StorageMode::Local, QStringLiteral("李四"));
        sale(ws, "2024-05-10", 120);
        CustomerDetailScreen *screen = _open();
        SharedFile shared;
        shareExport(_window.get(), screen, shared);
        // shareExport can fail a check inside itself, which returns only from that function. Going
        // on would compare a file that was never filled in.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shared.name.startsWith(QStringLiteral("王五_对账单_")));
        const QString text = shared.text;
        // The shared file must match, character for character, what the screen itself offers for
        // export.
        QCOMPARE(text, writtenText(screen->textForExport()));
        // The export time is the fixed clock's, which makes the header predictable. Lines end in
        // CR LF.
        QVERIFY(text.startsWith(QStringLiteral("客户对账单 - 用户: 李四\r\n导出时间: 2024-06-01 10:00:00\r\n客户: 王五\r\n")));
        // Unlike the table's "2 斤", quantity and unit are separate fields here, and the amount
        // keeps its sign but drops the currency mark. Fields that a sale does not have stay empty.
        QVERIFY(text.contains(QStringLiteral("\r\n2024-05-10,销售,尿素,2,斤,+120.00,,,,\r\n")));
    }

private:
    // Opens the screen with the fixed clock and the scripted picker. The title name is 王五
    // whichever id is passed. Callers read records and figures right after it returns, so they
    // depend on the first load being over by then, whether it succeeded or failed.
    CustomerDetailScreen *_open(qint64 customer = kCustomer) {
        return open(_window.get(), new CustomerDetailScreen(customer, QStringLiteral("王五"), fixedClock(),
                                                            scriptedOpener(_ranges), _window.get()));
    }

    // A dialog of the same name may exist but be hidden, so the first visible one is taken. Null
    // means none is showing yet, which lets callers retry.
    QDialog *_visibleDialog(const QString &name) const {
        for (QDialog *dialog : _window->findChildren<QDialog *>(name))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Owns the window and, through it, the screens that tests open with new and do not delete
    // themselves.
    std::unique_ptr<QWidget> _window;
    // Shared with the opener given to the screen: a test writes the answers here before a click
    // and reads the recorded requests afterwards.
    std::shared_ptr<ScriptedRanges> _ranges;
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstCustomerDetailScreen)
#include "tst_customer_detail_screen.moc"
