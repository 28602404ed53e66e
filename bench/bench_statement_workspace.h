#pragma once

// The local workspace of the statement benchmarks: `rows` rows of one party spread over 2023,
// three in five of them goods records and two money records, stored straight into the
// database in one job on its worker.

#include "bench_workspace_main.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "test_support.h"

#include <QDate>

struct StatementWorkspace {
    DualModeWorkspace ws{StorageMode::Local};
    QString folder;

    // `goods` and `money` store row `i` of the day `date`:
    // void(Db &, qint64 userId, qint64 workspaceId, int i, const QString &date).
    template <typename Goods, typename Money>
    StatementWorkspace(int rows, Goods goods, Money money) {
        folder = benchFolderOf(DatabaseHelper::instance().databasePath());
        const qint64 user = ws.userId(), workspace = ws.workspaceId();
        auto seed = [=](Db &d) {
            for (int i = 0; i < rows; ++i) {
                const QString date = QDate(2023, 1, 1).addDays(i % 365).toString(Qt::ISODate);
                if (i % 5 < 3)
                    goods(d, user, workspace, i, date);
                else
                    money(d, user, workspace, i, date);
            }
        };
        await(DatabaseHelper::instance().run(seed));
    }
};
