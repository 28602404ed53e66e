// A record list whose records come in page after page (two records a page): the rows of each
// page show as it comes in, with the progress in place of the count; later pages that fail
// keep what was shown and report the failure once; a newer loading wins over an older one that
// is still reading. The pages are served from memory, held back where a case needs it. Goods
// lists (sales) and money lists (income, whose parties load apart) both.
#include "record_list_driver.h"
#include "screens/income/income_screen.h"
#include "screens/record_list/money_list_screen.h"
#include "screens/sales/sales_screen.h"
#include "utils/read_all_pages.h"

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
    PaginatedResponse<Record> p;
    p.items = records.mid(qsizetype(page - 1) * pageSize, pageSize);
    p.total = int(records.size());
    p.page = page;
    p.pageSize = pageSize;
    p.totalPages = pageCount(records.size(), pageSize);
    co_return p;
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
    GoodsListKind kind = SalesScreen::listKind();
    kind.pageSize = 2;
    kind.list = [list](int page, int pageSize) { return servePage(list, page, pageSize); };
    return kind;
}

class ScriptedGoodsScreen : public GoodsListScreen {
public:
    ScriptedGoodsScreen(std::shared_ptr<ScriptedList<StockRecord>> list, ScriptedDialogs &dialogs)
        : GoodsListScreen(scriptedKind(std::move(list)), dialogs.dialog(), dialogs.opener(), systemClock(), nullptr) {
        start();
    }
};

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
    MoneyListKind kind = IncomeScreen::listKind();
    kind.parties = [parties] { return serveParties(parties); };
    kind.list = [list](int page, int pageSize) { return servePage(list, page, pageSize); };
    return kind;
}

class ScriptedMoneyScreen : public MoneyListScreen {
public:
    ScriptedMoneyScreen(std::shared_ptr<ScriptedList<MoneyRecordFields>> list, std::shared_ptr<ScriptedParties> parties,
                        ScriptedDialogs &dialogs)
        : MoneyListScreen(scriptedMoneyKind(std::move(list), std::move(parties)), nullptr, dialogs.opener(),
                          systemClock(), nullptr) {
        start();
    }
};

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
        _host->push(new ScriptedGoodsScreen(list, _dialogs));
        QTRY_COMPARE(_host->shownCount(), 4);
        QVERIFY(_host->screen->isLoading());
        QCOMPARE(_host->count(), QStringLiteral("正在加载 4 / 7"));
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4}));

        emit list->gate.opened();
        _host->waitLoaded();
        QCOMPARE(_host->count(), QStringLiteral("共 7 条记录"));
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    }

    // Pages 3 and 4 fail: the rows of pages 1 and 2 stay, the loading ends, and one error
    // tells of it.
    void laterPagesFailingKeepWhatWasShown() {
        auto list = std::make_shared<ScriptedList<StockRecord>>();
        list->records = records(1, 9);
        list->failingPages = {3, 4};
        _host->push(new ScriptedGoodsScreen(list, _dialogs));
        _host->waitLoaded();
        QCoreApplication::processEvents();
        QCOMPARE(_host->shownIds(), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(_host->snack(), QStringLiteral("获取数据失败: 第3页读取失败"));
        QCOMPARE(errorSnackBars(), 1);
        QCOMPARE(_host->count(), QStringLiteral("共 4 条记录"));
    }

    // A refresh started while the first loading waits for its third page: the refresh's
    // records are shown, and the first loading's pages that come in after it are dropped and
    // not read further.
    void newerLoadingWinsMidStream() {
        auto list = std::make_shared<ScriptedList<StockRecord>>();
        list->records = records(1, 11);
        list->heldFrom = 3;
        _host->push(new ScriptedGoodsScreen(list, _dialogs));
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
        auto *screen = new ScriptedMoneyScreen(list, parties, _dialogs);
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
        list->records = incomes(1, 11);
        list->heldFrom = 3;
        auto *screen = new ScriptedMoneyScreen(list, std::make_shared<ScriptedParties>(), _dialogs);
        _host->push(screen);
        QTRY_COMPARE(_host->shownCount(), 4);
        refreshWhileHeld(list, incomes(100, 3));
        QCOMPARE(screen->loadedRecords().size(), 3);
    }
};

QTEST_MAIN(TstRecordListProgress)
#include "tst_record_list_progress.moc"
