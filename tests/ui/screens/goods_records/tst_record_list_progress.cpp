// A record list whose records come in page after page (two records a page): the rows of each
// page show as it comes in, with the progress in place of the count; later pages that fail
// keep what was shown and report the failure once, above the rows kept; a first loading that
// fails shows the failure with "重试", never the empty state; a newer loading wins over an older
// one that is still reading, also one started by a save; a row pressed before the loading is
// complete says that the list is still loading. The pages are served from memory, held back where a case needs it. Goods
// lists (sales) and money lists (income, whose parties load apart) both.
#include "memory_pages.h"
#include "record_list_driver.h"
#include "screens/goods_records/goods_record_kinds.h"
#include "screens/money_records/money_record_kinds.h"
#include "utils/read_all_pages.h"

#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

#include <QCoroSignal>

namespace {

// Held pages wait until it opens.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// The records of the list and how its pages answer.
template <typename Record>
struct ScriptedList {
    QList<Record> records;
    QList<int> failingPages;
    std::optional<int> heldFrom; // pages from this one on wait for the gate
    Gate gate;
    QList<int> asked;
};

template <typename Record>
QCoro::Task<PaginatedResponse<Record>> servePage(std::shared_ptr<ScriptedList<Record>> list, int page, int pageSize) {
    list->asked << page;
    // The records as they were when the page was asked for.
    const QList<Record> records = list->records;
    const bool fails = list->failingPages.contains(page);
    if (list->heldFrom && page >= *list->heldFrom)
        co_await qCoro(&list->gate, &Gate::opened);
    if (fails)
        throw ApiError(QStringLiteral("第%1页读取失败").arg(page), QStringLiteral("SERVER_ERROR"));
    co_return memoryPage(records, page, pageSize);
}

QList<StockRecord> records(qint64 firstId, int count) {
    QList<StockRecord> list;
    for (int i = 0; i < count; ++i) {
        StockRecord r;
        r.id = firstId + i;
        r.productName = QStringLiteral("尿素");
        r.quantity = 1;
        r.date = QStringLiteral("2024-03-05");
        list << r;
    }
    return list;
}

// The sales list, with its records from `list`.
GoodsListKind scriptedKind(std::shared_ptr<ScriptedList<StockRecord>> list) {
    GoodsListKind kind = goodsListKind(GoodsList::sales);
    kind.pageSize = 2;
    kind.list = [list](int page, int pageSize) { return servePage(list, page, pageSize); };
    return kind;
}

// The sales list over `list`.
GoodsListScreen *scriptedGoodsScreen(std::shared_ptr<ScriptedList<StockRecord>> list, ScriptedDialogs &dialogs) {
    return new GoodsListScreen(scriptedKind(std::move(list)), dialogs.dialog(), dialogs.opener());
}

// Income records of customer 1 ("张三"), and the customers, which answer once the gate opens
// when `held`.
QList<MoneyRecordFields> incomes(qint64 firstId, int count) {
    QList<MoneyRecordFields> list;
    for (int i = 0; i < count; ++i) {
        MoneyRecordFields r;
        r.id = firstId + i;
        r.date = QStringLiteral("2024-03-05");
        r.partyId = 1;
        r.amount = 10;
        list << r;
    }
    return list;
}

struct ScriptedParties {
    Gate gate;
    bool held = false;
};

QCoro::Task<QList<Party>> serveParties(std::shared_ptr<ScriptedParties> parties) {
    if (parties->held)
        co_await qCoro(&parties->gate, &Gate::opened);
    Party p;
    p.id = 1;
    p.name = QStringLiteral("张三");
    co_return QList<Party>{p};
}

// The income list, with its customers and records from these.
MoneyListKind scriptedMoneyKind(std::shared_ptr<ScriptedList<MoneyRecordFields>> list,
                                std::shared_ptr<ScriptedParties> parties) {
    MoneyListKind kind = moneyListKind(MoneyList::income);
    kind.parties = [parties] { return serveParties(parties); };
    kind.list = [list](int page, int pageSize) { return servePage(list, page, pageSize); };
    return kind;
}

// An add stores income 12 and lets every page answer at once.
QCoro::Task<> addIncome12(std::shared_ptr<ScriptedList<MoneyRecordFields>> list) {
    list->records << incomes(12, 1);
    list->heldFrom.reset();
    co_return;
}

// The income list over `list` and `parties`, whose add stores income 12.
MoneyListScreen *scriptedMoneyScreen(std::shared_ptr<ScriptedList<MoneyRecordFields>> list,
                                     std::shared_ptr<ScriptedParties> parties, ScriptedDialogs &dialogs) {
    MoneyListKind kind = scriptedMoneyKind(list, std::move(parties));
    kind.create = [list](Json) { return addIncome12(list); };
    return new MoneyListScreen(std::move(kind), dialogs.moneyDialog(), dialogs.opener());
}

QString areaPage(RecordListScreen *screen) {
    return screen->findChild<QStackedWidget *>(QStringLiteral("listArea"))->currentWidget()->objectName();
}

} // namespace

class TstRecordListProgress : public QObject, public ListScreenCase {
    Q_OBJECT

    int errorSnackBars() const {
        int n = 0;
        for (SnackBar *bar : _host->window->findChildren<SnackBar *>())
            n += bar->message().startsWith(QStringLiteral("获取数据失败")) ? 1 : 0;
        return n;
    }

    // Refreshes the shown screen while its first loading waits for held pages, with `refreshed`
    // (records 100 to 102) in the list: the refresh's records are shown; once the held pages
    // answer, they change nothing.
    template <typename Record>
    void refreshWhileHeld(std::shared_ptr<ScriptedList<Record>> list, QList<Record> refreshed) {
        list->records = std::move(refreshed);
        list->heldFrom.reset();
        QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
        pull(_host->screen->listView());
        _host->waitLoadings(loadings, 1);
        QCOMPARE(_host->shownIds(), (QList<qint64>{100, 101, 102}));
        QCOMPARE(_host->count(), QStringLiteral("共 3 条记录"));

        emit list->gate.opened();
        _host->waitLoadings(loadings, 2);
        QCoreApplication::processEvents();
        QCOMPARE(_host->shownIds(), (QList<qint64>{100, 101, 102}));
        QCOMPARE(_host->count(), QStringLiteral("共 3 条记录"));
        QVERIFY(!_host->screen->isLoading());
    }

    // The income list of incomes 1 to 11 from `list`, its first loading waiting for page 3.
    void openHeldIncome(std::shared_ptr<ScriptedList<MoneyRecordFields>> list) {
        list->records = incomes(1, 11);
        list->heldFrom = 3;
        _host->push(scriptedMoneyScreen(list, std::make_shared<ScriptedParties>(), _dialogs));
        QTRY_COMPARE(_host->shownCount(), 4);
    }

private slots:
    // The error's snack bar stays up while a loaded machine gets round to reading it.
    void init() {
        SnackBar::setDurationScaleForTests(100);
        setUpWorkspace(StorageMode::Local);
    }
    void cleanup() {
        tearDown();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // While later pages are held, the rows in so far show with the progress; once the last
    // page is in, the count of every record replaces it.
    void rowsShowAsPagesComeIn() {
        auto list = std::make_shared<ScriptedList<StockRecord>>();
        list->records = records(1, 7);
        list->heldFrom = 3;
        _host->push(scriptedGoodsScreen(list, _dialogs));
        QTRY_COMPARE(_host->shownCount(), 4);
        QVERIFY(_host->screen->isLoading());
        QCOMPARE(_host->count(), QStringLiteral("正在加载 4 / 7"));
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4}));

        // The loading's end leaves the rows its pages showed as they are: with no search in
        // force nothing is filtered anew (over a million rows that stood the window still).
        QSignalSpy refiltered(_host->screen->shownRecords(), &QAbstractItemModel::layoutChanged);
        emit list->gate.opened();
        _host->waitLoaded();
        QCOMPARE(refiltered.count(), 0);
        QCOMPARE(_host->count(), QStringLiteral("共 7 条记录"));
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    }

    // Later pages go into the list in growing steps (each step as large as the list then is),
    // not one insertion per page, while the progress line moves with every page; the rows
    // held back when the last page fails are shown with the others.
    void laterPagesGoInInGrowingSteps() {
        auto list = std::make_shared<ScriptedList<StockRecord>>();
        list->records = records(1, 15);
        list->heldFrom = 8;
        list->failingPages = {8};
        auto *screen = scriptedGoodsScreen(list, _dialogs);
        QSignalSpy insertions(screen->model(), &QAbstractItemModel::rowsInserted);
        _host->push(screen);
        QTRY_COMPARE(_host->count(), QStringLiteral("正在加载 14 / 15"));
        // Pages 1, 2 and then 3 and 4 are in the list; 5 to 7 wait for a step of 8 rows.
        QCOMPARE(screen->model()->rowCount(), 8);
        QCOMPARE(insertions.count(), 2);

        emit list->gate.opened();
        _host->waitLoaded();
        QList<qint64> all;
        for (qint64 id = 1; id <= 14; ++id)
            all << id;
        QCOMPARE(_host->shownIds(), all);
        QCOMPARE(_host->count(), QStringLiteral("共 14 条记录"));
        QCOMPARE(insertions.count(), 3);
        QVERIFY(_host->snack().contains(QStringLiteral("第8页读取失败")));
    }

    // Pages 3 and 4 fail: the rows of pages 1 and 2 stay, the loading ends, and one error
    // tells of it.
    void laterPagesFailingKeepWhatWasShown() {
        auto list = std::make_shared<ScriptedList<StockRecord>>();
        list->records = records(1, 9);
        list->failingPages = {3, 4};
        _host->push(scriptedGoodsScreen(list, _dialogs));
        _host->waitLoaded();
        QCoreApplication::processEvents();
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(_host->snack(), QStringLiteral("获取数据失败: 第3页读取失败"));
        QCOMPARE(errorSnackBars(), 1);
        QCOMPARE(_host->count(), QStringLiteral("共 4 条记录"));
        // The rows may not be all: the line above them says so, with "重试".
        auto *bar = _host->screen->findChild<LoadFailureBar *>();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->textLabel()->text(), QStringLiteral("获取数据失败: 第3页读取失败"));
        list->failingPages.clear();
        QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        _host->waitLoadings(loadings, 1);
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY(!bar->isVisible());
    }

    // A first loading that fails before any row came (goods or money): the failure with its
    // reason and "重试" in place of the list, never "暂无…" or "共 0"; "重试" loads again.
    void failedFirstLoadingShowsTheFailure_data() {
        QTest::addColumn<bool>("money");
        QTest::newRow("sales") << false;
        QTest::newRow("income") << true;
    }
    void failedFirstLoadingShowsTheFailure() {
        QFETCH(bool, money);
        const FullReadPageSize pages(2);
        auto goods = std::make_shared<ScriptedList<StockRecord>>();
        auto incomeList = std::make_shared<ScriptedList<MoneyRecordFields>>();
        goods->records = records(1, 3);
        incomeList->records = incomes(1, 3);
        goods->failingPages = incomeList->failingPages = {1};
        if (money)
            _host->push(scriptedMoneyScreen(incomeList, std::make_shared<ScriptedParties>(), _dialogs));
        else
            _host->push(scriptedGoodsScreen(goods, _dialogs));
        _host->waitLoaded();
        QCoreApplication::processEvents();
        QCOMPARE(areaPage(_host->screen), QStringLiteral("loadFailedState"));
        QVERIFY(_host->emptyState().isEmpty());
        QCOMPARE(_host->count(), QStringLiteral("加载失败"));
        auto *state = _host->screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
        QVERIFY(state->errorLabel()->text().startsWith(QStringLiteral("获取数据失败: ")));
        QVERIFY(state->errorLabel()->text().contains(QStringLiteral("第1页读取失败")));

        goods->failingPages.clear();
        incomeList->failingPages.clear();
        QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
        QTest::mouseClick(state->retryButton(), Qt::LeftButton);
        _host->waitLoadings(loadings, 1);
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(_host->count(), QStringLiteral("共 3 条记录"));
        QVERIFY(!_host->screen->loadFailure());
    }

    // A card pressed while the first loading is still reading: the list says it is still
    // loading (its records are read once the loading is complete), and opens nothing.
    void rowPressedBeforeTheLoadingEndsSaysSo() {
        auto list = std::make_shared<ScriptedList<StockRecord>>();
        list->records = records(1, 7);
        list->heldFrom = 3;
        _host->push(scriptedGoodsScreen(list, _dialogs));
        QTRY_COMPARE(_host->shownCount(), 4);
        _host->clickCard(1);
        QCOMPARE(_host->snack(), QStringLiteral("列表仍在加载，请稍后再试"));
        QVERIFY(_dialogs.details.isEmpty());
        emit list->gate.opened();
        _host->waitLoaded();
        _host->clickCard(1);
        QCOMPARE(_dialogs.details.size(), 1);
    }

    // An income added while the first loading still waits for its third page: the reload
    // after the save overtakes it, and the list ends with exactly the records of a fresh
    // loading, each once.
    void moneyAddDuringTheFirstLoadingEndsWithAFreshLoading() {
        const FullReadPageSize pages(2);
        auto list = std::make_shared<ScriptedList<MoneyRecordFields>>();
        openHeldIncome(list);
        auto *screen = static_cast<MoneyListScreen *>(_host->screen.data());
        Json answer = Json::object();
        answer["amount"] = 10;
        _dialogs.recordAnswers.push_back(answer);
        QSignalSpy loadings(screen, &RecordListScreen::loadingEnded);
        _host->clickTool("addButton");
        QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录添加成功"));
        _host->waitLoadings(loadings, 1);
        emit list->gate.opened();
        QTRY_VERIFY(!screen->isLoading());
        QCoreApplication::processEvents();
        QList<qint64> fresh;
        for (qint64 id = 1; id <= 12; ++id)
            fresh << id;
        QCOMPARE(_host->shownIds(), fresh);
        QCOMPARE(_host->count(), QStringLiteral("共 12 条记录"));
        QCOMPARE(screen->loadedRecords().size(), 12);
    }

    // A refresh started while the first loading waits for its third page: the refresh's
    // records are shown, and the first loading's pages that come in after it are dropped and
    // not read further.
    void newerLoadingWinsMidStream() {
        auto list = std::make_shared<ScriptedList<StockRecord>>();
        list->records = records(1, 11);
        list->heldFrom = 3;
        _host->push(scriptedGoodsScreen(list, _dialogs));
        QTRY_COMPARE(_host->shownCount(), 4);
        const qsizetype askedByFirst = list->asked.size();
        refreshWhileHeld(list, records(100, 3));
        if (QTest::currentTestFailed())
            return;
        // The first loading asked for pages 1 to 6 (four in flight after page 2) and no more.
        QCOMPARE(list->asked.mid(0, askedByFirst), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(list->asked.size(), askedByFirst + 2);
    }

    // Income: the rows of the first pages wait for the customers, then show with their name and
    // the progress; pages 3 and 4 fail: those rows stay, one error tells of it, and the
    // customers that their own load stored stay too.
    void moneyRowsShowAsPagesComeInAndStayWhenLaterPagesFail() {
        const FullReadPageSize pages(2);
        auto list = std::make_shared<ScriptedList<MoneyRecordFields>>();
        list->records = incomes(1, 9);
        list->failingPages = {3, 4};
        list->heldFrom = 3;
        auto parties = std::make_shared<ScriptedParties>();
        parties->held = true;
        auto *screen = scriptedMoneyScreen(list, parties, _dialogs);
        _host->push(screen);
        // Page 1 is in, its rows wait for the names they show.
        QTRY_VERIFY(!list->asked.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(_host->shownCount(), 0);

        emit parties->gate.opened();
        QTRY_COMPARE(_host->shownCount(), 4);
        QVERIFY(screen->isLoading());
        QCOMPARE(_host->count(), QStringLiteral("正在加载 4 / 9"));
        QCOMPARE(screen->model()->index(0).data(RecordListModel::lineRole(0)).toString(), QStringLiteral("客户: 张三"));

        emit list->gate.opened();
        _host->waitLoaded();
        QCoreApplication::processEvents();
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(_host->count(), QStringLiteral("共 4 条记录"));
        QCOMPARE(errorSnackBars(), 1);
        QVERIFY(_host->snack().startsWith(QStringLiteral("获取数据失败: ")));
        QVERIFY(_host->snack().contains(QStringLiteral("第3页读取失败")));
        QCOMPARE(screen->loadedParties().size(), 1);
    }

    // A refresh while the first income loading waits for its third page: the refresh's records
    // are shown, and the first loading's later pages change nothing.
    void moneyNewerLoadingWinsMidStream() {
        const FullReadPageSize pages(2);
        auto list = std::make_shared<ScriptedList<MoneyRecordFields>>();
        openHeldIncome(list);
        auto *screen = static_cast<MoneyListScreen *>(_host->screen.data());
        refreshWhileHeld(list, incomes(100, 3));
        QCOMPARE(screen->loadedRecords().size(), 3);
    }
};

QTEST_MAIN(TstRecordListProgress)
#include "tst_record_list_progress.moc"
