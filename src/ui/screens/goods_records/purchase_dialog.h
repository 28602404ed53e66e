#pragma once

#include "models/records/purchase.h"
#include "screens/goods_records/goods_dialog.h"

// The form in which a purchase from a supplier, or goods sent back to it, is added
// ("添加采购/退货") or changed ("编辑采购/退货"). The supplier is chosen first and narrows the
// product picker (entries by name); the quantity is signed and may not be 0, a negative one
// being a purchase return; the total carries the sign ("-¥120.00"). Saving refuses a product
// that is not the chosen supplier's own in a "保存失败" alert. The result carries `supplierId`,
// `purchaseDate` and `totalPurchasePrice`.
class PurchaseDialog : public GoodsDialog {
    Q_OBJECT
public:
    PurchaseDialog(QWidget *context, QList<Product> products, QList<Supplier> suppliers,
                   std::optional<Purchase> purchase = std::nullopt, const Clock &clock = systemClock());

protected:
    std::optional<QString> quantityError(const QString &text) const override;
};

// Shows the purchase dialog over the window of `context` and waits for it: the entered fields,
// or none when it was closed without saving.
QCoro::Task<std::optional<Json>> showPurchaseDialog(QWidget *context, QList<Product> products, QList<Supplier> suppliers,
                                                    std::optional<Purchase> purchase = std::nullopt,
    RecordSave save = {}, std::optional<GoodsEntries> entries = std::nullopt,
    GoodsListsRead readLists = {});
