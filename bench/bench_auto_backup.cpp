// The automatic backup on a local workspace of 100,000 records:
//   BM_BackupRun        one backup run: the nine tables gathered, the file encoded and
//                       written, the pruning after it
//   BM_BackupListCold   the backup list over 50 such files, every file read and decoded
//   BM_BackupListWarm   the same list again, the files unchanged since
//   BM_UnchangedCheck   the parts of a run over books unchanged since the newest backup, each
//                       timed apart (median of five): "encode_ms" (the data section's text,
//                       made once for the check and the file alike), "compare_ms" (that text
//                       against the newest file), "write_ms" (the file written from it), and
//                       "decode_check_ms", the check as it was (the file decoded, both sides
//                       encoded again). "check_over_write" is (encode + compare) over
//                       (encode + write).
// BM_BackupRun reports the first run, which writes the file ("written_run_ms"), apart from the
// later ones, which find the books unchanged ("unchanged_run_ms").
// Each reports "stall_ms", the longest wait of the UI event loop during the work (a timer
// asked for every millisecond), next to the time. Run it by hand: build/bench/bench_auto_backup.

#include "backup/auto_backup_service.h"
#include "backup/backup_data_text.h"
#include "backup/workspace_data_file.h"
#include "backup/workspace_overwrite_service.h"
#include "backup_test_support.h"
#include "bench_stall_meter.h"
#include "bench_workspace_file.h"
#include "bench_workspace_main.h"
#include "dual_mode_workspace.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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
    double writtenMs = 0, unchangedMs = 0;
    int unchangedRuns = 0;
    for (auto _ : state) {
        AutoBackupService::resetForTests();
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        const auto outcome = await(AutoBackupService::instance().performBackup());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (outcome.kind == AutoBackupService::RunOutcome::Kind::failed)
            state.SkipWithError("backup failed");
        else if (outcome.kind == AutoBackupService::RunOutcome::Kind::written)
            writtenMs = ms;
        else {
            unchangedMs += ms;
            ++unchangedRuns;
        }
        awaitBackupIdle();
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["written_run_ms"] = writtenMs;
    state.counters["unchanged_run_ms"] = unchangedRuns ? unchangedMs / unchangedRuns : 0;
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

template <typename Work>
double medianMs(Work work) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

void BM_UnchangedCheck(benchmark::State &state) {
    const auto list = await(AutoBackupService::instance().getBackupList());
    if (list.isEmpty()) {
        state.SkipWithError("no backup to compare with");
        return;
    }
    const QString newest = list.first().path;
    const Json data = await(WorkspaceDataFile::gatherData());
    QByteArray text;
    double encodeMs = 0, compareMs = 0, writeMs = 0, decodeMs = 0;
    for (auto _ : state) {
        encodeMs = medianMs([&] { text = BackupDataText::encode(data); });
        compareMs = medianMs([&] {
            if (!BackupDataText::fileHolds(newest, text))
                state.SkipWithError("the newest backup should hold the books");
        });
        const QString copy = current->backups.filePath(QStringLiteral("bench_write.json"));
        writeMs = medianMs([&] {
            QSaveFile file(copy);
            file.open(QIODevice::WriteOnly);
            file.write(BackupDataText::fileText("backupInfo", Json::object(), text));
            file.commit();
        });
        QFile::remove(copy);
        decodeMs = medianMs([&] {
            QFile file(newest);
            file.open(QIODevice::ReadOnly);
            const Json root = JsonUtils::parse(file.readAll());
            benchmark::DoNotOptimize(JsonUtils::dumpUtf8(root["data"]) == JsonUtils::dumpUtf8(data));
        });
    }
    state.counters["encode_ms"] = encodeMs;
    state.counters["compare_ms"] = compareMs;
    state.counters["write_ms"] = writeMs;
    state.counters["decode_check_ms"] = decodeMs;
    state.counters["check_over_write"] = (encodeMs + compareMs) / (encodeMs + writeMs);
}

} // namespace

BENCHMARK(BM_BackupRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnchangedCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BackupListCold)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BackupListWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) { return runBenchmarksOnWorkspace(argc, argv, current); }
