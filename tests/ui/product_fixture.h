#pragma once

// Products stored for the product list tests, in a local file or the fake server's store.

#include "database/database_helper.h"
#include "database/db.h"
#include "dual_mode_workspace.h"
#include "test_support.h"

// A product stored as it stands, past the rules: an id of our own, so a supplier id that names
// no supplier is kept too.
inline qint64 putProduct(DualModeWorkspace &ws, qint64 id, const QString &name, double stock, const QString &unit,
                  std::optional<qint64> supplierId = std::nullopt, std::optional<QString> description = std::nullopt,
                  const QString &created = QStringLiteral("2024-01-01T00:00:00")) {
    Json fields = {{"id", id},
                   {"name", JsonUtils::toStd(name)},
                   {"stock", stock},
                   {"unit", JsonUtils::toStd(unit)},
                   {"version", 1},
                   {"created_at", JsonUtils::toStd(created)},
                   {"updated_at", JsonUtils::toStd(created)}};
    fields["supplierId"] = supplierId ? Json(*supplierId) : Json();
    fields["description"] = description ? Json(JsonUtils::toStd(*description)) : Json();
    return ws.insertRecord(QStringLiteral("products"), fields);
}

// `count` products with the ids from `firstId` on, each named "产品" + (id - 1), at once: one local transaction, or straight into the fake store.
inline void seedProducts(DualModeWorkspace &ws, int count, qint64 firstId = 1) {
    if (ws.isServer()) {
        for (int i = 0; i < count; ++i)
            putProduct(ws, firstId + i, QStringLiteral("产品%1").arg(firstId - 1 + i), 1, QStringLiteral("袋"));
        return;
    }
    const qint64 user = ws.userId(), workspace = ws.workspaceId();
    const auto seed = [user, workspace, count, firstId](Db &d) {
        for (int i = 0; i < count; ++i)
            d.exec(QStringLiteral("INSERT INTO products (id, userId, workspaceId, name, stock, unit, version) "
                                  "VALUES (?, ?, ?, ?, 1, '袋', 1)"),
                   {firstId + i, user, workspace, QStringLiteral("产品%1").arg(firstId - 1 + i)});
    };
    await(DatabaseHelper::instance().transaction(seed));
}

