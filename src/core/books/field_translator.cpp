/*
 * Looks up the Chinese label of a record field name in a fixed table and joins name and label as
 * the display mode asks. The mode is shared by all callers and has no lock, so a change shows from
 * the next translation on, while texts already handed out stay as they were.
 */
#include "books/field_translator.h"

#include <array>
#include <utility>

namespace {

using Entry = std::pair<const char16_t *, const char16_t *>;

// In the order the labels are listed; employeeId and employeeName use two different words
// for the person who handled a record, and both are kept as they are.
constexpr std::array<Entry, 36> kFieldLabels{{
    {u"id", u"ID"},
    {u"userId", u"用户ID"},
    {u"workspaceId", u"工作空间ID"},
    {u"name", u"名称"},
    {u"description", u"描述"},
    {u"note", u"备注"},
    {u"created_at", u"创建时间"},
    {u"updated_at", u"更新时间"},
    {u"version", u"版本号"},
    {u"productName", u"产品名称"},
    {u"stock", u"库存"},
    {u"unit", u"单位"},
    {u"supplierId", u"供应商ID"},
    {u"supplierName", u"供应商名称"},
    {u"customerId", u"客户ID"},
    {u"customerName", u"客户名称"},
    {u"employeeId", u"经手人ID"},
    {u"employeeName", u"经办人名称"},
    {u"quantity", u"数量"},
    {u"purchaseDate", u"采购日期"},
    {u"totalPurchasePrice", u"总进价"},
    {u"saleDate", u"销售日期"},
    {u"totalSalePrice", u"总售价"},
    {u"returnDate", u"退货日期"},
    {u"totalReturnPrice", u"总退货金额"},
    {u"incomeDate", u"进账日期"},
    {u"amount", u"金额"},
    {u"discount", u"优惠金额"},
    {u"paymentMethod", u"支付方式"},
    {u"remittanceDate", u"汇款日期"},
    {u"ownerId", u"所有者ID"},
    {u"storage_type", u"存储类型"},
    {u"is_shared", u"是否共享"},
    {u"role", u"角色"},
    {u"joined_at", u"加入时间"},
    {u"last_login_at", u"最后登录时间"},
}};

} // namespace

FieldDisplayMode FieldTranslator::_currentMode = FieldDisplayMode::original;

// Walks the table from the top and stops at the first match. The null result is what tells callers
// that the name has no label.
QString FieldTranslator::_label(const QString &fieldName) {
    for (const auto &[name, label] : kFieldLabels) {
        if (fieldName == QStringView(name))
            return QString::fromUtf16(label);
    }
    return QString();
}

QString FieldTranslator::getChineseName(const QString &fieldName) {
    const QString label = _label(fieldName);
    return label.isNull() ? fieldName : label;
}

// For "stock" the three modes give "stock", "库存" and "库存（stock）".
QString FieldTranslator::translate(const QString &fieldName) {
    switch (_currentMode) {
    case FieldDisplayMode::original:
        break;
    case FieldDisplayMode::chineseOnly:
        return getChineseName(fieldName);
    case FieldDisplayMode::chineseWithEnglish: {
        const QString label = _label(fieldName);
        if (!label.isNull())
            return label + QStringLiteral("（") + fieldName + QStringLiteral("）");
        // Without a label there is nothing to put before the brackets, so the bare name is
        // returned below, as in the original mode.
        break;
    }
    }
    return fieldName;
}

void FieldTranslator::setDisplayMode(FieldDisplayMode mode) {
    _currentMode = mode;
}

FieldDisplayMode FieldTranslator::displayMode() {
    return _currentMode;
}
