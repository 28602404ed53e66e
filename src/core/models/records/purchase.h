#pragma once

#include "models/records/stock_record.h"

// A stored purchase: a quantity of one product that came in from a supplier; a negative
// quantity records goods sent back to the supplier.
struct Purchase {
    qint64 id = 0;
    qint64 userId = 0;
    QString productName;
    double quantity = 0;
    std::optional<QString> purchaseDate;
    std::optional<qint64> supplierId;
    std::optional<double> totalPurchasePrice;
    std::optional<QString> note;
    std::optional<QString> created_at;

    static const StockRecordKeys &keys();
    static Purchase fromJson(const Json &json);
    static Purchase fromRow(const Row &row);
    static Purchase fromRecord(const StockRecord &r);
    Json toJson() const;
    StockRecord toRecord() const;
};

// The body of `createPurchase`. A supplier id of 0 means no supplier (stored locally as null).
struct PurchaseCreate {
    QString productName;
    double quantity = 0;
    std::optional<QString> purchaseDate;
    std::optional<qint64> supplierId;
    std::optional<double> totalPurchasePrice;
    std::optional<QString> note;

    Json toJson() const;
    StockRecordBody toBody() const;
};

// The body of `updatePurchase`: the same fields; a null field leaves the stored value, a
// supplier id of 0 clears the stored supplier.
struct PurchaseUpdate : PurchaseCreate {};
