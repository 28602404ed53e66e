// The customer dealings screen against a local workspace and a business server (the cases whose
// records are made through the API meet the suite's server, the others the fake): the cards'
// texts through the model, the summary line, the empty pages and "清除筛选", the filter sheet
// acting at once with its date picker seam, the search field's clear button, failures, every
// record past the first page, and the cards as model/view.

#include "dealings_screen_fixture.h"
#include "feedback/snack_bar.h"
#include "screens/customers/customer_transactions_screen.h"
#include "store_as_left.h"
#include "test_support.h"
#include "views/statements/dealings_list_model.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace RecordsFixture;
using DealingsFixture::ScriptedDays;

namespace {

// The default owner in the file-local helpers and in _open(), so records written straight into the
// store belong to the customer whose screen is opened. Tests built on MadeDealings pass the ids it
// was handed instead.
constexpr qint64 kCustomer = 7;
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kAmber(0xFF, 0xC1, 0x07);

// The date, total and customer are Json rather than plain types so that a test can pass Json(), a
// null, for a record that belongs to no customer.
Json saleFields(Json date, Json total, Json customer, const char *product = "尿素") {
    return {{"productName", product}, {"quantity", 3.0}, {"saleDate", date}, {"customerId", customer}, {"totalSalePrice", total}};
}
Json returnFields(Json date, Json total, Json customer) {
    return {{"productName", "磷肥"}, {"quantity", 2.5}, {"returnDate", date}, {"customerId", customer},
            {"totalReturnPrice", total}};
}
// The employee defaults to null, meaning that nobody handled the payment. The sign of the amount
// is kept as given: a negative amount is what the screen shows as a refund.
Json incomeFields(const char *date, double amount, double discount, Json customer, Json employee = Json()) {
    return {{"incomeDate", date},       {"customerId", customer},  {"amount", amount},
            {"discount", discount},     {"paymentMethod", "现金"}, {"employeeId", employee}};
}
void sale(DualModeWorkspace &ws, Json date, Json total, Json customer = kCustomer, const char *product = "尿素") {
    store(ws, "sales", saleFields(date, total, customer, product));
}
void income(DualModeWorkspace &ws, const char *date, double amount, double discount = 0, Json customer = kCustomer,
            Json employee = Json()) {
    store(ws, "income", incomeFields(date, amount, discount, customer, employee));
}

// The screen's customer and another one, with records made as any client makes them: rows
// locally, on a server through the API, which hands out the ids and moves the stock.
struct MadeDealings {
    // Must stay the first member: the initializers of the two ids below call into it, and members
    // are initialized in declaration order. Writing MadeDealings made{ws} therefore already adds
    // both customers to the workspace.
    DualModeWorkspace &ws;
    qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("王五"));
    qint64 other = ws.addParty(QStringLiteral("customers"), QStringLiteral("赵六"));

    // The owner has no default here, so each call says whose sale it is: the screen's customer,
    // the other one, or Json() for nobody.
    void sale(Json date, Json total, Json to) { ws.insertRecord(QStringLiteral("sales"), saleFields(date, total, to)); }
    void income(const char *date, double amount, double discount = 0, Json employee = Json()) {
        incomeOf(customer, date, amount, discount, employee);
    }
    void incomeOf(Json from, const char *date, double amount, double discount = 0, Json employee = Json()) {
        ws.insertRecord(QStringLiteral("income"), incomeFields(date, amount, discount, from, employee));
    }
};

// Goes through QVariant::toString(), so a role without data reads as an empty string. The check
// that a refund has no discount label compares against exactly that.
QString role(const QAbstractItemModel *model, int row, int role) { return model->index(row, 0).data(role).toString(); }

// The row whose type name and amount text are these, or -1.
int rowOf(const QAbstractItemModel *model, const QString &typeName, const QString &amount) {
    // The first match wins, so a test that looks rows up this way must give its records distinct
    // pairs of type and amount.
    for (int r = 0; r < model->rowCount(); ++r)
        if (role(model, r, DealingsListModel::TypeNameRole) == typeName &&
            role(model, r, DealingsListModel::AmountTextRole) == amount)
            return r;
    return -1;
}

} // namespace

// QtTest runs init() and cleanup() around every test function and, for the data-driven ones,
// around every storage mode. Each run thus has its own host window and its own script of picked
// days, while the workspace is a local of the test itself.
class TstCustomerTransactionsScreen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Stretches the snack bars' display time a hundredfold so that a message is still there
        // when a test reads its text. The setting is static and outlives the test, which is why
        // cleanup() puts it back.
        SnackBar::setDurationScaleForTests(100.0);
        _days = std::make_shared<ScriptedDays>();
        _window = hostWindow();
    }
    // Runs after a failed check too, since QtTest calls it however the test ended. The test's
    // local workspace is already destroyed by then, and the window takes its remaining child
    // widgets with it.
    void cleanup() {
        _window.reset();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // Signs, colours, discount labels, units and employees as the cards show them; records of
    // other customers and without a customer never appear.
    void entriesAndSummary_data() { addStorageModes(); }
    void entriesAndSummary() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        MadeDealings made{ws};
        const qint64 li = ws.insertRecord(QStringLiteral("employees"), {{"name", "李四"}});
        // Three sales of 3 each follow, 9 in all, so a stock of 10 covers them where making a sale
        // moves the stock. The unit given here is the one expected in the sold card's "3 袋".
        ws.addProduct(QStringLiteral("尿素"), 10, QStringLiteral("袋"));
        made.sale("2024-05-10", 100, made.customer);
        made.sale("2024-05-11", 55, made.other);
        made.sale("2024-05-11", 66, Json());
        // A return of a product the workspace does not hold: the API makes the product first.
        storeAsLeft(ws, QStringLiteral("returns"), returnFields("2024-05-09", 30, made.customer), {},
                    "the unit of a product that is not there");
        // Where the product stays unknown there is no unit to look up, and the returned card is
        // expected to fall back to "公斤". The check below is made only in that case.
        const bool unknownProduct = !ws.againstOtherServer();
        made.income("2024-05-08", -50, 5);
        // A negative amount that rounds to zero at two decimals. It is expected to count as a
        // receipt, not as a refund: "¥0.00" in amber, and part of "收款 2" in the summary.
        made.income("2024-05-07", -0.004);
        made.income("2024-05-06", 200, 20, li);
        made.incomeOf(made.other, "2024-05-06", 80);
        CustomerTransactionsScreen *screen = _open(made.customer);
        const QAbstractItemModel *model = screen->model();
        // The sale of 100, the return of 30 and the three payments of -50, -0.004 and 200. The
        // sales of 55 and 66 and the payment of 80 belong to the other customer or to nobody.
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryText"))->text(),
                 QStringLiteral("总计 5 条记录: 销售 1 | 退货 1 | 收款 2 | 退款 1"));

        // The refund is found by "¥50.00" although -50 was stored: the card shows the amount
        // without its sign, and the type name and the red colour carry the meaning. Its stored
        // discount of 5 must not show.
        const int refund = rowOf(model, QStringLiteral("退款"), QStringLiteral("¥50.00"));
        QVERIFY(refund >= 0);
        QCOMPARE(model->index(refund, 0).data(DealingsListModel::ColourRole).value<QColor>(), kRed);
        QCOMPARE(role(model, refund, DealingsListModel::DiscountTextRole), QString());
        const int tiny = rowOf(model, QStringLiteral("收款"), QStringLiteral("¥0.00"));
        QCOMPARE(model->index(tiny, 0).data(DealingsListModel::ColourRole).value<QColor>(), kAmber);
        const int discounted = rowOf(model, QStringLiteral("收款"), QStringLiteral("¥200.00"));
        QCOMPARE(role(model, discounted, DealingsListModel::DiscountTextRole), QStringLiteral("折扣 ¥20.00"));
        // Each detail row is one string with a tab between label and value, so the comparison
        // covers the order of the rows as well as their texts.
        QCOMPARE(model->index(discounted, 0).data(DealingsListModel::DetailRowsRole).toStringList(),
                 (QStringList{"支付方式\t现金", "经手员工\t李四"}));
        const int sold = rowOf(model, QStringLiteral("销售"), QStringLiteral("¥100.00"));
        QCOMPARE(role(model, sold, DealingsListModel::DateTextRole), QStringLiteral("2024-05-10"));
        // The quantity was stored as 3.0 and is shown as "3", while the return's 2.5 keeps its
        // decimal.
        QCOMPARE(model->index(sold, 0).data(DealingsListModel::DetailRowsRole).toStringList(),
                 (QStringList{"产品\t尿素", "数量\t3 袋"}));
        const int returned = rowOf(model, QStringLiteral("退货"), QStringLiteral("¥30.00"));
        const QStringList returnedRows = model->index(returned, 0).data(DealingsListModel::DetailRowsRole).toStringList();
        QCOMPARE(returnedRows.value(0), QStringLiteral("产品\t磷肥"));
        if (unknownProduct)
            QCOMPARE(returnedRows.value(1), QStringLiteral("数量\t2.5 公斤"));
        // Newest first.
        QCOMPARE(role(model, 0, DealingsListModel::DateTextRole), QStringLiteral("2024-05-10"));
    }

    // No record: "暂无往来记录" and zeros; filters that leave nothing: "没有符合条件的记录", and
    // "清除筛选" brings everything back. The clear button of the field shows while filters are
    // active, empties it and takes the focus away; blanks show only "清除筛选".
    void emptyPagesAndClearing() {
        DualModeWorkspace ws(StorageMode::Local);
        {
            CustomerTransactionsScreen *screen = _open();
            QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("contentPages"))->currentWidget()->objectName(),
                     QStringLiteral("noRecordsPage"));
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryText"))->text(),
                     QStringLiteral("总计 0 条记录: 销售 0 | 退货 0 | 收款 0 | 退款 0"));
            // Deleted before any record is stored, so that the screen opened next does a load of
            // its own and is the only one in the window.
            delete screen;
        }
        sale(ws, "2024-05-10", 100);
        income(ws, "2024-05-08", -50);
        CustomerTransactionsScreen *screen = _open();
        auto *field = screen->findChild<QLineEdit *>(QStringLiteral("searchField"));
        auto *clearSearch = screen->findChild<QToolButton *>(QStringLiteral("clearSearchButton"));
        auto *clearFilters = screen->findChild<QPushButton *>(QStringLiteral("clearFiltersButton"));
        auto *pages = screen->findChild<QStackedWidget *>(QStringLiteral("contentPages"));
        QVERIFY(clearSearch->isHidden() && clearFilters->isHidden());

        // Blanks match everything, so both records stay. They still count as something to clear
        // for "清除筛选", but not for the button inside the field.
        QTest::keyClicks(field, QStringLiteral("   "));
        QCOMPARE(screen->model()->rowCount(), 2);
        QVERIFY(clearSearch->isHidden());
        QVERIFY(!clearFilters->isHidden());

        field->setFocus();
        // The three blanks are still in the field, so the search text now has leading blanks
        // before the word. Neither record contains it.
        field->insert(QStringLiteral("化肥")); // keyClicks types Latin-1 only
        QCOMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("noMatchesPage"));
        QVERIFY(!clearSearch->isHidden());
        QTest::mouseClick(clearSearch, Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QVERIFY(!field->hasFocus());
        QCOMPARE(screen->model()->rowCount(), 2);

        // No product or note holds this word; it is the type name shown for the payment of -50, so
        // the search covers type names as well.
        field->insert(QStringLiteral("退款"));
        QCOMPARE(screen->model()->rowCount(), 1);
        QTest::mouseClick(clearFilters, Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QCOMPARE(screen->model()->rowCount(), 2);
        QVERIFY(clearFilters->isHidden());

        // A press outside the controls ends the input; Enter does too.
        field->setFocus();
        // Focus arrives only once the window is active, so it is awaited first. Without the wait,
        // the check after the press could pass on a field that never had the focus.
        QTRY_VERIFY(field->hasFocus());
        QTest::mouseClick(screen->findChild<QLabel *>(QStringLiteral("summaryText")), Qt::LeftButton);
        QVERIFY(!field->hasFocus());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!field->hasFocus());
    }

    // Every control of the sheet acts at once; the picker is given 2020-01-01 to now + 365
    // days; a cancel changes nothing; another date chip clears the picked days; "重置" restores
    // everything and empties the field; a dismissal keeps the settings.
    void filterSheet() {
        DualModeWorkspace ws(StorageMode::Local);
        sale(ws, "2024-05-10", 100);
        sale(ws, "2024-06-01T15:00:00", 10);
        income(ws, "2024-05-20", -50);
        income(ws, "2024-05-21", 70);
        CustomerTransactionsScreen *screen = _open();
        auto *filterButton = screen->findChild<QToolButton *>(QStringLiteral("filterButton"));
        QCOMPARE(filterButton->property("active").toBool(), false);
        // Every one of the four records contains a 0, so this search hides nothing and the counts
        // below depend on the sheet alone. It also gives "重置" a text to empty at the end.
        QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("searchField")), QStringLiteral("0"));
        QTest::mouseClick(filterButton, Qt::LeftButton);
        QTRY_VERIFY(screen->filterSheet() && screen->filterSheet()->isVisible());
        DealingsFilterSheet *sheet = screen->filterSheet();
        // Captures the pointer variable by reference because it is set again when the sheet is
        // reopened further down; a copy would go on pointing at the dismissed sheet. A failed
        // QVERIFY2 in here returns from the lambda, not from the test.
        const auto click = [&sheet](const QString &name) {
            QAbstractButton *button = sheet->findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        };

        click(QStringLiteral("typeChip_income_negative"));
        QCOMPARE(screen->model()->rowCount(), 1);
        QVERIFY(sheet->isVisible());
        QCOMPARE(filterButton->property("active").toBool(), true);
        click(QStringLiteral("typeChip_income_negative")); // stays selected
        QVERIFY(sheet->findChild<QAbstractButton *>(QStringLiteral("typeChip_income_negative"))->isChecked());
        click(QStringLiteral("typeChip_all"));
        QCOMPARE(screen->model()->rowCount(), 4);

        click(QStringLiteral("dateChip_custom"));
        auto *start = sheet->findChild<QPushButton *>(QStringLiteral("startDateButton"));
        auto *end = sheet->findChild<QPushButton *>(QStringLiteral("endDateButton"));
        QVERIFY(start->isVisible());
        QCOMPARE(start->text(), QStringLiteral("开始日期"));
        QCOMPARE(end->text(), QStringLiteral("结束日期"));
        // One answer for each opening of the picker, in the order of the clicks below: a cancel,
        // then the start day, then the end day. An added click on a date button needs an answer at
        // the matching place.
        _days->answers = {std::nullopt, QDate(2024, 5, 15), QDate(2024, 6, 1)};
        click(QStringLiteral("startDateButton"));
        QTRY_COMPARE(_days->requests.size(), 1);
        // No start day is chosen yet, so the picker opens on the clock's current day.
        QCOMPARE(_days->requests.first().initial, kNow.date());
        QCOMPARE(_days->requests.first().first, QDate(2020, 1, 1));
        QCOMPARE(_days->requests.first().last, kNow.date().addDays(365));
        QCOMPARE(_days->requests.first().accent, QColor(0xFF, 0x98, 0x00));
        QCOMPARE(screen->model()->rowCount(), 4); // cancelled
        click(QStringLiteral("startDateButton"));
        QTRY_COMPARE(start->text(), QStringLiteral("2024-05-15"));
        // A start day alone already filters: the sale of 2024-05-10 falls out, and the records of
        // 05-20, 05-21 and 06-01 remain.
        QCOMPARE(screen->model()->rowCount(), 3);
        click(QStringLiteral("endDateButton"));
        QTRY_COMPARE(end->text(), QStringLiteral("2024-06-01"));
        // The sale at 15:00 on the end day stays.
        QCOMPARE(screen->model()->rowCount(), 3);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("chosenRangeLabel"))->text(),
                 QStringLiteral("已选择: 2024-05-15 到 2024-06-01"));

        click(QStringLiteral("dateChip_today"));
        // The records lie on four different days, so this holds only while the fixture's kNow
        // falls on one of them.
        QCOMPARE(screen->model()->rowCount(), 1);
        QVERIFY(!screen->filter().customStart && !screen->filter().customEnd);
        // Going back to the custom range shows the placeholders again, and with neither day set it
        // limits nothing: all four records are there for the sorting checks below.
        click(QStringLiteral("dateChip_custom"));
        QCOMPARE(start->text(), QStringLiteral("开始日期"));
        QCOMPARE(end->text(), QStringLiteral("结束日期"));

        click(QStringLiteral("sortChip_amount"));
        // Sorting uses the signed amount, largest first: 100, 70, 10, -50. The refund therefore
        // comes last although its card reads "¥50.00", which would put it ahead of the 10.
        QCOMPARE(role(screen->model(), 0, DealingsListModel::AmountTextRole), QStringLiteral("¥100.00"));
        QCOMPARE(role(screen->model(), 3, DealingsListModel::TypeNameRole), QStringLiteral("退款"));
        // Flips the order without changing the sort key, which brings the -50 to the front.
        click(QStringLiteral("orderSwitch"));
        QCOMPARE(role(screen->model(), 0, DealingsListModel::TypeNameRole), QStringLiteral("退款"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("orderText"))->text(), QStringLiteral("升序"));

        // A dismissal keeps every setting.
        click(QStringLiteral("typeChip_sale"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        // The sheet goes away asynchronously. Waiting until the screen no longer reports one also
        // makes sure that the sheet found after the next click is a new one.
        QTRY_VERIFY(!screen->filterSheet());
        QCOMPARE(screen->filter().type, QStringLiteral("sale"));
        QCOMPARE(screen->filter().sortBy, QStringLiteral("amount"));
        QCOMPARE(screen->model()->rowCount(), 2);

        // Typing while a chip is set searches within that kind only.
        auto *field = screen->findChild<QLineEdit *>(QStringLiteral("searchField"));
        // Selects the old "0" so that the typed digit replaces it instead of making "07".
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("7")); // only the income of 70 has a 7
        QCOMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("contentPages"))->currentWidget()->objectName(),
                 QStringLiteral("noMatchesPage"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("100"));
        // The sale chip is still set and leaves the sales of 100 and 10; only the first contains
        // "100".
        QCOMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(role(screen->model(), 0, DealingsListModel::AmountTextRole), QStringLiteral("¥100.00"));

        QTest::mouseClick(filterButton, Qt::LeftButton);
        QTRY_VERIFY(screen->filterSheet() && screen->filterSheet()->isVisible());
        // The earlier pointer belongs to the dismissed sheet. The lambda sees the new value, and
        // the new sheet must show the sale chip checked from the filter the screen kept.
        sheet = screen->filterSheet();
        QVERIFY(sheet->findChild<QAbstractButton *>(QStringLiteral("typeChip_sale"))->isChecked());
        click(QStringLiteral("resetButton"));
        QCOMPARE(field->text(), QString());
        QCOMPARE(screen->model()->rowCount(), 4);
        QCOMPARE(filterButton->property("active").toBool(), false);
        QVERIFY(sheet->findChild<QAbstractButton *>(QStringLiteral("typeChip_all"))->isChecked());
        // The resting state is by date, newest first; the amount sort and the ascending order
        // chosen above must both be gone.
        QCOMPARE(screen->filter().sortBy, QStringLiteral("date"));
        QVERIFY(!screen->filter().ascending);
        click(QStringLiteral("doneButton"));
        QTRY_VERIFY(!screen->filterSheet());
    }

    // A failed read: the message after "加载交易记录失败: " and the failure with "重试"; a screen closed
    // during its load shows nothing.
    void failures() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failures");
        sale(ws, "2024-05-10", 100);
        // Only the payments fail. The stored sale could still be read, yet the screen is expected
        // to treat the whole load as failed rather than show part of the dealings.
        ws.server().script("GET", QStringLiteral("/api/income"), FakeReply::error(400, QStringLiteral("数据库繁忙")));
        CustomerTransactionsScreen *screen = _open();
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载交易记录失败: 数据库繁忙"));
        // Not "暂无往来记录": nothing was read. The failure shows with "重试", and the summary
        // counts nothing.
        QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("contentPages"))->currentWidget()->objectName(),
                 QStringLiteral("loadFailedState"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("errorText"))->text(), QStringLiteral("加载交易记录失败: 数据库繁忙"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryText"))->text(), QStringLiteral("加载失败"));
        // The first message has to be gone before the second half, which checks that no bar
        // appears. With the stretched display time it would not leave by itself soon enough.
        SnackBar::current(_window.get())->deleteLater();
        delete screen;
        QTRY_VERIFY(!SnackBar::current(_window.get()));

        // Forgets the first screen's requests, so that the count awaited below can only come from
        // the second screen.
        ws.server().clearRequests();
        // The slow sales reply keeps the load running while the products reply fails, so there is
        // both unfinished work and an error to report when the screen is closed.
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(200));
        ws.server().script("GET", QStringLiteral("/api/products"), FakeReply::error(500, QStringLiteral("失败")));
        auto *closing = new CustomerTransactionsScreen(kCustomer, QStringLiteral("王五"), fixedClock(), _opener(),
                                                       _window.get());
        // Waits until the server has seen the request, so that the deletion falls into a load that
        // has really begun.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        delete closing;
        // Lets the orphaned work finish, then delivers the events it may have queued. Only after
        // both steps does a missing snack bar show that the late failure was dropped.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!SnackBar::current(_window.get()));
    }

    // Every record, not the first page: the customer's sale behind 10,001 others.
    void beyondTheFirstPage_data() { addStorageModes(); }
    void beyondTheFirstPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        MadeDealings made{ws};
        ws.addProduct(QStringLiteral("尿素"), 1000);
        // The lambda makes one filler sale for the other customer per call. The result is kept in
        // a named local so that it lives through the screen's load; dropping it would end its
        // lifetime at this statement.
        const auto smallPages = storePastOnePage(ws, [&] { made.sale("2024-05-10", 1, made.other); });
        // Dated years before the fillers, so in a newest-first listing it comes after all of them
        // and a single page would miss it.
        made.sale("2020-01-01", 77, made.customer);
        CustomerTransactionsScreen *screen = _open(made.customer);
        QCOMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(role(screen->model(), 0, DealingsListModel::AmountTextRole), QStringLiteral("¥77.00"));
    }

    // The cards are painted: as many widgets for 300 entries as for 3.
    void cardsAreModelView() {
        int widgetsFor3 = 0;
        // The order matters: the pass with 3 rows records the widget count that the pass with 300
        // is compared against.
        for (const int rows : {3, 300}) {
            DualModeWorkspace ws(StorageMode::Local);
            // The days cycle through 01 to 28, valid in any month, padded to two digits: i = 27
            // gives 2024-05-28 and i = 28 starts again at 2024-05-01. The amounts run from 0
            // upwards.
            for (int i = 0; i < rows; ++i)
                sale(ws, QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')).toStdString(), i);
            CustomerTransactionsScreen *screen = _open();
            QCOMPARE(screen->model()->rowCount(), rows);
            // A temporary: its constructor runs the model checks at once on the loaded rows, and
            // it is gone at the end of the statement, so later changes to the model are not
            // watched.
            QAbstractItemModelTester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            const int widgets = int(screen->findChildren<QWidget *>().size());
            if (rows == 3)
                widgetsFor3 = widgets;
            else
                QCOMPARE(widgets, widgetsFor3);
            // The window is shared by both passes while the workspace is not, so the screen goes
            // before its workspace does and before the next one is opened.
            delete screen;
        }
    }

private:
    // The opener works on the same script object as the test, which is why filterSheet() can set
    // the answers after the screen is already open.
    DealingsDayOpener _opener() { return DealingsFixture::scriptedDayOpener(_days); }

    CustomerTransactionsScreen *_open(qint64 customer = kCustomer) {
        return DealingsFixture::openDealingsScreen<CustomerTransactionsScreen>(_window.get(), customer,
                                                                               QStringLiteral("王五"), _opener());
    }

    std::unique_ptr<QWidget> _window;
    // Replaced in init(), so neither answers nor recorded requests carry over from one test to the
    // next.
    std::shared_ptr<ScriptedDays> _days;
};

// Provides main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TstCustomerTransactionsScreen)
#include "tst_customer_transactions_screen.moc"
