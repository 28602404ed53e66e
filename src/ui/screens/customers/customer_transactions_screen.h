#pragma once

// "<客户>的往来记录": everything that passed between the shop and one customer (sales, returns,
// receipts and refunds) as a dealings screen (views/statements/dealings_screen.h). Pushed by the
// customer's detail dialog ("往来记录") with the customer's id and name.

#include "views/statements/dealings_screen.h"

class CustomerTransactionsScreen : public DealingsScreen {
    Q_OBJECT
public:
    CustomerTransactionsScreen(qint64 customerId, QString customerName, QWidget *parent = nullptr);
    // `openDay` opens the single-day picker (the shared one when empty); tests script it.
    CustomerTransactionsScreen(qint64 customerId, QString customerName, Clock clock, DealingsDayOpener openDay,
                               QWidget *parent = nullptr);

    qint64 customerId() const { return _customerId; }
    QString customerName() const { return _customerName; }

private:
    const qint64 _customerId;
    const QString _customerName;
};
