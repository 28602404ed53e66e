// The financial statistics screen in a local workspace and against the fake business server:
// the card texts of a profit and of a loss, the monthly page, the order toggle and its
// preference, the export of the page selected, the date jump's scrolling, failures, a screen
// closed mid-load and ten thousand days.

#include "database_test_support.h"
#include "export_fakes.h"
#include "exporting/export_service.h"
#include "record_list_driver.h"
#include "screens/reports/date_jump_dialog.h"
#include "screens/reports/financial_statistics_list.h"
#include "screens/reports/financial_statistics_screen.h"
#include "screens/reports/stock_report_screen.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateTime>
#include <QListView>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// A date and time with no zone is local time, so the epoch value made from it reads back as ten
// o'clock on 1 June 2024 in any time zone. The export header, the month the calendar opens on and
// the range of month cells are all checked against this day.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

} // namespace

// Each case fills a workspace, opens the screen on it and reads the results from the list models,
// the named child widgets and the snack bar text. The workspace and the host window come from the
// base class. A case calls setUpWorkspace before anything that writes records or opens the screen,
// and cleanup takes it all down again.
class TstFinancialStatisticsScreen : public QObject, public ListScreenCase {
    Q_OBJECT

    QPointer<FinancialStatisticsScreen> _screen;
    // Set by the opener that open() hands to the screen. It turns null when the dialog is deleted,
    // which is how the cases tell that a button really closed it.
    QPointer<DateJumpDialog> _dialog;
    // Shared by all cases of the run, as the test object outlives them. Exports are written below
    // it.
    QTemporaryDir _temp;
    // Made anew in init, so the count of shared files starts from zero in each case. The first
    // part of an entry is the path of the file.
    std::shared_ptr<FakeShare> _share;

    // Puts an empty page under the screen when the navigator has none, so that close() has
    // something to return to. With wait false it returns while the first load may still be
    // running, for cases that act in the middle of it.
    void open(bool wait = true) {
        if (_host->navigator->depth() == 0)
            _host->navigator->push(new QWidget());
        // The opener takes the place of the usual way to show the dialog: it keeps a pointer to it
        // first, so the case can press its buttons and watch it go.
        _screen = new FinancialStatisticsScreen(fixedClock(), [this](DateJumpDialog *d) {
            _dialog = d;
            d->showOverWindow();
        });
        _host->navigator->push(_screen);
        _host->show();
        if (wait)
            QTRY_VERIFY(!_screen->isLoading());
    }
    // The pointer clears when the screen is destroyed, not when it leaves the stack, so the wait
    // covers a deletion that happens on a later turn of the event loop.
    void close() {
        _host->navigator->pop();
        QTRY_VERIFY(!_screen);
    }

    // The date goes in as plain text, so a case can store one with a time of day or one that is no
    // date at all.
    void sale(const char *date, double total, const QString &product = QStringLiteral("尿素")) {
        _ws->insertRecord(QStringLiteral("sales"), goodsFields(product, 1, std::nullopt, QString::fromUtf8(date), total));
    }
    void purchase(const char *date, double total) {
        _ws->insertRecord(QStringLiteral("purchases"), {{"productName", "尿素"}, {"quantity", 1},
                                                        {"purchaseDate", date}, {"totalPurchasePrice", total}});
    }

    QAbstractItemModel *model(int tab) const { return _screen->list(tab)->model(); }
    // Reads the display text of the rows from top to bottom, so one comparison checks which
    // periods are listed and in what order.
    QStringList keys(int tab) const {
        QStringList out;
        for (int r = 0; r < model(tab)->rowCount(); ++r)
            out << model(tab)->index(r, 0).data().toString();
        return out;
    }
    QVariant card(int tab, int row, FinancialStatisticsModel::Role role) const { return model(tab)->index(row, 0).data(role); }
    // Title and hint of the empty state, or an empty list when the page's stack shows anything
    // else, such as the cards or a failure. An empty result therefore means that the screen does
    // not claim to have no data.
    QStringList emptyState(int tab) const {
        auto *states = _screen->findChild<QStackedWidget *>(tab == 0 ? QStringLiteral("dailyPage") : QStringLiteral("monthlyPage"));
        QWidget *page = states->currentWidget();
        if (page->objectName() != QLatin1String("emptyState"))
            return {};
        return {page->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
                page->findChild<QLabel *>(QStringLiteral("emptyHint"))->text()};
    }
    template <typename Action>
    void reloadBy(Action action) {
        // The spy is in place before the action runs, so a load that ends inside the action is
        // counted too. Made afterwards, it could miss the signal and wait until the timeout.
        QSignalSpy ended(_screen.data(), &FinancialStatisticsScreen::loadingEnded);
        action();
        QTRY_VERIFY(ended.count() >= 1);
    }
    // A jump's scroll waiting for its pause to end, or under way.
    static bool scrollPauses(QScrollBar *bar) {
        // True only during the wait before the scroll starts: the timer must exist below the
        // scroll bar, be running and be set to 100 ms.
        const auto *pause = bar->findChild<QTimer *>(QStringLiteral("jumpScrollPause"));
        return pause && pause->isActive() && pause->interval() == 100;
    }
    // Looks for the objects themselves, running or not. It turns false once both the timer and the
    // animation are gone, so a jump that was wrongly started shows up even before the bar moves.
    static bool scrollPending(QScrollBar *bar) {
        return bar->findChild<QTimer *>(QStringLiteral("jumpScrollPause")) ||
               bar->findChild<QPropertyAnimation *>(QStringLiteral("jumpScrollAnimation"));
    }
    QComboBox *dropdown() const { return _screen->findChild<QComboBox *>(QStringLiteral("productDropdown")); }
    void choose(const QString &name) {
        reloadBy([&] {
            const int index = dropdown()->findText(name);
            QVERIFY2(index >= 0, qPrintable(name));
            dropdown()->setCurrentIndex(index);
            // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so
            // the case has to emit it to act as one.
            emit dropdown()->activated(index);
        });
    }
    // Clicks the middle of the tab as a user would, which also tests that the tab bar is wired to
    // the pages.
    void selectTab(int index) {
        QTabBar *tabs = _screen->findChild<QTabBar *>(QStringLiteral("statisticsTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCOMPARE(_screen->selectedTabIndex(), index);
    }
    QString exported() {
        // Counted before the click, so the wait below is for this export's own file. On a second
        // export in one case the count goes from 1 to 2, and the last entry is the new file.
        const qsizetype before = _share->shared.size();
        shareCsvExport(_host->window.get(), _screen->findChild<QToolButton *>(QStringLiteral("exportButton")));
        // The macro leaves with a plain return on failure, which does not compile in a function
        // that returns a string. The lambda returns nothing and so can hold it.
        [&] { QTRY_COMPARE(_share->shared.size(), before + 1); }();
        QFile file(_share->shared.last().first);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

private slots:
    // The fakes replace the save dialog, the share target, the clock and the folder for the whole
    // process, so they must be in place before a case exports anything.
    void init() {
        QVERIFY(_temp.isValid());
        _share = std::make_shared<FakeShare>();
        ExportService::setEnvironmentForTests({std::make_shared<FakeSaveDialog>(), _share, fixedClock(), _temp.path(),
                                               [] { return ChineseFontLoader::Options(); }});
        // Messages stay up a hundred times as long, so that a slow run still finds the text it
        // compares.
        SnackBar::setDurationScaleForTests(100.0);
    }
    // Qt Test runs this after a failed case too, so neither process-wide setting leaks into the
    // next one. The screen and its workspace go first, while the fakes are still in place.
    void cleanup() {
        tearDown();
        ExportService::resetEnvironmentForTests();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // A profit and a loss day, the monthly sums, undated and unreadable dates left out.
    void profitAndLossCards_data() { addStorageModes(); }
    void profitAndLossCards() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode, TestServer::FromEnvironment);
        // The sale carries a time of day and the purchase does not. Both must land on the one card
        // of 2024-05-03.
        sale("2024-05-03T10:00:00", 200);
        purchase("2024-05-03", 150);
        sale("2024-04-10", 100);
        purchase("2024-04-10", 250);
        // Dates no day can be read from, written straight into the books: a server refuses to
        // store them, so only the local file and the fake's store can hold them.
        if (!_ws->isServer() || onFakeServer(*_ws, "dates no day can be read from, written straight into the fake's store")) {
            // The ids are set by hand here, so they must not meet those given to the four records
            // above.
            qint64 id = 90000; // past every id the case makes
            for (const char *date : {"2024", "abc"}) {
                Json fields = goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QString::fromUtf8(date), 999);
                fields["id"] = ++id;
                _ws->insertRecord(QStringLiteral("sales"), fields);
            }
            // Besides hiding the message, this makes the case fail if it does not come: each
            // unreadable date has to be reported. It must be set before open(), as the load is
            // what reports them.
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("2024$")));
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("abc$")));
        }
        open();
        QCOMPARE(keys(0), (QStringList{"2024-05-03", "2024-04-10"}));
        QCOMPARE(card(0, 0, FinancialStatisticsModel::SalesTextRole).toString(), QStringLiteral("¥ 200.00"));
        QCOMPARE(card(0, 0, FinancialStatisticsModel::PurchasesTextRole).toString(), QStringLiteral("¥ 150.00"));
        QCOMPARE(card(0, 0, FinancialStatisticsModel::BadgeRole).toString(), QStringLiteral("利润: ¥ 50.00"));
        // Profit over sales: 200 − 150 = 50, and 50 / 200 = 0.25. The rate text shows the same
        // figure as 25.0%.
        QCOMPARE(card(0, 0, FinancialStatisticsModel::BarRole).toDouble(), 0.25);
        QCOMPARE(card(0, 0, FinancialStatisticsModel::RateRole).toString(), QStringLiteral("利润率: 25.0%"));
        QVERIFY(card(0, 1, FinancialStatisticsModel::LossRole).toBool());
        QCOMPARE(card(0, 1, FinancialStatisticsModel::BadgeRole).toString(), QStringLiteral("亏损: ¥ 150.00"));
        // On a loss the bar stays empty while the text still gives the rate: 100 − 250 = −150, and
        // 150 / 100 is 150.0%.
        QCOMPARE(card(0, 1, FinancialStatisticsModel::BarRole).toDouble(), 0.0);
        QCOMPARE(card(0, 1, FinancialStatisticsModel::RateRole).toString(), QStringLiteral("亏损率: 150.0%"));
        // The row height must equal the delegate's constant, since a jump works out its scroll
        // position from the row number and a fixed height.
        QCOMPARE(_screen->list(0)->sizeHintForRow(0), FinancialStatisticsDelegate::kCardHeight);

        selectTab(1);
        QCOMPARE(keys(1), (QStringList{"2024-05", "2024-04"}));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("pageHeading"))->text(), QStringLiteral("每月财务统计"));
        // The tester checks the model's indexes, parents and counts as soon as it is made, and
        // reports a breach as a failure of this case.
        QAbstractItemModelTester tester(model(1), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The toggle saves the order, reloads and reverses both lists; the product filter narrows
    // the lists and the empty state names it.
    void orderToggleAndProductFilter() {
        setUpWorkspace(StorageMode::Local);
        // Saved before the screen is made, so the first load already has to follow the stored
        // order.
        Preferences::instance().setBool(QStringLiteral("financial_sort_descending"), false);
        for (const char *name : {"尿素", "复合肥", "磷肥"})
            _ws->insertRecord(QStringLiteral("products"), {{"name", name}, {"stock", 0}, {"unit", "袋"}});
        sale("2024-05-03", 10);
        sale("2024-04-03", 10);
        sale("2024-06-03", 10, QStringLiteral("复合肥"));
        open();
        QVERIFY(!_screen->sortDescending());
        QCOMPARE(keys(0), (QStringList{"2024-04-03", "2024-05-03", "2024-06-03"}));
        reloadBy([&] { QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("orderButton")), Qt::LeftButton); });
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("financial_sort_descending")), std::optional<bool>(true));
        QCOMPARE(keys(0), (QStringList{"2024-06-03", "2024-05-03", "2024-04-03"}));
        // Read without opening the monthly tab: one reload must refresh both lists, not just the
        // one on show.
        QCOMPARE(keys(1), (QStringList{"2024-06", "2024-05", "2024-04"}));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("orderText"))->text(), QStringLiteral("排序: 最新在前 ↓"));

        choose(QStringLiteral("复合肥"));
        // The only sale of this product is in June, so the two May and April cards have to go.
        QCOMPARE(keys(0), QStringList{"2024-06-03"});
        // Three products and one entry more. The list of choices must not shrink to the products
        // left after filtering, or there would be no way to pick another.
        QCOMPARE(dropdown()->count(), 4); // every product is still offered
        choose(QStringLiteral("磷肥"));
        QCOMPARE(emptyState(0), (QStringList{"暂无每日统计数据", "当前筛选: 磷肥，可能没有相关记录"}));
    }

    // The export holds the selected page only, with the load's product filter.
    void exportOfTheSelectedPage() {
        setUpWorkspace(StorageMode::Local);
        sale("2024-05-03", 10);
        purchase("2024-05-03", 22.5);
        open();
        const QString daily = exported();
        // 10 − 22.5 = −12.5, written as a loss without a sign. Matching the end of the text,
        // heading included, proves that this is the only row and that no line break follows it.
        QVERIFY2(daily.endsWith(QStringLiteral("\r\n日期/月份,总销售额,总采购额,利润/亏损\r\n2024-05-03,10.00,22.50,亏损: 12.50")),
                 qPrintable(daily));
        QVERIFY(daily.contains(QStringLiteral("\r\n导出时间: 2024-06-01 10:00:00\r\n产品筛选: 所有产品\r\n\r\n")));
        selectTab(1);
        const QString monthly = exported();
        // The daily row would start with 2024-05-03, so this ending can come only from the monthly
        // page.
        QVERIFY2(monthly.endsWith(QStringLiteral("\r\n2024-05,10.00,22.50,亏损: 12.50")), qPrintable(monthly));
    }

    // A found row scrolls to index × 160 after the delay and the animation, in either order; a
    // missing day moves nothing.
    void jumpScrollsToTheCard() {
        setUpWorkspace(StorageMode::Local);
        for (int i = 0; i < 12; ++i)
            sale(QDate(2024, 5, 1).addDays(i).toString(Qt::ISODate).toUtf8().constData(), 10);
        _host->window->resize(800, 600);
        open();
        QScrollBar *bar = _screen->list(0)->verticalScrollBar();
        // Twelve cards of 160 make 1920 pixels in a window 600 high. The check makes sure that 480
        // can be reached; a shorter range would cut the jump short and spoil the comparison below.
        QVERIFY(bar->maximum() >= 480);
        // Newest first, 12 May is row 0 and 9 May is row 3, so the target is 3 × 160 = 480.
        _screen->jumpToDate(QDate(2024, 5, 9)); // the fourth card, newest first
        QCOMPARE(_host->snack(), QStringLiteral("已跳转到 2024-05-09 的记录"));
        QVERIFY(scrollPauses(bar));
        // The message comes at once but the list has not moved yet: the scroll waits for the
        // pause.
        QCOMPARE(bar->value(), 0);
        QTRY_COMPARE(bar->value(), 480);
        QTRY_VERIFY(!scrollPending(bar));
        _screen->jumpToDate(QDate(2023, 1, 1));
        QCOMPARE(_host->snack(), QStringLiteral("未找到 2023-01-01 的记录"));
        QVERIFY(!scrollPending(bar)); // nothing is on its way to move the list
        QCOMPARE(bar->value(), 480);
        // Row 0 in this order, so the list has to travel back up to the top.
        _screen->jumpToDate(QDate(2024, 5, 12));
        QVERIFY(scrollPauses(bar));
        QTRY_COMPARE(bar->value(), 0);
        QTRY_VERIFY(!scrollPending(bar));

        // Oldest first, the same day is sought at its place in that order.
        reloadBy([&] { QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("orderButton")), Qt::LeftButton); });
        QVERIFY(!_screen->sortDescending());
        bar = _screen->list(0)->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // Row 3 again, now counted from 1 May. In the old order this day was row 8, so a lookup
        // that ignored the new order would end somewhere other than 480.
        _screen->jumpToDate(QDate(2024, 5, 4)); // the fourth card, oldest first
        QCOMPARE(_host->snack(), QStringLiteral("已跳转到 2024-05-04 的记录"));
        QVERIFY(scrollPauses(bar));
        QTRY_COMPARE(bar->value(), 480);
    }

    // The dialog of each page: its title, range, marks and hint; "跳转" with nothing picked
    // stays open, "取消" never jumps, a picked month seeks its month key.
    void jumpDialog() {
        setUpWorkspace(StorageMode::Local);
        sale("2024-06-03", 10);
        sale("2024-05-03", 10);
        open();
        const auto openDialog = [&] {
            QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("calendarButton")), Qt::LeftButton);
            QVERIFY(_dialog);
            QTRY_VERIFY(_dialog->isVisible());
        };
        const auto click = [&](const char *name) {
            QTest::mouseClick(_dialog->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
        };
        openDialog();
        QCOMPARE(_dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("选择日期"));
        QCOMPARE(_dialog->findChild<QLabel *>(QStringLiteral("jumpHint"))->text(), QStringLiteral("绿色边框表示有交易记录"));
        MarkedCalendar *calendar = _dialog->calendar();
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2030, 12, 31));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        // The calendar opens on the month of the fixed clock, June 2024.
        QCOMPARE(calendar->monthShown(), 6);
        QVERIFY(calendar->isMarked(QDate(2024, 6, 3)));
        QVERIFY(!calendar->isMarked(QDate(2024, 6, 4)));
        QVERIFY(!calendar->isMarked(QDate(2024, 5, 3))); // not the month shown
        click("jumpButton");
        QCOMPARE(_host->snack(), QStringLiteral("请先选择一个日期"));
        QVERIFY(_dialog->isVisible());
        // Stands in for a click on a day cell. With a day now picked, cancelling has something it
        // could wrongly jump to.
        emit calendar->clicked(QDate(2024, 6, 3));
        click("cancelButton");
        QTRY_VERIFY(!_dialog);
        // Still the message from before, so cancelling caused no jump: one would have replaced it
        // with either the found or the not found text.
        QCOMPARE(_host->snack(), QStringLiteral("请先选择一个日期"));

        openDialog();
        QCOMPARE(_dialog->selectedDay(), std::nullopt); // a new dialog starts with nothing picked
        emit _dialog->calendar()->clicked(QDate(2024, 6, 3));
        click("jumpButton");
        QTRY_VERIFY(!_dialog);
        QCOMPARE(_host->snack(), QStringLiteral("已跳转到 2024-06-03 的记录"));

        selectTab(1);
        openDialog();
        QCOMPARE(_dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("选择月份"));
        QCOMPARE(_dialog->findChild<QLabel *>(QStringLiteral("jumpHint"))->text(), QStringLiteral("绿色边框表示该月有交易记录"));
        // A reference into the dialog, to be used only while the dialog is open. The last use is
        // the click on the May cell, before the jump closes it.
        const QList<QToolButton *> &cells = _dialog->monthCells();
        // Three years of twelve months, from the year before the clock's to the year after.
        QCOMPARE(cells.size(), 36);
        const auto cellText = [](QToolButton *cell) {
            QStringList out;
            for (QLabel *label : cell->findChildren<QLabel *>())
                out << label->text();
            return out;
        };
        QCOMPARE(cellText(cells.first()), (QStringList{"2023年", "1月"}));
        QCOMPARE(cellText(cells.last()), (QStringList{"2025年", "12月"}));
        // Cells count from January 2023, so May 2024 is 12 + 4 = 16 and June is 17. July, at 18,
        // has no records.
        QVERIFY(_dialog->isMonthMarked(16) && _dialog->isMonthMarked(17));
        QVERIFY(!_dialog->isMonthMarked(18));
        click("jumpButton");
        QCOMPARE(_host->snack(), QStringLiteral("请先选择一个月份"));
        QTest::mouseClick(cells.at(16), Qt::LeftButton);
        // A month is held as its first day, and the jump then looks for the key 2024-05 made from
        // it.
        QCOMPARE(_dialog->selectedDay(), std::optional<QDate>(QDate(2024, 5, 1)));
        click("jumpButton");
        QTRY_VERIFY(!_dialog);
        QCOMPARE(_host->snack(), QStringLiteral("已跳转到 2024-05 的记录"));
    }

    void failureKeepsTheCards() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripted failures");
        sale("2024-05-03", 10);
        open();
        // Scripted after the first load has succeeded, so there are cards to keep when the reload
        // fails.
        _ws->server().script("GET", QStringLiteral("/api/purchases"), FakeReply::error(500, QStringLiteral("服务器出错了")), 2);
        reloadBy([&] { QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("orderButton")), Qt::LeftButton); });
        QTRY_COMPARE(_host->snack(), QStringLiteral("加载统计数据失败: 服务器出错了"));
        QCOMPARE(keys(0), QStringList{"2024-05-03"});
        auto *bar = _screen->findChild<LoadFailureBar *>();
        // Asks whether the bar would show with its screen, so the answer does not depend on the
        // window itself being on screen.
        QVERIFY(bar->isVisibleTo(_screen));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("加载统计数据失败: 服务器出错了"));
    }

    // A first load that fails shows why, with "重试", on both pages: never "暂无每日统计数据", and no
    // export of figures nobody read. "重试" once the server answers again shows the cards.
    void failedFirstLoadShowsTheFailure() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripted failures");
        sale("2024-05-03", 10);
        // Set before the screen opens, so that no load has ever succeeded. It stays in force until
        // the scripts are cleared below.
        _ws->server().script("GET", QStringLiteral("/api/sales"), FakeReply::error(500, QStringLiteral("服务器出错了")), -1);
        open();
        // Both stacks are checked without changing tabs, as the one failed load feeds both pages.
        for (const char *page : {"dailyPage", "monthlyPage"}) {
            QWidget *shown = _screen->findChild<QStackedWidget *>(QLatin1String(page))->currentWidget();
            auto *failed = qobject_cast<LoadStateView *>(shown);
            QVERIFY2(failed, page);
            QCOMPARE(failed->errorLabel()->text(), QStringLiteral("加载统计数据失败: 服务器出错了"));
        }
        QVERIFY(emptyState(0).isEmpty());
        QVERIFY(!_screen->findChild<QToolButton *>(QStringLiteral("exportButton"))->isEnabled());
        // The bar is for a failure above cards that are still shown. Here the failure fills the
        // page, and showing both would say it twice.
        QVERIFY(!_screen->findChild<LoadFailureBar *>()->isVisibleTo(_screen));

        _ws->server().clearScripts();
        auto *failed = qobject_cast<LoadStateView *>(
            _screen->findChild<QStackedWidget *>(QStringLiteral("dailyPage"))->currentWidget());
        reloadBy([&] { QTest::mouseClick(failed->retryButton(), Qt::LeftButton); });
        QCOMPARE(keys(0), QStringList{"2024-05-03"});
        QCOMPARE(keys(1), QStringList{"2024-05"});
        // The stack has to be back on the list itself, not just have rows in a model behind the
        // failure.
        QCOMPARE(_screen->findChild<QStackedWidget *>(QStringLiteral("dailyPage"))->currentWidget(), _screen->list(0));
        QVERIFY(_screen->findChild<QToolButton *>(QStringLiteral("exportButton"))->isEnabled());
    }

    // A slow load for one product overtaken by a fast one for another: the later choice's rows,
    // and the export names the later product.
    void overtakenLoadIsDropped() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "delays");
        for (const char *name : {"尿素", "复合肥"})
            _ws->insertRecord(QStringLiteral("products"), {{"name", name}, {"stock", 100}, {"unit", "袋"}});
        sale("2024-05-03", 10);
        sale("2024-05-04", 20, QStringLiteral("复合肥"));
        open();
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
        // The opening load has already read the sales, so requests are counted from here on.
        const qsizetype before = _ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size();
        QSignalSpy ended(_screen.data(), &FinancialStatisticsScreen::loadingEnded);
        const auto select = [&](const QString &name) {
            const int index = dropdown()->findText(name);
            dropdown()->setCurrentIndex(index);
            emit dropdown()->activated(index);
        };
        select(QStringLiteral("尿素"));
        // The first choice's request must have arrived before the second choice is made. Otherwise
        // the fault could hold back the wrong load, and nothing would be overtaken.
        QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size(), before + 1);
        select(QStringLiteral("复合肥"));
        // This end belongs to the second choice, as the first one's answer is still held.
        QTRY_VERIFY(ended.count() >= 1);
        _ws->server().releaseHeld(); // the first load's answer comes after the second load
        // A dropped load reports its end as well. The rows are compared only after that, when the
        // late answer has had its chance to overwrite them.
        QTRY_VERIFY(ended.count() >= 2);
        QCOMPARE(keys(0), QStringList{"2024-05-04"});
        QVERIFY(writtenText(_screen->textForExport()).contains(QStringLiteral("\r\n产品筛选: 复合肥\r\n")));
    }

    void closedMidLoadShowsNothing() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "delays");
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(200));
        // The returns fail so that a load which outlived its screen would have an error to show.
        _ws->server().script("GET", QStringLiteral("/api/returns"), FakeReply::error(500, QStringLiteral("失败")), 2);
        open(false);
        // The screen is closed only once the request has reached the server, so a load is truly
        // under way.
        QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        close();
        QVERIFY(waitForNoWorkInFlight());
        // Finished work may have left queued calls behind. They are run before the snack bar is
        // read, so a late message would be seen.
        QCoreApplication::processEvents();
        QCOMPARE(_host->snack(), QString());
    }

    // The named routes build both screens of this report family with no arguments.
    void routesBuildTheScreens() {
        setUpWorkspace(StorageMode::Local);
        _host->navigator->push(new QWidget());
        _host->show();
        QVERIFY(_host->navigator->pushNamed(QStringLiteral("/financial_statistics")));
        // These screens come from the route and not from open(), so the pointer is set here.
        _screen = qobject_cast<FinancialStatisticsScreen *>(_host->navigator->top());
        QVERIFY(_screen);
        QTRY_VERIFY(!_screen->isLoading());
        QCOMPARE(emptyState(0), (QStringList{"暂无每日统计数据", "添加销售或采购记录后会显示在这里"}));
        QVERIFY(_host->navigator->pushNamed(QStringLiteral("/stock_report")));
        auto *stock = qobject_cast<StockReportScreen *>(_host->navigator->top());
        QVERIFY(stock);
        QTRY_VERIFY(!stock->isLoading());
    }

    // Ten thousand days through the model: no widget per card.
    void tenThousandDays() {
        setUpWorkspace(StorageMode::Local);
        // One statement writes all the rows, far faster than one insert each. Every row has its
        // own day, from 2000-01-02 on, so each gives one card, and the two bound ids place them in
        // the workspace the screen reads.
        execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                               "INSERT INTO sales (id, userId, workspaceId, productName, quantity, saleDate, "
                               "totalSalePrice) SELECT i, ?, ?, '尿素', 1, date('2000-01-01', '+' || i || ' days'), 1.5 FROM n"),
                {_ws->userId(), _ws->workspaceId()});
        open();
        QCOMPARE(model(0)->rowCount(), 10000);
        // Counted again after scrolling to the end. Equal counts show that the cards are painted
        // by the delegate and that scrolling creates no widgets.
        const qsizetype widgets = _screen->findChildren<QWidget *>().size();
        _screen->list(0)->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(_screen->findChildren<QWidget *>().size(), widgets);
    }
};

QTEST_MAIN(TstFinancialStatisticsScreen)
#include "tst_financial_statistics_screen.moc"
