#pragma once

#include "models/records/income.h"
#include "models/records/remittance.h"
#include "screens/money_records/money_list_screen.h"

// The kind table of the money lists: what sets the income and remittance lists apart (texts,
// look, party, the kinds of record by the amount's sign), with their calls bound to
// repositories of their own.
MoneyListKind moneyListKind(MoneyList kind);

// The real dialog of a money list: IncomeDialog or RemittanceDialog.
MoneyDialogOpener moneyDialogOf(MoneyList kind);

// The create and update bodies from an income dialog's result: a refund carries the discount
// 0; an add without handler names none, an update names 0 for none; an edit's note follows
// the clearing rule (editedNote).
IncomeCreate incomeCreateFromResult(const Json &result);
IncomeUpdate incomeUpdateFromResult(const Json &result, const std::optional<QString> &storedNote);

// The create and update bodies from a remittance dialog's result: an add without handler names
// none, an update names 0 for none; an edit's note follows the clearing rule (editedNote).
RemittanceCreate remittanceCreateFromResult(const Json &result);
RemittanceUpdate remittanceUpdateFromResult(const Json &result, const std::optional<QString> &storedNote);
