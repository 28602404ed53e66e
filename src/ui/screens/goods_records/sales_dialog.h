#pragma once

#include "models/records/sale.h"
#include "screens/goods_records/goods_dialog.h"

// The form in which a sale is added ("添加销售") or changed ("编辑销售"). Product entries show
// the stock ("尿素 (12 袋)"), and the quantity may not exceed the product's available stock:
// its stock, plus the quantity of the sale being edited when it is the same product. The
// result carries `saleDate` and `totalSalePrice`.
class SalesDialog : public GoodsDialog {
    Q_OBJECT
public:
    SalesDialog(QWidget *context, QList<Product> products, QList<Customer> customers, QList<Supplier> suppliers,
                std::optional<Sale> sale = std::nullopt, const Clock &clock = systemClock());

    // What the quantity check allows for the selected product.
    double availableStock() const { return _availableStock; }

protected:
    std::optional<QString> quantityError(const QString &text) const override;
    void selectedProductChanged() override;

private:
    void _updateAvailableStock();

    double _availableStock = 0;
};

// Shows the sale dialog over the window of `context` and waits for it: the entered fields, or
// none when it was closed without saving.
QCoro::Task<std::optional<Json>> showSalesDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                                                 QList<Supplier> suppliers, std::optional<Sale> sale = std::nullopt,
    RecordSave save = {}, std::optional<GoodsEntries> entries = std::nullopt,
    GoodsListsRead readLists = {});
