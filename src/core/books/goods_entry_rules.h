#pragma once

// The checks and texts of the goods dialogs (sale, return, purchase) as plain functions: what
// the quantity and unit-price fields refuse, the total, the calculator's unit price, the
// warnings about a product or party that is gone, and the product picker's entries.

#include "models/records/product.h"

#include <QString>

#include <optional>

namespace GoodsEntryRules {

// The quantity check of a sale or return, the first failing rule winning: "请输入数量",
// "请输入有效数字" (also for "nan", "inf", "1e999"), "数量必须大于0", and with an available stock
// "库存不足" for a quantity above it. Quantities are compared as they are written (15
// significant digits), so a quantity equal to the stock passes.
std::optional<QString> positiveQuantityError(const QString &text, std::optional<double> availableStock = std::nullopt);

// The quantity check of a purchase, whose quantity is signed (a negative one sends goods back):
// "请输入数量", "请输入有效数字", "数量不能为0".
std::optional<QString> nonZeroQuantityError(const QString &text);

// Why a purchase of `product` (null: not in the list) from the supplier `supplierId` may not be
// saved: "所选产品不存在，请刷新页面后重试。", "该产品未分配供应商，请先为产品分配供应商，或选择其他产品。"
// or "所选产品与供应商不匹配，请重新选择正确的供应商或产品。"; none for the product's own supplier.
std::optional<QString> supplierMismatchText(const Product *product, qint64 supplierId);

// Each quantity and price check ends with typedNumberLimitError: a number the books cannot
// hold as typed is refused.

// The unit-price check: "请输入单价" for an empty text (`emptyText`), "请输入有效数字",
// "单价不能为负数" (`negativeText`) below 0; 0 passes.
std::optional<QString> unitPriceError(const QString &text, const QString &emptyText = QStringLiteral("请输入单价"),
                                      const QString &negativeText = QStringLiteral("单价不能为负数"));

// A typed number (readTypedNumber), 0 when the text is not one.
double numberOrZero(const QString &text);

// The total of a unit price and a quantity as typed, rounded to the cent; texts that are not
// numbers count as 0.
double totalPrice(const QString &unitPriceText, const QString &quantityText);

// Why the total of a unit price and a quantity cannot be stored: computedAmountLimitError of
// their product; none while it fits, while a text is no number or while a text is past its
// own limit (its field says so).
std::optional<QString> totalPriceError(const QString &unitPriceText, const QString &quantityText);

// Whether the quantity text is a number other than 0, as the calculator needs it.
bool isUsableQuantity(const QString &quantityText);

// The calculator's unit price: |total| / |quantity| in its editable form ("2.5", "33.333333");
// none while either text is not a number or is 0.
std::optional<QString> calculatorUnitPrice(const QString &quantityText, const QString &totalText);

// The warning about the party of an edited record: none without an id; "原客户已被删除" for the
// id 0 that marks a deleted party; "原客户(ID: 7)已被删除" for an id that is not listed; none
// for a listed one. `kind` is "客户", "供应商" or "员工".
std::optional<QString> missingPartyText(const QString &kind, std::optional<qint64> id, bool listed);

// "原产品"X"已不存在，请重新选择产品".
QString missingProductText(const QString &productName);

// A product picker entry: the name alone, or with its stock and unit ("尿素 (12.5 袋)").
QString productEntryLabel(const Product &product, bool withStock);

} // namespace GoodsEntryRules
