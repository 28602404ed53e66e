#pragma once

// Products for the product list tests: stored in a local file or the fake server's store, or
// made as any client makes them.

#include "database/database_helper.h"
#include "database/db.h"
#include "dual_mode_workspace.h"
#include "store_as_left.h"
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

// A product made as any client makes it: a row locally, on a server through the API, which
// hands out the id, the version and the times.
inline qint64 makeProduct(DualModeWorkspace &ws, const QString &name, double stock, const QString &unit,
                          std::optional<qint64> supplierId = std::nullopt, std::optional<QString> description = std::nullopt) {
    Json fields = {{"name", JsonUtils::toStd(name)}, {"stock", stock}, {"unit", JsonUtils::toStd(unit)}, {"version", 1}};
    if (supplierId)
        fields["supplierId"] = *supplierId;
    if (description)
        fields["description"] = JsonUtils::toStd(*description);
    return ws.insertRecord(QStringLiteral("products"), fields);
}

// A product naming a supplier id that only a store keeps as it stands (0, one that is not
// there): see storeAsLeft. Whether the id was kept.
inline bool makeProductAsLeft(DualModeWorkspace &ws, const QString &name, double stock, const QString &unit,
                              qint64 supplierId, std::optional<QString> description, const char *check) {
    Json fields = {{"name", JsonUtils::toStd(name)}, {"stock", stock},         {"unit", JsonUtils::toStd(unit)},
                   {"version", 1},                   {"supplierId", supplierId}};
    if (description)
        fields["description"] = JsonUtils::toStd(*description);
    storeAsLeft(ws, QStringLiteral("products"), fields, {"supplierId"}, check);
    return !ws.againstOtherServer();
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

