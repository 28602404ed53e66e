#include "screens/suppliers/supplier_records_screen.h"

#include "app/page_guard.h"
#include "repositories/products/product_repository.h"
#include "repositories/goods_records/purchase_repository.h"
#include "services/auth_service.h"
#include "utils/format_quantity.h"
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

struct SupplierRecordsScreen::Repositories {
    ProductRepository products;
    PurchaseRepository purchases;
};

SupplierRecordsScreen::SupplierRecordsScreen(qint64 supplierId, QString supplierName, QWidget *parent)
    : SupplierRecordsScreen(supplierId, std::move(supplierName), systemClock(), {}, parent) {}

SupplierRecordsScreen::SupplierRecordsScreen(qint64 supplierId, QString supplierName, Clock clock,
                                             DateRangeOpener openDateRange, QWidget *parent)
    : QWidget(parent), _supplierId(supplierId), _supplierName(std::move(supplierName)), _clock(std::move(clock)),
      _repos(std::make_shared<Repositories>()),
      _flow(this, {&_dateRange, &_sortDescending, &_purchaseFirst, &_state}, MaterialColors::blue.primary(), _clock,
            std::move(openDateRange), {[this] { _refresh(); }, [this] { _refreshActions(); }, [this] { _fetchRecords(); },
             [this] { _refreshContent(); }}) {
    setObjectName(QStringLiteral("supplierRecordsScreen"));
    _loadedFilter.supplierId = _supplierId;
    _buildView();
    _refresh();
    _fetchRecords();
}

SupplierRecordsScreen::~SupplierRecordsScreen() = default;

// ---- data --------------------------------------------------------------------------------

SupplierRecords::Filter SupplierRecordsScreen::_filter() const {
    SupplierRecords::Filter filter;
    filter.supplierId = _supplierId;
    filter.product = _selectedProduct;
    filter.range = _dateRange;
    filter.descending = _sortDescending;
    filter.purchaseFirst = _purchaseFirst;
    return filter;
}

QCoro::Task<> SupplierRecordsScreen::_fetchRecords() {
    // The load works on the filters and orders as they are now; a later change starts its own.
    const SupplierRecords::Filter filter = _filter();
    return _flow.fetch(QStringLiteral("加载记录失败: "), [this, filter](quint64 load) { return _load(load, filter); });
}

QCoro::Task<> SupplierRecordsScreen::_load(quint64 load, SupplierRecords::Filter filter) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    auto productPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto purchasePage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto [products, purchases] =
        co_await whenAll(readAllPages(productPage, fullReadPageSize()), readAllPages(purchasePage, fullReadPageSize()));
    if (!self || !_state.finish(load))
        co_return;
    const SupplierRecords::Sources sources{std::move(products.items), std::move(purchases.items)};
    QList<PartyRecords::RecordRow> rows = SupplierRecords::buildRows(sources, filter);
    _products = sources.products;
    _calculateSummary(rows);
    _records = std::move(rows);
    _loadedFilter = filter;
    _loadedTotalUnit = totalUnit(_products, filter.product);
    _fillTable();
    _refresh();
}

void SupplierRecordsScreen::_calculateSummary(const QList<PartyRecords::RecordRow> &rows) {
    const Summary s = SupplierRecords::calculateSummary(rows);
    _totalRecords = s.totalCount;
    _purchaseCount = s.firstCount;
    _returnCount = s.secondCount;
    _totalPurchaseQuantity = s.firstQuantity;
    _totalReturnQuantity = s.secondQuantity;
    _netQuantity = s.netQuantity;
    _totalPurchaseAmount = s.firstAmount;
    _totalReturnAmount = s.secondAmount;
    _netPurchaseAmount = s.netAmount;
    _refreshSummary();
}

Summary SupplierRecordsScreen::summary() const {
    return {_totalRecords,        _purchaseCount,       _returnCount,         _totalPurchaseQuantity, _totalReturnQuantity,
            _netQuantity,         _totalPurchaseAmount, _totalReturnAmount,   _netPurchaseAmount};
}

void SupplierRecordsScreen::_toggleSortOrder() { _flow.toggleSortOrder(); }

void SupplierRecordsScreen::_togglePurchaseFirst() { _flow.toggleTie(); }

void SupplierRecordsScreen::_selectProduct(const QString &product) {
    _selectedProduct = product;
    _refresh();
    _fetchRecords();
}

QCoro::Task<> SupplierRecordsScreen::_selectDateRange() { return _flow.selectDateRange(); }

void SupplierRecordsScreen::_clearDateRange() { _flow.clearDateRange(); }

ExportText SupplierRecordsScreen::_exportText() const {
    PartyRecords::ExportInput input;
    input.rows = _records;
    input.summary = summary();
    input.partyName = _supplierName;
    input.product = _loadedFilter.product;
    input.totalUnit = _loadedTotalUnit;
    input.range = _loadedFilter.range;
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&PartyRecords::exportText, input, SupplierRecords::kinds(), _clock);
}

QString SupplierRecordsScreen::_exportBaseName() const {
    return PartyRecords::exportBaseName(_supplierName, _loadedFilter.product, SupplierRecords::kinds());
}

QCoro::Task<> SupplierRecordsScreen::_exportToCSV() { return _flow.offerExport(_exportBaseName(), _exportText()); }

QString SupplierRecordsScreen::_formatNumber(double value) { return formatQuantity(value); }

// ---- view --------------------------------------------------------------------------------

void SupplierRecordsScreen::_buildView() {
    PartyRecordsView::PageActions actions;
    actions.toggleSort = [this] { _toggleSortOrder(); };
    actions.toggleTie = [this] { _togglePurchaseFirst(); };
    actions.exportRecords = [this] { _exportToCSV(); };
    actions.pickRange = [this] { _selectDateRange(); };
    actions.clearRange = [this] { _clearDateRange(); };
    actions.reload = [this] { _fetchRecords(); };
    actions.toggleSummary = [this] {
        _isSummaryExpanded = !_isSummaryExpanded;
        _refreshSummary();
    };
    actions.restyle = [this] { _refreshActions(); };
    actions.choose = [this](const QString &product) { _selectProduct(product); };
    _page = PartyRecordsView::buildPage(this, _supplierName, {MaterialColors::blue, QStringLiteral("purchaseFirstButton"),
              QStringLiteral("横向和纵向滑动可查看完整表格，采购以绿色显示，退货以红色显示"), QStringLiteral("供应商采购记录"),
              MaterialIcons::icon("business", MaterialColors::blue.shade(800), 20),
              MaterialIcons::icon("shopping_cart", MaterialColors::grey.shade(400), 64), QStringLiteral("暂无采购记录"), true}, actions);
}

void SupplierRecordsScreen::_fillTable() {
    // The rows, then the total row.
    const Summary s = summary();
    _page.model->setContent(int(_records.size()) + 1, [this, s](int row, int column, int role) {
        if (row == _records.size())
            return PartyRecordsView::totalCell(s, _loadedTotalUnit, column, role);
        return PartyRecordsView::recordCell(_records.at(row), column, role, SupplierRecords::kinds());
    });
}

void SupplierRecordsScreen::_refresh() {
    _refreshActions();
    PartyRecordsView::showProducts(_page.choiceBox, _products, _selectedProduct);
    showRange(_page.dateBox, _dateRange, QStringLiteral("日期范围"));
    _page.card.title->setText(_supplierName + QStringLiteral("  ") + _selectedProduct);
    _refreshSummary();
    _refreshContent();
}

void SupplierRecordsScreen::_refreshActions() { PartyRecordsView::showActions(_page, _sortDescending, _purchaseFirst, SupplierRecords::kinds()); }

void SupplierRecordsScreen::_refreshSummary() {
    showSummaryExpanded(_page.card, MaterialColors::blue, _isSummaryExpanded);
    _page.card.strip->setItems(shownFigures(_state, PartyRecordsView::summaryItems(summary(), SupplierRecords::kinds())));
}

void SupplierRecordsScreen::_refreshContent() {
    _page.countChip->setText(countText(_state, _records.size()));
    const QString product = _loadedFilter.product;
    // What an export writes is one complete load: none is offered before one is in (a later
    // load keeps the rows on screen, and they export as loaded).
    _page.exportButton->setEnabled(!_state.loading() || !_records.isEmpty());
    showContent(_page.pages, _page.table, _state, _records.size(),
                product == allProducts ? QStringLiteral("该供应商还没有采购记录")
                                       : QStringLiteral("该供应商还没有采购 ") + product + QStringLiteral(" 的记录"));
}
