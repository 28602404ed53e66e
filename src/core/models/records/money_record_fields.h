#pragma once

// The fields that income and remittance records share, read and written in one place. The
// two kinds differ in the names of the date and party keys and in the income's discount.

#include "models/records/payment_method.h"
#include "utils/json_utils.h"

#include <QString>

#include <optional>

#include "database/db.h"

struct MoneyRecordFields {
    qint64 id = 0;
    qint64 userId = 0;
    QString date;
    std::optional<qint64> partyId;
    double amount = 0;
    std::optional<double> discount; // income only
    std::optional<qint64> employeeId;
    PaymentMethod paymentMethod = PaymentMethod::cash;
    std::optional<QString> note;
    std::optional<QString> createdAt;
};

// The key names of one kind: the camelCase keys (also the column names) and their snake_case
// twins.
struct MoneyRecordKeys {
    const char *date;
    const char *dateSnake;
    const char *party;
    const char *partySnake;
    bool hasDiscount;
};

// Where a money record's columns are in the rows of one statement (RecordFields::columnsOf);
// `discount` is -1 for a kind without it.
struct MoneyRecordColumns {
    qsizetype id, userId, date, party, amount, discount, employeeId, paymentMethod, note, createdAt;
    template <typename Source> // Row or Db::Cursor
    MoneyRecordColumns(const Source &row, const MoneyRecordKeys &keys);
};

// The fields of a creation or update body; each is written only when given.
struct MoneyRecordBody {
    std::optional<QString> date;
    std::optional<qint64> partyId;
    std::optional<double> amount;
    std::optional<double> discount;
    std::optional<qint64> employeeId;
    std::optional<PaymentMethod> paymentMethod;
    std::optional<QString> note;
};

namespace MoneyRecordIo {
MoneyRecordFields fromJson(const Json &json, const MoneyRecordKeys &keys);
// A local row, kept or as it is stepped; both read alike.
MoneyRecordFields fromRow(const Row &row, const MoneyRecordKeys &keys);
MoneyRecordFields fromRow(const Db::Cursor &row, const MoneyRecordKeys &keys);
// All keys in order ("id", "userId", date, party, "amount", ["discount"], "employeeId",
// "paymentMethod", "note", "created_at"), nulls included.
Json toJson(const MoneyRecordFields &fields, const MoneyRecordKeys &keys);
// The given fields of a body in order: date, party, "amount", "discount", "employeeId",
// "paymentMethod" (display text), "note".
Json bodyJson(const MoneyRecordBody &body, const MoneyRecordKeys &keys);
} // namespace MoneyRecordIo
