#include "screens/products/product_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "repositories/product_repository.h"
#include "repositories/supplier_repository.h"
#include "services/api_service.h"
#include "utils/detached.h"
#include "utils/format_quantity.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "widgets/dropdown_border_radius.h"
#include "widgets/entity_detail_dialog.h"
#include "widgets/material_colors.h"
#include "widgets/painted_icons.h"
#include "widgets/product_card_delegate.h"
#include "widgets/product_list_model.h"
#include "widgets/stand_in_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>

namespace {

constexpr const MaterialSwatch &kColour = MaterialColors::green;
constexpr int kPageSize = 1000;

EntityListPage::Look productLook() {
    EntityListPage::Look look;
    look.title = QStringLiteral("产品");
    look.listTitle = QStringLiteral("产品列表");
    look.listIcon = PaintedIcons::store;
    look.emptyIcon = PaintedIcons::inventory;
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

bool hasSupplier(const Product &product) { return product.supplierId && *product.supplierId != 0; }

} // namespace

ProductScreen::ProductScreen(QWidget *parent)
    : ProductScreen(new ProductListModel, new ProductCardDelegate(kColour), parent) {}

ProductScreen::ProductScreen(ProductListModel *model, ProductCardDelegate *delegate, QWidget *parent)
    : EntityListPage(productLook(), kColour, model, delegate, parent),
      _productRepository(std::make_shared<ProductRepository>()),
      _supplierRepository(std::make_shared<SupplierRepository>()), _apiService(ApiService::instance()), _model(model),
      _delegate(delegate) {
    setObjectName(QStringLiteral("productScreen"));
    addBelowHeader(_buildSupplierFilter());
    connect(_delegate, &CardButtonsDelegate::buttonClicked, this, [this](const QModelIndex &index, const QString &name) {
        if (index.row() >= _filteredProducts.size())
            return;
        const Product product = _filteredProducts.at(index.row());
        if (name == QLatin1String("edit"))
            detached(_editProduct(product), QStringLiteral("更新产品失败: "));
        else if (name == QLatin1String("delete"))
            detached(_deleteProduct(product), QStringLiteral("删除产品失败: "));
    });
    connect(_delegate, &CardButtonsDelegate::cardClicked, this, [this](const QModelIndex &index) {
        if (index.row() < _filteredProducts.size())
            _showProductDetailDialog(_filteredProducts.at(index.row()));
    });
    updateBody();
    detached(_fetchProducts(), QStringLiteral("获取产品列表失败: "));
}

ProductScreen::~ProductScreen() = default;

QWidget *ProductScreen::_buildSupplierFilter() {
    _supplierLine = new QWidget(this);
    _supplierLine->setObjectName(QStringLiteral("supplierFilterLine"));
    auto *row = new QHBoxLayout(_supplierLine);
    row->setContentsMargins(16, 2, 16, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(_supplierLine);
    icon->setPixmap(PaintedIcons::tune(kColour.shade(700), 20).pixmap(20, 20));
    row->addWidget(icon);
    _supplierBox = new QComboBox(_supplierLine);
    _supplierBox->setObjectName(QStringLiteral("supplierFilter"));
    _supplierBox->setPlaceholderText(QStringLiteral("按供应商筛选"));
    _supplierBox->setStyleSheet(
        QStringLiteral("QComboBox { border: 1px solid #BDBDBD; border-radius: %1px; padding: 4px 10px; font-size: 14px; }"
                       "QComboBox:focus { border: 2px solid %2; }"
                       "QComboBox::drop-down { border: none; width: 28px; }"
                       "QComboBox QAbstractItemView { border-radius: %1px; }")
            .arg(getDropdownBorderRadius())
            .arg(kColour.primary().name()));
    row->addWidget(_supplierBox, 1);
    connect(_supplierBox, &QComboBox::activated, this, [this](int index) {
        const QVariant value = _supplierBox->itemData(index);
        setSupplierFilter(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    });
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
    const QSignalBlocker quiet(_supplierBox);
    _supplierBox->clear();
    _supplierBox->addItem(QStringLiteral("全部供应商"));
    _supplierBox->addItem(unassignedSupplier(), unassignedSupplier());
    _supplierBox->setItemData(1, MaterialColors::grey.shade(600), Qt::ForegroundRole);
    for (const Supplier &supplier : std::as_const(_suppliers))
        _supplierBox->addItem(supplier.name, supplier.name);
    _supplierBox->setCurrentIndex(_selectedSupplierFilter ? _supplierBox->findData(*_selectedSupplierFilter) : 0);
    _supplierLine->setVisible(!_suppliers.isEmpty());
}

void ProductScreen::setSupplierFilter(const std::optional<QString> &choice) {
    _selectedSupplierFilter = choice;
    {
        const QSignalBlocker quiet(_supplierBox);
        _supplierBox->setCurrentIndex(choice ? _supplierBox->findData(*choice) : 0);
    }
    _filterProducts();
}

void ProductScreen::_deleteModeChanged(bool on) { _delegate->setDeleteMode(on); }

void ProductScreen::_addPressed() { detached(_addProduct(), QStringLiteral("添加产品失败: ")); }

void ProductScreen::_reorderRows() { _sortedProducts.setOrder(_sortField, _sortAscending, _sortKeys); }

// --- loading ---------------------------------------------------------------------------

QCoro::Task<> ProductScreen::_fetchProducts(bool isRefresh) {
    const quint64 load = _loads.start();
    const PageGuard self(this);
    auto products = _productRepository;
    auto suppliers = _supplierRepository;
    const ScreenActionOptions options = loadOptions(load, isRefresh, QStringLiteral("获取产品列表失败"));
    const std::function<QCoro::Task<>()> fetch = [this, self, load, products, suppliers]() -> QCoro::Task<> {
        auto readPage = [products](int page) { return products->getProducts(page, kPageSize); };
        auto [all, supplierList, highlight] = co_await whenAll(readAllPages(readPage, kPageSize),
                                                               suppliers->getAllSuppliers(),
                                                               loadHighlight(QStringLiteral("product")));
        if (!self || !_loads.isCurrent(load))
            co_return;
        _products = std::move(all.items);
        _suppliers = std::move(supplierList);
        _supplierNames.clear();
        _supplierIds.clear();
        for (const Supplier &supplier : std::as_const(_suppliers)) {
            if (!_supplierNames.contains(supplier.id))
                _supplierNames.insert(supplier.id, supplier.name);
            if (!_supplierIds.contains(supplier.name))
                _supplierIds.insert(supplier.name, supplier.id);
        }
        _sortedProducts.setRecords(_products, _sortField, _sortAscending, _sortKeys);
        if (highlight) {
            _highlightInfo = std::move(*highlight);
            _model->setHighlight(_highlightInfo);
        }
        _updateSupplierFilter();
        _filterProducts();
    };
    co_await runScreenAction(this, options, fetch);
}

void ProductScreen::_refresh() { detached(_fetchProducts(true), QStringLiteral("获取产品列表失败: ")); }

// --- filtering ---------------------------------------------------------------------------

void ProductScreen::_filterProducts() {
    const EntityFilter filter = currentFilter();
    // Filtering the sorted rows keeps their order: the same rows as sorting the filtered ones.
    QList<Product> rows = _sortedProducts.filtered(filter);
    bool active = filter.isActive();
    if (_selectedSupplierFilter) {
        const auto named = _supplierIds.constFind(*_selectedSupplierFilter);
        if (named != _supplierIds.constEnd()) {
            const qint64 id = *named;
            rows.removeIf([id](const Product &p) { return p.supplierId != id; });
        } else {
            rows.removeIf([](const Product &p) { return hasSupplier(p); });
        }
        active = true;
    }
    _filteredProducts = std::move(rows);
    LetterIndex index = buildLetterIndex(_filteredProducts, _sortField, _sortKeys);
    QStringList rowLetters;
    if (!index.letters.isEmpty()) {
        rowLetters.reserve(_filteredProducts.size());
        for (const Product &product : std::as_const(_filteredProducts))
            rowLetters.push_back(_sortKeys.indexLetter(product.name));
    }
    _model->setRows(_filteredProducts, rowLetters, _supplierNames);
    showRows(std::move(index), active);
}

QString ProductScreen::_getSupplierName(std::optional<qint64> supplierId) const {
    if (!supplierId || *supplierId == 0)
        return QStringLiteral("未分配");
    return _supplierNames.value(*supplierId, QStringLiteral("未知"));
}

QString ProductScreen::_formatNumber(double value) { return formatQuantity(value); }

// --- detail ------------------------------------------------------------------------------

void ProductScreen::_showProductDetailDialog(const Product &product) {
    Json data = product.toJson();
    if (hasSupplier(product))
        data["supplierName"] = JsonUtils::toStd(_supplierNames.value(*product.supplierId, QStringLiteral("未知供应商")));
    const QPointer<ProductScreen> self(this);
    const Json fresh = product.toJson();
    QList<EntityActionButton> actions{
        {PaintedIcons::viewList(MaterialColors::blue.primary(), 18), QStringLiteral("交易记录"),
         MaterialColors::blue.primary(),
         [self, fresh] {
             if (self)
                 self->_viewProductTransactions(fresh);
         }},
    };
    EntityDetailDialog::open(QStringLiteral("product"), QStringLiteral("产品"), product.id, product.name, std::move(data),
                             kColour, std::move(actions), this);
}

void ProductScreen::_viewProductTransactions(const Json &product) {
    // Stands in for the product's transactions screen until it lands.
    const QString name = JsonUtils::optString(product, {"name"}).value_or(QString());
    if (Navigator *navigator = Navigator::of(this)) {
        auto *page = new StandInPage(name + QStringLiteral("的交易记录"));
        page->setObjectName(QStringLiteral("productTransactionsPage"));
        page->setProperty("productJson", JsonUtils::toQString(product.dump()));
        navigator->push(page);
    }
}

// --- writes ------------------------------------------------------------------------------

QCoro::Task<> ProductScreen::_addProduct() { co_return; }

QCoro::Task<> ProductScreen::_editProduct(Product) { co_return; }

QCoro::Task<> ProductScreen::_deleteProduct(Product) { co_return; }
