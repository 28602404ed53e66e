// The employee handled-records screen against a local workspace and a business server (the
// cases whose records are made through the API meet the suite's server, the others the fake):
// rows with their customer or supplier and money direction, the figures and the total row, the
// ties, the type filter and the range by day, the empty texts, the newest load winning with its
// export labels, failures, and every record past the first page.

#include "export_fakes.h"
#include "feedback/snack_bar.h"
#include "records_screen_fixture.h"
#include "screens/employees/employee_records_screen.h"
#include "store_as_left.h"
#include "test_support.h"
#include "views/statements/statement_columns.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace RecordsFixture;

namespace {

// Tests that store rows straight into the workspace use this id without adding an employee for it;
// the name on screen comes from _open() instead.
constexpr qint64 kEmployee = 9;
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kGreen(0x4C, 0xAF, 0x50);

// Date, customer, employee and note are Json rather than plain types so that a caller can pass
// null, as the test of an income that nobody handled does.
Json incomeFields(Json date, double amount, Json customer, double discount, Json employee, Json note = nullptr) {
    return {{"incomeDate", date},     {"customerId", customer},  {"amount", amount}, {"discount", discount},
            {"employeeId", employee}, {"paymentMethod", "现金"}, {"note", note}};
}
Json remittanceFields(Json date, double amount, Json supplier, Json employee) {
    return {{"remittanceDate", date},
            {"supplierId", supplier},
            {"amount", amount},
            {"employeeId", employee},
            {"paymentMethod", "微信转账"}};
}
// The default customer 1 here and supplier 2 in remittance() are the ids that parties() inserts,
// so call parties() first when names matter.
void income(DualModeWorkspace &ws, Json date, double amount, Json customer = 1, double discount = 0,
            Json employee = kEmployee, Json note = nullptr) {
    store(ws, "income", incomeFields(date, amount, customer, discount, employee, note));
}
void remittance(DualModeWorkspace &ws, Json date, double amount, Json supplier = 2, Json employee = kEmployee) {
    store(ws, "remittance", remittanceFields(date, amount, supplier, employee));
}

// The screen's employee, another one, a customer and a supplier, with records made as any
// client makes them: rows locally, on a server through the API, which hands out the ids.
struct MadeRecords {
    // Must stay the first member: members are initialised in declaration order, and the four ids
    // below are obtained through ws. MadeRecords made{ws} therefore adds all four parties at once.
    DualModeWorkspace &ws;
    qint64 employee = ws.addParty(QStringLiteral("employees"), QStringLiteral("王五"));
    qint64 otherEmployee = ws.addParty(QStringLiteral("employees"), QStringLiteral("赵六"));
    qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    qint64 supplier = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰"));

    void income(Json date, double amount, double discount = 0) { incomeBy(employee, date, amount, discount); }
    // The handler is Json so that null can stand for no employee at all.
    void incomeBy(Json handler, Json date, double amount, double discount = 0) {
        ws.insertRecord(QStringLiteral("income"), incomeFields(date, amount, customer, discount, handler));
    }
    void remittance(Json date, double amount) {
        ws.insertRecord(QStringLiteral("remittance"), remittanceFields(date, amount, supplier, employee));
    }
};
void parties(DualModeWorkspace &ws) {
    ws.insertRecord("customers", {{"id", 1}, {"name", "张三"}});
    ws.insertRecord("suppliers", {{"id", 2}, {"name", "绿丰"}});
}

// setCurrentText() on a list that cannot be edited picks the matching entry and does nothing when
// there is none, so a misspelt type leaves the filter as it was. Callers wait for the load
// themselves.
void chooseType(EmployeeRecordsScreen *screen, const char *type) {
    screen->findChild<QComboBox *>(QStringLiteral("typeFilter"))->setCurrentText(QString::fromUtf8(type));
}

} // namespace

// Qt Test runs each private slot as a test, with init() and cleanup() around every one and around
// every data row of the _data functions. Each storage mode thus gets its own window and its own
// script of date ranges.
class TstEmployeeRecordsScreen : public QObject {
    Q_OBJECT
private slots:
    // The duration scale is static and would outlast the test, hence the reset in cleanup(). A new
    // ScriptedRanges keeps the answers and requests of one test out of the next.
    void init() {
        SnackBar::setDurationScaleForTests(100.0);
        _ranges = std::make_shared<ScriptedRanges>();
        _window = hostWindow();
    }
    // Destroying the window also destroys the screen that _open() placed in it, so a test deletes
    // its screen only when closing it is part of the case.
    void cleanup() {
        _window.reset();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // Refunds and zeros by money direction in rows, chips, figures and the total row; the tie
    // in both date orders.
    void rowsFiguresAndTies_data() { addStorageModes(); }
    void rowsFiguresAndTies() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        MadeRecords made{ws};
        // Four records belong to the employee: incomes of 100 and -50, remittances of -20 and 0.
        // The two of 2024-05-10 share a day, which makes the tie order visible.
        made.income("2024-05-11", 100, 2.5);
        made.income("2024-05-10", -50);
        made.remittance("2024-05-10", -20);
        // No supplier 77 exists, so the row has to fall back to 未指定供应商. Its zero amount also
        // covers a remittance without a direction of its own.
        storeAsLeft(ws, QStringLiteral("remittance"), remittanceFields("2024-05-09", 0, 77, made.employee), {"supplierId"},
                    "a remittance naming a supplier that is not there, as stored");
        // This income and the next must stay out of the list: if both leaked in, the count would
        // be 6 instead of 4 and the net 80 instead of 70.
        made.incomeBy(made.otherEmployee, "2024-05-09", 5);
        made.incomeBy(nullptr, "2024-05-09", 5); // nobody's
        EmployeeRecordsScreen *screen = _open(made.employee);
        QCOMPARE(screen->findChild<PageAppBar *>()->titleLabel()->text(), QStringLiteral("王五的记录"));
        const QAbstractItemModel *model = screen->table()->model();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(rowTexts(model, 0), (QStringList{"2024-05-11", "进账", "张三", "+100.00", "¥2.50", "现金", ""}));
        QCOMPARE(rowTexts(model, 1), (QStringList{"2024-05-10", "进账", "张三", "-50.00", "", "现金", ""}));
        // A remittance is shown from the till's side, with its sign turned: -20 stored is money
        // coming back and reads +20.00.
        QCOMPARE(rowTexts(model, 2), (QStringList{"2024-05-10", "汇款", "绿丰", "+20.00", "", "微信转账", ""}));
        QCOMPARE(rowTexts(model, 3), (QStringList{"2024-05-09", "汇款", "未指定供应商", "0.00", "", "微信转账", ""}));
        QCOMPARE(rowTexts(model, 4), (QStringList{"", "总计", "", "+¥70.00", "¥2.50", "", ""}));
        // Colour follows the direction of the money, not the type: the refunded income is red and
        // the refunded remittance green. The zero remittance in row 3 keeps the red of money going
        // out.
        const QList<std::pair<int, QColor>> directions = {{0, kGreen}, {1, kRed}, {2, kGreen}, {3, kRed}};
        for (const auto &[row, colour] : directions) {
            QCOMPARE(model->index(row, 1).data(StatementView::ChipColourRole).value<QColor>(), colour);
            QCOMPARE(model->index(row, 3).data(Qt::ForegroundRole).value<QColor>(), colour);
        }
        QCOMPARE(figureLabels(screen->summaryStrip()),
                 (QStringList{"业务记录数", "进账记录数", "汇款记录数", "进账总额", "汇款总额", "净收入", "平均进账", "平均汇款"}));
        // Incomes give 100 - 50 = 50 and remittances -(-20 + 0) = +20, so the net is 70. The
        // averages divide by the count of each type, zero amounts included: 50 / 2 = 25 and 20 / 2
        // = 10.
        QCOMPARE(figureTexts(screen->summaryStrip()),
                 (QStringList{"4", "2", "2", "+¥50.00", "+¥20.00", "+¥70.00", "+¥25.00", "+¥10.00"}));
        QVERIFY(figure(screen->summaryStrip(), QStringLiteral("汇款总额"))->styleSheet().contains(kGreen.name()));

        auto *sort = screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"));
        auto *tie = screen->findChild<QToolButton *>(QStringLiteral("incomeFirstButton"));
        QCOMPARE(sort->toolTip(), QStringLiteral("最新在前"));
        QCOMPARE(tie->toolTip(), QStringLiteral("进账在前"));
        tie->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(tie->toolTip(), QStringLiteral("汇款在前"));
        // Only the two records of 2024-05-10 change places; the newest income stays first and the
        // zero remittance last.
        QCOMPARE(typesOf(model), (QStringList{"进账", "汇款", "进账", "汇款"}));
        sort->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(sort->toolTip(), QStringLiteral("最早在前"));
        // Turning the dates round leaves the tie choice alone: on 2024-05-10 the remittance still
        // precedes the income. Simply reversing the former list would give 汇款, 进账, 汇款, 进账.
        QCOMPARE(typesOf(model), (QStringList{"汇款", "汇款", "进账", "进账"}));
    }

    // "汇款" alone: income figures 0 and the net minus the remittances in red; a range by day
    // keeps a time on its last day; the export names what was loaded.
    void typeAndRange_data() { addStorageModes(); }
    void typeAndRange() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        MadeRecords made{ws};
        // The times matter: 10:00 on 31 May lies after that day's midnight, and 23:00 on 30 April
        // just before the range starts.
        made.income("2024-05-31T10:00:00", 10);
        made.income("2024-06-01", 20);
        made.remittance("2024-05-01", 30);
        made.remittance("2024-04-30T23:00:00", 40);
        EmployeeRecordsScreen *screen = _open(made.employee);
        chooseType(screen, "汇款");
        QTRY_VERIFY(screen->selectedType() == QStringLiteral("汇款") && !screen->isLoading());
        // Remittances of 30 + 40 = 70 go out, so the net is 0 - 70 and the average -70 / 2 = -35.
        // An average over no incomes is a plain zero without a sign.
        QCOMPARE(figureTexts(screen->summaryStrip()),
                 (QStringList{"2", "0", "2", "+¥0.00", "-¥70.00", "-¥70.00", "¥0.00", "-¥35.00"}));
        QVERIFY(figure(screen->summaryStrip(), QStringLiteral("净收入"))->styleSheet().contains(kRed.name()));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), QStringLiteral("王五  汇款"));
        QCOMPARE(screen->exportBaseName(), QStringLiteral("王五_汇款_业务记录"));

        chooseType(screen, "所有类型");
        // The answer has to be in place before the click, since the opener takes it from _ranges
        // instead of showing a picker.
        _ranges->answers = {days(5, 1, 5, 31)};
        clickBox(screen, "dateRangeBox");
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(_ranges->requests.first().accent, QColor(0x9C, 0x27, 0xB0));
        QCOMPARE(_ranges->requests.first().earliest, QDate(2000, 1, 1));
        // The income at 10:00 on the last day stays, while 30 April and 1 June drop out. The empty
        // last entry is the total row.
        QCOMPARE(columnTexts(screen->table()->model(), 0), (QStringList{"2024-05-31", "2024-05-01", ""}));
        QCOMPARE(screen->exportBaseName(), QStringLiteral("王五_业务记录"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n类型筛选: 所有类型\r\n日期筛选: 日期范围 (2024-05-01 至 2024-05-31)\r\n")));
        // Within the range the total is 10 - 30 = -20.
        QVERIFY(writtenText(screen->textForExport()).endsWith(QStringLiteral("\r\n总计,,,-20.00,,,")));
        _ranges->answers = {days(5, 31, 5, 31)};
        clickBox(screen, "dateRangeBox");
        // A range is already set here, so waiting for dateRange() alone would succeed at once; the
        // first day tells the new range from the old. A range of one day still has to keep the
        // 10:00 record.
        QTRY_VERIFY(screen->dateRange()->first() == QDate(2024, 5, 31) && !screen->isLoading());
        QCOMPARE(screen->records().size(), 1);
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton")), Qt::LeftButton);
        QTRY_VERIFY(!screen->dateRange() && !screen->isLoading());
        QCOMPARE(screen->records().size(), 4);
    }

    // The strip scrolls sideways in a narrow window, its thumb in purple 700.
    void stripThumb() {
        DualModeWorkspace ws(StorageMode::Local);
        EmployeeRecordsScreen *screen = _open();
        SummaryStrip *strip = screen->summaryStrip();
        // The narrow width makes the figures overflow the strip; without overflow there would be
        // no extent to scroll.
        _window->resize(360, 800);
        QTRY_VERIFY(strip->maxScrollExtent() > 0);
        const QImage shot = strip->indicator()->grab().toImage();
        // Nothing has scrolled the strip, so the thumb is expected at the left end, covering this
        // pixel at mid height.
        QCOMPARE(shot.pixelColor(14, shot.height() / 2), QColor(0x7B, 0x1F, 0xA2));
    }

    // Nothing handled: the empty texts and zero figures; each visit starts afresh.
    void emptyAndFresh() {
        DualModeWorkspace ws(StorageMode::Local);
        EmployeeRecordsScreen *screen = _open();
        QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("recordsContent"))->currentWidget()->objectName(),
                 QStringLiteral("emptyState"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), QStringLiteral("暂无业务记录"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(), QStringLiteral("该员工还没有经办进账或汇款记录"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("共 0 条记录"));
        // With no records the averages must come out as zero rather than as a division by zero.
        // Totals carry a plus sign even at zero, averages do not.
        QCOMPARE(figureTexts(screen->summaryStrip()),
                 (QStringList{"0", "0", "0", "+¥0.00", "+¥0.00", "+¥0.00", "¥0.00", "¥0.00"}));
        QVERIFY(figure(screen->summaryStrip(), QStringLiteral("平均进账"))->styleSheet().contains(kGreen.name()));
        QVERIFY(figure(screen->summaryStrip(), QStringLiteral("平均汇款"))->styleSheet().contains(kRed.name()));
        // Type, range and sort order are all moved off their defaults, so that the second visit
        // would show any choice that was carried over.
        chooseType(screen, "进账");
        _ranges->answers = {days(5, 1, 5, 2)};
        clickBox(screen, "dateRangeBox");
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(), QStringLiteral("该员工还没有经办 进账 记录"));
        delete screen;

        // The same window and employee are used again, so whatever differs from the defaults now
        // would have outlived the deleted screen.
        screen = _open();
        QCOMPARE(screen->selectedType(), QStringLiteral("所有类型"));
        QCOMPARE(screen->findChild<QComboBox *>(QStringLiteral("typeFilter"))->currentText(), QStringLiteral("所有类型"));
        QVERIFY(!screen->dateRange());
        QVERIFY(screen->sortDescending() && screen->incomeFirst() && screen->isSummaryExpanded());
        QCOMPARE(screen->findChild<QToolButton *>(QStringLiteral("incomeFirstButton"))->toolTip(), QStringLiteral("进账在前"));
    }

    // A slow load for "进账" overtaken by a fast one for "汇款": the "汇款" rows, figures and
    // export labels stay.
    void newestLoadWins() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "request log and delays");
        parties(ws);
        income(ws, "2024-05-10", 10);
        remittance(ws, "2024-05-11", 30);
        EmployeeRecordsScreen *screen = _open();
        ws.server().clearRequests();
        // The income answer is withheld until releaseHeld(), which keeps the first load open for
        // as long as the test needs.
        ws.server().fault("GET", QStringLiteral("/api/income"), FakeFault::heldBack());
        chooseType(screen, "进账");
        // The first request must have reached the server before the fault is replaced, or it would
        // get the short delay meant for the second.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/income")).size(), 1);
        ws.server().fault("GET", QStringLiteral("/api/income"), FakeFault::slow(20));
        chooseType(screen, "汇款");
        // Incomes are requested even when only remittances are chosen, which is why a second
        // request to this path marks the second load.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/income")).size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        // The slow first answer comes, and changes nothing.
        ws.server().releaseHeld();
        // The late answer has to arrive and its queued events have to run before the checks below;
        // otherwise they would pass without the old load ever having had its chance.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(typesOf(screen->table()->model()), (QStringList{"汇款"}));
        // Had the overtaken load been applied, this would read 1.
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("进账记录数"))->text(), QStringLiteral("0"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n类型筛选: 汇款\r\n")));
        const QList<FakeRequest> incomes = ws.server().requestsTo("GET", QStringLiteral("/api/income"));
        QCOMPARE(incomes.first().queryValue(QStringLiteral("page_size")), QStringLiteral("10000"));
        QVERIFY(!incomes.first().query.hasQueryItem(QStringLiteral("customer_id")));
        QVERIFY(!incomes.first().query.hasQueryItem(QStringLiteral("start_date")));
    }

    // A failed reload keeps the table and figures; a screen closed during a load shows nothing.
    void failures() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failures");
        parties(ws);
        income(ws, "2024-05-10", 10);
        EmployeeRecordsScreen *screen = _open();
        const QStringList figures = figureTexts(screen->summaryStrip());
        // The stored data now differs from what is shown, so a reload that applied its incomes
        // despite the failed remittances would give 2 records and other figures.
        income(ws, "2024-05-11", 50);
        ws.server().script("GET", QStringLiteral("/api/remittance"), FakeReply::error(400, QStringLiteral("数据库繁忙")));
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载记录失败: 数据库繁忙"));
        QCOMPARE(screen->records().size(), 1);
        QCOMPARE(figureTexts(screen->summaryStrip()), figures);
        // The bar is removed so that the last check of this test can only find one raised by the
        // closed screen.
        SnackBar::current(_window.get())->deleteLater();

        ws.server().clearRequests();
        ws.server().fault("GET", QStringLiteral("/api/income"), FakeFault::slow(200));
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        // Deleting the screen only after the request is out makes sure that a load is really under
        // way.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/income")).size(), 1);
        delete screen;
        QCoreApplication::processEvents();
        // processEvents() does not carry out deleteLater() when no event loop is running, so the
        // deferred deletions are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The delayed answer comes in after its screen is gone; it must neither crash nor raise a
        // bar in the window that is still open.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!SnackBar::current(_window.get()));
    }

    // Every record: 10,001 incomes of the employee, all listed and summed, in one model.
    void beyondTheFirstPage_data() { addStorageModes(); }
    void beyondTheFirstPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        MadeRecords made{ws};
        // Each income is 1, so the sum equals the number of records, and a page lost or read twice
        // shows in both the count and the total.
        const auto smallPages = storePastOnePage(ws, [&] { made.income("2024-05-10", 1); });
        EmployeeRecordsScreen *screen = _open(made.employee);
        QCOMPARE(screen->records().size(), kPastOnePage);
        // One row more than the records, for the total row.
        QCOMPARE(screen->table()->model()->rowCount(), kPastOnePage + 1);
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("进账总额"))->text(), QStringLiteral("+¥%1.00").arg(kPastOnePage));
        // The tester checks the model while it is being constructed, so a temporary is enough; in
        // QtTest mode a broken model rule fails the test.
        QAbstractItemModelTester(screen->table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The limit lies far below the number of records, so giving each row widgets of its own
        // would break it.
        QVERIFY(screen->findChildren<QWidget *>().size() < 200);
    }

private:
    // The name is always 王五, whatever the id, and the title and export names in the tests rely on
    // it. The window owns the screen returned.
    EmployeeRecordsScreen *_open(qint64 employee = kEmployee) {
        auto *screen = new EmployeeRecordsScreen(employee, QStringLiteral("王五"), fixedClock(), scriptedOpener(_ranges),
                                                 _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        // On failure the QTRY macros execute a bare return, which a function returning a pointer
        // cannot contain, so the wait sits in a lambda. A timeout is recorded as a failure, yet
        // the screen is still returned. The 30 seconds leave room for the load of more than one
        // page.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 30000); }();
        return screen;
    }

    std::unique_ptr<QWidget> _window;
    // Shared with the opener handed to the screen, so a test can queue answers and read requests
    // after the screen is made.
    std::shared_ptr<ScriptedRanges> _ranges;
};

QTEST_MAIN(TstEmployeeRecordsScreen)
#include "tst_employee_records_screen.moc"
