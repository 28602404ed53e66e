#pragma once

#include "models/records/stock_record.h"

// A stored sale: a quantity of one product that left the shop to a customer.
struct Sale {
    qint64 id = 0;
    qint64 userId = 0;
    QString productName;
    double quantity = 0;
    std::optional<qint64> customerId;
    std::optional<QString> saleDate;
    std::optional<double> totalSalePrice;
    std::optional<QString> note;
    std::optional<QString> created_at;

    static const StockRecordKeys &keys();
    static Sale fromJson(const Json &json);
    static Sale fromRow(const Row &row);
    static Sale fromRecord(const StockRecord &r);
    Json toJson() const;
    StockRecord toRecord() const;
};

// The body of `createSale`. Null fields: no customer, "now", no total, no note.
struct SaleCreate {
    QString productName;
    double quantity = 0;
    std::optional<qint64> customerId;
    std::optional<QString> saleDate;
    std::optional<double> totalSalePrice;
    std::optional<QString> note;

    Json toJson() const;
    StockRecordBody toBody() const;
};

// The body of `updateSale`: the same fields; a null field leaves the stored value.
struct SaleUpdate : SaleCreate {};
