#pragma once

// "<客户>的记录": what one customer bought ("购买", sales) and brought back ("退货", returns) in
// one table with a total row, filtered by product and date range, ordered by date with a tie
// between the two kinds, with nine figures and a CSV export. Pushed by the customer's detail
// dialog ("销售记录") with the customer's id and name. Every change of a filter or an order
// reads everything again.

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

class CustomerRecordsScreen : public QWidget {
    Q_OBJECT
public:
    CustomerRecordsScreen(qint64 customerId, QString customerName, QWidget *parent = nullptr);
    // `openDateRange` opens the picker (the shared one when empty); tests script it.
    CustomerRecordsScreen(qint64 customerId, QString customerName, Clock clock, DateRangeOpener openDateRange,
                          QWidget *parent = nullptr);
    ~CustomerRecordsScreen() override;

    // Reloads products, sales and returns with the filters as they are now. Never throws; a
    // failure shows in the snack bar.
    QCoro::Task<> _fetchRecords();
    void _calculateSummary(const QList<PartyRecords::RecordRow> &rows);
    void _toggleSortOrder();
    void _toggleSalesFirst();
    void _selectProduct(const QString &product);
    QCoro::Task<> _selectDateRange();
    void _clearDateRange();
    QCoro::Task<> _exportToCSV();
    ExportText _exportText() const;
    QString _exportBaseName() const;
    // A quantity's text: none "0", a text read as a number ("abc" 0), by formatQuantity.
    static QString _formatNumber(const Json &value);

    qint64 customerId() const { return _customerId; }
    QString customerName() const { return _customerName; }
    const QList<PartyRecords::RecordRow> &records() const { return _records; }
    const QList<Product> &products() const { return _products; }
    bool isLoading() const { return _state.loading(); }
    bool sortDescending() const { return _sortDescending; }
    bool salesFirst() const { return _salesFirst; }
    QString selectedProduct() const { return _selectedProduct; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    PartyRecords::Summary summary() const { return _summary; }
    SummaryStrip *summaryStrip() const { return _page.card.strip; }
    QTableView *table() const { return _page.table; }

private:
    struct Repositories;

    void _buildView();
    QCoro::Task<> _load(quint64 load, CustomerRecords::Filter filter);
    void _refresh();
    void _refreshActions();
    void _refreshProducts();
    void _refreshSummary();
    void _refreshContent();
    void _fillTable();
    QVariant _cell(int row, int column, int role) const;
    QVariant _totalCell(int column, int role) const;
    CustomerRecords::Filter _filter() const;

    const qint64 _customerId;
    const QString _customerName;
    Clock _clock;
    std::shared_ptr<Repositories> _repos;
    ListLoadState _state;

    QList<PartyRecords::RecordRow> _records;
    QList<Product> _products;
    bool _sortDescending = true;
    bool _salesFirst = true;
    QString _selectedProduct = PartyRecords::allProducts;
    bool _summaryExpanded = true;
    std::optional<DayRange> _dateRange;
    PartyRecords::Summary _summary;
    // The filters of the load whose rows are on screen, and the total row's unit from it.
    CustomerRecords::Filter _loadedFilter;
    QString _loadedTotalUnit;

    PartyRecordsView::Page _page;
    PartyRecordsFlow _flow;
};
