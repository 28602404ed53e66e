/*
 * Sets up the shared dealings screen for one customer: title, type chips, summary, colours and a
 * `read` callable. That callable fetches sales, returns, incomes, products and employees together
 * and lets CustomerDealings turn them into the customer's entries. The same helper class supplies
 * the type test and the summary, so chips, rows and totals rest on one set of rules.
 */
#include "screens/customers/customer_transactions_screen.h"

#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/products/product_repository.h"
#include "styling/material_colors.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

namespace {

struct Repositories {
    SaleRepository sales;
    ReturnRepository returns;
    IncomeRepository incomes;
    EmployeeRepository employees;
    ProductRepository products;
};

// Every sale, return, income, product and employee, read together; the customer's entries
// newest first. The reads keep their repositories alive while the screen may go away.
QCoro::Task<Dealings::EntryList> readEntries(std::shared_ptr<Repositories> repos, qint64 customerId, Clock clock) {
    auto salePage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto incomePage = [repos](int page) { return repos->incomes.getIncomes(page, fullReadPageSize()); };
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    // The names on the left take the results by position, in the order in which the reads are
    // listed.
    auto [sales, returns, incomes, products, employees] = co_await whenAll(
        readAllPages(salePage, fullReadPageSize()), readAllPages(returnPage, fullReadPageSize()),
        readAllPages(incomePage, fullReadPageSize()), readAllPages(productPage, fullReadPageSize()),
        repos->employees.getAllEmployees());
    CustomerDealings::Sources sources;
    sources.sales = std::move(sales.items);
    sources.returns = std::move(returns.items);
    sources.incomes = std::move(incomes.items);
    sources.products = std::move(products.items);
    // Moved whole, without `.items`: getAllEmployees gives the list itself and not a page object.
    sources.employees = std::move(employees);
    // The incomes too were read for everyone, so the customer's id is applied only here.
    co_return CustomerDealings::buildEntries(customerId, sources, clock);
}

DealingsScreenSetup setup(qint64 customerId, const QString &customerName, const Clock &clock) {
    DealingsScreenSetup s;
    s.objectName = QStringLiteral("customerTransactionsScreen");
    s.title = customerName + QStringLiteral("的往来记录");
    // The first text of a chip is its type and the second its label. "all" has no colour of its
    // own, and money received and money paid back are two types although both come from the
    // incomes.
    s.typeChips = {{QStringLiteral("all"), QStringLiteral("全部"), std::nullopt},
                   {QStringLiteral("sale"), QStringLiteral("销售"), MaterialColors::green.primary()},
                   {QStringLiteral("return"), QStringLiteral("退货"), MaterialColors::red.primary()},
                   {QStringLiteral("income_positive"), QStringLiteral("收款"), MaterialColors::amber.primary()},
                   {QStringLiteral("income_negative"), QStringLiteral("退款"), MaterialColors::red.primary()}};
    s.typeTest = CustomerDealings::matchesType;
    // The sum is taken over the entries passed in, so it follows what is shown and not all that
    // was read.
    s.summaryText = [](const Dealings::EntryList &shown) {
        return CustomerDealings::summaryText(CustomerDealings::summarize(shown));
    };
    // A copy of the accent, so that lowering its opacity to a tenth leaves the accent itself
    // unchanged.
    QColor band = DealingsScreen::accent();
    band.setAlphaF(0.1);
    s.bandColour = band;
    s.bandTextColour = MaterialColors::orange.shade(700);
    // The repositories are made once, when the setup is built, and each call of `read` uses the
    // same ones. Id and clock are captured by value because the parameters are references that may
    // end with setup().
    s.read = [repos = std::make_shared<Repositories>(), customerId, clock] {
        return readEntries(repos, customerId, clock);
    };
    return s;
}

} // namespace

// An empty opener stands for the shared day picker.
CustomerTransactionsScreen::CustomerTransactionsScreen(qint64 customerId, QString customerName, QWidget *parent)
    : CustomerTransactionsScreen(customerId, std::move(customerName), systemClock(), {}, parent) {}

// The base is initialised before the members, so setup() still sees the full name; only afterwards
// is it moved into `_customerName`. The clock is copied twice, for the reader and for the base.
CustomerTransactionsScreen::CustomerTransactionsScreen(qint64 customerId, QString customerName, Clock clock,
                                                       DealingsDayOpener openDay, QWidget *parent)
    : DealingsScreen(setup(customerId, customerName, clock), clock, std::move(openDay), parent),
      _customerId(customerId), _customerName(std::move(customerName)) {}
