#pragma once

#include "books/entity_list_core.h"
#include "models/api_error.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "notifications/highlight_info.h"
#include "screens/products/product_dialog.h"
#include "utils/json_utils.h"
#include "views/parties/entity_list_page.h"
#include "views/records/list_screen_opener.h"

#include <QHash>

#include <functional>

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiService;
class ProductCardDelegate;
class ProductListModel;
class ProductRepository;
class SupplierRepository;
class QComboBox;

// "产品": every product of the current workspace with its supplier, loaded at once and then
// searched (name and description, or a product id), filtered by supplier and creator, sorted
// and indexed by pinyin letter here. Products other members of a server workspace created or
// changed are tinted. A tap on a card opens the product's detail dialog, whose "交易记录" leads
// to the product's transactions.
class ProductScreen : public EntityListPage {
    Q_OBJECT
public:
    // The choice of the supplier filter that shows the products without a supplier.
    static QString unassignedSupplier() { return QStringLiteral("未分配供应商"); }

    // The dialogs the screen opens, replaceable so tests can give their answers.
    struct Openers {
        // The delete confirmation and the error dialog.
        ListScreenOpener list;
        // The product dialog, which runs `save` with what was entered before it closes: its
        // result map, or none. `readSuppliers`, given when the screen could not read the
        // suppliers (or has not yet), reads them for the form (ProductDialog::readSuppliersFirst).
        std::function<QCoro::Task<std::optional<Json>>(QWidget *context, std::optional<Product> product,
                                                       QList<Supplier> suppliers, RecordSave save,
                                                       SupplierListRead readSuppliers)>
            productDialog;
        // "同步供应商信息": true for "同步修改", false for "不修改", none for "取消" or a dismissal.
        std::function<QCoro::Task<std::optional<bool>>(QWidget *context, QString text)> supplierSync;
    };
    static Openers defaultOpeners();

    explicit ProductScreen(Openers openers = defaultOpeners(), QWidget *parent = nullptr);
    ~ProductScreen() override;

    // Loads every product, the suppliers and the tint together; a refresh keeps the rows on
    // screen meanwhile.
    QCoro::Task<> fetchProducts(bool isRefresh = false);
    // Rebuilds the shown rows, the letter index and the filter flag from the loaded products.
    void filterProducts();
    // The supplier's name: "未分配" without a supplier, "未知" for one that is not loaded.
    QString getSupplierName(std::optional<qint64> supplierId) const;
    // A stock as the list writes it: 5.0 as "5", 2.5 as "2.5".
    static QString formatNumber(double value);
    void showProductDetailDialog(const Product &product);
    // Pushes the product's transactions above this screen, given a fresh toJson map.
    void viewProductTransactions(const Json &product);
    QCoro::Task<> addProduct();
    QCoro::Task<> editProduct(Product product);
    QCoro::Task<> deleteProduct(Product product);
    // "操作失败" with the message.
    void showErrorDialog(const QString &message) override;

    const QList<Product> &products() const { return _products; }
    const QList<Supplier> &suppliers() const { return _suppliers; }
    const QList<Product> &filteredProducts() const { return _filteredProducts; }
    const std::optional<QString> &selectedSupplierFilter() const { return _selectedSupplierFilter; }
    // Chooses a supplier filter as the drop-down does: none for "全部供应商".
    void setSupplierFilter(const std::optional<QString> &choice);
    ProductListModel *model() const { return _model; }
    ProductCardDelegate *delegate() const { return _delegate; }
    QComboBox *supplierFilterBox() const { return _supplierBox; }

protected:
    void _filterRows() override { filterProducts(); }
    void _reorderRows() override;
    int shownRowCount() const override { return int(_filteredProducts.size()); }
    QString shownRowName(int row) const override { return _filteredProducts.at(row).name; }
    bool hasLoadedRows() const override { return !_products.isEmpty(); }
    void _refresh() override;
    void _addPressed() override;
    void _deleteModeChanged(bool on) override;

private:
    ProductScreen(Openers openers, ProductListModel *model, ProductCardDelegate *delegate, QWidget *parent);
    void _startReload() override;
    QCoro::Task<> _reload() override;
    QWidget *_buildSupplierFilter();

    // What one sort and filter pass was given: the order, the search, the supplier chosen and
    // the rows that choice keeps (none keeps all).
    struct Pass {
        QString field;
        bool ascending = true;
        EntityFilter filter;
        std::optional<QString> supplierChoice;
        std::function<bool(const Product &)> keep;
    };
    // The first supplier id of each name.
    static QHash<QString, qint64> supplierIdsOf(const QList<Supplier> &suppliers);
    Pass _currentPass(const QHash<QString, qint64> &supplierIds) const;
    // Shows the records of the pages in so far, unless the load has ended or another started.
    QCoro::Task<> _showProductsSoFar(quint64 load, std::shared_ptr<PagesSoFar<Product>> state,
                                     QList<Supplier> suppliers);
    // Swaps in the records of a load (all of them when `complete`) and what the pass made.
    void _takeLoad(QList<Product> items, QList<Supplier> suppliers, SortedLoad<Product> sorted, const Pass &pass,
                   bool complete);
    void _showProducts(ShownRows<Product> shown, bool activeFilter);
    // Refills the drop-down from `_suppliers`; a chosen supplier that is gone falls back to all.
    void _updateSupplierFilter();
    // The read of the suppliers the product form offers, while no load has brought them.
    SupplierListRead _unreadSuppliers() const;

    Openers _openers;
    std::shared_ptr<ProductRepository> _productRepository;
    std::shared_ptr<SupplierRepository> _supplierRepository;
    ApiService &_apiService;
    QList<Product> _products;
    QList<Supplier> _suppliers;
    bool _suppliersRead = false; // `_suppliers` came from a read of them
    // The first supplier of each id and of each name, per load.
    QHash<qint64, QString> _supplierNames;
    QHash<QString, qint64> _supplierIds;
    QList<Product> _filteredProducts;
    std::optional<QString> _selectedSupplierFilter;
    HighlightInfo _highlightInfo = HighlightInfo::empty();
    SortedEntities<Product> _sortedProducts{productSearchTexts};

    ProductListModel *_model;
    ProductCardDelegate *_delegate;
    QWidget *_supplierLine = nullptr;
    QComboBox *_supplierBox = nullptr;
};
