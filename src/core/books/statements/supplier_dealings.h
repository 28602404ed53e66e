#pragma once

// A supplier's dealings on the shared dealings machinery (books/statements/dealings.h): purchases and
// returns to the supplier (purchases with a negative quantity), remittances and refunds from
// the supplier (remittances whose amount rounds below 0.00). Unlike a customer's entries, every
// quantity and amount is kept as its magnitude and the kind alone carries the direction, so
// the search never finds a minus sign and an amount sort orders by size.

#include "books/statements/dealings.h"
#include "models/records/purchase.h"
#include "models/records/remittance.h"

namespace SupplierDealings {

struct Sources {
    QList<Purchase> purchases;
    QList<Remittance> remittances;
    QList<Product> products;
    QList<Employee> employees;
};

// The supplier's entries: its purchases, then its remittances, each in read order, unsorted.
// Records of other suppliers and without a supplier are left out.
Dealings::EntryList buildEntries(qint64 supplierId, const Sources &sources);

// "purchase", "return", "remittance" and "remittance_refund" keep exactly their own entries.
bool matchesType(const Dealings::Entry &entry, const QString &selectedType);

// "总计 N 条记录: 采购 a | 退货 b | 汇款 c | 退款 d" over these entries.
QString summaryText(const Dealings::EntryList &entries);

} // namespace SupplierDealings
