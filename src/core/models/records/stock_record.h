#pragma once

// The shape shared by sales, purchases and returns: a quantity of one product (named by its
// name), an optional party (customer or supplier), an optional date, total and note. `Sale`,
// `Purchase` and `Return` are this shape under their own field names; the repositories work on
// it once for all three.

#include "database/db.h"
#include "utils/json_utils.h"

#include <QString>

#include <optional>

// The kind-specific keys of one record kind, camelCase with its snake_case twin.
struct StockRecordKeys {
    const char *party;      // "customerId"
    const char *partySnake; // "customer_id"
    const char *date;
    const char *dateSnake;
    const char *total;
    const char *totalSnake;
    bool dateBeforeParty; // purchases write the date before the supplier
};

// Where a stock record's columns are in the rows of one statement (see RecordFields::columnsOf).
struct StockRecordColumns {
    qsizetype id, userId, productName, quantity, party, date, total, note, createdAt;
    template <typename Source> // Row or Db::Cursor
    StockRecordColumns(const Source &row, const StockRecordKeys &keys);
};

struct StockRecord {
    qint64 id = 0;
    qint64 userId = 0;
    QString productName;
    double quantity = 0;
    std::optional<qint64> partyId;
    std::optional<QString> date;
    std::optional<double> total;
    std::optional<QString> note;
    std::optional<QString> createdAt;

    // Server data: camelCase key first, snake_case twin as fallback; "created_at" only.
    // Throws JsonTypeError on a missing required field or a value of the wrong type.
    static StockRecord fromJson(const Json &json, const StockRecordKeys &keys);
    // A local row, read under its column names alone (looked up once per statement), kept or
    // as it is stepped; both read alike.
    static StockRecord fromRow(const Row &row, const StockRecordKeys &keys);
    static StockRecord fromRow(const Db::Cursor &row, const StockRecordKeys &keys);
    // "id", "userId", "productName", "quantity", the kind's three keys in its order, "note",
    // nulls included; then "created_at" when `withCreatedAt` (the audit data leave it out).
    Json toJson(const StockRecordKeys &keys, bool withCreatedAt = true) const;
};

// The create and update body: required fields always, optional ones only when not null.
struct StockRecordBody {
    QString productName;
    double quantity = 0;
    std::optional<qint64> partyId;
    std::optional<QString> date;
    std::optional<double> total;
    std::optional<QString> note;

    Json toJson(const StockRecordKeys &keys) const;
};

// The typed body of one kind (`SaleCreate`, `ReturnUpdate`, `PurchaseCreate` ...) with the
// fields of `b` under the kind's names.
template <typename Body>
Body typedStockRecordBody(const StockRecordBody &b) {
    Body body;
    body.productName = b.productName;
    body.quantity = b.quantity;
    body.note = b.note;
    if constexpr (requires { body.customerId; })
        body.customerId = b.partyId;
    else
        body.supplierId = b.partyId;
    if constexpr (requires { body.saleDate; }) {
        body.saleDate = b.date;
        body.totalSalePrice = b.total;
    } else if constexpr (requires { body.returnDate; }) {
        body.returnDate = b.date;
        body.totalReturnPrice = b.total;
    } else {
        body.purchaseDate = b.date;
        body.totalPurchasePrice = b.total;
    }
    return body;
}
