#pragma once

#include "models/records/income.h"
#include "screens/money_records/money_dialog.h"

class QLabel;
class ValidatedLineField;

// The form in which money received from a customer, or paid back to one, is added
// ("添加进账记录") or changed ("编辑进账记录"): the shared money-dialog parts with the customer as
// the party, and three linked fields, the signed amount, the discount and the price before the
// discount. While the user types, amount + discount = price before the discount: of the
// discount and that price, the one not edited last is recomputed. A negative amount is a
// refund: the discount is then 0, the price before it empty, both disabled.
//
// The result carries "incomeDate", "customerId", "amount", "discount", "employeeId",
// "paymentMethod" and "note", the money read to the cent. An edit whose three amount fields are
// as prefilled carries the stored amount and discount bit for bit, unchecked (another client's
// negative discount, a sub-cent or 0 amount).
class IncomeDialog : public MoneyDialog {
    Q_OBJECT
public:
    IncomeDialog(QWidget *context, QList<Customer> customers, QList<Employee> employees,
                 std::optional<Income> income = std::nullopt, const Clock &clock = systemClock());

    ValidatedLineField *amountField() const { return _amount; }
    ValidatedLineField *discountField() const { return _discount; }
    ValidatedLineField *preDiscountField() const { return _preDiscount; }
    bool discountError() const { return _discountError; }
    bool preDiscountError() const { return _preDiscountError; }
    // "⚠️ 退款模式：优惠金额已自动设为0" while the amount is negative; empty otherwise.
    QString refundLine() const;

protected:
    void buildAmountFields(QWidget *parent, QVBoxLayout *column) override;
    std::optional<QString> amountCheck() const override;
    bool validateAmountFields() override;
    void writeAmounts(Json &result) const override;
    QList<QWidget *> amountTabStops() const override;
    bool restoreAmounts(const Json &entered, const MoneyRecordFields &before) override;

private:
    enum class Linked { none, discount, preDiscount };
    enum class Edited { amount, discount, preDiscount };

    void _updateCalculations(Edited edited);
    void _preDiscountChanged();
    void _showFlags();
    void _showRefundMode();
    // Whether any of the three linked fields differs from what the prefill put there (always
    // when adding): the three then follow the typed rule together, and the amounts are read
    // from them; otherwise the stored amount and discount are held as they are.
    bool _amountsChanged() const;

    QString _amountPrefill;
    QString _discountPrefill;
    QString _preDiscountPrefill;
    Linked _lastEdited = Linked::none;
    bool _updating = false;
    bool _discountError = false;
    bool _preDiscountError = false;

    ValidatedLineField *_amount = nullptr;
    ValidatedLineField *_discount = nullptr;
    ValidatedLineField *_preDiscount = nullptr;
    QLabel *_refundLine = nullptr;
};

// Shows the income dialog over the window of `context` and waits for it: the entered fields,
// or none when it was closed without saving.
QCoro::Task<std::optional<Json>> showIncomeDialog(QWidget *context, QList<Customer> customers, QList<Employee> employees,
                                                  std::optional<Income> income = std::nullopt,
    RecordSave save = {}, std::optional<MoneyEntries> entries = std::nullopt,
    MoneyListsRead readLists = {});
