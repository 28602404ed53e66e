#pragma once

// The texts of the product list's write flows: the prompt before a supplier change moves the
// product's purchases, the success texts of an edit, and the delete confirmation with the
// records a deletion takes along. Plain functions, tested without widgets.

#include "models/records/product.h"

#include <QString>

#include <optional>

namespace ProductFlowTexts {

// The records that name a product, as counted before its deletion.
struct RelatedCounts {
    qint64 purchases = 0;
    qint64 sales = 0;
    qint64 returns = 0;
    qint64 total() const { return purchases + sales + returns; }
};

// The question whether the `count` purchases of `oldName` still carrying `oldSupplier` move to
// `newSupplier`; a rename to `newName` (when `nameChanged`) is named in it too.
QString supplierSyncPrompt(const QString &oldName, const QString &newName, bool nameChanged,
                           const QString &oldSupplier, const QString &newSupplier, qint64 count);

// "产品已更新" and its three other forms by what the edit carried into the records.
QString updatedText(bool nameChanged, bool syncSupplier);

// The delete confirmation of `product` whose stock reads `stockText` ("5"). `counts` none: the
// count failed, and the text warns that every record of the product goes with it.
QString deleteConfirmation(const Product &product, const QString &stockText, const std::optional<RelatedCounts> &counts);

// Whether the confirmation warns (orange icon, red "确认删除"): records to delete, or a count
// that failed.
bool deleteWarns(const std::optional<RelatedCounts> &counts);

// "产品删除成功", or with records deleted along: "已删除产品\"X\"及其 N 条关联记录".
QString deletedText(const QString &name, const std::optional<RelatedCounts> &counts);

} // namespace ProductFlowTexts
