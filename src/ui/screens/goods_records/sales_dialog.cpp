/*
 * Adapts the shared goods form to sales, chiefly by limiting the quantity to the stock on hand.
 * The limit is kept in _availableStock, which is worked out at construction and again whenever the
 * base reports another product, and quantityError() reads it when a quantity is checked.
 * showSalesDialog() builds the form and waits for its result.
 */
#include "screens/goods_records/sales_dialog.h"

#include "books/goods_entry_rules.h"
#include "utils/format_quantity.h"

namespace {
GoodsDialog::Kind saleKind() {
    return GoodsDialog::Kind{
        .addTitle = QStringLiteral("添加销售"),
        .editTitle = QStringLiteral("编辑销售"),
        .totalCaption = QStringLiteral("总售价:"),
        .totalTone = "green",
        .dateLabel = QStringLiteral("销售日期"),
        .keys = &Sale::keys(),
        .entriesWithStock = true,
    };
}

std::optional<StockRecord> recordOf(const std::optional<Sale> &sale) {
    return sale ? std::optional<StockRecord>(sale->toRecord()) : std::nullopt;
}
} // namespace

SalesDialog::SalesDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                         QList<Supplier> suppliers, std::optional<Sale> sale, const Clock &clock)
    : GoodsDialog(context, saleKind(), std::move(products), std::move(customers), std::move(suppliers), recordOf(sale),
                  clock) {
    setObjectName(QStringLiteral("salesDialog"));
    // While the base constructor runs, virtual calls do not reach this class, so the limit for a
    // product that is already selected has to be worked out here.
    _updateAvailableStock();
}

void SalesDialog::_updateAvailableStock() {
    const std::optional<QString> name = selectedProduct();
    if (!name)
        return;
    const Product *product = findProduct(*name);
    if (!product)
        return;
    // Example: with 12 in stock and an edited sale of 5, the limit is 17. If the user switches to
    // another product, only that product's own stock counts, because the old sale took nothing
    // from it.
    _availableStock = product->stock;
    // The stock the edited sale already took is available to it again.
    if (record() && record()->productName == *name)
        _availableStock = QuantitySum::of({product->stock, record()->quantity});
}

void SalesDialog::selectedProductChanged() {
    if (selectedProduct())
        _updateAvailableStock();
    else
        _availableStock = 0;
}

// Without a product no limit is passed at all, which differs from a limit of 0: a selected product
// with no stock still has its limit checked.
std::optional<QString> SalesDialog::quantityError(const QString &text) const {
    return GoodsEntryRules::positiveQuantityError(text, selectedProduct() ? std::optional<double>(_availableStock)
                                                                          : std::nullopt);
}

QCoro::Task<std::optional<Json>> showSalesDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                                                 QList<Supplier> suppliers, std::optional<Sale> sale, RecordSave save,
                                                 std::optional<GoodsEntries> entries, GoodsListsRead readLists) {
    co_return co_await GoodsDialog::showAndWait(
        new SalesDialog(context, std::move(products), std::move(customers), std::move(suppliers), std::move(sale)),
        std::move(save), std::move(entries), std::move(readLists));
}
