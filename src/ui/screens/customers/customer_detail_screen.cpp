#include "screens/customers/customer_detail_screen.h"

#include "app/page_guard.h"
#include "books/statements/customer_statement.h"
#include "export/customer_statement_csv.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/products/product_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "services/auth_service.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "styling/material_colors.h"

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

} // namespace

struct CustomerDetailScreen::Repositories {
    ProductRepository products;
    EmployeeRepository employees;
    SaleRepository sales;
    ReturnRepository returns;
    IncomeRepository incomes;
};

CustomerDetailScreen::CustomerDetailScreen(qint64 customerId, QString customerName, QWidget *parent)
    : CustomerDetailScreen(customerId, std::move(customerName), systemClock(), {}, parent) {}

CustomerDetailScreen::CustomerDetailScreen(qint64 customerId, QString customerName, Clock clock,
                                           DateRangeOpener openDateRange, QWidget *parent)
    : StatementScreen(std::move(customerName), customerLook(), std::move(clock), std::move(openDateRange), parent),
      _customerId(customerId), _repos(std::make_shared<Repositories>()) {
    _start();
}

CustomerDetailScreen::~CustomerDetailScreen() = default;

QCoro::Task<> CustomerDetailScreen::_load(quint64 load, std::optional<DayRange> range, bool descending) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    const IncomeFilter filter = CustomerStatement::incomeFilter(_customerId);
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto salePage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto incomePage = [repos, filter](int page) { return repos->incomes.getIncomes(page, fullReadPageSize(), filter); };
    auto [products, employees, sales, returns, incomes] =
        co_await whenAll(readAllPages(productPage, fullReadPageSize()), repos->employees.getEmployees(),
                         readAllPages(salePage, fullReadPageSize()), readAllPages(returnPage, fullReadPageSize()),
                         readAllPages(incomePage, fullReadPageSize()));
    CustomerStatement::Records records{std::move(products.items), std::move(employees.items), std::move(sales.items),
                                       std::move(returns.items), std::move(incomes.items)};
    if (!self || !_isCurrentLoad(load))
        co_return;
    QList<Json> rows = CustomerStatement::buildRows(records, _customerId, range, descending, _clockNow()());
    _applyLoad(load, std::move(rows), std::move(records.products), std::move(records.employees), range);
}

void CustomerDetailScreen::_calculateSummary(const QList<Json> &rows) {
    const StatementRows::Summary s = StatementRows::calculateSummary(rows);
    _totalSales = s.totalSales;
    _totalReturns = s.totalReturns;
    _totalIncome = s.totalIncome;
    _totalRefund = s.totalRefund;
    _totalDiscount = s.totalDiscount;
    _receivableBalance = s.receivableBalance;
    _refreshSummary();
}

StatementRows::Summary CustomerDetailScreen::summary() const {
    return {_totalSales, _totalReturns, _totalIncome, _totalRefund, _totalDiscount, _receivableBalance};
}

StatementRows::DailySummary CustomerDetailScreen::_calculateDailySummary(const QList<Json> &rows) {
    return StatementRows::calculateDailySummary(rows);
}

QList<SummaryStrip::Item> CustomerDetailScreen::_summaryItems() const {
    // Each figure carries the sign of its part in the balance, a zero too: "-¥0.00" of the returns
    // stands beside "+¥0.00" of the sales as the formula reads.
    const QString yuan = QStringLiteral("¥");
    return {
        {QStringLiteral("销售总额"), QStringLiteral("+") + yuan + MoneyUtils::formatMoneyValue(_totalSales),
         MaterialColors::green.primary()},
        {QStringLiteral("退货总额"), QStringLiteral("-") + yuan + MoneyUtils::formatMoneyValue(_totalReturns),
         MaterialColors::orange.shade(800)},
        {QStringLiteral("收款金额"), QStringLiteral("-") + yuan + MoneyUtils::formatMoneyValue(_totalIncome),
         MaterialColors::blue.primary()},
        {QStringLiteral("退款金额"), QStringLiteral("+") + yuan + MoneyUtils::formatMoneyValue(_totalRefund),
         MaterialColors::red.primary()},
        {QStringLiteral("优惠金额"), yuan + MoneyUtils::formatMoneyValue(_totalDiscount), MaterialColors::purple.primary()},
        {QStringLiteral("应收余额"), StatementRows::signedMoney(_receivableBalance),
         MoneyUtils::isNegative(_receivableBalance) ? MaterialColors::green.primary() : MaterialColors::red.primary()},
    };
}

ExportText CustomerDetailScreen::_exportText() const {
    CustomerStatementCsv::Input input;
    input.rows = records();
    input.summary = summary();
    input.range = _loadedRange();
    input.customerName = partyName();
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&CustomerStatementCsv::build, input, _clockNow());
}

QString CustomerDetailScreen::_formatRecordAmount(const QString &type, MoneyUtils::Amount amount, bool withSymbol) {
    return StatementRows::formatRecordAmount(type, amount, withSymbol);
}
QString CustomerDetailScreen::_formatDiscountAmount(MoneyUtils::Amount discount, bool withSymbol) {
    return StatementRows::formatDiscountAmount(discount, withSymbol);
}
