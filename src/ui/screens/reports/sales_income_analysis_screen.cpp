/*
 * Supplies the shared party analysis screen with what is particular to sales against income: its
 * columns, its texts and colours, and a loader. The loader reads customers, sales, returns and
 * incomes together and turns the three kinds of record into one set of entries.
 */
#include "screens/reports/sales_income_analysis_screen.h"

#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/parties/customer_repository.h"
#include "styling/material_colors.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

#include <memory>

namespace {

// Kept in one object so that a single shared pointer holds all four repositories for as long as a
// load needs them.
struct SalesIncomeRepositories {
    CustomerRepository customers;
    SaleRepository sales;
    ReturnRepository returns;
    IncomeRepository incomes;
};

// The four reads, started together; every page of each kind of record.
QCoro::Task<PartyAnalysisScreen::Loaded> loadSalesAndIncome(std::shared_ptr<SalesIncomeRepositories> repos) {
    // The page readers run while the load is suspended, so they hold the repositories by shared
    // pointer. They and `readAllPages` must use the same page size to agree on what a full page
    // is.
    auto salesPage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnsPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto incomesPage = [repos](int page) { return repos->incomes.getIncomes(page, fullReadPageSize(), IncomeFilter()); };
    // Results are bound by position, in the order of the `whenAll` arguments; reorder both
    // together.
    auto [customers, sales, returns, incomes] =
        co_await whenAll(repos->customers.getAllCustomers(), readAllPages(salesPage, fullReadPageSize()),
                         readAllPages(returnsPage, fullReadPageSize()), readAllPages(incomesPage, fullReadPageSize()));
    co_return PartyAnalysisScreen::Loaded{
        std::move(customers), PartyDayAnalysis::salesIncomeEntries(sales.items, returns.items, incomes.items)};
}

PartyAnalysisScreen::Look salesIncomeLook() {
    const QColor blue = MaterialColors::blue.shade(700);
    const QColor green = MaterialColors::green.shade(700);
    const QColor orange = MaterialColors::orange.shade(800);
    const QColor red = MaterialColors::red.shade(700);
    const QColor purple = MaterialColors::purple.shade(600);
    PartyAnalysisScreen::Look l;
    l.title = QStringLiteral("销售与进账");
    l.hint = QStringLiteral("选择客户");
    l.chipPrefix = QStringLiteral("客户: ");
    l.information = QStringLiteral("每日的销售额（含退货）与实际收款的对应情况，差值为正表示欠款（赊账金额），"
                                   "差值为负表示超收（预收金额）");
    // The colours return in the cells below: blue for net sales, green for received, orange for
    // discount, red and purple for the difference. Cells are matched by position, so a changed
    // column order needs the same change there.
    l.summary = {
        {QStringLiteral("净销售额"), 0, blue, {}},
        {QStringLiteral("实际收款"), 1, green, {}},
        {QStringLiteral("优惠总额"), 2, orange, {}},
        {QStringLiteral("差值"), 3, red, purple},
    };
    // Sales, returns, net sales, receivable, discount, received, difference.
    l.cells = {
        {}, {}, {blue, true, {}, false}, {}, {orange, false, {}, true}, {green, false, {}, false}, {red, true, purple, false},
    };
    return l;
}

} // namespace

SalesIncomeAnalysisScreen::SalesIncomeAnalysisScreen(QWidget *parent)
    : SalesIncomeAnalysisScreen(ListScreenOpener::standard(), systemClock(), parent) {}

// The repositories are made once and shared by later loads. The loader passes its pointer by value
// into the coroutine, so a running load keeps them alive even if the screen closes.
SalesIncomeAnalysisScreen::SalesIncomeAnalysisScreen(ListScreenOpener opener, Clock clock, QWidget *parent)
    : PartyAnalysisScreen(PartyDayAnalysis::salesIncome(), salesIncomeLook(),
                          [repos = std::make_shared<SalesIncomeRepositories>()] { return loadSalesAndIncome(repos); }, std::move(opener),
                          std::move(clock), parent) {}
