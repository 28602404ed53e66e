/*
 * Shows the products as a sorted list that can be searched and narrowed to one supplier, and runs
 * the adding, editing and deleting of them. A load goes from `fetchProducts` through a sort off
 * the UI thread to `_takeLoad`, which replaces the kept lists, and to `_showProducts`, which fills
 * the model. A changed filter starts at `filterProducts` and reuses the kept sorted rows without
 * reading. Because the sort, search or supplier can change while a load waits, a `Pass` records
 * what the rows were made for and is compared at the end. Writes run as callbacks of their
 * dialogs, and code that resumes after a wait checks that the screen still exists before touching
 * it.
 */
#include "screens/products/product_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "books/product_flow_texts.h"
#include "database/database_helper.h"
#include "database/db.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "repositories/stale_edit.h"
#include "screens/products/product_detail_screen.h"
#include "screens/products/product_dialog.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/format_quantity.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/details/entity_detail_dialog.h"
#include "views/parties/product_card_delegate.h"
#include "views/parties/product_list_model.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QCoroFuture>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>

namespace {

constexpr const MaterialSwatch &kProductColour = MaterialColors::green;

EntityListPage::Look productLook() {
    EntityListPage::Look look;
    look.title = QStringLiteral("产品");
    look.listTitle = QStringLiteral("产品列表");
    look.listIcon = "shopping_bag";
    look.emptyIcon = "inventory";
    look.countText = QStringLiteral("共 %1 个品种");
    look.emptyTitle = QStringLiteral("暂无产品");
    look.filteredEmptyTitle = QStringLiteral("没有匹配的产品");
    look.emptyHint = QStringLiteral("点击下方 + 按钮添加产品");
    look.filteredEmptyHint = QStringLiteral("请尝试其他搜索条件");
    look.search = RecordSearchField::Texts{QStringLiteral("搜索产品..."), QStringLiteral("输入产品ID..."),
                                           QStringLiteral("按产品ID查找"), QStringLiteral("退出ID查找")};
    look.addToolTip = QStringLiteral("添加产品");
    look.deleteModeToolTip = QStringLiteral("显示删除按钮");
    look.leaveDeleteModeToolTip = QStringLiteral("取消");
    look.listName = QStringLiteral("productList");
    return look;
}

// An id of 0 counts as no supplier, just like a missing one. The filter for unassigned products
// and the detail data both ask here, so they agree.
bool hasSupplier(const Product &product) { return product.supplierId && *product.supplierId != 0; }

// The dialog writes null for no supplier; null, a missing key and a value that is no integer all
// come back as none.
std::optional<qint64> supplierOf(const Json &result) {
    const Json *id = JsonUtils::find(result, {"supplierId"});
    return id && id->is_number_integer() ? std::optional<qint64>(id->get<qint64>()) : std::nullopt;
}

double stockOf(const Json &result) {
    const Json *stock = JsonUtils::find(result, {"stock"});
    return stock && stock->is_number() ? stock->get<double>() : 0.0;
}

// An empty description is left unset here, as a new product has nothing to clear. `updateFrom`
// builds on this and puts the empty text back where a stored description has to go.
ProductCreate createFrom(const Json &result) {
    ProductCreate body;
    body.name = JsonUtils::optString(result, {"name"}).value_or(QString());
    const QString description = JsonUtils::optString(result, {"description"}).value_or(QString());
    if (!description.isEmpty())
        body.description = description;
    body.stock = stockOf(result);
    body.unit = ProductUnit::fromString(JsonUtils::optString(result, {"unit"}).value_or(QString()));
    body.supplierId = supplierOf(result);
    return body;
}

// The update of `product` from the dialog's result, under the version the list read. An
// emptied description is sent as "" so the stored one is cleared; one that was and stays
// empty is left out.
ProductUpdate updateFrom(const Json &result, const Product &product) {
    const ProductCreate fields = createFrom(result);
    ProductUpdate body;
    body.name = fields.name;
    body.description = fields.description;
    // With "red" stored and the field emptied, `fields.description` is none and the empty text is
    // set here. With nothing stored, the body stays without a description.
    if (!body.description && product.description && !product.description->isEmpty())
        body.description = QString();
    body.stock = fields.stock;
    body.unit = fields.unit;
    body.supplierId = fields.supplierId;
    body.version = product.version;
    // The body carries the stock the list had as well as the one to store: for a listed 10 changed
    // to 12, `shownStock` is 10 and `stock` is 12.
    body.shownStock = product.stock;
    return body;
}

// The local user and workspace the screen's own counts are scoped to, fetched in the order the
// data layer defines: the database, the workspace, the user name, the user id.
struct ProductLocalScope {
    QVariant userId;
    QVariant workspaceId;
};

QCoro::Task<ProductLocalScope> localScope() {
    DatabaseHelper &database = DatabaseHelper::instance();
    co_await database.database();
    ProductLocalScope scope;
    // Without a workspace or a user the matching value stays an unset QVariant and not 0, so no id
    // is made up for the queries.
    if (const std::optional<qint64> workspace = ApiService::instance().getWorkspaceId())
        scope.workspaceId = *workspace;
    if (const std::optional<QString> username = AuthService::instance().getCurrentUsername()) {
        const std::optional<qint64> user = co_await database.getCurrentUserId(*username);
        if (user)
            scope.userId = *user;
    }
    co_return scope;
}

// A result that is null or no number reads as 0.
qint64 countOf(Db &d, const QString &sql, const QVariantList &params) { return d.scalar(sql, params).toLongLong(); }

// The product's purchases that still carry its old supplier, on the database worker.
QCoro::Task<qint64> countLocalPurchasesOfSupplier(QString productName, qint64 supplierId) {
    // The scope is fetched before the job is built, because fetching it waits on the database
    // itself. The job then captures copies, since it runs on another thread.
    const ProductLocalScope scope = co_await localScope();
    const auto count = [productName, supplierId, scope](Db &d) {
        return countOf(d,
                       QStringLiteral("SELECT COUNT(*) as count FROM purchases WHERE productName = ? AND userId = ? "
                                      "AND workspaceId = ? AND supplierId = ?"),
                       {productName, scope.userId, scope.workspaceId, supplierId});
    };
    co_return co_await DatabaseHelper::instance().run(count);
}

// The purchases, sales and returns naming the product, in one job on the database worker.
QCoro::Task<ProductFlowTexts::RelatedCounts> countLocalRelatedRecords(QString productName) {
    const ProductLocalScope scope = co_await localScope();
    const auto count = [productName, scope](Db &d) {
        // The order must match the question marks of all three queries below: product name, user,
        // workspace.
        const QVariantList params{productName, scope.userId, scope.workspaceId};
        ProductFlowTexts::RelatedCounts counts;
        counts.purchases = countOf(
            d, QStringLiteral("SELECT COUNT(*) as count FROM purchases WHERE productName = ? AND userId = ? AND workspaceId = ?"),
            params);
        counts.sales = countOf(
            d, QStringLiteral("SELECT COUNT(*) as count FROM sales WHERE productName = ? AND userId = ? AND workspaceId = ?"),
            params);
        counts.returns = countOf(
            d, QStringLiteral("SELECT COUNT(*) as count FROM returns WHERE productName = ? AND userId = ? AND workspaceId = ?"),
            params);
        return counts;
    };
    co_return co_await DatabaseHelper::instance().run(count);
}

// "同步供应商信息": "同步修改", "不修改" and, apart at the end, "取消".
QCoro::Task<std::optional<bool>> askSupplierSync(QWidget *context, QString text) {
    // The values stay clear of 0 and 1, the codes of QDialog for rejected and accepted, so a plain
    // close cannot be taken for one of the two answers.
    enum Answer { sync = 11, keep = 12 };
    // The dialog can be destroyed with its window while the answer is awaited; the guarded pointer
    // turns null then, and the later `deleteLater` is skipped.
    QPointer<ChoiceDialog> dialog = new ChoiceDialog(context, true, QStringLiteral("同步供应商信息"), text,
                                                     MaterialIcons::icon("sync", MaterialColors::blue.primary(), 24));
    dialog->setObjectName(QStringLiteral("supplierSyncDialog"));
    dialog->addChoice(QStringLiteral("同步修改"), sync, QStringLiteral("syncButton"));
    dialog->addChoice(QStringLiteral("不修改"), keep, QStringLiteral("keepButton"));
    dialog->buttonRow()->addStretch(1);
    dialog->addChoice(QStringLiteral("取消"), QDialog::Rejected, QStringLiteral("cancelButton"),
                      QStringLiteral("color: %1;").arg(MaterialColors::grey.shade(600).name()));
    dialog->setClosesOnEscape(true);
    dialog->showOverWindow();
    const int answer = co_await DialogWaiter::finished(dialog);
    if (dialog)
        dialog->deleteLater();
    // The three outcomes must stay apart: true and false both let the edit go on, with or without
    // moving the purchases, while none stops it.
    if (answer == sync)
        co_return true;
    if (answer == keep)
        co_return false;
    co_return std::nullopt;
}

} // namespace

// The dialogs are reached through callables, so a caller of the constructor can put others in
// their place.
ProductScreen::Openers ProductScreen::defaultOpeners() {
    Openers openers;
    openers.list = ListScreenOpener::standard();
    openers.productDialog = [](QWidget *context, std::optional<Product> product, QList<Supplier> suppliers,
                               RecordSave save, SupplierListRead readSuppliers) {
        return ProductDialog::showAndWait(context, std::move(product), std::move(suppliers), std::move(save),
                                          std::move(readSuppliers));
    };
    openers.supplierSync = [](QWidget *context, QString text) { return askSupplierSync(context, std::move(text)); };
    return openers;
}

// Creates the model and the delegate here so that the same two objects go both to the base page
// and to this class's typed members.
ProductScreen::ProductScreen(Openers openers, QWidget *parent)
    : ProductScreen(std::move(openers), new ProductListModel, new ProductCardDelegate(kProductColour), parent) {}

ProductScreen::ProductScreen(Openers openers, ProductListModel *model, ProductCardDelegate *delegate, QWidget *parent)
    : EntityListPage(productLook(), kProductColour, model, delegate, parent), _openers(std::move(openers)),
      _productRepository(std::make_shared<ProductRepository>()),
      _supplierRepository(std::make_shared<SupplierRepository>()), _apiService(ApiService::instance()), _model(model),
      _delegate(delegate) {
    setObjectName(QStringLiteral("productScreen"));
    addBelowHeader(_buildSupplierFilter());
    // A card signal brings just an index. `_filteredProducts` holds the model's rows in the same
    // order, so the row number finds the product; a row past its end is ignored.
    connect(_delegate, &CardButtonsDelegate::buttonClicked, this, [this](const QModelIndex &index, const QString &name) {
        // One write at a time: the count's place says that one is on its way.
        if (_saving || index.row() >= _filteredProducts.size())
            return;
        // A copy, because the edit or delete goes on after this handler returns, and a reload
        // meanwhile may replace the list.
        const Product product = _filteredProducts.at(index.row());
        if (name == QLatin1String("edit"))
            detached(editProduct(product), QStringLiteral("更新产品失败: "));
        else if (name == QLatin1String("delete"))
            detached(deleteProduct(product), QStringLiteral("删除产品失败: "));
    });
    connect(_delegate, &CardButtonsDelegate::cardClicked, this, [this](const QModelIndex &index) {
        if (index.row() < _filteredProducts.size())
            showProductDetailDialog(_filteredProducts.at(index.row()));
    });
    updateBody();
    // A constructor cannot wait, so the first load runs detached and a failure is reported with
    // the given text.
    detached(fetchProducts(), QStringLiteral("获取产品列表失败: "));
}

ProductScreen::~ProductScreen() = default;

QWidget *ProductScreen::_buildSupplierFilter() {
    _supplierLine = new QWidget(this);
    _supplierLine->setObjectName(QStringLiteral("supplierFilterLine"));
    auto *row = new QHBoxLayout(_supplierLine);
    row->setContentsMargins(16, 2, 16, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(_supplierLine);
    icon->setPixmap(MaterialIcons::icon("filter_list", kProductColour.shade(700), 20).pixmap(20, 20));
    row->addWidget(icon);
    _supplierBox = new QComboBox(_supplierLine);
    _supplierBox->setObjectName(QStringLiteral("supplierFilter"));
    _supplierBox->setPlaceholderText(QStringLiteral("按供应商筛选"));
    // %1 stands twice in the style and the first `arg` fills both places; the second one fills %2.
    _supplierBox->setStyleSheet(
        QStringLiteral("QComboBox { border: 1px solid #BDBDBD; border-radius: %1px; padding: 4px 10px; font-size: 14px; }"
                       "QComboBox:focus { border: 2px solid %2; }"
                       "QComboBox::drop-down { border: none; width: 28px; }"
                       "QComboBox QAbstractItemView { border-radius: %1px; }")
            .arg(getDropdownBorderRadius())
            .arg(kProductColour.primary().name()));
    row->addWidget(_supplierBox, 1);
    connect(_supplierBox, &QComboBox::activated, this, [this](int index) {
        // The first entry has no data, and that null is what stands for all suppliers.
        const QVariant value = _supplierBox->itemData(index);
        setSupplierFilter(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    });
    // Hidden until `_updateSupplierFilter` finds at least one supplier to offer.
    _supplierLine->hide();
    return _supplierLine;
}

void ProductScreen::_updateSupplierFilter() {
    // A supplier renamed or deleted since the choice: the filter would name what the list no
    // longer offers, so it goes back to all suppliers.
    if (_selectedSupplierFilter && *_selectedSupplierFilter != unassignedSupplier() &&
        !_supplierIds.contains(*_selectedSupplierFilter))
        _selectedSupplierFilter.reset();
    // Without suppliers the line is gone, and with it any choice.
    if (_suppliers.isEmpty())
        _selectedSupplierFilter.reset();
    // Clearing and refilling moves the current index several times; the blocker keeps these steps
    // from looking like choices.
    const QSignalBlocker quiet(_supplierBox);
    _supplierBox->clear();
    _supplierBox->addItem(QStringLiteral("全部供应商"));
    _supplierBox->addItem(unassignedSupplier(), unassignedSupplier());
    _supplierBox->setItemData(1, MaterialColors::grey.shade(600), Qt::ForegroundRole);
    for (const Supplier &supplier : std::as_const(_suppliers))
        _supplierBox->addItem(supplier.name, supplier.name);
    // The resets above leave a choice that is among the entries, so `findData` finds it. Of two
    // suppliers with one name it takes the first, the same one `supplierIdsOf` keeps.
    _supplierBox->setCurrentIndex(_selectedSupplierFilter ? _supplierBox->findData(*_selectedSupplierFilter) : 0);
    _supplierLine->setVisible(!_suppliers.isEmpty());
}

// The choice is stored before filtering because `_currentPass` reads it from the member. The box
// is moved too, so a call from code shows the same choice as one made by hand.
void ProductScreen::setSupplierFilter(const std::optional<QString> &choice) {
    _selectedSupplierFilter = choice;
    {
        const QSignalBlocker quiet(_supplierBox);
        _supplierBox->setCurrentIndex(choice ? _supplierBox->findData(*choice) : 0);
    }
    filterProducts();
}

void ProductScreen::_deleteModeChanged(bool on) { _delegate->setDeleteMode(on); }

void ProductScreen::_addPressed() { detached(addProduct(), QStringLiteral("添加产品失败: ")); }

// Puts the whole sorted list in the new order by its kept keys. The rows on screen do not change
// until `filterProducts` runs after it.
void ProductScreen::_reorderRows() { _sortedProducts.setOrder(_sortField, _sortAscending, _sortKeys); }

// --- loading ---------------------------------------------------------------------------

QCoro::Task<> ProductScreen::fetchProducts(bool isRefresh) {
    // The number marks this load as the latest. A load that resumes and finds a newer number gives
    // up, so a slow old answer cannot overwrite a newer list.
    const quint64 load = startLoad(isRefresh);
    const PageGuard self(this);
    // The copied pointers keep the repositories alive for reads that are still running when the
    // screen is closed.
    auto products = _productRepository;
    auto suppliers = _supplierRepository;
    const ScreenActionOptions options = loadOptions(load, isRefresh, QStringLiteral("获取产品列表失败"));
    const std::function<QCoro::Task<>()> fetch = [this, self, load, products, suppliers]() -> QCoro::Task<> {
        const int pageSize = shownPageSize();
        // From a server a small first page shows the first rows at once; the rest follows in
        // large pages, from page 1 again.
        const int firstPageSize = shownFirstPageSize();
        // The rows show their suppliers' names: the first page asked for comes with the
        // suppliers, read side by side, and only that one.
        auto supplierList = std::make_shared<QList<Supplier>>();
        auto suppliersAsked = std::make_shared<bool>(false);
        auto readPage = [products, suppliers, supplierList,
                         suppliersAsked](int page, int size) -> QCoro::Task<PaginatedResponse<Product>> {
            // The flag is raised before the wait, so a page asked for while the suppliers are
            // still on their way does not read them a second time. The repeated page 1 skips them
            // as well.
            if (*suppliersAsked)
                co_return co_await products->getProducts(page, size);
            *suppliersAsked = true;
            auto [first, list] = co_await whenAll(products->getProducts(page, size), suppliers->getAllSuppliers());
            *supplierList = std::move(list);
            co_return first;
        };
        auto state = std::make_shared<PagesSoFar<Product>>();
        auto onPage = [this, self, load, state, supplierList](const AllRecords<Product> &all) {
            const std::function<QCoro::Task<>()> pass = [this, load, state, supplierList] {
                // Each early pass gets a copy of the suppliers, because the end of the load still
                // needs the shared list and moves it out.
                return _showProductsSoFar(load, state, *supplierList);
            };
            return takePageSoFar(this, self, load, state, all, pass, QStringLiteral("获取产品列表失败: "));
        };
        // The highlight is read beside the pages, so it adds no wait of its own after them.
        auto [all, highlight] = co_await endingPagesSoFar(
            state, whenAll(readAllPagesShowingFirst(readPage, firstPageSize, pageSize, onPage), loadHighlight(QStringLiteral("product"))));
        // Checked after each wait: the screen may be gone or a newer load may have begun, and in
        // both cases the members must be left alone.
        if (!self || !isCurrentLoad(load))
            co_return;
        // Taken right before the sort, with the ids of the suppliers just read. The members still
        // describe the earlier load at this point.
        const Pass pass = _currentPass(supplierIdsOf(*supplierList));
        SortedLoad<Product> sorted = co_await sortOffThread(_sortedProducts, all.items, pass.field, pass.ascending,
                                                            _sortKeys, pass.filter, pass.keep);
        if (!self || !isCurrentLoad(load))
            co_return;
        // Set before the rows are taken, so they appear with their highlight. When none was read,
        // the present one stays.
        if (highlight) {
            _highlightInfo = std::move(*highlight);
            _model->setHighlight(_highlightInfo);
        }
        _takeLoad(std::move(all.items), std::move(*supplierList), std::move(sorted), pass, true);
    };
    co_await runScreenAction(this, options, fetch);
}

QCoro::Task<> ProductScreen::_showProductsSoFar(quint64 load, std::shared_ptr<PagesSoFar<Product>> state,
                                                QList<Supplier> suppliers) {
    const Pass pass = _currentPass(supplierIdsOf(suppliers));
    std::optional<SortedLoad<Product>> sorted =
        co_await sortPagesSoFar(load, state, _sortedProducts, pass.field, pass.ascending, pass.filter, pass.keep);
    if (!sorted)
        co_return;
    // The items must be taken out before the next line moves `*sorted` away.
    QList<Product> items = sorted->sorted.loaded();
    _takeLoad(std::move(items), std::move(suppliers), std::move(*sorted), pass, false);
}

QHash<QString, qint64> ProductScreen::supplierIdsOf(const QList<Supplier> &suppliers) {
    QHash<QString, qint64> ids;
    for (const Supplier &supplier : suppliers) {
        // The first of several suppliers with one name wins: "A" with ids 4 and 9 gives 4. Without
        // the test, `insert` would replace 4 by 9, and the filter would no longer match the entry
        // the drop-down selects.
        if (!ids.contains(supplier.name))
            ids.insert(supplier.name, supplier.id);
    }
    return ids;
}

// Records everything that decides which rows show and in what order. A supplier choice becomes a
// test on the product: by id when the name is known, otherwise for products with no supplier,
// which is how the unassigned entry works.
ProductScreen::Pass ProductScreen::_currentPass(const QHash<QString, qint64> &supplierIds) const {
    Pass pass;
    pass.field = _sortField;
    pass.ascending = _sortAscending;
    pass.filter = currentFilter();
    pass.supplierChoice = _selectedSupplierFilter;
    if (_selectedSupplierFilter) {
        const auto named = supplierIds.constFind(*_selectedSupplierFilter);
        if (named != supplierIds.constEnd()) {
            // The id is captured by value because the test runs on another thread and must not
            // reach back into the hash. A product without a supplier does not equal it and is
            // dropped.
            const qint64 id = *named;
            pass.keep = [id](const Product &p) { return p.supplierId == id; };
        } else {
            pass.keep = [](const Product &p) { return !hasSupplier(p); };
        }
    }
    return pass;
}

void ProductScreen::_takeLoad(QList<Product> items, QList<Supplier> suppliers, SortedLoad<Product> sorted,
                              const Pass &pass, bool complete) {
    // Freeing the old lists can take long when there are many products, so they are moved out and
    // released on another thread. The members are filled again right below.
    releaseOffThread(std::make_tuple(std::move(_products), std::move(_sortedProducts), std::move(_sortKeys),
                                     std::move(_filteredProducts)));
    _products = std::move(items);
    _suppliers = std::move(suppliers);
    // Set for an empty list too: the suppliers were read and there are none. An early pass may set
    // it as well, since the supplier list comes whole with the first page.
    _suppliersRead = true;
    _supplierNames.clear();
    for (const Supplier &supplier : std::as_const(_suppliers)) {
        if (!_supplierNames.contains(supplier.id))
            _supplierNames.insert(supplier.id, supplier.name);
    }
    // Replaced before `_updateSupplierFilter` runs, which looks here to see whether the chosen
    // name still exists.
    _supplierIds = supplierIdsOf(_suppliers);
    _sortedProducts = std::move(sorted.sorted);
    _sortKeys = std::move(sorted.keys);
    // The drop-down offers the suppliers once the whole list is in.
    if (complete)
        _updateSupplierFilter();
    // A sort, search or supplier chosen while the pass ran.
    if (pass.field != _sortField || pass.ascending != _sortAscending) {
        // The rows came in the old order, so the whole list is put in order first and filtered
        // second; the other way round would show the old order.
        _reorderRows();
        filterProducts();
    } else if (pass.filter != currentFilter() || pass.supplierChoice != _selectedSupplierFilter) {
        // This also catches a choice that `_updateSupplierFilter` has just dropped: the pass still
        // names the vanished supplier, the member is empty, and the rows are filtered anew for all
        // suppliers.
        filterProducts();
    } else {
        // The letter index offers letters of the whole list only.
        if (!complete)
            sorted.shown.index = LetterIndex{};
        // Nothing changed while the sort ran, so its ready rows are shown as they are and the UI
        // thread is spared another filtering.
        _showProducts(std::move(sorted.shown), pass.filter.isActive() || pass.supplierChoice.has_value());
    }
}

void ProductScreen::_refresh() { detached(fetchProducts(true), QStringLiteral("获取产品列表失败: ")); }

void ProductScreen::_startReload() { detached(fetchProducts(), QStringLiteral("获取产品列表失败: ")); }

// Returned and not detached, so that the refresh of a delete question can wait for the new list.
QCoro::Task<> ProductScreen::_reload() { return fetchProducts(); }

// --- filtering ---------------------------------------------------------------------------

void ProductScreen::filterProducts() {
    const Pass pass = _currentPass(_supplierIds);
    // Filtering the sorted rows keeps their order: the same rows as sorting the filtered ones.
    _showProducts(shownRowsOf(_sortedProducts, _sortKeys, _sortField, pass.filter, pass.keep),
                  pass.filter.isActive() || pass.supplierChoice.has_value());
}

// `_filteredProducts` and the model must get the same rows in the same order, because the card
// signals find a product by its row number.
void ProductScreen::_showProducts(ShownRows<Product> shown, bool activeFilter) {
    _filteredProducts = std::move(shown.rows);
    _model->setRows(_filteredProducts, std::move(shown.headings), _supplierNames);
    showRows(std::move(shown.index), activeFilter);
}

// Two different answers: "未分配" when the product has no supplier, "未知" when it has an id that no
// loaded supplier carries.
QString ProductScreen::getSupplierName(std::optional<qint64> supplierId) const {
    if (!supplierId || *supplierId == 0)
        return QStringLiteral("未分配");
    return _supplierNames.value(*supplierId, QStringLiteral("未知"));
}

QString ProductScreen::formatNumber(double value) { return formatQuantity(value); }

// --- detail ------------------------------------------------------------------------------

namespace {

// The detail's fields of `product`: its own, and its supplier's name among `supplierNames`.
Json productDetailData(const Product &product, const QHash<qint64, QString> &supplierNames) {
    Json data = product.toJson();
    // A product without a supplier gets no `supplierName` at all; one whose supplier is not loaded
    // gets "未知供应商".
    if (hasSupplier(product))
        data["supplierName"] = JsonUtils::toStd(supplierNames.value(*product.supplierId, QStringLiteral("未知供应商")));
    return data;
}

// The parameters are taken by value, so they live as long as the read, even when the caller is
// gone. The supplier names are those from when the dialog opened; the product alone is read again.
QCoro::Task<std::optional<DetailRecord>> productDetailNow(std::shared_ptr<ProductRepository> repository, qint64 id,
                                                          QHash<qint64, QString> supplierNames) {
    const Product now = co_await repository->getProduct(id);
    co_return DetailRecord{now.name, productDetailData(now, supplierNames)};
}

} // namespace

void ProductScreen::showProductDetailDialog(const Product &product) {
    Json data = productDetailData(product, _supplierNames);
    // The button may be pressed after this screen is closed; the guarded pointer then makes it do
    // nothing.
    const QPointer<ProductScreen> self(this);
    const Json fresh = product.toJson();
    QList<EntityActionButton> actions{
        {MaterialIcons::icon("list_alt", MaterialColors::blue.primary(), 18), QStringLiteral("交易记录"),
         MaterialColors::blue.primary(),
         [self, fresh] {
             if (self)
                 self->viewProductTransactions(fresh);
         }},
    };
    // Captures the repository, the id and the names but not the screen, so a read does not depend
    // on the screen still being there.
    const DetailRead readNow = [repository = _productRepository, id = product.id, names = _supplierNames] {
        return productDetailNow(repository, id, names);
    };
    EntityDetailDialog::open(QStringLiteral("product"), QStringLiteral("产品"), product.id, product.name, std::move(data),
                             kProductColour, std::move(actions), this, readNow);
}

void ProductScreen::viewProductTransactions(const Json &product) {
    // Without a navigator above the screen nothing is created and nothing opens.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new ProductDetailScreen(product));
}

// --- writes ------------------------------------------------------------------------------

namespace {
// A function of its own so that the pointer is a parameter, which the coroutine keeps for itself.
// Captures of a coroutine lambda would vanish with the lambda, even in the middle of the read.
QCoro::Task<QList<Supplier>> readSuppliers(std::shared_ptr<SupplierRepository> repository) {
    co_return co_await repository->getAllSuppliers();
}
} // namespace

SupplierListRead ProductScreen::_unreadSuppliers() const {
    // Once a load has brought the suppliers the reader is empty, and the dialog opens with the
    // list it is given.
    if (_suppliersRead)
        return {};
    return [repository = _supplierRepository] { return readSuppliers(repository); };
}

void ProductScreen::showErrorDialog(const QString &message) {
    if (PageGuard(this))
        _openers.list.showError(this, message);
}

QCoro::Task<> ProductScreen::addProduct() {
    auto repository = _productRepository;
    // Captures the repository alone. The text it returns is the message of success; a failed
    // create leaves by its exception.
    const std::function<QCoro::Task<QString>(Json)> create = [repository](Json result) -> QCoro::Task<QString> {
        co_await repository->createProduct(createFrom(result));
        co_return QStringLiteral("产品添加成功");
    };
    // The dialog saves before it closes, and stays open with what was typed when that fails.
    const RecordSave save = dialogSave(QStringLiteral("添加产品失败"), create);
    const std::function<QCoro::Task<>()> add = [this, save]() -> QCoro::Task<> {
        // The dialog's result is not used, because the product was already created by `save`
        // before the dialog closed.
        co_await _openers.productDialog(this, std::nullopt, _suppliers, save, _unreadSuppliers());
    };
    // `add` is a named local, so it lives in this coroutine until the wait is over.
    co_await runAdd(add);
}

QCoro::Task<> ProductScreen::editProduct(Product product) {
    auto repository = _productRepository;
    // Runs only while the screen is there (dialogSave).
    const std::function<QCoro::Task<QString>(Json)> edit = [this, repository,
                                                            product](Json result) -> QCoro::Task<QString> {
        const PageGuard self(this);
        ProductUpdate body = updateFrom(result, product);
        // Compared with the trimmed name from the form, so blanks added at its ends do not count
        // as a new name.
        const bool nameChanged = product.name != body.name;
        const std::optional<qint64> oldSupplier = product.supplierId;
        // A product that had no supplier has no purchases of one to move.
        const bool supplierChanged = oldSupplier && *oldSupplier != 0 && oldSupplier != body.supplierId;
        // Both names are read before the first wait, as a reload during it could change the names
        // the screen holds. A change from supplier 4 to 7, or from 4 to none, counts as changed;
        // one from 0 to 7 does not.
        const QString oldSupplierName = getSupplierName(oldSupplier);
        const QString newSupplierName = getSupplierName(body.supplierId);
        const bool local = co_await ApiService::instance().isLocalWorkspace();
        if (supplierChanged) {
            // Stays 0 when no purchase carries the old supplier; then no question is asked and
            // `syncSupplier` keeps its default.
            qint64 count = 0;
            // A local workspace counts in its own database by product name, any other asks the
            // server by product id.
            if (local)
                count = co_await countLocalPurchasesOfSupplier(product.name, *product.supplierId);
            else
                count = co_await repository->getProductPurchaseCountBySupplier(product.id, *product.supplierId);
            if (!self)
                co_return QString();
            if (count >= 1) {
                const std::optional<bool> answer = co_await _openers.supplierSync(
                    this, ProductFlowTexts::supplierSyncPrompt(product.name, body.name, nameChanged, oldSupplierName,
                                                               newSupplierName, count));
                // "取消" sends nothing, and closes the dialog with the rest of the edit.
                if (!self || !answer)
                    co_return QString();
                body.syncSupplier = *answer;
            }
        }
        // The body holds the version of the product the edit was opened with. A refusal with
        // status 409 reaches `refused` below.
        co_await repository->updateProduct(product.id, body);
        co_return ProductFlowTexts::updatedText(nameChanged, body.syncSupplier);
    };
    const std::function<void(const ApiError &)> refused = [this](const ApiError &e) {
        // The reload is started before the message, so the list is already being renewed while the
        // user reads it.
        if (e.statusCode == 409) {
            // Another change came first: the list reloads, so an edit opened from it again starts
            // from the current version.
            _startReload();
            showErrorDialog(QStringLiteral("产品已被其他操作修改，请刷新后重试"));
        } else {
            showErrorDialog(e.message);
        }
    };
    const RecordSave save = dialogSave(QStringLiteral("更新产品失败"), edit, refused);
    // The dialog gets the same product that `edit` has captured, so what the user saw and what the
    // change is measured against agree.
    co_await _openers.productDialog(this, product, _suppliers, save, _unreadSuppliers());
}

QCoro::Task<> ProductScreen::deleteProduct(Product product) {
    // The product as last shown or reloaded, and the count its question read (none while unread).
    struct Asked {
        Product product;
        std::optional<ProductFlowTexts::RelatedCounts> counts;
    };
    // Shared by all the callbacks of the question, which run at different times: the refresh
    // replaces the product, the count replaces the counts, and the texts and the delete then use
    // what is current.
    const auto asked = std::make_shared<Asked>(Asked{std::move(product), std::nullopt});
    auto repository = _productRepository;
    DeleteQuestion question;
    question.opener = _openers.list;
    question.count = [asked, repository]() -> QCoro::Task<> {
        // Emptied before counting, so a count that fails leaves none and not the numbers of an
        // earlier try.
        asked->counts.reset();
        // The id and the name are copied before the wait, so both belong to one product even if a
        // refresh replaces it meanwhile.
        const qint64 id = asked->product.id;
        const QString name = asked->product.name;
        const bool local = co_await ApiService::instance().isLocalWorkspace();
        if (local) {
            asked->counts = co_await countLocalRelatedRecords(name);
        } else {
            const QMap<QString, qint64> found = co_await repository->getProductRelatedRecords(id);
            // `value` gives 0 for a kind the answer does not name.
            asked->counts = ProductFlowTexts::RelatedCounts{found.value(QStringLiteral("purchases")),
                                                            found.value(QStringLiteral("sales")),
                                                            found.value(QStringLiteral("returns"))};
        }
    };
    // The text is made anew at each call, so it follows the current product and counts. A failure
    // line, when there is one, goes at its end.
    question.text = [asked](const std::optional<QString> &failureLine) {
        return ProductFlowTexts::deleteConfirmation(asked->product, formatNumber(asked->product.stock), asked->counts) +
               failureLine.value_or(QString());
    };
    question.warns = [asked] { return ProductFlowTexts::deleteWarns(asked->counts); };
    question.doneText = [asked] { return ProductFlowTexts::deletedText(asked->product.name, asked->counts); };
    question.remove = [asked, repository]() -> QCoro::Task<> {
        // The counts the question was built on go along with the delete. When they could not be
        // read, `counted` stays none, which is different from three zeros.
        std::optional<QMap<QString, qint64>> counted;
        if (asked->counts)
            counted = QMap<QString, qint64>{{QStringLiteral("purchases"), asked->counts->purchases},
                                            {QStringLiteral("sales"), asked->counts->sales},
                                            {QStringLiteral("returns"), asked->counts->returns}};
        co_await repository->deleteProduct(asked->product, counted);
    };
    question.failureText = QStringLiteral("删除产品失败");
    // The product as it is now (another member's sale moved its stock too), from a reload.
    question.refresh = [this, asked]() -> QCoro::Task<bool> {
        const PageGuard self(this);
        // Replaces `_products`, so the search below must come after it, and after the check that
        // the screen is still there.
        co_await _reload();
        if (!self)
            co_return false;
        // Searches the whole list and not the rows on screen, where a search text or a supplier
        // choice could hide the product.
        for (const Product &now : std::as_const(_products))
            if (now.id == asked->product.id) {
                asked->product = now;
                co_return true;
            }
        // Reached when the reloaded list no longer has the id: the user is told, and false reports
        // that there is no product to ask about again.
        showErrorDialog(StaleEdit::userText(ProductRepository::refusals().gone()));
        co_return false;
    };
    co_await askAndDelete(std::move(question));
}
