#pragma once

// The customer statement's rows from the records of one load: the customer's sales and
// returns (filtered here) and the incomes the repository has already filtered by customer and
// date texts, ordered by date. The records, lookups and filters are plain values so the
// statement can be built and tested without a screen.

#include "books/statements/statement_rows.h"
#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "repositories/money_records/income_repository.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <optional>

namespace CustomerStatement {

using StatementRows::partyNamesById;
using StatementRows::unitsByProductName;

// The rows of one record. A product no loaded product is named after has the unit "斤"; an
// income with no handler, a handler id below 1 or an unknown one has the employee name "".
Json saleRow(const Sale &sale, const QHash<QString, QString> &units);
Json returnRow(const Return &ret, const QHash<QString, QString> &units);
Json incomeRow(const Income &income, const QHash<qint64, QString> &employees);

// The income list's filter of a load: the customer. The range is kept by buildRows, for incomes
// by the same day rule as for sales and returns.
IncomeFilter incomeFilter(qint64 customerId);

struct Records {
    QList<Product> products;
    QList<Employee> employees;
    QList<Sale> sales;
    QList<Return> returns;
    QList<Income> incomes;
};

// The rows of one load: the sales, then the returns, then the incomes of `customerId` whose day
// lies in the range (with a range, a record without a readable date is left out); sorted by date (newest first when `descending`; a row without a readable
// date counts as `now`).
QList<Json> buildRows(const Records &records, qint64 customerId, const std::optional<DayRange> &range, bool descending,
                      std::chrono::system_clock::time_point now);

} // namespace CustomerStatement
