#pragma once

#include "models/records/money_record_fields.h"
#include "models/records/payment_method.h"
#include "utils/json_utils.h"

#include <QString>

#include <optional>

// Money paid to a supplier on a date ("yyyy-MM-dd"); a negative amount is money the supplier
// paid back. A supplier id of 0 stands for a deleted supplier, none for no supplier.
struct Remittance {
    qint64 id = 0;
    qint64 userId = 0;
    QString remittanceDate;
    std::optional<qint64> supplierId;
    double amount = 0;
    std::optional<qint64> employeeId;
    PaymentMethod paymentMethod = PaymentMethod::cash;
    std::optional<QString> note;
    std::optional<QString> createdAt;

    // Read as Income is, with "remittanceDate"/"remittance_date" and "supplierId"/"supplier_id".
    static Remittance fromJson(const Json &json);
    static Remittance fromRow(const Row &row);
    static Remittance fromFields(const MoneyRecordFields &f);
    MoneyRecordFields toFields() const;
    static const MoneyRecordKeys &keys();
    // The nine keys in order, nulls included.
    Json toJson() const;

    bool operator==(const Remittance &) const = default;
};

struct RemittanceCreateFields {
    QString remittanceDate;
    std::optional<qint64> supplierId; // 0: no supplier
    double amount = 0;
    std::optional<qint64> employeeId;
    PaymentMethod paymentMethod = PaymentMethod::cash;
    std::optional<QString> note;
};

// The body of createRemittance; the amount is rounded to the cent.
struct RemittanceCreate : RemittanceCreateFields {
    explicit RemittanceCreate(RemittanceCreateFields fields);
    Json toJson() const;
    MoneyRecordBody toBody() const;
};

// Every field but `employeeId` may be none, which leaves the stored value; supplier 0 and
// employee 0 mean none.
struct RemittanceUpdateFields {
    std::optional<QString> remittanceDate;
    std::optional<qint64> supplierId;
    std::optional<double> amount;
    qint64 employeeId = 0;
    std::optional<PaymentMethod> paymentMethod;
    std::optional<QString> note;
};

// The body of updateRemittance; a given amount is rounded to the cent.
struct RemittanceUpdate : RemittanceUpdateFields {
    explicit RemittanceUpdate(RemittanceUpdateFields fields);
    Json toJson() const;
    MoneyRecordBody toBody() const;
};
