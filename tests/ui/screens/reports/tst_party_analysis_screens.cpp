// The sales-income and purchase-remittance analyses in a local workspace and against the fake
// business server: the rows and colours, the heading taps and the fixed heading, the filters
// with their chips, the export end to end, a party deleted while chosen, failures, a screen
// closed mid-load, an overtaken load and ten thousand rows.

#include "book_fixtures/current_record.h"
#include "database_test_support.h"
#include "export_fakes.h"
#include "exporting/export_service.h"
#include "record_list_driver.h"
#include "repositories/parties/customer_repository.h"
#include "screens/reports/purchase_remittance_analysis_screen.h"
#include "screens/reports/sales_income_analysis_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "styling/material_colors.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/summary_strip.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Local time, not UTC. The expected export time "2024-06-01 10:00:00", the file stamp
// "20240601_100000" and the picker's latest day all follow from this value, so changing it means
// changing those texts too.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));
// Captures one instant by value, so every call of the returned clock gives the same time however
// long a test runs.
Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

// The colours expected in the difference column. Red marks a positive difference on both screens;
// a negative one is purple for sales and income, green for purchases and remittances.
const QColor kRed = MaterialColors::red.shade(700);
const QColor kPurple = MaterialColors::purple.shade(600);
const QColor kGreen = MaterialColors::green.shade(700);

} // namespace

// Each test sets up a workspace, inserts records through `_ws`, opens a screen on the navigator of
// `_host` and compares what the widgets show. QObject has to stay the first base, as moc requires.
// The helpers hold their own QTest checks: a failed check returns from the helper alone, and the
// test slot runs on with the failure recorded.
class TstPartyAnalysisScreens : public QObject, public ListScreenCase {
    Q_OBJECT

    QPointer<PartyAnalysisScreen> _screen;
    // Lives as long as the test object, so exports of earlier tests may still lie here;
    // `exported()` therefore goes by the path that was shared, not by what the directory holds.
    QTemporaryDir _temp;
    // Made anew by `init()` and held by the export environment as well, so the test reads here
    // what the service handed over for sharing.
    std::shared_ptr<FakeShare> _share;

    // Pushes a screen and, unless `wait` is false, stays until its first load is over. Pass false
    // to act while that load is still running.
    template <typename Screen>
    void open(bool wait = true) {
        // A blank page goes beneath the first screen, so that the pop in `close()` has something
        // to return to. A second `open()` after `close()` finds it there and adds no other.
        if (_host->navigator->depth() == 0)
            _host->navigator->push(new QWidget());
        // The opener answers date pickers from the queue that `pickRange()` fills, and the fixed
        // clock decides what the screen takes for today.
        _screen = new Screen(_dialogs.opener(), fixedClock());
        _host->navigator->push(_screen);
        _host->show();
        if (wait)
            QTRY_VERIFY(!_screen->isLoading());
    }
    // The pop need not destroy the screen at once. `_screen` is a QPointer and turns null on
    // destruction, so waiting for that proves the screen is really gone before the test goes on.
    void close() {
        _host->navigator->pop();
        QTRY_VERIFY(!_screen);
    }

    // `date` is passed on as text, so it may carry a time of day, as in "2024-05-31T10:00:00".
    void sale(qint64 customer, const char *date, double total) {
        _ws->insertRecord(QStringLiteral("sales"), goodsFields(QStringLiteral("尿素"), 1, customer, QString::fromUtf8(date), total));
    }
    // Without a customer the record gets a JSON null, which the analysis lists under "未指定客户".
    // `amount` is the money received after the discount: 50 with a discount of 5 shows as 应收
    // ¥55.00, 优惠 ¥5.00 and 实收 ¥50.00.
    void income(std::optional<qint64> customer, const char *date, double amount, double discount) {
        _ws->insertRecord(QStringLiteral("income"), {{"incomeDate", date}, {"customerId", customer ? Json(*customer) : Json()},
                                                     {"amount", amount}, {"discount", discount}, {"paymentMethod", "现金"}});
    }

    // Looked up on every call, so it belongs to whichever screen is open now.
    QAbstractItemModel *model() const { return _screen->table()->model(); }
    QStringList rowTexts(int row) const {
        QStringList out;
        for (int c = 0; c < model()->columnCount(); ++c)
            out << model()->index(row, c).data().toString();
        return out;
    }
    // Reads the analysis rows and not the table model, so the totals row is left out:
    // `names().last()` is the last party row.
    QStringList names() const {
        QStringList out;
        for (const PartyDayAnalysis::AnalysisRow &r : _screen->analysisData())
            out << r.partyName;
        return out;
    }
    QColor colour(int row, int column) const {
        return model()->index(row, column).data(PartyAnalysisModel::ColourRole).value<QColor>();
    }
    // Tells values from captions by the ¥ sign, in the order findChildren returns the labels. The
    // list is empty when the strip shows no amounts, which is how the failed first load is
    // checked.
    QStringList summaryValues() const {
        QStringList out;
        for (QLabel *label : _screen->findChild<SummaryStrip *>(QStringLiteral("summaryStrip"))->findChildren<QLabel *>())
            if (label->text().contains(u'¥'))
                out << label->text();
        return out;
    }
    // Lists the buttons whether or not the row is visible; `chipRowShown()` answers that
    // separately.
    QStringList chips() const {
        QStringList out;
        for (QPushButton *chip : _screen->findChild<QWidget *>(QStringLiteral("clearFiltersRow"))->findChildren<QPushButton *>())
            out << chip->text();
        return out;
    }
    // isVisibleTo asks whether the row would show if the screen did, so the answer does not depend
    // on the window itself being on display.
    bool chipRowShown() const { return _screen->findChild<QWidget *>(QStringLiteral("clearFiltersRow"))->isVisibleTo(_screen); }
    QString shownPage() const { return _screen->findChild<QStackedWidget *>(QStringLiteral("tableArea"))->currentWidget()->objectName(); }
    QComboBox *dropdown() const { return _screen->findChild<QComboBox *>(QStringLiteral("partyDropdown")); }

    // Runs `action` and waits for the load it starts to end.
    template <typename Action>
    void reloadBy(Action action) {
        // The spy must exist before `action` runs, or a load that ends at once would go uncounted.
        // It counts any load's end, so an action started while another load is pending may be
        // released by the earlier one.
        QSignalSpy ended(_screen.data(), &PartyAnalysisScreen::loadingEnded);
        action();
        QTRY_VERIFY(ended.count() >= 1);
    }
    // Chooses the drop-down's item `name` as a click on it does.
    void select(const QString &name) {
        // An unknown name gives -1 and fails here. The check leaves only this helper, so a
        // surrounding `reloadBy()` then waits in vain and reports a second failure.
        const int index = dropdown()->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        dropdown()->setCurrentIndex(index);
        // QComboBox emits activated for a user's choice only, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit dropdown()->activated(index);
    }
    void choose(const QString &name) {
        reloadBy([&] { select(name); });
    }
    // Answers the date picker with `answer`; nullopt stands for a cancelled picker.
    void pickRange(std::optional<DayRange> answer) {
        // The answer is queued before the click, since the picker takes it as soon as it is
        // opened.
        _dialogs.rangeAnswers.push_back(answer);
        const auto click = [&] {
            QWidget *box = _screen->findChild<QWidget *>(QStringLiteral("dateRangeBox"));
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, box->height() / 2));
        };
        // A cancelled picker starts no load, so waiting for one to end would run into the timeout.
        if (answer)
            reloadBy(click);
        else
            click();
    }
    void refresh() {
        reloadBy([&] { QTest::mouseClick(_screen->findChild<QToolButton *>(QStringLiteral("refreshButton")), Qt::LeftButton); });
    }
    // Clicks the middle of a heading. The column is scrolled into view first and the events
    // processed, because a click outside the header's viewport would hit nothing; row 0 exists
    // even without records when the totals row is shown.
    void tapHeading(int column) {
        QHeaderView *header = _screen->table()->horizontalHeader();
        _screen->table()->scrollTo(model()->index(0, column));
        QCoreApplication::processEvents();
        // A header is a scroll area, so the click goes to its viewport and the position is taken
        // in viewport coordinates.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }
    // The text shared through the export sheets, and the shared file's name.
    std::pair<QString, QString> exported() {
        // The count beforehand tells this export from earlier ones in the same test.
        const qsizetype before = _share->shared.size();
        shareCsvExport(_host->window.get(), _screen->findChild<QToolButton *>(QStringLiteral("exportButton")));
        // On failure QTRY_COMPARE does a bare `return;`, which cannot compile in a function that
        // returns a pair. The lambda gives it a void function to return from.
        [&] { QTRY_COMPARE(_share->shared.size(), before + 1); }();
        QFile file(_share->shared.last().first);
        // Opened without QIODevice::Text, so the "\r\n" line ends reach the comparisons as they
        // were written.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return {QString::fromUtf8(file.readAll()), QFileInfo(file).fileName()};
    }

private slots:
    // QtTest runs this before every test and every data row, so each starts with an empty share
    // list.
    void init() {
        QVERIFY(_temp.isValid());
        _share = std::make_shared<FakeShare>();
        // Saving and sharing go to fakes, the time to the fixed clock and the files to `_temp`, so
        // no real dialog opens and file names can be foretold.
        ExportService::setEnvironmentForTests({std::make_shared<FakeSaveDialog>(), _share, fixedClock(), _temp.path(),
                                               [] { return ChineseFontLoader::Options(); }});
        // Stretches the time a message stays up, so that it is still there when a slow run comes
        // to read it.
        SnackBar::setDurationScaleForTests(100.0);
    }
    // Runs after failed tests too. The export environment and the message duration are static
    // settings that outlive a test, so they are put back here, after the screens are torn down.
    void cleanup() {
        tearDown();
        ExportService::resetEnvironmentForTests();
        SnackBar::setDurationScaleForTests(1.0);
    }

    void mainFixture_data() { addStorageModes(); }
    void mainFixture() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode, TestServer::FromEnvironment);
        const qint64 customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        // The three records of this customer and day merge into one row: net sales 100 - 30 = 70,
        // receivable 50 + 5 = 55, difference 70 - 55 = 15. The difference is taken from the
        // receivable and not from the 50 received, so a discount counts as settled.
        sale(customer, "2024-05-03", 100);
        _ws->insertRecord(QStringLiteral("returns"), goodsFields(QStringLiteral("尿素"), 1, customer, QStringLiteral("2024-05-03"),
                                                                 30, "returnDate", "totalReturnPrice"));
        income(customer, "2024-05-03", 50, 5);
        income(std::nullopt, "2024-05-04", 80, 0);
        open<SalesIncomeAnalysisScreen>();
        // The income without a customer has no sale against it: 0 - 80 = -80, shown in purple. Its
        // zero discount is an empty text, unlike the other zero amounts.
        QCOMPARE(rowTexts(0), (QStringList{"2024-05-04", "未指定客户", "¥0.00", "¥0.00", "¥0.00", "¥80.00", "", "¥80.00", "-¥80.00"}));
        QCOMPARE(colour(0, 8), kPurple);
        QCOMPARE(rowTexts(1), (QStringList{"2024-05-03", "张三", "¥100.00", "¥30.00", "¥70.00", "¥55.00", "¥5.00", "¥50.00", "¥15.00"}));
        QCOMPARE(colour(1, 8), kRed);
        // The totals are the sums of both rows: 70 + 0, 55 + 80, 5 + 0, 50 + 80 and 15 - 80 = -65.
        // Total sales and returns stay blank here.
        QCOMPARE(rowTexts(2), (QStringList{"总计", "", "", "", "¥70.00", "¥135.00", "¥5.00", "¥130.00", "-¥65.00"}));
        QVERIFY(model()->index(2, 0).data(PartyAnalysisModel::BoldRole).toBool());
        QCOMPARE(summaryValues(), (QStringList{"¥70.00", "¥130.00", "¥5.00", "-¥65.00"}));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("infoText"))->text(),
                 QStringLiteral("每日的销售额（含退货）与实际收款的对应情况，差值为正表示欠款（赊账金额），差值为负表示超收（预收金额）"));
        close();

        const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("丰收农资"));
        _ws->insertRecord(QStringLiteral("purchases"), {{"productName", "尿素"}, {"quantity", 10}, {"supplierId", supplier},
                                                        {"purchaseDate", "2024-05-03"}, {"totalPurchasePrice", 200}});
        // A negative quantity and price on another day make a row of their own: -40 - 0 = -40. In
        // the totals it lowers purchases to 200 - 40 = 160, leaving 160 - 150 = 10.
        _ws->insertRecord(QStringLiteral("purchases"), {{"productName", "尿素"}, {"quantity", -2}, {"supplierId", supplier},
                                                        {"purchaseDate", "2024-05-02"}, {"totalPurchasePrice", -40}});
        _ws->insertRecord(QStringLiteral("remittance"), {{"remittanceDate", "2024-05-03"}, {"supplierId", supplier},
                                                         {"amount", 150}, {"paymentMethod", "现金"}});
        open<PurchaseRemittanceAnalysisScreen>();
        QCOMPARE(rowTexts(0), (QStringList{"2024-05-03", "丰收农资", "¥200.00", "¥150.00", "¥50.00"}));
        QCOMPARE(colour(0, 4), kRed);
        QCOMPARE(rowTexts(1), (QStringList{"2024-05-02", "丰收农资", "-¥40.00", "¥0.00", "-¥40.00"}));
        // The same sign as the purple cell of the sales screen, but this screen paints it green.
        QCOMPARE(colour(1, 4), kGreen);
        QCOMPARE(rowTexts(2), (QStringList{"总计", "", "¥160.00", "¥150.00", "¥10.00"}));
        QCOMPARE(summaryValues(), (QStringList{"¥160.00", "¥150.00", "¥10.00"}));
        QCOMPARE(dropdown()->placeholderText(), QStringLiteral("选择供应商"));
        QCOMPARE(dropdown()->itemText(0), QStringLiteral("所有供应商"));
    }

    // Date newest first at opening; "差值" largest first, again smallest first, then "客户" in
    // descending code-unit order, the arrow on the tapped column. The heading stays in view
    // when the rows scroll down and over its columns when they scroll sideways.
    void headingTapsAndFixedHeading() {
        setUpWorkspace(StorageMode::Local);
        const qint64 alice = _ws->addParty(QStringLiteral("customers"), QStringLiteral("Alice"));
        const qint64 bob = _ws->addParty(QStringLiteral("customers"), QStringLiteral("bob"));
        const qint64 carol = _ws->addParty(QStringLiteral("customers"), QStringLiteral("Carol"));
        const qint64 dave = _ws->addParty(QStringLiteral("customers"), QStringLiteral("Dave"));
        // The differences become 10 for Alice, 30 for bob, -5 for Carol and 1 for each of Dave's
        // days, so each order tested below has a distinct name at its first and last place.
        sale(alice, "2024-05-01", 10);
        sale(bob, "2024-05-02", 30);
        income(carol, "2024-05-03", 5, 0);
        // Forty days from 2023-01-01 to 2023-02-09 give forty rows: enough to need vertical
        // scrolling, and older than all the others. The temporary behind constData() lives until
        // the `sale()` call returns.
        for (int i = 0; i < 40; ++i)
            sale(dave, QDate(2023, 1, 1).addDays(i).toString(Qt::ISODate).toUtf8().constData(), 1);
        _host->window->resize(1400, 860);
        open<SalesIncomeAnalysisScreen>();
        QHeaderView *header = _screen->table()->horizontalHeader();
        // The view's own sorting stays off; the screen reorders the rows itself on a tap and sets
        // the arrow.
        QVERIFY(!_screen->table()->isSortingEnabled());
        QCOMPARE(names().mid(0, 3), (QStringList{"Carol", "bob", "Alice"}));
        // The header draws AscendingOrder as a downward arrow: newest first shows it pointing down.
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

        // The order of these entries matters, as each tap builds on the state left by the one
        // before. A newly tapped column starts descending and a second tap on it reverses the
        // order. By code units 'b' comes after 'D', 'C' and 'A', so descending names put bob first
        // and Alice last.
        const struct {
            int column;
            QString key;
            bool descending;
            QString first, last;
        } taps[] = {
            {8, "difference", true, "bob", "Carol"},
            {8, "difference", false, "Carol", "bob"},
            {1, "customerName", true, "bob", "Alice"},
            {0, "date", true, "Carol", "Dave"},
            {0, "date", false, "Dave", "Carol"},
        };
        for (const auto &t : taps) {
            tapHeading(t.column);
            QCOMPARE(_screen->sortColumn(), t.key);
            QCOMPARE(_screen->sortDescending(), t.descending);
            QCOMPARE(names().first(), t.first);
            QCOMPARE(names().last(), t.last);
            QCOMPARE(_screen->getSortColumnIndex(), t.column);
            QCOMPARE(header->sortIndicatorSection(), t.column);
            QCOMPARE(header->sortIndicatorOrder(), t.descending ? Qt::AscendingOrder : Qt::DescendingOrder);
            // The totals row stays last.
            QCOMPARE(model()->index(model()->rowCount() - 1, 0).data().toString(), QStringLiteral("总计"));
        }

        // Narrow: the rows scroll both ways under a heading that stays put.
        _host->window->resize(480, 700);
        QTableView *table = _screen->table();
        // The scroll range is known only after the resize has been laid out, hence the wait.
        QTRY_VERIFY(table->horizontalScrollBar()->maximum() > 0);
        table->scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY(table->verticalScrollBar()->value() > 0);
        QVERIFY(header->isVisible());
        // In the table's coordinates the heading sits right below the frame, even with the rows
        // scrolled to the bottom.
        QCOMPARE(header->mapTo(table, QPoint(0, 0)).y(), table->frameWidth());
        // Halfway, so that a heading stuck at either end would not pass. The bar's value equals
        // the header's pixel offset because the table scrolls sideways by pixels and not by
        // columns.
        const int x = table->horizontalScrollBar()->maximum() / 2;
        table->horizontalScrollBar()->setValue(x);
        QCOMPARE(header->offset(), x);
        for (int column = 0; column < model()->columnCount(); ++column)
            QCOMPARE(header->sectionViewportPosition(column), table->columnViewportPosition(column));
        // Money right-aligned.
        QCOMPARE(Qt::Alignment(model()->index(0, 4).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight, Qt::AlignRight);
    }

    // The drop-down, the date range and their chips, the summary toggle and the export of what
    // was loaded, byte for byte.
    void filtersChipsAndExport() {
        setUpWorkspace(StorageMode::Local);
        const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        // The comma in the name makes the export quote its fields.
        const qint64 wang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("王,五"));
        sale(zhang, "2024-05-03", 100);
        // Ten in the morning on the range's last day: the range below must take in the whole of
        // 2024-05-31, while the sale of 2024-06-01 falls outside it.
        sale(wang, "2024-05-31T10:00:00", 20);
        sale(zhang, "2024-06-01", 7);
        open<SalesIncomeAnalysisScreen>();
        const QString user = AuthService::instance().getCurrentUsername().value_or(QStringLiteral("未知用户"));
        const QString header = QStringLiteral("日期,客户,销售总额,退货总额,净销售额,应收,优惠金额,实际收款,差值");
        // No choice is index -1 with the placeholder showing, which differs from item 0, "所有客户".
        QCOMPARE(dropdown()->currentIndex(), -1);
        QCOMPARE(dropdown()->placeholderText(), QStringLiteral("选择客户"));
        QCOMPARE(dropdown()->count(), 3);
        QCOMPARE(dropdown()->itemText(0), QStringLiteral("所有客户"));
        QVERIFY(!chipRowShown());
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("选择日期范围"));

        // A cancelled picker changes nothing; it opens on the last 30 days up to today.
        pickRange(std::nullopt);
        // No load follows a cancelled picker, so the request itself is waited for.
        QTRY_COMPARE(_dialogs.rangeRequests.size(), 1);
        const DateRangeRequest request = _dialogs.rangeRequests.first();
        QCOMPARE(request.earliest, QDate(2000, 1, 1));
        QCOMPARE(request.latest, QDate(2024, 6, 1));
        QVERIFY(!request.initial);
        QVERIFY(request.preselectLast30Days);
        QVERIFY(!_screen->dateRange());

        pickRange(DayRange::custom(QDate(2024, 5, 1), QDate(2024, 5, 31)));
        QCOMPARE(_dialogs.rangeRequests.size(), 2);
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("dateRangeText"))->text(), QStringLiteral("2024-05-01 至 2024-05-31"));
        QCOMPARE(names(), (QStringList{"王,五", "张三"}));
        QCOMPARE(chips(), QStringList{"日期范围"});
        choose(QStringLiteral("王,五"));
        QCOMPARE(names(), QStringList{"王,五"});
        QCOMPARE(chips(), (QStringList{"日期范围", "客户: 王,五"}));
        QCOMPARE(rowTexts(0).at(6), QString()); // a zero discount shows no text

        // Not const, because the later exports are assigned to the same two names through
        // std::tie.
        auto [text, file] = exported();
        // The export differs from the table: amounts carry no ¥ and the zero discount is written
        // as 0.00. Quotes go around any line or field holding a comma, so the filter line is
        // quoted as a whole. A blank line stands before the totals, and no line end follows them.
        QCOMPARE(text, QStringLiteral("总销售与进账分析 - 用户: ") + user +
                           QStringLiteral("\r\n导出时间: 2024-06-01 10:00:00\r\n\"客户筛选: 王,五\"\r\n"
                                          "日期范围: 2024-05-01 至 2024-05-31\r\n\r\n") +
                           header +
                           QStringLiteral("\r\n2024-05-31,\"王,五\",20.00,0.00,20.00,0.00,0.00,0.00,20.00\r\n"
                                          "\r\n总计,,,,20.00,0.00,0.00,0.00,20.00"));
        // With a party chosen its name comes before the title in the file name. Just the "五" is
        // looked for, which leaves open how the comma is written there.
        QVERIFY2(file.endsWith(QStringLiteral("_销售与进账统计_20240601_100000.csv")) && file.contains(QStringLiteral("五")),
                 qPrintable(file));

        // "所有客户" lifts the party filter and its chip.
        choose(QStringLiteral("所有客户"));
        QCOMPARE(chips(), QStringList{"日期范围"});
        QCOMPARE(names().size(), 2);
        std::tie(text, file) = exported();
        QVERIFY(text.contains(QStringLiteral("\r\n客户筛选: 所有客户\r\n")));
        QVERIFY2(file.startsWith(QStringLiteral("销售与进账统计_")), qPrintable(file));

        // A range after every record: the empty state, zeros in the summary and the export.
        pickRange(DayRange::custom(QDate(2024, 7, 1), QDate(2024, 7, 31)));
        QCOMPARE(shownPage(), QStringLiteral("emptyState"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), QStringLiteral("暂无分析数据"));
        QCOMPARE(summaryValues(), (QStringList{"¥0.00", "¥0.00", "¥0.00", "¥0.00"}));
        std::tie(text, file) = exported();
        // With no rows the heading is followed directly by the blank line and the totals.
        QVERIFY(text.endsWith(QStringLiteral("\r\n日期范围: 2024-07-01 至 2024-07-31\r\n\r\n") + header +
                              QStringLiteral("\r\n\r\n总计,,,,0.00,0.00,0.00,0.00,0.00")));

        // The date chip clears the range: every record again.
        reloadBy([&] { _screen->findChild<QPushButton *>(QStringLiteral("dateRangeChip"))->click(); });
        QVERIFY(!chipRowShown());
        QCOMPARE(shownPage(), QStringLiteral("analysisTable"));
        QCOMPARE(names().size(), 3);

        // The summary card folds and unfolds.
        auto *toggle = _screen->findChild<QToolButton *>(QStringLiteral("summaryToggle"));
        QWidget *body = _screen->findChild<QWidget *>(QStringLiteral("summaryBody"));
        toggle->click();
        QVERIFY(!body->isVisibleTo(_screen));
        toggle->click();
        QVERIFY(body->isVisibleTo(_screen));
    }

    // A customer deleted while chosen: the next load clears the choice, its chip and its name
    // in the export.
    void deletedPartyClearsTheChoice_data() { addStorageModes(); }
    void deletedPartyClearsTheChoice() {
        QFETCH(StorageMode, mode);
        setUpWorkspace(mode);
        const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 li = _ws->addParty(QStringLiteral("customers"), QStringLiteral("李四"));
        // Both sales stay in the books when a party is deleted; the checks at the end rely on
        // that.
        sale(zhang, "2024-05-03", 100);
        sale(li, "2024-05-04", 40);
        open<SalesIncomeAnalysisScreen>();
        choose(QStringLiteral("李四"));
        QCOMPARE(names(), QStringList{"李四"});
        QCOMPARE(chips(), QStringList{"客户: 李四"});
        // The inner wait fetches the party before the deletion starts. The deletion goes through a
        // repository of its own, not through the screen, and the refresh below is what brings the
        // screen up to date.
        QCoro::waitFor(CustomerRepository().deleteCustomer(QCoro::waitFor(currentParty(QStringLiteral("customers"), li)), std::nullopt));
        refresh();
        QVERIFY(!_screen->selectedParty());
        QCOMPARE(dropdown()->currentIndex(), -1);
        // What remains is "所有客户" and 张三.
        QCOMPARE(dropdown()->count(), 2);
        QVERIFY(!chipRowShown());
        // The sale of the deleted customer is still counted, now as "未指定客户", and comes first
        // because 05-04 is newer than 05-03.
        QCOMPARE(names(), (QStringList{"未指定客户", "张三"}));
        const auto [text, file] = exported();
        QVERIFY(text.contains(QStringLiteral("\r\n客户筛选: 所有客户\r\n")));
        QVERIFY2(file.startsWith(QStringLiteral("销售与进账统计_")), qPrintable(file));
    }

    // A 500 on both attempts: each screen's own failure text, the rows kept.
    void serverFailureKeepsTheRows() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripted failures");
        const qint64 customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        sale(customer, "2024-05-03", 100);
        open<SalesIncomeAnalysisScreen>();
        // Scripted only after the first load has succeeded, so there are rows to keep. The count
        // of 2 covers both attempts; with one, the second attempt would succeed and nothing would
        // be reported.
        _ws->server().script("GET", QStringLiteral("/api/sales"), FakeReply::error(500, QStringLiteral("服务器出错了")), 2);
        // Must be set before the refresh. QtTest also fails the test if the message never comes,
        // so this checks the log line as well.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^销售进账分析数据加载错误: 服务器出错了")));
        refresh();
        // The user's words only: no code names.
        QTRY_COMPARE(_host->snack(), QStringLiteral("数据加载失败: 服务器出错了"));
        QVERIFY(_host->snack().contains(QStringLiteral("服务器出错了")));
        QCOMPARE(names(), QStringList{"张三"});
        QVERIFY(!_screen->isLoading());
        close();

        const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("丰收农资"));
        _ws->insertRecord(QStringLiteral("remittance"), {{"remittanceDate", "2024-05-03"}, {"supplierId", supplier},
                                                         {"amount", 150}, {"paymentMethod", "现金"}});
        open<PurchaseRemittanceAnalysisScreen>();
        // Here the list of suppliers fails and not the records, and still the whole load counts as
        // failed and the old rows stay.
        _ws->server().script("GET", QStringLiteral("/api/suppliers/all"), FakeReply::error(500, QStringLiteral("服务器出错了")), 2);
        refresh();
        QTRY_COMPARE(_host->snack(), QStringLiteral("加载数据失败: 服务器出错了"));
        QCOMPARE(names(), QStringList{"丰收农资"});
        auto *bar = _screen->findChild<LoadFailureBar *>();
        QVERIFY(bar->isVisibleTo(_screen));
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("加载数据失败: 服务器出错了"));
    }

    // A first load that fails shows why, with "重试", in place of the table: never "暂无分析数据",
    // no ¥0.00 in the summary, no export. "重试" once the server answers again shows the rows.
    void failedFirstLoadShowsTheFailure_data() {
        QTest::addColumn<bool>("sales");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::newRow("sales-income") << true << QStringLiteral("/api/customers/all")
                                      << QStringLiteral("数据加载失败: 服务器出错了");
        QTest::newRow("purchase-remittance") << false << QStringLiteral("/api/suppliers/all")
                                             << QStringLiteral("加载数据失败: 服务器出错了");
    }
    void failedFirstLoadShowsTheFailure() {
        QFETCH(bool, sales);
        QFETCH(QString, path);
        QFETCH(QString, failure);
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripted failures");
        const qint64 party = _ws->addParty(sales ? QStringLiteral("customers") : QStringLiteral("suppliers"), QStringLiteral("张三"));
        if (sales)
            sale(party, "2024-05-03", 100);
        else
            _ws->insertRecord(QStringLiteral("remittance"), {{"remittanceDate", "2024-05-03"}, {"supplierId", party},
                                                             {"amount", 150}, {"paymentMethod", "现金"}});
        // Set before the screen opens, and with -1 in place of a count so that the failure lasts
        // until `clearScripts()`.
        _ws->server().script("GET", path, FakeReply::error(500, QStringLiteral("服务器出错了")), -1);
        // Expected for the sales screen only: an expected message that never arrives would fail
        // the other row.
        if (sales)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^销售进账分析数据加载错误: 服务器出错了")));
        if (sales)
            open<SalesIncomeAnalysisScreen>();
        else
            open<PurchaseRemittanceAnalysisScreen>();
        QCOMPARE(shownPage(), QStringLiteral("loadFailedState"));
        auto *failed = _screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
        QVERIFY2(failed->errorLabel()->text().startsWith(failure), qPrintable(failed->errorLabel()->text()));
        QVERIFY(failed->errorLabel()->text().contains(QStringLiteral("服务器出错了")));
        QVERIFY(summaryValues().isEmpty());
        QVERIFY(!_screen->findChild<QToolButton *>(QStringLiteral("exportButton"))->isEnabled());
        // The bar belongs to a failure with rows still on show; with nothing loaded, the failure
        // page takes its place.
        QVERIFY(!_screen->findChild<LoadFailureBar *>()->isVisibleTo(_screen));

        // Has to come before the click, or the retry would meet the same 500.
        _ws->server().clearScripts();
        reloadBy([&] { QTest::mouseClick(failed->retryButton(), Qt::LeftButton); });
        QCOMPARE(names(), QStringList{"张三"});
        QCOMPARE(shownPage(), QStringLiteral("analysisTable"));
        QVERIFY(!summaryValues().isEmpty());
        QVERIFY(_screen->findChild<QToolButton *>(QStringLiteral("exportButton"))->isEnabled());
    }

    void closedMidLoadShowsNothing() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "delays");
        // The slow sales answer keeps the load running while the income request fails, so the
        // failure falls to a screen that is being closed.
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(200));
        _ws->server().script("GET", QStringLiteral("/api/income"), FakeReply::error(500, QStringLiteral("失败")), 2);
        open<SalesIncomeAnalysisScreen>(false);
        // Closing waits until the request has reached the server; otherwise the screen might go
        // before its load had really begun.
        QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        close();
        // The empty message proves something only once all work has ended and its queued events
        // have been delivered.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(_host->snack(), QString());
    }

    // A slow load for one customer overtaken by a fast one for another: the later choice's rows.
    void overtakenLoadIsDropped() {
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "delays");
        const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 li = _ws->addParty(QStringLiteral("customers"), QStringLiteral("李四"));
        sale(zhang, "2024-05-03", 100);
        sale(li, "2024-05-04", 40);
        open<SalesIncomeAnalysisScreen>();
        // Set after opening, so that the hold meets the request for 张三 and not the first load.
        _ws->server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
        const qsizetype before = _ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size();
        QSignalSpy ended(_screen.data(), &PartyAnalysisScreen::loadingEnded);
        // `select()` and not `choose()`: the latter would wait for the end of a load that is being
        // held back.
        select(QStringLiteral("张三"));
        // The held request must be at the server before the second choice, or the hold could fall
        // on the wrong load.
        QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/sales")).size(), before + 1);
        select(QStringLiteral("李四"));
        QTRY_VERIFY(ended.count() >= 1);
        _ws->server().releaseHeld(); // the first load's answer comes after the second load
        // An overtaken load also reports its end. Waiting for the second signal makes sure the
        // late answer has been dealt with before the rows are compared.
        QTRY_VERIFY(ended.count() >= 2);
        QCOMPARE(names(), QStringList{"李四"});
        QCOMPARE(_screen->selectedParty(), std::optional<QString>(QStringLiteral("李四")));
        QCOMPARE(chips(), QStringList{"客户: 李四"});
    }

    // Ten thousand rows through the model: no widget per row, the heading in view at the end.
    void tenThousandRows() {
        setUpWorkspace(StorageMode::Local);
        const qint64 customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        // One statement counts i from 1 to 10000 and uses it both as id and as days after
        // 2000-01-01. Every sale thus has a day of its own, 2000-01-02 to 2027-05-19, and none
        // merge into a shared row. The three placeholders take user, workspace and customer in
        // that order.
        execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                               "INSERT INTO sales (id, userId, workspaceId, productName, quantity, customerId, saleDate, "
                               "totalSalePrice) SELECT i, ?, ?, '尿素', 1, ?, date('2000-01-01', '+' || i || ' days'), 1.5 FROM n"),
                {_ws->userId(), _ws->workspaceId(), customer});
        open<SalesIncomeAnalysisScreen>();
        QCOMPARE(_screen->analysisData().size(), 10000);
        // One more than the analysis rows, for the totals; that row has index 10000 and shows
        // 10000 × 1.5 = 15000 as net sales.
        QCOMPARE(model()->rowCount(), 10001);
        QCOMPARE(rowTexts(10000).at(4), QStringLiteral("¥15000.00"));
        // Counted before scrolling, so that widgets made for rows coming into view would show up
        // as a difference.
        const qsizetype widgets = _screen->findChildren<QWidget *>().size();
        _screen->table()->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(_screen->findChildren<QWidget *>().size(), widgets);
        QVERIFY(_screen->table()->horizontalHeader()->isVisible());
        // The tester runs its checks of the model on construction and reports a breach as a test
        // failure.
        QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The named routes build the screens with no arguments.
    void routesBuildTheScreens() {
        setUpWorkspace(StorageMode::Local);
        // `open()` is not used here, so the page beneath is pushed by hand; it serves both rounds,
        // as `close()` pops just the screen.
        _host->navigator->push(new QWidget());
        for (const char *route : {"/sales_income_analysis", "/purchase_remittance_analysis"}) {
            QVERIFY(_host->navigator->pushNamed(QString::fromLatin1(route)));
            // The cast gives null if the route built some other widget, which the next check
            // catches.
            _screen = qobject_cast<PartyAnalysisScreen *>(_host->navigator->top());
            QVERIFY(_screen);
            _host->show();
            QTRY_VERIFY(!_screen->isLoading());
            QCOMPARE(shownPage(), QStringLiteral("emptyState"));
            close();
        }
    }
};

QTEST_MAIN(TstPartyAnalysisScreens)
#include "tst_party_analysis_screens.moc"
