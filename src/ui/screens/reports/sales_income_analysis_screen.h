#pragma once

// "销售与进账": for every day and customer, what was sold and taken back against what the
// customer paid and was granted as discount, and the difference still owed.

#include "screens/reports/party_analysis_screen.h"

class SalesIncomeAnalysisScreen : public PartyAnalysisScreen {
    Q_OBJECT
public:
    explicit SalesIncomeAnalysisScreen(QWidget *parent = nullptr);
    // `opener` opens the date-range picker; `clock` gives today and the export time.
    SalesIncomeAnalysisScreen(ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);
};
