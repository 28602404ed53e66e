// The sales list as its user meets it, one first opening per run of the program: the
// application's window at 1280x800 on the home screen, then the route "/sales" pushed on its
// navigator, over a workspace of 1,000 customers, 200 products and BENCH_SALES sales (100,000 by
// default; 1000000 for a million). Locally by default; with BENCH_SERVER=1 the workspace is on
// the fake business server, run as a program of its own (a server shares no heap and no event
// loop with its client). Run it several times for several first openings.
//
// The first opening is the one that counts, so every figure includes it:
// - first_rows_ms: from the push until the list has painted rows;
// - all_ms: until the loading has ended (every record listed, the count and search ready);
// - stall_ms: the longest time the window's thread was kept from its event loop, from the push
//   until the loading has ended and the rows are freed on the pool again; stall_cpu_ms, the
//   most processor time that thread spent on one event (or on the push) meanwhile: on a machine
//   whose cores are all busy with other work the first is the second plus the time the thread
//   waited for a core;
// - bytes_per_record: what the process holds with the list open over what it held before any
//   list was opened (the home screen shown, typefaces loaded), per record;
// - key_first_ms, key_max_ms: typing "复合肥 2023-0" into the search field key by key, each key
//   timed from its press until the list has painted what it shows (the first over every row);
// - reopen_pct: what the process holds with the list opened again (the first closed and freed)
//   over what it held with the first opening, as a share of what the first held;
//   reopen_first_rows_ms and reopen_stall_ms are that opening's;
// - raw_read_ms (local): one SELECT of every sale in the list's order, on a connection of its
//   own with the program's cache settings;
// - delete_list_reads, delete_history_reads, delete_ms (server): A's delete of a sale that B
//   deleted after A's list showed it, as the list makes it (from where the list showed it);
//   BENCH_SKIP_DELETE=1 leaves it out.

#include "app/main_window.h"
#include "app/navigator.h"
#include "app/startup.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "fixtures/bench_stall_meter.h"
#include "fixtures/bench_workspace_main.h"
#include "models/records/sale.h"
#include "repositories/goods_records/sale_repository.h"
#include "resident_memory.h"
#include "screens/goods_records/goods_list_screen.h"
#include "test_support.h"
#include "utils/background_work.h"
#include "widgets/fields/record_search_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QThread>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

const int kSales = qEnvironmentVariableIsSet("BENCH_SALES") ? qEnvironmentVariableIntValue("BENCH_SALES") : 100000;
const bool kServer = qEnvironmentVariableIntValue("BENCH_SERVER") == 1;
constexpr int kCustomers = 1000;
constexpr int kProducts = 200;
const QString kTyped = QStringLiteral("复合肥 2023-0");

// The processor time the calling thread has used, in milliseconds.
double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The application, noting the most processor time one event took on the window's thread (an
// event handled inside another, a nested loop's, counts with the outer one).
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    static inline double longestEventCpuMs = 0;
    bool notify(QObject *receiver, QEvent *event) override {
        if (_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const double before = threadCpuMs();
        ++_depth;
        const bool handled = QApplication::notify(receiver, event);
        --_depth;
        longestEventCpuMs = std::max(longestEventCpuMs, threadCpuMs() - before);
        return handled;
    }

private:
    int _depth = 0;
};

// Runs the event loop for `ms` milliseconds: the work a step started (a screen's first loads,
// the rows freed on the pool) ends before the next step is measured.
void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The fake business server as a program of its own, printing every request it receives.
class ServerProcess {
public:
    ServerProcess() {
        _process.setProgram(QStringLiteral(VALDRIN_FAKE_SERVER_PROGRAM));
        _process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log-requests")});
        _process.start();
        static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
        while (_url.isEmpty() && _process.waitForReadyRead(10000)) {
            _read();
            for (const QString &line : std::as_const(_lines))
                if (const auto m = listening.match(line); m.hasMatch())
                    _url = m.captured(1);
        }
        _lines.clear();
    }
    ~ServerProcess() {
        _process.kill();
        _process.waitForFinished();
    }
    QString url() const { return _url; }
    // The request lines printed since the last call ("GET /api/sales"), once the server has
    // printed nothing for a moment.
    QStringList takeRequests() {
        while (_process.waitForReadyRead(300))
            _read();
        _read();
        return std::exchange(_lines, {});
    }

private:
    void _read() {
        _pending += QString::fromUtf8(_process.readAllStandardOutput());
        const qsizetype end = _pending.lastIndexOf(QLatin1Char('\n'));
        if (end < 0)
            return;
        _lines += _pending.left(end).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        _pending.remove(0, end + 1);
    }

    QProcess _process;
    QString _url;
    QString _pending;
    QStringList _lines;
};

// Every fourth product of each kind, so that a search for one kind meets a quarter of the sales.
QString productName(int i) {
    static const QStringList kinds{QStringLiteral("尿素"), QStringLiteral("复合肥"), QStringLiteral("磷肥"), QStringLiteral("钾肥")};
    return kinds.at(i % 4) + QString::number(i);
}

struct BenchFixture {
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<DualModeWorkspace> ws;
    QString folder;

    BenchFixture() {
        if (kServer) {
            server = std::make_unique<ServerProcess>();
            qputenv("VALDRIN_TEST_SERVER_URL", server->url().toUtf8());
        }
        ws = std::make_unique<DualModeWorkspace>(kServer ? StorageMode::Server : StorageMode::Local);
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        if (kServer)
            seedServer();
        else
            seedLocal();
    }

    // One statement per table. A sale names one of the products and one of the customers, is
    // dated in 2023 (none every tenth), and every seventh has a note.
    void seedLocal() {
        execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO customers (id, userId, workspaceId, name) SELECT i, ?, ?, '客户' || i FROM n")
                    .arg(kCustomers),
                {ws->userId(), ws->workspaceId()});
        for (int i = 1; i <= kProducts; ++i)
            ws->addProduct(productName(i), 1e12);
        execNow(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO sales (userId, workspaceId, productName, quantity, customerId, saleDate, totalSalePrice, "
                    "note, created_at) SELECT ?, ?, CASE (i % %2 + 1) % 4 WHEN 0 THEN '尿素' WHEN 1 THEN '复合肥' "
                    "WHEN 2 THEN '磷肥' ELSE '钾肥' END || (i % %2 + 1), i % 50 + 1, i % %3 + 1, "
                    "CASE WHEN i % 10 = 0 THEN NULL ELSE date('2023-01-01', '+' || (i % 365) || ' days') END, "
                    "12.5, CASE WHEN i % 7 = 0 THEN '赊账' ELSE NULL END, '2023-01-01T08:00:00.000' FROM n")
                    .arg(kSales)
                    .arg(kProducts)
                    .arg(kCustomers),
                {ws->userId(), ws->workspaceId()});
    }

    // The same books in one import, as a restore puts them on a server.
    void seedServer() {
        Json customers = Json::array();
        for (int i = 1; i <= kCustomers; ++i)
            customers.push_back({{"id", i}, {"name", JsonUtils::toStd(QStringLiteral("客户%1").arg(i))}});
        Json products = Json::array();
        for (int i = 1; i <= kProducts; ++i)
            products.push_back({{"name", JsonUtils::toStd(productName(i))}, {"stock", 1e9}, {"unit", "袋"}});
        Json sales = Json::array();
        for (int i = 1; i <= kSales; ++i) {
            Json sale = {{"productName", JsonUtils::toStd(productName(i % kProducts + 1))},
                         {"quantity", i % 50 + 1},
                         {"customerId", i % kCustomers + 1},
                         {"saleDate", i % 10 == 0 ? Json() : Json(JsonUtils::toStd(QDate(2023, 1, 1).addDays(i % 365).toString(Qt::ISODate)))},
                         {"totalSalePrice", 12.5},
                         {"note", i % 7 == 0 ? Json("赊账") : Json()}};
            sales.push_back(std::move(sale));
        }
        ws->importRecords(Json::object({{"customers", customers}, {"products", products}, {"sales", sales}}));
    }
};

BenchFixture *current = nullptr;

// One SELECT of every sale in the list's order through a connection of its own, with the
// program's cache settings, read to the last column, in milliseconds.
double rawReadMs() {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabaseHelper::instance().databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, QByteArray("PRAGMA cache_size = -" + QByteArray::number(DatabaseHelper::pageCacheKiB)).constData(), nullptr,
                 nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM sales WHERE userId = ? AND workspaceId = ? ORDER BY COALESCE(saleDate, created_at) DESC, id DESC",
                       -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, current->ws->userId());
    sqlite3_bind_int64(stmt, 2, current->ws->workspaceId());
    qint64 bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            bytes += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c) : 8;
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(bytes);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close_v2(db);
    return ms;
}

// When the list first painted rows, seen from its viewport's paint events.
class PaintWatch : public QObject {
public:
    PaintWatch(QListView *view, const QAbstractItemModel *shown) : _view(view), _shown(shown) {
        view->viewport()->installEventFilter(this);
    }
    ~PaintWatch() override {
        if (_view)
            _view->viewport()->removeEventFilter(this);
    }
    // Paints seen with rows in the list.
    int paintsWithRows() const { return _paints; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && _shown->rowCount() > 0)
            ++_paints;
        return false;
    }

private:
    QPointer<QListView> _view;
    const QAbstractItemModel *_shown;
    int _paints = 0;
};

// What one opening of the list showed.
struct Opening {
    GoodsListScreen *screen = nullptr;
    qint64 firstRowsMs = -1;
    qint64 allMs = 0;
    qint64 stallMs = 0;
    double stallCpuMs = 0;
};

Opening openSales(Navigator *navigator) {
    Opening opening;
    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    BenchApplication::longestEventCpuMs = 0;
    const double pushStart = threadCpuMs();
    navigator->pushNamed(QStringLiteral("/sales"));
    const double pushCpuMs = threadCpuMs() - pushStart;
    opening.screen = qobject_cast<GoodsListScreen *>(navigator->top());
    PaintWatch paints(opening.screen->listView(), opening.screen->shownRecords());
    while (opening.screen->isLoading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (opening.firstRowsMs < 0 && paints.paintsWithRows() > 0)
            opening.firstRowsMs = clock.elapsed();
    }
    opening.allMs = clock.elapsed();
    // What the loading's end leaves to later turns (the last rows laid out, the pages' records
    // freed on the pool) belongs to it.
    settle(500);
    if (opening.firstRowsMs < 0)
        opening.firstRowsMs = opening.allMs;
    opening.stallMs = meter.longestMs();
    opening.stallCpuMs = std::max(pushCpuMs, BenchApplication::longestEventCpuMs);
    return opening;
}

void closeTop(Navigator *navigator) {
    navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle(300);
    backgroundThreadPool().waitForDone();
    settle(300);
}

// Types `text` into `edit` key by key; the milliseconds of each key, from its press until
// the list has painted what it then shows.
QList<qint64> typeKeys(QLineEdit *edit, QListView *view, const QAbstractItemModel *shown, const QString &text) {
    QList<qint64> times;
    for (const QChar c : text) {
        PaintWatch paints(view, shown);
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
        view->viewport()->update();
        while (paints.paintsWithRows() == 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times << clock.elapsed();
        settle(100);
    }
    return times;
}

void BM_FirstOpening(benchmark::State &state) {
    auto window = Startup::createApplicationWindow();
    window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    auto *navigator = window->pages()->findChild<Navigator *>();
    navigator->pushNamedAndRemoveAll(QStringLiteral("/home"));
    window->show();
    settle(1500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    backgroundThreadPool().waitForDone();
    const qint64 base = residentBytesNow();

    for (auto _ : state) {
        const Opening first = openSales(navigator);
        if (first.screen->shownRecords()->rowCount() != kSales)
            state.SkipWithError("not every sale was listed");
        const qint64 held = residentBytesNow() - base;
        state.SetIterationTime(double(first.firstRowsMs) / 1000.0);
        state.counters["first_rows_ms"] = double(first.firstRowsMs);
        state.counters["all_ms"] = double(first.allMs);
        state.counters["stall_ms"] = double(first.stallMs);
        state.counters["stall_cpu_ms"] = first.stallCpuMs;
        state.counters["bytes_per_record"] = double(held) / kSales;

        const QList<qint64> keys = typeKeys(first.screen->searchField()->edit(), first.screen->listView(),
                                            first.screen->shownRecords(), kTyped);
        state.counters["key_first_ms"] = double(keys.first());
        state.counters["key_max_ms"] = double(*std::max_element(keys.begin(), keys.end()));
        QStringList each;
        for (qint64 k : keys)
            each << QString::number(k);
        std::fprintf(stderr, "keys (ms): %s\n", qPrintable(each.join(QLatin1Char(' '))));

        if (kServer && !qEnvironmentVariableIsSet("BENCH_SKIP_DELETE")) {
            // B deletes a sale deep in the list after A's list showed it; A deletes it as the
            // list does, from where the list showed it.
            const QList<StockRecord> &listed = first.screen->loadedRecords();
            const qint64 at = listed.size() * 3 / 10;
            const StockRecord shown = listed.at(at);
            current->ws->deleteAsOtherSession(QStringLiteral("sales"), shown.id);
            current->server->takeRequests();
            QElapsedTimer clock;
            clock.start();
            try {
                await(SaleRepository().deleteSale(Sale::fromRecord(shown), at));
            } catch (const ApiError &) {
            }
            state.counters["delete_ms"] = double(clock.elapsed());
            const QStringList requests = current->server->takeRequests();
            state.counters["delete_list_reads"] = double(requests.count(QStringLiteral("GET /api/sales")));
            state.counters["delete_history_reads"] = double(requests.count(QStringLiteral("GET /api/audit-logs")));
        }

        closeTop(navigator);
        const Opening again = openSales(navigator);
        const qint64 heldAgain = residentBytesNow() - base;
        state.counters["reopen_pct"] = 100.0 * double(heldAgain - held) / double(held);
        state.counters["reopen_first_rows_ms"] = double(again.firstRowsMs);
        state.counters["reopen_stall_ms"] = double(again.stallMs);
        state.counters["reopen_stall_cpu_ms"] = again.stallCpuMs;
        closeTop(navigator);
    }
    if (!kServer)
        state.counters["raw_read_ms"] = rawReadMs();
    state.counters["records"] = kSales;
}

BENCHMARK(BM_FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv) {
    // The offscreen platform's one screen at 1280x800, as the window takes it.
    QTemporaryDir config;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString file = config.filePath(QStringLiteral("screen.json"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            QTextStream(&out) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96}]})";
        out.close();
        qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(file).toLocal8Bit());
    }
    Startup::useChineseSystemLocale();
    return runBenchmarksOnWorkspace<BenchFixture, BenchApplication>(argc, argv, current);
}
