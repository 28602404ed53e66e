#pragma once

// The total sales report's records: every sale and every return as one combined record
// ("type" "销售" or "退货"), sorted by date, filtered by product, customer and day range, and
// summed into the net quantity (the change of stock) and the net amount (sales less returns).

#include "models/records/return.h"
#include "models/records/sale.h"
#include "reports/record_report.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

namespace TotalSalesReport {

// By product name, customer id (`partyId`) and day range, as the record reports filter.
using Filters = RecordReport::Filters;

struct Totals {
    double netQuantity = 0;
    double netAmount = 0;
};

// Sales then returns, each in the order given: "id", "date", "type", "value" (1 / -1),
// "productName", "quantity", "customerId", "totalPrice", "note", "created_at".
QList<Json> combine(const QList<Sale> &sales, const QList<Return> &returns);

// By date, newest first when `descending`; a record whose date is missing or cannot be read
// sorts as 1970-01-01 (and is named on the console). Records of one date keep their order.
void sortByDate(QList<Json> &records, bool descending);

// The records that pass every filter set, in their order. A record without a readable date
// passes only while no date is set.
QList<Json> apply(const QList<Json> &records, const Filters &filters);

// Sales subtract their quantity and add their total; returns add their quantity and subtract
// their total. The amount is rounded to cents after every record; a missing total counts 0.
// The net quantity is exact for the decimals entered.
Totals totals(const QList<Json> &records);

// The record's "date" text, none when absent.
std::optional<QString> dateText(const Json &record);
bool isSale(const Json &record);

} // namespace TotalSalesReport
