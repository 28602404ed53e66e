#pragma once

#include "models/records/remittance.h"
#include "screens/money_records/money_dialog.h"

class ValidatedLineField;

// The form in which money paid to a supplier, or paid back by one, is added ("添加汇款记录") or
// changed ("编辑汇款记录"): the shared money-dialog parts with the supplier as the party and a
// single signed amount ("汇款金额"), which nothing recomputes. Adding prefills nothing.
//
// The result carries "remittanceDate", "supplierId", "amount", "employeeId", "paymentMethod"
// and "note", the amount read to the cent; an edit's amount left as prefilled is the stored
// one, bit for bit and unchecked.
class RemittanceDialog : public MoneyDialog {
    Q_OBJECT
public:
    RemittanceDialog(QWidget *context, QList<Supplier> suppliers, QList<Employee> employees,
                     std::optional<Remittance> remittance = std::nullopt, const Clock &clock = systemClock());

    ValidatedLineField *amountField() const { return _amount; }

protected:
    void buildAmountFields(QWidget *parent, QVBoxLayout *column) override;
    std::optional<QString> amountCheck() const override;
    bool validateAmountFields() override;
    void writeAmounts(Json &result) const override;
    QList<QWidget *> amountTabStops() const override;
    bool restoreAmounts(const Json &entered, const MoneyRecordFields &before) override;

private:
    bool _amountChanged() const;

    QString _amountPrefill;
    ValidatedLineField *_amount = nullptr;
};

// Shows the remittance dialog over the window of `context` and waits for it: the entered
// fields, or none when it was closed without saving.
QCoro::Task<std::optional<Json>> showRemittanceDialog(QWidget *context, QList<Supplier> suppliers,
                                                      QList<Employee> employees,
                                                      std::optional<Remittance> remittance = std::nullopt,
    RecordSave save = {}, std::optional<MoneyEntries> entries = std::nullopt,
    MoneyListsRead readLists = {});
