/*
 * Builds the page that sums sales, returns and purchases per day and per month, and keeps it in
 * step with its data. A load reads the records again, passes them to aggregate with the product
 * and order chosen when the load began, and replaces both lists together; the tabs merely choose
 * which list shows. Choosing a product or flipping the order changes a member, redraws the
 * controls through _refresh and starts another load, and a load overtaken by a later one leaves
 * the rows alone. _refresh draws from the members and needs the widgets of _build to exist.
 */
#include "screens/reports/financial_statistics_screen.h"

#include "exporting/export_service.h"
#include "feedback/screen_load.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/products/product_repository.h"
#include "screens/reports/financial_statistics_list.h"
#include "services/app_style_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/details/detail_parts.h"
#include "widgets/lists/list_page_parts.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/page_frame/app_bar_icon_button.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/icon_tab_bar.h"
#include "widgets/page_frame/page_app_bar.h"
#include "widgets/plain_label.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace FinancialStatistics;

namespace {

const QString kFinancialSortKey = QStringLiteral("financial_sort_descending");
const QColor kAccent = MaterialColors::amber.shade(800);

// Indexes into a page's stack of states. The values have to follow the order of the addWidget
// calls in _buildStatisticsView: spinner, list, empty, failed.
enum State { spinnerState, listState, emptyState, failedState };

// One complete read. readEverything fills it by position, so the fields and that initialiser have
// to change together.
struct Loaded {
    QList<Product> products;
    QList<Sale> sales;
    QList<Return> returns;
    QList<Purchase> purchases;
};

// Held by a shared pointer that each page reader captures, so the repositories last until the last
// reader is gone, even where one read ends well before the others.
struct Repositories {
    ProductRepository products;
    SaleRepository sales;
    ReturnRepository returns;
    PurchaseRepository purchases;
};

// The four reads, started together; every page of each kind of record.
QCoro::Task<Loaded> readEverything() {
    auto repos = std::make_shared<Repositories>();
    auto productsPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto salesPage = [repos](int page) { return repos->sales.getSales(page, fullReadPageSize()); };
    auto returnsPage = [repos](int page) { return repos->returns.getReturns(page, fullReadPageSize()); };
    auto purchasesPage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    // The results are bound by position, in the order of the arguments below: moving a read means
    // moving its name as well.
    auto [products, sales, returns, purchases] =
        co_await whenAll(readAllPages(productsPage, fullReadPageSize()), readAllPages(salesPage, fullReadPageSize()),
                         readAllPages(returnsPage, fullReadPageSize()), readAllPages(purchasesPage, fullReadPageSize()));
    co_return Loaded{std::move(products.items), std::move(sales.items), std::move(returns.items),
                     std::move(purchases.items)};
}

QString orderText(bool descending) { return descending ? QStringLiteral("最新在前") : QStringLiteral("最早在前"); }

} // namespace

FinancialStatisticsScreen::FinancialStatisticsScreen(QWidget *parent)
    : FinancialStatisticsScreen(systemClock(), {}, parent) {}

FinancialStatisticsScreen::FinancialStatisticsScreen(Clock clock, DateJumpOpener openJump, QWidget *parent)
    : QWidget(parent), _clock(std::move(clock)),
      _openJump(openJump ? std::move(openJump) : DateJumpOpener([](DateJumpDialog *d) { d->showOverWindow(); })) {
    // The order is known before the first lists are sorted.
    loadSortPreference();
    // _refresh writes to the widgets, so _build comes first. _isLoading is set before it so that
    // the page opens on the spinner, with the export button disabled, and not on the empty state.
    _build();
    _isLoading = true;
    _refresh();
    _startFetch();
}

// An index other than 1 gives the daily list, so a stray value can't run past the two pages.
QListView *FinancialStatisticsScreen::list(int tab) const { return _page[tab == 1 ? 1 : 0].list; }

// --- preference and loading -------------------------------------------------------------------

void FinancialStatisticsScreen::loadSortPreference() {
    _sortDescending = Preferences::instance().getBool(kFinancialSortKey).value_or(true);
}

void FinancialStatisticsScreen::saveSortPreference() const { Preferences::instance().setBool(kFinancialSortKey, _sortDescending); }

void FinancialStatisticsScreen::toggleSortOrder() {
    // The rows on screen aren't turned round here: aggregate orders them as it sums, so they take
    // the new order when the load ends, while the button and the order text change at once.
    _sortDescending = !_sortDescending;
    saveSortPreference();
    _refresh();
    _startFetch();
}

// Starts a load without waiting for it. _isLoading is left as it is; a caller that wants the
// spinner sets it first, as the constructor and the retry of the failure view do.
void FinancialStatisticsScreen::_startFetch() { detached(fetchStatistics(), QStringLiteral("加载统计数据失败: ")); }

QCoro::Task<> FinancialStatisticsScreen::fetchStatistics() {
    const quint64 load = _loads.start();
    // Both choices are copied before the wait, since the user can change them during the reads.
    // The figures, their order and _loadedProduct then all come from the same moment.
    const QString product = _selectedProduct;
    const bool descending = _sortDescending;
    ScreenLoad<Loaded> done = co_await awaitScreenLoad(this, _loads, load, readEverything());
    // The screen is gone, so no member may be touched and no signal sent.
    if (done.outcome == ScreenLoadOutcome::closed)
        co_return;
    // The later load settles _isLoading, _failure and the rows. Here the signal alone goes out, so
    // that a listener still sees this load end.
    if (done.outcome == ScreenLoadOutcome::overtaken) {
        emit loadingEnded();
        co_return;
    }
    _isLoading = false;
    if (done.outcome == ScreenLoadOutcome::failed) {
        // The rows, the dates and _loadedProduct stay as the last good load set them, so an export
        // after a failure still names the filter of the rows it writes. _failure is set before
        // _refresh, which uses it to choose between the bar above the rows and the full failure
        // view.
        _failure = QStringLiteral("加载统计数据失败: ") + done.failure;
        showErrorSnackBar(this, *_failure);
        _refresh();
        emit loadingEnded();
        co_return;
    }
    Loaded &loaded = *done.value;
    _failure.reset();
    Result result = aggregate(loaded.sales, loaded.returns, loaded.purchases, product, descending);
    _products = std::move(loaded.products);
    _dailyStats = std::move(result.daily);
    _monthlyStats = std::move(result.monthly);
    _availableDates = std::move(result.availableDates);
    _availableMonths = std::move(result.availableMonths);
    _loadedProduct = product;
    // The models get their rows before _refresh, which asks rowCount to pick the list or the empty
    // state. Passing the lists on is cheap: QList shares its data until one side is written to.
    _page[0].model->setRows(_dailyStats);
    _page[1].model->setRows(_monthlyStats);
    _refresh();
    emit loadingEnded();
}

// --- export -----------------------------------------------------------------------------------

namespace {
// fromMSecsSinceEpoch counts from 1970 in UTC, so the clock has to use the same epoch. The day
// taken from the result is the local one: 23:30 UTC on 31 January is 07:30 on 1 February at UTC+8,
// and the date jump then gets 1 February as today.
QDateTime localNow(const Clock &clock) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}
} // namespace

ExportText FinancialStatisticsScreen::textForExport() const {
    // With no user name to be had, the export still goes ahead under this fixed text.
    const QString user = AuthService::instance().getCurrentUsername().value_or(QStringLiteral("未知用户"));
    const QList<PeriodRow> rows = _selectedTabIndex == 0 ? _dailyStats : _monthlyStats;
    // The filter named is _loadedProduct, not _selectedProduct: between a new choice and the end
    // of its load, the rows still belong to the old filter.
    return ExportText::of(&FinancialStatistics::exportCsv, rows, user, localNow(_clock), _loadedProduct);
}

QCoro::Task<> FinancialStatisticsScreen::exportToCSV() {
    co_await ExportService::showExportOptions(QStringLiteral("财务统计"), this, textForExport());
}

// --- date jump --------------------------------------------------------------------------------

void FinancialStatisticsScreen::showCalendarDialog() {
    auto *dialog = new DateJumpDialog(this, _selectedTabIndex == 0 ? DateJumpDialog::Mode::Day : DateJumpDialog::Mode::Month,
                                      _availableDates, _availableMonths, localNow(_clock).date());
    // The dialog deletes itself once closed, so selectedDay has to be read inside the finished
    // handler, while the dialog still exists.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FinancialStatisticsScreen> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        // A dialog accepted without a day counts as cancelled: no jump and no message.
        const std::optional<QDate> day = dialog->selectedDay();
        if (self && result == QDialog::Accepted && day)
            self->jumpToDate(*day);
    });
    _openJump(dialog);
}

void FinancialStatisticsScreen::jumpToDate(const QDate &date) {
    const bool daily = _selectedTabIndex == 0;
    const QString day = dayKeyOf(date);
    // Derived from the day key, so that on the monthly page a day anywhere in the month leads to
    // that month's card.
    const QString key = daily ? day : monthKey(day);
    const int row = indexOfKey(daily ? _dailyStats : _monthlyStats, key);
    if (row < 0) {
        showSnackBar(this, QStringLiteral("未找到 ") + key + QStringLiteral(" 的记录"));
        return;
    }
    showSnackBar(this, QStringLiteral("已跳转到 ") + key + QStringLiteral(" 的记录"));
    // With cards 160 high, row 3 gives an offset of 480. A scroll bar keeps its value within its
    // range, so a jump to one of the last cards simply stops at the end of the list.
    QPointer<QScrollBar> bar = list(_selectedTabIndex)->verticalScrollBar();
    // Each card is exactly one nominal card high, so the offset is known without measuring.
    const int offset = row * FinancialStatisticsDelegate::kCardHeight;
    // The pause and the scroll belong to the scroll bar, which ends them when it goes; they
    // are named so that a pending scroll can be found.
    auto *pause = new QTimer(bar);
    pause->setObjectName(QStringLiteral("jumpScrollPause"));
    pause->setSingleShot(true);
    connect(pause, &QTimer::timeout, bar, [bar, pause, offset] {
        // Each jump makes its own timer, so this one is done after firing; deleteLater lets its
        // signal finish first.
        pause->deleteLater();
        auto *animation = new QPropertyAnimation(bar, "value", bar);
        animation->setObjectName(QStringLiteral("jumpScrollAnimation"));
        animation->setDuration(500);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        // Read after the pause and not when the jump was asked for, so that a scroll made during
        // those 100 ms is carried on from where it stands.
        animation->setStartValue(bar->value());
        animation->setEndValue(offset);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
    pause->start(100);
}

// --- filters ----------------------------------------------------------------------------------

void FinancialStatisticsScreen::_chooseProductAt(int index) {
    // A combo box uses -1 for no item; the filter then stays as it was.
    if (index < 0)
        return;
    // Item 0 is the text for all products. It is stored like a product name and told apart by
    // comparing it with allProductsText.
    _selectedProduct = _productBox->itemText(index);
    _refresh();
    _startFetch();
}

void FinancialStatisticsScreen::_selectTab(int index) {
    // One load fills both pages, so a change of tab redraws and reads nothing. The index is held
    // to 0 or 1 because it also indexes _page, and QTabBar reports -1 when it has no current tab.
    _selectedTabIndex = index == 1 ? 1 : 0;
    _refresh();
}

// --- building ---------------------------------------------------------------------------------

void FinancialStatisticsScreen::_build() {
    // A QWidget subclass paints a style sheet background only with this attribute. The class
    // selector below keeps the colour off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("FinancialStatisticsScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(QStringLiteral("财务统计"), this);
    _orderButton = appBarIconButton(QStringLiteral("orderButton"), "arrow_downward", bar);
    connect(_orderButton, &QToolButton::clicked, this, &FinancialStatisticsScreen::toggleSortOrder);
    bar->addTrailingWidget(_orderButton);
    _exportButton = appBarIconButton(QStringLiteral("exportButton"), "share", bar);
    _exportButton->setToolTip(QStringLiteral("导出"));
    connect(_exportButton, &QToolButton::clicked, this,
            [this] { detached(exportToCSV(), QStringLiteral("导出失败: ")); });
    bar->addTrailingWidget(_exportButton);
    layout->addWidget(bar);

    _tabs = new IconTabBar(this);
    _tabs->setObjectName(QStringLiteral("statisticsTabs"));
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    _tabs->addTab(MaterialIcons::icon(financialPageGlyph(true), kAccent, 18), QStringLiteral("每日统计"));
    _tabs->addTab(MaterialIcons::icon(financialPageGlyph(false), kAccent, 18), QStringLiteral("每月统计"));
    // Connected after the tabs are added: adding the first one makes it current and sends
    // currentChanged, which would run _refresh while most of its widgets are still null.
    connect(_tabs, &QTabBar::currentChanged, this, &FinancialStatisticsScreen::_selectTab);
    layout->addWidget(_tabs);

    layout->addWidget(_buildFilterBand());

    auto *headingRow = new QWidget(this);
    auto *heading = new QHBoxLayout(headingRow);
    heading->setContentsMargins(16, 8, 16, 8);
    heading->setSpacing(8);
    _headingIcon = new QLabel(headingRow);
    _headingIcon->setObjectName(QStringLiteral("pageHeadingIcon"));
    heading->addWidget(_headingIcon);
    _heading = plainLabel(QString(), QStringLiteral("font-size: 15px; font-weight: bold; color: #424242;"), headingRow);
    _heading->setObjectName(QStringLiteral("pageHeading"));
    heading->addWidget(_heading);
    heading->addStretch(1);
    _orderText = plainLabel(QString(), QStringLiteral("color: #757575; font-size: 12px;"), headingRow);
    _orderText->setObjectName(QStringLiteral("orderText"));
    heading->addWidget(_orderText);
    layout->addWidget(headingRow);
    layout->addWidget(makeThinDivider(this));

    _failureBar = new LoadFailureBar(this);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, &FinancialStatisticsScreen::_startFetch);
    layout->addWidget(_failureBar);
    _pages = new QStackedWidget(this);
    // Index 0 is daily and 1 monthly in _tabs, _pages and _page alike, as _selectedTabIndex serves
    // all three.
    _pages->addWidget(_buildStatisticsView(0));
    _pages->addWidget(_buildStatisticsView(1));
    layout->addWidget(_pages, 1);
    layout->addWidget(new FooterWidget(this));
}

QWidget *FinancialStatisticsScreen::_buildFilterBand() {
    auto *band = DetailParts::box(this, "filterBand", Qt::white, QColor(), 0);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(DetailParts::iconLabel(band, MaterialIcons::icon("filter_list", kAccent, 20), 20));
    _productBox = new QComboBox(band);
    _productBox->setObjectName(QStringLiteral("productDropdown"));
    _productBox->setPlaceholderText(QStringLiteral("选择产品"));
    _productBox->setMinimumContentsLength(8);
    // The width follows the minimum of 8 characters, not the longest product name, so a long name
    // can't force the page wider.
    _productBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _productBox->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid %1; border-radius: 8px; padding: 4px 8px;"
                                              " background: white; }"
                                              "QComboBox QAbstractItemView { border: 1px solid %1; border-radius: %2px;"
                                              " background: white; }")
                                   .arg(MaterialColors::grey.shade(300).name())
                                   .arg(getDropdownBorderRadius()));
    // activated comes from a user's pick and not from code, so refilling the box in _refresh
    // starts no load. Picking the current product again does load again.
    connect(_productBox, &QComboBox::activated, this, &FinancialStatisticsScreen::_chooseProductAt);
    row->addWidget(_productBox, 1);
    auto *calendarButton = new QToolButton(band);
    calendarButton->setObjectName(QStringLiteral("calendarButton"));
    calendarButton->setAutoRaise(true);
    calendarButton->setCursor(Qt::PointingHandCursor);
    calendarButton->setIcon(MaterialIcons::icon("calendar_today", kAccent, 22));
    calendarButton->setIconSize(QSize(22, 22));
    connect(calendarButton, &QToolButton::clicked, this, &FinancialStatisticsScreen::showCalendarDialog);
    row->addWidget(calendarButton);
    return band;
}

QWidget *FinancialStatisticsScreen::_buildStatisticsView(int tab) {
    Page &page = _page[tab];
    page.states = new QStackedWidget(this);
    page.states->setObjectName(tab == 0 ? QStringLiteral("dailyPage") : QStringLiteral("monthlyPage"));
    page.states->addWidget(makeSpinnerPage(kAccent, page.states));

    page.model = new FinancialStatisticsModel(this);
    page.list = new QListView(page.states);
    page.list->setObjectName(tab == 0 ? QStringLiteral("dailyList") : QStringLiteral("monthlyList"));
    setUpCardList(page.list);
    // Lets the view take one row's size for them all, which holds only while the cards share one
    // height; the offset in jumpToDate rests on the same rule.
    page.list->setUniformItemSizes(true);
    // A view owns neither its model nor its delegate, so both get a parent: the screen for the
    // model, the list for the delegate.
    page.list->setModel(page.model);
    page.list->setItemDelegate(new FinancialStatisticsDelegate(page.list));
    page.states->addWidget(page.list);

    auto *empty = new QWidget(page.states);
    empty->setObjectName(QStringLiteral("emptyState"));
    const MaterialIcons::Glyph pageIcon = financialPageGlyph(tab == 0);
    page.model->setPageIcon(pageIcon);
    const EmptyStateParts parts = makeEmptyStateBody(empty, MaterialIcons::icon(pageIcon, MaterialColors::grey.shade(400), 72));
    page.emptyTitle = parts.title;
    page.emptyHint = parts.hint;
    parts.layout->addStretch(1);
    page.states->addWidget(empty);
    page.failed = new LoadStateView(page.states);
    page.failed->setObjectName(QStringLiteral("loadFailedState"));
    // This view shows when there are no rows. Without _isLoading set, _failure would keep it on
    // screen during the retry, with no sign that a load is running.
    connect(page.failed, &LoadStateView::retryRequested, this, [this] {
        _isLoading = true;
        _refresh();
        _startFetch();
    });
    page.states->addWidget(page.failed);
    return page.states;
}

// --- drawing ----------------------------------------------------------------------------------

void FinancialStatisticsScreen::_refresh() {
    const QColor foreground = appBarIconColour();
    _orderButton->setIcon(MaterialIcons::sortOrderIcon(_sortDescending, foreground, 22));
    _orderButton->setToolTip(orderText(_sortDescending));
    // A failure with nothing read has no figures: it is shown, never as days without records.
    const bool nothingRead = _dailyStats.isEmpty() && _monthlyStats.isEmpty();
    const bool failedWithNothing = _failure && nothingRead;
    // What an export writes is one complete load: none is offered before the first is in (a
    // later load keeps the rows on screen, and they export as loaded), nor after a failure
    // that left nothing to write.
    _exportButton->setEnabled(!_isLoading && !failedWithNothing);
    // With rows on screen the failure goes into the bar above them; with none the bar hides and
    // the failed state tells it, so it never shows twice.
    _failureBar->showFailureOrHide(!nothingRead ? _failure : std::nullopt);
    _orderText->setText(QStringLiteral("排序: ") + orderText(_sortDescending) + (_sortDescending ? QStringLiteral(" ↓")
                                                                                                 : QStringLiteral(" ↑")));
    const bool daily = _selectedTabIndex == 0;
    _heading->setText(daily ? QStringLiteral("每日财务统计") : QStringLiteral("每月财务统计"));
    _headingIcon->setPixmap(MaterialIcons::icon(financialPageGlyph(daily), kAccent, 20).pixmap(20, 20));
    {
        // Without the block, a changed index would send currentChanged, and _selectTab would start
        // a second refresh inside this one.
        const QSignalBlocker block(_tabs);
        _tabs->setCurrentIndex(_selectedTabIndex);
    }
    _pages->setCurrentIndex(_selectedTabIndex);
    {
        const QSignalBlocker block(_productBox);
        _productBox->clear();
        _productBox->addItem(allProductsText());
        for (const Product &p : _products)
            _productBox->addItem(p.name);
        // The refill loses the current item, and products may have come or gone, so the choice is
        // found again by name and not by its old index. findText gives -1 for a name that isn't
        // listed, which shows the placeholder.
        _productBox->setCurrentIndex(_productBox->findText(_selectedProduct, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    const QString caption = daily ? QStringLiteral("日度统计") : QStringLiteral("月度统计");
    const QString period = daily ? QStringLiteral("每日") : QStringLiteral("每月");
    const QString hint = _selectedProduct == allProductsText()
                             ? QStringLiteral("添加销售或采购记录后会显示在这里")
                             : QStringLiteral("当前筛选: ") + _selectedProduct + QStringLiteral("，可能没有相关记录");
    // Both pages get the words of the selected tab. Just that page is visible, and a change of tab
    // runs this again.
    for (Page &page : _page) {
        page.model->setCaption(caption);
        page.emptyTitle->setText(QStringLiteral("暂无") + period + QStringLiteral("统计数据"));
        page.emptyHint->setText(hint);
        const bool rows = page.model->rowCount() > 0;
        // The order of the tests matters. Rows come first, so they stay up through a later load
        // and its failure; without rows, a running first load or retry shows the spinner, then a
        // failure shows itself, and only a load that succeeded and found nothing is left for the
        // empty state.
        if (rows) {
            page.states->setCurrentIndex(listState);
        } else if (_isLoading) {
            page.states->setCurrentIndex(spinnerState);
        } else if (failedWithNothing) {
            page.failed->showError(*_failure);
            page.states->setCurrentIndex(failedState);
        } else {
            page.states->setCurrentIndex(emptyState);
        }
    }
}
