/*
 * Maps sales onto the shared stock record and back; reading, writing and key order are decided
 * there from the table in keys().
 */
#include "models/records/sale.h"

const StockRecordKeys &Sale::keys() {
    static const StockRecordKeys k{"customerId", "customer_id", "saleDate", "sale_date", "totalSalePrice",
                                   "total_sale_price", false};
    return k;
}

Sale Sale::fromRecord(const StockRecord &r) {
    return Sale{r.id, r.userId, r.productName, r.quantity, r.partyId, r.date, r.total, r.note, r.createdAt};
}

// Values go by position and must follow the field order of StockRecord; id and userId have the
// same type, so a swap would compile.
StockRecord Sale::toRecord() const {
    return StockRecord{id, userId, productName, quantity, customerId, saleDate, totalSalePrice, note, created_at};
}

Sale Sale::fromJson(const Json &json) { return fromRecord(StockRecord::fromJson(json, keys())); }

Sale Sale::fromRow(const Row &row) { return fromRecord(StockRecord::fromRow(row, keys())); }

Json Sale::toJson() const { return toRecord().toJson(keys()); }

// No id or creation time goes into a body. Fields that are none are dropped later by
// StockRecordBody::toJson.
StockRecordBody SaleCreate::toBody() const {
    return StockRecordBody{productName, quantity, customerId, saleDate, totalSalePrice, note};
}

Json SaleCreate::toJson() const { return toBody().toJson(Sale::keys()); }
