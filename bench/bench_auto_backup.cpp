// The automatic backup on a local workspace of 100,000 records, as the user meets it: each run
// timed whole, from the call the timer or the button makes to its outcome (the workspace's
// record, the nine tables gathered, the data section encoded, the newest backup compared, the
// file written), while the window's thread keeps drawing a frame of text every 16 ms.
//
//   BM_BackupRun        written and unchanged runs in turn, five of each, medians:
//                       "written_run_ms" (the books changed since the newest backup: a file),
//                       "unchanged_run_ms" (the same books again: no file),
//                       "first_unchanged_run_ms", an unchanged run of a service that has run
//                       nothing yet, as after the program's start (the launch backup: the books
//                       read, the newest backup known by the note an earlier run kept, not
//                       opened), and "unnoted_first_unchanged_run_ms", the same without that
//                       note (the first start after an upgrade: the newest file read once, its
//                       header and digest together). The folder holds the newest backup alone
//                       before each written run and each first run (a first run reads the header
//                       of every file it has no note of whole). "unchanged_over_written",
//                       "first_unchanged_over_written" and "unnoted_first_unchanged_over_written"
//                       are their ratios; "stall_ms" the longest wait of the window's thread over
//                       all runs.
//   BM_UnchangedCheck   the parts of a run that reads the books, each timed apart (median of
//                       five): "gather_ms" (the nine tables), "encode_ms" (the data section's
//                       text), "compare_ms" (that text against the newest file), "digest_ms"
//                       (the newest file's data section digested), "write_ms" (the file
//                       written), "decode_check_ms" (the check of an earlier version: the file
//                       decoded, both sides encoded again). "check_over_write" is (gather +
//                       encode + compare) over (gather + encode + write): a run that must read
//                       the books against one that writes them.
//   BM_BackupListCold   the backup list over 50 such files, every file read and decoded
//   BM_BackupListWarm   the same list again, the files unchanged since
// Run it by hand: build/bench/bench_auto_backup.

#include "backup/auto_backup_service.h"
#include "backup/backup_data_text.h"
#include "backup/workspace_data_file.h"
#include "backup/workspace_overwrite_service.h"
#include "backup_test_support.h"
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "fixtures/bench_stall_meter.h"
#include "fixtures/bench_workspace_file.h"
#include "fixtures/bench_workspace_main.h"
#include "services/preferences.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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

// The window's thread as it is while the user waits: the lines of the backup screen that move
// (the countdown, the last backup, the count) drawn again every 16 ms.
class DrawnFrames {
public:
    DrawnFrames() : _frame(800, 96, QImage::Format_ARGB32_Premultiplied) {
        _timer.setInterval(16);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            _frame.fill(Qt::white);
            QPainter painter(&_frame);
            ++_count;
            painter.drawText(QPointF(16, 24), QStringLiteral("下次备份：%1 分钟 %2 秒").arg(_count / 60 % 15).arg(_count % 60));
            painter.drawText(QPointF(16, 52), QStringLiteral("上次备份：刚刚"));
            painter.drawText(QPointF(16, 80), QStringLiteral("当前有 %1 个备份").arg(_count % 20));
        });
        _timer.start();
    }

private:
    QImage _frame;
    QTimer _timer;
    int _count = 0;
};

double medianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run as the timer starts it, timed whole; the pruning after it is waited for apart.
AutoBackupService::RunOutcome timedRun(double &ms, qint64 &stall) {
    StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    const auto outcome = await(AutoBackupService::instance().performBackup());
    ms = double(timer.nsecsElapsed()) / 1e6;
    stall = std::max(stall, meter.longestMs());
    awaitBackupIdle();
    return outcome;
}

// The newest backup alone left in the folder: every run below lists the same files, and a
// service that has run nothing yet reads one file's header, not one per earlier run.
void keepOnlyTheNewest() {
    const auto list = await(AutoBackupService::instance().getBackupList());
    for (qsizetype i = 1; i < list.size(); ++i)
        QFile::remove(list.at(i).path);
}

// Changes one customer's note, so that the next run finds the books changed.
void changeTheBooks(int turn) {
    execNow(QStringLiteral("UPDATE customers SET note = ? WHERE id = (SELECT MIN(id) FROM customers WHERE workspaceId = ?)"),
            {QStringLiteral("改动 %1").arg(turn), current->ws.workspaceId()});
}

void BM_BackupRun(benchmark::State &state) {
    using Kind = AutoBackupService::RunOutcome::Kind;
    DrawnFrames frames;
    std::vector<double> written, unchanged, firstUnchanged, unnotedFirstUnchanged;
    qint64 stall = 0, bytes = 0;
    int turn = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 5; ++pair) {
            keepOnlyTheNewest();
            changeTheBooks(++turn);
            double ms = 0;
            if (timedRun(ms, stall).kind != Kind::written)
                state.SkipWithError("a run over changed books wrote no file");
            written.push_back(ms);
            if (timedRun(ms, stall).kind != Kind::unchanged)
                state.SkipWithError("a run over the same books wrote a file");
            unchanged.push_back(ms);
            keepOnlyTheNewest();
            AutoBackupService::resetForTests(); // as after a start: nothing known of the books
            if (timedRun(ms, stall).kind != Kind::unchanged)
                state.SkipWithError("a first run over the same books wrote a file");
            firstUnchanged.push_back(ms);
            Preferences::instance().remove(current->ws.workspaceKey().preferenceKey(QStringLiteral("auto_backup_newest_file")));
            AutoBackupService::resetForTests();
            if (timedRun(ms, stall).kind != Kind::unchanged)
                state.SkipWithError("a first run without a note wrote a file");
            unnotedFirstUnchanged.push_back(ms);
        }
    }
    const auto list = await(AutoBackupService::instance().getBackupList());
    if (!list.isEmpty())
        bytes = list.first().size;
    const double writtenMs = medianOf(written);
    state.counters["written_run_ms"] = writtenMs;
    state.counters["unchanged_run_ms"] = medianOf(unchanged);
    state.counters["first_unchanged_run_ms"] = medianOf(firstUnchanged);
    state.counters["unchanged_over_written"] = medianOf(unchanged) / writtenMs;
    state.counters["first_unchanged_over_written"] = medianOf(firstUnchanged) / writtenMs;
    state.counters["unnoted_first_unchanged_run_ms"] = medianOf(unnotedFirstUnchanged);
    state.counters["unnoted_first_unchanged_over_written"] = medianOf(unnotedFirstUnchanged) / writtenMs;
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
    DrawnFrames frames;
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
    DrawnFrames frames;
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
    return medianOf(times);
}

void BM_UnchangedCheck(benchmark::State &state) {
    const auto list = await(AutoBackupService::instance().getBackupList());
    if (list.isEmpty()) {
        state.SkipWithError("no backup to compare with");
        return;
    }
    const QString newest = list.first().path;
    Json data;
    QByteArray text;
    double gatherMs = 0, encodeMs = 0, compareMs = 0, digestMs = 0, writeMs = 0, decodeMs = 0;
    for (auto _ : state) {
        gatherMs = medianMs([&] { data = await(WorkspaceDataFile::gatherData()); });
        encodeMs = medianMs([&] { text = BackupDataText::encode(data); });
        compareMs = medianMs([&] {
            if (!BackupDataText::fileHolds(newest, text))
                state.SkipWithError("the newest backup should hold the books");
        });
        digestMs = medianMs([&] { benchmark::DoNotOptimize(BackupDataText::fileDigest(newest)); });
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
    state.counters["gather_ms"] = gatherMs;
    state.counters["encode_ms"] = encodeMs;
    state.counters["compare_ms"] = compareMs;
    state.counters["digest_ms"] = digestMs;
    state.counters["write_ms"] = writeMs;
    state.counters["decode_check_ms"] = decodeMs;
    state.counters["check_over_write"] = (gatherMs + encodeMs + compareMs) / (gatherMs + encodeMs + writeMs);
}

} // namespace

BENCHMARK(BM_BackupRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnchangedCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BackupListCold)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BackupListWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksOnWorkspace<BackupBench, QGuiApplication>(argc, argv, current);
}
