/*
 * Carries an income through the shared money record fields, so that MoneyRecordIo does the reading
 * and writing under the names in `keys()`. Rows and JSON come in through `fromFields` and go out
 * through `toFields`; the bodies round in their constructors and go out through `toBody`.
 */
#include "models/records/income.h"

#include "models/records/money_record_fields.h"
#include "utils/money_utils.h"

using namespace JsonUtils;

const MoneyRecordKeys &Income::keys() {
    static const MoneyRecordKeys k{
        .date = "incomeDate",
        .dateSnake = "income_date",
        .party = "customerId",
        .partySnake = "customer_id",
        .hasDiscount = true,
    };
    return k;
}

Income Income::fromFields(const MoneyRecordFields &f) {
    Income i;
    i.id = f.id;
    i.userId = f.userId;
    i.incomeDate = f.date;
    i.customerId = f.partyId;
    i.amount = f.amount;
    i.discount = f.discount.value_or(0.0);
    i.employeeId = f.employeeId;
    i.paymentMethod = f.paymentMethod;
    i.note = f.note;
    i.createdAt = f.createdAt;
    return i;
}

Income Income::fromJson(const Json &json) { return fromFields(MoneyRecordIo::fromJson(json, keys())); }

Income Income::fromRow(const Row &row) { return fromFields(MoneyRecordIo::fromRow(row, keys())); }

MoneyRecordFields Income::toFields() const {
    // Filled by position in declaration order: the customer and employee ids share a type, so a
    // swap would still compile.
    return MoneyRecordFields{id, userId, incomeDate, customerId, amount, discount, employeeId, paymentMethod, note, createdAt};
}

Json Income::toJson() const { return MoneyRecordIo::toJson(toFields(), keys()); }

IncomeCreate::IncomeCreate(IncomeCreateFields fields) : IncomeCreateFields(std::move(fields)) {
    amount = MoneyUtils::roundTypedMoney(amount);
    // Tests the sign of the amount already rounded above: -50 with discount 5 becomes -50 and 0.
    discount = amount < 0 ? 0.0 : MoneyUtils::roundTypedMoney(discount);
}

MoneyRecordBody IncomeCreate::toBody() const { return MoneyRecordBody{incomeDate, customerId, amount, discount, employeeId, paymentMethod, note}; }

Json IncomeCreate::toJson() const { return MoneyRecordIo::bodyJson(toBody(), Income::keys()); }

IncomeUpdate::IncomeUpdate(IncomeUpdateFields fields) : IncomeUpdateFields(std::move(fields)) {
    if (amount)
        amount = MoneyUtils::roundTypedMoney(*amount);
    if (discount)
        discount = MoneyUtils::roundTypedMoney(*discount);
    // Sets the discount even when none was given: amount -20 alone is sent with "discount" 0.
    if (amount && *amount < 0)
        discount = 0.0;
}

// The plain `employeeId` always fills its optional here, so 0 is sent and not left out.
MoneyRecordBody IncomeUpdate::toBody() const { return MoneyRecordBody{incomeDate, customerId, amount, discount, employeeId, paymentMethod, note}; }

Json IncomeUpdate::toJson() const { return MoneyRecordIo::bodyJson(toBody(), Income::keys()); }
