// The workspace data file's two heavy paths on a local workspace of 100,000 records:
//   BM_OverwriteLocal    the overwriting import of a 100,000-row file (counts, deletes, every
//                        insert with its id maps and coercions, the audit entry, one commit)
//   BM_OverwriteRawSqlite the same DELETEs and INSERTs with the same values, run directly with
//                        sqlite3 in one transaction on a second connection, as the floor
//   BM_GatherAndEncode   every record read through the repositories and written as the file's
//                        compact text
// Each runs a few iterations only; run it by hand: build/bench/bench_workspace_data.

#include "backup/workspace_data_file.h"
#include "backup/workspace_overwrite_service.h"
#include "dual_mode_workspace.h"
#include "fixtures/bench_workspace_file.h"
#include "fixtures/bench_workspace_main.h"
#include "services/preferences.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

namespace {

// Filled once before the benchmarks run. `ws` is declared first, so the local workspace exists
// when the constructor asks for its database path, and `file` stays whole afterwards because both
// overwriting benchmarks read it.
struct BenchWorkspace {
    DualModeWorkspace ws{StorageMode::Local};
    Json file = makeFile();
    QString path;
    QString folder;

    BenchWorkspace() {
        path = DatabaseHelper::instance().databasePath();
        await(DatabaseHelper::instance().database());
        // Copied by runBenchmarksOnWorkspace while this object is alive, so that the folder can be
        // removed after the workspace has closed.
        folder = benchFolderOf(path);
        // This first import fills the workspace, so every timed overwrite has 100,000 rows to
        // replace and BM_GatherAndEncode has data even when it is run alone.
        WorkspaceOverwriteService service;
        await(service.overwriteLocal(ws.workspaceId(), file, OverwriteVariant::import));
    }
};

// Points at the workspace only while runBenchmarksOnWorkspace runs the benchmarks, and is null
// before and after.
BenchWorkspace *current = nullptr;

void BM_OverwriteLocal(benchmark::State &state) {
    BenchWorkspace &w = *current;
    WorkspaceOverwriteService service;
    for (auto _ : state) {
        state.PauseTiming();
        Json file = w.file; // the copy is the caller's, not the run's
        state.ResumeTiming();
        // Moving gives up the untimed copy, so no second copy of 100,000 rows is timed and
        // `w.file` remains for the next iteration.
        await(service.overwriteLocal(w.ws.workspaceId(), std::move(file), OverwriteVariant::import));
    }
    state.counters["rows"] = 100000;
}

// The same statements with the same values on a second connection, values bound from lists
// made before the clock starts. Written to another workspace id of the same file, so the
// tables are as large as for the service.
void BM_OverwriteRawSqlite(benchmark::State &state) {
    BenchWorkspace &w = *current;
    struct Table {
        QByteArray insert;
        std::vector<std::vector<QVariant>> rows;
    };
    // No supplier, customer or employee id is mapped for this workspace: the rows carry the file's
    // own ids, while SQLite assigns the ids of the inserted rows.
    const qint64 user = w.ws.userId(), workspace = 999999;
    const QVariant now = QStringLiteral("2024-06-01T09:30:00.000");
    std::vector<Table> tables;
    // Following kRows puts the tables that others refer to first, so suppliers, customers and
    // employees are inserted before the records that name them.
    for (const auto &[name, count] : kRows) {
        const QString t = QString::fromLatin1(name);
        Table table;
        for (const Json &row : w.file[name]) {
            // Only text may be null in the file, for instance every product's description; it
            // becomes an invalid QVariant and is later bound as NULL. The two lambdas below
            // convert without a null test, so the columns read through them must hold a number in
            // every row.
            const auto s = [&row](const char *k) { return row[k].is_null() ? QVariant() : QVariant(JsonUtils::toQString(row[k].get<std::string>())); };
            const auto n = [&row](const char *k) { return QVariant(row[k].get<double>()); };
            const auto id = [&row](const char *k) { return QVariant(row[k].get<qint64>()); };
            if (t == "suppliers" || t == "customers" || t == "employees") {
                table.insert = "INSERT INTO " + QByteArray(name) + " (userId, workspaceId, name, note, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)";
                table.rows.push_back({user, workspace, s("name"), s("note"), now, now});
            } else if (t == "products") {
                // The version is the literal 1 in the SQL, not the file's 3, so ten columns take
                // nine bound values. In each branch the order of the values must match the
                // placeholders.
                table.insert = "INSERT INTO products (userId, workspaceId, name, description, stock, unit, supplierId, version, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)";
                table.rows.push_back({user, workspace, s("name"), s("description"), n("stock"), s("unit"), id("supplierId"), now, now});
            } else if (t == "income") {
                table.insert = "INSERT INTO income (userId, workspaceId, incomeDate, customerId, amount, discount, employeeId, paymentMethod, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
                table.rows.push_back({user, workspace, s("incomeDate"), id("customerId"), n("amount"), n("discount"), id("employeeId"), s("paymentMethod"), s("note"), now});
            } else if (t == "remittance") {
                table.insert = "INSERT INTO remittance (userId, workspaceId, remittanceDate, supplierId, amount, employeeId, paymentMethod, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
                table.rows.push_back({user, workspace, s("remittanceDate"), id("supplierId"), n("amount"), id("employeeId"), s("paymentMethod"), s("note"), now});
            } else {
                // Purchases, sales and returns share one shape and differ in three column names,
                // which serve both as JSON keys and as SQL columns. For "returns" they are
                // returnDate, customerId and totalReturnPrice.
                const char *date = t == "purchases" ? "purchaseDate" : t == "sales" ? "saleDate" : "returnDate";
                const char *party = t == "purchases" ? "supplierId" : "customerId";
                const char *price = t == "purchases" ? "totalPurchasePrice" : t == "sales" ? "totalSalePrice" : "totalReturnPrice";
                table.insert = "INSERT INTO " + QByteArray(name) + " (userId, workspaceId, productName, quantity, " + date + ", " + party + ", " + price + ", note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
                table.rows.push_back({user, workspace, s("productName"), n("quantity"), s(date), id(party), n(price), s("note"), now});
            }
        }
        tables.push_back(std::move(table));
    }

    sqlite3 *db = nullptr;
    // Opened before the timed loop and without the create flag, so a wrong path cannot produce a
    // new, empty database.
    sqlite3_open_v2(w.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        // Takes the write lock at the start instead of at the first DELETE, and keeps all the
        // statements up to COMMIT in one transaction.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Deletes run in the reverse of the insert order, from remittance back to suppliers, so
        // referring rows go before the rows they name. The first pass finds nothing under this
        // workspace id; each later one removes the 100,000 rows committed by the pass before.
        for (auto it = std::rbegin(kRows); it != std::rend(kRows); ++it) {
            const QByteArray sql = "DELETE FROM " + QByteArray(it->first) + " WHERE workspaceId = ?";
            sqlite3_stmt *del = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &del, nullptr);
            sqlite3_bind_int64(del, 1, workspace);
            sqlite3_step(del);
            sqlite3_finalize(del);
        }
        for (const Table &table : tables) {
            sqlite3_stmt *stmt = nullptr;
            // Prepared once per table and reused for its rows, so the 40,000 sales cost one parse
            // of the SQL.
            sqlite3_prepare_v2(db, table.insert.constData(), -1, &stmt, nullptr);
            for (const auto &values : table.rows) {
                // A stepped statement must be reset before it can be bound again. Reset keeps the
                // old bindings, but the loop below overwrites every one of them.
                sqlite3_reset(stmt);
                for (int i = 0; i < int(values.size()); ++i) {
                    const QVariant &v = values[i];
                    // Tested first because an invalid QVariant would otherwise fall through to the
                    // integer branch and be stored as 0. Parameters count from 1, hence `i + 1`.
                    if (v.isNull())
                        sqlite3_bind_null(stmt, i + 1);
                    else if (v.typeId() == QMetaType::Double)
                        sqlite3_bind_double(stmt, i + 1, v.toDouble());
                    else if (v.typeId() == QMetaType::QString) {
                        const QByteArray text = v.toString().toUtf8();
                        // `text` is destroyed at the end of this block, before sqlite3_step runs,
                        // so SQLite has to make its own copy.
                        sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    } else
                        sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                }
                sqlite3_step(stmt);
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    state.counters["rows"] = 100000;
}

void BM_GatherAndEncode(benchmark::State &state) {
    BenchWorkspace &w = *current;
    const WorkspaceDataFile::Source source{w.ws.username(), QStringLiteral("店"), w.ws.workspaceKey()};
    qint64 bytes = 0;
    for (auto _ : state) {
        Json data = await(WorkspaceDataFile::gatherData());
        const QByteArray text =
            WorkspaceDataFile::encode("exportInfo", WorkspaceDataFile::exportInfo(source, std::chrono::system_clock::now()),
                                      std::move(data));
        // Kept outside the loop so that the counter can report the size of the last encoded text.
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = double(bytes);
}

} // namespace

// The fixed count of 3 stops the library from choosing its own number of iterations. The
// benchmarks normally run in the order registered here, so BM_GatherAndEncode then reads from
// tables that also hold the rows of workspace 999999.
BENCHMARK(BM_OverwriteLocal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OverwriteRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GatherAndEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return runBenchmarksOnWorkspace(argc, argv, current); }
