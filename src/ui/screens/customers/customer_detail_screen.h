#pragma once

// "<客户>的对账单": every sale to one customer, the customer's returns, the money received from
// the customer and paid back, with the receivable balance, in one or two tables, flat or in day
// groups, filtered by a date range and exported as CSV. Pushed by the customer's detail dialog
// with the customer's id and name.

#include "views/statements/party_statement_screen.h"

class CustomerDetailScreen : public PartyStatementScreen {
    Q_OBJECT
public:
    // `openDateRange` opens the picker (the application's own when empty); tests script it.
    CustomerDetailScreen(qint64 customerId, QString customerName, QWidget *parent = nullptr);
    CustomerDetailScreen(qint64 customerId, QString customerName, Clock clock, DateRangeOpener openDateRange,
                         QWidget *parent = nullptr);

    qint64 customerId() const { return partyId(); }
    QString customerName() const { return partyName(); }
};
