#pragma once

#include "utils/json_utils.h"

#include <QString>

#include <optional>

// The kind of change an audit-log entry records.
class OperationType {
public:
    enum Value { create, update, delete_, cover };

    constexpr OperationType(Value v = create) : _v(v) {}
    constexpr operator Value() const { return _v; }

    // The stored text: "CREATE", "UPDATE", "DELETE", "COVER".
    QString value() const;
    // Exact match of the stored text; anything else gives `create`.
    static OperationType fromString(const QString &text);

private:
    Value _v;
};

// The kind of record an audit-log entry is about.
class EntityType {
public:
    enum Value { product, customer, supplier, employee, purchase, sale, return_, income, remittance, workspace_data };

    constexpr EntityType(Value v = product) : _v(v) {}
    constexpr operator Value() const { return _v; }

    // The stored text, e.g. "return" for `return_`.
    QString value() const;
    // What screens show, e.g. "退货"; "全域" for the whole workspace.
    QString displayName() const;
    // Exact match of the stored text; anything else gives `product`.
    static EntityType fromString(const QString &text);

private:
    Value _v;
};

// One audit-log entry.
struct AuditLog {
    qint64 id = 0;
    qint64 userId = 0;
    QString username;
    OperationType operation_type;
    EntityType entity_type;
    std::optional<qint64> entity_id;
    std::optional<QString> entity_name;
    std::optional<Json> old_data;
    std::optional<Json> new_data;
    std::optional<Json> changes;
    std::optional<QString> ip_address;
    std::optional<QString> device_info;
    QString operation_time;
    std::optional<QString> note;

    // Throws JsonTypeError on a missing required key or a value of the wrong type.
    static AuditLog fromJson(const Json &json);
    Json toJson() const;

    // "price: 空 → 3, stock: +5.0": one part per changed field.
    QString changesSummary() const;
    // "YYYY-MM-DD HH:MM:SS"; zoned times in UTC; an unreadable time as stored.
    QString formattedTime() const;
};
