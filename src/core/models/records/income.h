#pragma once

#include "models/records/money_record_fields.h"
#include "models/records/payment_method.h"
#include "utils/json_utils.h"

#include <QString>

#include <optional>

// Money received from a customer on a date ("yyyy-MM-dd"); a negative amount is money paid
// back. A customer id of 0 stands for a deleted customer, none for no customer; the same for
// the employee.
struct Income {
    qint64 id = 0;
    qint64 userId = 0;
    QString incomeDate;
    std::optional<qint64> customerId;
    double amount = 0;
    double discount = 0;
    std::optional<qint64> employeeId;
    PaymentMethod paymentMethod = PaymentMethod::cash;
    std::optional<QString> note;
    std::optional<QString> createdAt;

    // Server data: "id", "userId"/"user_id" and "incomeDate"/"income_date" required; missing
    // amounts read 0, an unknown payment method "现金". Throws JsonTypeError.
    static Income fromJson(const Json &json);
    // A local row, under its column names alone.
    static Income fromRow(const Row &row);
    static Income fromFields(const MoneyRecordFields &f);
    MoneyRecordFields toFields() const;
    static const MoneyRecordKeys &keys();
    // The ten keys in order, nulls included, the payment method as its display text.
    Json toJson() const;

    bool operator==(const Income &) const = default;
};

struct IncomeCreateFields {
    QString incomeDate;
    std::optional<qint64> customerId;
    double amount = 0;
    double discount = 0;
    std::optional<qint64> employeeId;
    PaymentMethod paymentMethod = PaymentMethod::cash;
    std::optional<QString> note;
};

// The body of createIncome. The amounts are rounded to the cent, and a refund (a negative
// amount) carries no discount.
struct IncomeCreate : IncomeCreateFields {
    explicit IncomeCreate(IncomeCreateFields fields);
    // "incomeDate", "customerId"?, "amount", "discount", "employeeId"?, "paymentMethod", "note"?
    Json toJson() const;
    MoneyRecordBody toBody() const;
};

// Every field but `employeeId` may be none, which leaves the stored value; employee 0 means
// no employee.
struct IncomeUpdateFields {
    std::optional<QString> incomeDate;
    std::optional<qint64> customerId;
    std::optional<double> amount;
    std::optional<double> discount;
    qint64 employeeId = 0;
    std::optional<PaymentMethod> paymentMethod;
    std::optional<QString> note;
};

// The body of updateIncome. Given amounts are rounded to the cent; a negative amount sets the
// discount to 0.
struct IncomeUpdate : IncomeUpdateFields {
    explicit IncomeUpdate(IncomeUpdateFields fields);
    // The keys in the order of the fields, each only when given; "employeeId" always.
    Json toJson() const;
    MoneyRecordBody toBody() const;
};
