/*
 * Supplies what makes the shared goods list a list of purchases and links it to the purchase form.
 * The constructor passes the value built by purchaseKind() to GoodsListScreen, together with the
 * openers and the clock, and then starts the list. When a form is needed, openPurchaseDialog, the
 * default opener, turns the generic stock record into a Purchase and waits for the entered fields.
 */
#include "screens/goods_records/purchase_screen.h"

#include "repositories/goods_records/purchase_repository.h"
#include "screens/goods_records/purchase_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

namespace {

GoodsListKind purchaseKind() {
    GoodsListKind kind;
    kind.texts = {QStringLiteral("采购"), QStringLiteral("采购记录"), QStringLiteral("采购记录"),
                  QStringLiteral("搜索采购记录..."), QStringLiteral("添加采购"), QStringLiteral("purchase")};
    kind.look = {MaterialColors::green.primary(), MaterialColors::blue.shade(700), MaterialColors::blue.shade(800),
                 "shopping_cart"};
    kind.keys = &Purchase::keys();
    kind.amountLabel = QStringLiteral("总进价: ");
    kind.amountIconColour = MaterialColors::green.shade(700);
    kind.typeLabel = QStringLiteral("采购");
    kind.detailColour = MaterialColors::green;
    // The party is the supplier here, so the opener below passes suppliers on and drops customers.
    // The kinds for sales and returns leave this flag at its default.
    kind.supplierParty = true;
    bindGoodsCalls(kind, &PurchaseRepository::createPurchase,
                   &PurchaseRepository::updatePurchase, &PurchaseRepository::deletePurchase);
    return kind;
}

} // namespace

PurchaseScreen::PurchaseScreen(ListScreenOpener opener, GoodsDialogOpener dialog, Clock clock, QWidget *parent)
    : GoodsListScreen(purchaseKind(), std::move(dialog), std::move(opener), std::move(clock), parent) {
    setObjectName(QStringLiteral("purchaseScreen"));
    // Called from the body because the base must already hold the kind, the openers and the clock.
    start();
}

QCoro::Task<std::optional<Json>> PurchaseScreen::openPurchaseDialog(QWidget *context, QList<Product> products,
                                                                    QList<Customer>, QList<Supplier> suppliers,
                                                                    std::optional<StockRecord> record,
        RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead readLists) {
    // Stays empty when there is no record to correct, which the form receives as a new purchase.
    std::optional<Purchase> value;
    if (record)
        value = Purchase::fromRecord(*record);
    co_return co_await showPurchaseDialog(context, std::move(products), std::move(suppliers), std::move(value), std::move(save), std::move(entries),
                                       std::move(readLists));
}
