/*
 * Supplies what the shared party records screen needs for suppliers: its look, the hint for an
 * empty table and the read of products and purchases. Returns need no read of their own, being
 * purchases with a negative quantity. The screen class only forwards its arguments to the base.
 */
#include "screens/suppliers/supplier_records_screen.h"

#include "repositories/goods_records/purchase_repository.h"
#include "repositories/products/product_repository.h"
#include "styling/material_icons.h"
#include "utils/format_quantity.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

// Defined here so that the header needs only the forward declaration and not the repository
// headers.
struct SupplierRecordsKind::Repositories {
    ProductRepository products;
    PurchaseRepository purchases;
};

// The values fill PageLook by position, so their order must follow its fields.
PartyRecordsView::PageLook SupplierRecordsKind::look() {
    return {MaterialColors::blue, QStringLiteral("purchaseFirstButton"),
            QStringLiteral("横向和纵向滑动可查看完整表格，采购以绿色显示，退货以红色显示"), QStringLiteral("供应商采购记录"),
            MaterialIcons::icon("business", MaterialColors::blue.shade(800), 20),
            MaterialIcons::icon("shopping_cart", MaterialColors::grey.shade(400), 64), QStringLiteral("暂无采购记录"), true};
}

// The allProducts choice is a marker and not a product name, so it gets a sentence of its own; a
// product "A" gives "该供应商还没有采购 A 的记录".
QString SupplierRecordsKind::emptyHint(const QString &product) {
    return product == PartyRecords::allProducts
               ? QStringLiteral("该供应商还没有采购记录")
               : QStringLiteral("该供应商还没有采购 ") + product + QStringLiteral(" 的记录");
}

// `repos` is taken by value so that the coroutine keeps the repositories alive while both lists
// are read side by side. Each list is read through all its pages, for every supplier.
QCoro::Task<SupplierRecordsKind::Sources> SupplierRecordsKind::read(std::shared_ptr<Repositories> repos) {
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto purchasePage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto [products, purchases] =
        co_await whenAll(readAllPages(productPage, fullReadPageSize()), readAllPages(purchasePage, fullReadPageSize()));
    co_return Sources{std::move(products.items), std::move(purchases.items)};
}


SupplierRecordsScreen::SupplierRecordsScreen(qint64 supplierId, QString supplierName, QWidget *parent)
    : SupplierRecordsScreen(supplierId, std::move(supplierName), systemClock(), {}, parent) {}

SupplierRecordsScreen::SupplierRecordsScreen(qint64 supplierId, QString supplierName, Clock clock,
                                             DateRangeOpener openDateRange, QWidget *parent)
    : PartyRecordsScreen(supplierId, std::move(supplierName), std::move(clock), std::move(openDateRange), parent) {}

QString SupplierRecordsScreen::formatNumber(double value) { return formatQuantity(value); }
