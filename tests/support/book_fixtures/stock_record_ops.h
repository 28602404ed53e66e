#pragma once

// Sales, purchases and returns driven through their own repositories in the shape they share,
// so one test can run over all three kinds.

#include "models/api_response.h"
#include "models/records/stock_record.h"
#include "repositories/goods_records/stock_record_kind.h"

#include <QCoroTask>

#include <functional>

struct StockRecordOps {
    QString name; // "sales", "purchases", "returns"
    const StockRecordKind *kind;
    std::function<QCoro::Task<PaginatedResponse<StockRecord>>(int, int)> list;
    std::function<QCoro::Task<StockRecord>(StockRecordBody)> create;
    // The record as stored now, as an edit form opened now holds it (a bare one of that id when
    // there is none).
    std::function<QCoro::Task<StockRecord>(qint64)> current;
    // An edit of the form opened with `opened`.
    std::function<QCoro::Task<StockRecord>(StockRecord opened, StockRecordBody)> updateOpened;
    // A delete of the record as a list showed it.
    std::function<QCoro::Task<>(StockRecord shown)> removeShown;

    // An edit from a form opened right before it (current, then updateOpened).
    QCoro::Task<StockRecord> update(qint64 id, StockRecordBody body) const;
    // A delete from a list read right before it (current, then removeShown).
    QCoro::Task<> remove(qint64 id) const;

    static const StockRecordOps &sales();
    static const StockRecordOps &purchases();
    static const StockRecordOps &returns();
    static const StockRecordOps &named(const QString &name);
};

// A body of the shared shape.
StockRecordBody recordBody(const QString &productName, double quantity, std::optional<qint64> partyId = std::nullopt,
                           std::optional<QString> date = std::nullopt, std::optional<double> total = std::nullopt,
                           std::optional<QString> note = std::nullopt);
