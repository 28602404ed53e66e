/*
 * Turns the JSON of an audit entry into the Chinese text shown for it: single values, short
 * summaries of changed fields, and the title and detail lines of a cascade. The functions keep no
 * state between calls and answer missing or wrongly typed members with null, zero or a placeholder
 * text. For a cascade, `cascadeInfoOf` takes the object out of the old data, its "operation"
 * member picks the wording, and `cascadeLines` reads the names and counts that belong to that
 * kind. Numbers on both paths go through `formatValue`, so a figure reads the same in a field
 * change and in a cascade line.
 */
#include "audit/audit_detail_text.h"

#include "books/field_translator.h"
#include "utils/format_quantity.h"

#include <QHash>

#include <cmath>

namespace AuditDetailText {

namespace {

using JsonUtils::toQString;

// The result points into `map`, so it holds only while that object lives unchanged. A key that is
// present with a null value gives a pointer to that null, while null itself means the key is
// absent or `map` is no object.
const Json *member(const Json &map, const char *key) {
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// The first of `keys` that the map holds (not null), or null.
Json firstPresent(const Json &map, std::initializer_list<const char *> keys) {
    // A null under an earlier key doesn't hide a later one: {"old_supplier": null,
    // "old_supplier_name": "A"} gives "A".
    for (const char *key : keys)
        if (const Json *value = member(map, key); value && !value->is_null())
            return *value;
    // Becomes a JSON null, not a pointer, so callers test the result with `is_null()`.
    return nullptr;
}

// A name inside 「」: a text as it stands, anything else in its text form, "无" when absent.
QString quotedName(const Json &value) {
    // Must come before `formatValue`, which would turn a null into "-".
    if (value.is_null())
        return QStringLiteral("无");
    return value.is_string() ? toQString(value.get<std::string>()) : formatValue(value);
}

// One line for a count above 0.
void addCount(QList<CascadeLine> &lines, const Json &countValue, const QString &before, const QString &after) {
    if (cascadeCountAboveZero(countValue))
        lines.append({before + formatValue(countValue) + after});
}

} // namespace

// Floats are split by whether they are whole: 12.0 loses its ".0" and reads "12", while 12.5 goes
// through `formatQuantity`. Integers, booleans, arrays and objects fall through to `textForm`.
QString formatValue(const Json &value) {
    if (value.is_null())
        return QStringLiteral("-");
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The finiteness test is needed because an infinity equals its own floor and would
        // otherwise be taken for a whole number.
        if (std::isfinite(d) && d == std::floor(d)) {
            QString text = JsonUtils::realText(d == 0 ? 0.0 : d); // -0.0 reads 0
            if (text.endsWith(QStringLiteral(".0")))
                text.chop(2);
            return text;
        }
        // Shown as every list shows a figure: a server's residue reads 0, 17 digits read as 15.
        return std::isfinite(d) ? formatQuantity(d) : JsonUtils::realText(d);
    }
    if (value.is_string())
        return toQString(value.get<std::string>());
    return JsonUtils::textForm(value);
}

// An empty note or description stays blank; other fields show "-" for null.
QString formatFieldValue(const QString &key, const Json &value) {
    if (value.is_null() && (key == QStringLiteral("note") || key == QStringLiteral("description")))
        return QString();
    return formatValue(value);
}

// Zero counts as no reference for the customer, supplier, employee and product ids, but a `userId`
// of 0 still qualifies. A text value qualifies whatever it says, and `lookupId` then decides what
// number it gives.
bool qualifiesForLookup(const QString &key, const Json &value) {
    if (!lookupFields().contains(key) || value.is_null())
        return false;
    if (key == QStringLiteral("userId"))
        return true;
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    if (value.is_number())
        return value != Json(0);
    return true;
}

// A fraction is dropped toward zero, so 7.9 gives 7 and -7.9 gives -7. Zero doubles as the answer
// for a value that yields no integer.
qint64 lookupId(const Json &value) {
    if (value.is_number_float()) {
        // Both bounds lie just inside the 64-bit range (about 9.22e18), because converting a
        // double outside that range to `qint64` is undefined.
        const double d = std::trunc(value.get<double>());
        // Ids beyond the integer range find nothing, like any other id that does not exist.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        return qint64(d);
    }
    return JsonUtils::integerValue<qint64>(value).value_or(0);
}

// The order matters: `lookupLabel` uses a key's position here as the index into its own list of
// labels. A field added here needs a label at the same place there.
QStringList lookupFields() {
    return {QStringLiteral("customerId"), QStringLiteral("supplierId"), QStringLiteral("employeeId"),
            QStringLiteral("productId"), QStringLiteral("userId")};
}

QString lookupLabel(const QString &key) {
    static const QStringList labels = {QStringLiteral("客户"), QStringLiteral("供应商"), QStringLiteral("经办人"),
                                       QStringLiteral("产品"), QStringLiteral("创建者")};
    const qsizetype at = lookupFields().indexOf(key);
    return at < 0 ? QStringLiteral("未知") : labels.at(at);
}

namespace {

// "修改了: " and the first three changed fields by their Chinese names joined by `separator`,
// with `more` (given the count) for four or more.
QString summaryOf(const Json &changes, const QString &separator, const QString &more) {
    if (!changes.is_object() || changes.empty())
        return QString();
    QStringList names;
    for (const auto &[key, _] : changes.items()) {
        // Stops the names at three, but the count added below is the total, not the remainder:
        // five changes show three names and then " 等5项" or " 等5个字段", depending on the caller.
        if (names.size() == 3)
            break;
        names << FieldTranslator::getChineseName(toQString(key));
    }
    QString text = QStringLiteral("修改了: ") + names.join(separator);
    if (changes.size() > 3)
        text += more.arg(changes.size());
    return text;
}

} // namespace

QString changeSummary(const Json &changes) { return summaryOf(changes, QStringLiteral(", "), QStringLiteral(" 等%1项")); }

QString entityChangeSummary(const Json &changes) {
    return summaryOf(changes, QStringLiteral("、"), QStringLiteral(" 等%1个字段"));
}

QString cascadeSummary(const Json &cascadeInfo) {
    static const QHash<QString, QString> chips = {
        {QStringLiteral("product_name_sync"), QStringLiteral("级联: 产品名称同步")},
        {QStringLiteral("product_supplier_sync"), QStringLiteral("级联: 供应商同步")},
        {QStringLiteral("product_cascade_delete"), QStringLiteral("级联: 删除关联记录")},
        {QStringLiteral("customer_delete_update_relations"), QStringLiteral("级联: 客户删除关联更新")},
        {QStringLiteral("supplier_delete_update_relations"), QStringLiteral("级联: 供应商删除关联更新")},
        {QStringLiteral("employee_delete_update_relations"), QStringLiteral("级联: 员工删除关联更新")},
    };
    // A kind without an entry, or an "operation" that is absent or not a string, gets the general
    // label.
    return chips.value(cascadeKind(cascadeInfo), QStringLiteral("级联操作"));
}

// A side that is missing reads the same as one that is null: {"new": 5} gives "-" and "5".
std::pair<QString, QString> changeSides(const Json &change) {
    if (!change.is_object())
        return {QStringLiteral("-"), QStringLiteral("-")};
    const Json *before = member(change, "old");
    const Json *after = member(change, "new");
    return {formatValue(before ? *before : Json()), formatValue(after ? *after : Json())};
}

QString cascadeKind(const Json &cascadeInfo) {
    const Json *kind = member(cascadeInfo, "operation");
    return kind && kind->is_string() ? toQString(kind->get<std::string>()) : QString();
}

Json cascadeValue(const Json &cascadeInfo, std::initializer_list<const char *> keys) {
    return firstPresent(cascadeInfo, keys);
}

// The first key that isn't null settles the result. If its value is not a number the count is 0,
// even when a later key holds one.
Json cascadeCount(const Json &cascadeInfo, std::initializer_list<const char *> keys) {
    const Json value = firstPresent(cascadeInfo, keys);
    return value.is_number() ? value : Json(0);
}

Json cascadeOldSupplier(const Json &cascadeInfo) { return firstPresent(cascadeInfo, {"old_supplier", "old_supplier_name"}); }

Json cascadeNewSupplier(const Json &cascadeInfo) { return firstPresent(cascadeInfo, {"new_supplier", "new_supplier_name"}); }

// The count is accepted under a singular or a plural key, the singular one first.
Json cascadeRemittances(const Json &cascadeInfo) {
    return cascadeCount(cascadeInfo, {"affected_remittance", "affected_remittances"});
}

Json cascadeNested(const Json &cascadeInfo, const char *key) {
    const Json *nested = member(cascadeInfo, key);
    return nested && nested->is_object() ? *nested : Json();
}

// Compares as a double, so integer and float counts are treated alike, and a null or a text is
// simply not above zero.
bool cascadeCountAboveZero(const Json &count) { return count.is_number() && count.get<double>() > 0; }

QString cascadeTitle(const QString &kind) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("product_name_sync"), QStringLiteral("产品名称同步")},
        {QStringLiteral("product_supplier_sync"), QStringLiteral("供应商同步")},
        {QStringLiteral("product_supplier_no_sync"), QStringLiteral("供应商变更（未同步）")},
        {QStringLiteral("product_cascade_delete"), QStringLiteral("级联删除")},
        {QStringLiteral("customer_delete_update_relations"), QStringLiteral("客户删除关联更新")},
        {QStringLiteral("supplier_delete_update_relations"), QStringLiteral("供应商删除关联更新")},
        {QStringLiteral("employee_delete_update_relations"), QStringLiteral("员工删除关联更新")},
    };
    return titles.value(kind, QStringLiteral("级联操作"));
}

// Name and supplier syncs give their lines even for a total of 0, whereas the delete kinds leave
// out counts that aren't above 0 and may end with no lines at all.
QList<CascadeLine> cascadeLines(const Json &info) {
    QList<CascadeLine> lines;
    const QString kind = cascadeKind(info);
    const auto counted = [&](std::initializer_list<const char *> keys, const QString &before, const QString &after) {
        addCount(lines, cascadeCount(info, keys), before, after);
    };
    const auto total = [&](const char *key) { return formatValue(cascadeCount(info, {key})); };

    if (kind == QStringLiteral("product_name_sync")) {
        // Both names go into one `arg` call, which fills the places in a single pass; with chained
        // calls, a "%2" inside the first name would be replaced by the second.
        lines.append({QStringLiteral("「%1」→「%2」")
                          .arg(quotedName(firstPresent(info, {"old_product_name"})),
                               quotedName(firstPresent(info, {"new_product_name"})))});
        lines.append({QStringLiteral("影响 ") + total("total_affected") + QStringLiteral(" 条记录"), true});
    } else if (kind == QStringLiteral("product_supplier_sync")) {
        lines.append({QStringLiteral("「%1」→「%2」")
                          .arg(quotedName(cascadeOldSupplier(info)), quotedName(cascadeNewSupplier(info)))});
        lines.append({QStringLiteral("更新 ") + total("updated_purchases") + QStringLiteral(" 条采购记录"), true});
    } else if (kind == QStringLiteral("product_cascade_delete")) {
        counted({"deleted_purchases"}, QStringLiteral("删除 "), QStringLiteral(" 条采购记录"));
        counted({"deleted_sales"}, QStringLiteral("删除 "), QStringLiteral(" 条销售记录"));
        counted({"deleted_returns"}, QStringLiteral("删除 "), QStringLiteral(" 条退货记录"));
    } else if (kind == QStringLiteral("customer_delete_update_relations")) {
        counted({"affected_sales"}, {}, QStringLiteral(" 条销售记录"));
        counted({"affected_returns"}, {}, QStringLiteral(" 条退货记录"));
        counted({"affected_income"}, {}, QStringLiteral(" 条进账记录"));
    } else if (kind == QStringLiteral("supplier_delete_update_relations")) {
        counted({"affected_purchases"}, {}, QStringLiteral(" 条采购记录"));
        addCount(lines, cascadeRemittances(info), {}, QStringLiteral(" 条汇款记录"));
    } else if (kind == QStringLiteral("employee_delete_update_relations")) {
        counted({"affected_income"}, {}, QStringLiteral(" 条进账记录"));
        addCount(lines, cascadeRemittances(info), {}, QStringLiteral(" 条汇款记录"));
    } else if (info.is_object()) {
        // Kinds without wording of their own, such as "product_supplier_no_sync", are listed
        // member by member as raw JSON text. The operation is left out, so an object holding
        // nothing else ends at the placeholder below.
        for (const auto &[key, value] : info.items())
            if (key != "operation")
                lines.append({toQString(key) + QStringLiteral(": ") + JsonUtils::textForm(value)});
    }
    if (lines.isEmpty())
        lines.append({QStringLiteral("无详细信息"), true});
    return lines;
}

// An empty object counts as no cascade, so a caller needs a single null test before using the
// result, which is a copy independent of `oldData`.
Json cascadeInfoOf(const std::optional<Json> &oldData) {
    if (!oldData)
        return nullptr;
    const Json *info = member(*oldData, "cascade_info");
    return info && info->is_object() && !info->empty() ? *info : Json();
}

} // namespace AuditDetailText
