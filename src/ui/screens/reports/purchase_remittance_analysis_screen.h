#pragma once

// "采购与汇款": for every day and supplier, what was bought (returns to the supplier included)
// against what was remitted, and the difference still owed.

#include "screens/reports/party_analysis_screen.h"

class PurchaseRemittanceAnalysisScreen : public PartyAnalysisScreen {
    Q_OBJECT
public:
    explicit PurchaseRemittanceAnalysisScreen(QWidget *parent = nullptr);
    // `opener` opens the date-range picker; `clock` gives today and the export time.
    PurchaseRemittanceAnalysisScreen(ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);
};
