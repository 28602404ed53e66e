/*
 * Sets up the shared goods form for purchases: its texts and options come from a fixed table, and
 * the quantity check is replaced by one that suits signed quantities. A purchase to edit is turned
 * back into a `StockRecord` for the base class, which does the showing, saving and waiting.
 */
#include "screens/goods_records/purchase_dialog.h"

#include "books/goods_entry_rules.h"

namespace {
// A free function, since the base constructor needs the table before any member of
// `PurchaseDialog` exists. Designated initialisers must keep the declaration order of
// `GoodsDialog::Kind`.
GoodsDialog::Kind purchaseDialogKind() {
    return GoodsDialog::Kind{
        .addTitle = QStringLiteral("添加采购/退货"),
        .editTitle = QStringLiteral("编辑采购/退货"),
        .totalCaption = QStringLiteral("总进价:"),
        .totalTone = "green",
        .dateLabel = QStringLiteral("采购日期"),
        .keys = &Purchase::keys(),
        .entriesWithStock = false,
        .calculatorTexts = {QStringLiteral("输入预计总价，根据已填数量自动计算进价"), QStringLiteral("计算进价: "),
                            QStringLiteral("填入进价")},
        .supplierFirst = true,
        .unitPriceLabel = QStringLiteral("进价"),
        .unitPriceEmpty = QStringLiteral("请输入进价"),
        .unitPriceNegative = QStringLiteral("进价不能为负数"),
    };
}
} // namespace

// The empty braces are the customers, which a purchase doesn't have.
PurchaseDialog::PurchaseDialog(QWidget *context, QList<Product> products, QList<Supplier> suppliers,
                               std::optional<Purchase> purchase, const Clock &clock)
    : GoodsDialog(context, purchaseDialogKind(), std::move(products), {}, std::move(suppliers),
                  purchase ? std::optional<StockRecord>(purchase->toRecord()) : std::nullopt, clock) {
    setObjectName(QStringLiteral("purchaseDialog"));
}

// Not reached from the base constructor, where virtual calls still resolve to `GoodsDialog`.
std::optional<QString> PurchaseDialog::quantityError(const QString &text) const {
    return GoodsEntryRules::nonZeroQuantityError(text);
}

// The dialog's pointer goes straight to `showAndWait`; nothing here keeps or deletes it.
QCoro::Task<std::optional<Json>> showPurchaseDialog(QWidget *context, QList<Product> products, QList<Supplier> suppliers,
                                                    std::optional<Purchase> purchase, RecordSave save,
                                                    std::optional<GoodsEntries> entries, GoodsListsRead readLists) {
    co_return co_await GoodsDialog::showAndWait(
        new PurchaseDialog(context, std::move(products), std::move(suppliers), std::move(purchase)),
        std::move(save), std::move(entries), std::move(readLists));
}
