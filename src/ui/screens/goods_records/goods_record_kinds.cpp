/*
 * Builds the description of each goods list and picks the form that goes with it, both chosen by
 * the same `GoodsList` value. A description combines fixed texts and colours with calls bound to a
 * repository made for it, so its copies share that repository. The form openers share one
 * signature and turn the list's `StockRecord` into the record type their dialog takes. A screen
 * needs the description and the opener of the same value, as each opener converts to one record
 * type only.
 */
#include "screens/goods_records/goods_record_kinds.h"

#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "screens/goods_records/purchase_dialog.h"
#include "screens/goods_records/returns_dialog.h"
#include "screens/goods_records/sales_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

namespace {

// The texts and the look are filled by position, so their order must follow the members of
// `RecordListScreen::Texts` and `Look`. `pageSize` stays 0, which leaves the page size to
// `shownPageSize()`, and `supplierParty` stays false, so the party names are the customers'.
GoodsListKind salesKind() {
    GoodsListKind kind;
    kind.screenName = QStringLiteral("salesScreen");
    kind.texts = {QStringLiteral("销售"), QStringLiteral("销售记录"), QStringLiteral("销售记录"),
                  QStringLiteral("搜索销售记录..."), QStringLiteral("添加销售"), QStringLiteral("sale")};
    kind.look = {MaterialColors::green.primary(), MaterialColors::green.shade(700), MaterialColors::green.shade(800),
                 "point_of_sale"};
    // Only the address is kept, so the keys must outlive every copy of the kind.
    kind.keys = &Sale::keys();
    kind.amountLabel = QStringLiteral("总售价: ");
    kind.amountIconColour = MaterialColors::green.shade(700);
    kind.typeLabel = QStringLiteral("销售");
    kind.detailColour = MaterialColors::blue;
    // The record, body and repository types are deduced from these three member pointers. `list`
    // and `readNow` are bound as well, through `getRecords` and `getStoredRecord` of the same
    // repository.
    bindGoodsCalls(kind, &SaleRepository::createSale, &SaleRepository::updateSale, &SaleRepository::deleteSale);
    return kind;
}

GoodsListKind returnsKind() {
    GoodsListKind kind;
    kind.screenName = QStringLiteral("returnsScreen");
    kind.texts = {QStringLiteral("退货"), QStringLiteral("退货记录"), QStringLiteral("退货记录"),
                  QStringLiteral("搜索退货记录..."), QStringLiteral("添加退货"), QStringLiteral("return")};
    kind.look = {MaterialColors::green.primary(), MaterialColors::orange.shade(700), MaterialColors::orange.shade(800),
                 "assignment_return"};
    kind.keys = &Return::keys();
    kind.amountLabel = QStringLiteral("总退款: ");
    kind.amountIconColour = MaterialColors::red.shade(700);
    kind.typeLabel = QStringLiteral("退货");
    kind.detailColour = MaterialColors::orange;
    // Needed even for a list that only shows records: until it has run, `list` is an empty
    // function, and calling that throws `std::bad_function_call`.
    bindGoodsCalls(kind, &ReturnRepository::createReturn, &ReturnRepository::updateReturn, &ReturnRepository::deleteReturn);
    return kind;
}

GoodsListKind purchasesKind() {
    GoodsListKind kind;
    kind.screenName = QStringLiteral("purchaseScreen");
    kind.texts = {QStringLiteral("采购"), QStringLiteral("采购记录"), QStringLiteral("采购记录"),
                  QStringLiteral("搜索采购记录..."), QStringLiteral("添加采购"), QStringLiteral("purchase")};
    kind.look = {MaterialColors::green.primary(), MaterialColors::blue.shade(700), MaterialColors::blue.shade(800),
                 "shopping_cart"};
    kind.keys = &Purchase::keys();
    kind.amountLabel = QStringLiteral("总进价: ");
    kind.amountIconColour = MaterialColors::green.shade(700);
    kind.typeLabel = QStringLiteral("采购");
    kind.detailColour = MaterialColors::green;
    // Makes the list take its party names from the suppliers; `openPurchaseDialog` accordingly
    // passes no customers on.
    kind.supplierParty = true;
    bindGoodsCalls(kind, &PurchaseRepository::createPurchase, &PurchaseRepository::updatePurchase,
                   &PurchaseRepository::deletePurchase);
    return kind;
}

// The dialog's own record type of the record a goods list opens its form with.
template <typename Record>
std::optional<Record> typedGoodsRecord(const std::optional<StockRecord> &record) {
    // An empty record stays empty, which opens the form for adding. The optional is spelled out
    // because a plain `Record` and `std::nullopt` have no common type for the conditional.
    return record ? std::optional<Record>(Record::fromRecord(*record)) : std::nullopt;
}

// Takes its lists by value, so they live in the coroutine's frame and don't depend on the caller's
// copies. `context` is a bare pointer and isn't kept alive here.
QCoro::Task<std::optional<Json>> openSalesDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                                                 QList<Supplier> suppliers, std::optional<StockRecord> record,
                                                 RecordSave save, std::optional<GoodsEntries> entries,
                                                 GoodsListsRead readLists) {
    co_return co_await showSalesDialog(context, std::move(products), std::move(customers), std::move(suppliers),
                                       typedGoodsRecord<Sale>(record), std::move(save), std::move(entries),
                                       std::move(readLists));
}

QCoro::Task<std::optional<Json>> openReturnsDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                                                   QList<Supplier> suppliers, std::optional<StockRecord> record,
                                                   RecordSave save, std::optional<GoodsEntries> entries,
                                                   GoodsListsRead readLists) {
    co_return co_await showReturnsDialog(context, std::move(products), std::move(customers), std::move(suppliers),
                                         typedGoodsRecord<Return>(record), std::move(save), std::move(entries),
                                         std::move(readLists));
}

// The customers are left unnamed and unused; the parameter remains so that the function fits
// `GoodsDialogOpener`.
QCoro::Task<std::optional<Json>> openPurchaseDialog(QWidget *context, QList<Product> products, QList<Customer>,
                                                    QList<Supplier> suppliers, std::optional<StockRecord> record,
                                                    RecordSave save, std::optional<GoodsEntries> entries,
                                                    GoodsListsRead readLists) {
    co_return co_await showPurchaseDialog(context, std::move(products), std::move(suppliers),
                                          typedGoodsRecord<Purchase>(record), std::move(save), std::move(entries),
                                          std::move(readLists));
}

} // namespace

// Each call builds a new kind with a new repository, so two calls for the same list share none.
// Without a `default`, compilers can warn when a new enumerator isn't handled here; until it is,
// it would get the sales kind.
GoodsListKind goodsListKind(GoodsList kind) {
    switch (kind) {
    case GoodsList::returns:
        return returnsKind();
    case GoodsList::purchases:
        return purchasesKind();
    case GoodsList::sales:
        break;
    }
    return salesKind();
}

// Must gain a case whenever `goodsListKind` does: a list missing here would open the sales form
// and have its records converted to `Sale`.
GoodsDialogOpener goodsDialogOf(GoodsList kind) {
    switch (kind) {
    case GoodsList::returns:
        return openReturnsDialog;
    case GoodsList::purchases:
        return openPurchaseDialog;
    case GoodsList::sales:
        break;
    }
    return openSalesDialog;
}
