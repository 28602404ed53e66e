// The product detail screen against a local workspace and a business server (the cases whose
// records are made through the API meet the suite's server, the others the fake): the figures
// and rows of two purchases, a sale and a return, the type order and the stored direction, the
// date range by day, failures and closing mid-load, every record past the first page, the table
// as a model, the summary strip and the export.

#include "database/database_error.h"
#include "export_fakes.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar.h"
#include "records_screen_fixture.h"
#include "screens/products/product_detail_screen.h"
#include "screens/products/type_order_dialog.h"
#include "services/preferences.h"
#include "store_as_left.h"
#include "test_support.h"
#include "widgets/lists/load_state_view.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace RecordsFixture;

namespace {

// Red is expected on a negative net profit, blue on a quantity that adds to stock and on money
// coming in.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kBlue(0x21, 0x96, 0xF3);

// The date and supplier are Json so that a case can pass null for them. A missing note is stored
// as JSON null, not as an empty string. The total is the price of the whole purchase, not of one
// unit.
Json purchaseFields(Json date, double quantity, double total, Json supplier, const char *note = nullptr,
                    const char *product = "尿素") {
    return {{"productName", product}, {"quantity", quantity},       {"purchaseDate", date},
            {"supplierId", supplier}, {"totalPurchasePrice", total}, {"note", note ? Json(note) : Json()}};
}
Json saleFields(Json date, double quantity, double total, Json customer, const char *product = "尿素") {
    return {{"productName", product}, {"quantity", quantity}, {"saleDate", date}, {"customerId", customer},
            {"totalSalePrice", total}};
}
// Takes no product name, as the returns here all belong to "尿素".
Json returnFields(Json date, double quantity, double total, Json customer) {
    return {{"productName", "尿素"}, {"quantity", quantity}, {"returnDate", date}, {"customerId", customer},
            {"totalReturnPrice", total}};
}
// Stores the record through store() and not through made(). The cases that use this and sale() run
// locally or are guarded by FAKE_SERVER_ONLY, so they do not meet a server that insists on its own
// ids.
void purchase(DualModeWorkspace &ws, Json date, double quantity, double total, Json supplier = Json(),
              const char *note = nullptr, const char *product = "尿素") {
    store(ws, "purchases", purchaseFields(date, quantity, total, supplier, note, product));
}
void sale(DualModeWorkspace &ws, Json date, double quantity, double total, Json customer = Json(),
          const char *product = "尿素") {
    store(ws, "sales", saleFields(date, quantity, total, customer, product));
}
// Made as any client makes it: a row locally, on a server through the API, which hands out the
// id and moves the stock.
void made(DualModeWorkspace &ws, const char *collection, const Json &fields) {
    ws.insertRecord(QString::fromLatin1(collection), fields);
}

// The product as the screen is given it when opened. The stock in this map is the figure shown,
// whatever the records add up to. Where products are made with addProduct(), its id must be passed
// in; the default of 1 serves the cases that store records directly. A null supplier means none.
Json productMap(Json supplierId = Json(), double stock = 30, qint64 id = 1) {
    Json map = Json::object();
    map["id"] = id;
    map["name"] = "尿素";
    map["stock"] = stock;
    map["unit"] = "袋";
    map["supplierId"] = supplierId;
    return map;
}

} // namespace

// A case fills a workspace, opens the screen with _open(), which returns once the first load has
// ended, and then compares the summary strip, the table model and the export text. Date ranges
// come from answers queued in _ranges, so no real picker is shown.
class TstProductDetailScreen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Messages stay up a hundred times longer, so a slow run still finds the text it compares.
        // The scale is shared by the whole process, hence the reset in cleanup().
        SnackBar::setDurationScaleForTests(100.0);
        _ranges = std::make_shared<ScriptedRanges>();
        _window = hostWindow();
    }
    // Destroying the window takes with it the screens a case left open, so none of them is alive
    // when the export environment is put back.
    void cleanup() {
        _window.reset();
        ExportService::resetEnvironmentForTests();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // Purchases 10@100 and 5@50.5, a sale 4@60, a return 1@15.
    void fixtureFiguresAndRows_data() { addStorageModes(); }
    void fixtureFiguresAndRows() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 urea = ws.addProduct(QStringLiteral("尿素"), 30, QStringLiteral("袋"));
        const qint64 supplier = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
        const qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("王五"));
        made(ws, "purchases", purchaseFields("2024-05-01", 10, 100, supplier, "送货,上门"));
        made(ws, "purchases", purchaseFields("2024-05-02", 5, 50.5, supplier));
        made(ws, "sales", saleFields("2024-05-03", 4, 60, customer));
        // Customer 99999 does not exist. The row is stored as it stands because a server may
        // refuse to create it, and the table must then name the customer as unknown.
        storeAsLeft(ws, QStringLiteral("returns"), returnFields("2024-05-04", 1, 15, 99999), {"customerId"},
                    "a return whose customer was deleted, as stored"); // read as no customer
        made(ws, "sales", saleFields("2024-05-03", 1, 1, customer, "尿素 ")); // another product
        ProductDetailScreen *screen = _open(productMap(supplier, 30, urea));
        SummaryStrip *strip = screen->summaryStrip();
        QCOMPARE(figureLabels(strip), (QStringList{"当前库存", "总记录数", "采购总量", "销售总量", "退货总量", "总量变化",
                                                   "采购总额", "销售总额", "退货总额", "净利润"}));
        // Quantities: purchases 10 + 5 = +15, sale -4, return +1, together +12. Money runs the
        // other way: -150.50 + 60.00 - 15.00 = -105.50. The 30 is the map's stock and takes no
        // part in the sum. The fifth record belongs to a name with a trailing space, so names are
        // matched exactly and the count stays at 4.
        QCOMPARE(figureTexts(strip), (QStringList{"30 袋", "4", "+15 袋", "-4 袋", "+1 袋", "+12 袋", "-¥150.50", "+¥60.00",
                                                  "-¥15.00", "-¥105.50"}));
        QVERIFY(figure(strip, QStringLiteral("净利润"))->styleSheet().contains(kRed.name()));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), QStringLiteral("尿素 (袋)  绿丰农资"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("共 4 条记录"));

        const QAbstractItemModel *model = screen->table()->model();
        QCOMPARE(model->columnCount(), 7);
        // The newest date comes first: the return of 05-04 is row 0 and the purchase of 05-01 is
        // row 3. A return brings goods back (+1) and pays money out (-¥15.00).
        QCOMPARE(rowTexts(model, 0), (QStringList{"2024-05-04", "退货", "+1", "袋", "未知客户", "-¥15.00", ""}));
        QCOMPARE(rowTexts(model, 3), (QStringList{"2024-05-01", "采购", "+10", "袋", "绿丰农资", "-¥100.00", "送货,上门"}));
        QCOMPARE(model->index(3, 2).data(Qt::ForegroundRole).value<QColor>(), kBlue);

        const QString text = writtenText(screen->textForExport());
        QVERIFY(text.contains(QStringLiteral("\n采购总额,-150.50\n")));
        QVERIFY(text.endsWith(QStringLiteral("\n净利润,-105.50\n")));
        // The note holds a comma, so the export puts it in quotes; otherwise it would split into
        // two columns. Amounts in the file carry a sign or none, but no currency mark.
        QVERIFY(text.contains(QStringLiteral("\n2024-05-01,采购,尿素,+10,袋,绿丰农资,-100.00,\"送货,上门\"\n")));
        QVERIFY(text.contains(QStringLiteral("\n关联供应商: 绿丰农资\n")));

        // The stock is the map's: a reload after the stored stock changed keeps it.
        ws.setStock(QStringLiteral("尿素"), 5);
        // The range covers all of May 2024, so it drops no record and merely serves to make the
        // screen load again.
        _ranges->answers = {days(5, 1, 5, 31)};
        clickBox(screen, "dateRangeBox");
        // Both conditions are needed: before the range is applied the screen may not be loading
        // either, and that moment would pass for a finished reload.
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(figureTexts(strip).first(), QStringLiteral("30 袋"));
    }

    // A purchase of -2 for -20, a product without records and the supplier line.
    void edgeRows() {
        DualModeWorkspace ws(StorageMode::Local);
        ProductDetailScreen *none = _open(productMap(0));
        QCOMPARE(none->findChild<QStackedWidget *>(QStringLiteral("recordsContent"))->currentWidget()->objectName(),
                 QStringLiteral("emptyState"));
        QCOMPARE(none->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
                 QStringLiteral("该产品还没有任何交易记录\n可在采购、销售或退货页面添加记录"));
        // Zero is written with a plus, except for the return total, whose fixed minus also stays
        // on zero.
        QCOMPARE(figureTexts(none->summaryStrip()), (QStringList{"30 袋", "0", "+0 袋", "+0 袋", "+0 袋", "+0 袋", "+¥0.00",
                                                                 "+¥0.00", "-¥0.00", "+¥0.00"}));
        QCOMPARE(none->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("共 0 条记录"));
        // A supplier id of 0 is no supplier: no header name, no export line.
        QCOMPARE(none->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), QStringLiteral("尿素 (袋)"));
        QVERIFY(!writtenText(none->textForExport()).contains(QStringLiteral("关联供应商")));
        QVERIFY(writtenText(none->textForExport()).startsWith(QStringLiteral("产品详情报告 - 用户: ")));
        // The first screen is removed before the next one joins the same window.
        delete none;

        // The usual signs turn over: a purchase of -2 lowers the quantity, and its price of -20
        // comes back as +¥20.00, which is why the amount is blue.
        purchase(ws, "2024-05-01", -2, -20);
        // Id 77 matches no stored supplier. Unlike 0 it does count as a supplier, so both the
        // title and the export carry the unknown name.
        ProductDetailScreen *screen = _open(productMap(77)); // not loaded
        const QAbstractItemModel *model = screen->table()->model();
        QCOMPARE(rowTexts(model, 0), (QStringList{"2024-05-01", "采购", "-2", "袋", "未知供应商", "+¥20.00", ""}));
        QCOMPARE(model->index(0, 5).data(Qt::ForegroundRole).value<QColor>(), kBlue);
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("采购总量"))->text(), QStringLiteral("-2 袋"));
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("采购总额"))->text(), QStringLiteral("+¥20.00"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), QStringLiteral("尿素 (袋)  未知供应商"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\n关联供应商: 未知供应商\n")));
    }

    // On one date the purchase comes first; 第1位 for 销售 and "确定" puts the sale first;
    // "取消" changes nothing; the direction toggle reads nothing and is stored for the next
    // opening, the type order is not.
    void typeOrderAndDirection() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "request log");
        // The sale is stored before the purchase of the same day, so the expected order cannot
        // come from the order of storing.
        sale(ws, "2024-05-01", 1, 10);
        purchase(ws, "2024-05-01", 1, 5);
        sale(ws, "2024-04-01", 1, 10);
        ProductDetailScreen *screen = _open(productMap());
        const QAbstractItemModel *model = screen->table()->model();
        // The date decides first, newest on top, and the type order settles a tie: 05-01 purchase,
        // 05-01 sale, then 04-01 sale.
        QCOMPARE(columnTexts(model, 1), (QStringList{"采购", "销售", "销售"}));

        TypeOrderDialog *dialog = _openTypeOrder(screen);
        QComboBox *saleBox = dialog->positionBox(QStringLiteral("销售"));
        QComboBox *purchaseBox = dialog->positionBox(QStringLiteral("采购"));
        QCOMPARE(saleBox->itemText(0), QStringLiteral("第1位"));
        saleBox->setCurrentIndex(0);
        // Taking a position that is in use gives its former holder the vacated one, so no two
        // types can share a position.
        QCOMPARE(purchaseBox->currentText(), QStringLiteral("第2位")); // the two swapped
        dialog->cancelButton()->click();
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(screen->typeOrder(), ProductRecords::defaultTypeOrder());
        QCOMPARE(columnTexts(model, 1), (QStringList{"采购", "销售", "销售"}));

        // The log is emptied here so that the check further down covers both the confirmed order
        // and the direction toggle: each must sort the rows already loaded.
        ws.server().clearRequests();
        dialog = _openTypeOrder(screen);
        dialog->positionBox(QStringLiteral("销售"))->setCurrentIndex(0);
        dialog->confirmButton()->click();
        QTRY_COMPARE(columnTexts(model, 1), (QStringList{"销售", "采购", "销售"}));
        // Positions count from 1, so the purchase, moved behind the sale, now has 2.
        QCOMPARE(screen->typeOrder().value(QStringLiteral("采购")), 2);

        // Nothing is stored until the toggle is used. The screen therefore starts in descending
        // order by default, not from a saved setting.
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("product_detail_sort_descending")), std::nullopt);
        auto *sort = screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"));
        QCOMPARE(sort->toolTip(), QStringLiteral("切换排序"));
        sort->click();
        QVERIFY(!screen->sortDescending());
        // Ascending order turns the dates round but not the types within a day. On 05-01 the sale
        // keeps position 1 and the purchase position 2; simply reversing the rows would have
        // swapped them.
        QCOMPARE(columnTexts(model, 0), (QStringList{"2024-04-01", "2024-05-01", "2024-05-01"}));
        QCOMPARE(columnTexts(model, 1), (QStringList{"销售", "销售", "采购"})); // the tie keeps its order
        QVERIFY(ws.server().requests().isEmpty());
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("product_detail_sort_descending")), false);

        ProductDetailScreen *second = _open(productMap());
        QVERIFY(!second->sortDescending());
        QCOMPARE(second->typeOrder(), ProductRecords::defaultTypeOrder());
        // The stored direction puts 04-01 first, while the default type order again lists the
        // purchase before the sale on 05-01.
        QCOMPARE(columnTexts(second->table()->model(), 1), (QStringList{"销售", "采购", "销售"}));
    }

    // Calendar days, both ends included; undated and unreadable dates go while a range is set.
    void rangeByDay() {
        // Seven sales: three plain dates, two with a time, one unreadable and one null. For the
        // single day 05-10 two remain, the plain date and the one at 23:30, so the end of a range
        // takes in the whole day.
        DualModeWorkspace ws(StorageMode::Local);
        for (const char *date : {"2024-05-09", "2024-05-10", "2024-05-11", "2024-05-09T12:00:00", "2024-05-10T23:30:00",
                                 "坏日期"})
            sale(ws, date, 1, 1);
        sale(ws, Json(), 1, 1);
        ProductDetailScreen *screen = _open(productMap());
        QCOMPARE(screen->records().size(), 7);

        // Each press of the date box uses up one answer. The empty one plays a cancelled picker,
        // the other picks a single day.
        _ranges->answers = {std::nullopt, days(5, 10, 5, 10)};
        clickBox(screen, "dateRangeBox");
        // Waits until the picker has been asked; without this the check for an unchanged range
        // could pass before the cancel had happened.
        QTRY_COMPARE(_ranges->requests.size(), 1);
        const DateRangeRequest asked = _ranges->requests.first();
        QCOMPARE(asked.earliest, QDate(2000, 1, 1));
        // The latest day offered is the fixed clock's today, not the machine's, so the result does
        // not change with the day of the run.
        QCOMPARE(asked.latest, kNow.date());
        QVERIFY(!asked.initial);
        QCOMPARE(asked.accent, QColor(0x4C, 0xAF, 0x50));
        QVERIFY(!screen->dateRange()); // a cancel changes nothing

        clickBox(screen, "dateRangeBox");
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(columnTexts(screen->table()->model(), 0), (QStringList{"2024-05-10", "2024-05-10"}));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("2024-05-10 至 2024-05-10"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\n日期筛选: 日期范围 (2024-05-10 至 2024-05-10)\n")));

        _ranges->answers = {days(5, 20, 5, 21)};
        clickBox(screen, "dateRangeBox");
        QTRY_VERIFY(screen->records().isEmpty() && !screen->isLoading());
        // An empty result under a range has a hint of its own, different from that of a product
        // with no records at all.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
                 QStringLiteral("该产品在选定日期范围内没有交易记录\n请尝试调整日期范围"));

        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton")), Qt::LeftButton);
        QVERIFY(!screen->dateRange());
        // Clearing the range loads again, and the undated and unreadable records return with the
        // rest.
        QTRY_COMPARE(screen->records().size(), 7);
    }

    // A failed reload keeps the table and figures; of two loads the one started last wins; a
    // screen closed during a load shows nothing.
    void failuresAndOverlaps() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failures and delays");
        sale(ws, "2024-05-10", 1, 10);
        sale(ws, "2024-05-20", 2, 20);
        ProductDetailScreen *screen = _open(productMap());
        // Kept as they stood before the failing reload, to compare with afterwards.
        const QStringList figures = figureTexts(screen->summaryStrip());

        // The sales read is slowed while the customers read fails, so the load is given up with
        // another of its reads still under way.
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(60));
        ws.server().script("GET", QStringLiteral("/api/customers/all"), FakeReply::error(400, QStringLiteral("数据库繁忙")));
        _ranges->answers = {days(5, 10, 5, 10)};
        clickBox(screen, "dateRangeBox");
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载数据失败: 数据库繁忙"));
        // A completed reload would have left one record, the sale of 05-10. Two show that the old
        // rows stayed.
        QCOMPARE(screen->records().size(), 2);
        QCOMPARE(figureTexts(screen->summaryStrip()), figures);
        // The rows stay under the line that says why, with "重试".
        auto *failure = screen->findChild<QWidget *>(QStringLiteral("loadFailureBar"));
        QVERIFY(failure && failure->isVisible());
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("loadFailureText"))->text(),
                 QStringLiteral("加载数据失败: 数据库繁忙"));

        // The first range's reads are slow, the second's quick: the second stays.
        ws.server().clearRequests();
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
        _ranges->answers = {days(5, 10, 5, 10), days(5, 20, 5, 20)};
        clickBox(screen, "dateRangeBox");
        // The first range's sales request must have reached the server before the fault is changed
        // below; otherwise it could meet the quick answer meant for the second range.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        QVERIFY(screen->isLoading());
        // The new range has been chosen but its load is unfinished. The export must describe the
        // rows it contains, so it still names all dates.
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\n日期筛选: 所有日期\n"))); // what is on screen
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(20));
        clickBox(screen, "dateRangeBox");
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        ws.server().releaseHeld(); // the first range's answer comes after the second's
        // The late answer has to be delivered and handled before the comparison, or the case would
        // pass merely because nothing had arrived yet.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        // The first range would show 05-10, so this single row proves that the older load was
        // dropped although it ended last.
        QCOMPARE(columnTexts(screen->table()->model(), 0), QStringList{"2024-05-20"});
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\n日期筛选: 日期范围 (2024-05-20 至 2024-05-20)\n")));

        // Closed during a load whose reads fail: nothing shows.
        SnackBar::current(_window.get())->deleteLater();
        ws.server().clearRequests();
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(200));
        ws.server().script("GET", QStringLiteral("/api/suppliers/all"), FakeReply::error(500, QStringLiteral("失败")));
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton")), Qt::LeftButton);
        // Waits for the request to be on its way, so the delete really falls in the middle of a
        // load.
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        delete screen;
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        // Polls because the old bar was handed to deleteLater() and needs the event loop to go.
        QTRY_VERIFY(!SnackBar::current(_window.get()));
    }

    // A first load that fails shows no figure: not "当前库存 0 袋" for a product with stock, no
    // "总记录数 0", no "共 0 条记录". Local mode: a read of the file that fails keeps its cause.
    void failedFirstLoadShowsNoFigure_data() { addStorageModes(); }
    void failedFirstLoadShowsNoFigure() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "a scripted failure over a record of a fixed id");
        sale(ws, "2024-05-10", 1, 10);
        if (ws.isServer()) {
            ws.server().script("GET", QStringLiteral("/api/sales"), FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        } else {
            // Makes a local read fail from inside the database layer. Only SELECT statements that
            // mention sales throw, and the sale was stored before the observer was set.
            DatabaseHelper::instance().setStatementObserverForTests([](const QString &sql) {
                if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String("sales")))
                    throw DatabaseError(QStringLiteral("磁盘读取失败"), 10);
            });
        }
        // The observer sits on a shared instance, and a failing check leaves the function early.
        // The guard clears it on every way out, and before the workspace is destroyed, as it was
        // created later.
        const auto noObserver = qScopeGuard([] { DatabaseHelper::instance().setStatementObserverForTests({}); });
        ProductDetailScreen *screen = _open(productMap(Json(), 100));
        QVERIFY(screen->records().isEmpty());
        const QStringList figures = figureTexts(screen->summaryStrip());
        // Without this check an empty strip would pass the loop below with nothing compared.
        QVERIFY(!figures.isEmpty());
        for (const QString &figure : figures)
            QCOMPARE(figure, QStringLiteral("—"));
        // The count line reports the failure instead of a number, since a 0 would read as a
        // product without records.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("加载失败"));
        auto *failed = screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
        QVERIFY(failed && failed->isVisible());
        QVERIFY(failed->errorLabel()->text().startsWith(QStringLiteral("加载数据失败: ")));
        QVERIFY(failed->retryButton()->isVisible());
    }

    // Every record, not the first page: a sale of the product behind 10,001 of another.
    void beyondTheFirstPage_data() { addStorageModes(); }
    void beyondTheFirstPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 urea = ws.addProduct(QStringLiteral("尿素"), 30, QStringLiteral("袋"));
        // The other product has its own name, so its many sales must be read past but not counted.
        ws.addProduct(QStringLiteral("磷肥"), 1000, QStringLiteral("袋"));
        const auto smallPages = storePastOnePage(ws, [&] { made(ws, "sales", saleFields("2024-05-10", 1, 1, Json(), "磷肥")); });
        made(ws, "sales", saleFields("2020-01-01", 3, 77, Json())); // the oldest: listed last, on page 2
        ProductDetailScreen *screen = _open(productMap(Json(), 30, urea));
        QCOMPARE(screen->records().size(), 1);
        // The stored total is for the whole sale: quantity 3 with a total of 77 gives ¥77.00, not
        // three times that.
        QCOMPARE(figure(screen->summaryStrip(), QStringLiteral("销售总额"))->text(), QStringLiteral("+¥77.00"));
    }

    // Rows are model rows: as many widgets for 300 rows as for 3; the model passes the tester.
    void tableIsModelView() {
        int widgetsFor3 = 0;
        for (const int rows : {3, 300}) {
            DualModeWorkspace ws(StorageMode::Local);
            // Days run from 01 to 28 and start again, which keeps the dates valid in May: i = 30
            // gives 30 % 28 = 2, so day 03. The total is i, so the first row has a price of zero.
            for (int i = 0; i < rows; ++i)
                sale(ws, QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')).toStdString(), 1, i);
            ProductDetailScreen *screen = _open(productMap());
            QCOMPARE(screen->table()->model()->rowCount(), rows);
            // A temporary is enough, as the tester runs its checks when constructed and reports a
            // broken model as a test failure.
            QAbstractItemModelTester(screen->table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // The first round stores the count for 3 rows and the second compares it for 300.
            // Widgets made per row would push the second count up.
            const int widgets = int(screen->findChildren<QWidget *>().size());
            if (rows == 3)
                widgetsFor3 = widgets;
            else
                QCOMPARE(widgets, widgetsFor3);
            delete screen;
        }
    }

    void stripThumbAndToggle() {
        DualModeWorkspace ws(StorageMode::Local);
        ProductDetailScreen *screen = _open(productMap());
        SummaryStrip *strip = screen->summaryStrip();
        QTRY_VERIFY(strip->isVisible());
        // At 360 pixels the ten figures no longer fit side by side, so the strip becomes
        // scrollable and its thumb has something to show.
        _window->resize(360, 800);
        QTRY_VERIFY(strip->maxScrollExtent() > 0);
        QVERIFY(strip->thumb() && strip->thumb()->width > 0);
        const QImage shot = strip->indicator()->grab().toImage();
        // The strip has not been scrolled, so the thumb lies at the left end, and a point 14
        // pixels in at half height falls on it.
        QCOMPARE(shot.pixelColor(14, shot.height() / 2), QColor(0x2E, 0x7D, 0x32)); // the green 800 thumb
        auto *toggle = screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"));
        QCOMPARE(toggle->text(), QStringLiteral("汇总信息"));
        toggle->click();
        // The toggle hides the strip at once, and the second press must bring the same strip back.
        QVERIFY(!strip->isVisible());
        toggle->click();
        QVERIFY(strip->isVisible());
    }

    // The export end to end: the text reaches the share service under "<name>_库存记录".
    void exportReachesTheShareService() {
        DualModeWorkspace ws(StorageMode::Local, QStringLiteral("李四"));
        sale(ws, "2024-05-10", 1, 12);
        QTemporaryDir temp;
        auto share = std::make_shared<FakeShare>();
        // Replaces the save dialog, the share target, the clock and the folder for files, so the
        // export runs without a system window and with a fixed time. cleanup() puts the real
        // environment back.
        ExportService::setEnvironmentForTests(
            {std::make_shared<FakeSaveDialog>(), share, fixedClock(), temp.path(), [] { return ChineseFontLoader::Options(); }});
        ProductDetailScreen *screen = _open(productMap());
        shareCsvExport(_window.get(), screen->findChild<QToolButton *>(QStringLiteral("exportButton")));
        QTRY_COMPARE(share->shared.size(), 1);
        // Only the start of the name is compared; what follows the last underscore is left open.
        QVERIFY(QFileInfo(share->shared.first().first).fileName().startsWith(QStringLiteral("尿素_库存记录_")));
        QFile file(share->shared.first().first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("产品详情报告 - 用户: 李四\n导出时间: 2024-06-01 10:00:00\n产品名称: 尿素\n")));
        // A sale without customer or note: the quantity is signed, the income has no plus, and the
        // empty note leaves a comma at the end of the line.
        QVERIFY(text.contains(QStringLiteral("\n2024-05-10,销售,尿素,-1,袋,未知客户,12.00,\n")));
        // Lines end in a bare newline on every platform, so a file written in text mode with
        // carriage returns would fail here.
        QVERIFY(!text.contains(u'\r'));
    }

private:
    // Opens the screen inside the shared window, which owns it as its parent, and waits for the
    // first load to end. A failed load counts as ended too. The opener shares _ranges with the
    // case, so answers can be queued after this returns.
    ProductDetailScreen *_open(Json product) {
        auto *screen = new ProductDetailScreen(std::move(product), fixedClock(), scriptedOpener(_ranges), _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        // The QTRY macros leave the enclosing function with a plain return, which does not compile
        // in one that returns a pointer. The lambda takes that return. After a time-out the
        // failure is recorded and the screen is still handed back. The limit is 30 seconds, well
        // above the usual 5.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 30000); }();
        return screen;
    }

    // Presses the button and polls until a type order dialog is visible. A dialog closed earlier
    // may still exist as a child of the window, so being found is not enough. As in _open(), the
    // outer lambda takes the macro's return; after a time-out the result is null.
    TypeOrderDialog *_openTypeOrder(ProductDetailScreen *screen) {
        screen->findChild<QToolButton *>(QStringLiteral("typeOrderButton"))->click();
        TypeOrderDialog *dialog = nullptr;
        [&] {
            QTRY_VERIFY([&] {
                for (auto *d : _window->findChildren<TypeOrderDialog *>())
                    if (d->isVisible())
                        dialog = d;
                return dialog != nullptr;
            }());
        }();
        return dialog;
    }

    // Owns the screens added to its layout. Cases that delete a screen themselves rely on Qt
    // removing it from its parent.
    std::unique_ptr<QWidget> _window;
    // Shared with the opener of each screen: it hands out the queued answers and records the
    // requests, which the range case inspects.
    std::shared_ptr<ScriptedRanges> _ranges;
};

// Supplies main() and the application object. The .moc include below belongs to the Q_OBJECT class
// declared in this .cpp.
QTEST_MAIN(TstProductDetailScreen)
#include "tst_product_detail_screen.moc"
