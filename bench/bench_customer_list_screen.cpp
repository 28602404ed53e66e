// The customer list on a local workspace of 100,000 customers: the time from opening the
// screen to its first rows (the load, the search texts, the sort by pinyin and the letter
// index), and the filter pass that runs on every keystroke of the search field, alone (core)
// and through the screen (with the model reset).
//
// Runs offscreen: QT_QPA_PLATFORM=offscreen ./bench_customer_list

#include "books/entity_list_core.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "fixtures/bench_list_screen.h"
#include "fixtures/bench_workspace_main.h"
#include "repositories/parties/customer_repository.h"
#include "screens/customers/customer_screen.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kCustomers = 100000;

// Names as a shop's customer list holds them: a surname and one or two given-name characters,
// some with a shop suffix or Latin letters, some notes.
struct BenchFixture {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    BenchFixture() {
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        const qint64 user = ws.userId(), workspace = ws.workspaceId();
        const auto seed = [user, workspace](Db &d) {
            const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁");
            const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂文华红梅玉兵建国志波宇鑫浩宏海峰林");
            const QStringList suffixes{QString(), QString(), QStringLiteral("农资店"), QStringLiteral(" Farm"), QStringLiteral("2号")};
            std::mt19937 rng(20240305);
            auto pick = [&rng](const QString &pool) { return pool.at(std::uniform_int_distribution<qsizetype>(0, pool.size() - 1)(rng)); };
            for (int i = 0; i < kCustomers; ++i) {
                QString name(pick(surnames));
                for (int k = std::uniform_int_distribution<int>(1, 2)(rng); k > 0; --k)
                    name += pick(given);
                name += suffixes.at(i % suffixes.size()) + QString::number(i);
                const QVariant note = i % 4 == 0 ? QVariant(QStringLiteral("老客户，常买化肥")) : QVariant();
                d.exec(QStringLiteral("INSERT INTO customers (userId, workspaceId, name, note, created_at, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {user, workspace, name, note, QStringLiteral("2024-01-01T08:00:00.000"),
                        QStringLiteral("2024-01-02T08:00:00.000")});
            }
        };
        await(DatabaseHelper::instance().transaction(seed));
    }
};

BenchFixture *current = nullptr;

// Opening the screen until its first rows are in the model.
void BM_CustomerScreen_FirstRows(benchmark::State &state) { benchFirstRows<CustomerScreen>(state, kCustomers, 300); }
BENCHMARK(BM_CustomerScreen_FirstRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The filter pass of one keystroke without widgets: filter the rows kept in order, then the
// letter index.
void BM_FilterPass_Core(benchmark::State &state) {
    CustomerRepository repository;
    EntitySortKeys keys;
    SortedEntities<Customer> sorted(partySearchTexts);
    sorted.setRecords(await(repository.getAllCustomers()), QStringLiteral("name"), true, keys);
    const QStringList typed{QStringLiteral("张"), QStringLiteral("张伟"), QStringLiteral("farm"), QString()};
    int i = 0;
    for (auto _ : state) {
        const QList<Customer> rows = sorted.filtered(EntityFilter{typed.at(i++ % typed.size())});
        const LetterIndex index = buildLetterIndex(rows, QStringLiteral("name"), keys);
        benchmark::DoNotOptimize(index.letters.size());
    }
}
BENCHMARK(BM_FilterPass_Core)->Unit(benchmark::kMillisecond);

// A sort choice (or a load): every row ordered by pinyin, the keys already cached.
void BM_SortByName(benchmark::State &state) {
    CustomerRepository repository;
    EntitySortKeys keys;
    SortedEntities<Customer> sorted(partySearchTexts);
    sorted.setRecords(await(repository.getAllCustomers()), QStringLiteral("name"), true, keys);
    bool ascending = false;
    for (auto _ : state) {
        sorted.setOrder(QStringLiteral("name"), ascending, keys);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

// One keystroke in the screen's search field: the filter pass and the model's reset.
void BM_FilterPass_Screen(benchmark::State &state) {
    CustomerScreen screen;
    QSignalSpy loads(&screen, &CustomerScreen::loadFinished);
    waitForLoad(loads, 1);
    benchKeystrokes(state, screen.findChild<RecordSearchField *>()->edit(), screen.model(),
                    {QStringLiteral("张"), QStringLiteral("张伟"), QStringLiteral("farm"), QString()});
}
BENCHMARK(BM_FilterPass_Screen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current);
}
