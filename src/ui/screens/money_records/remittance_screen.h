#pragma once

#include "models/records/remittance.h"
#include "screens/money_records/money_list_screen.h"

// Money paid to suppliers and paid back by them (route "/remittance"): the money list of
// remittances, a negative amount being a refund ("退款", green) and any other a remittance
// ("汇款", red), recorded, corrected and deleted through RemittanceDialog and
// RemittanceRepository, each opening in the record detail dialog in indigo.
class RemittanceScreen : public MoneyListScreen {
    Q_OBJECT
public:
    explicit RemittanceScreen(ListScreenOpener opener = ListScreenOpener::standard(),
                              MoneyDialogOpener dialog = openRemittanceDialog, Clock clock = systemClock(),
                              QWidget *parent = nullptr);

    // The real remittance dialog.
    static QCoro::Task<std::optional<Json>> openRemittanceDialog(QWidget *context, QList<Party> suppliers,
                                                                 QList<Employee> employees,
                                                                 std::optional<MoneyRecordFields> record,
        RecordSave save, std::optional<MoneyEntries> entries, MoneyListsRead readLists);
};

// The create and update bodies from a remittance dialog's result: an add without handler names
// none, an update names 0 for none; an edit's note follows the clearing rule (editedNote).
RemittanceCreate remittanceCreateFromResult(const Json &result);
RemittanceUpdate remittanceUpdateFromResult(const Json &result, const std::optional<QString> &storedNote);
