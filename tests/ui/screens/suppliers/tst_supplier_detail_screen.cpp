// The supplier statement screen against a local workspace and a business server (the cases
// whose records are made through the API meet the suite's server, the others the fake): the
// rows and figures in every layout, the date window and the picker, bad dates, failures,
// overlapping loads, a screen closed mid-load, every record past the first page, the day
// groups and the export.

#include "dual_mode_workspace.h"
#include "export_fakes.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar.h"
#include "screens/suppliers/supplier_detail_screen.h"
#include "statement_fixture.h"
#include "test_support.h"
#include "views/statements/statement_group_model.h"
#include "views/statements/statement_table_model.h"
#include "widgets/lists/summary_strip.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;
using namespace StatementView;
using namespace StatementFixture;

namespace {

constexpr qint64 kSupplier = 3;
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kGreen(0x4C, 0xAF, 0x50);

DayRange days(QDate first, QDate last) { return DayRange::custom(first, last); }

// Stored straight into the store with a fixed id, past the API's own rules.
qint64 nextId = 1000;
void purchase(DualModeWorkspace &ws, Json date, double quantity, double total, Json supplier = kSupplier,
              const char *note = nullptr) {
    Json fields{{"id", ++nextId}, {"productName", "尿素"}, {"quantity", quantity}, {"supplierId", supplier},
                {"purchaseDate", date}, {"totalPurchasePrice", total}};
    if (note)
        fields["note"] = note;
    ws.insertRecord(QStringLiteral("purchases"), fields);
}
void remittance(DualModeWorkspace &ws, const char *date, double amount, Json employee = nullptr) {
    ws.insertRecord(QStringLiteral("remittance"), {{"id", ++nextId}, {"remittanceDate", date}, {"supplierId", kSupplier},
                                                   {"amount", amount}, {"employeeId", employee}, {"paymentMethod", "现金"}});
}
// The main fixture stored: a purchase of 10 for 1000, one of -2 stored with -200, a remittance
// of 500 and one of -50.
void mainFixture(DualModeWorkspace &ws) {
    purchase(ws, "2024-05-01", 10, 1000);
    purchase(ws, "2024-05-02", -2, -200);
    remittance(ws, "2024-05-03", 500);
    remittance(ws, "2024-05-04", -50);
}

// The statement's supplier and another one with records made as any client makes them: rows
// locally, on a server through the API, which hands out the ids and keeps its rules. The
// product is sold by the 斤.
struct MadeDealings {
    DualModeWorkspace &ws;
    qint64 supplier = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("丰收农资"));
    qint64 other = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    qint64 product = ws.addProduct(QStringLiteral("尿素"), 100, QStringLiteral("斤"));

    void purchase(const char *date, double quantity, double total, Json party) {
        ws.insertRecord(QStringLiteral("purchases"), {{"productName", "尿素"}, {"quantity", quantity}, {"supplierId", party},
                                                      {"purchaseDate", date}, {"totalPurchasePrice", total}});
    }
    void remittance(const char *date, double amount) {
        ws.insertRecord(QStringLiteral("remittance"), {{"remittanceDate", date}, {"supplierId", supplier},
                                                       {"amount", amount}, {"paymentMethod", "现金"}});
    }
    // A purchase of 10 for 1000, one of -2 with -200, a remittance of 500 and one of -50.
    void mainFixture() {
        purchase("2024-05-01", 10, 1000, supplier);
        purchase("2024-05-02", -2, -200, supplier);
        remittance("2024-05-03", 500);
        remittance("2024-05-04", -50);
    }
};

QStringList chipTexts(const QModelIndex &day) {
    QStringList out;
    for (const SummaryChip::Chip &chip : day.data(DayChipsRole).value<QList<SummaryChip::Chip>>())
        out << SummaryChip::text(chip.label, chip.amount);
    return out;
}

} // namespace

class TstSupplierDetailScreen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        _ranges = std::make_shared<ScriptedRanges>();
        _window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    void cleanup() {
        _window.reset();
        resetEnvironment();
    }

    // The main fixture in the three layouts; the toggles read nothing and keep range and order.
    void mainFixtureInEveryLayout_data() { addStorageModes(); }
    void mainFixtureInEveryLayout() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        MadeDealings made{ws};
        made.mainFixture();
        made.purchase("2024-05-01", 1, 999, made.other);
        made.purchase("2024-05-01", 1, 999, nullptr); // no supplier
        SupplierDetailScreen *screen = _open(made.supplier);
        QCOMPARE(figureTexts(screen), (QStringList{"+¥1000.00", "-¥200.00", "-¥500.00", "+¥50.00", "+¥350.00"}));
        QCOMPARE(RecordsFixture::figureLabels(screen->summaryStrip()), (QStringList{"采购总额", "退货总额", "汇款金额", "退款金额", "应付余额"}));
        QVERIFY(_balanceLabel(screen)->styleSheet().contains(kRed.name()));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("recordCount"))->text(), QStringLiteral("共 4 条记录"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("avatarLetter"))->text(), QStringLiteral("丰"));
        auto *content = screen->findChild<QStackedWidget *>(QStringLiteral("statementContent"));
        auto *info = screen->findChild<QLabel *>(QStringLiteral("infoText"));
        QCOMPARE(info->text(), QStringLiteral("横向和纵向滑动可查看完整表格。应付余额：正数=我们欠供应商，负数=供应商欠我们"));
        const bool fake = onFakeServer(ws, "no reads for the layout toggles, from the fake's request log");
        if (fake)
            ws.server().clearRequests();

        auto *unified = screen->findChild<QTableView *>(QStringLiteral("unifiedTable"));
        QCOMPARE(content->currentWidget(), unified);
        QCOMPARE(headers(unified->model()), (QStringList{"日期", "类型", "产品", "数量", "金额", "付款方式", "经手人", "备注"}));
        QCOMPARE(unified->model()->rowCount(), 4); // no totals row
        QCOMPARE(rowTexts(unified->model(), 0), (QStringList{"2024-05-04", "退款", "-", "-", "+¥50.00", "现金", "", "-"}));
        QCOMPARE(rowTexts(unified->model(), 1), (QStringList{"2024-05-03", "汇款", "-", "-", "-¥500.00", "现金", "", "-"}));
        QCOMPARE(rowTexts(unified->model(), 2), (QStringList{"2024-05-02", "退货", "尿素", "2 斤", "-¥200.00", "-", "-", "-"}));
        QCOMPARE(rowTexts(unified->model(), 3), (QStringList{"2024-05-01", "采购", "尿素", "10 斤", "+¥1000.00", "-", "-", "-"}));
        QCOMPARE(unified->model()->index(2, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x98, 0x00));

        screen->findChild<QToolButton *>(QStringLiteral("viewModeButton"))->click();
        QCOMPARE(screen->viewMode(), QStringLiteral("separated"));
        auto *business = screen->findChild<QTableView *>(QStringLiteral("businessTable"));
        auto *payment = screen->findChild<QTableView *>(QStringLiteral("paymentTable"));
        QCOMPARE(headers(business->model()), (QStringList{"日期", "类型", "产品", "数量", "金额", "备注"}));
        QCOMPARE(headers(payment->model()), (QStringList{"日期", "类型", "金额", "付款方式", "经手人", "备注"}));
        QCOMPARE(rowTexts(business->model(), 0), (QStringList{"2024-05-02", "退货", "尿素", "2 斤", "-¥200.00", "-"}));
        QCOMPARE(rowTexts(business->model(), 2), (QStringList{"", "小计", "", "", "+¥800.00", ""}));
        QCOMPARE(business->model()->index(2, 4).data(Qt::ForegroundRole).value<QColor>(), kGreen);
        QCOMPARE(rowTexts(payment->model(), 0), (QStringList{"2024-05-04", "退款", "+¥50.00", "现金", "", "-"}));
        QCOMPARE(rowTexts(payment->model(), 2), (QStringList{"", "小计", "-¥450.00", "", "", ""}));
        QCOMPARE(payment->model()->index(2, 2).data(Qt::ForegroundRole).value<QColor>(), kGreen);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("businessCount"))->text(), QStringLiteral("共 2 条"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("paymentCount"))->text(), QStringLiteral("共 2 条"));

        screen->findChild<QToolButton *>(QStringLiteral("groupByDateButton"))->click();
        auto *tree = screen->findChild<QTreeView *>(QStringLiteral("groupedTree"));
        QCOMPARE(content->currentWidget(), tree);
        QCOMPARE(info->text(), QStringLiteral("点击日期展开/折叠详细记录。应付余额 = 采购 - 退货 - 汇款 + 退款"));
        const QAbstractItemModel *groups = tree->model();
        QCOMPARE(groups->rowCount(), 4);
        QCOMPARE(chipTexts(groups->index(0, 0)), (QStringList{"退款 +¥50.00", "净额 +¥50.00"}));
        const QModelIndex returnDay = groups->index(2, 0);
        QCOMPARE(groups->index(0, 0, returnDay).data().toString(), QStringLiteral("业务记录"));
        QCOMPARE(rowTexts(groups, 1, returnDay), (QStringList{"类型", "产品", "数量", "金额", "备注"}));
        QCOMPARE(rowTexts(groups, 2, returnDay), (QStringList{"退货", "尿素", "2 斤", "-¥200.00", "-"}));
        // A remittance-only day: only "收付款记录", no count badge, no subtotal.
        const QModelIndex refundDay = groups->index(0, 0);
        QCOMPARE(groups->rowCount(refundDay), 3);
        QCOMPARE(groups->index(0, 0, refundDay).data().toString(), QStringLiteral("收付款记录"));
        QCOMPARE(rowTexts(groups, 1, refundDay), (QStringList{"类型", "金额", "付款方式", "经手人", "备注"}));
        QCOMPARE(rowTexts(groups, 2, refundDay), (QStringList{"退款", "+¥50.00", "现金", "", "-"}));

        screen->findChild<QToolButton *>(QStringLiteral("viewModeButton"))->click();
        QCOMPARE(headers(groups), (QStringList{"类型", "产品", "数量", "金额", "付款方式", "经手人", "备注"}));
        QCOMPARE(rowTexts(groups, 0, groups->index(3, 0)), (QStringList{"采购", "尿素", "10 斤", "+¥1000.00", "-", "-", "-"}));
        screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"))->click();
        QVERIFY(!screen->summaryStrip()->isVisible());
        if (fake)
            QVERIFY(ws.server().requests().isEmpty()); // the toggles read nothing
        QVERIFY(screen->sortDescending());
        QVERIFY(!screen->dateRange());
    }

    // No rows: the empty state with and without a range, every figure 0.00 and the balance
    // "+¥0.00" in red; a negative balance reads "-¥" in green.
    void emptyStatesAndSignOfTheBalance() {
        DualModeWorkspace ws(StorageMode::Local);
        SupplierDetailScreen *screen = _open();
        auto *content = screen->findChild<QStackedWidget *>(QStringLiteral("statementContent"));
        QCOMPARE(content->currentWidget()->objectName(), QStringLiteral("emptyState"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), QStringLiteral("暂无交易记录"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
                 QStringLiteral("该供应商还没有任何交易记录\n可在采购或汇款页面添加记录"));
        QCOMPARE(figureTexts(screen), (QStringList{"+¥0.00", "-¥0.00", "-¥0.00", "+¥0.00", "+¥0.00"}));
        QVERIFY(_balanceLabel(screen)->styleSheet().contains(kRed.name()));

        remittance(ws, "2024-05-03", 12.5);
        _ranges->answers = {days(QDate(2024, 1, 1), QDate(2024, 1, 31)), std::nullopt};
        clickRangeBox(screen);
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
                 QStringLiteral("该供应商在选定日期范围内没有交易记录\n请尝试调整日期范围"));
        screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(figureTexts(screen).last(), QStringLiteral("-¥12.50"));
        QVERIFY(_balanceLabel(screen)->styleSheet().contains(kGreen.name()));
    }

    // The picker gets 2000-01-01 to today and no range; a cancel changes nothing; a record dated
    // "abc" and a range after the data load without failing; the clear icon reloads all dates.
    void dateRangeAndBadDates_data() { addStorageModes(); }
    void dateRangeAndBadDates() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode, TestServer::OwnFake);
        purchase(ws, "2024-02-29", 1, 1);
        purchase(ws, "2024-02-29T12:00:00", 1, 2);
        purchase(ws, "2024-03-01", 1, 3);
        purchase(ws, "2024-03-31", 1, 4);
        purchase(ws, "2024-03-31T18:00:00", 1, 5);
        purchase(ws, "2024-04-01", 1, 6);
        purchase(ws, "abc", 1, 7);
        purchase(ws, nullptr, 1, 8);
        SupplierDetailScreen *screen = _open();
        QCOMPARE(screen->records().size(), 8);

        _ranges->answers = {std::nullopt, days(QDate(2024, 3, 1), QDate(2024, 3, 31)),
                            days(QDate(2025, 1, 1), QDate(2025, 1, 31))};
        clickRangeBox(screen);
        QTRY_COMPARE(_ranges->requests.size(), 1);
        const StatementRangeRequest asked = _ranges->requests.first();
        QCOMPARE(asked.earliest, QDate(2000, 1, 1));
        QCOMPARE(asked.latest, kNow.date());
        QVERIFY(!asked.initial);
        QCOMPARE(asked.accent, QColor(0x21, 0x96, 0xF3));
        QVERIFY(!screen->dateRange());
        QVERIFY(!screen->isLoading());

        clickRangeBox(screen);
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(amounts(screen), (QStringList{"+¥5.00", "+¥4.00", "+¥3.00"}));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("2024-03-01 至 2024-03-31"));
        clickRangeBox(screen);
        QTRY_VERIFY(!screen->isLoading() && screen->dateRange()->first() == QDate(2025, 1, 1));
        QCOMPARE(_ranges->requests.last().initial, std::optional<DayRange>(days(QDate(2024, 3, 1), QDate(2024, 3, 31))));
        QVERIFY(screen->records().isEmpty());
        QVERIFY(!SnackBar::current(_window.get())); // nothing failed

        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("clearDateRangeButton")), Qt::LeftButton);
        QVERIFY(!screen->dateRange());
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->records().size(), 8);
        // Undated and unreadable rows sort as now: first while newest first.
        QStringList first = amounts(screen).mid(0, 2);
        first.sort();
        QCOMPARE(first, (QStringList{"+¥7.00", "+¥8.00"}));
    }

    // A real read failure (500 on the try and the retry) shows the red bar; rows, figures and
    // what an export names stay those of the last load, while the date bar shows the new choice.
    void failedReloadKeepsTheStatement() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "scripted failure");
        mainFixture(ws);
        SupplierDetailScreen *screen = _open();
        const QStringList figures = figureTexts(screen);
        // The remittances fail on the try and the retry, after the other reads have answered.
        FakeReply failing = FakeReply::error(500, QStringLiteral("服务器内部错误"));
        failing.delayMs = 60;
        ws.server().script("GET", QStringLiteral("/api/remittance"), failing, 2);
        _ranges->answers = {days(QDate(2024, 5, 1), QDate(2024, 5, 2))};
        clickRangeBox(screen);
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载数据失败: 服务器内部错误"));
        SnackBar *bar = SnackBar::current(_window.get());
        QCOMPARE(bar->backgroundColor(), kRed);
        QCOMPARE(screen->records().size(), 4);
        QCOMPARE(figureTexts(screen), figures);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("2024-05-01 至 2024-05-02"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n日期筛选: 所有日期\r\n")));

        // The sort toggle reloads and shows a change made elsewhere.
        ws.server().clearRequests();
        purchase(ws, "2024-05-02T08:00:00", 1, 30);
        screen->findChild<QToolButton *>(QStringLiteral("sortOrderButton"))->click();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), 1);
        QCOMPARE(amounts(screen), (QStringList{"+¥1000.00", "-¥200.00", "+¥30.00"}));
        QVERIFY(!screen->sortDescending());
    }

    // The first load is slow, the second quick: what shows is the second's.
    void newestLoadWins() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "delays");
        purchase(ws, "2024-05-10", 1, 10);
        purchase(ws, "2024-05-20", 1, 20);
        SupplierDetailScreen *screen = _open();
        ws.server().clearRequests();
        ws.server().fault("GET", QStringLiteral("/api/purchases"), FakeFault::heldBack());
        _ranges->answers = {days(QDate(2024, 5, 10), QDate(2024, 5, 10)), days(QDate(2024, 5, 20), QDate(2024, 5, 20))};
        clickRangeBox(screen);
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), 1);
        QVERIFY(screen->isLoading());
        for (const char *name : {"exportButton", "sortOrderButton", "viewModeButton", "groupByDateButton"})
            QVERIFY(screen->findChild<QToolButton *>(QLatin1String(name))->isEnabled());
        ws.server().fault("GET", QStringLiteral("/api/purchases"), FakeFault::slow(50));
        clickRangeBox(screen);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(amounts(screen), QStringList{"+¥20.00"});
        ws.server().releaseHeld(); // the slow first answer comes after the second
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(amounts(screen), QStringList{"+¥20.00"});
        QCOMPARE(figureTexts(screen).last(), QStringLiteral("+¥20.00"));
        QVERIFY(writtenText(screen->textForExport()).contains(QStringLiteral("\r\n日期筛选: 日期范围 (2024-05-20 至 2024-05-20)\r\n")));
    }

    void closedDuringLoadShowsNothing() {
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        FAKE_SERVER_ONLY(ws, "delays");
        purchase(ws, "2024-05-10", 1, 10);
        ws.server().fault("GET", QStringLiteral("/api/purchases"), FakeFault::slow(300));
        auto *screen = new SupplierDetailScreen(kSupplier, QStringLiteral("丰收农资"), fixedClock(), scriptedOpener(_ranges),
                                                _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        QTRY_COMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), 1);
        delete screen;
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QVERIFY(!SnackBar::current(_window.get()));
    }

    // Every record: 10,001 purchases of the supplier all count; the unified table is one view
    // with no widget per row.
    void purchasesBeyondTheFirstPage_data() { addStorageModes(); }
    void purchasesBeyondTheFirstPage() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode, TestServer::OwnFake);
        const auto smallPages = storePastOnePage(ws, [&] { purchase(ws, "2024-05-10", 1, 1); });
        SupplierDetailScreen *screen = _open();
        QCOMPARE(screen->records().size(), kPastOnePage);
        QCOMPARE(figureTexts(screen).first(), QStringLiteral("+¥%1.00").arg(kPastOnePage));
        QCOMPARE(figureTexts(screen).last(), QStringLiteral("+¥%1.00").arg(kPastOnePage));
        auto *table = screen->findChild<QTableView *>(QStringLiteral("unifiedTable"));
        QCOMPARE(table->model()->rowCount(), kPastOnePage);
        QVERIFY(table->findChildren<QLabel *>().isEmpty());
        QVERIFY(screen->findChildren<QWidget *>().size() < 200);
    }

    // Day cards: the first three of five open, a closed card stays closed through grouping off
    // and on, days new after a reload start closed; one card for a date with and without a
    // time; undated rows share a card with an empty heading; the chips.
    void dayGroups() {
        DualModeWorkspace ws(StorageMode::Local);
        purchase(ws, "2024-03-05", 1, 100);
        remittance(ws, "2024-03-05T14:30:00", 30);
        remittance(ws, "2024-03-04", -20);
        remittance(ws, "2024-03-03", 50);
        purchase(ws, "2024-03-02", 1, 40);
        purchase(ws, "2024-03-02", -1, -40);
        purchase(ws, nullptr, 1, 5);
        SupplierDetailScreen *screen = _open();
        screen->toggleGroupByDate();
        auto *tree = screen->findChild<QTreeView *>(QStringLiteral("groupedTree"));
        const QAbstractItemModel *groups = tree->model();
        QStringList labels;
        QList<bool> open;
        for (int d = 0; d < groups->rowCount(); ++d) {
            labels << groups->index(d, 0).data().toString();
            open << tree->isExpanded(groups->index(d, 0));
        }
        QCOMPARE(labels, (QStringList{"", "2024-03-05", "2024-03-04", "2024-03-03", "2024-03-02"}));
        QCOMPARE(open, (QList<bool>{true, true, true, false, false}));
        QCOMPARE(groups->index(1, 0).data(DayCountRole).toInt(), 2);
        QCOMPARE(chipTexts(groups->index(1, 0)), (QStringList{"采购 +¥100.00", "汇款 ¥30.00", "净额 +¥70.00"}));
        QCOMPARE(chipTexts(groups->index(2, 0)), (QStringList{"退款 +¥20.00", "净额 +¥20.00"}));
        QCOMPARE(chipTexts(groups->index(3, 0)), (QStringList{"汇款 ¥50.00", "净额 ¥50.00"}));
        QCOMPARE(chipTexts(groups->index(4, 0)), (QStringList{"采购 +¥40.00", "退货 ¥40.00", "净额 +¥0.00"}));
        const auto netColour = [&](int day) {
            return groups->index(day, 0).data(DayChipsRole).value<QList<SummaryChip::Chip>>().last().colour;
        };
        QCOMPARE(netColour(1), kRed);
        QCOMPARE(netColour(3), kGreen);
        QCOMPARE(netColour(4), kRed);

        tree->setExpanded(groups->index(0, 0), false);
        screen->toggleGroupByDate();
        screen->toggleGroupByDate();
        open.clear();
        for (int d = 0; d < groups->rowCount(); ++d)
            open << tree->isExpanded(groups->index(d, 0));
        QCOMPARE(open, (QList<bool>{false, true, true, false, false}));

        purchase(ws, "2024-03-06", 1, 1);
        _ranges->answers = {days(QDate(2024, 3, 3), QDate(2024, 3, 6))};
        clickRangeBox(screen);
        QTRY_VERIFY(screen->dateRange() && !screen->isLoading());
        QCOMPARE(groups->index(0, 0).data().toString(), QStringLiteral("2024-03-06"));
        QVERIFY(!tree->isExpanded(groups->index(0, 0)));
        QVERIFY(tree->isExpanded(groups->index(1, 0)));
        QVERIFY(!tree->isExpanded(groups->index(3, 0))); // 2024-03-03, closed before

        QAbstractItemModelTester(tree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen->toggleViewMode();
        QAbstractItemModelTester(tree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Cells and quantities: a remittance without a handler has an empty handler cell, a named
    // one shows the name; quantities 2.0 and 2.5 show "2" and "2.5"; a note is the grey italic.
    void cells() {
        DualModeWorkspace ws(StorageMode::Local);
        const qint64 zhang = ws.addParty(QStringLiteral("employees"), QStringLiteral("张三"));
        purchase(ws, "2024-05-02", 2.0, 10, kSupplier, "整袋");
        purchase(ws, "2024-05-01", 2.5, 10);
        remittance(ws, "2024-04-30", 1, zhang);
        SupplierDetailScreen *screen = _open();
        const QAbstractItemModel *table = screen->findChild<QTableView *>(QStringLiteral("unifiedTable"))->model();
        QCOMPARE(rowTexts(table, 0), (QStringList{"2024-05-02", "采购", "尿素", "2 斤", "+¥10.00", "-", "-", "整袋"}));
        QCOMPARE(table->index(0, 7).data(Qt::FontRole).value<QFont>().italic(), true);
        QCOMPARE(rowTexts(table, 1).at(3), QStringLiteral("2.5 斤"));
        QCOMPARE(rowTexts(table, 2), (QStringList{"2024-04-30", "汇款", "-", "-", "-¥1.00", "现金", "张三", "-"}));
    }

    // The action end to end: the text of the load reaches the share service under
    // "<supplier>_对账单", with the user of the sign-in.
    void exportReachesTheShareService() {
        DualModeWorkspace ws(StorageMode::Local, QStringLiteral("李四"));
        purchase(ws, "2024-05-10", 1, 120);
        SupplierDetailScreen *screen = _open();
        SharedFile shared;
        shareExport(_window.get(), screen, shared);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shared.name.startsWith(QStringLiteral("丰收农资_对账单_")));
        const QString text = shared.text;
        QCOMPARE(text, writtenText(screen->textForExport()));
        QVERIFY(text.startsWith(QStringLiteral("供应商对账单 - 用户: 李四\r\n导出时间: 2024-06-01 10:00:00\r\n供应商: 丰收农资\r\n")));
        QVERIFY(text.contains(QStringLiteral("\r\n2024-05-10,采购,尿素,1,斤,+120.00,,,\r\n")));
    }

private:
    SupplierDetailScreen *_open(qint64 supplier = kSupplier) {
        return open(_window.get(), new SupplierDetailScreen(supplier, QStringLiteral("丰收农资"), fixedClock(),
                                                            scriptedOpener(_ranges), _window.get()));
    }

    QLabel *_balanceLabel(SupplierDetailScreen *screen) const {
        return screen->summaryStrip()->findChildren<QLabel *>(QStringLiteral("summaryItemValue")).last();
    }

    std::unique_ptr<QWidget> _window;
    std::shared_ptr<ScriptedRanges> _ranges;
};

QTEST_MAIN(TstSupplierDetailScreen)
#include "tst_supplier_detail_screen.moc"
