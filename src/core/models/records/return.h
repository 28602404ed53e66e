#pragma once

#include "models/records/stock_record.h"

// A stored return: a quantity of one product that a customer brought back.
struct Return {
    qint64 id = 0;
    qint64 userId = 0;
    QString productName;
    double quantity = 0;
    std::optional<qint64> customerId;
    std::optional<QString> returnDate;
    std::optional<double> totalReturnPrice;
    std::optional<QString> note;
    std::optional<QString> created_at;

    static const StockRecordKeys &keys();
    static Return fromJson(const Json &json);
    static Return fromRow(const Row &row);
    static Return fromRecord(const StockRecord &r);
    Json toJson() const;
    StockRecord toRecord() const;
};

// The body of `createReturn`. Null fields: no customer, "now", no total, no note.
struct ReturnCreate {
    QString productName;
    double quantity = 0;
    std::optional<qint64> customerId;
    std::optional<QString> returnDate;
    std::optional<double> totalReturnPrice;
    std::optional<QString> note;

    Json toJson() const;
    StockRecordBody toBody() const;
};

// The body of `updateReturn`: the same fields; a null field leaves the stored value.
struct ReturnUpdate : ReturnCreate {};
