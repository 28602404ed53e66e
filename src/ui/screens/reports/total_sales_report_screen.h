#pragma once

// "销售汇总": every sale and return of the workspace in one list, newest or oldest first,
// narrowed by product, customer and a day range, with the net quantity and amount of what is
// shown, and a table view that exports it.

#include "models/party.h"
#include "models/product.h"
#include "utils/load_generation.h"
#include "utils/total_sales_report.h"
#include "widgets/list_screen_opener.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class FilterStrip;
class PullToRefresh;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// The cards of the shown records: each row's texts under the roles below.
class TotalSalesCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DateRole = Qt::UserRole + 1, KindRole, AmountRole, ProductRole, QuantityRole, CustomerRole, NoteRole, SaleRole };

    explicit TotalSalesCardModel(QObject *parent = nullptr);
    void setRecords(QList<Json> records, const QList<Customer> &customers, const QList<Product> &products);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // "+" or "-" and the magnitude of the quantity, as the card shows it.
    static QString signedQuantity(const Json &record);

private:
    QList<Json> _records;
    QHash<qint64, QString> _customerNames;
    QHash<QString, QString> _units;
};

// Paints one record card per row.
class TotalSalesCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class TotalSalesReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit TotalSalesReportScreen(QWidget *parent = nullptr);
    TotalSalesReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);
    ~TotalSalesReportScreen() override;

    static constexpr const char *kSortPreference = "total_sales_sort_descending";

    QCoro::Task<> _fetchData();
    void _applyFilters();
    void _calculateTotals(const QList<Json> &records);
    void _resetFilters();
    void _toggleSortOrder();
    QCoro::Task<> _showFilterOptions();
    QCoro::Task<> _showProductSelectionDialog();
    QCoro::Task<> _showCustomerSelectionDialog();
    QCoro::Task<> _showDateRangePickerDialog();
    void _navigateToTableView();

    // State, as tests and the views read it.
    bool isLoading() const { return _isLoading; }
    bool isDescending() const { return _isDescending; }
    const QList<Json> &combinedRecords() const { return _combinedRecords; }
    const QList<Json> &filteredRecords() const { return _filteredRecords; }
    const TotalSalesReport::Filters &filters() const { return _filters; }
    double netQuantity() const { return _netQuantity; }
    double netAmount() const { return _netAmount; }
    TotalSalesCardModel *cards() const { return _cards; }
    FilterStrip *filterStrip() const { return _strip; }

signals:
    // A loading ended while the screen was open, applied or dropped.
    void loadingEnded();

private:
    struct Repositories;

    void _build();
    void _loadSortPreference();
    void _saveSortPreference();
    void _refresh();
    void _refreshStrip();
    void _refreshSummary();
    QString _unitOfSelected() const;
    QCoro::Task<> _load(bool isRefresh);

    const ListScreenOpener _opener;
    const Clock _clock;
    std::shared_ptr<Repositories> _repos;
    LoadGeneration _loads;
    quint64 _refreshLoad = 0;

    QList<Json> _combinedRecords;
    QList<Json> _filteredRecords;
    QList<Customer> _customers;
    QList<Product> _products;
    TotalSalesReport::Filters _filters;
    bool _isLoading = false;
    bool _isDescending = true;
    double _netQuantity = 0;
    double _netAmount = 0;

    FilterStrip *_strip = nullptr;
    QWidget *_summary = nullptr;
    QLabel *_count = nullptr;
    QLabel *_quantity = nullptr;
    QLabel *_amount = nullptr;
    QLabel *_average = nullptr;
    QLabel *_sortText = nullptr;
    QLabel *_sortIcon = nullptr;
    QStackedWidget *_content = nullptr;
    QListView *_list = nullptr;
    TotalSalesCardModel *_cards = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyHint = nullptr;
    QPushButton *_emptyClear = nullptr;
    PullToRefresh *_pull = nullptr;
};
