#pragma once

// "库存统计": every product with its stock, unit, supplier and description, searched as the
// user types and narrowed to one supplier or to the products without one; a card's table icon
// opens the product's record history.

#include "reports/stock_report.h"
#include "utils/load_generation.h"
#include "views/records/list_screen_opener.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class LoadFailureBar;
class LoadStateView;
class PullToRefresh;
class QLineEdit;
class QListView;
class QStackedWidget;
class StockReportModel;

class StockReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockReportScreen(QWidget *parent = nullptr);
    // `opener` opens the supplier wheel picker.
    explicit StockReportScreen(ListScreenOpener opener, QWidget *parent = nullptr);

    // Reads every product and all suppliers. The first load shows the progress indicator; a
    // refresh keeps the cards. Never throws: a failure shows in the snack bar, and in place of
    // the list when no product was ever read, else on a line above the cards kept.
    QCoro::Task<> fetchData(bool isRefresh = false);
    // Applies the supplier filter and the search text to the loaded products.
    void filterProducts();
    QString getSupplierName(const std::optional<qint64> &supplierId) const { return _index.supplierName(supplierId); }
    QCoro::Task<> showSupplierFilterDialog();

    bool isLoading() const { return _isLoading; }
    bool isFiltering() const { return _isFiltering; }
    std::optional<qint64> selectedSupplierId() const { return _selectedSupplierId; }
    const QList<Product> &products() const { return _index.products(); }
    QAbstractItemModel *shownProducts() const;
    QListView *list() const { return _list; }

signals:
    // A load ended while the screen was open, applied or dropped.
    void loadingEnded();

private:
    void _build();
    void _clearFilters();
    void _openDetail(int row);
    void _refresh();

    const ListScreenOpener _opener;
    LoadGeneration _loads;
    StockReport::Index _index;
    QList<Supplier> _suppliers;
    // Whether a load ever read the suppliers: before, the supplier filter has nothing true to offer.
    bool _suppliersRead = false;
    std::optional<qint64> _selectedSupplierId;
    bool _isFiltering = false;
    bool _isLoading = false;
    // Why the newest load failed: never shown as a workspace without products.
    std::optional<QString> _failure;

    QStackedWidget *_content = nullptr;
    LoadStateView *_failed = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    QListView *_list = nullptr;
    StockReportModel *_model = nullptr;
    QLineEdit *_search = nullptr;
    QAction *_clearAction = nullptr;
    QWidget *_empty = nullptr;
    PullToRefresh *_pull = nullptr;
};
