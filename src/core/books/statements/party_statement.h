#pragma once

// A party's statement rows from the records of one load, for either party: a customer's sales,
// returns and incomes (the repository has already filtered the incomes by customer), or a
// supplier's purchases (a negative quantity is a return to the supplier) and remittances (an
// amount below 0.00 is a refund from the supplier); kept by party and calendar day, ordered by
// date. The two differ only in their records and their signs: the customer's rows keep the
// signs as stored and the receipts' discounts, the supplier's hold magnitudes (the type
// carries the direction) and no discount. The records, lookups and filters are plain values so
// a statement can be built and tested without a screen; the sums are StatementRows'.

#include "books/statements/statement_rows.h"
#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/purchase.h"
#include "models/records/remittance.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "repositories/money_records/income_repository.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <optional>

namespace PartyStatement {

using StatementRows::Counterparty;

// The rows of one record. A product no loaded product is named after has the unit "斤"; an
// income or a remittance with no handler, a handler id below 1 or an unknown one has the
// employee name "".
Json saleRow(const Sale &sale, const QHash<QString, QString> &units);
Json returnRow(const Return &ret, const QHash<QString, QString> &units);
Json incomeRow(const Income &income, const QHash<qint64, QString> &employees);
Json purchaseRow(const Purchase &purchase, const QHash<QString, QString> &units);
Json remittanceRow(const Remittance &remittance, const QHash<qint64, QString> &employees);

// The income list's filter of a customer's load: the customer. The range is kept by buildRows,
// for incomes by the same day rule as for sales and returns.
IncomeFilter incomeFilter(qint64 customerId);

// The records of one load: a customer's statement reads the sales, returns and incomes, a
// supplier's the purchases and remittances; the other party's lists are not read.
struct Records {
    QList<Product> products;
    QList<Employee> employees;
    QList<Sale> sales;
    QList<Return> returns;
    QList<Income> incomes;
    QList<Purchase> purchases;
    QList<Remittance> remittances;
};

// The rows of one load: the goods records, then the money records, of the party `partyId`
// whose day lies in the range, sorted by date (newest first when `descending`; a row without a
// readable date counts as `now`). Under a range a record without a readable date is left out;
// one whose date is written but unreadable is named on the console.
QList<Json> buildRows(Counterparty party, const Records &records, qint64 partyId, const std::optional<DayRange> &range,
                      bool descending, std::chrono::system_clock::time_point now);

} // namespace PartyStatement
