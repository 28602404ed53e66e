// The supplier purchase records screen against a local workspace and a business server (the
// cases whose records are made through the API meet the suite's server, the others the fake):
// a purchase and its return on one day with the tie, the figures and the total row, a reload on
// every change with the newest load winning, the range by day with the product filter, bad
// data, failures, every record past the first page, the empty texts and the export.

#include "export_fakes.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar.h"
#include "records_screen_fixture.h"
#include "screens/suppliers/supplier_records_screen.h"
#include "store_as_left.h"
#include "test_support.h"
#include "views/statements/statement_columns.h"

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

// The id that purchase() and _open() both default to, so records stored without naming a supplier
// belong to the screen under test. Cases that make records through the API use the id handed out
// by addParty() instead.
constexpr qint64 kSupplier = 3;
// The expected sign colours: red for a negative quantity or amount, green for a purchase. They are
// compared as foreground and chip colours and, through name(), as text in a label's style sheet.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kGreen(0x4C, 0xAF, 0x50);

// Date, total and supplier are taken as Json rather than as typed values so that a case can pass
// null or unreadable text. A missing note becomes JSON null, not an empty string. There is no
// field for the kind of record: a negative quantity is what makes it a return.
Json purchaseFields(Json date, double quantity, Json total, const char *product, Json supplier, const char *note = nullptr) {
    return {{"productName", product}, {"quantity", quantity},       {"purchaseDate", date},
            {"supplierId", supplier}, {"totalPurchasePrice", total}, {"note", note ? Json(note) : Json()}};
}
// Puts a purchase straight into the store with store(), so values such as the date "abc" can be
// set up. Cases that need the record made the way a client makes it use madePurchase().
void purchase(DualModeWorkspace &ws, Json date, double quantity = 5, Json total = 50, const char *product = "P",
              Json supplier = kSupplier, const char *note = nullptr) {
    store(ws, "purchases", purchaseFields(date, quantity, total, product, supplier, note));
}
// A purchase of P made as any client makes it: a row locally, on a server through the API,
// which hands out the id and moves the stock.
void madePurchase(DualModeWorkspace &ws, Json date, double quantity, Json total, Json supplier) {
    // The product is fixed to P, so a case in server mode has to add P before it calls this.
    ws.insertRecord(QStringLiteral("purchases"), purchaseFields(date, quantity, total, "P", supplier));
}

} // namespace

// Each case prepares a workspace, opens the screen with _open() and then drives it through its
// real widgets, found by object name. Changes start asynchronous loads, so a case waits for
// isLoading() to turn false before it reads the table, the figures or the export text. The date
// picker is replaced by _ranges: a case queues the answers first and clicks the date box
// afterwards.
class TstSupplierRecordsScreen : public QObject {
    Q_OBJECT
private slots:
    // Fresh ranges and a fresh host window for each case, so no queued answer or leftover message
    // reaches the next one. The snack bar scale is shared by the whole process, which is why
    // cleanup() sets it back to 1.0.
    void init() {
        SnackBar::setDurationScaleForTests(100.0);
        _ranges = std::make_shared<ScriptedRanges>();
        _window = hostWindow();
    }
    // Destroying the window also deletes the screens still parented to it. That comes first, so no
    // screen is alive when the export environment is put back.
    void cleanup() {
        _window.reset();
        ExportService::resetEnvironmentForTests();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // A purchase of 5 for 50 and its return on one day: the rows, the zero nets in the card and
    // the total row, and the tie in both date orders.
    void purchaseAndReturn_data() { addStorageModes(); }
    // Five records are made but two belong to the opened supplier. The others, of another
    // supplier, of none and of id 0, must appear neither in the rows nor in the sums.
    void purchaseAndReturn() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 lvfeng = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰"));
        const qint64 other = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("丰收"));
        ws.addProduct(QStringLiteral("P"), 10, QStringLiteral("袋"));
        madePurchase(ws, "2024-05-10", 5, 50, lvfeng);
        madePurchase(ws, "2024-05-10", -5, -50, lvfeng);
        madePurchase(ws, "2024-05-09", 1, 1, other);
        madePurchase(ws, "2024-05-09", 1, 1, Json()); // none
        // Written to the store as it stands, because the case is about a supplier id of 0 already
        // being there, as distinct from the null of the record before.
        storeAsLeft(ws, QStringLiteral("purchases"), purchaseFields("2024-05-09", 1, 1, "P", 0), {"supplierId"},
                    "a purchase whose supplier id is 0, as stored");
        SupplierRecordsScreen *screen = _open(lvfeng);
        const QAbstractItemModel *model = screen->table()->model();
        QCOMPARE(rowTexts(model, 0), (QStringList{"2024-05-10", "采购", "P", "5", "袋", "50.00", ""}));
        QCOMPARE(rowTexts(model, 1), (QStringList{"2024-05-10", "退货", "P", "-5", "袋", "-50.00", ""}));
        // Column 3 is the quantity and column 5 the amount; both turn red on a return, while the
        // purchase's amount is green.
        QCOMPARE(model->index(1, 3).data(Qt::ForegroundRole).value<QColor>(), kRed);
        QCOMPARE(model->index(1, 5).data(Qt::ForegroundRole).value<QColor>(), kRed);
        QCOMPARE(model->index(0, 5).data(Qt::ForegroundRole).value<QColor>(), kGreen);
        // The total row follows the last record: 5 - 5 = 0 and 50 - 50 = 0. A zero carries a plus
        // sign, and the unit stays empty because no product is chosen.
        QCOMPARE(rowTexts(model, 2), (QStringList{"", "总计", "", "+0", "", "+¥0.00", ""}));
        SummaryStrip *strip = screen->summaryStrip();
        QCOMPARE(figureLabels(strip), (QStringList{"总记录数", "采购记录数", "退货记录数", "采购总量", "退货总量", "净数量",
                                                   "采购总额", "退货总额", "净采购额"}));
        // In the order of the labels: 2 records, 1 purchase and 1 return, then quantities +5, -5
        // and net +0, then the amounts. The 1 of each foreign record would show up here if it
        // leaked in.
        QCOMPARE(figureTexts(strip), (QStringList{"2", "1", "1", "+5", "-5", "+0", "+¥50.00", "-¥50.00", "+¥0.00"}));

        auto *sort = screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"));
        auto *tie = screen->findChild<QToolButton *>(QStringLiteral("purchaseFirstButton"));
        QCOMPARE(tie->toolTip(), QStringLiteral("采购在前"));
        // The button's tooltip names the order now in force, so it changes with the click. The
        // click also starts a load, which has to end before the rows are read.
        tie->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(tie->toolTip(), QStringLiteral("退货在前"));
        QCOMPARE(typesOf(model), (QStringList{"退货", "采购"}));
        // Both records share one date, so reversing the date order must leave them as they are:
        // the return stays first. The tie setting is independent of the date direction.
        sort->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(sort->toolTip(), QStringLiteral("最早在前"));
        QCOMPARE(typesOf(model), (QStringList{"退货", "采购"}));
        // Switched back while the oldest date is first, which covers the tie in the other date
        // order too.
        tie->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(typesOf(model), (QStringList{"采购", "退货"}));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), QStringLiteral("绿丰  所有产品"));
    }

    // Bad data: "abc" listed without a range and dropped with one; no total counts 0; the
    // product filter and the range combine, a time on the last day stays in.
    void filtersAndBadData_data() { addStorageModes(); }
    // The five records cover one case each: an unreadable date, a time of day with no total,
    // another product, a date after May, and a return of a product that does not exist.
    void filtersAndBadData() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode, TestServer::OwnFake);
        ws.addProduct(QStringLiteral("P"), 10, QStringLiteral("袋"));
        ws.addProduct(QStringLiteral("Q"), 10, QStringLiteral("件"));
        purchase(ws, "abc", 1, 10);
        purchase(ws, "2024-05-31T10:00:00", 2, Json());
        purchase(ws, "2024-05-01T10:00:00", 3, 30, "Q");
        purchase(ws, "2024-06-01", 4, 40);
        purchase(ws, "2024-05-15", -1, Json(), "已删的货");
        SupplierRecordsScreen *screen = _open();
        const QAbstractItemModel *model = screen->table()->model();
        // Without a range nothing is dropped. The unreadable date is listed first, above
        // 2024-06-01, and its cell holds a fixed text in place of "abc".
        QCOMPARE(screen->records().size(), 5);
        QCOMPARE(columnTexts(model, 0).first(), QStringLiteral("日期无法识别")); // never shown raw
        // 10 + 0 + 30 + 40 = 80: the missing total counts as 0, and the return is not part of the
        // purchase total.
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("采购总额"))->text(), QStringLiteral("+¥80.00"));
        // Row 3 is the fourth newest: unreadable, 06-01, 05-31, 05-15. The product is unknown, so
        // the unit falls back to "公斤", and the missing total is shown as 0.00.
        QCOMPARE(rowTexts(model, 3), (QStringList{"2024-05-15", "退货", "已删的货", "-1", "公斤", "0.00", ""}));

        // The first answer stands for a picker that was dismissed and must leave the range unset;
        // the second is the whole of May.
        _ranges->answers = {std::nullopt, days(5, 1, 5, 31)};
        clickBox(screen, "dateRangeBox");
        QTRY_COMPARE(_ranges->requests.size(), 1);
        // The picker is offered days from 2000-01-01 up to the day of the fixed clock, not of the
        // machine's clock.
        QCOMPARE(_ranges->requests.first().earliest, QDate(2000, 1, 1));
        QCOMPARE(_ranges->requests.first().latest, kNow.date());
        QCOMPARE(_ranges->requests.first().accent, QColor(0x21, 0x96, 0xF3));
        QVERIFY(!screen->dateRange());
        clickBox(screen, "dateRangeBox");
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        // 10:00 on 05-31 is still inside a range that ends on 05-31. The unreadable date and 06-01
        // are gone; the last empty text is the total row.
        QCOMPARE(columnTexts(model, 0), (QStringList{"2024-05-31", "2024-05-15", "2024-05-01", ""}));

        screen->findChild<QComboBox *>(QStringLiteral("productFilter"))->setCurrentText(QStringLiteral("P"));
        QTRY_VERIFY(screen->selectedProduct() == QStringLiteral("P") && !screen->isLoading());
        // P and May together leave one record: 05-01 is of Q and 05-15 of the deleted product.
        QCOMPARE(columnTexts(model, 0), (QStringList{"2024-05-31", ""}));
        // With one product chosen the total row can name its unit, which it leaves empty when all
        // products are shown. The remaining record has no total, hence +¥0.00 beside a quantity of
        // 2.
        QCOMPARE(rowTexts(model, 1), (QStringList{"", "总计", "", "+2", "袋", "+¥0.00", ""}));
        // A chosen product becomes part of the export name; without one the name is just supplier
        // and "采购记录".
        QCOMPARE(screen->exportBaseName(), QStringLiteral("绿丰_P_采购记录"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n产品筛选: P\r\n日期筛选: 日期范围 (2024-05-01 至 2024-05-31)\r\n")));
    }

    // Empty texts, a negative net amount in red, a collapsed card.
    void emptyAndNegative() {
        // The case opens the screen twice: once on an empty store and once with a zero and a
        // negative record.
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct(QStringLiteral("P"), 10, QStringLiteral("袋"));
        SupplierRecordsScreen *screen = _open();
        auto *hint = screen->findChild<QLabel *>(QStringLiteral("emptyHint"));
        QCOMPARE(screen->findChild<QStackedWidget *>(QStringLiteral("recordsContent"))->currentWidget()->objectName(),
                 QStringLiteral("emptyState"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), QStringLiteral("暂无采购记录"));
        QCOMPARE(hint->text(), QStringLiteral("该供应商还没有采购记录"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("共 0 条记录"));
        // The sign of an empty sum depends on the figure: the return amount reads -¥0.00, while
        // the return quantity reads +0.
        QCOMPARE(figureTexts(screen->summaryStrip()),
                 (QStringList{"0", "0", "0", "+0", "+0", "+0", "+¥0.00", "-¥0.00", "+¥0.00"}));
        QCOMPARE(screen->exportBaseName(), QStringLiteral("绿丰_采购记录"));
        screen->findChild<QComboBox *>(QStringLiteral("productFilter"))->setCurrentText(QStringLiteral("P"));
        // Waits for the hint as well as for the load, since the text names the chosen product and
        // changes with the filter.
        QTRY_VERIFY(!screen->isLoading() && hint->text() == QStringLiteral("该供应商还没有采购 P 的记录"));
        // Removes the first screen from the window, so the second one opened in it is the one
        // found and measured.
        delete screen;

        purchase(ws, "2024-05-10", 0, 0);
        purchase(ws, "2024-05-11", -2, -30);
        screen = _open();
        const QAbstractItemModel *model = screen->table()->model();
        // A quantity of 0 is a purchase: just a value below zero makes a return. It is in row 1
        // because 05-11 is newer.
        QCOMPARE(rowTexts(model, 1), (QStringList{"2024-05-10", "采购", "P", "0", "袋", "0.00", ""}));
        QCOMPARE(model->index(1, 1).data(StatementView::ChipColourRole).value<QColor>(), kGreen);
        QCOMPARE(rowTexts(model, 2), (QStringList{"", "总计", "", "-2", "", "-¥30.00", ""}));
        // Row 2 is the total row; its amount turns red when the net is below zero, here 0 - 30.
        QCOMPARE(model->index(2, 5).data(Qt::ForegroundRole).value<QColor>(), kRed);
        QLabel *net = figure(screen->summaryStrip(), QStringLiteral("净采购额"));
        QCOMPARE(net->text(), QStringLiteral("-¥30.00"));
        // The figure's colour is set through a style sheet, so the test looks for the colour's
        // name in that text.
        QVERIFY(net->styleSheet().contains(kRed.name()));
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("采购记录数"))->text(), QStringLiteral("1"));
        // The exported total row has the amount without a currency sign, unlike the table's
        // -¥30.00. The file ends with the net amount and has no line break after it.
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n,总计,,-2,,-30.00,\r\n")));
        QVERIFY(writtenText(screen->textForExport()).endsWith(QStringLiteral("\r\n净采购额,-30.00")));

        screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"))->click();
        // Collapsing hides the strip but leaves the table alone: two records and the total row.
        QVERIFY(!screen->isSummaryExpanded());
        QVERIFY(!screen->summaryStrip()->isVisible());
        QCOMPARE(model->rowCount(), 3);
    }

    // A chosen product that disappears on a reload stays chosen and shown, its unit "公斤".
    void chosenProductRemoved() {
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct(QStringLiteral("P"), 10, QStringLiteral("袋"));
        purchase(ws, "2024-05-10", 2, 20);
        SupplierRecordsScreen *screen = _open();
        auto *products = screen->findChild<QComboBox *>(QStringLiteral("productFilter"));
        products->setCurrentText(QStringLiteral("P"));
        QTRY_VERIFY(screen->selectedProduct() == QStringLiteral("P") && !screen->isLoading());
        // The product goes away behind the screen's back. The screen learns of it on the next
        // load, which the click on the sort button brings about.
        ws.removeProduct(QStringLiteral("P"));
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        // The record still carries the name P and the filter keeps it, but the unit came from the
        // product, so the row and the total both fall back to "公斤".
        QCOMPARE(products->currentText(), QStringLiteral("P"));
        QCOMPARE(rowTexts(screen->table()->model(), 0), (QStringList{"2024-05-10", "采购", "P", "2", "公斤", "20.00", ""}));
        QCOMPARE(rowTexts(screen->table()->model(), 1).at(4), QStringLiteral("公斤"));
    }

    // The strip scrolls sideways in a narrow window, its thumb in dark blue.
    void stripThumb() {
        DualModeWorkspace ws(StorageMode::Local);
        SupplierRecordsScreen *screen = _open();
        SummaryStrip *strip = screen->summaryStrip();
        // At 360 pixels the nine figures no longer fit, so there is something to scroll and a
        // thumb to draw.
        _window->resize(360, 800);
        QTRY_VERIFY(strip->maxScrollExtent() > 0);
        // The strip has not been scrolled, so the thumb lies at the left; a pixel 14 from that
        // edge and at half height falls on it.
        const QImage shot = strip->indicator()->grab().toImage();
        QCOMPARE(shot.pixelColor(14, shot.height() / 2), QColor(0x15, 0x65, 0xC0)); // blue 800
    }

    // Every change reads purchases and products again; the summary card reads nothing; of two
    // overlapping loads the one started last wins, with its export labels.
    void everyChangeReloads() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "request log and delays");
        ws.addProduct(QStringLiteral("P"), 10, QStringLiteral("袋"));
        purchase(ws, "2024-05-10", 1, 10);
        purchase(ws, "2024-05-20", 2, 20);
        SupplierRecordsScreen *screen = _open();
        // The GET requests seen since the last clearRequests(), purchases first and products
        // second.
        const auto counts = [&ws] {
            QList<qsizetype> out;
            for (const char *path : {"/api/purchases", "/api/products"})
                out << ws.server().requestsTo("GET", QLatin1String(path)).size();
            return out;
        };
        // The opening load has already read both lists; clearing the log lets the counts start
        // from zero.
        ws.server().clearRequests();
        screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"))->click();
        screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"))->click();
        QCOMPARE(counts(), (QList<qsizetype>{0, 0}));

        int expected = 0;
        // Runs one change and expects exactly one more request for each list. The count is
        // cumulative, so an extra reload caused by an earlier change also shows up in a later
        // check. The macros return from the lambda, not from the test.
        const auto changed = [&](const std::function<void()> &change) {
            change();
            ++expected;
            QTRY_VERIFY(!screen->isLoading());
            QCOMPARE(counts(), (QList<qsizetype>{expected, expected}));
        };
        changed([&] { screen->findChild<QComboBox *>(QStringLiteral("productFilter"))->setCurrentText(QStringLiteral("P")); });
        _ranges->answers = {days(5, 1, 5, 15)};
        changed([&] { clickBox(screen, "dateRangeBox"); });
        QTRY_VERIFY(screen->dateRange());
        changed([&] { QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton")), Qt::LeftButton); });
        changed([&] { screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click(); });
        changed([&] { screen->findChild<QToolButton *>(QStringLiteral("purchaseFirstButton"))->click(); });
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).last().queryValue(QStringLiteral("page_size")),
                 QStringLiteral("10000"));

        // The first range's load is held at the server. Its request must have arrived before the
        // next fault is set, otherwise the two loads could get each other's delay; the wait for
        // expected + 1 ensures that.
        ws.server().fault("GET", QStringLiteral("/api/purchases"), FakeFault::heldBack());
        _ranges->answers = {days(5, 10, 5, 10), days(5, 20, 5, 20)};
        clickBox(screen, "dateRangeBox");
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), expected + 1);
        ws.server().fault("GET", QStringLiteral("/api/purchases"), FakeFault::slow(20));
        clickBox(screen, "dateRangeBox");
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), expected + 2);
        // Loading counts as finished once the newest load is done, even though the answer to the
        // older one is still outstanding.
        QTRY_VERIFY(!screen->isLoading());
        ws.server().releaseHeld(); // the slow load's answer comes after the quick one's
        // Lets the late answer arrive and be handled. Without this the checks could pass simply
        // because it had not come yet.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(typesOf(screen->table()->model()).size(), 1);
        // The purchase of 05-20 belongs to the second range. Had the older load won, 05-10 would
        // be listed here, and the export would name that day.
        QCOMPARE(columnTexts(screen->table()->model(), 0).first(), QStringLiteral("2024-05-20"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("日期范围 (2024-05-20 至 2024-05-20)")));
    }

    // A failed reload keeps the table and figures; a screen closed during a load shows nothing.
    void failures() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failures");
        purchase(ws, "2024-05-10", 1, 10);
        SupplierRecordsScreen *screen = _open();
        const QStringList figures = figureTexts(screen->summaryStrip());
        // A second purchase that a successful reload would list, so unchanged figures prove that
        // the failed load was not applied.
        purchase(ws, "2024-05-11", 5, 50);
        ws.server().script("GET", QStringLiteral("/api/purchases"), FakeReply::error(400, QStringLiteral("数据库繁忙")));
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载记录失败: 数据库繁忙"));
        QCOMPARE(screen->records().size(), 1);
        QCOMPARE(figureTexts(screen->summaryStrip()), figures);
        // Removes this message, so that the last check of the case can only meet a new one.
        SnackBar::current(_window.get())->deleteLater();

        ws.server().clearRequests();
        ws.server().fault("GET", QStringLiteral("/api/purchases"), FakeFault::slow(200));
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        // The screen is deleted once its request has reached the server and before the delayed
        // answer, so the answer finds no screen. Clearing the log beforehand makes this request
        // the first one counted.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), 1);
        delete screen;
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!SnackBar::current(_window.get()));
    }

    // Every record: 10,001 purchases of the supplier, all listed and summed, in one model.
    void beyondTheFirstPage_data() { addStorageModes(); }
    void beyondTheFirstPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 lvfeng = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰"));
        // The result is kept in a local until the test ends, so whatever it set up for the paging
        // lasts through the screen's load.
        const auto smallPages = storePastOnePage(ws, [&] { madePurchase(ws, "2024-05-10", 1, 1, lvfeng); });
        SupplierRecordsScreen *screen = _open(lvfeng);
        QCOMPARE(screen->records().size(), kPastOnePage);
        // One row more than there are records, for the total row.
        QCOMPARE(screen->table()->model()->rowCount(), kPastOnePage + 1);
        // Each purchase costs 1, so the sum equals the number of records, and a page left out
        // would lower it.
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("采购总额"))->text(), QStringLiteral("+¥%1.00").arg(kPastOnePage));
        // The temporary tester checks the model while it is constructed and reports a violation as
        // a failure of this test.
        QAbstractItemModelTester(screen->table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The number of widgets must not grow with the rows: a widget per record or cell would go
        // far past 200.
        QVERIFY(screen->findChildren<QWidget *>().size() < 200);
    }

    // The export end to end under "<supplier>_采购记录".
    void exportReachesTheShareService() {
        DualModeWorkspace ws(StorageMode::Local, QStringLiteral("李四"));
        purchase(ws, "2024-05-10", 2, 12, "P", kSupplier, "=急,到");
        // The exported file is written here and read back below, so the directory has to outlive
        // the export.
        QTemporaryDir temp;
        auto share = std::make_shared<FakeShare>();
        // Replaces the save dialog, the share target, the clock and the directory for the whole
        // process; cleanup() puts the usual environment back.
        ExportService::setEnvironmentForTests(
            {std::make_shared<FakeSaveDialog>(), share, fixedClock(), temp.path(), [] { return ChineseFontLoader::Options(); }});
        SupplierRecordsScreen *screen = _open();
        shareCsvExport(_window.get(), screen->findChild<QToolButton *>(QStringLiteral("exportButton")));
        QTRY_COMPARE(share->shared.size(), 1);
        // The base name is followed by "_" and a further part, so the check covers the beginning
        // only.
        QVERIFY(QFileInfo(share->shared.first().first).fileName().startsWith(QStringLiteral("绿丰_采购记录_")));
        QFile file(share->shared.first().first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The user comes from the workspace and the time from the fixed clock. The filters are
        // written out even when none is set.
        QVERIFY(text.startsWith(QStringLiteral("供应商采购记录 - 用户: 李四\r\n导出时间: 2024-06-01 10:00:00\r\n供应商: 绿丰\r\n"
                                               "产品筛选: 所有产品\r\n日期筛选: 所有日期\r\n")));
        // A note that a spreadsheet would take for a formula is written as text, with a leading "'".
        QVERIFY(text.contains(QStringLiteral("\r\n2024-05-10,采购,P,2,公斤,12.00,\"'=急,到\"\r\n,总计,,+2,,12.00,\r\n")));
    }

private:
    // The name shown is "绿丰" whatever id is passed. The window owns the screen, so a case may
    // delete it early or leave it to cleanup(). The range opener shares _ranges, so answers can
    // still be queued after opening.
    SupplierRecordsScreen *_open(qint64 supplier = kSupplier) {
        auto *screen = new SupplierRecordsScreen(supplier, QStringLiteral("绿丰"), fixedClock(), scriptedOpener(_ranges),
                                                 _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        // The macro contains a bare return, which a function returning a pointer cannot have, so
        // it is wrapped in a lambda. After a timeout the test is marked as failed and the screen
        // is still returned. The long limit leaves room for the case with the most records.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 30000); }();
        return screen;
    }

    // Hosts the screens and their snack bars, and owns both.
    std::unique_ptr<QWidget> _window;
    // Read and written by the test and by the opener inside the screen: answers go in, requests
    // come out.
    std::shared_ptr<ScriptedRanges> _ranges;
};

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TstSupplierRecordsScreen)
#include "tst_supplier_records_screen.moc"
