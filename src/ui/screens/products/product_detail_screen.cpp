/*
 * Shows the purchases, sales and returns of one product as a table, with a summary card, a date
 * range and a text export. Loads go through `_flow`, which shares `_dateRange` and `_state` with
 * the screen and calls back to redraw or to load again. A load reads all sources together, builds
 * and sorts the rows, then replaces the members in one go and redraws. The table keeps no copy of
 * the rows but reads `_records` through a callback, so a change to the records has to be followed
 * by refilling the model. Sorting works on the rows already loaded.
 */
#include "screens/products/product_detail_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "books/statements/statement_rows.h"
#include "feedback/dialog_waiter.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "screens/products/product_record_look.h"
#include "screens/products/type_order_dialog.h"
#include "services/app_style_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/statements/statement_columns.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/record_table_model.h"
#include "widgets/lists/summary_strip.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace ProductRecords;
using namespace RecordScreenParts;

namespace {

constexpr int kRowHeight = 34;
const QString kSortKey = QStringLiteral("product_detail_sort_descending");
// One width per column, in the order of `Column`.
const QList<int> kColumnWidths = {190, 90, 110, 70, 150, 130, 200};

// The order here has to match the header texts in `_buildTable` and the widths above, because the
// model hands `_cell` a bare column number that is cast to this type.
enum Column { dateColumn, typeColumn, quantityColumn, unitColumn, partnerColumn, amountColumn, noteColumn };

QString figureQuantity(double value, const QString &unit) { return formatQuantity(value) + u' ' + unit; }

// Zero counts as not negative and gets a plus. A negative value gets nothing here, since its own
// minus sign comes with the formatted number.
QString plusWhenNotNegative(double value) { return value >= 0 ? QStringLiteral("+") : QString(); }

} // namespace

// Kept together in one object behind a shared pointer, so that a running load can hold on to all
// five repositories with a single copy.
struct ProductDetailScreen::Repositories {
    PurchaseRepository purchases;
    SaleRepository sales;
    ReturnRepository returns;
    SupplierRepository suppliers;
    CustomerRepository customers;
};

ProductDetailScreen::ProductDetailScreen(Json product, QWidget *parent)
    : ProductDetailScreen(std::move(product), systemClock(), {}, parent) {}

// The name and unit are read from `_product`, and the flow gets `_clock`, because the parameters
// have been moved from by then. Members are initialised in the order of their declaration, so
// `_product` has to stay declared before `_name` and `_unit`, and `_clock` before `_flow`. The
// flow also receives the addresses of `_dateRange` and `_state` and works on the screen's own
// copies.
ProductDetailScreen::ProductDetailScreen(Json product, Clock clock, DateRangeOpener openDateRange, QWidget *parent)
    : QWidget(parent), _product(std::move(product)), _name(productText(_product, "name")),
      _unit(productText(_product, "unit")), _clock(std::move(clock)),
      _repos(std::make_shared<Repositories>()),
      _flow(this, {.dateRange = &_dateRange, .state = &_state}, MaterialColors::green.primary(),
            _clock, std::move(openDateRange), {[this] { _refresh(); }, {}, [this] { fetchData(); }, [this] { _refreshContent(); }}) {
    setObjectName(QStringLiteral("productDetailScreen"));
    // The order matters: the view creates the buttons and labels, loading the preference already
    // sets the button icons, and the refresh fills the labels before the first load starts.
    _buildView();
    loadSortPreference();
    _refresh();
    fetchData();
}

ProductDetailScreen::~ProductDetailScreen() = default;

// ---- data --------------------------------------------------------------------------------

QCoro::Task<> ProductDetailScreen::fetchData() {
    // The load works on the range as it is now; choosing another starts its own.
    const std::optional<DayRange> range = _dateRange;
    // This method is not a coroutine itself, so its locals end when it returns; the lambda
    // therefore carries its own copy of the range.
    return _flow.fetch(QStringLiteral("加载数据失败: "), [this, range](quint64 load) { return _load(load, range); });
}

// Reads everything for one load, identified by `load`, and changes the screen only after the last
// suspension. Until then the earlier rows, summary and range stay together as they were.
QCoro::Task<> ProductDetailScreen::_load(quint64 load, std::optional<DayRange> range) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    // The page calls pass neither product nor dates, so narrowing the records down is left to
    // `buildRows`, which gets the name and the range. The lambda holds the shared pointer by value
    // and so keeps the repositories alive on its own.
    auto purchasePage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto salePage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    // The five reads are awaited as one, so the code below has either all the sources or none, and
    // rows are never built from records without their suppliers and customers.
    auto [purchases, sales, returns, suppliers, customers] =
        co_await whenAll(readAllPages(purchasePage, fullReadPageSize()), readAllPages(salePage, fullReadPageSize()),
                         readAllPages(returnPage, fullReadPageSize()), repos->suppliers.getAllSuppliers(),
                         repos->customers.getAllCustomers());
    const Sources sources{std::move(purchases.items), std::move(sales.items), std::move(returns.items),
                          std::move(suppliers), std::move(customers)};
    // `self` is asked first because `_state` is a member and must not be touched once the screen
    // is gone. A load that `finish` turns down is dropped without changing anything shown.
    if (!self || !_state.finish(load))
        co_return;
    // From here to the end there is no suspension, so no click or paint can see new rows beside an
    // old summary or range.
    QList<TransactionRow> rows = buildRows(sources, _name, range);
    sortRows(rows, _sortDescending, _typeOrder);
    calculateSummary(rows);
    // The model's callback reads `_records` by row number, so `_fillTable` has to follow before
    // control returns to the event loop: the old row count may be larger than the new list.
    _records = std::move(rows);
    _supplierName = ProductRecords::supplierName(_product, sources.suppliers);
    _currentStock = productStock(_product);
    // Remembers the range these rows were built for, as `_dateRange` may move on to another choice
    // while the rows are still the old ones.
    _loadedRange = range;
    _fillTable();
    // `calculateSummary` has already drawn the strip, but at that moment the record count and the
    // stock were still the old ones; this draws it again from the new members.
    _refresh();
}

// Takes the rows as a parameter so that a load can sum them up before they are stored in
// `_records`.
void ProductDetailScreen::calculateSummary(const QList<TransactionRow> &rows) {
    _summary = ProductRecords::calculateSummary(rows);
    _refreshSummary();
}

// Sorts the loaded rows in place without reading anything again. The totals do not depend on the
// order, so the summary is left alone.
void ProductDetailScreen::sortRecords() {
    sortRows(_records, _sortDescending, _typeOrder);
    _fillTable();
    _refreshContent();
}

void ProductDetailScreen::toggleSortOrder() {
    _sortDescending = !_sortDescending;
    saveSortPreference();
    sortRecords();
    _refreshActions();
}

void ProductDetailScreen::loadSortPreference() {
    // Without a saved choice the order starts as descending.
    _sortDescending = Preferences::instance().getBool(kSortKey).value_or(true);
    _refreshActions();
}

void ProductDetailScreen::saveSortPreference() { Preferences::instance().setBool(kSortKey, _sortDescending); }

QCoro::Task<> ProductDetailScreen::showTypeOrderDialog() {
    const PageGuard self(this);
    // The dialog starts from the current order and its result comes back through `working()`, so
    // `_typeOrder` stays unchanged while it is open.
    auto *dialog = new TypeOrderDialog(this, _typeOrder);
    const std::optional<TypeOrder> chosen =
        co_await showAndTake(dialog, [](TypeOrderDialog &d) -> std::optional<TypeOrder> {
            // Closing the dialog in any way but accepting gives an empty optional, and the method
            // then leaves both the order and the rows as they are.
            if (d.result() != QDialog::Accepted)
                return std::nullopt;
            return d.working();
        });
    if (!self || !chosen)
        co_return;
    _typeOrder = *chosen;
    sortRecords();
}

QCoro::Task<> ProductDetailScreen::selectDateRange() { return _flow.selectDateRange(); }

void ProductDetailScreen::clearDateRange() { _flow.clearDateRange(); }

ExportText ProductDetailScreen::textForExport() const {
    ExportInput input;
    input.rows = _records;
    input.summary = _summary;
    input.productName = _name;
    input.unit = _unit;
    input.stock = _currentStock;
    input.supplierName = _supplierName;
    // The loaded range is exported, not the one currently chosen, so that the period named in the
    // text fits the rows beside it.
    input.range = _loadedRange;
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&ProductRecords::exportText, input, _clock);
}

// The text is built before the export is offered, so a load that finishes while the user is
// choosing does not change what is exported.
QCoro::Task<> ProductDetailScreen::exportToCSV() { return _flow.offerExport(_name + QStringLiteral("_库存记录"), textForExport()); }

QString ProductDetailScreen::formatDate(const QString &text) { return StatementRows::formatDate(text); }

// ---- view --------------------------------------------------------------------------------

void ProductDetailScreen::_buildView() {
    // A QWidget subclass does not paint a style sheet background on its own; without this
    // attribute the colour set below would not appear.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("ProductDetailScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_name + QStringLiteral("的记录"), this);
    _sortButton = addBarAction(bar, QStringLiteral("sortOrderButton"), QStringLiteral("切换排序"), [this] { toggleSortOrder(); });
    _typeOrderButton = addBarAction(bar, QStringLiteral("typeOrderButton"), QStringLiteral("设置交易类型排序"),
                                    [this] { showTypeOrderDialog(); });
    _exportButton = addBarAction(bar, QStringLiteral("exportButton"), QStringLiteral("导出"), [this] { exportToCSV(); });
    // The icons are drawn in the app bar's colour, so they have to be made again when the style
    // changes. With `this` as context the connection ends with the screen.
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, [this] { _refreshActions(); });
    layout->addWidget(bar);

    layout->addWidget(_buildDateBar());
    layout->addWidget(padded(_buildCombinedInfoCard(), 12, 8, 12, 8, this));

    const ListHeading heading =
        buildListHeading(badgeLetter(_name), QStringLiteral("产品交易记录"), MaterialColors::green.primary(), this);
    _countChip = heading.countChip;
    layout->addWidget(heading.line);
    layout->addWidget(divider(this));

    _buildTable();
    layout->addWidget(_pages.area, 1);
    layout->addWidget(new FooterWidget(this));
}

QWidget *ProductDetailScreen::_buildDateBar() {
    auto *bar = band(QStringLiteral("dateRangeBar"), MaterialColors::green.shade(50), this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(iconLabel(MaterialIcons::icon("calendar_today", MaterialColors::green.shade(700), 22), 22, bar));
    _dateBox = buildDateBox(QStringLiteral("dateRangeBox"), MaterialColors::green.shade(200), bar);
    // The box and its clear button act separately: a click on the box opens the choice of range,
    // while the button drops the range.
    _dateBox.box->onClick = [this] { selectDateRange(); };
    connect(_dateBox.clear, &QToolButton::clicked, this, [this] { clearDateRange(); });
    row->addWidget(_dateBox.box, 1);
    return bar;
}

QWidget *ProductDetailScreen::_buildCombinedInfoCard() {
    // The title is left empty here because `_refresh` writes it, and the supplier's name is known
    // only after a load.
    _card = buildSummaryCard(MaterialColors::green, MaterialIcons::icon("inventory_2", MaterialColors::green.primary(), 20), QString(),
                             MaterialColors::green.shade(800), this);
    // Folding changes only how the card is shown, so redrawing the summary is enough and nothing
    // is read again.
    connect(_card.toggle, &QToolButton::clicked, this, [this] {
        _isSummaryExpanded = !_isSummaryExpanded;
        _refreshSummary();
    });
    return _card.card;
}

void ProductDetailScreen::_buildTable() {
    // Has to come first, since the retry connection and `addTable` below both work on these pages.
    _pages = buildContentPages(MaterialColors::green.primary(), MaterialIcons::icon("inventory_2", MaterialColors::grey.shade(400), 64),
                               this);
    _pages.stack->setObjectName(QStringLiteral("recordsContent"));
    connect(_pages.failed, &LoadStateView::retryRequested, this, [this] { fetchData(); });
    _model = new RecordTableModel({QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("数量"),
                                   QStringLiteral("单位"), QStringLiteral("交易方"), QStringLiteral("金额"),
                                   QStringLiteral("备注")},
                                  this);
    _table = addTable(_pages, QStringLiteral("recordsTable"), _model, MaterialColors::green.shade(50), kColumnWidths,
                      kRowHeight);
    // setStyleSheet replaces the whole sheet, so the header colour is appended to what `addTable`
    // has already set.
    _table->setStyleSheet(_table->styleSheet() + QStringLiteral("QHeaderView::section { color: %1; }")
                                                     .arg(MaterialColors::green.shade(800).name()));
}

// Gives the model a row count and a function, not the data. The model asks for cells when it needs
// them, so this must be called whenever `_records` is replaced or sorted.
void ProductDetailScreen::_fillTable() {
    _model->setContent(int(_records.size()), [this](int row, int column, int role) { return _cell(row, column, role); });
}

QVariant ProductDetailScreen::_cell(int row, int column, int role) const {
    // `row` has to lie within `_records`, which holds as long as the model's row count was set
    // from the same list.
    const TransactionRow &r = _records.at(row);
    const QColor colour = ProductRecordLook::typeColour(r.recordType);
    switch (role) {
    case Qt::DisplayRole:
        // The cast lets the switch name the columns, and the lack of a default allows a compiler
        // to warn when a new column is not handled. A number outside the enum falls through to the
        // empty value below.
        switch (Column(column)) {
        case dateColumn: return recordDayText(r.date);
        case typeColumn: return r.recordType;
        case quantityColumn: return signedQuantity(r);
        case unitColumn: return _unit;
        case partnerColumn: return r.partnerName;
        case amountColumn: return signedAmount(r);
        case noteColumn: return r.note;
        }
        return {};
    case StatementView::ChipColourRole:
        return column == typeColumn ? QVariant(colour) : QVariant();
    case Qt::ForegroundRole:
        // Quantity and amount take the colour of the record's type, whatever their sign; the
        // remaining columns but the unit keep the table's default.
        if (column == quantityColumn || column == amountColumn)
            return colour;
        if (column == unitColumn)
            return MaterialColors::grey.shade(600);
        return {};
    case Qt::FontRole:
        return column == quantityColumn || column == amountColumn ? QVariant(cellFont(true)) : QVariant();
    default:
        return {};
    }
}

void ProductDetailScreen::_refresh() {
    _refreshActions();
    showRange(_dateBox, _dateRange, QStringLiteral("选择日期范围"));
    // A product "A" counted in "kg" gives "A (kg)"; a known supplier follows after two spaces.
    QString header = _name + QStringLiteral(" (") + _unit + u')';
    if (_supplierName)
        header += QStringLiteral("  ") + *_supplierName;
    _card.title->setText(header);
    _refreshSummary();
    _refreshContent();
}

// Makes all three icons anew, since either the bar's colour or the sort direction may have
// changed. The buttons must exist, so it cannot run before `_buildView`.
void ProductDetailScreen::_refreshActions() {
    const QColor fg = appBarIconColour();
    _sortButton->setIcon(MaterialIcons::sortOrderIcon(_sortDescending, fg, 22));
    _typeOrderButton->setIcon(MaterialIcons::icon("swap_vert", fg, 22));
    _exportButton->setIcon(MaterialIcons::icon("share", fg, 22));
}

void ProductDetailScreen::_refreshSummary() {
    showSummaryExpanded(_card, MaterialColors::green, _isSummaryExpanded);
    const Summary &s = _summary;
    const QColor purple = MaterialColors::purple.primary();
    const QColor blue = MaterialColors::blue.primary();
    const QColor green = MaterialColors::green.primary();
    const QColor red = MaterialColors::red.primary();
    // Purchases, the total change and the net profit take their sign from the value, while returns
    // have fixed ones: plus for the quantity, as goods come back, and minus for the money. A total
    // change of exactly 0 is shown with a plus and in green.
    _card.strip->setItems(shownFigures(_state, {
        {QStringLiteral("当前库存"), figureQuantity(_currentStock, _unit), purple},
        {QStringLiteral("总记录数"), QString::number(_records.size()), purple},
        {QStringLiteral("采购总量"), plusWhenNotNegative(s.purchaseQuantity) + figureQuantity(s.purchaseQuantity, _unit), blue},
        {QStringLiteral("销售总量"), formatSignedQuantity(s.saleQuantity, true) + u' ' + _unit, green},
        {QStringLiteral("退货总量"), u'+' + figureQuantity(s.returnQuantity, _unit), red},
        {QStringLiteral("总量变化"), plusWhenNotNegative(s.quantityChange) + figureQuantity(s.quantityChange, _unit),
         s.quantityChange >= 0 ? green : red},
        {QStringLiteral("采购总额"), StatementRows::signedMoney(s.purchaseAmount), blue},
        {QStringLiteral("销售总额"), QStringLiteral("+¥") + MoneyUtils::formatMoneyValue(s.saleAmount), green},
        {QStringLiteral("退货总额"), QStringLiteral("-¥") + MoneyUtils::formatMoneyValue(s.returnAmount), red},
        {QStringLiteral("净利润"), StatementRows::signedMoney(s.netProfit), MoneyUtils::isNegative(s.netProfit) ? red : green},
    }));
}

void ProductDetailScreen::_refreshContent() {
    // The chip and the pages are fed from the same state and row count, so the two agree. The text
    // for an empty list depends on whether a range is chosen, because only then can changing the
    // dates bring up records.
    _countChip->setText(countText(_state, _records.size()));
    showContent(_pages, _table, _state, _records.size(),
                _dateRange ? QStringLiteral("该产品在选定日期范围内没有交易记录\n请尝试调整日期范围")
                           : QStringLiteral("该产品还没有任何交易记录\n可在采购、销售或退货页面添加记录"));
}
