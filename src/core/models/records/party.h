#pragma once

#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class Row;

// A customer, supplier or employee: the three kinds of party share one shape.
struct Party {
    qint64 id = 0;
    qint64 userId = 0;
    QString name;
    std::optional<QString> note;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    // Server data: "id", "userId" (else "user_id") and "name" required; "note", "created_at",
    // "updated_at" text or null. Throws JsonTypeError on a missing or mistyped value.
    static Party fromJson(const Json &json);
    // A local row, under the column names alone (no "user_id"; `workspaceId` is not read).
    static Party fromRow(const Row &row);
    // "id", "userId", "name", "note", "created_at", "updated_at", nulls included.
    Json toJson() const;

    bool operator==(const Party &) const = default;
};

// The body of a party's creation or update. A null note is none (creation) or no change
// (update).
struct PartyBody {
    QString name;
    std::optional<QString> note;

    // {"name": …} plus "note" only when it is not null.
    Json toJson() const;
};

// How many records name one party, by kind of record, in the party kind's order
// ({"sales", "returns", "income"} for a customer).
struct RelatedRecordCounts {
    QList<std::pair<QString, qint64>> counts;

    // The count under `key`; 0 when the key is not one of the kind's.
    qint64 value(const QString &key) const;
    qint64 total() const;
    Json toJson() const;

    bool operator==(const RelatedRecordCounts &) const = default;
};

using Customer = Party;
using CustomerCreate = PartyBody;
using CustomerUpdate = PartyBody;
using Supplier = Party;
using SupplierCreate = PartyBody;
using SupplierUpdate = PartyBody;
using Employee = Party;
using EmployeeCreate = PartyBody;
using EmployeeUpdate = PartyBody;
