// The automatic backup on a local workspace of 100,000 records:
//   BM_BackupRun        one backup run: the nine tables gathered, the file encoded and
//                       written, the pruning after it
//   BM_BackupListCold   the backup list over 50 such files, every file read and decoded
//   BM_BackupListWarm   the same list again, the files unchanged since
// Each reports "stall_ms", the longest wait of the UI event loop during the work (a timer
// asked for every millisecond), next to the time. Run it by hand: build/bench/bench_auto_backup.

#include "backup/auto_backup_service.h"
#include "backup/workspace_overwrite_service.h"
#include "backup_test_support.h"
#include "bench_stall_meter.h"
#include "bench_workspace_file.h"
#include "bench_workspace_main.h"
#include "dual_mode_workspace.h"
#include "test_support.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct BackupBench {
    DualModeWorkspace ws{StorageMode::Local};
    BackupFolder backups;
    QString folder;

    BackupBench() {
        const QString path = DatabaseHelper::instance().databasePath();
        await(DatabaseHelper::instance().database());
        folder = benchFolderOf(path);
        WorkspaceOverwriteService service;
        await(service.overwriteLocal(ws.workspaceId(), makeFile(), OverwriteVariant::import));
        // Kept all: the list below counts 50 files.
        Preferences::instance().setInt(QStringLiteral("auto_backup_max_count_workspace_%1").arg(ws.workspaceId()), 1000);
    }
};

BackupBench *current = nullptr;

void BM_BackupRun(benchmark::State &state) {
    qint64 stall = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        AutoBackupService::resetForTests();
        StallMeter meter;
        if (!await(AutoBackupService::instance().performAutoBackup()))
            state.SkipWithError("backup failed");
        awaitBackupIdle();
        stall = std::max(stall, meter.longestMs());
    }
    const auto list = await(AutoBackupService::instance().getBackupList());
    if (!list.isEmpty())
        bytes = list.first().size;
    state.counters["stall_ms"] = double(stall);
    state.counters["bytes"] = double(bytes);
    state.counters["records"] = 100000;
}

// 50 files: the newest backup copied under 49 more names.
void makeFifty() {
    const auto list = await(AutoBackupService::instance().getBackupList());
    const QString source = list.first().path;
    for (int i = list.size(); i < 50; ++i)
        QFile::copy(source, current->backups.filePath(QStringLiteral("auto_backup_店_20240101_%1.json").arg(i, 6, 10, QLatin1Char('0'))));
}

void BM_BackupListCold(benchmark::State &state) {
    makeFifty();
    qint64 stall = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        AutoBackupService::resetForTests(); // no header read yet
        StallMeter meter;
        count = await(AutoBackupService::instance().getBackupList()).size();
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["files"] = double(count);
    state.counters["stall_ms"] = double(stall);
}

void BM_BackupListWarm(benchmark::State &state) {
    makeFifty();
    AutoBackupService::resetForTests();
    await(AutoBackupService::instance().getBackupList());
    qint64 stall = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        StallMeter meter;
        count = await(AutoBackupService::instance().getBackupList()).size();
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["files"] = double(count);
    state.counters["stall_ms"] = double(stall);
}

} // namespace

BENCHMARK(BM_BackupRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupListCold)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BackupListWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) { return runBenchmarksOnWorkspace(argc, argv, current); }
