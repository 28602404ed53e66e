/*
 * Converts purchases to and from StockRecord, which does the JSON and row work under the names in
 * `keys()`.
 */
#include "models/records/purchase.h"

const StockRecordKeys &Purchase::keys() {
    static const StockRecordKeys k{"supplierId", "supplier_id", "purchaseDate", "purchase_date", "totalPurchasePrice",
                                   "total_purchase_price", true};
    return k;
}

Purchase Purchase::fromRecord(const StockRecord &r) {
    // Purchase declares the date before the supplier, so `date` precedes `partyId` here, while
    // `toRecord` and `toBody` pass the supplier first.
    return Purchase{r.id, r.userId, r.productName, r.quantity, r.date, r.partyId, r.total, r.note, r.createdAt};
}

StockRecord Purchase::toRecord() const {
    return StockRecord{id, userId, productName, quantity, supplierId, purchaseDate, totalPurchasePrice, note, created_at};
}

Purchase Purchase::fromJson(const Json &json) { return fromRecord(StockRecord::fromJson(json, keys())); }

Purchase Purchase::fromRow(const Row &row) { return fromRecord(StockRecord::fromRow(row, keys())); }

Json Purchase::toJson() const { return toRecord().toJson(keys()); }

// Passes none on as none and a supplier id of 0 as 0, so the two stay distinct in the body.
StockRecordBody PurchaseCreate::toBody() const {
    return StockRecordBody{productName, quantity, supplierId, purchaseDate, totalPurchasePrice, note};
}

Json PurchaseCreate::toJson() const { return toBody().toJson(Purchase::keys()); }
