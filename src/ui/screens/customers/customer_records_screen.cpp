#include "screens/customers/customer_records_screen.h"

#include "app/page_guard.h"
#include "export/export_service.h"
#include "repositories/product_repository.h"
#include "repositories/return_repository.h"
#include "repositories/sale_repository.h"
#include "services/app_style_service.h"
#include "services/auth_service.h"
#include "utils/read_all_pages.h"
#include "utils/statement_rows.h"
#include "utils/when_all.h"
#include "widgets/footer_widget.h"
#include "widgets/material_colors.h"
#include "widgets/page_app_bar.h"
#include "widgets/party_records_view.h"
#include "widgets/painted_icons.h"
#include "widgets/plain_label.h"
#include "widgets/record_table_model.h"
#include "widgets/summary_strip.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PartyRecords;
using namespace RecordScreenParts;

namespace {

constexpr int kPageSize = 10000;

} // namespace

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
      _openDateRange(dateRangeOpenerOr(std::move(openDateRange))), _repos(std::make_shared<Repositories>()) {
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
    const quint64 load = _loads.start();
    const CustomerRecords::Filter filter = _filter();
    _isLoading = true;
    _refreshContent();
    const std::function<QCoro::Task<>()> action = [this, load, filter] { return _load(load, filter); };
    const std::function<void()> stopLoading = [this] {
        _isLoading = false;
        _refreshContent();
    };
    co_await runRecordsLoad(this, _loads, load, QStringLiteral("加载记录失败: "), stopLoading, action);
}

QCoro::Task<> CustomerRecordsScreen::_load(quint64 load, CustomerRecords::Filter filter) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    auto productPage = [repos](int page) { return repos->products.getProducts(page, kPageSize); };
    auto salePage = [repos](int page) { return repos->sales.getSales(page, kPageSize); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, kPageSize); };
    auto [products, sales, returns] = co_await whenAll(readAllPages(productPage, kPageSize),
                                                       readAllPages(salePage, kPageSize),
                                                       readAllPages(returnPage, kPageSize));
    if (!self || !_loads.isCurrent(load))
        co_return;
    const CustomerRecords::Sources sources{std::move(products.items), std::move(sales.items), std::move(returns.items)};
    QList<RecordRow> rows = CustomerRecords::buildRows(sources, filter);
    _products = sources.products;
    _calculateSummary(rows);
    _records = std::move(rows);
    _loadedFilter = filter;
    _loadedTotalUnit = totalUnit(_products, filter.product);
    _isLoading = false;
    _fillTable();
    _refresh();
}

void CustomerRecordsScreen::_calculateSummary(const QList<RecordRow> &rows) {
    _summary = CustomerRecords::calculateSummary(rows);
    _refreshSummary();
}

void CustomerRecordsScreen::_toggleSortOrder() {
    _sortDescending = !_sortDescending;
    _refreshActions();
    _fetchRecords();
}

void CustomerRecordsScreen::_toggleSalesFirst() {
    _salesFirst = !_salesFirst;
    _refreshActions();
    _fetchRecords();
}

void CustomerRecordsScreen::_selectProduct(const QString &product) {
    _selectedProduct = product;
    _refresh();
    _fetchRecords();
}

QCoro::Task<> CustomerRecordsScreen::_selectDateRange() {
    const PageGuard self(this);
    const std::optional<DayRange> chosen =
        co_await pickRecordRange(_openDateRange, this, _dateRange, MaterialColors::orange.primary(), _clock);
    if (!self || !chosen)
        co_return;
    _dateRange = chosen;
    _refresh();
    _fetchRecords();
}

void CustomerRecordsScreen::_clearDateRange() {
    _dateRange.reset();
    _refresh();
    _fetchRecords();
}

QString CustomerRecordsScreen::_exportText() const {
    CustomerRecords::ExportInput input;
    input.rows = _records;
    input.summary = _summary;
    input.partyName = _customerName;
    input.product = _loadedFilter.product;
    input.totalUnit = _loadedTotalUnit;
    input.range = _loadedFilter.range;
    input.username = AuthService::instance().getCurrentUsername();
    return CustomerRecords::exportText(input, _clock);
}

QString CustomerRecordsScreen::_exportBaseName() const {
    return CustomerRecords::exportBaseName(_customerName, _loadedFilter.product);
}

QCoro::Task<> CustomerRecordsScreen::_exportToCSV() {
    const QString text = _exportText();
    co_await ExportService::showExportOptions(_exportBaseName(), this, text);
}

QString CustomerRecordsScreen::_formatNumber(const Json &value) { return StatementRows::formatNumber(value); }

// ---- view --------------------------------------------------------------------------------

void CustomerRecordsScreen::_buildView() {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("CustomerRecordsScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_customerName + QStringLiteral("的记录"), this);
    _sortButton = addBarAction(bar, QStringLiteral("sortOrderButton"), QString(), [this] { _toggleSortOrder(); });
    _tieButton = addBarAction(bar, QStringLiteral("salesFirstButton"), QString(), [this] { _toggleSalesFirst(); });
    _exportButton = addBarAction(bar, QStringLiteral("exportButton"), QStringLiteral("导出"), [this] { _exportToCSV(); });
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, [this] { _refreshActions(); });
    layout->addWidget(bar);

    layout->addWidget(_buildFilterBar());
    layout->addWidget(padded(_buildSummaryCard(), 12, 8, 12, 4, this));

    layout->addWidget(buildInfoStrip(MaterialColors::orange,
                                     QStringLiteral("横向和纵向滑动可查看完整表格，购买以绿色显示，退货以红色显示"), nullptr,
                                     this));

    const ListHeading heading = buildListHeading(badgeLetter(_customerName), QStringLiteral("客户销售记录"),
                                                 MaterialColors::orange.primary(), this);
    _countChip = heading.countChip;
    layout->addWidget(heading.line);
    layout->addWidget(divider(this));

    _buildTable();
    layout->addWidget(_pages.stack, 1);
    layout->addWidget(new FooterWidget(this));
}

QWidget *CustomerRecordsScreen::_buildFilterBar() {
    auto *bar = band(QStringLiteral("filterBar"), MaterialColors::orange.shade(50), this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    _productBox = PartyRecordsView::buildProductBox(bar, [this](const QString &product) { _selectProduct(product); });
    row->addWidget(_productBox, 1);
    _dateBox = buildDateBox(QStringLiteral("dateRangeBox"), MaterialColors::orange.shade(200), bar);
    _dateBox.box->onClick = [this] { _selectDateRange(); };
    connect(_dateBox.clear, &QToolButton::clicked, this, [this] { _clearDateRange(); });
    row->addWidget(_dateBox.box, 1);
    return bar;
}

QWidget *CustomerRecordsScreen::_buildSummaryCard() {
    _card = buildSummaryCard(MaterialColors::orange, PaintedIcons::person(MaterialColors::orange.shade(800), 20), QString(),
                             MaterialColors::orange.shade(800), this);
    connect(_card.toggle, &QToolButton::clicked, this, [this] {
        _summaryExpanded = !_summaryExpanded;
        _refreshSummary();
    });
    return _card.card;
}

void CustomerRecordsScreen::_buildTable() {
    _pages = buildContentPages(MaterialColors::orange.primary(),
                               PaintedIcons::receiptLong(MaterialColors::grey.shade(400), 64), this);
    _pages.stack->setObjectName(QStringLiteral("recordsContent"));
    _model = new RecordTableModel(PartyRecordsView::columnTitles(), this);
    _table = addTable(_pages, QStringLiteral("recordsTable"), _model, MaterialColors::orange.shade(50),
                      PartyRecordsView::columnWidths(), PartyRecordsView::rowHeight);
}

void CustomerRecordsScreen::_fillTable() {
    // The rows, then the total row.
    _model->setContent(int(_records.size()) + 1, [this](int row, int column, int role) {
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
    showRange(_dateBox, _dateRange, QStringLiteral("日期范围"));
    _card.title->setText(_customerName + QStringLiteral("  ") + _selectedProduct);
    _refreshSummary();
    _refreshContent();
}

void CustomerRecordsScreen::_refreshActions() {
    const QColor fg = AppStyleService::instance().getCurrentTheme().appBar.foreground;
    _sortButton->setIcon(_sortDescending ? PaintedIcons::arrowDownward(fg, 22) : PaintedIcons::arrowUpward(fg, 22));
    _sortButton->setToolTip(_sortDescending ? QStringLiteral("最新在前") : QStringLiteral("最早在前"));
    _tieButton->setIcon(PaintedIcons::swapVert(fg, 22));
    _tieButton->setToolTip(_salesFirst ? QStringLiteral("购买在前") : QStringLiteral("退货在前"));
    _exportButton->setIcon(PaintedIcons::share(fg, 22));
}

void CustomerRecordsScreen::_refreshProducts() { PartyRecordsView::showProducts(_productBox, _products, _selectedProduct); }

void CustomerRecordsScreen::_refreshSummary() {
    showSummaryExpanded(_card, MaterialColors::orange, _summaryExpanded);
    _card.strip->setItems(PartyRecordsView::summaryItems(_summary, CustomerRecords::kinds()));
}

void CustomerRecordsScreen::_refreshContent() {
    _countChip->setText(countText(_records.size()));
    const QString product = _loadedFilter.product;
    showContent(_pages, _table, !_records.isEmpty(), _isLoading,
                product == allProducts ? QStringLiteral("该客户还没有购买或退货记录")
                                       : QStringLiteral("该客户还没有购买或退货 ") + product + QStringLiteral(" 的记录"));
}
