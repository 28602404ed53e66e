/*
 * Implements the amount part of the income dialog: three linked fields where amount + discount =
 * price before discount, on top of the shared MoneyDialog. A user's edit runs _updateCalculations,
 * which recomputes one of the other fields and shows live messages; a negative amount is a refund
 * and switches the discount fields off. On saving, the fields are validated one by one and
 * amountCheck tests how they fit together. Only the amount and the discount are written out, since
 * the price before discount follows from them. An existing record whose three texts still equal
 * their prefill skips the checks and keeps its stored numbers.
 */
#include "screens/money_records/income_dialog.h"

#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/money_utils.h"
#include "utils/read_typed_number.h"
#include "widgets/fields/validated_line_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

const QString kRefundLine = QStringLiteral("⚠️ 退款模式：优惠金额已自动设为0");
// Shared by the field validator, the live flag and amountCheck, so the same mistake reads the same
// wherever it is caught.
const QString kDiscountNegative = QStringLiteral("优惠金额不能为负数");
const QString kPreDiscountTooSmall = QStringLiteral("应不小于实际进账金额");

// Supplies the texts, accent and JSON keys that make the shared dialog an income dialog. The keys
// member holds an address, so what Income::keys() refers to must outlive the dialog.
MoneyDialog::Kind incomeDialogKind() {
    return MoneyDialog::Kind{
        .addTitle = QStringLiteral("添加进账记录"),
        .editTitle = QStringLiteral("编辑进账记录"),
        .dateLabel = QStringLiteral("进账日期"),
        .partyNoun = QStringLiteral("客户"),
        .hint = QStringLiteral("正数表示进账，负数表示退款"),
        .paymentLabel = QStringLiteral("付款方式"),
        .accent = MaterialColors::teal.primary(),
        .keys = &Income::keys(),
    };
}


// The live fields read a text that is empty or no number as 0.
double liveNumber(const QString &text) { return readTypedNumber(text).value_or(0); }

// Sets the updating guard for one step and clears it on every way out.
class UpdatingGuard {
public:
    explicit UpdatingGuard(bool &flag) : _flag(flag) { _flag = true; }
    // Clearing in the destructor covers the early return of the refund branch in
    // _updateCalculations as well as its normal end.
    ~UpdatingGuard() { _flag = false; }
    // A copy would clear the flag when it is destroyed, while the first guard is still meant to
    // hold it.
    UpdatingGuard(const UpdatingGuard &) = delete;
    UpdatingGuard &operator=(const UpdatingGuard &) = delete;

private:
    // A reference to the caller's flag, which must outlive the guard.
    bool &_flag;
};

// Money compared in cents: the difference of amount + discount and the price before it.
qint64 centsApart(double amount, double discount, double preDiscount) {
    // Each value is rounded to cents before adding, so binary fractions cannot disturb the result:
    // 0.1 + 0.2 against 0.3 gives 10 + 20 - 30 = 0. The sign tells the direction: 80 + 19.98
    // against 100 gives 8000 + 1998 - 10000 = -2.
    return qRound64(amount * 100) + qRound64(discount * 100) - qRound64(preDiscount * 100);
}

} // namespace

IncomeDialog::IncomeDialog(QWidget *context, QList<Customer> customers, QList<Employee> employees,
                           std::optional<Income> income, const Clock &clock)
    : MoneyDialog(context, incomeDialogKind(), std::move(customers), std::move(employees), income ? std::optional(income->toFields()) : std::nullopt, clock) {
    // The prefill texts serve twice: they fill the fields, and _amountsChanged later compares the
    // fields with them. A record of amount 80 and discount 20 gets "100" as its price before
    // discount; without a positive discount that field starts empty.
    if (income) {
        _amountPrefill = MoneyUtils::formatEditableNumber(income->amount);
        _discountPrefill = MoneyUtils::formatEditableNumber(income->discount);
        if (MoneyUtils::isPositive(income->discount))
            _preDiscountPrefill = MoneyUtils::formatEditableNumber(income->amount + income->discount);
    } else {
        _discountPrefill = QStringLiteral("0");
    }
    // The prefills must be set before this call, because buildAmountFields copies them into the
    // fields.
    build();
    setObjectName(QStringLiteral("incomeDialog"));
}

// Creates the three fields and the refund line, fills them, and only then connects the signals.
// The amount field comes first because the validator of the price before discount reads it.
void IncomeDialog::buildAmountFields(QWidget *parent, QVBoxLayout *column) {
    const QColor icon = MaterialColors::orange.shade(700);
    _amount = makeAmountField(parent, QStringLiteral("实际进账金额"), QStringLiteral("请输入实际进账金额"));
    column->addWidget(_amount);
    _refundLine = new QLabel(kRefundLine, parent);
    _refundLine->setObjectName(QStringLiteral("refundLine"));
    _refundLine->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; padding-left: 12px;")
                                   .arg(MaterialColors::orange.shade(700).name()));
    _refundLine->hide();
    column->addWidget(_refundLine);

    _discount = new ValidatedLineField(
        [](const QString &text) -> std::optional<QString> {
            // An empty discount is allowed and counts as 0 later on.
            if (text.trimmed().isEmpty())
                return std::nullopt;
            const std::optional<double> discount = typedMoney(text);
            if (!discount)
                return QStringLiteral("请输入有效的优惠金额");
            if (*discount < 0)
                return kDiscountNegative;
            return typedNumberLimitError(text);
        },
        InputDecoration{QStringLiteral("优惠金额")}, parent);
    _preDiscount = new ValidatedLineField(
        [this](const QString &text) -> std::optional<QString> {
            if (text.trimmed().isEmpty())
                return std::nullopt;
            const std::optional<double> price = typedMoney(text);
            if (!price)
                return QStringLiteral("请输入有效的优惠前价格");
            if (*price < 0)
                return QStringLiteral("优惠前价格不能为负数");
            // The amount is read when the validator runs, so the result depends on both fields. An
            // amount that cannot be read counts as 0 here and is left to its own validator.
            if (*price < typedMoney(_amount->text()).value_or(0))
                return kPreDiscountTooSmall;
            return typedNumberLimitError(text);
        },
        InputDecoration{QStringLiteral("优惠前价格")}, parent);
    _discount->setObjectName(QStringLiteral("discountField"));
    _preDiscount->setObjectName(QStringLiteral("preDiscountField"));
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (ValidatedLineField *field : {_discount, _preDiscount}) {
        field->setParent(row);
        field->setLeadingIcon(MaterialIcons::icon("currency_yen", icon, 20));
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ComponentStyles::setState(field->lineEdit(), "filled", true);
        QSizePolicy policy = field->sizePolicy();
        // Ignoring the width hints lets the equal stretch factors alone divide the row, so both
        // fields stay equally wide whatever they contain.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        field->setSizePolicy(policy);
        layout->addWidget(field, 1, Qt::AlignTop);
    }
    column->addWidget(row);

    // The prefill runs no step: the texts are set before any edit is listened to, and only
    // the user's own edits (textEdited) start one.
    _amount->setText(_amountPrefill);
    _discount->setText(_discountPrefill);
    _preDiscount->setText(_preDiscountPrefill);
    // Called once by hand because the prefill was set before the connection below existed; a
    // stored refund thus opens with its discount fields already disabled.
    _showRefundMode();
    // Listens to textChanged and not textEdited, so that texts set by code, as in restoreAmounts,
    // also switch the refund mode.
    connect(_amount, &ValidatedLineField::textChanged, this, &IncomeDialog::_showRefundMode);
    connect(_amount, &ValidatedLineField::textEdited, this, [this] { _updateCalculations(Edited::amount); });
    connect(_discount, &ValidatedLineField::textEdited, this, [this] { _updateCalculations(Edited::discount); });
    // Takes a detour through _preDiscountChanged, which sets the error flag that the preDiscount
    // case of _updateCalculations leaves alone.
    connect(_preDiscount, &ValidatedLineField::textEdited, this, &IncomeDialog::_preDiscountChanged);
}

QList<QWidget *> IncomeDialog::amountTabStops() const {
    return {_amount->lineEdit(), _discount->lineEdit(), _preDiscount->lineEdit()};
}

// isHidden() asks only about the label's own state, so the answer is right even while the dialog
// itself is not on screen.
QString IncomeDialog::refundLine() const { return _refundLine->isHidden() ? QString() : _refundLine->text(); }

// Changes the look and the enabled state only; the texts of the discount fields are reset by
// _updateCalculations. A text that is no number is not a refund.
void IncomeDialog::_showRefundMode() {
    const std::optional<double> amount = readTypedNumber(_amount->text());
    const bool refund = amount && *amount < 0;
    _refundLine->setVisible(refund);
    for (ValidatedLineField *field : {_discount, _preDiscount}) {
        field->setEnabled(!refund);
        ComponentStyles::setState(field->lineEdit(), "refund", refund);
        field->lineEdit()->setStyleSheet(refund ? QStringLiteral("background-color: %1;")
                                                      .arg(MaterialColors::grey.shade(300).name())
                                                : QString());
    }
}

// Sets both messages each time, so a flag that has gone back to false also takes its message away.
void IncomeDialog::_showFlags() {
    _discount->showMessage(_discountError ? std::optional<QString>(kDiscountNegative) : std::nullopt);
    _preDiscount->showMessage(_preDiscountError ? std::optional<QString>(kPreDiscountTooSmall) : std::nullopt);
}

void IncomeDialog::_preDiscountChanged() {
    const std::optional<double> price = readTypedNumber(_preDiscount->text());
    // An empty or unreadable price raises no flag, unlike a readable one below the amount, such as
    // 70 against 80.
    _preDiscountError = price && *price < liveNumber(_amount->text());
    _showFlags();
    _updateCalculations(Edited::preDiscount);
}

// Keeps amount + discount = price by recomputing one field from the other two. When the amount
// changes, _lastEdited decides which of the linked fields is held and which follows.
void IncomeDialog::_updateCalculations(Edited edited) {
    // Texts set below must not start another step, so a nested call ends here.
    if (_updating)
        return;
    const UpdatingGuard guard(_updating);
    const double amount = liveNumber(_amount->text());
    // A refund carries no discount: the linked texts and both flags are reset, and _lastEdited
    // stays as it was.
    if (amount < 0) {
        _discount->setText(QStringLiteral("0"));
        _preDiscount->setText(QString());
        _discountError = false;
        _preDiscountError = false;
        _showFlags();
        return;
    }
    switch (edited) {
    // With an amount of 80, a discount of 20 sets the price to 100. A discount of -5 still sets it
    // to 75, but raises the flag.
    case Edited::discount: {
        _lastEdited = Linked::discount;
        const double discount = liveNumber(_discount->text());
        _preDiscount->setText(MoneyUtils::formatEditableNumber(amount + discount));
        _discountError = discount < 0;
        break;
    }
    case Edited::preDiscount: {
        _lastEdited = Linked::preDiscount;
        const double price = liveNumber(_preDiscount->text());
        // With an amount of 80, a price of 100 sets the discount to 20. A price of 70 would make
        // it -10, so the discount keeps its last text.
        if (price - amount >= 0)
            _discount->setText(MoneyUtils::formatEditableNumber(price - amount));
        break;
    }
    case Edited::amount:
        // The price was typed last, so it is held: at 100, changing the amount from 80 to 90 turns
        // the discount into 10. An amount of 120 leaves the discount alone and flags the price.
        if (_lastEdited == Linked::preDiscount) {
            const double price = liveNumber(_preDiscount->text());
            if (price - amount >= 0)
                _discount->setText(MoneyUtils::formatEditableNumber(price - amount));
            _preDiscountError = price < amount;
        } else {
            // Here the discount is held and the price follows: a discount of 20 and a new amount
            // of 90 give 110.
            _preDiscount->setText(MoneyUtils::formatEditableNumber(amount + liveNumber(_discount->text())));
            _preDiscountError = false;
        }
        break;
    }
    _showFlags();
}

// Compares texts, not numbers: "100.0" over a prefill of "100" counts as a change, while typing
// the old text back does not. A new record always counts as changed.
bool IncomeDialog::_amountsChanged() const {
    return !record() || _amount->text() != _amountPrefill || _discount->text() != _discountPrefill ||
           _preDiscount->text() != _preDiscountPrefill;
}

std::optional<QString> IncomeDialog::amountCheck() const {
    if (!_amountsChanged())
        return std::nullopt;
    if (const std::optional<QString> refusal = amountTextCheck(_amount->text(), QStringLiteral("请输入实际进账金额"),
                                                               QStringLiteral("实际进账金额格式无效")))
        return refusal;
    // The value is dereferenced below without a test, which relies on amountTextCheck having
    // refused every text that typedMoney cannot read.
    const std::optional<double> amount = typedMoney(_amount->text());
    // A refund has no discount to check.
    if (*amount < 0)
        return std::nullopt;
    const QString discountText = _discount->text().trimmed();
    const std::optional<double> discount = discountText.isEmpty() ? std::optional<double>(0) : typedMoney(discountText);
    if (!discount)
        return QStringLiteral("优惠金额格式无效");
    if (*discount < 0)
        return kDiscountNegative;
    if (std::optional<QString> limit = typedNumberLimitError(discountText))
        return limit;
    const QString priceText = _preDiscount->text().trimmed();
    // Without a price there is no sum to compare, so the amount and the discount stand on their
    // own.
    if (priceText.isEmpty())
        return std::nullopt;
    const std::optional<double> price = typedMoney(priceText);
    if (!price)
        return QStringLiteral("优惠前价格格式无效");
    if (*price < 0)
        return QStringLiteral("优惠前价格不能为负数");
    if (std::optional<QString> limit = typedNumberLimitError(priceText))
        return limit;
    if (*price < *amount)
        return QStringLiteral("优惠前价格必须大于等于实际进账金额");
    // A difference of exactly one cent passes.
    if (std::llabs(centsApart(*amount, *discount, *price)) > 1)
        return QStringLiteral("金额关系不正确：实际进账金额(") + MoneyUtils::formatMoneyValue(*amount) +
               QStringLiteral(") + 优惠金额(") + MoneyUtils::formatMoneyValue(*discount) + QStringLiteral(") = ") +
               MoneyUtils::formatMoneyValue(*amount + *discount) + QStringLiteral("，但优惠前价格为") +
               MoneyUtils::formatMoneyValue(*price);
    return std::nullopt;
}

bool IncomeDialog::validateAmountFields() {
    // Untouched amounts are accepted as stored, even if today's rules would refuse them, and
    // messages from earlier edits are removed.
    if (!_amountsChanged()) {
        for (ValidatedLineField *field : {_amount, _discount, _preDiscount})
            field->showMessage(std::nullopt);
        return true;
    }
    bool valid = _amount->validate();
    // validate() stands before && so that it runs even after a failure; each field then shows its
    // own message in one pass.
    valid = _discount->validate() && valid;
    valid = _preDiscount->validate() && valid;
    return valid;
}

void IncomeDialog::writeAmounts(Json &result) const {
    // Writes the stored numbers and not the displayed texts, so formatting cannot alter them, and
    // a missing discount stays null and does not become 0.
    if (!_amountsChanged()) {
        result["amount"] = record()->amount;
        result["discount"] = record()->discount ? Json(*record()->discount) : Json();
        return;
    }
    result["amount"] = typedMoney(_amount->text()).value_or(0);
    // After a change, an empty discount is written as 0.
    result["discount"] = typedMoney(_discount->text()).value_or(0);
}

// Puts earlier entered amounts back into the fields where they differ from the given record, and
// returns whether it did. Values are compared in cents, and a missing one counts as 0, so a null
// discount against 0 is no difference.
bool IncomeDialog::restoreAmounts(const Json &entered, const MoneyRecordFields &before) {
    // The amount and the discount are one entry: both come back when either was changed.
    const double amount = JsonUtils::optDouble(entered, {"amount"}).value_or(0);
    const double discount = JsonUtils::optDouble(entered, {"discount"}).value_or(0);
    const auto cents = [](double value) { return qRound64(value * 100); };
    const bool amountChanged = cents(amount) != cents(before.amount);
    const bool discountChanged = cents(discount) != cents(before.discount.value_or(0));
    if (!amountChanged && !discountChanged)
        return false;
    _amount->setText(MoneyUtils::formatEditableNumber(amount));
    _discount->setText(MoneyUtils::formatEditableNumber(discount));
    // setText does not emit textEdited, so no calculation runs and the price has to be set here:
    // 80 and 20 give 100, and a discount of 0 leaves it empty.
    _preDiscount->setText(MoneyUtils::isPositive(discount) ? MoneyUtils::formatEditableNumber(amount + discount) : QString());
    // Only the field whose value differs is marked, although both texts were set.
    if (amountChanged)
        markRestored(_amount->lineEdit());
    if (discountChanged)
        markRestored(_discount->lineEdit());
    return true;
}

// Without an income the dialog adds a record; with one it edits that record. Saving, earlier
// entries and rereading the lists are handed on to MoneyDialog::showAndWait.
QCoro::Task<std::optional<Json>> showIncomeDialog(QWidget *context, QList<Customer> customers, QList<Employee> employees,
                                                  std::optional<Income> income, RecordSave save,
                                                  std::optional<MoneyEntries> entries, MoneyListsRead readLists) {
    co_return co_await MoneyDialog::showAndWait(
        new IncomeDialog(context, std::move(customers), std::move(employees), std::move(income)),
        std::move(save), std::move(entries), std::move(readLists));
}
