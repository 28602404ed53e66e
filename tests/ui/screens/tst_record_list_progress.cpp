// A goods list whose records come in page after page (two records a page): the rows of each
// page show as it comes in, with the progress in place of the count; later pages that fail
// keep what was shown and report the failure once; a newer loading wins over an older one that
// is still reading. The pages are served from memory, held back where a case needs it.
#include "record_list_driver.h"
#include "screens/sales/sales_screen.h"

#include <QCoroSignal>

namespace {

// Held pages wait until it opens.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// The records of the list and how its pages answer.
struct ScriptedList {
    QList<StockRecord> records;
    QList<int> failingPages;
    std::optional<int> heldFrom; // pages from this one on wait for the gate
    Gate gate;
    QList<int> asked;
};

QCoro::Task<PaginatedResponse<StockRecord>> servePage(std::shared_ptr<ScriptedList> list, int page, int pageSize) {
    list->asked << page;
    // The records as they were when the page was asked for.
    const QList<StockRecord> records = list->records;
    const bool fails = list->failingPages.contains(page);
    if (list->heldFrom && page >= *list->heldFrom)
        co_await qCoro(&list->gate, &Gate::opened);
    if (fails)
        throw ApiError(QStringLiteral("第%1页读取失败").arg(page), QStringLiteral("SERVER_ERROR"));
    PaginatedResponse<StockRecord> p;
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
GoodsListKind scriptedKind(std::shared_ptr<ScriptedList> list) {
    GoodsListKind kind = SalesScreen::listKind();
    kind.pageSize = 2;
    kind.list = [list](int page, int pageSize) { return servePage(list, page, pageSize); };
    return kind;
}

class ScriptedGoodsScreen : public GoodsListScreen {
public:
    ScriptedGoodsScreen(std::shared_ptr<ScriptedList> list, ScriptedDialogs &dialogs)
        : GoodsListScreen(scriptedKind(std::move(list)), dialogs.dialog(), dialogs.opener(), systemClock(), nullptr) {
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

private slots:
    void init() { setUpWorkspace(StorageMode::Local); }
    void cleanup() { tearDown(); }

    // While later pages are held, the rows in so far show with the progress; once the last
    // page is in, the count of every record replaces it.
    void rowsShowAsPagesComeIn() {
        auto list = std::make_shared<ScriptedList>();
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
        auto list = std::make_shared<ScriptedList>();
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
        auto list = std::make_shared<ScriptedList>();
        list->records = records(1, 11);
        list->heldFrom = 3;
        _host->push(new ScriptedGoodsScreen(list, _dialogs));
        QTRY_COMPARE(_host->shownCount(), 4);
        const qsizetype askedByFirst = list->asked.size();

        list->records = records(100, 3);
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
        // The first loading asked for pages 1 to 6 (four in flight after page 2) and no more.
        QCOMPARE(list->asked.mid(0, askedByFirst), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(list->asked.size(), askedByFirst + 2);
    }
};

QTEST_MAIN(TstRecordListProgress)
#include "tst_record_list_progress.moc"
