#pragma once

// How the audit-log screens print an entry: its entity name, time values, the titles of its
// data sections and the rows of its data and changes tables. Plain functions; the widgets only
// lay the texts out.

#include "models/audit_log.h"
#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

namespace AuditLogValues {

// "未知" for a missing name; otherwise every "¥-12.5" in it reads "-¥12.5" (income and
// remittance entries are named "<party> (金额: ¥<amount>)").
QString formatEntityName(const std::optional<QString> &name);

// A value reprinted as "2024-05-01 08:30:00" when its text form reads as a date and time, else
// its text form ("null" for a missing value). A 19-character "yyyy-MM-dd HH:mm:ss" rolls over
// as a calendar does (30 February is 1 March); a time with "Z" or an offset shows the fields
// of that instant in UTC.
QString formatTimeValue(const Json &value);

// The titles of the old- and new-data sections: "修改前数据" / "修改后数据", and for an
// overwrite "恢复前数据" / "恢复后数据" (a backup restore) or "导入前数据" / "导入后数据".
QString oldDataTitle(const AuditLog &log);
QString newDataTitle(const AuditLog &log);

// One row of a data table: the field as the display mode names it, and the value's text.
struct DataRow {
    QString field;
    QString value;
    bool operator==(const DataRow &other) const = default;
};
// The rows of a data record in its own key order, its cascade record left out. Time-like
// fields (a name holding "time", "date", "created_at" or "updated_at") go through
// formatTimeValue, the others show their text form.
QList<DataRow> dataRows(const Json &data);
// Whether a data section is shown: the record is there and not empty (one holding only its
// cascade record still gets its title over an empty table).
bool hasData(const std::optional<Json> &data);

// How a change moved a number: no delta, above zero, below zero, or zero (or not a number).
enum class Trend { none, up, down, flat };

// One row of the changes table.
struct ChangeRow {
    QString field;
    QString oldText;
    QString newText;
    QString change; // "-" without a delta, "+5" above zero, "-3" or "0" otherwise
    Trend trend = Trend::none;
    bool operator==(const ChangeRow &other) const = default;
};
// The rows of an entry's changes, in their order; none for anything but a non-empty map.
QList<ChangeRow> changeRows(const std::optional<Json> &changes);

} // namespace AuditLogValues
