#pragma once

// The supplier statement's rows from the records of one load: the supplier's purchases
// (a negative quantity is a return to the supplier) and remittances (an amount below 0.00 is a
// refund from the supplier), kept by supplier and calendar day, ordered by date, and the four
// sums with the payable balance. Plain values, so the statement is built and tested without a
// screen.

#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/purchase.h"
#include "models/records/remittance.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <optional>

namespace SupplierStatement {

// The rows of one record, amounts and quantities as magnitudes (the type carries the sign). A
// product no loaded product is named after has the unit "斤"; a remittance with no handler, a
// handler id below 1 or an unknown one has the employee name "".
Json purchaseRow(const Purchase &purchase, const QHash<QString, QString> &units);
Json remittanceRow(const Remittance &remittance, const QHash<qint64, QString> &employees);

struct Records {
    QList<Product> products;
    QList<Employee> employees;
    QList<Purchase> purchases;
    QList<Remittance> remittances;
};

// The rows of one load: the purchases, then the remittances, of `supplierId` whose day lies in
// the range, sorted by date (newest first when `descending`; a row without a readable date
// counts as `now`). Under a range a record without a readable date is left out; one whose date
// is written but unreadable is named on the console.
QList<Json> buildRows(const Records &records, qint64 supplierId, const std::optional<DayRange> &range, bool descending,
                      std::chrono::system_clock::time_point now);

// The statement's figures: each sum rounded to the cent after every addition, the balance
// purchases - returns - remittances + refunds (positive: the shop owes the supplier).
struct Summary {
    double totalPurchases = 0;
    double totalReturns = 0;
    double totalRemittances = 0;
    double totalRefunds = 0;
    double balance = 0;
};
Summary calculateSummary(const QList<Json> &rows);

} // namespace SupplierStatement
