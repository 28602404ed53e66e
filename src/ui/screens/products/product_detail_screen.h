#pragma once

// "<产品>的记录": every purchase, sale and customer return of one product in one table, with
// its figures, a date range, an order of the types for rows of one date, a sort direction that
// is remembered between runs, and a CSV export. Pushed with the product's `Product::toJson`
// map by the product list and the stock report.

#include "books/product_records.h"
#include "export/export_text.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"
#include "views/records/list_load_state.h"
#include "views/statements/party_records_flow.h"
#include "views/statements/record_screen_parts.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;
class RecordTableModel;
class SummaryStrip;

class ProductDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductDetailScreen(Json product, QWidget *parent = nullptr);
    // `openDateRange` opens the picker (the shared one when empty); tests script it.
    ProductDetailScreen(Json product, Clock clock, DateRangeOpener openDateRange, QWidget *parent = nullptr);
    ~ProductDetailScreen() override;

    // Reloads the rows, the supplier and the figures. Never throws; a failure shows in the
    // snack bar.
    QCoro::Task<> fetchData();
    void calculateSummary(const QList<ProductRecords::TransactionRow> &rows);
    // Re-sorts the rows on screen; reads nothing.
    void sortRecords();
    void toggleSortOrder();
    void loadSortPreference();
    void saveSortPreference();
    // "设置交易类型顺序"; "确定" applies the positions and re-sorts.
    QCoro::Task<> showTypeOrderDialog();
    QCoro::Task<> selectDateRange();
    void clearDateRange();
    QCoro::Task<> exportToCSV();
    ExportText textForExport() const;
    static QString formatDate(const QString &text);

    const Json &product() const { return _product; }
    const QList<ProductRecords::TransactionRow> &records() const { return _records; }
    bool isLoading() const { return _state.loading(); }
    bool sortDescending() const { return _sortDescending; }
    const ProductRecords::TypeOrder &typeOrder() const { return _typeOrder; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    std::optional<QString> supplierName() const { return _supplierName; }
    double currentStock() const { return _currentStock; }
    ProductRecords::Summary summary() const { return _summary; }
    SummaryStrip *summaryStrip() const { return _card.strip; }
    QTableView *table() const { return _table; }

private:
    struct Repositories;

    void _buildView();
    QWidget *_buildDateBar();
    QWidget *_buildCombinedInfoCard();
    void _buildTable();
    QCoro::Task<> _load(quint64 load, std::optional<DayRange> range);
    void _refresh();
    void _refreshActions();
    void _refreshSummary();
    void _refreshContent();
    void _fillTable();
    QVariant _cell(int row, int column, int role) const;

    const Json _product;
    const QString _name;
    const QString _unit;
    Clock _clock;
    std::shared_ptr<Repositories> _repos;
    ListLoadState _state;

    QList<ProductRecords::TransactionRow> _records;
    std::optional<QString> _supplierName;
    bool _sortDescending = true;
    bool _isSummaryExpanded = true;
    std::optional<DayRange> _dateRange;
    // The range of the load whose rows are on screen (the export names it).
    std::optional<DayRange> _loadedRange;
    ProductRecords::TypeOrder _typeOrder = ProductRecords::defaultTypeOrder();
    double _currentStock = 0;
    ProductRecords::Summary _summary;

    QToolButton *_sortButton = nullptr;
    QToolButton *_typeOrderButton = nullptr;
    QToolButton *_exportButton = nullptr;
    RecordScreenParts::DateBox _dateBox;
    RecordScreenParts::SummaryCard _card;
    QLabel *_countChip = nullptr;
    RecordScreenParts::ContentPages _pages;
    QTableView *_table = nullptr;
    RecordTableModel *_model = nullptr;
    PartyRecordsFlow _flow;
};
