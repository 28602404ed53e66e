#pragma once

// "<供应商>的记录": everything bought from one supplier ("采购") and sent back to it ("退货",
// a purchase with a negative quantity) in one table with a total row, filtered by product and
// date range, ordered by date with a tie between the two kinds, with nine figures and a CSV
// export. Pushed with the supplier's id and name; it only reads. Every change of a filter or an
// order reads everything again.

#include "export/export_text.h"
#include "books/party_records.h"
#include "models/records/product.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"
#include "views/records/list_load_state.h"
#include "views/statements/party_records_flow.h"
#include "views/statements/party_records_view.h"
#include "views/statements/record_screen_parts.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class SupplierRecordsScreen : public QWidget {
    Q_OBJECT
public:
    SupplierRecordsScreen(qint64 supplierId, QString supplierName, QWidget *parent = nullptr);
    // `openDateRange` opens the picker (the shared one when empty); tests script it.
    SupplierRecordsScreen(qint64 supplierId, QString supplierName, Clock clock, DateRangeOpener openDateRange,
                          QWidget *parent = nullptr);
    ~SupplierRecordsScreen() override;

    // Reloads products and purchases with the filters as they are now. Never throws; a failure
    // shows in the snack bar.
    QCoro::Task<> _fetchRecords();
    void _calculateSummary(const QList<PartyRecords::RecordRow> &rows);
    void _toggleSortOrder();
    void _togglePurchaseFirst();
    void _selectProduct(const QString &product);
    QCoro::Task<> _selectDateRange();
    void _clearDateRange();
    QCoro::Task<> _exportToCSV();
    ExportText _exportText() const;
    QString _exportBaseName() const;
    static QString _formatNumber(double value);

    qint64 supplierId() const { return _supplierId; }
    QString supplierName() const { return _supplierName; }
    const QList<PartyRecords::RecordRow> &records() const { return _records; }
    const QList<Product> &products() const { return _products; }
    bool isLoading() const { return _state.loading(); }
    bool sortDescending() const { return _sortDescending; }
    bool purchaseFirst() const { return _purchaseFirst; }
    bool isSummaryExpanded() const { return _isSummaryExpanded; }
    QString selectedProduct() const { return _selectedProduct; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    PartyRecords::Summary summary() const;
    SummaryStrip *summaryStrip() const { return _page.card.strip; }
    QTableView *table() const { return _page.table; }

private:
    struct Repositories;

    void _buildView();
    QCoro::Task<> _load(quint64 load, SupplierRecords::Filter filter);
    void _refresh();
    void _refreshActions();
    void _refreshSummary();
    void _refreshContent();
    void _fillTable();
    SupplierRecords::Filter _filter() const;

    const qint64 _supplierId;
    const QString _supplierName;
    Clock _clock;
    std::shared_ptr<Repositories> _repos;
    ListLoadState _state;

    QList<PartyRecords::RecordRow> _records;
    QList<Product> _products;
    bool _sortDescending = true;
    bool _purchaseFirst = true;
    QString _selectedProduct = PartyRecords::allProducts;
    bool _isSummaryExpanded = true;
    std::optional<DayRange> _dateRange;
    // The nine figures of the rows on screen (the summary strip tracks its own scroll offset
    // and extent and paints its thumb from them).
    int _totalRecords = 0;
    int _purchaseCount = 0;
    int _returnCount = 0;
    double _totalPurchaseQuantity = 0;
    double _totalReturnQuantity = 0;
    double _netQuantity = 0;
    double _totalPurchaseAmount = 0;
    double _totalReturnAmount = 0;
    double _netPurchaseAmount = 0;
    // The filters of the load whose rows are on screen, and the total row's unit from it.
    SupplierRecords::Filter _loadedFilter;
    QString _loadedTotalUnit;

    PartyRecordsView::Page _page;
    PartyRecordsFlow _flow;
};
