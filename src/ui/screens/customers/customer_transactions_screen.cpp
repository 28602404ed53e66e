#include "screens/customers/customer_transactions_screen.h"

#include "app/dialog_waiter.h"
#include "app/page_guard.h"
#include "repositories/employee_repository.h"
#include "repositories/income_repository.h"
#include "repositories/product_repository.h"
#include "repositories/return_repository.h"
#include "repositories/sale_repository.h"
#include "utils/load_generation.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "widgets/dealings_card_delegate.h"
#include "widgets/dealings_list_model.h"
#include "widgets/footer_widget.h"
#include "widgets/material_colors.h"
#include "widgets/page_app_bar.h"
#include "widgets/page_states.h"
#include "widgets/painted_icons.h"
#include "widgets/record_screen_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr int kPageSize = 10000;

enum Page { loadingPageIndex, listPageIndex, noRecordsPageIndex, noMatchesPageIndex };

QString css(const QColor &c) { return c.name(QColor::HexArgb); }

QColor accent() { return MaterialColors::orange.primary(); }

QList<DealingsTypeChip> typeChips() {
    return {{QStringLiteral("all"), QStringLiteral("全部"), std::nullopt},
            {QStringLiteral("sale"), QStringLiteral("销售"), MaterialColors::green.primary()},
            {QStringLiteral("return"), QStringLiteral("退货"), MaterialColors::red.primary()},
            {QStringLiteral("income_positive"), QStringLiteral("收款"), MaterialColors::amber.primary()},
            {QStringLiteral("income_negative"), QStringLiteral("退款"), MaterialColors::red.primary()}};
}

} // namespace

struct CustomerTransactionsScreen::Repositories {
    SaleRepository sales;
    ReturnRepository returns;
    IncomeRepository incomes;
    EmployeeRepository employees;
    ProductRepository products;
    LoadGeneration loads;
};

CustomerTransactionsScreen::CustomerTransactionsScreen(qint64 customerId, QString customerName, QWidget *parent)
    : CustomerTransactionsScreen(customerId, std::move(customerName), systemClock(), {}, parent) {}

CustomerTransactionsScreen::CustomerTransactionsScreen(qint64 customerId, QString customerName, Clock clock,
                                                       DealingsDayOpener openDay, QWidget *parent)
    : QWidget(parent), _customerId(customerId), _customerName(std::move(customerName)), _clock(std::move(clock)),
      _openDay(dealingsDayOpenerOr(std::move(openDay))), _repos(std::make_shared<Repositories>()) {
    setObjectName(QStringLiteral("customerTransactionsScreen"));
    _buildView();
    _refresh();
    _fetchTransactions();
}

CustomerTransactionsScreen::~CustomerTransactionsScreen() {
    // The sheet works on this screen's filter.
    if (_sheet)
        delete _sheet.data();
}

// ---- data --------------------------------------------------------------------------------

QCoro::Task<> CustomerTransactionsScreen::_fetchTransactions() {
    const quint64 load = _repos->loads.start();
    _isLoading = true;
    _refresh();
    const std::function<QCoro::Task<>()> action = [this] { return _load(); };
    const std::function<void()> stopLoading = [this] {
        _isLoading = false;
        _refresh();
    };
    co_await RecordScreenParts::runRecordsLoad(this, _repos->loads, load, QStringLiteral("加载交易记录失败: "),
                                               stopLoading, action);
}

QCoro::Task<> CustomerTransactionsScreen::_load() {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    auto salePage = [repos](int page) { return repos->sales.getSales(page, kPageSize); };
    auto returnPage = [repos](int page) { return repos->returns.getReturns(page, kPageSize); };
    auto incomePage = [repos](int page) { return repos->incomes.getIncomes(page, kPageSize); };
    auto productPage = [repos](int page) { return repos->products.getProducts(page, kPageSize); };
    auto [sales, returns, incomes, products, employees] = co_await whenAll(
        readAllPages(salePage, kPageSize), readAllPages(returnPage, kPageSize), readAllPages(incomePage, kPageSize),
        readAllPages(productPage, kPageSize), repos->employees.getAllEmployees());
    if (!self)
        co_return;
    CustomerDealings::Sources sources;
    sources.sales = std::move(sales.items);
    sources.returns = std::move(returns.items);
    sources.incomes = std::move(incomes.items);
    sources.products = std::move(products.items);
    sources.employees = std::move(employees);
    _allTransactions = CustomerDealings::buildEntries(_customerId, sources, _clock);
    _isLoading = false;
    _applyFiltersAndSort();
}

void CustomerTransactionsScreen::_applyFiltersAndSort() {
    _filter.query = _searchController->text();
    Dealings::Outcome outcome =
        Dealings::applyFiltersAndSort(_allTransactions, _filter, CustomerDealings::matchesType, _clock);
    _filteredTransactions = std::move(outcome.shown);
    _hasActiveFilters = outcome.hasActiveFilters;
    _model->setEntries(_filteredTransactions);
    _refresh();
}

void CustomerTransactionsScreen::_resetFilters() {
    _filter = Dealings::Filter{};
    {
        const QSignalBlocker block(_searchController);
        _searchController->clear();
    }
    _applyFiltersAndSort();
    if (_sheet)
        _sheet->refresh();
}

QCoro::Task<> CustomerTransactionsScreen::_selectDate(bool isStart) {
    const PageGuard self(this);
    const std::optional<QDate> current = isStart ? _filter.customStart : _filter.customEnd;
    const QDate today = DayRange::today(_clock);
    const std::optional<QDate> picked =
        co_await _openDay(this, current.value_or(today), QDate(2020, 1, 1), today.addDays(365), accent());
    if (!self || !picked)
        co_return;
    (isStart ? _filter.customStart : _filter.customEnd) = *picked;
    _applyFiltersAndSort();
    if (_sheet)
        _sheet->refresh();
}

QCoro::Task<> CustomerTransactionsScreen::_showFilterOptions() {
    if (_sheet) {
        _sheet->raise();
        co_return;
    }
    _sheet = new DealingsFilterSheet(this, _filter, typeChips(), accent());
    _sheet->setAttribute(Qt::WA_DeleteOnClose);
    _sheet->onChanged = [this] {
        // "重置" empties the filter's query: the field follows.
        if (_filter.query.isEmpty() && !_searchController->text().isEmpty()) {
            const QSignalBlocker block(_searchController);
            _searchController->clear();
        }
        _applyFiltersAndSort();
    };
    _sheet->onSelectDate = [this](bool isStart) { return _selectDate(isStart); };
    _sheet->open();
    // Every control has acted already; "完成" and a dismissal alike keep what is set.
    co_await DialogWaiter::finished(_sheet);
}

void CustomerTransactionsScreen::mousePressEvent(QMouseEvent *event) {
    // A press outside the controls ends the search input.
    _searchController->clearFocus();
    QWidget::mousePressEvent(event);
}

// ---- view --------------------------------------------------------------------------------

void CustomerTransactionsScreen::_buildView() {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("CustomerTransactionsScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_customerName + QStringLiteral("的往来记录"), this);
    layout->addWidget(bar);
    layout->addWidget(_buildSearchRow());
    layout->addWidget(_buildSummaryBar());

    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("contentPages"));
    _pages->addWidget(loadingPage(_pages));
    _list = cardListView(_pages, QStringLiteral("dealingsList"));
    _model = new DealingsListModel(_list);
    _list->setModel(_model);
    _list->setItemDelegate(new DealingsCardDelegate(_list));
    _list->setUniformItemSizes(false);
    _pages->addWidget(_list);
    const QIcon receipt = PaintedIcons::receiptLong(MaterialColors::grey.shade(400), 64);
    QWidget *noRecords = emptyStatePage(_pages, receipt, QStringLiteral("暂无往来记录"));
    noRecords->setObjectName(QStringLiteral("noRecordsPage"));
    _pages->addWidget(noRecords);
    QWidget *noMatches =
        emptyStatePage(_pages, receipt, QStringLiteral("没有符合条件的记录"), QStringLiteral("请尝试调整搜索或筛选条件"));
    noMatches->setObjectName(QStringLiteral("noMatchesPage"));
    _pages->addWidget(noMatches);
    layout->addWidget(_pages, 1);
    layout->addWidget(new FooterWidget(this));
}

QWidget *CustomerTransactionsScreen::_buildSearchRow() {
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("searchRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->setSpacing(10);

    _searchController = new QLineEdit(row);
    _searchController->setObjectName(QStringLiteral("searchField"));
    _searchController->setPlaceholderText(QStringLiteral("搜索产品、备注、金额等..."));
    _searchController->addAction(PaintedIcons::search(MaterialColors::grey.shade(600), 20), QLineEdit::LeadingPosition);
    _searchController->setMinimumHeight(42);
    _searchController->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid transparent; border-radius: 21px;"
                       " padding: 0 12px; font-size: 14px; }"
                       "QLineEdit:focus { border-color: %2; }")
            .arg(css(MaterialColors::grey.shade(100)), css(accent())));
    _clearSearch = new QToolButton(_searchController);
    _clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    _clearSearch->setAutoRaise(true);
    _clearSearch->setCursor(Qt::PointingHandCursor);
    _clearSearch->setIcon(PaintedIcons::clear(MaterialColors::grey.shade(600), 18));
    _clearSearch->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto *fieldLayout = new QHBoxLayout(_searchController);
    fieldLayout->setContentsMargins(0, 0, 8, 0);
    fieldLayout->addStretch();
    fieldLayout->addWidget(_clearSearch);
    layout->addWidget(_searchController, 1);
    connect(_searchController, &QLineEdit::textChanged, this, [this] { _applyFiltersAndSort(); });
    connect(_searchController, &QLineEdit::returnPressed, _searchController, &QWidget::clearFocus);
    connect(_clearSearch, &QToolButton::clicked, this, [this] {
        _searchController->clear();
        _searchController->clearFocus();
    });

    _filterButton = new QToolButton(row);
    _filterButton->setObjectName(QStringLiteral("filterButton"));
    _filterButton->setToolTip(QStringLiteral("筛选和排序"));
    _filterButton->setCursor(Qt::PointingHandCursor);
    _filterButton->setFixedSize(42, 42);
    _filterButton->setIconSize(QSize(22, 22));
    layout->addWidget(_filterButton);
    connect(_filterButton, &QToolButton::clicked, this, [this] { _showFilterOptions(); });
    return row;
}

QWidget *CustomerTransactionsScreen::_buildSummaryBar() {
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("summaryBar"));
    QColor tint = accent();
    tint.setAlphaF(0.1);
    bar->setStyleSheet(QStringLiteral("#summaryBar { background: %1; border-radius: 8px; }").arg(css(tint)));
    auto *outer = new QWidget(this);
    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(16, 0, 16, 8);
    outerLayout->addWidget(bar);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 6, 6, 6);
    const QColor text = MaterialColors::orange.shade(700);
    layout->addWidget(RecordScreenParts::iconLabel(PaintedIcons::info(text, 18), 18, bar));
    _summary = new QLabel(bar);
    _summary->setObjectName(QStringLiteral("summaryText"));
    _summary->setTextFormat(Qt::PlainText);
    _summary->setStyleSheet(QStringLiteral("color: %1;").arg(css(text)));
    layout->addWidget(_summary, 1);
    _clearFilters = new QPushButton(QStringLiteral("清除筛选"), bar);
    _clearFilters->setObjectName(QStringLiteral("clearFiltersButton"));
    _clearFilters->setFlat(true);
    _clearFilters->setCursor(Qt::PointingHandCursor);
    _clearFilters->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }").arg(css(accent())));
    layout->addWidget(_clearFilters);
    connect(_clearFilters, &QPushButton::clicked, this, [this] { _resetFilters(); });
    return outer;
}

void CustomerTransactionsScreen::_refresh() {
    _summary->setText(CustomerDealings::summaryText(CustomerDealings::summarize(_filteredTransactions)));
    _filter.query = _searchController->text();
    _clearFilters->setVisible(Dealings::offersClear(_filter));
    _clearSearch->setVisible(_hasActiveFilters);

    const bool filtered = _filter.type != QLatin1String("all") || _filter.dateFilter != QLatin1String("all");
    _filterButton->setProperty("active", filtered);
    _filterButton->setIcon(PaintedIcons::tune(filtered ? QColor(Qt::white) : MaterialColors::grey.shade(600), 22));
    _filterButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
                                     .arg(css(filtered ? accent() : MaterialColors::grey.shade(100))));

    if (_isLoading)
        _pages->setCurrentIndex(loadingPageIndex);
    else if (!_filteredTransactions.isEmpty())
        _pages->setCurrentIndex(listPageIndex);
    else
        _pages->setCurrentIndex(_allTransactions.isEmpty() ? noRecordsPageIndex : noMatchesPageIndex);
}
