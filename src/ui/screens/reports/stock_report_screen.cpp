/*
 * Loads products and suppliers, filters them in memory and shows the result as cards. A load
 * passes through fetchData, which rebuilds the index and calls filterProducts; typing, picking a
 * supplier and clearing call filterProducts too, without a new read. It hands the matching
 * positions to the model and then lets _refresh choose the visible page from the load state, the
 * failure and the row counts. The model points into _index, so its rows are dropped before the
 * index is replaced. Each load takes a number from _loads, by which an older one is told from the
 * newest.
 */
#include "screens/reports/stock_report_screen.h"

#include "app/navigator.h"
#include "feedback/screen_load.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "screens/products/product_detail_screen.h"
#include "screens/reports/stock_report_list.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/records/list_load_state.h"
#include "views/reports/report_page_parts.h"
#include "widgets/lists/list_page_parts.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/pull_to_refresh.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QColor kGreenAccent = MaterialColors::green.shade(700);

// Page numbers in _content: _build adds the pages in this order, and _refresh fetches them by
// these values.
enum StockView { stockLoading, stockRows, noStock, stockFailed };

struct ProductsAndSuppliers {
    QList<Product> products;
    QList<Supplier> suppliers;
};

// Both reads, started together; every page of products.
QCoro::Task<ProductsAndSuppliers> readProductsAndSuppliers() {
    // Shared between this coroutine and the page reader, so the repositories live as long as
    // either still needs them. Nothing here refers to the screen, which may close during the read.
    struct Repositories {
        ProductRepository products;
        SupplierRepository suppliers;
    };
    auto repos = std::make_shared<Repositories>();
    auto productsPage = [repos](int page) { return repos->products.getProducts(page, fullReadPageSize()); };
    auto [products, suppliers] =
        co_await whenAll(readAllPages(productsPage, fullReadPageSize()), repos->suppliers.getAllSuppliers());
    co_return ProductsAndSuppliers{std::move(products.items), std::move(suppliers)};
}

} // namespace

StockReportScreen::StockReportScreen(QWidget *parent) : StockReportScreen(ListScreenOpener::standard(), parent) {}

StockReportScreen::StockReportScreen(ListScreenOpener opener, QWidget *parent) : QWidget(parent), _opener(std::move(opener)) {
    // The widgets must exist first: fetchData calls _refresh before it waits for anything, and
    // that uses the search action, the pages and the model.
    _build();
    detached(fetchData(false), QStringLiteral("加载数据失败: "));
}

QAbstractItemModel *StockReportScreen::shownProducts() const { return _model; }

QCoro::Task<> StockReportScreen::fetchData(bool isRefresh) {
    const quint64 load = _loads.start();
    // Only a first load or a retry switches to the loading state and drops the old failure. A pull
    // to refresh leaves both as they are until its result is in.
    if (!isRefresh) {
        _isLoading = true;
        _failure.reset();
        _refresh();
    }
    ScreenLoad<ProductsAndSuppliers> done = co_await awaitScreenLoad(this, _loads, load, readProductsAndSuppliers());
    // The screen is gone, so from here on no member may be touched and no signal sent.
    if (done.outcome == ScreenLoadOutcome::closed)
        co_return;
    // A newer load has started: this result is dropped, and the loading flag and the pull
    // indicator are left for the newer load to reset. The signal still goes out, so a listener
    // hears of the end of this load as well.
    if (done.outcome == ScreenLoadOutcome::overtaken) {
        emit loadingEnded();
        co_return;
    }
    _isLoading = false;
    _pull->setRefreshing(false);
    if (done.outcome == ScreenLoadOutcome::failed) {
        // Set before _refresh, which reads it to place the failure. The products, suppliers and
        // filters of an earlier load stay untouched.
        _failure = QStringLiteral("加载数据失败: ") + done.failure;
        showErrorSnackBar(this, *_failure);
        _refresh();
        emit loadingEnded();
        co_return;
    }
    ProductsAndSuppliers &loaded = *done.value;
    _failure.reset();
    // Stored before the index is built, since the index is made from this list, and the filter
    // dialog offers the same suppliers afterwards.
    _suppliers = std::move(loaded.suppliers);
    _suppliersRead = true;
    // The model points into the index: it lets go before the index is replaced.
    _model->setRows(nullptr, {});
    _index = StockReport::Index(std::move(loaded.products), _suppliers);
    // Applies the current search text and supplier to the new products, so a reload keeps the
    // user's filters.
    filterProducts();
    emit loadingEnded();
}

// Row list and filter flag are both set before _refresh, which reads the row count to choose the
// page and the flag to choose the wording. The positions refer to the current _index and are
// worked out afresh on each call.
void StockReportScreen::filterProducts() {
    const QString text = _search->text();
    _model->setRows(&_index, _index.filter(text, _selectedSupplierId));
    _isFiltering = StockReport::isFiltering(text, _selectedSupplierId);
    _refresh();
}

QCoro::Task<> StockReportScreen::showSupplierFilterDialog() {
    // The wheel stays open across a co_await, during which the screen can be closed; the guard is
    // asked before any member is used again.
    const PageGuard self(this);
    if (const std::optional<QString> unread = unreadChoicesText(QStringLiteral("供应商列表"), _suppliersRead, _failure)) {
        showErrorSnackBar(this, *unread);
        co_return;
    }
    // The entry for products without a supplier comes first and has a key of its own, so it
    // travels through the picker like a supplier's id.
    QList<std::pair<qint64, QString>> entries{{StockReport::kUnassigned, QStringLiteral("未分配供应商")}};
    for (const Supplier &s : _suppliers)
        entries.append({s.id, s.name});
    const auto picked = co_await pickFilterKey<qint64>(_opener.pickWheel, this, QStringLiteral("选择供应商"),
                                                       QStringLiteral("所有供应商"), entries, _selectedSupplierId, kGreenAccent);
    // Without a pick the old filter stays and nothing is filtered again.
    if (!self || !picked)
        co_return;
    _selectedSupplierId = *picked;
    filterProducts();
}

void StockReportScreen::_clearFilters() {
    {
        // Clearing the field would otherwise emit textChanged and filter once with the old
        // supplier still set. Blocked, the text and the supplier are both reset before the single
        // filterProducts call below.
        const QSignalBlocker block(_search);
        _search->clear();
    }
    _selectedSupplierId.reset();
    filterProducts();
    _search->clearFocus();
}

void StockReportScreen::_openDetail(int row) {
    // The row comes from a click and is checked against the model as it is now. This also covers a
    // model without an index, whose row count is 0, before product() uses the pointer.
    if (row < 0 || row >= _model->rowCount())
        return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new ProductDetailScreen(_model->product(row).toJson()));
}

// --- building ---------------------------------------------------------------------------------

void StockReportScreen::_build() {
    // A plain QWidget subclass paints its style sheet background only with this attribute; the
    // search band below needs it for the same reason.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("StockReportScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageAppBar(QStringLiteral("库存统计"), this));

    _content = new QStackedWidget(this);
    _content->setObjectName(QStringLiteral("listArea"));
    _content->addWidget(makeSpinnerPage(kGreenAccent, _content));
    _model = new StockReportModel(this);
    _list = new QListView(_content);
    _list->setObjectName(QStringLiteral("stockList"));
    setUpCardList(_list);
    // Lets the view measure one card for all of them. It holds because the delegate's height is
    // constant; cards of differing height would be laid out wrongly.
    _list->setUniformItemSizes(true);
    _list->setModel(_model);
    auto *delegate = new StockReportDelegate(_list);
    connect(delegate, &StockReportDelegate::detailRequested, this, &StockReportScreen::_openDetail);
    _list->setItemDelegate(delegate);
    _content->addWidget(_list);
    _empty = new QWidget(_content);
    _empty->setObjectName(QStringLiteral("emptyState"));
    const EmptyStateParts parts = makeEmptyStateBody(_empty, MaterialIcons::icon("inventory_2", MaterialColors::grey.shade(400), 72));
    parts.layout->addStretch(1);
    _content->addWidget(_empty);
    _failed = new LoadStateView(_content);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    _content->addWidget(_failed);
    _failureBar = new LoadFailureBar(this);
    layout->addWidget(_failureBar);
    layout->addWidget(_content, 1);
    // Shared by the failure page and the bar above the cards. It loads with false, so the loading
    // state shows and the old failure goes away at once.
    const auto retry = [this] { detached(fetchData(false), QStringLiteral("加载数据失败: ")); };
    connect(_failed, &LoadStateView::retryRequested, this, retry);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, retry);

    _pull = new PullToRefresh(this, kGreenAccent);
    _pull->watch(_list);
    connect(_pull, &PullToRefresh::refreshRequested, this, [this] {
        // Raised here and lowered in fetchData, by whichever load turns out to be the newest,
        // whether it succeeds or fails.
        _pull->setRefreshing(true);
        detached(fetchData(true), QStringLiteral("加载数据失败: "));
    });

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("searchBand"));
    band->setAttribute(Qt::WA_StyledBackground, true);
    band->setStyleSheet(QStringLiteral("#searchBand { background: white; border-top: 1px solid #E0E0E0; }"));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    _search = new QLineEdit(band);
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setPlaceholderText(QStringLiteral("搜索产品..."));
    _search->addAction(MaterialIcons::icon("search", MaterialColors::grey.shade(600), 18), QLineEdit::LeadingPosition);
    // Resets the supplier along with the text, and _refresh shows it whenever either filter is on,
    // so it can appear beside an empty field.
    _clearAction = _search->addAction(MaterialIcons::icon("clear", MaterialColors::grey.shade(600), 18), QLineEdit::TrailingPosition);
    _clearAction->setObjectName(QStringLiteral("clearSearch"));
    connect(_clearAction, &QAction::triggered, this, &StockReportScreen::_clearFilters);
    // Rounded ends: a radius of half the field's fixed height (a larger one is drawn square).
    _search->setFixedHeight(40);
    _search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #E0E0E0; border-radius: 20px; padding: 0px 10px;"
                                          " background: #F5F5F5; }"
                                          "QLineEdit:focus { border: 2px solid %1; }")
                               .arg(kGreenAccent.name()));
    // Filters on each change of the text. This touches only loaded products, so no read is started
    // while the user types.
    connect(_search, &QLineEdit::textChanged, this, &StockReportScreen::filterProducts);
    connect(_search, &QLineEdit::returnPressed, _search, &QLineEdit::clearFocus);
    row->addWidget(_search, 1);
    auto *filter = new QToolButton(band);
    filter->setObjectName(QStringLiteral("supplierFilterButton"));
    filter->setFixedSize(48, 48);
    filter->setIcon(MaterialIcons::icon("filter_list", kGreenAccent, 32));
    filter->setIconSize(QSize(32, 32));
    filter->setCursor(Qt::PointingHandCursor);
    // A pale green tile under the green icon; its edge turns green with the keyboard's focus.
    filter->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 2px solid %1; border-radius: 12px; }"
                                         "QToolButton:focus { border-color: %2; }")
                              .arg(MaterialColors::green.shade(50).name(), kGreenAccent.darker(130).name()));
    connect(filter, &QToolButton::clicked, this,
            [this] { detached(showSupplierFilterDialog(), QStringLiteral("选择供应商失败: ")); });
    row->addWidget(filter);
    layout->addWidget(band);
    layout->addWidget(new FooterWidget(this));
    // Sets the first page and wording, and comes last because it uses nearly all the widgets made
    // above.
    _refresh();
}

void StockReportScreen::_refresh() {
    _clearAction->setVisible(_isFiltering);
    auto *title = _empty->findChild<QLabel *>(QStringLiteral("emptyTitle"));
    auto *hint = _empty->findChild<QLabel *>(QStringLiteral("emptyHint"));
    // With a filter on, an empty list means nothing matched; without one, there are no products
    // yet. The texts are set on each call, even while another page is visible.
    title->setText(_isFiltering ? QStringLiteral("没有匹配的产品") : QStringLiteral("暂无产品库存信息"));
    hint->setText(_isFiltering ? QStringLiteral("请尝试其他搜索条件") : QStringLiteral("请先添加产品"));
    // A failure with products read before keeps them under the line that says why; with none,
    // it is all the page shows.
    const ListAreaPages pages{_failureBar, _content, _content->widget(stockLoading), _content->widget(stockRows), _failed};
    // Both counts are passed because they differ under a filter: 50 products loaded with 0 rows
    // shown is a search without a match, not an empty stock.
    showListArea(pages, _isLoading, _failure, _index.products().size(), _model->rowCount(),
                 [this] { return _content->widget(noStock); });
}
