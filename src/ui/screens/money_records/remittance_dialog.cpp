/*
 * Adds one signed amount field to the shared money dialog and decides how its value is checked,
 * saved and restored. The text the field was prefilled with is kept, and comparing the field with
 * it tells a typed amount from an untouched one. A typed amount is validated and parsed, while an
 * untouched one bypasses the text and returns the stored number. showRemittanceDialog creates the
 * form and waits for its result.
 */
#include "screens/money_records/remittance_dialog.h"

#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/money_utils.h"
#include "widgets/fields/validated_line_field.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Designated initialisers must follow the order in which MoneyDialog::Kind declares its members,
// so a new entry cannot go just anywhere.
MoneyDialog::Kind remittanceDialogKind() {
    return MoneyDialog::Kind{
        .addTitle = QStringLiteral("添加汇款记录"),
        .editTitle = QStringLiteral("编辑汇款记录"),
        .dateLabel = QStringLiteral("汇款日期"),
        .partyNoun = QStringLiteral("供应商"),
        .hint = QStringLiteral("正数表示汇款，负数表示退款"),
        .paymentLabel = QStringLiteral("汇款方式"),
        .accent = MaterialColors::orange.primary(),
        .keys = &Remittance::keys(),
        .partyIcon = "business",
        .paymentIcon = "send",
    };
}


} // namespace

// The base takes the record in the shared shape, or none for an add. `remittance` is not moved
// from, because the body still reads its amount.
RemittanceDialog::RemittanceDialog(QWidget *context, QList<Supplier> suppliers, QList<Employee> employees,
                                   std::optional<Remittance> remittance, const Clock &clock)
    : MoneyDialog(context, remittanceDialogKind(), std::move(suppliers), std::move(employees), remittance ? std::optional(remittance->toFields()) : std::nullopt, clock) {
    // For an add the prefill stays empty.
    if (remittance)
        _amountPrefill = MoneyUtils::formatEditableNumber(remittance->amount);
    // Has to come after the prefill is set, which buildAmountFields copies into the field. Called
    // from the base constructor, it would not reach this class's overrides.
    build();
    setObjectName(QStringLiteral("remittanceDialog"));
}

// Sets _amount, which the other amount overrides use without a null check, so it must run before
// them.
void RemittanceDialog::buildAmountFields(QWidget *parent, QVBoxLayout *column) {
    _amount = makeAmountField(parent, QStringLiteral("汇款金额"), QStringLiteral("请输入金额"));
    _amount->setText(_amountPrefill);
    column->addWidget(_amount);
}

QList<QWidget *> RemittanceDialog::amountTabStops() const { return {_amount->lineEdit()}; }

// An amount left as prefilled is the stored one, held whatever it is (0, sub-cent, 17 digits):
// only a changed amount is checked and read from the field.
bool RemittanceDialog::_amountChanged() const { return !record() || _amount->text() != _amountPrefill; }

// None for an untouched amount, even one the text check would refuse.
std::optional<QString> RemittanceDialog::amountCheck() const {
    if (!_amountChanged())
        return std::nullopt;
    return amountTextCheck(_amount->text(), QStringLiteral("请输入金额"), QStringLiteral("金额格式无效"));
}

bool RemittanceDialog::validateAmountFields() {
    if (_amountChanged())
        return _amount->validate();
    // Removes a message left by an earlier check, for example after "abc" was refused and the
    // prefilled text typed back.
    _amount->showMessage(std::nullopt);
    return true;
}

void RemittanceDialog::writeAmounts(Json &result) const {
    // record() is read just when the amount is unchanged, which implies that there is one. A
    // stored 12.345 is thus written back as 12.345, not rounded to the cent.
    result["amount"] = _amountChanged() ? typedMoney(_amount->text()).value_or(0) : record()->amount;
}

bool RemittanceDialog::restoreAmounts(const Json &entered, const MoneyRecordFields &before) {
    const double amount = JsonUtils::optDouble(entered, {"amount"}).value_or(0);
    // Compares whole cents: 100.001 and 100 both give 10000, so the field keeps its prefill and
    // still counts as untouched. 12.35 against 12.34 gives 1235 and 1234, so the entered amount is
    // put back.
    if (qRound64(amount * 100) == qRound64(before.amount * 100))
        return false;
    _amount->setText(MoneyUtils::formatEditableNumber(amount));
    markRestored(_amount->lineEdit());
    return true;
}

QCoro::Task<std::optional<Json>> showRemittanceDialog(QWidget *context, QList<Supplier> suppliers,
                                                      QList<Employee> employees, std::optional<Remittance> remittance, RecordSave save,
                                                      std::optional<MoneyEntries> entries, MoneyListsRead readLists) {
    co_return co_await MoneyDialog::showAndWait(
        new RemittanceDialog(context, std::move(suppliers), std::move(employees), std::move(remittance)),
        std::move(save), std::move(entries), std::move(readLists));
}
