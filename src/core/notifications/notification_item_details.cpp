// The detail lines of a workspace-activity notification: the fields of a created or deleted
// record, the changes of an update, and warnings of cascading effects from "cascade_info".
#include "notifications/notification_item.h"

#include "utils/money_utils.h"
#include "utils/text/code_point_text.h"

#include <algorithm>
#include <cmath>

using namespace JsonUtils;

// The display order of a record's fields. It also decides what a deleted record shows at all, and
// ranks the lines of an update. A created record shows its other fields after these, so a key left
// out here moves to the end there and vanishes from deletions.
const QStringList NotificationItem::_fieldOrder{
    QStringLiteral("productName"),   QStringLiteral("name"),          QStringLiteral("customerName"),
    QStringLiteral("supplierName"),  QStringLiteral("employeeName"),  QStringLiteral("quantity"),
    QStringLiteral("stock"),         QStringLiteral("unit"),          QStringLiteral("supplierId"),
    QStringLiteral("totalPurchasePrice"), QStringLiteral("totalSalePrice"), QStringLiteral("totalReturnPrice"),
    QStringLiteral("amount"),        QStringLiteral("discount"),      QStringLiteral("purchaseDate"),
    QStringLiteral("saleDate"),      QStringLiteral("returnDate"),    QStringLiteral("incomeDate"),
    QStringLiteral("remittanceDate"), QStringLiteral("paymentMethod"), QStringLiteral("description"),
    QStringLiteral("note")};

// Skipped among the extra fields of a created record and in updates. `_orderedFieldLines` does not
// consult this list, so a key also put into `_fieldOrder` would still be shown for created and
// deleted records.
const QStringList NotificationItem::_hiddenKeys{
    QStringLiteral("id"),         QStringLiteral("userId"),     QStringLiteral("workspaceId"),
    QStringLiteral("version"),    QStringLiteral("created_at"), QStringLiteral("updated_at"),
    QStringLiteral("cascade_info"), QStringLiteral("syncSupplier")};

// An id and its name share one label on purpose: `_getCreateDetails` recognises a repeated fact by
// the label alone.
const QHash<QString, QString> NotificationItem::_fieldLabels{
    {QStringLiteral("name"), QStringLiteral("名称")},
    {QStringLiteral("productName"), QStringLiteral("产品")},
    {QStringLiteral("stock"), QStringLiteral("库存")},
    {QStringLiteral("unit"), QStringLiteral("单位")},
    {QStringLiteral("supplierId"), QStringLiteral("供应商")},
    {QStringLiteral("supplierName"), QStringLiteral("供应商")},
    {QStringLiteral("customerId"), QStringLiteral("客户")},
    {QStringLiteral("customerName"), QStringLiteral("客户")},
    {QStringLiteral("employeeId"), QStringLiteral("经办人")},
    {QStringLiteral("employeeName"), QStringLiteral("经办人")},
    {QStringLiteral("quantity"), QStringLiteral("数量")},
    {QStringLiteral("purchaseDate"), QStringLiteral("采购日期")},
    {QStringLiteral("totalPurchasePrice"), QStringLiteral("总进价")},
    {QStringLiteral("saleDate"), QStringLiteral("销售日期")},
    {QStringLiteral("totalSalePrice"), QStringLiteral("总售价")},
    {QStringLiteral("returnDate"), QStringLiteral("退货日期")},
    {QStringLiteral("totalReturnPrice"), QStringLiteral("退货金额")},
    {QStringLiteral("incomeDate"), QStringLiteral("进账日期")},
    {QStringLiteral("amount"), QStringLiteral("金额")},
    {QStringLiteral("discount"), QStringLiteral("优惠")},
    {QStringLiteral("paymentMethod"), QStringLiteral("支付方式")},
    {QStringLiteral("remittanceDate"), QStringLiteral("汇款日期")},
    {QStringLiteral("description"), QStringLiteral("描述")},
    {QStringLiteral("note"), QStringLiteral("备注")}};

namespace {
// Has static storage, so the reference `member` returns for an absent key stays valid.
const Json kNull;

// The member `key` of an object, or null when it is absent or `object` is not an object.
const Json &member(const Json &object, const QString &key) {
    // The result refers into `object` itself, so `object` must outlive it and must not be a
    // temporary.
    if (!object.is_object())
        return kNull;
    const auto it = object.find(toStd(key));
    return it == object.end() ? kNull : *it;
}

// Blank fields get no line in a created or deleted record; an update shows a null side as "空"
// instead, because there the absence is the news.
bool isBlank(const Json &value) { return value.is_null() || textForm(value).isEmpty(); }

// A count of "cascade_info": an absent value, or one that is not an integer, counts as 0.
qint64 count(const Json &info, const char *key) {
    return integerValue<qint64>(member(info, QString::fromLatin1(key))).value_or(0);
}

// "采购3条、销售2条": the parts whose count is above 0.
QString countParts(const Json &info, std::initializer_list<std::tuple<const char *, const char *, const char *>> parts) {
    // Each part is word, key and measure word. Counts of 3, 0 and 2 give "采购3条、退货2条"; with no
    // count above 0 the result is empty, so callers test for something to report first.
    QStringList texts;
    for (const auto &[word, key, measure] : parts)
        if (const qint64 n = count(info, key); n > 0)
            texts << QString::fromUtf8(word) + QString::number(n) + QString::fromUtf8(measure);
    return texts.join(QStringLiteral("、"));
}

QString supplierSyncLine(qint64 updatedPurchases) {
    return QStringLiteral("⚠ 同步更新 ") + QString::number(updatedPurchases) + QStringLiteral(" 条采购记录的供应商");
}
} // namespace

// The operation is matched exactly, so "COVER" and unknown texts show the note alone. Cascade
// lines are appended for every operation and come last.
QString NotificationItem::detailSummary() const {
    QStringList lines;
    if (operationType == QStringLiteral("CREATE"))
        lines = _getCreateDetails();
    else if (operationType == QStringLiteral("UPDATE"))
        lines = _getUpdateDetails();
    else if (operationType == QStringLiteral("DELETE"))
        lines = _getDeleteDetails();
    else
        lines = _noteLines();
    lines << _getCascadeInfo();
    return lines.join(QLatin1Char('\n'));
}

QStringList NotificationItem::_noteLines() const {
    // This is the notification's own note, not the "note" field inside a record. It also stands in
    // for the details when an operation came without its data.
    if (note && !note->isEmpty())
        return {*note};
    return {};
}

QStringList NotificationItem::_orderedFieldLines(const Json &data) const {
    QStringList lines;
    // Walks the field list rather than the object, so the lines follow the display order and not
    // the order of the JSON keys.
    for (const QString &key : _fieldOrder) {
        const Json &value = member(data, key);
        if (isBlank(value))
            continue;
        QString shown;
        // The one id among the ordered fields. It is shown by the "supplierName" of the same
        // record; an id of 7 without such a name is shown as 7.
        if (key == QStringLiteral("supplierId"))
            shown = _resolveIdToName(key, value, data).value_or(_formatValue(value));
        else
            shown = _formatValue(value);
        lines << _fieldLabel(key) + QStringLiteral(": ") + shown;
    }
    return lines;
}

QStringList NotificationItem::_getCreateDetails() const {
    // Only absent or empty data falls back to the note; a record whose fields are all hidden or
    // blank gives no lines.
    if (!newData || newData->empty())
        return _noteLines();
    QStringList lines = _orderedFieldLines(*newData);
    // Second pass, for the fields outside `_fieldOrder`, such as "employeeId"; they follow the
    // ordered ones in the order the JSON object yields them.
    for (const auto &[stdKey, value] : newData->items()) {
        const QString key = toQString(stdKey);
        if (_hiddenKeys.contains(key) || _fieldOrder.contains(key))
            continue;
        const QString label = _fieldLabel(key);
        // "customerId" after a "客户" line from "customerName" would say the same again.
        const QString prefix = label + QLatin1Char(':');
        // `lines` grows during this loop, so extra fields with the same label are also reduced to
        // the first. If "customerName" was blank it left no line, and a "customerId" of 5 then
        // appears as "客户: 5".
        if (std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.startsWith(prefix); }))
            continue;
        if (isBlank(value))
            continue;
        lines << label + QStringLiteral(": ") + _formatValue(value);
    }
    return lines;
}

QStringList NotificationItem::_getDeleteDetails() const {
    if (!oldData || oldData->empty())
        return _noteLines();
    // No second pass here: ids such as "customerId", which `_fieldOrder` lacks, stay out of a
    // deletion's lines.
    return _orderedFieldLines(*oldData);
}

QStringList NotificationItem::_getUpdateDetails() const {
    if (!changes || changes->empty())
        return _noteLines();
    // The pointers refer into `changes`, which must stay unmodified while this list is in use.
    QList<std::pair<QString, const Json *>> shown;
    for (const auto &[stdKey, value] : changes->items()) {
        const QString key = toQString(stdKey);
        if (!_hiddenKeys.contains(key))
            shown.append({key, &value});
    }
    // 999 lies above every index of `_fieldOrder`, so unlisted keys sort last, and the stable sort
    // keeps their relative order. "customerId", "note" and "quantity" come out as "quantity" (5),
    // "note" (21), "customerId" (999).
    const auto rank = [](const QString &key) {
        const qsizetype i = _fieldOrder.indexOf(key);
        return i < 0 ? 999 : i;
    };
    std::stable_sort(shown.begin(), shown.end(), [&](const auto &a, const auto &b) { return rank(a.first) < rank(b.first); });
    QStringList lines;
    // An entry that is not an object has no "old" and "new" to read and is left out.
    for (const auto &[key, value] : shown)
        if (value->is_object())
            lines << _formatChange(key, *value);
    return lines;
}

QString NotificationItem::_formatChange(const QString &key, const Json &change) const {
    const Json &oldValue = member(change, QStringLiteral("old"));
    const Json &newValue = member(change, QStringLiteral("new"));
    const Json &delta = member(change, QStringLiteral("delta"));
    const QString label = _fieldLabel(key);
    // Each side is looked up in its own record, the old name in `oldData` and the new one in
    // `newData`. One resolved side is enough: a "supplierId" going from 0 to 7 reads "供应商: 无 → 7"
    // when the new record has no name. With neither resolved, the general line below shows the
    // bare values.
    if (key.endsWith(QStringLiteral("Id"))) {
        const auto oldName = _resolveIdToName(key, oldValue, oldData);
        const auto newName = _resolveIdToName(key, newValue, newData);
        if (oldName || newName)
            return label + QStringLiteral(": ") + oldName.value_or(_formatValue(oldValue)) + QStringLiteral(" → ") +
                   newName.value_or(_formatValue(newValue));
    }
    QString line = label + QStringLiteral(": ") + _formatValue(oldValue) + QStringLiteral(" → ") + _formatValue(newValue);
    // Only the plus sign has to be added, as a negative number carries its own: 7 to 10 with a
    // delta of 3 ends in " (+3)". A missing delta leaves the line without brackets.
    if (delta.is_number())
        line += QStringLiteral(" (") + (delta.get<double>() > 0 ? QStringLiteral("+") : QString()) + _formatValue(delta) +
                QLatin1Char(')');
    return line;
}

QString NotificationItem::_formatValue(const Json &value) {
    if (value.is_null())
        return QStringLiteral("空");
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // Negative zero also equals 0, so it is caught here and loses its sign.
        if (v == 0)
            return QStringLiteral("0");
        // Whole amounts drop their decimals, 12.0 giving "12". Infinity equals its own rounding,
        // hence the finite check.
        if (std::isfinite(v) && v == std::round(v))
            return QString::number(v, 'f', 0);
        return MoneyUtils::formatMoneyValue(v);
    }
    // Numbers return before the length limit, so their digits are never cut.
    if (value.is_number())
        return textForm(value);
    const QString text = textForm(value);
    // 27 code points and three dots make 30 again, so a shortened text is no longer than the
    // longest one shown whole. Counting code points avoids splitting a surrogate pair.
    if (codePointCount(text) > 30)
        return codePointPrefix(text, 27) + QStringLiteral("...");
    return text;
}

std::optional<QString> NotificationItem::_resolveIdToName(const QString &key, const Json &value,
                                                          const std::optional<Json> &data) {
    // Null and 0 both mean that nothing is referenced. This is tested before `data`, so "无" is
    // given even when the record is absent.
    if (value.is_null() || (value.is_number() && value.get<double>() == 0))
        return QStringLiteral("无");
    QString nameKey = key;
    // "supplierId" becomes "supplierName", so the lookup relies on the record naming the two
    // fields alike.
    nameKey.replace(QStringLiteral("Id"), QStringLiteral("Name"));
    if (!data)
        return std::nullopt;
    const Json &name = member(*data, nameKey);
    // No result rather than an empty name, so that the caller falls back to the id.
    if (isBlank(name))
        return std::nullopt;
    return textForm(name);
}

QString NotificationItem::_fieldLabel(const QString &key) { return _fieldLabels.value(key, key); }

QStringList NotificationItem::_getCascadeInfo() const {
    const Json *info = nullptr;
    // The record before the operation takes precedence; the one after is consulted only when the
    // former is absent or holds no cascade data.
    if (oldData && !member(*oldData, QStringLiteral("cascade_info")).is_null())
        info = &member(*oldData, QStringLiteral("cascade_info"));
    else if (newData)
        info = &member(*newData, QStringLiteral("cascade_info"));
    // An absent key yields a pointer to the shared null value, not a null pointer, so both tests
    // are needed.
    if (!info || !info->is_object())
        return {};

    QStringList lines;
    // The type is checked first because reading a non-string as a string throws. An empty
    // operation matches no branch, yet the nested supplier results below are still read.
    const QString operation = member(*info, QStringLiteral("operation")).is_string()
                                  ? toQString(member(*info, QStringLiteral("operation")).get<std::string>())
                                  : QString();
    const QString unbound = QStringLiteral("⚠ 关联记录已解除绑定: ");
    if (operation == QStringLiteral("product_cascade_delete")) {
        // The sent total decides whether there is a line; the parts come from their separate
        // counts.
        if (count(*info, "total_deleted") > 0)
            lines << QStringLiteral("⚠ 级联删除: ") +
                         countParts(*info, {{"采购", "deleted_purchases", "条"},
                                            {"销售", "deleted_sales", "条"},
                                            {"退货", "deleted_returns", "条"}});
    } else if (operation == QStringLiteral("product_name_sync")) {
        // No total is read for this operation, so the three counts are added up: 2, 0 and 1 give
        // "采购2条、退货1条" after the heading.
        if (count(*info, "affected_purchases") + count(*info, "affected_sales") + count(*info, "affected_returns") > 0)
            lines << QStringLiteral("⚠ 同步更新产品名: ") +
                         countParts(*info, {{"采购", "affected_purchases", "条"},
                                            {"销售", "affected_sales", "条"},
                                            {"退货", "affected_returns", "条"}});
    } else if (operation == QStringLiteral("product_supplier_sync")) {
        if (const qint64 n = count(*info, "updated_purchases"); n > 0)
            lines << supplierSyncLine(n);
    } else if (operation == QStringLiteral("product_supplier_no_sync")) {
        // The message is the server's own text, shown as sent behind the warning sign.
        if (const Json &text = member(*info, QStringLiteral("note")); text.is_string())
            lines << QStringLiteral("⚠ ") + toQString(text.get<std::string>());
    } else if (operation == QStringLiteral("employee_delete_update_relations")) {
        if (count(*info, "total_affected") > 0)
            lines << unbound + countParts(*info, {{"进账", "affected_income", "条"}, {"汇款", "affected_remittance", "条"}});
    } else if (operation == QStringLiteral("customer_delete_update_relations")) {
        if (count(*info, "total_affected") > 0)
            lines << unbound + countParts(*info, {{"销售", "affected_sales", "条"},
                                                  {"退货", "affected_returns", "条"},
                                                  {"进账", "affected_income", "条"}});
    } else if (operation == QStringLiteral("supplier_delete_update_relations")) {
        // Products are counted with "个", records with "条", which is why each part carries its own
        // measure word.
        if (count(*info, "total_affected") > 0)
            lines << unbound + countParts(*info, {{"采购", "affected_purchases", "条"},
                                                  {"产品", "affected_products", "个"},
                                                  {"汇款", "affected_remittance", "条"}});
    }

    // A product update that changed the supplier nests its sync result, whatever the operation.
    if (const Json &sync = member(*info, QStringLiteral("supplier_sync")); sync.is_object())
        if (const qint64 n = count(sync, "updated_purchases"); n > 0)
            lines << supplierSyncLine(n);
    // Independent of the block above and of the operation's branch, so one notification can
    // collect several warning lines.
    if (const Json &noSync = member(*info, QStringLiteral("supplier_no_sync")); noSync.is_object())
        if (const Json &text = member(noSync, QStringLiteral("note")); text.is_string())
            lines << QStringLiteral("⚠ ") + toQString(text.get<std::string>());
    return lines;
}
