// The audit-log screen's first page in a local workspace of 100,000 "operation_logs" rows: one
// getAuditLogs call is the page's SELECT and its COUNT, unfiltered, with a search text (a
// LIKE over the entity names and notes) and with cascade-only (a LIKE over the data columns).
// Only the workspace, user and time columns are indexed, so the filtered reads scan the
// workspace's log.

#include "dual_mode_workspace.h"
#include "fixtures/bench_workspace_main.h"
#include "repositories/audit_log_repository.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kLogs = 100000;

struct Workspace {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    Workspace() {
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        const qint64 user = ws.userId(), workspace = ws.workspaceId();
        auto seed = [user, workspace](Db &d) {
            std::mt19937 rng(20240305);
            std::uniform_int_distribution<int> second(0, 365 * 24 * 3600);
            const QStringList types{QStringLiteral("product"), QStringLiteral("sale"), QStringLiteral("customer")};
            const QStringList operations{QStringLiteral("CREATE"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
            for (int i = 0; i < kLogs; ++i) {
                const QString time = QDateTime(QDate(2023, 1, 1), QTime(0, 0)).addSecs(second(rng)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // One entry in a hundred carries a cascade record.
                const QString oldData = i % 100 == 0
                                            ? QStringLiteral(R"({"id":%1,"cascade_info":{"operation":"product_cascade_delete"}})").arg(i)
                                            : QStringLiteral(R"({"id":%1,"name":"产品%1","stock":5})").arg(i);
                d.exec(QStringLiteral("INSERT INTO operation_logs (userId, workspaceId, username, operation_type, entity_type, "
                                      "entity_id, entity_name, old_data, new_data, changes, operation_time, note) "
                                      "VALUES (?, ?, 'alice', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {user, workspace, operations.at(i % 3), types.at(i % 3), i, QStringLiteral("产品%1").arg(i), oldData,
                        QStringLiteral(R"({"id":%1,"name":"产品%1","stock":6})").arg(i),
                        QStringLiteral(R"({"stock":{"old":5,"new":6}})"), time,
                        i % 7 == 0 ? QVariant(QStringLiteral("批次_%1").arg(i)) : QVariant()});
            }
        };
        await(DatabaseHelper::instance().transaction(seed));
    }
};

Workspace *current = nullptr;

// state.range(0): 0 unfiltered, 1 a search text, 2 cascade-only.
void BM_FirstPage(benchmark::State &state) {
    AuditLogRepository repo;
    AuditLogFilter filter;
    if (state.range(0) == 1)
        filter.search = QStringLiteral("产品123");
    if (state.range(0) == 2)
        filter.cascadeOnly = true;
    for (auto _ : state) {
        const auto page = await(repo.getAuditLogs(1, 20, filter));
        benchmark::DoNotOptimize(page.total);
    }
}

} // namespace

BENCHMARK(BM_FirstPage)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"filter"})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return runBenchmarksOnWorkspace(argc, argv, current); }
