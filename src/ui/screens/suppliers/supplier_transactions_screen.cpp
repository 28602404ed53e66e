/*
 * Configures a dealings screen for one supplier and gives it its data. The constructors pass the
 * result of setup() to DealingsScreen: the title, the type chips, the filter and summary
 * functions, the band colours and a read function. When that function runs, it reads four sources
 * concurrently and hands them to SupplierDealings::buildEntries, which receives the supplier's id.
 * The same set of repositories serves each read of one screen.
 */
#include "screens/suppliers/supplier_transactions_screen.h"

#include "books/statements/supplier_dealings.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/products/product_repository.h"
#include "styling/material_colors.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

namespace {

// Held through one shared_ptr, so a read in progress and the screen's read function own the four
// repositories jointly.
struct Repositories {
    PurchaseRepository purchases;
    RemittanceRepository remittances;
    EmployeeRepository employees;
    ProductRepository products;
};

// Every purchase, remittance, product and employee, read together; the supplier's entries in
// read order. The reads keep their repositories alive while the screen may go away.
QCoro::Task<Dealings::EntryList> readEntries(std::shared_ptr<Repositories> repos, qint64 supplierId) {
    auto purchasePage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto remittancePage = [repos](int page) { return repos->remittances.getRemittances(page, fullReadPageSize()); };
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    // The names on the left bind by position, so their order must stay that of the arguments:
    // products come third and employees last, unlike in Repositories. Employees arrive as a plain
    // list, not page by page, which is why they have no `.items` below.
    auto [purchases, remittances, products, employees] =
        co_await whenAll(readAllPages(purchasePage, fullReadPageSize()), readAllPages(remittancePage, fullReadPageSize()),
                         readAllPages(productPage, fullReadPageSize()), repos->employees.getAllEmployees());
    SupplierDealings::Sources sources;
    sources.purchases = std::move(purchases.items);
    sources.remittances = std::move(remittances.items);
    sources.products = std::move(products.items);
    sources.employees = std::move(employees);
    co_return SupplierDealings::buildEntries(supplierId, sources);
}

DealingsScreenSetup setup(qint64 supplierId, const QString &supplierName) {
    DealingsScreenSetup s;
    s.objectName = QStringLiteral("supplierTransactionsScreen");
    s.title = supplierName + QStringLiteral("的往来记录");
    s.typeChips = {{QStringLiteral("all"), QStringLiteral("全部"), std::nullopt},
                   {QStringLiteral("purchase"), QStringLiteral("采购"), MaterialColors::green.primary()},
                   {QStringLiteral("return"), QStringLiteral("退货"), MaterialColors::red.primary()},
                   {QStringLiteral("remittance"), QStringLiteral("汇款"), MaterialColors::blue.primary()},
                   {QStringLiteral("remittance_refund"), QStringLiteral("退款"), MaterialColors::green.primary()}};
    s.typeTest = SupplierDealings::matchesType;
    s.summaryText = SupplierDealings::summaryText;
    s.bandColour = MaterialColors::blue.shade(50);
    s.bandTextColour = MaterialColors::blue.shade(700);
    // The repositories are made once, when setup() runs, and not at each read. The id and the
    // pointer go to readEntries by value, so its coroutine keeps its own copies across the
    // suspension.
    s.read = [repos = std::make_shared<Repositories>(), supplierId] { return readEntries(repos, supplierId); };
    return s;
}

} // namespace

// The empty opener passed here selects the shared day picker.
SupplierTransactionsScreen::SupplierTransactionsScreen(qint64 supplierId, const QString &supplierName,
                                                       QWidget *parent)
    : SupplierTransactionsScreen(supplierId, supplierName, systemClock(), {}, parent) {}

// The base is built before the members, so setup() must take the parameters; _supplierId and
// _supplierName are not yet initialised at that point.
SupplierTransactionsScreen::SupplierTransactionsScreen(qint64 supplierId, const QString &supplierName, Clock clock,
                                                       DealingsDayOpener openDay, QWidget *parent)
    : DealingsScreen(setup(supplierId, supplierName), std::move(clock), std::move(openDay), parent),
      _supplierId(supplierId), _supplierName(supplierName) {}
