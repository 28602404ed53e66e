/*
 * Supplies what makes the shared goods list a list of sales and links it to the sale form. The
 * constructor passes the value from listKind() to GoodsListScreen and then starts the list. When a
 * form is needed, openSalesDialog, the default opener, turns the generic stock record into a Sale
 * and waits for the entered fields.
 */
#include "screens/goods_records/sales_screen.h"

#include "repositories/goods_records/sale_repository.h"
#include "screens/goods_records/sales_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

// Has to be static: the constructor calls it for the base's arguments, before any part of this
// object exists.
GoodsListKind SalesScreen::listKind() {
    GoodsListKind kind;
    kind.texts = {QStringLiteral("销售"), QStringLiteral("销售记录"), QStringLiteral("销售记录"),
                  QStringLiteral("搜索销售记录..."), QStringLiteral("添加销售"), QStringLiteral("sale")};
    kind.look = {MaterialColors::green.primary(), MaterialColors::green.shade(700), MaterialColors::green.shade(800),
                 "point_of_sale"};
    kind.keys = &Sale::keys();
    kind.amountLabel = QStringLiteral("总售价: ");
    kind.amountIconColour = MaterialColors::green.shade(700);
    kind.typeLabel = QStringLiteral("销售");
    // This colour is separate from the green look above; it belongs to the record detail dialog.
    kind.detailColour = MaterialColors::blue;
    bindGoodsCalls(kind, &SaleRepository::createSale, &SaleRepository::updateSale, &SaleRepository::deleteSale);
    return kind;
}

SalesScreen::SalesScreen(ListScreenOpener opener, GoodsDialogOpener dialog, Clock clock, QWidget *parent)
    : GoodsListScreen(listKind(), std::move(dialog), std::move(opener), std::move(clock), parent) {
    setObjectName(QStringLiteral("salesScreen"));
    start();
}

QCoro::Task<std::optional<Json>> SalesScreen::openSalesDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                                                QList<Supplier> suppliers, std::optional<StockRecord> record,
        RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead readLists) {
    // Stays empty when no record is given, so the form opens for a new sale; otherwise the form
    // gets the converted record and can count its quantity as available stock.
    std::optional<Sale> value;
    if (record)
        value = Sale::fromRecord(*record);
    co_return co_await showSalesDialog(context, std::move(products), std::move(customers), std::move(suppliers),
                                       std::move(value), std::move(save), std::move(entries),
                                       std::move(readLists));
}
