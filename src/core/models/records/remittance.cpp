/*
 * Turns remittances into the shared money record shape and back, so that MoneyRecordIo can do the
 * JSON and row work for them. Reading ends in fromFields, writing starts from toFields, and the
 * create and update bodies go through toBody; all of them use the one key table from keys(). The
 * two body constructors round the amount before anything is written.
 */
#include "models/records/remittance.h"

#include "models/records/money_record_fields.h"
#include "utils/money_utils.h"

using namespace JsonUtils;

const MoneyRecordKeys &Remittance::keys() {
    static const MoneyRecordKeys k{
        .date = "remittanceDate",
        .dateSnake = "remittance_date",
        .party = "supplierId",
        .partySnake = "supplier_id",
        .hasDiscount = false,
    };
    return k;
}

Remittance Remittance::fromFields(const MoneyRecordFields &f) {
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

Remittance Remittance::fromJson(const Json &json) { return fromFields(MoneyRecordIo::fromJson(json, keys())); }

Remittance Remittance::fromRow(const Row &row) { return fromFields(MoneyRecordIo::fromRow(row, keys())); }

// The initializer goes by position: std::nullopt fills the discount, which a remittance does not
// have, and must stay between the amount and the employee.
MoneyRecordFields Remittance::toFields() const {
    return MoneyRecordFields{id, userId, remittanceDate, supplierId, amount, std::nullopt, employeeId, paymentMethod, note,
                             createdAt};
}

Json Remittance::toJson() const { return MoneyRecordIo::toJson(toFields(), keys()); }

// The argument is moved into the base first, so `amount` is the stored field here: 12.344 becomes
// 12.34. A value assigned after construction is not rounded.
RemittanceCreate::RemittanceCreate(RemittanceCreateFields fields) : RemittanceCreateFields(std::move(fields)) {
    amount = MoneyUtils::roundTypedMoney(amount);
}

MoneyRecordBody RemittanceCreate::toBody() const { return MoneyRecordBody{remittanceDate, supplierId, amount, std::nullopt, employeeId, paymentMethod, note}; }

Json RemittanceCreate::toJson() const { return MoneyRecordIo::bodyJson(toBody(), Remittance::keys()); }

RemittanceUpdate::RemittanceUpdate(RemittanceUpdateFields fields) : RemittanceUpdateFields(std::move(fields)) {
    // No amount must stay none, since that leaves the stored value alone.
    if (amount)
        amount = MoneyUtils::roundTypedMoney(*amount);
}

MoneyRecordBody RemittanceUpdate::toBody() const { return MoneyRecordBody{remittanceDate, supplierId, amount, std::nullopt, employeeId, paymentMethod, note}; }

Json RemittanceUpdate::toJson() const { return MoneyRecordIo::bodyJson(toBody(), Remittance::keys()); }
