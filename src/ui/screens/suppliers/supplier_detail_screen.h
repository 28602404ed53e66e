#pragma once

// "<供应商>的对账单": every purchase from one supplier, the goods sent back to it, the money
// remitted to it and refunded by it, with the payable balance, in one or two tables, flat or in
// day groups, filtered by a date range and exported as CSV. Pushed by the supplier's detail
// dialog with the supplier's id and name; the back button closes it.

#include "views/statements/party_statement_screen.h"

class SupplierDetailScreen : public PartyStatementScreen {
    Q_OBJECT
public:
    // `openDateRange` opens the picker (the application's own when empty); tests script it.
    SupplierDetailScreen(qint64 supplierId, QString supplierName, QWidget *parent = nullptr);
    SupplierDetailScreen(qint64 supplierId, QString supplierName, Clock clock, DateRangeOpener openDateRange,
                         QWidget *parent = nullptr);

    qint64 supplierId() const { return partyId(); }
    QString supplierName() const { return partyName(); }
};
