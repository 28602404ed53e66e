/*
 * Supplies what the shared statement screen needs to show one customer: the texts, and a reader
 * that turns the customer's id into one set of records. The public constructor passes the system
 * clock and an empty picker to the second one, which hands everything to the base and then starts
 * it. The repositories sit in one shared object made with the screen, and the reading task and its
 * page callables hold it too, so a read under way does not need the screen to keep them alive.
 */
#include "screens/customers/customer_detail_screen.h"

#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/products/product_repository.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

namespace {

StatementLook customerLook() {
    StatementLook look;
    look.objectName = QStringLiteral("customerDetailScreen");
    look.headerTitle = QStringLiteral("客户对账单");
    look.groupedNotice = QStringLiteral("点击日期展开/折叠详细记录。应收余额 = 销售 - 退货 - 收款 + 退款 - 优惠");
    look.flatNotice = QStringLiteral("横向和纵向滑动可查看完整表格。应收余额：正数=客户欠我们，负数=我们欠客户");
    look.emptyHint = QStringLiteral("该客户还没有任何交易记录\n可在销售、退货或进账页面添加记录");
    look.emptyRangeHint = QStringLiteral("该客户在选定日期范围内没有交易记录\n请尝试调整日期范围");
    look.party = StatementRows::Counterparty::customer;
    return look;
}

struct CustomerStatementRepositories {
    ProductRepository products;
    EmployeeRepository employees;
    SaleRepository sales;
    ReturnRepository returns;
    IncomeRepository incomes;
};

// Every product, the employees, sales and returns, and the customer's incomes.
QCoro::Task<PartyStatement::Records> readCustomerStatement(std::shared_ptr<CustomerStatementRepositories> repos,
                                                           qint64 customerId) {
    // Only the incomes are asked for by customer. Sales and returns are requested without the id,
    // so the records handed on can hold other customers' rows.
    const IncomeFilter filter = PartyStatement::incomeFilter(customerId);
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto salePage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto incomePage = [repos, filter](int page) { return repos->incomes.getIncomes(page, fullReadPageSize(), filter); };
    // The five reads are awaited together. The names on the left take the results by position, so
    // a read that is added or moved must change place on both sides.
    auto [products, employees, sales, returns, incomes] =
        co_await whenAll(readAllPages(productPage, fullReadPageSize()), repos->employees.getEmployees(),
                         readAllPages(salePage, fullReadPageSize()), readAllPages(returnPage, fullReadPageSize()),
                         readAllPages(incomePage, fullReadPageSize()));
    // The lists are moved into the record by position as well: products, employees, sales,
    // returns, incomes.
    co_return PartyStatement::Records{std::move(products.items), std::move(employees.items), std::move(sales.items),
                                      std::move(returns.items), std::move(incomes.items)};
}

} // namespace

CustomerDetailScreen::CustomerDetailScreen(qint64 customerId, QString customerName, QWidget *parent)
    : CustomerDetailScreen(customerId, std::move(customerName), systemClock(), {}, parent) {}

CustomerDetailScreen::CustomerDetailScreen(qint64 customerId, QString customerName, Clock clock,
                                           DateRangeOpener openDateRange, QWidget *parent)
    : PartyStatementScreen(
          customerId, std::move(customerName), customerLook(),
          [repos = std::make_shared<CustomerStatementRepositories>()](qint64 id) { return readCustomerStatement(repos, id); },
          std::move(clock), std::move(openDateRange), parent) {
    // Called in the constructor's body because the base must already hold its look, reader, clock
    // and opener.
    _start();
}
