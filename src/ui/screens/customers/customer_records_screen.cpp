#include "screens/customers/customer_records_screen.h"

#include "app/page_guard.h"
#include "books/statements/statement_rows.h"
#include "repositories/products/product_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "services/auth_service.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/statements/party_records_view.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/lists/record_table_model.h"
#include "widgets/lists/summary_strip.h"

#include <QLabel>

using namespace PartyRecords;
using namespace RecordScreenParts;

struct CustomerRecordsScreen::Repositories {
    ProductRepository products;
    SaleRepository sales;
    ReturnRepository returns;
};

CustomerRecordsScreen::CustomerRecordsScreen(qint64 customerId, QString customerName, QWidget *parent)
    : CustomerRecordsScreen(customerId, std::move(customerName), systemClock(), {}, parent) {}

CustomerRecordsScreen::CustomerRecordsScreen(qint64 customerId, QString customerName, Clock clock,
                                             DateRangeOpener openDateRange, QWidget *parent)
    : QWidget(parent), _customerId(customerId), _customerName(std::move(customerName)), _clock(std::move(clock)),
      _repos(std::make_shared<Repositories>()),
      _flow(this, {&_dateRange, &_sortDescending, &_salesFirst, &_state}, MaterialColors::orange.primary(), _clock,
            std::move(openDateRange), {[this] { _refresh(); }, [this] { _refreshActions(); }, [this] { _fetchRecords(); },
             [this] { _refreshContent(); }}) {
    setObjectName(QStringLiteral("customerRecordsScreen"));
    _loadedFilter.customerId = _customerId;
    _buildView();
    _refresh();
    _fetchRecords();
}

CustomerRecordsScreen::~CustomerRecordsScreen() = default;

// ---- data --------------------------------------------------------------------------------

CustomerRecords::Filter CustomerRecordsScreen::_filter() const {
    CustomerRecords::Filter filter;
    filter.customerId = _customerId;
    filter.product = _selectedProduct;
    filter.range = _dateRange;
    filter.descending = _sortDescending;
    filter.salesFirst = _salesFirst;
    return filter;
}

QCoro::Task<> CustomerRecordsScreen::_fetchRecords() {
    // The load works on the filters and orders as they are now; a later change starts its own.
    const CustomerRecords::Filter filter = _filter();
    return _flow.fetch(QStringLiteral("加载记录失败: "), [this, filter](quint64 load) { return _load(load, filter); });
}

QCoro::Task<> CustomerRecordsScreen::_load(quint64 load, CustomerRecords::Filter filter) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto salePage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto [products, sales, returns] = co_await whenAll(readAllPages(productPage, fullReadPageSize()),
                                                       readAllPages(salePage, fullReadPageSize()),
                                                       readAllPages(returnPage, fullReadPageSize()));
    if (!self || !_state.finish(load))
        co_return;
    const CustomerRecords::Sources sources{std::move(products.items), std::move(sales.items), std::move(returns.items)};
    QList<PartyRecords::RecordRow> rows = CustomerRecords::buildRows(sources, filter);
    _products = sources.products;
    _calculateSummary(rows);
    _records = std::move(rows);
    _loadedFilter = filter;
    _loadedTotalUnit = totalUnit(_products, filter.product);
    _fillTable();
    _refresh();
}

void CustomerRecordsScreen::_calculateSummary(const QList<PartyRecords::RecordRow> &rows) {
    _summary = CustomerRecords::calculateSummary(rows);
    _refreshSummary();
}

void CustomerRecordsScreen::_toggleSortOrder() { _flow.toggleSortOrder(); }

void CustomerRecordsScreen::_toggleSalesFirst() { _flow.toggleTie(); }

void CustomerRecordsScreen::_selectProduct(const QString &product) {
    _selectedProduct = product;
    _refresh();
    _fetchRecords();
}

QCoro::Task<> CustomerRecordsScreen::_selectDateRange() { return _flow.selectDateRange(); }

void CustomerRecordsScreen::_clearDateRange() { _flow.clearDateRange(); }

ExportText CustomerRecordsScreen::_exportText() const {
    CustomerRecords::ExportInput input;
    input.rows = _records;
    input.summary = _summary;
    input.partyName = _customerName;
    input.product = _loadedFilter.product;
    input.totalUnit = _loadedTotalUnit;
    input.range = _loadedFilter.range;
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&CustomerRecords::exportText, input, _clock);
}

QString CustomerRecordsScreen::_exportBaseName() const {
    return CustomerRecords::exportBaseName(_customerName, _loadedFilter.product);
}

QCoro::Task<> CustomerRecordsScreen::_exportToCSV() { return _flow.offerExport(_exportBaseName(), _exportText()); }

QString CustomerRecordsScreen::_formatNumber(const Json &value) { return StatementRows::formatNumber(value); }

// ---- view --------------------------------------------------------------------------------

void CustomerRecordsScreen::_buildView() {
    PartyRecordsView::PageActions actions;
    actions.toggleSort = [this] { _toggleSortOrder(); };
    actions.toggleTie = [this] { _toggleSalesFirst(); };
    actions.exportRecords = [this] { _exportToCSV(); };
    actions.pickRange = [this] { _selectDateRange(); };
    actions.clearRange = [this] { _clearDateRange(); };
    actions.reload = [this] { _fetchRecords(); };
    actions.toggleSummary = [this] {
        _summaryExpanded = !_summaryExpanded;
        _refreshSummary();
    };
    actions.restyle = [this] { _refreshActions(); };
    actions.choose = [this](const QString &product) { _selectProduct(product); };
    _page = PartyRecordsView::buildPage(this, _customerName, {MaterialColors::orange, QStringLiteral("salesFirstButton"),
              QStringLiteral("横向和纵向滑动可查看完整表格，购买以绿色显示，退货以红色显示"), QStringLiteral("客户销售记录"),
              MaterialIcons::icon("person", MaterialColors::orange.shade(800), 20),
              MaterialIcons::icon("receipt_long", MaterialColors::grey.shade(400), 64), QString(), false}, actions);
}

void CustomerRecordsScreen::_fillTable() {
    // The rows, then the total row.
    _page.model->setContent(int(_records.size()) + 1, [this](int row, int column, int role) {
        return row == _records.size() ? _totalCell(column, role) : _cell(row, column, role);
    });
}

QVariant CustomerRecordsScreen::_cell(int row, int column, int role) const {
    return PartyRecordsView::recordCell(_records.at(row), column, role, CustomerRecords::kinds());
}

QVariant CustomerRecordsScreen::_totalCell(int column, int role) const {
    return PartyRecordsView::totalCell(_summary, _loadedTotalUnit, column, role);
}

void CustomerRecordsScreen::_refresh() {
    _refreshActions();
    _refreshProducts();
    showRange(_page.dateBox, _dateRange, QStringLiteral("日期范围"));
    _page.card.title->setText(_customerName + QStringLiteral("  ") + _selectedProduct);
    _refreshSummary();
    _refreshContent();
}

void CustomerRecordsScreen::_refreshActions() { PartyRecordsView::showActions(_page, _sortDescending, _salesFirst, CustomerRecords::kinds()); }

void CustomerRecordsScreen::_refreshProducts() { PartyRecordsView::showProducts(_page.choiceBox, _products, _selectedProduct); }

void CustomerRecordsScreen::_refreshSummary() {
    showSummaryExpanded(_page.card, MaterialColors::orange, _summaryExpanded);
    _page.card.strip->setItems(shownFigures(_state, PartyRecordsView::summaryItems(_summary, CustomerRecords::kinds())));
}

void CustomerRecordsScreen::_refreshContent() {
    _page.countChip->setText(countText(_state, _records.size()));
    const QString product = _loadedFilter.product;
    // What an export writes is one complete load: none is offered before one is in (a later
    // load keeps the rows on screen, and they export as loaded).
    _page.exportButton->setEnabled(!_state.loading() || !_records.isEmpty());
    showContent(_page.pages, _page.table, _state, _records.size(),
                product == allProducts ? QStringLiteral("该客户还没有购买或退货记录")
                                       : QStringLiteral("该客户还没有购买或退货 ") + product + QStringLiteral(" 的记录"));
}
