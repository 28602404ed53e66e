/*
 * Adapts the shared party statement to suppliers by giving it the wording, the counterparty kind
 * and a function that reads the records. The reader fetches products, employees, purchases and
 * remittances together and returns them in one Records value. It ignores the party id it is
 * handed, so its result covers all suppliers and is not yet narrowed to this one.
 */
#include "screens/suppliers/supplier_detail_screen.h"

#include "repositories/goods_records/purchase_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/products/product_repository.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

namespace {

// By the formula in the first notice, purchases of 100, returns of 20, remittances of 50 and
// refunds of 5 leave 100 - 20 - 50 + 5 = 35, a positive balance that we owe the supplier.
StatementLook supplierLook() {
    StatementLook look;
    look.objectName = QStringLiteral("supplierDetailScreen");
    look.headerTitle = QStringLiteral("供应商对账单");
    look.groupedNotice = QStringLiteral("点击日期展开/折叠详细记录。应付余额 = 采购 - 退货 - 汇款 + 退款");
    look.flatNotice = QStringLiteral("横向和纵向滑动可查看完整表格。应付余额：正数=我们欠供应商，负数=供应商欠我们");
    look.emptyHint = QStringLiteral("该供应商还没有任何交易记录\n可在采购或汇款页面添加记录");
    look.emptyRangeHint = QStringLiteral("该供应商在选定日期范围内没有交易记录\n请尝试调整日期范围");
    look.party = StatementRows::Counterparty::supplier;
    return look;
}

// Held by a shared pointer that the reader, the running coroutine and its page functions each
// copy, so the repositories outlast a read still in progress.
struct SupplierStatementRepositories {
    ProductRepository products;
    EmployeeRepository employees;
    PurchaseRepository purchases;
    RemittanceRepository remittances;
};

// Every product, the employees, purchases and remittances.
QCoro::Task<PartyStatement::Records> readSupplierStatement(std::shared_ptr<SupplierStatementRepositories> repos) {
    // The page functions use the same fullReadPageSize() that readAllPages is given below; the two
    // sizes have to agree for the paging to be right.
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto purchasePage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto remittancePage = [repos](int page) { return repos->remittances.getRemittances(page, fullReadPageSize()); };
    // The employees are the list's one fixed page: they only name the handlers.
    auto [products, employees, purchases, remittances] =
        co_await whenAll(readAllPages(productPage, fullReadPageSize()), repos->employees.getEmployees(),
                         readAllPages(purchasePage, fullReadPageSize()),
                         readAllPages(remittancePage, fullReadPageSize()));
    PartyStatement::Records records;
    records.products = std::move(products.items);
    records.employees = std::move(employees.items);
    records.purchases = std::move(purchases.items);
    records.remittances = std::move(remittances.items);
    co_return records;
}

} // namespace

SupplierDetailScreen::SupplierDetailScreen(qint64 supplierId, QString supplierName, QWidget *parent)
    : SupplierDetailScreen(supplierId, std::move(supplierName), systemClock(), {}, parent) {}

SupplierDetailScreen::SupplierDetailScreen(qint64 supplierId, QString supplierName, Clock clock,
                                           DateRangeOpener openDateRange, QWidget *parent)
    : PartyStatementScreen(
          supplierId, std::move(supplierName), supplierLook(),
          [repos = std::make_shared<SupplierStatementRepositories>()](qint64) { return readSupplierStatement(repos); },
          std::move(clock), std::move(openDateRange), parent) {
    // Called in the body, when the base class has been fully constructed with its look and reader.
    _start();
}
