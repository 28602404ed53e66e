#pragma once

#include "models/records/income.h"
#include "screens/money_records/money_list_screen.h"

// Money received from customers and paid back to them (route "/income"): the money list of
// income, a negative amount being a refund ("退款") and any other a receipt ("收款"), recorded,
// corrected and deleted through IncomeDialog and IncomeRepository, each opening in the record
// detail dialog in teal.
class IncomeScreen : public MoneyListScreen {
    Q_OBJECT
public:
    explicit IncomeScreen(ListScreenOpener opener = ListScreenOpener::standard(),
                          MoneyDialogOpener dialog = openIncomeDialog, Clock clock = systemClock(),
                          QWidget *parent = nullptr);

    // What sets the income list apart, with its calls bound to repositories of their own.
    static MoneyListKind listKind();

    // The real income dialog.
    static QCoro::Task<std::optional<Json>> openIncomeDialog(QWidget *context, QList<Party> customers,
                                                             QList<Employee> employees,
                                                             std::optional<MoneyRecordFields> record,
        RecordSave save, std::optional<MoneyEntries> entries, MoneyListsRead readLists);
};

// The create and update bodies from an income dialog's result: a refund carries the discount
// 0; an add without handler names none, an update names 0 for none; an edit's note follows
// the clearing rule (editedNote).
IncomeCreate incomeCreateFromResult(const Json &result);
IncomeUpdate incomeUpdateFromResult(const Json &result, const std::optional<QString> &storedNote);
