// The income screen on a local workspace of 10,500 income records, 1,000 customers and 1,000
// employees: opening it (the three loads, every record read in pages of 10,000, the rows and
// their search texts built once), and one keystroke's search over all of them (seven texts
// per record, the names looked up once per loading). Run with QT_QPA_PLATFORM=offscreen.

#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "fixtures/bench_list_screen.h"
#include "fixtures/bench_workspace_main.h"
#include "screens/money_records/money_list_screen.h"
#include "test_support.h"
#include "widgets/fields/record_search_field.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

constexpr int kIncomes = 10500;
constexpr int kParties = 1000;

QCoro::Task<std::optional<Json>> noDialog(QWidget *, QList<Party>, QList<Employee>, std::optional<MoneyRecordFields>, RecordSave,
                                          std::optional<MoneyEntries>, MoneyListsRead) {
    co_return std::nullopt;
}

struct BenchFixture {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    BenchFixture() {
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        for (const char *table : {"customers", "employees"})
            execNow(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO %2 (id, userId, workspaceId, name) SELECT i, ?, ?, '名字' || i FROM n")
                        .arg(kParties)
                        .arg(QLatin1String(table)),
                    {ws.userId(), ws.workspaceId()});
        // A refund every fifth record, a discount every third, a note every seventh.
        execNow(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO income (userId, workspaceId, incomeDate, customerId, amount, discount, employeeId, "
                    "paymentMethod, note, created_at) SELECT ?, ?, date('2023-01-01', '+' || (i % 365) || ' days'), "
                    "i % %2 + 1, CASE WHEN i % 5 = 0 THEN -(i % 300) ELSE i % 300 + 0.5 END, "
                    "CASE WHEN i % 3 = 0 THEN 2 ELSE 0 END, i % %2 + 1, "
                    "CASE i % 3 WHEN 0 THEN '现金' WHEN 1 THEN '微信转账' ELSE '银行卡' END, "
                    "CASE WHEN i % 7 = 0 THEN '赊账' ELSE NULL END, '2023-01-01T08:00:00.000' FROM n")
                    .arg(kIncomes)
                    .arg(kParties),
                {ws.userId(), ws.workspaceId()});
    }
};

BenchFixture *current = nullptr;

MoneyListScreen *openScreen() {
    return openLoadedScreen<MoneyListScreen>(MoneyList::income, ListScreenOpener::standard(), &noDialog);
}

// Until every record is listed with its count and search ready (see benchOpenRecordList).
void BM_OpenIncome(benchmark::State &state) {
    benchOpenRecordList<MoneyListScreen>(state, kIncomes, MoneyList::income, ListScreenOpener::standard(), &noDialog);
}

void BM_SearchOneKeystroke(benchmark::State &state) {
    MoneyListScreen *screen = openScreen();
    benchKeystrokes(state, screen->searchField()->edit(), screen->shownRecords(),
                    {QStringLiteral("名字1 微"), QStringLiteral("名字1 微信")});
    delete screen;
}

BENCHMARK(BM_OpenIncome)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchOneKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksOnWorkspace<BenchFixture, QApplication>(argc, argv, current);
}
