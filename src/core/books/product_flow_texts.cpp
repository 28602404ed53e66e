/*
 * Puts together the messages shown around editing and deleting a product. The delete texts depend
 * on RelatedCounts, where a missing value means the count failed and is treated differently from a
 * count of zero.
 */
#include "books/product_flow_texts.h"

namespace ProductFlowTexts {

namespace {
// Ends both forms of the delete warning and brings its own blank line.
const QString kIrreversible = QStringLiteral("\n\n此操作不可恢复，请谨慎操作！");
} // namespace

QString supplierSyncPrompt(const QString &oldName, const QString &newName, bool nameChanged,
                           const QString &oldSupplier, const QString &newSupplier, qint64 count) {
    // The text is joined piece by piece, so a "%1" inside a product or supplier name is not taken
    // for a placeholder.
    QString text = QStringLiteral("检测到产品\"") + oldName + QStringLiteral("\"");
    if (nameChanged)
        text += QStringLiteral("（将修改为\"") + newName + QStringLiteral("\"）");
    text += QStringLiteral("的供应商从\"") + oldSupplier + QStringLiteral("\"变更为\"") + newSupplier +
            QStringLiteral("\"。\n\n");
    text += QStringLiteral("该产品有 ") + QString::number(count) + QStringLiteral(" 条采购记录关联到原供应商\"") +
            oldSupplier + QStringLiteral("\"。\n\n");
    text += QStringLiteral("是否将这些采购记录的供应商也同步修改为\"") + newSupplier + QStringLiteral("\"？");
    if (nameChanged)
        text += QStringLiteral("\n\n（注：产品名称修改将自动同步到所有相关记录）");
    return text;
}

QString updatedText(bool nameChanged, bool syncSupplier) {
    // The case with both changes has to be tested first, or one of the single cases below would
    // answer for it.
    if (nameChanged && syncSupplier)
        return QStringLiteral("产品已更新，名称和供应商已同步到相关记录");
    if (nameChanged)
        return QStringLiteral("产品已更新，名称已同步到相关记录");
    if (syncSupplier)
        return QStringLiteral("产品已更新，供应商已同步到采购记录");
    return QStringLiteral("产品已更新");
}

QString deleteConfirmation(const Product &product, const QString &stockText, const std::optional<RelatedCounts> &counts) {
    // A missing description and an empty one read the same.
    const QString description =
        product.description && !product.description->isEmpty() ? *product.description : QStringLiteral("无描述");
    QString text = QStringLiteral("您确定要删除以下产品吗？\n\n产品名称: ") + product.name + QStringLiteral("\n描述: ") +
                   description + QStringLiteral("\n库存: ") + stockText + QStringLiteral(" ") + product.unit.displayText();
    if (!counts) {
        // Not knowing what goes with the product is no reason to say nothing of it.
        return text + QStringLiteral("\n\n⚠️ 警告：关联记录数量查询失败，删除此产品将同时删除它的全部采购、销售和退货记录。") +
               kIrreversible;
    }
    // With nothing else to delete, the question ends here, without the closing line about
    // irreversibility.
    if (counts->total() <= 0)
        return text;
    text += QStringLiteral("\n\n⚠️ 警告：删除此产品将同时删除以下关联记录：");
    // Kinds without records are left out: 2 purchases, 0 sales and 1 return give two lines.
    if (counts->purchases > 0)
        text += QStringLiteral("\n• 采购记录: %1 条").arg(counts->purchases);
    if (counts->sales > 0)
        text += QStringLiteral("\n• 销售记录: %1 条").arg(counts->sales);
    if (counts->returns > 0)
        text += QStringLiteral("\n• 退货记录: %1 条").arg(counts->returns);
    return text + kIrreversible;
}

// Has to agree with the branches of deleteConfirmation, so that the warning look appears exactly
// when the text holds a warning.
bool deleteWarns(const std::optional<RelatedCounts> &counts) { return !counts || counts->total() > 0; }

QString deletedText(const QString &name, const std::optional<RelatedCounts> &counts) {
    // After a failed count there is no number to name, so the plain text is used as for zero.
    if (!counts || counts->total() <= 0)
        return QStringLiteral("产品删除成功");
    return QStringLiteral("已删除产品\"") + name + QStringLiteral("\"及其 ") + QString::number(counts->total()) +
           QStringLiteral(" 条关联记录");
}

} // namespace ProductFlowTexts
