// The local sales repository against the same statements run directly with sqlite3, on a local
// workspace of 100,000 sales: page 1 and page 100 of 1,000 through getSales, every sale through
// readAllPages in pages of 1,000 against one SELECT of the same rows in the same order, and
// 1,000 createSale calls (customer and product reads, then the stock move, the insert and the
// audit-log row in one transaction). BM_GetSalesPage_WorkerJob runs a page's two statements
// through the database worker alone, to tell the worker's share from the repository's. Each
// repository benchmark reports its direct counterpart measured in the same run beside it
// ("raw_ms") and its own time as a multiple of that ("x_raw").
//
// BM_ReadAllSales_Paired measures the whole read in pages of its argument (1,000 as a local
// list screen reads, 10,000 as reports, exports and backups do) against one SELECT of the same
// rows, the two run alternately in rounds (BENCH_ROUNDS, default 10, never fewer than 9): in
// even rounds the SELECT runs first, in odd rounds the repository, so that neither always
// finds the cache the other warmed. It reports the median of the rounds' ratios
// ("x_raw_median", with "x_raw_min" and "x_raw_max"), and the median times of each side
// ("repo_ms", "raw_ms").
//
// BM_ReadAllSales_Repository also counts the pages read by offset ("offset_pages"): the first
// page has no key to continue from, every later one should. BENCH_SALES sets the number of
// sales (default 100,000; 1000000 for a million).
//
// BENCH_WITHOUT_PAGING_INDEX=1 drops the sales' paging index after seeding, to measure paging
// as it was without it. The direct connection has the application's cache settings (its page
// cache, DatabaseHelper::pageCacheKiB), so that a ratio tells the repository's own work and
// not a larger cache; BENCH_RAW_DEFAULT_CACHE=1 leaves it SQLite's default of 2 MiB, to tell
// what the larger cache saves. BENCH_NO_RAW=1 leaves the direct counterparts out of the
// repository benchmarks, to profile the repository alone.

#include "dual_mode_workspace.h"
#include "fixtures/bench_workspace_main.h"
#include "repositories/goods_records/sale_repository.h"
#include "test_support.h"
#include "utils/read_all_pages.h"

#include "services/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const int kSales = qEnvironmentVariableIsSet("BENCH_SALES") ? qEnvironmentVariableIntValue("BENCH_SALES") : 100000;
constexpr int kPageSize = 1000;
constexpr int kCreates = 1000;
const QString kProduct = QStringLiteral("尿素");

// The local workspace with its sales, made once for all benchmarks. It owns the temporary
// folder and closes the database when it goes, so main() ends it before the application object.
struct BenchFixture {
    DualModeWorkspace ws{StorageMode::Local};
    qint64 customerId = 0;
    QString path;
    QString folder; // the temporary folder of the documents, the database and the preferences

    BenchFixture() {
        ws.addProduct(kProduct, 1e12);
        ws.addProduct(QStringLiteral("复合肥"), 1e12);
        customerId = ws.addParty(QStringLiteral("customers"), QStringLiteral("老王"));
        path = DatabaseHelper::instance().databasePath();
        folder = benchFolderOf(path);
        const qint64 user = ws.userId(), workspace = ws.workspaceId(), customer = customerId;
        auto seed = [user, workspace, customer](Db &d) {
            std::mt19937 rng(20240305);
            std::uniform_int_distribution<int> day(1, 365), qty(1, 50);
            const QStringList products{QStringLiteral("尿素"), QStringLiteral("复合肥"), QStringLiteral("磷肥")};
            for (int i = 0; i < kSales; ++i) {
                const QDate date = QDate(2023, 1, 1).addDays(day(rng));
                const QVariant saleDate = i % 10 == 0 ? QVariant() : QVariant(date.toString(Qt::ISODate));
                d.exec(QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity, customerId, saleDate, "
                                      "totalSalePrice, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {user, workspace, products.at(i % 3), double(qty(rng)), customer, saleDate, 12.5, QStringLiteral("备注"),
                        date.toString(Qt::ISODate) + QStringLiteral("T08:00:00.000")});
            }
        };
        await(DatabaseHelper::instance().transaction(seed));
        // BENCH_INDEX: a CREATE INDEX statement to try out on the sales before measuring.
        if (qEnvironmentVariableIsSet("BENCH_INDEX"))
            execNow(QString::fromUtf8(qgetenv("BENCH_INDEX")));
        if (qEnvironmentVariableIsSet("BENCH_WITHOUT_PAGING_INDEX"))
            execNow(QStringLiteral("DROP INDEX IF EXISTS idx_sales_paging"));
    }
};

BenchFixture *current = nullptr;

BenchFixture &workspace() { return *current; }

// A second connection to the same file, for the statements run directly.
struct Raw {
    sqlite3 *db = nullptr;
    explicit Raw(const QString &path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (!qEnvironmentVariableIsSet("BENCH_RAW_DEFAULT_CACHE"))
            exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(DatabaseHelper::pageCacheKiB)).constData());
    }
    ~Raw() { sqlite3_close_v2(db); }

    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        return stmt;
    }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    static void bindText(sqlite3_stmt *s, int i, const QByteArray &t) { sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT); }
};

// The sum of what a page holds, so that nothing is skipped.
double readPage(sqlite3_stmt *stmt) {
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                sum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 0 : 1);
            else
                sum += sqlite3_column_double(stmt, c);
        }
    return sum;
}

// The median time of `runs` runs of `work`, in milliseconds.
template <typename Work>
double medianMs(Work work, int runs = 5) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Reports the repository's time per iteration beside the same work done directly, measured
// in the same run: "raw_ms" and the ratio "x_raw".
template <typename MeasureRaw>
void reportAgainstRaw(benchmark::State &state, double elapsedMs, MeasureRaw measureRaw) {
    if (qEnvironmentVariableIsSet("BENCH_NO_RAW"))
        return;
    const double rawMs = measureRaw();
    const double perIteration = elapsedMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["raw_ms"] = rawMs;
    state.counters["x_raw"] = perIteration / rawMs;
}

const char *const kSalesInOrder = "SELECT * FROM sales WHERE userId = ? AND workspaceId = ? "
                                  "ORDER BY COALESCE(saleDate, created_at) DESC, id DESC";

// One page as getSales reads it, with the statements run directly: the user, the count, the page.
// The signed-in user's id, as every repository call looks it up first.
qint64 userIdOf(Raw &raw) {
    sqlite3_stmt *who = raw.prepare("SELECT id FROM users WHERE username = ?");
    Raw::bindText(who, 1, "alice");
    sqlite3_step(who);
    const qint64 userId = sqlite3_column_int64(who, 0);
    sqlite3_finalize(who);
    return userId;
}

void rawPage(Raw &raw, qint64 workspaceId, qint64 page) {
    const qint64 userId = userIdOf(raw);
    sqlite3_stmt *count = raw.prepare("SELECT COUNT(*) as count FROM sales WHERE userId = ? AND workspaceId = ?");
    sqlite3_bind_int64(count, 1, userId);
    sqlite3_bind_int64(count, 2, workspaceId);
    sqlite3_step(count);
    benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
    sqlite3_stmt *rows = raw.prepare((QByteArray(kSalesInOrder) + " LIMIT ? OFFSET ?").constData());
    sqlite3_bind_int64(rows, 1, userId);
    sqlite3_bind_int64(rows, 2, workspaceId);
    sqlite3_bind_int(rows, 3, kPageSize);
    sqlite3_bind_int64(rows, 4, qint64(kPageSize) * (page - 1));
    benchmark::DoNotOptimize(readPage(rows));
    sqlite3_finalize(rows);
}

// Every sale in the list's order with one statement.
void rawReadAll(Raw &raw, qint64 userId, qint64 workspaceId) {
    sqlite3_stmt *all = raw.prepare(kSalesInOrder);
    sqlite3_bind_int64(all, 1, userId);
    sqlite3_bind_int64(all, 2, workspaceId);
    benchmark::DoNotOptimize(readPage(all));
    sqlite3_finalize(all);
}

// state.range(0) is the page number.
void BM_GetSalesPage_Repository(benchmark::State &state) {
    BenchFixture &w = workspace();
    SaleRepository repo;
    const int page = int(state.range(0));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const auto read = await(repo.getSales(page, kPageSize));
        benchmark::DoNotOptimize(read.items.size());
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    Raw raw(w.path);
    reportAgainstRaw(state, elapsed, [&] { return medianMs([&] { rawPage(raw, w.ws.workspaceId(), page); }, 21); });
}

void BM_GetSalesPage_RawSqlite(benchmark::State &state) {
    BenchFixture &w = workspace();
    Raw raw(w.path);
    for (auto _ : state)
        rawPage(raw, w.ws.workspaceId(), state.range(0));
}

// The same two statements through the database worker's statement API, without the repository.
void BM_GetSalesPage_WorkerJob(benchmark::State &state) {
    BenchFixture &w = workspace();
    const qint64 user = w.ws.userId(), ws = w.ws.workspaceId();
    const qint64 offset = qint64(kPageSize) * (state.range(0) - 1);
    auto job = [user, ws, offset](Db &d) {
        const qint64 total = d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM sales WHERE userId = ? AND workspaceId = ?"), {user, ws}).toLongLong();
        return d.query(QString::fromLatin1(kSalesInOrder) + QStringLiteral(" LIMIT ? OFFSET ?"), {user, ws, kPageSize, offset}).size() + total;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(await(DatabaseHelper::instance().run(job)));
}

// Every sale through the shared reader, page after page of 1,000.
void BM_ReadAllSales_Repository(benchmark::State &state) {
    BenchFixture &w = workspace();
    SaleRepository repo;
    auto readPage = [&repo](int page) { return repo.getSales(page, kPageSize); };
    qsizetype offsetPages = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        StatementLog log;
        const auto all = await(readAllPages(readPage, kPageSize));
        if (all.items.size() != kSales)
            state.SkipWithError("not every sale was read");
        benchmark::DoNotOptimize(all.items.size());
        offsetPages = std::max(offsetPages, log.containing(QStringLiteral("OFFSET")).size());
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    state.counters["offset_pages"] = double(offsetPages);
    Raw raw(w.path);
    reportAgainstRaw(state, elapsed, [&] { return medianMs([&] { rawReadAll(raw, w.ws.userId(), w.ws.workspaceId()); }); });
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ReadAllSales_Paired(benchmark::State &state) {
    BenchFixture &w = workspace();
    SaleRepository repo;
    const int pageSize = int(state.range(0));
    auto readPage = [&repo, pageSize](int page) { return repo.getSales(page, pageSize); };
    Raw raw(w.path);
    const int rounds = std::max(9, qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 10);
    std::vector<double> ratios, repoTimes, rawTimes;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            double repoMs = 0, rawMs = 0;
            auto timeRepo = [&] {
                QElapsedTimer timer;
                timer.start();
                const auto all = await(readAllPages(readPage, pageSize));
                repoMs = double(timer.nsecsElapsed()) / 1e6;
                if (all.items.size() != kSales)
                    state.SkipWithError("not every sale was read");
            };
            auto timeRaw = [&] {
                QElapsedTimer timer;
                timer.start();
                rawReadAll(raw, w.ws.userId(), w.ws.workspaceId());
                rawMs = double(timer.nsecsElapsed()) / 1e6;
            };
            if (round % 2 == 0) {
                timeRaw();
                timeRepo();
            } else {
                timeRepo();
                timeRaw();
            }
            ratios.push_back(repoMs / rawMs);
            repoTimes.push_back(repoMs);
            rawTimes.push_back(rawMs);
        }
    }
    state.counters["x_raw_median"] = medianOf(ratios);
    state.counters["x_raw_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["x_raw_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["repo_ms"] = medianOf(repoTimes);
    state.counters["raw_ms"] = medianOf(rawTimes);
    state.counters["page_size"] = pageSize;
}

// The same rows in the same order with one statement.
void BM_ReadAllSales_RawSqlite(benchmark::State &state) {
    BenchFixture &w = workspace();
    Raw raw(w.path);
    for (auto _ : state)
        rawReadAll(raw, w.ws.userId(), w.ws.workspaceId());
}

// The statements of one createSale, in the same order and the same jobs' worth of work.
void createDirectly(Raw &raw, qint64 workspaceId, qint64 customerId) {
    const qint64 userId = userIdOf(raw);

    sqlite3_stmt *customer = raw.prepare("SELECT id FROM customers WHERE id = ? AND userId = ? AND workspaceId = ?");
    sqlite3_bind_int64(customer, 1, customerId);
    sqlite3_bind_int64(customer, 2, userId);
    sqlite3_bind_int64(customer, 3, workspaceId);
    sqlite3_step(customer);
    sqlite3_finalize(customer);
    sqlite3_stmt *product = raw.prepare("SELECT id, stock, version FROM products WHERE userId = ? AND workspaceId = ? AND name = ?");
    sqlite3_bind_int64(product, 1, userId);
    sqlite3_bind_int64(product, 2, workspaceId);
    Raw::bindText(product, 3, kProduct.toUtf8());
    sqlite3_step(product);
    const qint64 productId = sqlite3_column_int64(product, 0);
    const double stock = sqlite3_column_double(product, 1);
    const qint64 version = sqlite3_column_int64(product, 2);
    sqlite3_finalize(product);

    const QByteArray now = TimeText::localIso(std::chrono::system_clock::now()).toUtf8();
    raw.exec("BEGIN IMMEDIATE");
    sqlite3_stmt *move = raw.prepare("UPDATE products SET stock = ?, version = ?, updated_at = ? "
                                     "WHERE id = ? AND userId = ? AND workspaceId = ? AND version IS ?");
    sqlite3_bind_double(move, 1, stock - 2);
    sqlite3_bind_int64(move, 2, version + 1);
    Raw::bindText(move, 3, now);
    sqlite3_bind_int64(move, 4, productId);
    sqlite3_bind_int64(move, 5, userId);
    sqlite3_bind_int64(move, 6, workspaceId);
    sqlite3_bind_int64(move, 7, version);
    sqlite3_step(move);
    sqlite3_finalize(move);
    sqlite3_stmt *insert = raw.prepare("INSERT INTO sales (userId, workspaceId, productName, quantity, customerId, saleDate, "
                                       "totalSalePrice, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_bind_int64(insert, 1, userId);
    sqlite3_bind_int64(insert, 2, workspaceId);
    Raw::bindText(insert, 3, kProduct.toUtf8());
    sqlite3_bind_double(insert, 4, 2);
    sqlite3_bind_int64(insert, 5, customerId);
    Raw::bindText(insert, 6, "2024-03-05");
    sqlite3_bind_double(insert, 7, 25);
    Raw::bindText(insert, 8, QStringLiteral("备注").toUtf8());
    Raw::bindText(insert, 9, now);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    const qint64 saleId = sqlite3_last_insert_rowid(raw.db);
    const QByteArray data = QStringLiteral(R"({"id":%1,"userId":%2,"productName":"尿素","quantity":2.0,"customerId":%3,)"
                                           R"("saleDate":"2024-03-05","totalSalePrice":25.0,"note":"备注"})")
                                .arg(saleId)
                                .arg(userId)
                                .arg(customerId)
                                .toUtf8();
    sqlite3_stmt *log = raw.prepare("INSERT INTO operation_logs (userId, workspaceId, username, operation_type, entity_type, "
                                    "entity_id, entity_name, old_data, new_data, changes, ip_address, device_info, "
                                    "operation_time, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?)");
    sqlite3_bind_int64(log, 1, userId);
    sqlite3_bind_int64(log, 2, workspaceId);
    Raw::bindText(log, 3, "alice");
    Raw::bindText(log, 4, "CREATE");
    Raw::bindText(log, 5, "sale");
    sqlite3_bind_int64(log, 6, saleId);
    Raw::bindText(log, 7, QStringLiteral("尿素 (数量: 2.0)").toUtf8());
    sqlite3_bind_null(log, 8);
    Raw::bindText(log, 9, data);
    sqlite3_bind_null(log, 10);
    Raw::bindText(log, 11, TimeText::audit(std::chrono::system_clock::now()).toUtf8());
    sqlite3_bind_null(log, 12);
    sqlite3_step(log);
    sqlite3_finalize(log);
    raw.exec("COMMIT");
}

void BM_CreateSales_Repository(benchmark::State &state) {
    BenchFixture &w = workspace();
    SaleRepository repo;
    SaleCreate body;
    body.productName = kProduct;
    body.quantity = 2;
    body.customerId = w.customerId;
    body.saleDate = QStringLiteral("2024-03-05");
    body.totalSalePrice = 25;
    body.note = QStringLiteral("备注");
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        for (int i = 0; i < kCreates; ++i)
            benchmark::DoNotOptimize(await(repo.createSale(body)).id);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    Raw raw(w.path);
    reportAgainstRaw(state, elapsed, [&] {
        return medianMs([&] {
            for (int i = 0; i < kCreates; ++i)
                createDirectly(raw, w.ws.workspaceId(), w.customerId);
        }, 3);
    });
}

void BM_CreateSales_RawSqlite(benchmark::State &state) {
    BenchFixture &w = workspace();
    Raw raw(w.path);
    for (auto _ : state)
        for (int i = 0; i < kCreates; ++i)
            createDirectly(raw, w.ws.workspaceId(), w.customerId);
}

} // namespace

BENCHMARK(BM_GetSalesPage_Repository)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSalesPage_RawSqlite)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSalesPage_WorkerJob)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllSales_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllSales_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllSales_Paired)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CreateSales_Repository)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateSales_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return runBenchmarksOnWorkspace(argc, argv, current); }
