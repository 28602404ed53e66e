/*
 * Reads and writes remittances by copying them to and from MoneyRecordFields, with MoneyRecordIo
 * doing the JSON and row work under kKeys. The create and update types round their amount on
 * construction, and their toJson builds the body directly from the fields.
 */
#include "models/remittance.h"

#include "models/money_record_fields.h"
#include "utils/money_utils.h"

using namespace JsonUtils;

namespace {
const MoneyRecordKeys kKeys{"remittanceDate", "remittance_date", "supplierId", "supplier_id", false};

Remittance fromFields(const MoneyRecordFields &f) {
    Remittance r;
    r.id = f.id;
    r.userId = f.userId;
    r.remittanceDate = f.date;
    r.supplierId = f.partyId;
    r.amount = f.amount;
    r.employeeId = f.employeeId;
    r.paymentMethod = f.paymentMethod;
    r.note = f.note;
    r.createdAt = f.createdAt;
    return r;
}
} // namespace

Remittance Remittance::fromJson(const Json &json) { return fromFields(MoneyRecordIo::fromJson(json, kKeys)); }

Remittance Remittance::fromRow(const Row &row) { return fromFields(MoneyRecordIo::fromRow(row, kKeys)); }

Json Remittance::toJson() const {
    // The order must match MoneyRecordFields. std::nullopt holds the place between amount and
    // employee, for which a remittance has no value.
    const MoneyRecordFields f{id, userId, remittanceDate, supplierId, amount, std::nullopt, employeeId, paymentMethod, note,
                              createdAt};
    return MoneyRecordIo::toJson(f, kKeys);
}

// `amount` is the base's field, already filled by the move; rounding it here means toJson writes
// the rounded value.
RemittanceCreate::RemittanceCreate(RemittanceCreateFields fields) : RemittanceCreateFields(std::move(fields)) {
    amount = MoneyUtils::roundToMoney(amount);
}

Json RemittanceCreate::toJson() const {
    return MoneyRecordIo::bodyJson({remittanceDate, supplierId, amount, std::nullopt, employeeId, paymentMethod, note}, kKeys);
}

RemittanceUpdate::RemittanceUpdate(RemittanceUpdateFields fields) : RemittanceUpdateFields(std::move(fields)) {
    // Only a given amount is rounded; none has no value to read and has to reach the body as none.
    if (amount)
        amount = MoneyUtils::roundToMoney(*amount);
}

Json RemittanceUpdate::toJson() const {
    return MoneyRecordIo::bodyJson({remittanceDate, supplierId, amount, std::nullopt, employeeId, paymentMethod, note}, kKeys);
}
