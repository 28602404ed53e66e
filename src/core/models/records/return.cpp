/*
 * Maps returns onto the shared stock record, which does the JSON and row work under the keys given
 * here.
 */
#include "models/records/return.h"

// The final false puts the customer before the date. Callers share this one static table because
// columnsOf compares the address of the keys, not their text.
const StockRecordKeys &Return::keys() {
    static const StockRecordKeys k{"customerId", "customer_id", "returnDate", "return_date", "totalReturnPrice",
                                   "total_return_price", false};
    return k;
}

// Filled by position: date, note and creation time share a type, so swapping two would still
// compile.
Return Return::fromRecord(const StockRecord &r) {
    return Return{r.id, r.userId, r.productName, r.quantity, r.partyId, r.date, r.total, r.note, r.createdAt};
}

StockRecord Return::toRecord() const {
    return StockRecord{id, userId, productName, quantity, customerId, returnDate, totalReturnPrice, note, created_at};
}

Return Return::fromJson(const Json &json) { return fromRecord(StockRecord::fromJson(json, keys())); }

Return Return::fromRow(const Row &row) { return fromRecord(StockRecord::fromRow(row, keys())); }

Json Return::toJson() const { return toRecord().toJson(keys()); }

StockRecordBody ReturnCreate::toBody() const {
    return StockRecordBody{productName, quantity, customerId, returnDate, totalReturnPrice, note};
}

Json ReturnCreate::toJson() const { return toBody().toJson(Return::keys()); }
