#pragma once

// The texts of the record detail dialog and the audit-log detail dialogs: how a stored value,
// a change summary and the lines of a cascade box read. Plain functions, shared by every
// dialog that shows a record or one of its audit entries.

#include "utils/json_utils.h"

#include <QList>
#include <QString>

namespace AuditDetailText {

// A value as a detail row shows it: null "-", a whole real as an integer ("5.0" -> "5",
// "-0.0" -> "0", never an exponent), another real in its shortest form, a text as it stands,
// anything else in its plain text form.
QString formatValue(const Json &value);
// The same for the field `key` of a record: a null note or description reads "".
QString formatFieldValue(const QString &key, const Json &value);

// Whether the field `key` holding `value` gets a name-lookup button: "userId" for any value
// but null, the party and product ids for a value that is neither null nor zero.
bool qualifiesForLookup(const QString &key, const Json &value);
// The id a lookup button asks for: an integer as it is, a real cut toward zero, anything
// else 0.
qint64 lookupId(const Json &value);
// The lookup label of a field ("customerId" -> "客户"), or "未知" for a field without one.
QString lookupLabel(const QString &key);
// The fields that have a lookup, in their order.
QStringList lookupFields();

// "修改了: 数量, 总售价", the first three changed fields by their Chinese names, with
// " 等N项" for four or more. An empty text for anything but a non-empty map.
QString changeSummary(const Json &changes);
// The entity detail dialog's form: "修改了: 名称、备注、库存 等4个字段".
QString entityChangeSummary(const Json &changes);
// The chip of an entity's history entry that caused a cascade: "级联: 产品名称同步" by the
// map's "operation", "级联操作" for any kind it does not name (or none).
QString cascadeSummary(const Json &cascadeInfo);

// The left and right side of one change box: "old" and "new" of a map, "-" for both of
// anything else.
std::pair<QString, QString> changeSides(const Json &change);

// One line of a cascade box; a muted line is written in grey.
struct CascadeLine {
    QString text;
    bool muted = false;
    bool operator==(const CascadeLine &other) const = default;
};

// The kind of a cascade map: its "operation" text, empty when there is none.
QString cascadeKind(const Json &cascadeInfo);

// Readers of a cascade map, shared by every dialog that shows one, so that all read the same
// keys. A value is null when the map lacks it (or holds null).
// The first of `keys` the map holds.
Json cascadeValue(const Json &cascadeInfo, std::initializer_list<const char *> keys);
// A count: absent, null or not a number reads 0.
Json cascadeCount(const Json &cascadeInfo, std::initializer_list<const char *> keys);
// The supplier before and after: "old_supplier" / "new_supplier" (the local writers' "name
// (ID: n)"), else "old_supplier_name" / "new_supplier_name".
Json cascadeOldSupplier(const Json &cascadeInfo);
Json cascadeNewSupplier(const Json &cascadeInfo);
// The remittances a party deletion touched: "affected_remittance", else "affected_remittances".
Json cascadeRemittances(const Json &cascadeInfo);
// A nested cascade map ("supplier_sync", "supplier_no_sync"), or null when it is no map.
Json cascadeNested(const Json &cascadeInfo, const char *key);
// Whether a count reads above 0.
bool cascadeCountAboveZero(const Json &count);
// The title of a kind, "级联操作" for one it does not name.
QString cascadeTitle(const QString &kind);
// The lines of a cascade box; "无详细信息" (muted) when nothing is to be said.
QList<CascadeLine> cascadeLines(const Json &cascadeInfo);
// The cascade map of an entry's old data: its "cascade_info" when that is a non-empty map,
// else null.
Json cascadeInfoOf(const std::optional<Json> &oldData);

} // namespace AuditDetailText
