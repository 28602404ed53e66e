/*
 * Holds the parts of the customer's records page that are too heavy for its header: the look, the
 * hint for an empty table and the reading of products, sales and returns. The screen class is a
 * thin shell over the shared template, which takes these through CustomerRecordsKind.
 */
#include "screens/customers/customer_records_screen.h"

#include "books/statements/statement_rows.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/products/product_repository.h"
#include "styling/material_icons.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

// Only declared in the header, which names it through a shared_ptr alone, so users of the header
// do not pull in the repositories.
struct CustomerRecordsKind::Repositories {
    ProductRepository products;
    SaleRepository sales;
    ReturnRepository returns;
};

PartyRecordsView::PageLook CustomerRecordsKind::look() {
    // The values are matched to PageLook by position, so their order must follow its members.
    return {MaterialColors::orange, QStringLiteral("salesFirstButton"),
            QStringLiteral("横向和纵向滑动可查看完整表格，购买以绿色显示，退货以红色显示"), QStringLiteral("客户销售记录"),
            MaterialIcons::icon("person", MaterialColors::orange.shade(800), 20),
            MaterialIcons::icon("receipt_long", MaterialColors::grey.shade(400), 64), QString(), false};
}

QString CustomerRecordsKind::emptyHint(const QString &product) {
    // With all products chosen the sentence names none; otherwise the product's name stands inside
    // it, as in "该客户还没有购买或退货 X 的记录" for X.
    return product == PartyRecords::allProducts
               ? QStringLiteral("该客户还没有购买或退货记录")
               : QStringLiteral("该客户还没有购买或退货 ") + product + QStringLiteral(" 的记录");
}

QCoro::Task<CustomerRecordsKind::Sources> CustomerRecordsKind::read(std::shared_ptr<Repositories> repos) {
    // Each page callable holds its own share of `repos`, so the repositories last as long as the
    // reads.
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto salePage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    // Nothing is filtered by customer here. The results are bound in the order of the arguments.
    auto [products, sales, returns] = co_await whenAll(readAllPages(productPage, fullReadPageSize()),
                                                       readAllPages(salePage, fullReadPageSize()),
                                                       readAllPages(returnPage, fullReadPageSize()));
    co_return Sources{std::move(products.items), std::move(sales.items), std::move(returns.items)};
}


CustomerRecordsScreen::CustomerRecordsScreen(qint64 customerId, QString customerName, QWidget *parent)
    : CustomerRecordsScreen(customerId, std::move(customerName), systemClock(), {}, parent) {}

CustomerRecordsScreen::CustomerRecordsScreen(qint64 customerId, QString customerName, Clock clock,
                                             DateRangeOpener openDateRange, QWidget *parent)
    : PartyRecordsScreen(customerId, std::move(customerName), std::move(clock), std::move(openDateRange), parent) {}

QString CustomerRecordsScreen::formatNumber(const Json &value) { return StatementRows::formatNumber(value); }
