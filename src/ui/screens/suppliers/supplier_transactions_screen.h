#pragma once

// "<供应商>的往来记录": everything that passed between the shop and one supplier (purchases,
// returns to the supplier, remittances and refunds) as a dealings screen
// (views/statements/dealings_screen.h), amounts and quantities as magnitudes with the kind carrying the
// direction. Pushed by the supplier list's "往来记录" with the supplier's id and name.

#include "views/statements/dealings_screen.h"

class SupplierTransactionsScreen : public DealingsScreen {
    Q_OBJECT
public:
    SupplierTransactionsScreen(qint64 supplierId, const QString &supplierName, QWidget *parent = nullptr);
    // `openDay` opens the single-day picker (the shared one when empty); tests script it.
    SupplierTransactionsScreen(qint64 supplierId, const QString &supplierName, Clock clock, DealingsDayOpener openDay,
                               QWidget *parent = nullptr);

    qint64 supplierId() const { return _supplierId; }
    QString supplierName() const { return _supplierName; }

private:
    const qint64 _supplierId;
    const QString _supplierName;
};
