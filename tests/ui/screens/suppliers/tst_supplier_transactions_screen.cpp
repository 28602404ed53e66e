// The supplier dealings screen against a local workspace and a business server (the cases whose
// records are made through the API meet the suite's server, the others the fake): the entry
// table as the cards and the counts line show it, search as you type, the filter sheet driving
// the list while open, bad input, failures, and 20,000 dealings as model/view.

#include "dealings_screen_fixture.h"
#include "feedback/snack_bar.h"
#include "screens/suppliers/supplier_transactions_screen.h"
#include "store_as_left.h"
#include "test_support.h"
#include "views/statements/dealings_list_model.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace RecordsFixture;

namespace {

// The supplier id that records and screens fall back on when a test names none. No party record is
// made for it in those tests; entryTable adds its own suppliers and passes their ids instead.
constexpr qint64 kSupplier = 4;
// The expected card colours are spelled out here rather than read from the screen's code, so a
// changed shade there fails entryTable.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kBlue(0x21, 0x96, 0xF3);

// The date, total and supplier are Json so that a test can also store a null or an unreadable
// value: Json() as the date gives an undated purchase, Json() as the supplier one that belongs to
// nobody. The sign of the quantity carries the kind: -5 bags totalling -100 is a return.
Json purchaseFields(Json date, double quantity, Json total, Json supplier, const char *product = "尿素") {
    return {{"productName", product}, {"quantity", quantity},       {"purchaseDate", date},
            {"supplierId", supplier}, {"totalPurchasePrice", total}};
}
// A negative amount makes the record a refund. The defaults, a null employee and an empty note,
// leave the handler and note rows off the card, so a plain remittance shows its payment method
// alone.
Json remittanceFields(const char *date, double amount, Json supplier, Json employee = Json(), const char *note = "") {
    return {{"remittanceDate", date},     {"supplierId", supplier}, {"amount", amount},
            {"paymentMethod", "银行卡"}, {"employeeId", employee}, {"note", note}};
}
void purchase(DualModeWorkspace &ws, Json date, double quantity, Json total, Json supplier = kSupplier,
              const char *product = "尿素") {
    store(ws, "purchases", purchaseFields(date, quantity, total, supplier, product));
}
void remittance(DualModeWorkspace &ws, const char *date, double amount, Json supplier = kSupplier,
                Json employee = Json(), const char *note = "") {
    store(ws, "remittance", remittanceFields(date, amount, supplier, employee, note));
}

// An absent value reads as an empty string here, which is how entryTable checks that a card has no
// discount text.
QString role(const QAbstractItemModel *model, int row, int role) { return model->index(row, 0).data(role).toString(); }

// Type name, amount text and detail rows of every shown card, in order.
QStringList cards(const QAbstractItemModel *model) {
    // Each detail row is itself a label, a tab and a value, so a return of five bags reads "退货
    // ¥100.00 产品\t尿素;数量\t5 袋". Comparing the whole list checks the content, the order and the
    // number of cards in one go.
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << role(model, r, DealingsListModel::TypeNameRole) + QLatin1Char(' ') +
                   role(model, r, DealingsListModel::AmountTextRole) + QLatin1Char(' ') +
                   model->index(r, 0).data(DealingsListModel::DetailRowsRole).toStringList().join(QLatin1Char(';'));
    return out;
}

} // namespace

// The tests reach the controls by object name and type, so renaming a widget in the screen or its
// sheet breaks them even if it looks and acts the same.
class TstSupplierTransactionsScreen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Message durations are stretched a hundredfold so that a snack bar does not run out
        // before a test has read it.
        SnackBar::setDurationScaleForTests(100.0);
        // A new script for each test: filterSheetDrivesTheList compares absolute numbers of picker
        // requests, which requests left from an earlier test would upset.
        _days = std::make_shared<DealingsFixture::ScriptedDays>();
        _window = hostWindow();
    }
    void cleanup() {
        _window.reset();
        // The scale is a static setting that outlives the window, so it must be put back by hand.
        SnackBar::setDurationScaleForTests(1.0);
    }

    // Signs become kinds and colours, amounts and quantities magnitudes; units and handlers as
    // the cards show them; other suppliers' records and those without one never appear.
    void entryTable_data() { addStorageModes(); }
    void entryTable() {
        // The body runs once for each storage mode; the expected cards are the same apart from the
        // purchase of nothing.
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 supplier = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("丰收农资"));
        const qint64 other = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰"));
        const qint64 li = ws.insertRecord(QStringLiteral("employees"), {{"name", "李四"}});
        // Only 尿素 is registered, with the unit 袋. The purchase of 钾肥 below finds no product and
        // its card falls back to 公斤.
        ws.addProduct(QStringLiteral("尿素"), 10, QStringLiteral("袋"));
        // For records that can be made in every mode. Those that can exist only as stored data go
        // through purchase() or storeAsLeft() instead.
        const auto made = [&ws](const char *collection, const Json &fields) {
            ws.insertRecord(QString::fromLatin1(collection), fields);
        };
        // Quantity and total are both negative; the card must say 退货 with 5 and ¥100.00, the minus
        // signs gone.
        made("purchases", purchaseFields("2024-05-10", -5, -100, supplier));
        // A purchase of nothing of a product that is not there: only a store keeps one.
        const bool nothingBought = ws.isLocal() || onFakeServer(ws, "a purchase of nothing, as stored");
        // A quantity of exactly 0 still counts as a purchase; only one below zero is a return.
        // Where this record cannot be stored, the expected list and the summary below each drop
        // one entry.
        if (nothingBought)
            purchase(ws, "2024-05-09", 0, 20, supplier, "钾肥");
        // This purchase of another supplier and the next one, of none, are dated among the
        // expected records, so either of them leaking in would show up as an extra card in the
        // middle of the list.
        made("purchases", purchaseFields("2024-05-09", 1, 1, other));
        made("purchases", purchaseFields("2024-05-09", 1, 1, Json()));
        made("remittance", remittanceFields("2024-05-08", -30, supplier, li, "退多了"));
        // -0.004 is nothing to the cent, so the card must read 汇款 ¥0.00 in blue, not 退款, although
        // the stored value is below zero. Employee 999 does not exist, and the card then has no
        // handler row.
        storeAsLeft(ws, QStringLiteral("remittance"), remittanceFields("2024-05-07", -0.004, supplier, 999), {"employeeId"},
                    "a remittance naming an employee that is not there, as stored");
        made("remittance", remittanceFields("2024-05-06", 1, other));
        SupplierTransactionsScreen *screen = _open(supplier);
        // The title is built from the name handed to the screen; _open() always passes 丰收农资, the
        // name this supplier was added under.
        QCOMPARE(screen->findChild<PageAppBar *>()->titleLabel()->text(),
                 QStringLiteral("丰收农资的往来记录"));
        const QAbstractItemModel *model = screen->model();
        // Newest first, from 10 May down to 7 May. The second entry is the purchase of nothing,
        // removed again when it was not stored.
        QStringList expected{"退货 ¥100.00 产品\t尿素;数量\t5 袋", "采购 ¥20.00 产品\t钾肥;数量\t0 公斤",
                             "退款 ¥30.00 支付方式\t银行卡;经手员工\t李四;备注\t退多了", "汇款 ¥0.00 支付方式\t银行卡"};
        if (!nothingBought)
            expected.removeAt(1);
        QCOMPARE(cards(model), expected);
        // Purchase and refund share green, so the colour follows the kind and not the sign: one is
        // stored with a positive total, the other with a negative amount.
        const QHash<QString, QColor> colours{{"退货", kRed}, {"采购", kGreen}, {"退款", kGreen}, {"汇款", kBlue}};
        for (int r = 0; r < model->rowCount(); ++r)
            QCOMPARE(model->index(r, 0).data(DealingsListModel::ColourRole).value<QColor>(),
                     colours.value(role(model, r, DealingsListModel::TypeNameRole)));
        QCOMPARE(role(model, 0, DealingsListModel::DiscountTextRole), QString());
        // With the purchase of nothing the line counts 4 records and 1 purchase, without it 3 and
        // 0; the other three kinds stay at 1.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryText"))->text(),
                 QStringLiteral("总计 %1 条记录: 采购 %2 | 退货 1 | 汇款 1 | 退款 1").arg(3 + int(nothingBought)).arg(int(nothingBought)));
    }

    // Search on every change of the field: an amount through "120.0", a kind name, a
    // handler's name; blanks filter nothing yet offer "清除筛选" and no clear icon; a query
    // matching nothing shows its empty page; 10,000 characters fail nothing.
    void searchAsYouType() {
        DualModeWorkspace ws(StorageMode::Local);
        const qint64 li = ws.insertRecord(QStringLiteral("employees"), {{"name", "李四"}});
        // The five amounts are 300, 50, 120, 30 and 8 as magnitudes, with two of the remittances
        // handled by 李四. The row counts expected below all rest on these numbers.
        purchase(ws, "2024-05-10", 3, 300);
        purchase(ws, "abc", -1, -50);
        remittance(ws, "2024-05-08", 120, kSupplier, li);
        remittance(ws, "2024-05-07", -30);
        remittance(ws, "2024-05-06", -8, kSupplier, li);
        SupplierTransactionsScreen *screen = _open();
        auto *field = screen->findChild<QLineEdit *>(QStringLiteral("searchField"));
        auto *clearSearch = screen->findChild<QToolButton *>(QStringLiteral("clearSearchButton"));
        auto *clearFilters = screen->findChild<QPushButton *>(QStringLiteral("clearFiltersButton"));
        auto *pages = screen->findChild<QStackedWidget *>(QStringLiteral("contentPages"));
        auto *summary = screen->findChild<QLabel *>(QStringLiteral("summaryText"));
        QCOMPARE(field->placeholderText(), QStringLiteral("搜索产品、备注、金额等..."));
        // The unreadable date shows as stored and sorts as now, above every dated one.
        QCOMPARE(role(screen->model(), 0, DealingsListModel::DateTextRole), QStringLiteral("日期无法识别")); // never shown raw

        QTest::keyClicks(field, QStringLiteral("   "));
        QCOMPARE(screen->model()->rowCount(), 5);
        QVERIFY(clearSearch->isHidden());
        QVERIFY(!clearFilters->isHidden());
        field->clear();

        // Amounts are matched as magnitudes with a decimal: "30" meets 300 and 30, "120.0" meets
        // 120, and "0" meets even the 8, as "8.0". "-30" finds nothing although the refund is
        // stored as -30.
        const struct {
            QString query;
            int rows;
        } cases[] = {{"0", 5}, {"30", 2}, {"120", 1}, {"120.0", 1}, {"-30", 0}};
        for (const auto &c : cases) {
            // Typed one key at a time: each keystroke runs a pass.
            field->clear();
            QTest::keyClicks(field, c.query);
            QCOMPARE(screen->model()->rowCount(), c.rows);
        }
        field->clear();
        // The Chinese words go in through insert() as one change, not as key clicks.
        field->insert(QStringLiteral("退款"));
        QCOMPARE(cards(screen->model()), (QStringList{"退款 ¥30.00 支付方式\t银行卡", "退款 ¥8.00 支付方式\t银行卡;经手员工\t李四"}));
        // The summary counts what the search leaves over, not all five records.
        QCOMPARE(summary->text(), QStringLiteral("总计 2 条记录: 采购 0 | 退货 0 | 汇款 0 | 退款 2"));
        field->clear();
        // The handler's name meets the remittance of 120 and the refund of 8.
        field->insert(QStringLiteral("李四"));
        QCOMPARE(screen->model()->rowCount(), 2);
        QVERIFY(!clearSearch->isHidden());

        field->clear();
        field->insert(QStringLiteral("化肥"));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("noMatchesPage"));
        // All labels of the page are gathered, so the check depends on the wording alone and not
        // on which label holds it.
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel *label : pages->currentWidget()->findChildren<QLabel *>())
                out << label->text();
            return out;
        }();
        QVERIFY(texts.contains(QStringLiteral("没有符合条件的记录")));
        QVERIFY(texts.contains(QStringLiteral("请尝试调整搜索或筛选条件")));
        QVERIFY(!clearFilters->isHidden());

        // Read as a number this would lie far beyond the range of a double; it must simply match
        // nothing.
        field->setText(QString(10000, QLatin1Char('9')));
        QCOMPARE(screen->model()->rowCount(), 0);
        // One click has to empty the field, bring back all five rows and hide the button itself.
        QTest::mouseClick(clearFilters, Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QCOMPARE(screen->model()->rowCount(), 5);
        QVERIFY(clearFilters->isHidden());
    }

    // Every control of the sheet acts at once while it stays open: the kind chips, the period
    // chips with the custom box and the picker seam, the sort chips and the order switch;
    // "重置" restores the defaults and keeps the sheet; "完成" only closes it.
    void filterSheetDrivesTheList() {
        DualModeWorkspace ws(StorageMode::Local);
        // The dates are set around the fixed clock of 2024-06-01: 31 May falls just outside the
        // current month and 1 June just inside it. The return has a time of day, to test the end
        // of a custom range, and one purchase has no date at all.
        purchase(ws, "2024-05-31", 3, 300);
        purchase(ws, "2024-03-05T14:30:00", -1, -50);
        purchase(ws, Json(), 2, 20);
        remittance(ws, "2024-03-04", 120);
        remittance(ws, "2024-06-01", -500);
        SupplierTransactionsScreen *screen = _open();
        auto *filterButton = screen->findChild<QToolButton *>(QStringLiteral("filterButton"));
        auto *summary = screen->findChild<QLabel *>(QStringLiteral("summaryText"));
        auto *clearFilters = screen->findChild<QPushButton *>(QStringLiteral("clearFiltersButton"));
        QCOMPARE(filterButton->toolTip(), QStringLiteral("筛选和排序"));
        QTest::mouseClick(filterButton, Qt::LeftButton);
        QTRY_VERIFY(screen->filterSheet() && screen->filterSheet()->isVisible());
        DealingsFilterSheet *sheet = screen->filterSheet();
        // Finds the button afresh on each call and names it in the failure if it is missing,
        // instead of clicking through a null pointer.
        const auto click = [&sheet](const QString &name) {
            QAbstractButton *button = sheet->findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        };
        // The part after "typeChip_" is the same key the filter stores as its type, as the checks
        // on filter().type further down show.
        QStringList chipLabels;
        for (const char *kind : {"all", "purchase", "return", "remittance", "remittance_refund"})
            chipLabels << sheet->findChild<QAbstractButton *>(QStringLiteral("typeChip_") + kind)->text();
        QCOMPARE(chipLabels, (QStringList{"全部", "采购", "退货", "汇款", "退款"}));

        click(QStringLiteral("typeChip_return"));
        QCOMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(summary->text(), QStringLiteral("总计 1 条记录: 采购 0 | 退货 1 | 汇款 0 | 退款 0"));
        // The active property marks the filter button while a filter is set; going back to "all"
        // must clear it.
        QCOMPARE(filterButton->property("active").toBool(), true);
        QVERIFY(sheet->isVisible());
        click(QStringLiteral("typeChip_all"));
        QCOMPARE(filterButton->property("active").toBool(), false);

        // The clock reads 2024-06-01: the undated purchase passes no period.
        click(QStringLiteral("dateChip_month"));
        QCOMPARE(summary->text(), QStringLiteral("总计 1 条记录: 采购 0 | 退货 0 | 汇款 0 | 退款 1"));
        click(QStringLiteral("dateChip_custom"));
        QCOMPARE(screen->model()->rowCount(), 5); // no pick yet: nothing dropped
        QCOMPARE(filterButton->property("active").toBool(), true);
        QVERIFY(!clearFilters->isHidden());
        // The picker's answers in the order they are used: the first click on the end date is
        // cancelled, the second picks 5 March.
        _days->answers = {std::nullopt, QDate(2024, 3, 5)};
        click(QStringLiteral("endDateButton"));
        QCOMPARE(screen->model()->rowCount(), 5); // cancelled
        // Today without a pick, 2020-01-01 to 365 days ahead, the orange accent.
        QCOMPARE(_days->requests.size(), 1);
        QCOMPARE(_days->requests.first().initial, kNow.date());
        QCOMPARE(_days->requests.first().first, QDate(2020, 1, 1));
        QCOMPARE(_days->requests.first().last, kNow.date().addDays(365));
        QCOMPARE(_days->requests.first().accent, QColor(0xFF, 0x98, 0x00));
        click(QStringLiteral("endDateButton"));
        QTRY_COMPARE(sheet->findChild<QPushButton *>(QStringLiteral("endDateButton"))->text(),
                     QStringLiteral("2024-03-05"));
        // The end day runs to its end: the return at 14:30 stays.
        QCOMPARE(cards(screen->model()), (QStringList{"退货 ¥50.00 产品\t尿素;数量\t1 公斤", "汇款 ¥120.00 支付方式\t银行卡"}));
        // A start on the same day drops the remittance of 4 March and leaves only the return, so
        // both bounds include their own day.
        _days->answers = {QDate(2024, 3, 5)};
        click(QStringLiteral("startDateButton"));
        QTRY_COMPARE(_days->requests.size(), 3);
        QCOMPARE(_days->requests.last().initial, kNow.date()); // the start's own bound, still none
        QTRY_COMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("chosenRangeLabel"))->text(),
                 QStringLiteral("已选择: 2024-03-05 到 2024-03-05"));
        // The two days are neither swapped nor refused: a start of 6 March with an end of 5 March
        // is an empty range and shows no rows.
        _days->answers = {QDate(2024, 3, 6)}; // a start after the end
        click(QStringLiteral("startDateButton"));
        QTRY_COMPARE(_days->requests.size(), 4);
        QCOMPARE(_days->requests.last().initial, QDate(2024, 3, 5)); // the current start
        QTRY_COMPARE(screen->model()->rowCount(), 0);
        // Leaving the custom period also forgets both picked days.
        click(QStringLiteral("dateChip_all"));
        QVERIFY(!screen->filter().customStart && !screen->filter().customEnd);

        // Amounts are sorted by magnitude, largest first: the refund stored as -500 comes before
        // the purchase of 300. Ascending then starts with the 20 of the undated purchase.
        click(QStringLiteral("sortChip_amount"));
        QCOMPARE(role(screen->model(), 0, DealingsListModel::TypeNameRole), QStringLiteral("退款")); // 500 above 300
        click(QStringLiteral("orderSwitch"));
        QCOMPARE(role(screen->model(), 0, DealingsListModel::AmountTextRole), QStringLiteral("¥20.00"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("orderText"))->text(), QStringLiteral("升序"));

        // Together with the ascending amount sort still in force, the kind and the search text
        // give the reset something to undo. The search field lies on the screen outside the sheet
        // and must be emptied too.
        click(QStringLiteral("typeChip_purchase"));
        screen->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("尿素"));
        click(QStringLiteral("resetButton"));
        QVERIFY(sheet->isVisible());
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("searchField"))->text(), QString());
        const Dealings::Filter &filter = screen->filter();
        QVERIFY(filter.type == "all" && filter.dateFilter == "all" && !filter.customStart && !filter.customEnd);
        QVERIFY(filter.sortBy == "date" && !filter.ascending && filter.query.isEmpty());
        QCOMPARE(screen->model()->rowCount(), 5);
        QCOMPARE(filterButton->property("active").toBool(), false);
        QVERIFY(sheet->findChild<QAbstractButton *>(QStringLiteral("typeChip_all"))->isChecked());
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("orderText"))->text(), QStringLiteral("降序"));

        // A choice made after the reset must outlive the sheet: closing it leaves the kind filter
        // and its single row in place.
        click(QStringLiteral("typeChip_remittance"));
        click(QStringLiteral("doneButton"));
        QTRY_VERIFY(!screen->filterSheet());
        QCOMPARE(screen->filter().type, QStringLiteral("remittance"));
        QCOMPARE(screen->model()->rowCount(), 1);
    }

    // No dealings: "暂无往来记录" and zeros. A failed read: the message after
    // "加载交易记录失败: " and "暂无往来记录". A screen closed during its load shows nothing.
    void emptyAndFailures() {
        // This test scripts errors and delays, so it asks for a fake server of its own.
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failures");
        // The record belongs to supplier 9, so the store is not empty, yet supplier 4 has no
        // dealings and gets the page for no records.
        purchase(ws, "2024-05-10", 1, 1, 9);
        {
            SupplierTransactionsScreen *screen = _open();
            QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("contentPages"))->currentWidget()->objectName(),
                     QStringLiteral("noRecordsPage"));
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryText"))->text(),
                     QStringLiteral("总计 0 条记录: 采购 0 | 退货 0 | 汇款 0 | 退款 0"));
            delete screen;
        }

        // Supplier 4 now has a purchase that can be read, but the remittances fail. One failed
        // read fails the whole load, so no half list is shown as if it were complete.
        purchase(ws, "2024-05-10", 1, 1);
        ws.server().script("GET", QStringLiteral("/api/remittance"), FakeReply::error(400, QStringLiteral("数据库繁忙")));
        SupplierTransactionsScreen *screen = _open();
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载交易记录失败: 数据库繁忙"));
        // Not "暂无往来记录": nothing was read. The failure shows with "重试", and the summary
        // counts nothing.
        QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("contentPages"))->currentWidget()->objectName(),
                 QStringLiteral("loadFailedState"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("errorText"))->text(), QStringLiteral("加载交易记录失败: 数据库繁忙"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryText"))->text(), QStringLiteral("加载失败"));
        // The old message is removed and its end awaited, so that any snack bar seen later can
        // only come from the screen closed during its load.
        SnackBar::current(_window.get())->deleteLater();
        delete screen;
        QTRY_VERIFY(!SnackBar::current(_window.get()));

        // Forgets the earlier screens' requests; otherwise the wait for exactly one read of the
        // purchases below would count theirs as well.
        ws.server().clearRequests();
        // The slow purchases keep the load running long enough to close the screen, and the
        // failing products give that load an error it would report if the screen were still there.
        ws.server().fault("GET", QStringLiteral("/api/purchases"), FakeFault::slow(200));
        ws.server().script("GET", QStringLiteral("/api/products"), FakeReply::error(500, QStringLiteral("失败")));
        auto *closing = new SupplierTransactionsScreen(kSupplier, QStringLiteral("丰收农资"), fixedClock(), _opener(),
                                                       _window.get());
        // Once the request has reached the server the load is surely under way, and only then is
        // the screen deleted.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), 1);
        delete closing;
        // The check for no message means something only after the background work has ended and
        // its queued results have been delivered; made earlier, it would pass before an error
        // could arrive.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!SnackBar::current(_window.get()));
    }

    // 20,000 dealings of one supplier, the purchases past the first page of 10,000: all are
    // read and the cards are painted, as many widgets for them as for 3.
    void twentyThousandDealings() {
        int widgetsFor3 = 0;
        // The small run must come first, since it sets the widget count that the large one is
        // compared with.
        for (const int rows : {3, 20000}) {
            DualModeWorkspace ws(StorageMode::Local);
            // SQLite then does not wait for the disk on each write, which keeps 20,000 separate
            // inserts quick; this data need not survive a crash.
            execNow(QStringLiteral("PRAGMA synchronous = OFF"));
            // 10,001 purchases are one more than a page holds, so a reader that stops after the
            // first page comes up one row short. The other 9,999 records are remittances.
            const int purchases = rows == 3 ? 2 : 10001;
            for (int i = 0; i < rows; ++i) {
                // Days run from 01 to 28 and start over, so each date is valid and many records
                // share a day; i = 30 gives 2024-05-03.
                const std::string date = QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')).toStdString();
                // Purchase quantities stay between 1 and 5, so none becomes a return. Among the
                // remittances each i divisible by three is stored negative, as a refund: 10,001 is
                // paid, 10,002 refunded.
                if (i < purchases)
                    purchase(ws, date, 1 + i % 5, i);
                else
                    remittance(ws, date.c_str(), i % 3 ? i : -i);
            }
            SupplierTransactionsScreen *screen = _open();
            QCOMPARE(screen->model()->rowCount(), rows);
            // The temporary tester runs its checks on the filled model as it is constructed and
            // reports a broken rule as a test failure.
            QAbstractItemModelTester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // An equal count for 3 and 20,000 rows shows that no widget is made per card.
            const int widgets = int(screen->findChildren<QWidget *>().size());
            if (rows == 3)
                widgetsFor3 = widgets;
            else
                QCOMPARE(widgets, widgetsFor3);
            // The screen goes before the workspace of this pass does, and the next pass opens its
            // own in the same window.
            delete screen;
        }
    }

private:
    // The opener shares _days with the test, so answers set after the screen has been opened still
    // reach the picker.
    DealingsDayOpener _opener() { return DealingsFixture::scriptedDayOpener(_days); }

    // The name stays 丰收农资 whatever id is passed; only the id decides which records are shown.
    SupplierTransactionsScreen *_open(qint64 supplier = kSupplier) {
        return DealingsFixture::openDealingsScreen<SupplierTransactionsScreen>(_window.get(), supplier,
                                                                               QStringLiteral("丰收农资"), _opener());
    }

    std::unique_ptr<QWidget> _window;
    std::shared_ptr<DealingsFixture::ScriptedDays> _days;
};

QTEST_MAIN(TstSupplierTransactionsScreen)
#include "tst_supplier_transactions_screen.moc"
