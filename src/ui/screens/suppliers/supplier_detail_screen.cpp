#include "screens/suppliers/supplier_detail_screen.h"

#include "app/page_guard.h"
#include "export/supplier_statement_csv.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/products/product_repository.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "services/auth_service.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "styling/material_colors.h"

namespace {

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

} // namespace

struct SupplierDetailScreen::Repositories {
    ProductRepository products;
    EmployeeRepository employees;
    PurchaseRepository purchases;
    RemittanceRepository remittances;
};

SupplierDetailScreen::SupplierDetailScreen(qint64 supplierId, QString supplierName, QWidget *parent)
    : SupplierDetailScreen(supplierId, std::move(supplierName), systemClock(), {}, parent) {}

SupplierDetailScreen::SupplierDetailScreen(qint64 supplierId, QString supplierName, Clock clock,
                                           DateRangeOpener openDateRange, QWidget *parent)
    : StatementScreen(std::move(supplierName), supplierLook(), std::move(clock), std::move(openDateRange), parent),
      _supplierId(supplierId), _repos(std::make_shared<Repositories>()) {
    _start();
}

SupplierDetailScreen::~SupplierDetailScreen() = default;

QCoro::Task<> SupplierDetailScreen::_load(quint64 load, std::optional<DayRange> range, bool descending) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto purchasePage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto remittancePage = [repos](int page) { return repos->remittances.getRemittances(page, fullReadPageSize()); };
    // The employees are the list's one fixed page: they only name the handlers.
    auto [products, employees, purchases, remittances] =
        co_await whenAll(readAllPages(productPage, fullReadPageSize()), repos->employees.getEmployees(),
                         readAllPages(purchasePage, fullReadPageSize()),
                         readAllPages(remittancePage, fullReadPageSize()));
    SupplierStatement::Records records{std::move(products.items), std::move(employees.items),
                                       std::move(purchases.items), std::move(remittances.items)};
    if (!self || !_isCurrentLoad(load))
        co_return;
    QList<Json> rows = SupplierStatement::buildRows(records, _supplierId, range, descending, _clockNow()());
    _applyLoad(load, std::move(rows), std::move(records.products), std::move(records.employees), range);
}

void SupplierDetailScreen::_calculateSummary(const QList<Json> &rows) {
    const SupplierStatement::Summary s = SupplierStatement::calculateSummary(rows);
    _totalPurchases = s.totalPurchases;
    _totalReturns = s.totalReturns;
    _totalRemittances = s.totalRemittances;
    _totalRefunds = s.totalRefunds;
    _balance = s.balance;
    _refreshSummary();
}

SupplierStatement::Summary SupplierDetailScreen::summary() const {
    return {_totalPurchases, _totalReturns, _totalRemittances, _totalRefunds, _balance};
}

StatementRows::DailySummary SupplierDetailScreen::_calculateDailySummary(const QList<Json> &rows) {
    return StatementRows::calculateDailySummary(rows, StatementRows::Counterparty::supplier);
}

QList<SummaryStrip::Item> SupplierDetailScreen::_summaryItems() const {
    // Each figure carries the sign of its part in the balance, a zero too: "-¥0.00" of the returns
    // stands beside "+¥0.00" of the sales as the formula reads.
    const QString yuan = QStringLiteral("¥");
    return {
        {QStringLiteral("采购总额"), QStringLiteral("+") + yuan + MoneyUtils::formatMoneyValue(_totalPurchases),
         MaterialColors::green.primary()},
        {QStringLiteral("退货总额"), QStringLiteral("-") + yuan + MoneyUtils::formatMoneyValue(_totalReturns),
         MaterialColors::orange.shade(800)},
        {QStringLiteral("汇款金额"), QStringLiteral("-") + yuan + MoneyUtils::formatMoneyValue(_totalRemittances),
         MaterialColors::blue.primary()},
        {QStringLiteral("退款金额"), QStringLiteral("+") + yuan + MoneyUtils::formatMoneyValue(_totalRefunds),
         MaterialColors::red.primary()},
        {QStringLiteral("应付余额"), StatementRows::signedMoney(_balance),
         MoneyUtils::isNegative(_balance) ? MaterialColors::green.primary() : MaterialColors::red.primary()},
    };
}

ExportText SupplierDetailScreen::_exportText() const {
    SupplierStatementCsv::Input input;
    input.rows = records();
    input.summary = summary();
    input.range = _loadedRange();
    input.supplierName = partyName();
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&SupplierStatementCsv::build, input, _clockNow());
}

QString SupplierDetailScreen::_formatRecordAmount(const QString &type, MoneyUtils::Amount amount, bool withSymbol) {
    return StatementRows::formatRecordAmount(type, amount, withSymbol);
}
